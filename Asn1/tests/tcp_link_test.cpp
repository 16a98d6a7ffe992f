#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Asn1/layer5_phase3.h"
#include "Asn1/tcp_link.h"
#include "Asn1/tests/core_fixture.h"
#include "platform/clock.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace asn1test {
namespace {

using pbxsim::Millis;
using Log = std::vector<std::string>;

constexpr Millis kWait(10000);

Bytes Filled(size_t n, BYTE seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + i * 7);
  return b;
}

// Runs the window's messages until the condition holds (or a generous limit passes).
bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(core.CreateWindow());
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
  }
  void Connect() {
    ASSERT_TRUE(core.ConnectTcp(sim.Port(), "127.0.0.1")) << std::hex << GetLastError();
    ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
    ASSERT_EQ(core.Take(), Log{"Connect"});
    conn = sim.WaitForConnection(0, kWait);
    ASSERT_TRUE(conn);
  }
  size_t Received() { return core.log.size(); }

  pbxsim::PbxSimulator sim;
  TestCore core;
  std::shared_ptr<pbxsim::SimConnection> conn;
};

TEST_F(TcpLink, MessagesTravelBothWaysWholeAndInOrder) {
  Connect();
  const Bytes aarq = {0x60, 0x03, 0x80, 0x01, 0x00};
  ASSERT_TRUE(core.SendData(aarq.data(), 5, 77));
  auto got = conn->WaitForMessage(kWait);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, aarq);
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 1; }));
  EXPECT_EQ(core.Take(), Log{"Send 00000000 77"});

  const Bytes m1 = Filled(300), m2 = {0xA1, 0x03, 0x02, 0x01, 0x07}, m3 = Filled(510, 9);
  const Bytes block1 = pbxsim::SingleBlock(m1);
  conn->SendSplit(block1, {1, 1, 1, 2, 100});
  conn->SendCoalesced({m2, m2, m2});
  conn->SendSegmented(m3, 250);
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 5; }));
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 300", "Receive 00000000 5", "Receive 00000000 5",
                              "Receive 00000000 5", "Receive 00000000 510"}));
  EXPECT_EQ(core.received[0], m1);
  EXPECT_EQ(core.received[4], m3);
}

TEST_F(TcpLink, HostileHeadersAreRefusedAndTheStreamStaysInStep) {
  Connect();
  Bytes hostile = {0x26, 0xFF, 0xFF};  // 32770 bytes announced: more than a frame may hold
  hostile.resize(3 + 32767, 0x26);     // ...and sent
  const Bytes tail[] = {
      {0x26, 0x80, 0x00},              // an empty block
      {0x26, 0x80, 0x02, 0xA1, 0x00},  // a good one
  };
  for (const Bytes& t : tail) hostile.insert(hostile.end(), t.begin(), t.end());
  conn->SendRaw(hostile);
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 3; }));
  EXPECT_EQ(core.Take(), (Log{"event 1001", "Receive 00000000 0", "Receive 00000000 2"}));
  EXPECT_TRUE(core.IsConnected());
}

TEST_F(TcpLink, PeerCloseAndResetBringTheLinkDown) {
  for (bool reset : {false, true}) {
    Connect();
    reset ? conn->Reset() : conn->Close();
    ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 1; }));
    EXPECT_EQ(core.Take(), Log{"Disconnect 00002746"});
    SetLastError(0);
    EXPECT_FALSE(core.Data(1));
    EXPECT_EQ(GetLastError(), 0x80041002u);
    core.CloseConnection();
    sim.Stop();
    ASSERT_TRUE(sim.Start());
  }
}

TEST_F(TcpLink, ABlockThePeerTakesInPartsIsConfirmedOnceWhenWhole) {
  pbxsim::PbxSimulator slow;
  slow.SetReceiveBufferSize(4096);
  ASSERT_TRUE(slow.Start());
  ASSERT_TRUE(core.ConnectTcp(slow.Port(), "127.0.0.1"));
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 1; }));
  core.Take();
  auto peer = slow.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  peer->StopReading();
  // More than the line holds while the peer does not read (the socket buffers of both sides are
  // at most a few megabytes), so blocks are written in parts at later write notifications.
  constexpr int kBlocks = 160;
  for (int i = 0; i < kBlocks; ++i) ASSERT_TRUE(core.Data(static_cast<DWORD>(i), 31750));
  core.Pump();
  peer->ResumeReading();
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == kBlocks; }));
  Log expected;
  for (int i = 0; i < kBlocks; ++i) expected.push_back("Send 00000000 " + std::to_string(i));
  EXPECT_EQ(core.Take(), expected);
  for (int i = 0; i < kBlocks; ++i) {
    auto got = peer->WaitForMessage(kWait);
    ASSERT_TRUE(got) << i;
    EXPECT_EQ(got->size(), 31750u);
    EXPECT_EQ((*got)[0], static_cast<BYTE>(i));
  }
  EXPECT_EQ(peer->BadFrames(), 0);
  EXPECT_EQ(peer->BytesRead(), static_cast<size_t>(kBlocks) * 31753);
}

