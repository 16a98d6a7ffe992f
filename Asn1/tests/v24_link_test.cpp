// The V.24 link over a pseudo-terminal pair, with the simulated PBX speaking the block protocol
// on the master side: start-up, blocks both ways, refusals, time-outs on the injected clock,
// hang-ups, and whole connections through the core in Phase 3 and Phase 2.
#include "Asn1/v24_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Asn1/tests/core_fixture.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/serial.h"
#include "testing/pbxsim/v24_peer.h"

namespace asn1test {
namespace {

using Log = std::vector<std::string>;
using Millis = std::chrono::milliseconds;
constexpr Millis kWait(20000);

// Link reports as they come from the worker.
class RecordingLinkSink : public ICstaLinkSink {
 public:
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  void OnLinkUp() override { Add("up"); }
  void OnLinkDown(DWORD c) override { Add("down " + std::to_string(c)); }
  void OnLinkSendDone() override { Add("sent"); }
  void OnLinkReceive(const BYTE* p, DWORD n) override {
    std::lock_guard lock(mutex);
    received.emplace_back(p, p + n);
    log.push_back("receive " + std::to_string(n));
    changed.notify_all();
  }
  void OnLinkError(DWORD c) override { Add("error " + std::to_string(c)); }
  void Add(const std::string& s) {
    std::lock_guard lock(mutex);
    log.push_back(s);
    changed.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kWait, [&] { return log.size() >= n; });
  }
  Log Take() {
    std::lock_guard lock(mutex);
    Log out;
    out.swap(log);
    return out;
  }
  std::atomic<int> refs{1};
  std::mutex mutex;
  std::condition_variable changed;
  Log log;
  std::vector<Bytes> received;
};

// Moves the injected clock on until the sink has n reports: a worker that was computing its
// wait's time-out while the clock moved waits for the next step.
bool AdvanceUntil(platform::ManualClock& clock, RecordingLinkSink& sink, size_t n) {
  for (int i = 0; i < 2000; ++i) {
    {
      std::unique_lock lock(sink.mutex);
      if (sink.changed.wait_for(lock, Millis(10), [&] { return sink.log.size() >= n; })) {
        return true;
      }
    }
    clock.Advance(10);
  }
  return false;
}

// The port name COM3 leads to the terminal side of the peer's pair.
class V24Link : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peer.Start(&error)) << error;
    ::setenv("ZUDAZAD_COM3", peer.TerminalPath().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("ZUDAZAD_COM3"); }
  CCstaV24Link* Open(DWORD timeout = 20000, LONG retries = 4) {
    auto* link = new CCstaV24Link;
    EXPECT_TRUE(link->SetSink(&sink));
    if (!link->Connect("COM3", 9600, timeout, retries)) {
      ADD_FAILURE() << "connect: " << GetLastError();
      link->Release();
      return nullptr;
    }
    return link;
  }
  pbxsim::V24Peer peer;
  RecordingLinkSink sink;
};

