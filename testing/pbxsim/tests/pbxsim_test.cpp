#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <mutex>

#include "testing/pbxsim/capability_results.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/v24_peer.h"

namespace pbxsim {
namespace {

Bytes Hex(const char* text) { return *ParseHex(text); }

Bytes Filled(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

TEST(PbxSimBlock, SingleBlockHeaders) {
  struct Case {
    size_t length;
    const char* header;
  } cases[] = {{0, "26 80 00"},   {1, "26 80 01"},     {255, "26 80 FF"},
               {256, "26 81 00"}, {31750, "26 FC 06"}, {32767, "26 FF FF"}};
  for (const Case& c : cases) {
    const Bytes block = SingleBlock(Filled(c.length));
    ASSERT_EQ(block.size(), c.length + 3);
    EXPECT_EQ(ToHex(Bytes(block.begin(), block.begin() + 3)), c.header) << c.length;
  }
}

TEST(PbxSimBlock, SegmentsCountDownAndCarryTheirLength) {
  const std::vector<Bytes> segments = Segments(Filled(510), 250);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(ToHex(Bytes(segments[0].begin(), segments[0].begin() + 3)), "26 02 FA");
  EXPECT_EQ(ToHex(Bytes(segments[1].begin(), segments[1].begin() + 3)), "26 01 FA");
  EXPECT_EQ(ToHex(Bytes(segments[2].begin(), segments[2].begin() + 3)), "26 00 0A");
}

TEST(PbxSimBlock, ReaderJoinsSplitCoalescedAndSegmentedBlocks) {
  const Bytes m1 = Filled(300), m2 = Hex("A1 03 02 01 05"), m3 = Filled(510);
  Bytes stream = SingleBlock(m1);
  const Bytes b2 = SingleBlock(m2);
  stream.insert(stream.end(), b2.begin(), b2.end());
  for (const Bytes& s : Segments(m3, 250)) stream.insert(stream.end(), s.begin(), s.end());

  // Byte by byte, and all at once: the same three messages.
  for (size_t step : {size_t{1}, stream.size()}) {
    BlockReader reader;
    std::vector<Bytes> got;
    for (size_t i = 0; i < stream.size(); i += step) {
      auto r = reader.Feed(stream.data() + i, std::min(step, stream.size() - i));
      EXPECT_EQ(r.bad_frames, 0);
      got.insert(got.end(), r.messages.begin(), r.messages.end());
    }
    ASSERT_EQ(got.size(), 3u) << step;
    EXPECT_EQ(got[0], m1);
    EXPECT_EQ(got[1], m2);
    EXPECT_EQ(got[2], m3);
  }
}

TEST(PbxSimBlock, ReaderCountsBadMarksAndLostSegments) {
  BlockReader reader;
  const Bytes bad = Hex("20 80 01 00  26 02 01 AA  26 00 01 BB  26 80 01 CC");
  auto r = reader.Feed(bad.data(), bad.size());
  EXPECT_EQ(r.bad_frames, 2);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], Hex("CC"));
}

TEST(PbxSimScript, ParsesEveryDirective) {
  std::string error;
  auto script = Script::Parse(R"(
    # comment
    define X 01 02
    on 60 reply 61 $X
    on A1??02 reply-segmented 4 $X 03
    expect 60 ?? 01
    send $X
    send-segmented 2 0A0B0C
    send-split 1,2 $X
    send-coalesced 01 | $X | 03
    raw 26 FF FF
    stop-reading
    resume-reading
    reset
    close
  )",
                              &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->rules.size(), 2u);
  EXPECT_EQ(script->rules[0].reply, Hex("61 01 02"));
  EXPECT_EQ(script->rules[1].segment_size, 4u);
  EXPECT_TRUE(script->rules[1].pattern.Matches(Hex("A1 77 02 99")));
  EXPECT_FALSE(script->rules[1].pattern.Matches(Hex("A1 77 03")));
  ASSERT_EQ(script->steps.size(), 10u);
  EXPECT_EQ(script->steps[3].pieces, (std::vector<size_t>{1, 2}));
  ASSERT_EQ(script->steps[4].messages.size(), 3u);
  EXPECT_EQ(script->steps[4].messages[1], Hex("01 02"));
}