TEST_F(TcpLink, RawEventsShowTheBlocksAsOnTheLine) {
  core.SetRawDataEvent(true);
  Connect();
  ASSERT_TRUE(core.Data(5, 2));
  conn->SendMessage({0x01, 0x02, 0x03});
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 4; }));
  Log log = core.Take();
  std::sort(log.begin(), log.end());  // send and receive race each other
  EXPECT_EQ(log, (Log{"RawRx 6", "RawTx 5", "Receive 00000000 3", "Send 00000000 5"}));
}

TEST_F(TcpLink, NamesResolveAndUnknownHostsFailAtOnce) {
  ASSERT_TRUE(core.ConnectTcp(sim.Port(), "localhost"));
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 1; }));
  EXPECT_EQ(core.Take(), Log{"Connect"});
  SetLastError(0);
  EXPECT_FALSE(core.ConnectTcp(sim.Port(), "no-such-host.invalid"));
  EXPECT_EQ(GetLastError(), 10022u);
  EXPECT_EQ(core.GetActivePhase(), 0);
}

TEST_F(TcpLink, ARefusedConnectArrivesAsDisconnect) {
  const uint16_t port = sim.Port();
  sim.Stop();
  ASSERT_TRUE(core.ConnectTcp(port, "127.0.0.1"));
  ASSERT_TRUE(PumpUntil(core, [&] { return Received() == 1; }));
  EXPECT_EQ(core.Take(), Log{"Disconnect 0000274D"});
}

// A link sink that records on the worker thread.
class RecordingLinkSink : public ICstaLinkSink {
 public:
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  void OnLinkUp() override { Add("up"); }
  void OnLinkDown(DWORD c) override { Add("down " + std::to_string(c)); }
  void OnLinkSendDone() override {
    Add("sent");
    if (spurious_write) PostThreadMessageA(GetCurrentThreadId(), WM_TCP_SEND, 0, 0);
  }
  void OnLinkReceive(const BYTE* d, DWORD n) override {
    Add("frame " + std::to_string(n));
    frames.emplace_back(d, d + n);
  }
  void OnLinkError(DWORD c) override { Add("error " + HexWord(c)); }
  bool WaitFor(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, kWait, [&] { return log.size() >= n; });
  }
  void Add(const std::string& s) {
    {
      std::lock_guard lock(mutex);
      log.push_back(s);
    }
    cv.notify_all();
  }
  std::atomic<int> refs{1};
  std::atomic<bool> spurious_write{false};  // read on the worker thread
  std::mutex mutex;
  std::condition_variable cv;
  Log log;
  std::vector<Bytes> frames;
};

// Announces a frame of one byte, shorter than its own header.
class LyingStrategy : public ICstaPhaseStrategy {
 public:
  DWORD GetHeaderSize() override { return 3; }
  DWORD GetFrameLength(const BYTE* h, DWORD) override {
    return h[0] == 0xEE ? 1 : CCstaStrategyPhase3::Instance()->GetFrameLength(h, 3);
  }
};

TEST_F(TcpLink, LinkRefusesSendsItCannotTakeAndNeverResendsOnASpuriousWrite) {
  RecordingLinkSink sink;
  auto* link = new CCstaTcpLink;
  SetLastError(0);
  EXPECT_FALSE(link->Send(reinterpret_cast<const BYTE*>("x"), 1));
  EXPECT_EQ(GetLastError(), 0x80041002u);
  ASSERT_TRUE(link->SetSink(&sink, nullptr, CCstaStrategyPhase3::Instance()));
  sink.spurious_write = true;
  ASSERT_TRUE(link->Connect(sim.Port(), "127.0.0.1"));
  EXPECT_FALSE(link->SetSink(&sink, nullptr, CCstaStrategyPhase3::Instance()));
  EXPECT_EQ(GetLastError(), 0x80041004u);
  EXPECT_FALSE(link->Connect(sim.Port(), "127.0.0.1"));
  EXPECT_EQ(GetLastError(), 0x80041008u);
  ASSERT_TRUE(sink.WaitFor(1));
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  const BYTE block[] = {0x26, 0x80, 0x01, 0x41};
  ASSERT_TRUE(link->Send(block, 4));
  ASSERT_TRUE(sink.WaitFor(2));
  // The spurious write notification came and went; then one more real block.
  const BYTE block2[] = {0x26, 0x80, 0x01, 0x42};
  sink.spurious_write = false;
  ASSERT_TRUE(link->Send(block2, 4));
  ASSERT_TRUE(sink.WaitFor(3));
  ASSERT_TRUE(peer->WaitForMessage(kWait));
  ASSERT_TRUE(peer->WaitForMessage(kWait));
  EXPECT_FALSE(peer->WaitForMessage(Millis(50)));
  EXPECT_EQ(peer->BytesRead(), 8u) << "each block went out exactly once";
  link->Close();
  link->Close();  // nothing the second time
  link->Release();
  EXPECT_EQ(sink.refs, 1);
  EXPECT_EQ(sink.log, (Log{"up", "sent", "sent"}));
}