TEST(SerialPorts, OnlyComPortsMapToDevices) {
  ::unsetenv("ZUDAZAD_COM2");
  EXPECT_EQ(platform::SerialDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(platform::SerialDevicePath("COM8"), "/dev/ttyS7");
  ::setenv("ZUDAZAD_COM2", "/dev/ttyUSB4", 1);
  EXPECT_EQ(platform::SerialDevicePath("COM2"), "/dev/ttyUSB4");
  ::unsetenv("ZUDAZAD_COM2");
  for (const char* bad : {"COM0", "COM9", "COM10", "com1", "/dev/tty", "", "COM1 "}) {
    EXPECT_EQ(platform::SerialDevicePath(bad), "") << bad;
  }
}

TEST_F(V24Link, PortsThatDoNotOpenFailTheConnect) {
  struct Case {
    const char* port;
    LONG baud;
    DWORD error;
  } cases[] = {{"COM9", 9600, 2}, {"/dev/null", 9600, 2}, {"COM3", 12345, 87}};
  for (const Case& c : cases) {
    auto* link = new CCstaV24Link;
    ASSERT_TRUE(link->SetSink(&sink));
    EXPECT_FALSE(link->Connect(c.port, c.baud, 20000, 4)) << c.port;
    EXPECT_EQ(GetLastError(), c.error) << c.port;
    link->Release();
  }
  ::setenv("ZUDAZAD_COM4", "/dev/null", 1);  // not a terminal
  auto* link = new CCstaV24Link;
  link->SetSink(&sink);
  EXPECT_FALSE(link->Connect("COM4", 9600, 20000, 4));
  link->Release();
  ::unsetenv("ZUDAZAD_COM4");
  EXPECT_EQ(sink.refs, 1);
}

TEST_F(V24Link, BlocksBothWaysAndTheRefusals) {
  platform::DebugOutputCapture trace;
  CCstaV24Link* link = Open();
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->SetSink(&sink));
  EXPECT_EQ(GetLastError(), 0x80041004u);
  EXPECT_FALSE(link->Connect("COM3", 9600, 20000, 4));
  EXPECT_EQ(GetLastError(), 0x80041008u);
  ASSERT_TRUE(sink.WaitFor(1));
  EXPECT_EQ(sink.Take(), Log{"up"});
  EXPECT_EQ(peer.StartBlocks(), 1);
  // One block at a time: the next is refused until the peer has acknowledged the last. The
  // peer holds its acknowledgement back, so that the refusal does not depend on how fast it is.
  peer.SetAnswerBlocks(false);
  const Bytes message = {0x26, 0x80, 0x04, 0x10, 0xA1, 0x10, 0x02};
  ASSERT_TRUE(link->Send(message.data(), static_cast<DWORD>(message.size())));
  EXPECT_FALSE(link->Send(message.data(), static_cast<DWORD>(message.size())));
  EXPECT_EQ(GetLastError(), 0x80041003u);
  auto got = peer.WaitForMessage(kWait);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (Bytes{0x10, 0xA1, 0x10, 0x02}));
  peer.SetAnswerBlocks(true);
  ASSERT_TRUE(peer.SendRaw({0x10, '1'}));  // the first data block after the start block
  ASSERT_TRUE(sink.WaitFor(1));
  EXPECT_EQ(sink.Take(), Log{"sent"});
  // Blocks from the PBX, one with DLE in it.
  ASSERT_TRUE(peer.SendMessage({0xA1, 0x10, 0x10}));
  ASSERT_TRUE(peer.SendMessage({0xA2}));
  ASSERT_TRUE(sink.WaitFor(2));
  EXPECT_EQ(sink.Take(), (Log{"receive 6", "receive 4"}));
  EXPECT_EQ(sink.received[0], (Bytes{0x26, 0x80, 0x03, 0xA1, 0x10, 0x10}));
  EXPECT_EQ(peer.BadBlocks(), 0);
  // A pseudo-terminal has no modem lines: said once, and the link works on.
  int modem = 0;
  for (const std::string& t : trace.Texts()) modem += t.find("modem-line") != std::string::npos;
  EXPECT_EQ(modem, 1);
  link->Close();
  EXPECT_FALSE(link->Send(message.data(), 1));
  EXPECT_EQ(GetLastError(), 0x80041002u);
  link->Release();
  EXPECT_EQ(sink.refs, 1);
}