TEST(PbxSimScript, RefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"send 0", "line 1: odd number of hex digits"},
      {"\nsend $NOPE", "line 2: unknown name $NOPE"},
      {"jump 1", "line 1: unknown directive jump"},
      {"on 60 answer 61", "line 1: expected reply or reply-segmented"},
      {"send-segmented 0 01", "line 1: segment size 1..255"},
      {"send-split 1,x 01", "line 1: not a number: x"},
      {"send 0G", "line 1: not a hex byte: 0G"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Script::Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(PbxSimScript, ShippedScriptsLoad) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PBXSIM_SCRIPT_DIR)) {
    std::string error;
    EXPECT_TRUE(Script::Load(entry.path().string(), &error)) << entry.path() << ": " << error;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// A plain blocking client on loopback.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void Write(const Bytes& b) {
    ASSERT_EQ(::send(fd_, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size());
  }
  // Reads whole messages until n are there.
  std::vector<Bytes> ReadMessages(size_t n) {
    std::vector<Bytes> out;
    uint8_t chunk[4096];
    while (out.size() < n) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      auto r = reader_.Feed(chunk, static_cast<size_t>(got));
      out.insert(out.end(), r.messages.begin(), r.messages.end());
    }
    return out;
  }

 private:
  int fd_;
  bool connected_ = false;
  BlockReader reader_;
};

const Bytes kAarq = Hex("60 09 A1 07 06 05 2B 0C 00 81 5A");

TEST(PbxSimServer, ListensOnLoopbackOnly) {
  PbxSimulator sim;
  ASSERT_TRUE(sim.Start());
  // The listening socket is bound to 127.0.0.1, never to every address.
  bool found = false;
  for (int fd = 3; fd < 1024 && !found; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t ll = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET)
      continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &ll) != 0 || !listening) continue;
    if (ntohs(addr.sin_port) != sim.Port()) continue;
    found = true;
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
  }
  EXPECT_TRUE(found);
}

TEST(PbxSimServer, AcceptScriptAnswersTheAssociationAndReportsStatus) {
  std::string error;
  auto script = Script::Load(std::string(PBXSIM_SCRIPT_DIR) + "/association_accept.pbx", &error);
  ASSERT_TRUE(script) << error;
  PbxSimulator sim(std::move(*script));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  ASSERT_TRUE(client.connected());
  client.Write(SingleBlock(kAarq));
  const std::vector<Bytes> got = client.ReadMessages(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ToHex(got[0]), "61 15 A1 07 06 05 2B 0C 00 81 5A A2 03 02 01 00 A3 05 A1 03 02 01 00");
  EXPECT_EQ(ToHex(got[1]), "A1 0C 02 01 01 02 02 00 D3 30 03 0A 01 02");
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->WaitForScriptEnd(Millis(5000))) << connection->ScriptError();
  EXPECT_EQ(connection->Messages(), std::vector<Bytes>{kAarq});
}

TEST(PbxSimServer, BrokenUpScriptDeliversTheSameMessages) {
  auto script = Script::Load(std::string(PBXSIM_SCRIPT_DIR) + "/association_broken_up.pbx");
  ASSERT_TRUE(script);
  PbxSimulator sim(std::move(*script));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(kAarq));
  const std::vector<Bytes> got = client.ReadMessages(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0][0], 0x61);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(ToHex(got[i]), "A1 0C 02 01 01 02 02 00 D3 30 03 0A 01 02");
}

TEST(PbxSimServer, UnexpectedMessageFailsTheScript) {
  PbxSimulator sim(*Script::Parse("expect 60\nsend 01"));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("62 00")));
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->WaitForScriptEnd(Millis(5000)));
  EXPECT_EQ(connection->ScriptError(), "line 1: unexpected message 62 00");
}

TEST(PbxSimServer, RulesAnswerEveryMatchingMessage) {
  PbxSimulator sim(*Script::Parse("on A1 reply A2 01\non * reply FF"));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 00")));
  client.Write(SingleBlock(Hex("10")));
  client.Write(SingleBlock(Hex("A1 01")));
  const std::vector<Bytes> got = client.ReadMessages(3);
  EXPECT_EQ(got, (std::vector<Bytes>{Hex("A2 01"), Hex("FF"), Hex("A2 01")}));
}