TEST_F(TcpLink, AHeaderAnnouncingLessThanItselfIsABadFrame) {
  RecordingLinkSink sink;
  LyingStrategy lying;
  auto* link = new CCstaTcpLink;
  ASSERT_TRUE(link->SetSink(&sink, nullptr, &lying));
  ASSERT_TRUE(link->Connect(sim.Port(), "127.0.0.1"));
  ASSERT_TRUE(sink.WaitFor(1));
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  peer->SendRaw({0xEE, 0x00, 0x00, 0x26, 0x80, 0x01, 0x05});
  ASSERT_TRUE(sink.WaitFor(3));
  EXPECT_EQ(sink.log, (Log{"up", "error 8004101A", "frame 4"}));
  link->Release();
}

// Hands the next block to the link from inside its send confirmation, as the core does with its
// queue, and tries again until the link says it has no worker any more. Between the tries the
// link's lock is left free for a while: a thread that takes and leaves a lock without a pause
// can keep a waiting thread (the close) from it for seconds on a busy machine.
class SendingOnLinkSink : public RecordingLinkSink {
 public:
  void OnLinkSendDone() override {
    Add("sent");
    if (!link) return;
    const BYTE block[] = {0x26, 0x80, 0x01, 0x43};
    const auto limit = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < limit) {
      if (!link->Send(block, 4) && GetLastError() == 0x80041002u) {
        Add("no worker");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  CCstaTcpLink* link = nullptr;
};

TEST_F(TcpLink, CloseDoesNotWaitForAWorkerThatHandsTheLinkABlock) {
  platform::ManualClock clock;  // the stop's time-out passes only when the test moves it
  platform::ScopedClock use(clock);
  SendingOnLinkSink sink;
  auto* link = new CCstaTcpLink;
  ASSERT_TRUE(link->SetSink(&sink, nullptr, CCstaStrategyPhase3::Instance()));
  ASSERT_TRUE(link->Connect(sim.Port(), "127.0.0.1"));
  ASSERT_TRUE(sink.WaitFor(1));
  sink.link = link;
  const BYTE block[] = {0x26, 0x80, 0x01, 0x41};
  ASSERT_TRUE(link->Send(block, 4));
  ASSERT_TRUE(sink.WaitFor(2));  // the worker is in the confirmation, sending
  std::mutex mutex;
  std::condition_variable cv;
  bool closed = false;
  std::thread closer([&] {
    link->Close();
    std::lock_guard lock(mutex);
    closed = true;
    cv.notify_all();
  });
  bool in_time;
  {
    std::unique_lock lock(mutex);
    in_time = cv.wait_for(lock, kWait, [&] { return closed; });
  }
  if (!in_time) clock.Advance(5000);  // frees a stop that waits under the link's lock
  closer.join();
  EXPECT_TRUE(in_time) << "Close waited for the worker while it held the lock the worker needs";
  link->Release();
  EXPECT_EQ(sink.refs, 1);
  // A block the link took before the close may still go out and be confirmed once; every
  // confirmation then finds the worker gone.
  ASSERT_GE(sink.log.size(), 3u);
  EXPECT_EQ(Log(sink.log.begin(), sink.log.begin() + 3), (Log{"up", "sent", "no worker"}));
  ASSERT_EQ(sink.log.size() % 2, 1u);
  for (std::size_t i = 3; i < sink.log.size(); i += 2) {
    EXPECT_EQ(Log(sink.log.begin() + i, sink.log.begin() + i + 2), (Log{"sent", "no worker"}));
  }
}

}  // namespace
}  // namespace asn1test
