/*
 * Drives the Phase 3 layer from both sides with fakes and checks the blocks it puts on the link
 * and the reports it makes upwards. A test feeds blocks and link events through LinkSink(), sends
 * through Send, and compares the sink's log, the recorded frames and the count of live buffers. Up
 * has to come before traffic, since a layer that is not up refuses to send. Tables of cases often
 * share one layer, so state left by one case has to be cleared, mostly by OnLinkDown, before the
 * next.
 */
#include "Asn1/layer5_phase3.h"

#include <gtest/gtest.h>

#include "Asn1/tests/layer_fakes.h"

namespace asn1test {
namespace {

// Builds a block from raw header octets without checking them against the data, so a test can also
// make a segment: there b1 is the number of parts still to come and b2 the length of this one.
Bytes Block(const Bytes& data, BYTE b1, BYTE b2) {
  Bytes block{0x26, b1, b2};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

// The top bit of the second octet marks a single block and the other 15 bits hold the length: 256
// gives 81 00. Above 32767 the length would run into the mark bit and be lost.
Bytes Single(const Bytes& data) {
  return Block(data, static_cast<BYTE>(0x80 | (data.size() / 256)),
               static_cast<BYTE>(data.size() % 256));
}

class Phase3Layer : public ::testing::Test {
 protected:
  Phase3Layer() : sink(&allocator) {
    layer = new CCstaLayer5Phase3;
    layer->Attach(&link, &sink, &allocator);
  }
  ~Phase3Layer() override {
    // One test releases the layer itself and sets the pointer to null, which keeps this from
    // releasing it a second time.
    if (layer) layer->Release();
  }
  void Up() {
    layer->LinkSink()->OnLinkUp();
    sink.log.clear();
  }
  void Receive(const Bytes& block) {
    layer->LinkSink()->OnLinkReceive(block.data(), static_cast<DWORD>(block.size()));
  }
  BOOL Send(const Bytes& data, BYTE type = CSTA_MSG_DATA) {
    return layer->Send(type, allocator.Make(data));
  }

  FakeAllocator allocator;
  FakeLink link;
  RecordingLayerSink sink;
  CCstaLayer5Phase3* layer;
};

// With the top bit set the length has 15 bits, so FF FF is 32767 + 3 = 32770. Without it the
// second octet is a part count and stays out of the length: 02 FA is 250 + 3 = 253.
TEST(Phase3Strategy, FrameLengthCountsTheHeader) {
  struct Case {
    BYTE b1, b2;
    DWORD length;
  } cases[] = {{0x80, 0x05, 8},     {0x80, 0x00, 3},   {0x81, 0x00, 259},
               {0xFF, 0xFF, 32770}, {0x02, 0xFA, 253}, {0x00, 0x00, 3}};
  CCstaStrategyPhase3* s = CCstaStrategyPhase3::Instance();
  EXPECT_EQ(s->GetHeaderSize(), 3u);
  EXPECT_EQ(s, CCstaStrategyPhase3::Instance());
  for (const Case& c : cases) {
    const BYTE header[3] = {0x26, c.b1, c.b2};
    EXPECT_EQ(s->GetFrameLength(header, 3), c.length) << int(c.b1) << " " << int(c.b2);
  }
}

// 31750 is 7C06 hex, and with the mark bit the header becomes FC 06. It is the longest message the
// layer takes, below the 32767 the header could express.
TEST_F(Phase3Layer, SendsSingleBlocksWithTheLengthInTheHeader) {
  struct Case {
    size_t length;
    Bytes header;
  } cases[] = {{0, {0x26, 0x80, 0x00}},
               {1, {0x26, 0x80, 0x01}},
               {255, {0x26, 0x80, 0xFF}},
               {256, {0x26, 0x81, 0x00}},
               {31750, {0x26, 0xFC, 0x06}}};
  Up();
  for (const Case& c : cases) {
    link.frames.clear();
    const Bytes data = Filled(c.length);
    ASSERT_TRUE(Send(data)) << c.length;
    ASSERT_EQ(link.frames.size(), 1u);
    EXPECT_EQ(link.frames[0], Block(data, c.header[1], c.header[2]));
    // The layer holds the sent buffer until this confirmation. Without it the live count at the
    // end would not be 0.
    layer->LinkSink()->OnLinkSendDone();
  }
  EXPECT_EQ(allocator.live, 0);
}

TEST_F(Phase3Layer, RefusesWhatItCannotSend) {
  struct Case {
    const char* what;
    bool up;
    BYTE type;
    size_t length;
    DWORD link_refuses;
    DWORD code;
  } cases[] = {
      {"too long", true, CSTA_MSG_DATA, 31751, 0, 0x80041009},
      {"login on phase 3", true, CSTA_MSG_PHASE2_LOGIN, 4, 0, 0x8004100A},
      {"logoff on phase 3", true, CSTA_MSG_PHASE2_LOGOFF, 0, 0, 0x8004100A},
      {"link not up", false, CSTA_MSG_DATA, 4, 0, 0x80041003},
      {"link busy", true, CSTA_MSG_DATA, 4, 0x80041003, 0x80041003},
      {"link without worker", true, CSTA_MSG_DATA, 4, 0x80041002, 0x80041002},
  };
  for (const Case& c : cases) {
    if (c.up) {
      layer->LinkSink()->OnLinkUp();
    } else {
      layer->LinkSink()->OnLinkDown(10054);
    }
    link.refuse = c.link_refuses;
    // Cleared so that a code left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(Send(Filled(c.length), c.type)) << c.what;
    EXPECT_EQ(GetLastError(), c.code) << c.what;
    EXPECT_EQ(allocator.live, 0) << c.what << ": the refused buffer is freed";
  }
  EXPECT_TRUE(link.frames.empty());
}

// The 510 octets come as 250 + 250 + 10, and the second header octet counts down 2, 1, 0; the part
// with 0 completes the message. An empty single block is a message too and is reported with length
// 0.
TEST_F(Phase3Layer, ReceivesSingleBlocksAndJoinsSegments) {
  Up();
  Receive(Single(Filled(256)));
  const Bytes m = Filled(510, 3);
  Receive(Block(Bytes(m.begin(), m.begin() + 250), 0x02, 250));
  Receive(Block(Bytes(m.begin() + 250, m.begin() + 500), 0x01, 250));
  EXPECT_EQ(sink.log.size(), 1u) << "a segmented message is reported once, after its last part";
  Receive(Block(Bytes(m.begin() + 500, m.end()), 0x00, 10));
  Receive(Single({}));
  EXPECT_EQ(sink.log, (std::vector<std::string>{"receive 3 256", "receive 3 510", "receive 3 0"}));
  ASSERT_EQ(sink.messages.size(), 3u);
  EXPECT_EQ(sink.messages[0], Filled(256));
  EXPECT_EQ(sink.messages[1], m);
  EXPECT_EQ(allocator.live, 0);
}

TEST_F(Phase3Layer, LostSegmentDropsTheMessageAndTheNextBlockStartsANewOne) {
  Up();
  Receive(Block({1, 2}, 0x02, 2));
  // After a part with 2 to come the layer expects 1, so 0 shows a gap. The joined part and this
  // one are both dropped, with a single error.
  Receive(Block({5}, 0x00, 1));  // the middle one never came
  Receive(Single({7, 8}));
  EXPECT_EQ(sink.log, (std::vector<std::string>{"error 80041019", "receive 3 2"}));
  EXPECT_EQ(sink.messages.back(), (Bytes{7, 8}));
  EXPECT_EQ(allocator.live, 0);
}

// A frame that fails the header checks is reported but leaves the joined parts alone: 1, 2 from
// before the four bad frames and 3 from after them still make one message.
TEST_F(Phase3Layer, BadFramesAreRefusedWithoutDisturbingAReassembly) {
  Up();
  Receive(Block({1, 2}, 0x01, 2));
  const Bytes bad[] = {
      {0x20, 0x80, 0x01, 0x00},  // no block mark
      {0x26, 0x80},              // shorter than a header
      {0x26, 0x80, 0x05, 1, 2},  // shorter than the header announces
      {0x26, 0x01, 0x09, 1},
  };
  for (const Bytes& b : bad) Receive(b);
  Receive(Block({3}, 0x00, 1));
  EXPECT_EQ(sink.log,
            (std::vector<std::string>{"error 8004101A", "error 8004101A", "error 8004101A",
                                      "error 8004101A", "receive 3 3"}));
  EXPECT_EQ(sink.messages.back(), (Bytes{1, 2, 3}));
}

// The frames laid side by side in a chunk of their own, as spans into it.
struct ChunkOf {
  // The frames lie end to end and the spans point into the chunk, so they are valid no longer than
  // this object, which holds the reference from Create. The extra octet keeps the size above zero
  // even for an empty list.
  explicit ChunkOf(const std::vector<Bytes>& frames) {
    size_t total = 0;
    for (const Bytes& f : frames) total += f.size();
    chunk = CCstaRxChunk::Create(total + 1);
    BYTE* at = chunk->Data();
    for (const Bytes& f : frames) {
      std::copy(f.begin(), f.end(), at);
      spans.push_back({at, static_cast<DWORD>(f.size())});
      at += f.size();
    }
  }
  ~ChunkOf() { chunk->Release(); }
  CCstaRxChunk* chunk;
  std::vector<CCstaSpan> spans;
};

// A run of frames gives the upper sink what the same frames give one by one, in the same order:
// single blocks go up as runs of spans, everything else as before, in its place.
TEST_F(Phase3Layer, ARunReportsWhatItsFramesReportOneByOne) {
  const Bytes m = Filled(300, 5);
  const struct {
    const char* name;
    std::vector<Bytes> frames;
    int runs;  // runs of single blocks the upper sink gets
  } cases[] = {
      {"single blocks", {Single({1}), Single(Filled(256)), Single({})}, 1},
      {"segments between single blocks",
       {Single({1}), Block({2, 3}, 0x01, 2), Block({4}, 0x00, 1), Single({5}), Single({6})},
       2},
      {"a single block while a message is joined",
       {Block({2, 3}, 0x01, 2), Single({5}), Single({6})},
       1},
      {"bad frames",
       {{0x20, 0x80, 0x01, 0x00}, Single({7}), {0x26, 0x80}, {0x26, 0x80, 0x05, 1}},
       1},
      {"one long message in segments",
       {Block(Bytes(m.begin(), m.begin() + 200), 0x01, 200),
        Block(Bytes(m.begin() + 200, m.end()), 0x00, 100)},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAllocator one_allocator;
    RecordingLayerSink one_by_one(&one_allocator);
    FakeLink one_link;
    auto* reference = new CCstaLayer5Phase3;
    reference->Attach(&one_link, &one_by_one, &one_allocator);
    reference->LinkSink()->OnLinkUp();
    one_by_one.log.clear();
    for (const Bytes& f : c.frames) {
      reference->LinkSink()->OnLinkReceive(f.data(), static_cast<DWORD>(f.size()));
    }
    reference->Release();

    sink.log.clear();
    sink.messages.clear();
    sink.runs = 0;
    Up();
    ChunkOf run(c.frames);
    layer->LinkSink()->OnLinkReceiveRun(run.spans.data(), static_cast<DWORD>(run.spans.size()),
                                        run.chunk);
    // Joined messages still come in buffers, single blocks in runs: alike but for that.
    auto as_runs = [](std::vector<std::string> log) {
      for (std::string& line : log) {
        // "receive 3 " is ten characters long, so substr(10) keeps just the length.
        if (line.rfind("receive 3 ", 0) == 0) line = "run-receive " + line.substr(10);
      }
      return log;
    };
    EXPECT_EQ(as_runs(sink.log), as_runs(one_by_one.log));
    EXPECT_EQ(sink.messages, one_by_one.messages);
    EXPECT_EQ(sink.runs, c.runs);
    // Ends the case with the line down, so a half-joined message cannot stay behind and the next
    // case starts afresh.
    layer->LinkSink()->OnLinkDown(10054);
    EXPECT_EQ(allocator.live, 0);
  }
}

// The order is fixed: first the disconnect, then 80041015 for a message not yet confirmed, then
// 80041019 for one not fully joined. Both buffers are freed, and the same layer can come up again
// for the next case.
TEST_F(Phase3Layer, LineLossReportsWhatWasInProgress) {
  struct Case {
    bool sending, receiving;
    std::vector<std::string> log;
  } cases[] = {
      {false, false, {"disconnect 00002746"}},
      {true, false, {"disconnect 00002746", "error 80041015"}},
      {false, true, {"disconnect 00002746", "error 80041019"}},
      {true, true, {"disconnect 00002746", "error 80041015", "error 80041019"}},
  };
  for (const Case& c : cases) {
    Up();
    if (c.sending) {
      ASSERT_TRUE(Send({1}));
    }
    if (c.receiving) Receive(Block({1}, 0x01, 1));
    layer->LinkSink()->OnLinkDown(10054);
    EXPECT_EQ(sink.log, c.log);
    EXPECT_EQ(allocator.live, 0);
    SetLastError(0);
    EXPECT_FALSE(Send({1}));
    EXPECT_EQ(GetLastError(), 0x80041003u);
  }
}

// A confirmation before any message, or after a line loss, is reported as error 80041015, but a
// second one after a completed message is another "send-done". OnLinkUp is called directly because
// Up would clear the first error from the log.
TEST_F(Phase3Layer, SendConfirmations) {
  layer->LinkSink()->OnLinkSendDone();  // before any message
  layer->LinkSink()->OnLinkUp();
  ASSERT_TRUE(Send({1}));
  layer->LinkSink()->OnLinkSendDone();
  layer->LinkSink()->OnLinkSendDone();  // a second one after a completed message
  ASSERT_TRUE(Send({2}));
  layer->LinkSink()->OnLinkDown(10054);
  layer->LinkSink()->OnLinkSendDone();  // after the line loss reset the send state
  EXPECT_EQ(sink.log,
            (std::vector<std::string>{"error 80041015", "connect", "send-done", "send-done",
                                      "disconnect 00002746", "error 80041015", "error 80041015"}));
}

// Each case has a message in flight and one half joined. 80041015 and 80041016 end the send,
// 8004101A drops the joined part, and 8004100E is just passed on. Where a second code is reported,
// it comes before the link's own. A false can_send_after means no further send is tried.
TEST_F(Phase3Layer, LinkErrorsResetWhatTheyConcern) {
  struct Case {
    DWORD code;
    std::vector<std::string> log;
    bool can_send_after;
  } cases[] = {
      {0x80041015, {"error 80041015"}, true},
      {0x80041016, {"error 80041015", "error 80041016"}, true},
      {0x8004101A, {"error 80041019", "error 8004101A"}, false},
      {0x8004100E, {"error 8004100E"}, false},
  };
  for (const Case& c : cases) {
    Up();
    ASSERT_TRUE(Send({1}));
    Receive(Block({1}, 0x01, 1));
    layer->LinkSink()->OnLinkError(c.code);
    EXPECT_EQ(sink.log, c.log) << std::hex << c.code;
    // A send failure ends the message in flight; the line is still up, so sending goes on.
    link.frames.clear();
    if (c.can_send_after) {
      EXPECT_TRUE(Send({2}));
      EXPECT_EQ(link.frames.size(), 1u);
    }
    layer->LinkSink()->OnLinkDown(0);
  }
  EXPECT_EQ(allocator.live, 0);
}

TEST_F(Phase3Layer, CloseMarksDownAndClosesTheLink) {
  Up();
  layer->Close();
  // FakeLink counts the close and reports nothing back, so the refusal below comes from the layer
  // marking itself down.
  EXPECT_EQ(link.closes, 1);
  SetLastError(0);
  EXPECT_FALSE(Send({1}));
  EXPECT_EQ(GetLastError(), 0x80041003u);
}

TEST_F(Phase3Layer, LastUserReleaseDetachesWhileTheLinkKeepsTheObject) {
  ICstaLinkSink* as_link_sink = layer->LinkSink();
  // This reference keeps the object alive past the user's Release, so the calls further down still
  // reach a living layer. Both fakes start at 1, and Attach makes them 2.
  as_link_sink->AddRef();  // the link holds the layer as its sink
  EXPECT_EQ(link.refs, 2);
  EXPECT_EQ(sink.refs, 2);
  layer->Release();
  layer = nullptr;
  // Detached at once: the link and the upper sink were let go...
  EXPECT_EQ(link.refs, 1);
  EXPECT_EQ(sink.refs, 1);
  // ...and reports from the link reach nobody.
  as_link_sink->OnLinkUp();
  const Bytes block = Single({1});
  as_link_sink->OnLinkReceive(block.data(), 4);
  EXPECT_TRUE(sink.log.empty());
  as_link_sink->Release();  // now the object goes (checked by the leak sanitizer)
}

TEST_F(Phase3Layer, AttachMovesHeldBuffersToANewAllocator) {
  Up();
  ASSERT_TRUE(Send({1, 2}));
  Receive(Block({9}, 0x01, 1));
  // One buffer is the unconfirmed message, the other the part waiting for its last segment. Attach
  // has to carry both over, content included.
  EXPECT_EQ(allocator.live, 2);
  FakeAllocator other;
  layer->Attach(&link, &sink, &other);
  EXPECT_EQ(allocator.live, 0);
  EXPECT_EQ(other.live, 2);
  // The sink frees what it receives, so it has to use the allocator the joined message now comes
  // from, or both counts would end up wrong.
  sink.UseAllocator(&other);
  layer->LinkSink()->OnLinkSendDone();
  EXPECT_EQ(other.live, 1);
  Receive(Block({8}, 0x00, 1));
  EXPECT_EQ(other.live, 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], (Bytes{9, 8}));
}

}  // namespace
}  // namespace asn1test
