// Each framing against a PBX that loses its step over TCP: a header that cannot start a frame of
// the phase ends the connection with an error at once, after everything before it; the client
// connects again. A Phase 2 frame whose mark and length hold but whose kind the host does not
// take is refused alone, and the line goes on. And the longest message each phase takes,
// refused at the request beyond it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Asn1/tests/core_fixture.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace asn1test {
namespace {

using Log = std::vector<std::string>;

constexpr pbxsim::Millis kWait(20000);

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

pbxsim::Framing FramingOf(int phase) {
  switch (phase) {
    case 2:
      return pbxsim::Framing::kPhase2;
    case 4:
      return pbxsim::Framing::kPhase3H;
    case 5:
      return pbxsim::Framing::kPhase3X;
    default:
      return pbxsim::Framing::kPhase3;
  }
}

// A ROSE-like message that carries its number.
Bytes Numbered(int n) {
  return {0xA1, 0x04, 0x02, 0x02, static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
}

struct Connection {
  explicit Connection(int phase) : phase(phase) {
    sim.SetFraming(FramingOf(phase));
    started = sim.Start();
    EXPECT_TRUE(started && core.CreateWindow());
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
    core.SetPhase(phase);
  }
  // Connects as the index-th connection of the simulator.
  std::shared_ptr<pbxsim::SimConnection> Connect(size_t index) {
    if (!core.ConnectTcp(sim.Port(), "127.0.0.1")) return nullptr;
    if (!PumpUntil(core, [&] { return Logged(core, "Connect"); })) return nullptr;
    core.Take();
    return sim.WaitForConnection(index, kWait);
  }
  int phase;
  pbxsim::PbxSimulator sim;
  bool started = false;
  TestCore core;
};

TEST(StreamStep, AHeaderThatCannotStartAFrameEndsTheConnectionAtOnce) {
  struct Case {
    int phase;
    Bytes bad;  // where the next frame should begin
  } cases[] = {
      {2, {0xF5, 0xB1, 0x00}},        // no frame mark
      {2, {0x26, 0x03, 0x02}},        // a data kind and a length behind a block mark
      {3, {0xF5, 0xB1, 0x00}},        // no block mark
      {4, {0xF5, 0xB1}},              // announces 62897 octets
      {4, {0x7F, 0xFE}},              // one octet more than a frame holds
      {5, {0xF5, 0xB1, 0x00, 0x00}},  // a short form announcing 62897 octets
      {5, {0x00, 0x00, 0xF5, 0xB1}},  // a long form announcing as much
      {5, {0x00, 0x00, 0x00, 0x03}},  // a long form shorter than its own header
      {5, {0x00, 0x01, 0xA1, 0x00}},  // a short form shorter than the header it is read with
  };
  for (const Case& c : cases) {
    const std::string what = "phase " + std::to_string(c.phase) + " " + pbxsim::ToHex(c.bad);
    Connection link(c.phase);
    ASSERT_TRUE(link.started) << what;
    auto peer = link.Connect(0);
    ASSERT_TRUE(peer) << what;
    // Good frames, the bad header, and good frames behind it, in one write: the frames before
    // it arrive, nothing behind it does.
    constexpr int kBefore = 50;
    Bytes stream;
    for (int i = 0; i < kBefore; ++i) {
      const Bytes frame = pbxsim::FrameMessage(FramingOf(c.phase), Numbered(i));
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    stream.insert(stream.end(), c.bad.begin(), c.bad.end());
    for (int i = 0; i < 2000; ++i) {
      const Bytes frame = pbxsim::FrameMessage(FramingOf(c.phase), Numbered(kBefore + i));
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(peer->SendRaw(stream)) << what;
    ASSERT_TRUE(PumpUntil(link.core, [&] { return Logged(link.core, "Disconnect 8004101A"); }))
        << what;
    Log expected(kBefore, "Receive 00000000 6");
    expected.insert(expected.end(), {"event 1001", "Error 8004101A", "Disconnect 8004101A"});
    EXPECT_EQ(link.core.Take(), expected) << what;
    ASSERT_EQ(link.core.received.size(), static_cast<size_t>(kBefore)) << what;
    for (int i = 0; i < kBefore; ++i) EXPECT_EQ(link.core.received[i], Numbered(i)) << what;
    EXPECT_TRUE(peer->WaitForClosed(kWait)) << what;

    // The client connects again and the new connection carries messages.
    link.core.CloseConnection();
    link.core.received.clear();
    auto again = link.Connect(1);
    ASSERT_TRUE(again) << what;
    ASSERT_TRUE(again->SendMessage(Numbered(7))) << what;
    ASSERT_TRUE(PumpUntil(link.core, [&] { return link.core.received.size() == 1; })) << what;
    EXPECT_EQ(link.core.received[0], Numbered(7)) << what;
    ASSERT_TRUE(link.core.Data(9, 5)) << what;
    auto got = again->WaitForMessage(kWait);
    ASSERT_TRUE(got) << what;
    EXPECT_EQ(*got, Bytes(5, 9)) << what;
  }
}

// A Phase 2 frame with the mark and a length, of a kind the host does not take (one it only
// sends, or none of the phase), is a bad frame: event 1001, nothing fired, and the frames behind
// it arrive, since its length byte tells where the next one begins. The line stays up both ways.
TEST(StreamStep, APhase2FrameOfAKindTheHostDoesNotTakeIsRefusedAloneAndTheLineGoesOn) {
  // 255 data octets that look like frames: skipped by the length, never read as frames.
  Bytes lookalike;
  while (lookalike.size() < 255) {
    for (BYTE b : {0x20, 0x03, 0x02, 0xA1, 0x00}) lookalike.push_back(b);
  }
  lookalike.resize(255);
  struct Case {
    const char* what;
    Bytes bad;
    bool bytewise;  // the stream in writes of one octet each
  } cases[] = {
      {"kind 4 with data", {0x20, 0x04, 0x01, 0xAA}, false},
      {"kind FF without data", {0x20, 0xFF, 0x00}, false},
      {"kind FF, 255 octets like frames", Cat({0x20, 0xFF, 0xFF}, lookalike), false},
      {"kind 4 in single octets", {0x20, 0x04, 0x01, 0xAA}, true},
      {"kind 0, a login request", {0x20, 0x00, 0x01, 0x01}, false},
      {"kind 2, a logoff", {0x20, 0x02, 0x00}, false},
  };
  for (const Case& c : cases) {
    Connection link(2);
    ASSERT_TRUE(link.started) << c.what;
    auto peer = link.Connect(0);
    ASSERT_TRUE(peer) << c.what;
    const Bytes data_frame = {0x20, 0x03, 0x02, 0xA1, 0x00};
    const Bytes stream =
        Cat(pbxsim::FrameMessage(pbxsim::Framing::kPhase2, Numbered(1)), Cat(c.bad, data_frame));
    if (c.bytewise) {
      ASSERT_TRUE(peer->SendSplit(stream, std::vector<size_t>(stream.size(), 1))) << c.what;
    } else {
      ASSERT_TRUE(peer->SendRaw(stream)) << c.what;
    }
    ASSERT_TRUE(PumpUntil(link.core, [&] { return link.core.received.size() == 2; })) << c.what;
    EXPECT_EQ(link.core.Take(), (Log{"Receive 00000000 6", "event 1001", "Receive 00000000 2"}))
        << c.what;
    EXPECT_EQ(link.core.received[0], Numbered(1)) << c.what;
    EXPECT_EQ(link.core.received[1], (Bytes{0xA1, 0x00})) << c.what;
    EXPECT_TRUE(link.core.IsConnected()) << c.what;

    // Both ways still: the client's message reaches the PBX and the PBX's next one arrives.
    ASSERT_TRUE(link.core.Data(9, 5)) << c.what;
    auto got = peer->WaitForMessage(kWait);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, Bytes(5, 9)) << c.what;
    ASSERT_TRUE(peer->SendMessage(Numbered(2))) << c.what;
    ASSERT_TRUE(PumpUntil(link.core, [&] { return link.core.received.size() == 3; })) << c.what;
    EXPECT_EQ(link.core.received[2], Numbered(2)) << c.what;
    EXPECT_EQ(link.core.Take(), (Log{"Send 00000000 9", "Receive 00000000 6"})) << c.what;
    EXPECT_FALSE(peer->IsClosed()) << c.what;
  }
}

// The longest message of each phase goes out whole and is confirmed; one octet more is refused
// by the request itself, even when it would have waited in the queue.
TEST(StreamStep, EachPhaseRefusesAtOnceWhatItsFramingCannotCarry) {
  struct Case {
    int phase;
    LONG longest;
    BYTE first;  // the first octet: Phase 3X frames association messages in the short form
  } cases[] = {
      {2, 255, 0xA1}, {3, 31750, 0xA1}, {4, 32765, 0xA1}, {5, 32763, 0xA1}, {5, 32763, 0x60},
  };
  for (const Case& c : cases) {
    const std::string what = "phase " + std::to_string(c.phase) + " first " + HexWord(c.first);
    Connection link(c.phase);
    ASSERT_TRUE(link.started) << what;
    link.core.SetTransmissionInterval(100);
    auto peer = link.Connect(0);
    ASSERT_TRUE(peer) << what;
    Bytes message(static_cast<size_t>(c.longest) + 1, 0x55);
    message[0] = c.first;
    ASSERT_TRUE(link.core.SendData(message.data(), 4, 1)) << what;  // the rest wait behind it
    SetLastError(0);
    EXPECT_FALSE(link.core.SendData(message.data(), c.longest + 1, 2)) << what;
    EXPECT_EQ(GetLastError(), 0x80041009u) << what;
    ASSERT_TRUE(link.core.SendData(message.data(), c.longest, 3)) << what;
    ASSERT_TRUE(PumpUntil(link.core, [&] { return Logged(link.core, "Send 00000000 3"); })) << what;
    EXPECT_EQ(link.core.Take(), (Log{"Send 00000000 1", "Send 00000000 3"})) << what;
    auto first = peer->WaitForMessage(kWait);
    auto second = peer->WaitForMessage(kWait);
    ASSERT_TRUE(first && second) << what;
    EXPECT_EQ(*second, Bytes(message.begin(), message.end() - 1)) << what;
  }
}

}  // namespace
}  // namespace asn1test
