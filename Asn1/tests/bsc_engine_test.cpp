// The V.24 block protocol engine driven by a test owner: written bytes are recorded, the
// acknowledgement timer runs on the test's own millisecond count.
#include "Asn1/bsc_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using Log = std::vector<std::string>;

class TestOwner : public CBscEngine {
 public:
  // What went on the line since the last call.
  Bytes Written() {
    Bytes out;
    out.swap(written);
    return out;
  }
  Log Events() {
    Log out;
    out.swap(events);
    return out;
  }
  void Rx(const Bytes& bytes) { OnRxByte(bytes.data(), static_cast<DWORD>(bytes.size())); }
  // Brings the link up: start block out, DLE '0' back.
  void Start() {
    SetStartPending();
    EXPECT_EQ(RunSendState(), 1);
    EXPECT_EQ(Written(), (Bytes{0x10, 0x02, 0x10, 0x03, 0x13}));
    Rx({0x10, 0x30});
    EXPECT_EQ(Events(), Log{"up"});
  }

  long timeout = 20000;  // -1: none
  int limit = 4;
  int count = 0;
  long now = 0;
  long deadline = 0;
  bool busy = false;  // a write is in progress
  DWORD fail_write = 0;
  Bytes written;
  Log events;
  std::vector<Bytes> received;

 protected:
  void OnBlockAcknowledged() override {
    count = 0;
    events.push_back("acked");
  }
  void OnBlockFailed() override {
    count = 0;
    events.push_back("failed");
  }
  void OnStartAcknowledged() override { events.push_back("up"); }
  void OnBlockReceived(const BYTE* p, DWORD n) override {
    received.emplace_back(p, p + n);
    events.push_back("block " + std::to_string(n));
  }
  bool WriteBytes(const BYTE* p, DWORD n) override {
    if (fail_write) {
      SetLastError(fail_write);
      return false;
    }
    written.insert(written.end(), p, p + n);
    return true;
  }
  bool CanWrite() override { return !busy; }
  void StartAckTimer() override { deadline = now + timeout; }
  bool AckTimerExpired() override { return timeout != -1 && now >= deadline; }
  bool RetryAfterTimeout() override { return Retry(); }
  bool RetryAfterNak() override { return Retry(); }
  bool Retry() {
    if (count == limit) return false;
    ++count;
    return true;
  }
};

Bytes Block(const Bytes& data) {
  Bytes frame{0x10, 0x02};
  BYTE sum = 0x13;
  for (BYTE b : data) {
    frame.push_back(b);
    sum = static_cast<BYTE>(sum + b);
    if (b == 0x10) frame.push_back(b);
    if (b == 0x10) sum = static_cast<BYTE>(sum + b);
  }
  frame.insert(frame.end(), {0x10, 0x03, sum});
  return frame;
}

TEST(BscEngine, StartUpAndTwoBlocksEachWay) {
  TestOwner e;
  e.Start();
  const BYTE a = 0x41;
  EXPECT_EQ(e.BuildFrame(&a, 1), 1);
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x02, 0x41, 0x10, 0x03, 0x54}));
  e.Rx({0x10, 0x30});  // the wrong answer for the first block after the start block
  EXPECT_EQ(e.Events(), Log{});
  e.Rx({0x10, 0x31});
  EXPECT_EQ(e.Events(), Log{"acked"});
  e.Rx({0x10, 0x02, 0x42, 0x10, 0x03, 0x55});
  EXPECT_EQ(e.RunSendState(), 1);
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
  e.Rx({0x10, 0x02, 0x43, 0x10, 0x03, 0x56});
  EXPECT_EQ(e.RunSendState(), 1);
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x31}));
  e.Rx({0x10, 0x05});
  EXPECT_EQ(e.RunSendState(), 1);
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x31}));
  EXPECT_EQ(e.Events(), (Log{"block 1", "block 1"}));
  EXPECT_EQ(e.received, (std::vector<Bytes>{{0x42}, {0x43}}));
}