// The start block never answered: the link goes down with 1117 once the time-out has passed on
// the injected clock, and a closed link ends its worker although it has failed.
TEST_F(V24Link, AnUnansweredStartBlockTimesOut) {
  platform::ManualClock clock(1000);
  platform::ScopedClock use(clock);
  peer.SetAnswerStart(false);
  CCstaV24Link* link = Open(20000, 4);
  ASSERT_TRUE(link);
  ASSERT_TRUE(peer.WaitFor([&] { return peer.StartBlocks() == 1; }, kWait));
  clock.Advance(19000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sink.Take(), Log{});
  clock.Advance(1000);
  ASSERT_TRUE(AdvanceUntil(clock, sink, 1));
  EXPECT_EQ(sink.Take(), Log{"down 1117"});
  // A link that waits for ever without a time-out, closed while it waits.
  link->Close();
  link->Release();
  CCstaV24Link* patient = Open(0xFFFFFFFF, 4);
  ASSERT_TRUE(patient);
  ASSERT_TRUE(peer.WaitFor([&] { return peer.StartBlocks() == 2; }, kWait));
  clock.Advance(1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sink.Take(), Log{});
  patient->Close();
  patient->Release();
  EXPECT_EQ(sink.refs, 1);
}

// The PBX's own empty block brings the link up at once, but the link's start block still needs
// its answer in time.
TEST_F(V24Link, ThePeersEmptyBlockBringsTheLinkUpOnce) {
  platform::ManualClock clock(1000);
  platform::ScopedClock use(clock);
  peer.SetAnswerStart(false);
  CCstaV24Link* link = Open(20000, 4);
  ASSERT_TRUE(link);
  ASSERT_TRUE(peer.WaitFor([&] { return peer.StartBlocks() == 1; }, kWait));
  ASSERT_TRUE(peer.SendEmptyBlock());
  ASSERT_TRUE(sink.WaitFor(1));
  ASSERT_TRUE(peer.SendEmptyBlock());
  ASSERT_TRUE(peer.SendMessage({0x01}));
  ASSERT_TRUE(sink.WaitFor(2));
  EXPECT_EQ(sink.Take(), (Log{"up", "receive 4"}));
  clock.Advance(20000);
  ASSERT_TRUE(AdvanceUntil(clock, sink, 1));
  EXPECT_EQ(sink.Take(), Log{"down 1117"});
  link->Release();
}