// What arrives is on the record before anything answers it, so that whoever reacts to an answer
// finds the message it answers; a test or a script step that waits for the message goes on only
// once its answers have gone out.
TEST(PbxSimServer, AMessageIsRecordedBeforeItsAnswerAndTakenAfterIt) {
  std::promise<void> answering;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<size_t> recorded_while_answering{0};
  PbxSimulator sim(*Script::Parse("expect A1\nsend A3 01"));
  sim.SetResponder([&, released](const Bytes&) -> std::vector<Bytes> {
    auto connection = sim.WaitForConnection(0, Millis(5000));
    recorded_while_answering = connection ? connection->Messages().size() : 0;
    answering.set_value();
    released.wait();
    return {Hex("A2 01")};
  });
  ASSERT_TRUE(sim.Start());
  // The responder is let go however the test ends, before the simulator stops.
  struct Releaser {
    std::promise<void>& p;
    void Now() {
      try {
        p.set_value();
      } catch (const std::future_error&) {
      }
    }
    ~Releaser() { Now(); }
  } releaser{release};
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 00")));
  ASSERT_EQ(answering.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  EXPECT_EQ(recorded_while_answering, 1u) << "the message was answered before it was recorded";
  EXPECT_EQ(connection->Messages(), std::vector<Bytes>{Hex("A1 00")});
  EXPECT_EQ(connection->BytesRead(), 5u);
  EXPECT_FALSE(connection->WaitForMessage(Millis(0))) << "taken before it was answered";
  EXPECT_FALSE(connection->WaitForScriptEnd(Millis(100))) << "the step after the expect ran early";
  releaser.Now();
  EXPECT_EQ(client.ReadMessages(2), (std::vector<Bytes>{Hex("A2 01"), Hex("A3 01")}));
  EXPECT_EQ(connection->WaitForMessage(Millis(5000)), Hex("A1 00"));
  EXPECT_TRUE(connection->WaitForScriptEnd(Millis(5000))) << connection->ScriptError();
}

// The login frame of a Phase 2 peer is on the record by the time its answer reaches the peer.
TEST(PbxSimServer, APhase2LoginIsRecordedBeforeItIsAnswered) {
  PbxSimulator sim;
  sim.SetFraming(Framing::kPhase2);
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  ASSERT_TRUE(client.connected());
  const Bytes login = FrameMessage(Framing::kPhase2, Hex("11 02 6F 70 00"), kPhase2Login);
  client.Write(login);
  MessageReader reader(Framing::kPhase2);
  std::vector<Bytes> answers;
  uint8_t chunk[256];
  while (answers.empty()) {
    const ssize_t got = ::recv(client.fd(), chunk, sizeof chunk, 0);
    ASSERT_GT(got, 0) << "no answer to the login";
    answers = reader.Feed(chunk, static_cast<size_t>(got)).control;
  }
  EXPECT_EQ(answers[0], FrameMessage(Framing::kPhase2, PbxSimulator::DefaultLoginResponse(),
                                     kPhase2Response));
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->ControlFrames(), std::vector<Bytes>{login});
}