TEST(BscEngine, DleIsDoubledOnTheLineAndCountedTwice) {
  TestOwner e;
  e.Start();
  const BYTE dle = 0x10;
  e.BuildFrame(&dle, 1);
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x02, 0x10, 0x10, 0x10, 0x03, 0x33}));
  const Bytes data = {0x10, 0x10, 0x01, 0x10, 0x02, 0x10, 0x03, 0xFF};
  e.Rx(Block(data));
  ASSERT_EQ(e.received.size(), 1u);
  EXPECT_EQ(e.received[0], data);
}

// One byte at a time, or all in one chunk with acknowledgements between: the same result.
TEST(BscEngine, ChunkingDoesNotMatter) {
  Bytes stream;
  const std::vector<Bytes> blocks = {{0x01, 0x10, 0x02}, {0x41}, Bytes(300, 0x10), {0x7F, 0x80}};
  for (const Bytes& b : blocks) {
    const Bytes f = Block(b);
    stream.insert(stream.end(), f.begin(), f.end());
    stream.insert(stream.end(), {0x10, 0x31, 0x15});  // stray acknowledgement and NAK
  }
  for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
    TestOwner e;
    e.Start();
    for (size_t i = 0; i < stream.size(); i += piece) {
      const size_t n = std::min(piece, stream.size() - i);
      e.OnRxByte(stream.data() + i, static_cast<DWORD>(n));
    }
    EXPECT_EQ(e.received, blocks) << piece;
  }
}

TEST(BscEngine, StrayAnswersAreIgnored) {
  TestOwner e;
  e.Start();
  e.Rx({0x15, 0x10, 0x30, 0x10, 0x31, 0x10, 0x77});
  EXPECT_EQ(e.Events(), Log{});
  EXPECT_EQ(e.RunSendState(), 1);
  EXPECT_EQ(e.Written(), Bytes{});
}

TEST(BscEngine, EnquiriesRepeatTheLastAnswer) {
  TestOwner e;
  e.Start();
  e.Rx({0x10, 0x05});
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
  Bytes bad = Block({0x41});
  bad.back() ^= 1;
  e.Rx(bad);
  e.RunSendState();
  EXPECT_EQ(e.Written(), Bytes{0x15});
  e.Rx({0x10, 0x05});
  e.RunSendState();
  EXPECT_EQ(e.Written(), Bytes{0x15});
  EXPECT_TRUE(e.received.empty());
  // The repeated block gets the answer it would have had.
  e.Rx(Block({0x41}));
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
}

TEST(BscEngine, AnEmptyBlockFromThePeerResetsBothSequences) {
  TestOwner e;
  e.Start();
  const BYTE a = 0x41;
  e.BuildFrame(&a, 1);
  e.Written();
  e.Rx(Block({0x01}));
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
  e.Rx({0x10, 0x02, 0x10, 0x03, 0x13});
  EXPECT_EQ(e.Events(), (Log{"block 1", "up"}));
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
  e.Rx({0x10, 0x31});  // no longer the expected answer
  EXPECT_EQ(e.Events(), Log{});
  e.Rx({0x10, 0x30});
  EXPECT_EQ(e.Events(), Log{"acked"});
  e.Rx(Block({0x02}));
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x30}));
}

TEST(BscEngine, TimeOutsEnquireAndGiveUpAfterTheLimit) {
  TestOwner e;
  e.Start();
  const BYTE a = 0x41;
  e.BuildFrame(&a, 1);
  e.Written();
  for (int i = 0; i < 4; ++i) {
    e.now += 19999;
    e.RunSendState();
    EXPECT_EQ(e.Written(), Bytes{}) << i;
    e.now += 1;
    e.RunSendState();
    EXPECT_EQ(e.Written(), (Bytes{0x10, 0x05})) << i;
    e.Rx({0x10, 0x30});  // the peer never got it: ignored
  }
  e.now += 20000;
  e.RunSendState();
  EXPECT_EQ(e.Written(), Bytes{});
  EXPECT_EQ(e.Events(), Log{"failed"});
  // The next block is acknowledged by the repeated answer after an enquiry.
  e.BuildFrame(&a, 1);
  e.Written();
  e.now += 20000;
  e.RunSendState();
  EXPECT_EQ(e.Written(), (Bytes{0x10, 0x05}));
  e.Rx({0x10, 0x31});
  EXPECT_EQ(e.Events(), Log{"acked"});
}