// A PBX that hangs up: the link goes down once and its worker sleeps until it is closed.
TEST_F(V24Link, AHangUpBringsTheLinkDown) {
  CCstaV24Link* link = Open();
  ASSERT_TRUE(link);
  ASSERT_TRUE(sink.WaitFor(1));
  EXPECT_EQ(sink.Take(), Log{"up"});
  peer.HangUp();
  ASSERT_TRUE(sink.WaitFor(1));
  EXPECT_EQ(sink.Take(), Log{"down 1117"});
  const BYTE b = 1;
  EXPECT_FALSE(link->Send(&b, 1));
  EXPECT_EQ(GetLastError(), 0x80041003u);
  // The failed worker sleeps until it is stopped: the process uses next to no processor time.
  timespec before{}, after{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  const double used_ms =
      (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(used_ms, 150.0);
  EXPECT_EQ(sink.Take(), Log{});
  link->Release();
  EXPECT_EQ(sink.refs, 1);
}

// ---------------------------------------------------------------------------------------------
// Whole connections through the core

bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

bool Logged(const TestCore& core, const std::string& entry) {
  for (const std::string& s : core.log) {
    if (s == entry) return true;
  }
  return false;
}

const Bytes kAarq = {0x60, 0x0B, 0xA1, 0x09, 0x06, 0x07, 0x2B, 0x0C, 0x00, 0x82, 0x1D, 0x81, 0x48};
const Bytes kAare = {0x61, 0x15, 0xA1, 0x07, 0x06, 0x05, 0x2B, 0x0C, 0x00, 0x81, 0x5A, 0xA2,
                     0x03, 0x02, 0x01, 0x00, 0xA3, 0x05, 0xA1, 0x03, 0x02, 0x01, 0x00};
const Bytes kStatus = {0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x02,
                       0x00, 0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02};

class V24Connection : public ::testing::TestWithParam<int> {};

TEST_P(V24Connection, AssociatesExchangesAndCloses) {
  const int phase = GetParam();
  auto script = pbxsim::Script::Parse("on 60 reply " + pbxsim::ToHex(kAare) + "\non A1 reply " +
                                      pbxsim::ToHex(kStatus) + "\n");
  ASSERT_TRUE(script);
  pbxsim::V24Peer peer(phase == 2 ? pbxsim::Framing::kPhase2 : pbxsim::Framing::kPhase3,
                       std::make_shared<pbxsim::Script>(*script));
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  ::setenv("ZUDAZAD_COM5", peer.TerminalPath().c_str(), 1);
  TestCore core;
  ASSERT_TRUE(core.CreateWindow());
  core.SetOutputQueueSize(-1);
  core.SetPhase(phase);
  ASSERT_TRUE(core.ConnectV24("COM5", 19200, 20000, 4)) << GetLastError();
  ::unsetenv("ZUDAZAD_COM5");
  EXPECT_EQ(core.GetActivePhase(), phase);
  ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
  ASSERT_EQ(core.Take(), Log{"Connect"});
  if (phase == 2) {
    // The opening logoff went out before the connection was reported.
    ASSERT_TRUE(peer.WaitFor([&] { return !peer.ControlFrames().empty(); }, kWait));
    ASSERT_EQ(peer.ControlFrames(), std::vector<Bytes>{(Bytes{0x20, 0x02, 0x00})});
    ASSERT_TRUE(core.SendUserLogin("op", "x", 1));
    ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Phase2Login SIMPBX P30152-SIM"); }));
    EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Phase2Login SIMPBX P30152-SIM"}));
  }
  ASSERT_TRUE(core.SendData(kAarq.data(), static_cast<LONG>(kAarq.size()), 2));
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() == 1; }));
  EXPECT_EQ(core.received[0], kAare);
  const Bytes invoke = {0xA1, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x10};
  ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Send 00000000 2"); }));
  ASSERT_TRUE(core.SendData(invoke.data(), static_cast<LONG>(invoke.size()), 3));
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() == 2; }));
  EXPECT_EQ(core.received[1], kStatus);
  ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Send 00000000 3"); }));
  auto first = peer.WaitForMessage(kWait);
  auto second = peer.WaitForMessage(kWait);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, kAarq);
  EXPECT_EQ(*second, invoke);
  EXPECT_EQ(peer.BadBlocks(), 0);
  core.CloseConnection();
  EXPECT_EQ(core.GetActivePhase(), 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, V24Connection, ::testing::Values(3, 2));

// Phase 2 on a serial line whose opening logoff is never confirmed: the line lost, or the logoff
// given up by the block protocol, is reported as a connection that did not come up, and nothing
// of that line follows.
TEST(V24Phase2, AnOpeningThatFailsIsReported) {
  for (bool hang_up : {true, false}) {
    platform::ManualClock clock(1000);
    platform::ScopedClock use(clock);
    pbxsim::V24Peer peer(pbxsim::Framing::kPhase2);
    peer.SetAnswerBlocks(false);
    ASSERT_TRUE(peer.Start());
    ::setenv("ZUDAZAD_COM7", peer.TerminalPath().c_str(), 1);
    TestCore core;
    ASSERT_TRUE(core.CreateWindow());
    core.SetPhase(2);
    ASSERT_TRUE(core.ConnectV24("COM7", 9600, 3000, 0)) << GetLastError();
    ::unsetenv("ZUDAZAD_COM7");
    ASSERT_TRUE(peer.WaitFor([&] { return !peer.ControlFrames().empty(); }, kWait));
    const std::string expected = hang_up ? "Disconnect 0000045D" : "Disconnect 80041015";
    if (hang_up) peer.HangUp();
    for (int i = 0; i < 2000 && !Logged(core, expected); ++i) {
      if (!hang_up) clock.Advance(10);
      core.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(core.Take(), Log{expected}) << hang_up;
    const BYTE b = 1;
    EXPECT_FALSE(core.SendData(&b, 1, 1));
    EXPECT_EQ(GetLastError(), 0x80041002u);
    clock.Advance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(core.Take(), Log{}) << hang_up;
    core.CloseConnection();
  }
}

}  // namespace
}  // namespace asn1test