// Over a serial line too: the login block is on the record before its acknowledgement and its
// answer go out.
TEST(PbxSimV24, APhase2LoginIsRecordedBeforeItIsAcknowledgedAndAnswered) {
  V24Peer peer(Framing::kPhase2);
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  const int line = ::open(peer.TerminalPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0);
  const Bytes login = FrameMessage(Framing::kPhase2, Hex("11 02 6F 70 00"), kPhase2Login);
  const Bytes block = V24Peer::Block(login);
  ASSERT_EQ(::write(line, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  // The first block is acknowledged DLE '0'; the login response follows in a block of its own.
  Bytes expected = {0x10, '0'};
  const Bytes answer = V24Peer::Block(
      FrameMessage(Framing::kPhase2, PbxSimulator::DefaultLoginResponse(), kPhase2Response));
  expected.insert(expected.end(), answer.begin(), answer.end());
  Bytes got;
  while (got.size() < expected.size()) {
    pollfd p{line, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "no answer to the login";
    uint8_t chunk[256];
    const ssize_t n = ::read(line, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    got.insert(got.end(), chunk, chunk + n);
  }
  EXPECT_EQ(ToHex(got), ToHex(expected));
  EXPECT_EQ(peer.ControlFrames(), std::vector<Bytes>{login});
  ::close(line);
}

// What the simulator sends is reported as whole messages, in the order they go out, whether a
// rule, the responder or a test sends it; raw octets are not messages.
TEST(PbxSimServer, ReportsEveryMessageItSends) {
  PbxSimulator sim(*Script::Parse("on A1 reply A2 01"));
  std::mutex mutex;
  std::vector<Bytes> sent;
  sim.SetSentObserver([&](const Bytes& m) {
    std::lock_guard lock(mutex);
    sent.push_back(m);
  });
  sim.SetResponder([](const Bytes&) { return std::vector<Bytes>{Hex("B1"), Hex("B2")}; });
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 00")));
  client.Write(SingleBlock(Hex("10")));
  ASSERT_EQ(client.ReadMessages(3).size(), 3u);
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->SendRaw(SingleBlock(Hex("C0"))));
  ASSERT_TRUE(connection->SendCoalesced({Hex("D1"), Hex("D2")}));
  ASSERT_TRUE(connection->SendSegmented(Filled(300), 100));
  ASSERT_EQ(client.ReadMessages(4).size(), 4u);
  std::lock_guard lock(mutex);
  EXPECT_EQ(sent, (std::vector<Bytes>{Hex("A2 01"), Hex("B1"), Hex("B2"), Hex("D1"), Hex("D2"),
                                      Filled(300)}));
}

TEST(PbxSimServer, CapabilityQueriesNoRuleAnswersGetTheFullResult) {
  // The capability query and the logical device query are answered by the simulator; the
  // physical device query by the script's rule.
  PbxSimulator sim(*Script::Parse("on A1??0201??020200CA reply A2 03 02 01 03"));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 08 02 01 01 02 02 00 CB 05 00")));
  client.Write(SingleBlock(Hex("A1 10 02 01 02 02 02 00 C9 30 07 30 05 80 03 31 30 30")));
  client.Write(SingleBlock(Hex("A1 10 02 01 03 02 02 00 CA 30 07 30 05 80 03 31 30 30")));
  const std::vector<Bytes> got = client.ReadMessages(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], *CapabilityResultMessage(203, 1));
  EXPECT_EQ(got[1], *CapabilityResultMessage(201, 2));
  EXPECT_EQ(ToHex(got[2]), "A2 03 02 01 03");
}

TEST(PbxSimServer, EventsFollowTheAnswerToAMatchingMessageAndPlayFromATest) {
  // A makeCall invoke (operation 10) is answered, then its call plays out.
  PbxSimulator sim(
      *Script::Parse("on A1??0201??02010A reply A2 03 02 01 01\n"
                     "after A1??0201??02010A event originated device=100 called=200\n"
                     "after A1??0201??02010A event delivered device=200 calling=100 called=200\n"));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 0B 02 01 01 02 01 0A 30 03 80 01 31")));
  const std::vector<Bytes> got = client.ReadMessages(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(ToHex(got[0]), "A2 03 02 01 01");
  EXPECT_EQ(got[1], EventReportInvoke(*ParseCallEvent("originated device=100 called=200"), 1));
  EXPECT_EQ(got[2],
            EventReportInvoke(*ParseCallEvent("delivered device=200 calling=100 called=200"), 2));

  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->SendEvents(
      {*ParseCallEvent("established device=200"), *ParseCallEvent("connectionCleared")}));
  const std::vector<Bytes> played = client.ReadMessages(2);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0], EventReportInvoke(*ParseCallEvent("established device=200"), 1));
  EXPECT_EQ(played[1], EventReportInvoke(*ParseCallEvent("connectionCleared"), 2));
}

TEST(PbxSimServer, AnswersTheMonitoringServicesAndSendsSystemStatus) {
  std::string why;
  EXPECT_FALSE(Script::Parse("system-status 9", &why));
  EXPECT_FALSE(Script::Parse("answer-monitoring now", &why));
  PbxSimulator sim(*Script::Parse("answer-monitoring\nsystem-status 2\n"));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  std::vector<Bytes> got = client.ReadMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], SystemStatusInvoke(2, 1));

  const Bytes start = Hex("A1 10 02 01 05 02 01 47 30 08 30 06 80 04 31 30 30 31");
  client.Write(SingleBlock(start));
  client.Write(SingleBlock(start));
  got = client.ReadMessages(2);
  ASSERT_EQ(got.size(), 2u);
  uint32_t xref = 1;
  EXPECT_EQ(got[0], *AnswerMonitorService(start, &xref));
  EXPECT_EQ(got[1], *AnswerMonitorService(start, &xref));
  EXPECT_NE(got[0], got[1]);  // two monitors, two cross references

  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->SendSystemStatus(4, 7));
  got = client.ReadMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], SystemStatusInvoke(4, 7));
}