TEST(BscEngine, NaksRepeatTheFrameUpToTheLimit) {
  for (int limit : {0, 1, 4}) {
    TestOwner e;
    e.limit = limit;
    e.Start();
    const BYTE a = 0x41;
    e.BuildFrame(&a, 1);
    const Bytes frame = e.Written();
    for (int i = 0; i < limit; ++i) {
      e.Rx({0x15});
      e.RunSendState();
      EXPECT_EQ(e.Written(), frame) << limit;
    }
    e.Rx({0x15});
    EXPECT_EQ(e.Events(), Log{"failed"}) << limit;
    e.RunSendState();
    EXPECT_EQ(e.Written(), Bytes{});
  }
}

TEST(BscEngine, TheStartBlockMustBeAnsweredInTime) {
  // Not answered: 1117.
  TestOwner e;
  e.SetStartPending();
  e.RunSendState();
  e.now = 20000;
  SetLastError(0);
  EXPECT_EQ(e.RunSendState(), 0);
  EXPECT_EQ(GetLastError(), 1117u);
  // The peer's empty block brings the link up, but the start block still needs its answer.
  TestOwner f;
  f.SetStartPending();
  f.RunSendState();
  f.Rx({0x10, 0x02, 0x10, 0x03, 0x13});
  EXPECT_EQ(f.Events(), Log{"up"});
  f.now = 19999;
  EXPECT_EQ(f.RunSendState(), 1);
  f.now = 20000;
  EXPECT_EQ(f.RunSendState(), 0);
  EXPECT_EQ(GetLastError(), 1117u);
  // Without a time-out nothing ever expires.
  TestOwner g;
  g.timeout = -1;
  g.SetStartPending();
  g.RunSendState();
  g.now = 1L << 40;
  EXPECT_EQ(g.RunSendState(), 1);
  g.Rx({0x10, 0x30});
  const BYTE a = 0x41;
  g.BuildFrame(&a, 1);
  g.now *= 2;
  g.RunSendState();
  g.Written();
  g.RunSendState();
  EXPECT_EQ(g.Written(), Bytes{});
}

TEST(BscEngine, AFailedWriteDropsTheTransfer) {
  TestOwner e;
  e.Start();
  e.Rx({0x10, 0x02, 0x41});  // a block half received
  e.fail_write = 5;
  const BYTE a = 0x41;
  EXPECT_EQ(e.BuildFrame(&a, 1), 0);
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(e.GetTxState(), CBscEngine::kIdle);
  EXPECT_EQ(e.GetRxState(), CBscEngine::kHunt);
  EXPECT_EQ(e.Events(), Log{});
}

// DLE STX with no end: the block is dropped at the largest size the line carries and the next
// good block is received.
TEST(BscEngine, ABlockThatNeverEndsIsDroppedAndTheEngineResynchronises) {
  TestOwner e;
  e.Start();
  e.Rx({0x10, 0x02});
  const Bytes run(4096, 0x41);
  for (int i = 0; i < 256; ++i) e.Rx(run);  // 1 MB
  for (int i = 0; i < 1000; ++i) e.Rx({0x10, 0x10});
  EXPECT_LE(e.ReceiveCapacity(), CBscEngine::kMaxBlockData + 16);
  EXPECT_EQ(e.Events(), Log{});
  e.Rx(Block({0x42, 0x43}));
  EXPECT_EQ(e.Events(), Log{"block 2"});
  // The largest block still arrives.
  const Bytes largest(CBscEngine::kMaxBlockData, 0x10);
  e.Rx(Block(largest));
  ASSERT_EQ(e.received.size(), 2u);
  EXPECT_EQ(e.received[1], largest);
}

}  // namespace