TEST(PbxSimServer, ResetAndCloseReachThePeer) {
  for (bool reset : {true, false}) {
    PbxSimulator sim;
    ASSERT_TRUE(sim.Start());
    Client client(sim.Port());
    auto connection = sim.WaitForConnection(0, Millis(5000));
    ASSERT_TRUE(connection);
    reset ? connection->Reset() : connection->Close();
    EXPECT_TRUE(connection->IsClosed());
    uint8_t byte;
    const ssize_t n = ::recv(client.fd(), &byte, 1, 0);
    if (reset) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(errno, ECONNRESET);
    } else {
      EXPECT_EQ(n, 0);
    }
  }
}

TEST(PbxSimServer, APbxThatStopsReadingFillsTheLine) {
  PbxSimulator sim;
  sim.SetReceiveBufferSize(4096);
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  connection->StopReading();
  ::fcntl(client.fd(), F_SETFL, O_NONBLOCK);
  const Bytes block = SingleBlock(Filled(1000));
  size_t written = 0;
  while (written < 64u * 1024 * 1024) {
    const ssize_t n = ::send(client.fd(), block.data(), block.size(), MSG_NOSIGNAL);
    if (n < 0) break;
    written += static_cast<size_t>(n);
  }
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  EXPECT_EQ(connection->BytesRead(), 0u);
  connection->ResumeReading();
  ASSERT_TRUE(connection->WaitForMessage(Millis(5000)));
}

TEST(PbxSimServer, PeerCloseIsSeen) {
  PbxSimulator sim;
  ASSERT_TRUE(sim.Start());
  {
    Client client(sim.Port());
    client.Write(SingleBlock(Hex("01")));
  }
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->WaitForClosed(Millis(5000)));
  EXPECT_EQ(connection->Messages(), std::vector<Bytes>{Hex("01")});
}

// The blocks arrive whole and the close right behind them, and the connection counts as closed.
TEST(PbxSimServer, SendThenCloseWritesTheBlocksAndTheClose) {
  PbxSimulator sim;
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  auto connection = sim.WaitForConnection(0, Millis(5000));
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->SendThenClose({Hex("63 00"), Filled(300)}));
  EXPECT_EQ(client.ReadMessages(2), (std::vector<Bytes>{Hex("63 00"), Filled(300)}));
  uint8_t byte;
  EXPECT_EQ(::recv(client.fd(), &byte, 1, 0), 0);
  EXPECT_TRUE(connection->WaitForClosed(Millis(5000)));
  EXPECT_FALSE(connection->SendThenClose({Hex("01")}));
}

TEST(PbxSimBlock, GarbageIsTheSameForTheSameSeed) {
  EXPECT_EQ(Garbage(100, 7), Garbage(100, 7));
  EXPECT_NE(Garbage(100, 7), Garbage(100, 8));
  EXPECT_EQ(Garbage(0, 7).size(), 0u);
  const Bytes g = Garbage(3000, 7);
  EXPECT_NE(std::count(g.begin(), g.end(), 0), 3000) << "not all zeros";
}

// Invokes of the chosen operations get no answer from anything, while the others are answered
// as ever; the invokes still reach the observer.
TEST(PbxSimServer, ChosenOperationsAreLeftUnanswered) {
  Script script = *Script::Parse("on A1??0201??02010A reply A2 03 02 01 09");
  script.answer_monitoring = true;
  script.unanswered = {10, 71};
  PbxSimulator sim(std::move(script));
  std::mutex mutex;
  std::vector<Bytes> seen;
  sim.SetMessageObserver([&](const Bytes& m) {
    std::lock_guard lock(mutex);
    seen.push_back(m);
  });
  sim.SetResponder([](const Bytes&) { return std::vector<Bytes>{Hex("B1")}; });
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  client.Write(SingleBlock(Hex("A1 05 02 01 01 02 01 0A")));     // makeCall: rule, left
  client.Write(SingleBlock(Hex("A1 05 02 01 02 02 01 47")));     // monitorStart: left
  client.Write(SingleBlock(Hex("A1 05 02 01 03 02 01 0B")));     // clearCall: the responder
  const std::vector<Bytes> got = client.ReadMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ToHex(got[0]), "B1");
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace pbxsim
