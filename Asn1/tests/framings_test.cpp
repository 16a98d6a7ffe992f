// The Phase 2, 3H and 3X framings: frames sent and read, the Phase 2 opening logoff of a V.24
// line, the login response, and whole connections to the simulator over TCP in each phase.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Asn1/layer5_framed.h"
#include "Asn1/phase2_login.h"
#include "Asn1/tests/core_fixture.h"
#include "Asn1/tests/layer_fakes.h"
#include "platform/oleauto.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace asn1test {
namespace {

using Log = std::vector<std::string>;

// One layer between a fake link and a recording sink.
template <class Layer>
struct LayerRig {
  LayerRig() : sink(&allocator) {
    layer = new Layer;
    layer->Attach(&link, &sink, &allocator);
  }
  // The layer got pointers to link, sink and allocator from Attach. Releasing it in the destructor
  // body lets it go while these members still exist, since they are destroyed after the body.
  ~LayerRig() { layer->Release(); }
  // OnLinkUp makes the layer report its connect. Clearing the log afterwards lets a test compare
  // just what its own steps produce.
  void Up() {
    layer->LinkSink()->OnLinkUp();
    sink.log.clear();
  }
  void Receive(const Bytes& frame) {
    layer->LinkSink()->OnLinkReceive(frame.data(), static_cast<DWORD>(frame.size()));
  }
  // The buffer made here passes to the layer with the call, accepted or refused, so tests check
  // allocator.live and free nothing themselves. An accepted message comes back as 0, a refused one
  // as its last error.
  DWORD Send(const Bytes& data, BYTE type = CSTA_MSG_DATA) {
    return layer->Send(type, allocator.Make(data)) ? 0 : GetLastError();
  }
  FakeAllocator allocator;
  FakeLink link;
  RecordingLayerSink sink;
  Layer* layer;
};

// The result is the whole frame. Phase 2 adds its 3 header octets to the length in the third one,
// so 05 gives 8. 3H reads two octets, high one first: 01 2C is 300, plus 2 is 302. 3X has two
// forms: after two zero octets the length already includes the 4 header octets, so 0A stays 10,
// while 00 30 counts what follows its two octets, 48 + 2 = 50.
TEST(FramedStrategies, FrameLengthsCountTheHeader) {
  struct Case {
    ICstaPhaseStrategy* strategy;
    Bytes header;
    DWORD header_size, length;
  } cases[] = {
      {CCstaStrategyPhase2::Instance(), {0x20, 0x03, 0x05}, 3, 8},
      {CCstaStrategyPhase2::Instance(), {0x20, 0x01, 0xFF}, 3, 258},
      {CCstaStrategyPhase3H::Instance(), {0x01, 0x2C}, 2, 302},
      {CCstaStrategyPhase3H::Instance(), {0x00, 0x00}, 2, 2},
      {CCstaStrategyPhase3X::Instance(), {0x00, 0x00, 0x00, 0x0A}, 4, 10},
      {CCstaStrategyPhase3X::Instance(), {0x00, 0x30, 0x61, 0x2E}, 4, 50},
  };
  for (const Case& c : cases) {
    // For a short 3X frame the 4 octets asked for reach into the message: in 00 30 61 2E the last
    // two are already payload.
    EXPECT_EQ(c.strategy->GetHeaderSize(), c.header_size);
    EXPECT_EQ(c.strategy->GetFrameLength(c.header.data(), c.header_size), c.length);
  }
  // Only the mark tells a Phase 2 frame: a kind the layer does not take still starts one.
  const BYTE not_phase2[3] = {0x26, 0x80, 0x00};
  // 26 is the mark that Phase 3 blocks begin with, so the first octet is enough to keep the two
  // phases apart.
  EXPECT_FALSE(CCstaStrategyPhase2::Instance()->IsFrameStart(not_phase2));
  for (BYTE kind : {0x00, 0x02, 0x04, 0xFF}) {
    const BYTE header[3] = {0x20, kind, 0x01};
    EXPECT_TRUE(CCstaStrategyPhase2::Instance()->IsFrameStart(header)) << int{kind};
  }
}

// The 3X layer picks the header by the message. 60 and 64 with more octets behind them give the
// short form, which counts the message alone: 1 + 99 = 100, 64 hex. A1 and 65 give the long form,
// which counts itself too: 100 + 4 = 104, 68 hex. 3H has one form, and there an empty message is a
// frame of two zero octets.
TEST(Phase3HX, SendPutsTheHeaderOfTheVariantInFront) {
  struct Case {
    bool x;
    Bytes data;
    Bytes header;
  } cases[] = {
      {false, Filled(300), {0x01, 0x2C}},
      {false, {}, {0x00, 0x00}},
      {true, Cat({0x60}, Filled(99)), {0x00, 0x64}},
      {true, Cat({0x64}, Filled(2)), {0x00, 0x03}},
      {true, Cat({0xA1}, Filled(99)), {0x00, 0x00, 0x00, 0x68}},
      {true, Cat({0x65}, Filled(1)), {0x00, 0x00, 0x00, 0x06}},
      {true, {}, {0x00, 0x00, 0x00, 0x04}},  // an empty message: the long form
      // One octet is no association APDU: its short frame would be shorter than a header.
      {true, {0x62}, {0x00, 0x00, 0x00, 0x05}},
  };
  for (const Case& c : cases) {
    // Both rigs are built for each case but c.x chooses the one that is used, so the sum of the
    // two live counts below is in effect the count of that one.
    LayerRig<CCstaLayer5Phase3H> h;
    LayerRig<CCstaLayer5Phase3X> x;
    FakeLink& link = c.x ? x.link : h.link;
    if (c.x) {
      x.Up();
      EXPECT_EQ(x.Send(c.data), 0u);
    } else {
      h.Up();
      EXPECT_EQ(h.Send(c.data), 0u);
    }
    ASSERT_EQ(link.frames.size(), 1u);
    EXPECT_EQ(link.frames[0], Cat(c.header, c.data)) << c.x << " " << c.data.size();
    // No OnLinkSendDone has come, yet the buffer is already free: these layers give it back within
    // Send. The Phase 3 layer differs and holds its buffer until the confirmation.
    EXPECT_EQ(h.allocator.live + x.allocator.live, 0);
  }
}

// A frame with less than its header announces is an error at once, not a reason to wait for more:
// 3H 00 05 with 4 octets, or long 3X 0A with 4 + 5 = 9. A report reads type, then payload length,
// so the short frame 00 30 gives "receive 3 48", without its header.
TEST(Phase3HX, ReceivedFramesAreOneMessageOrABadFrame) {
  struct Case {
    bool x;
    Bytes frame;
    std::string report;
  } cases[] = {
      {false, Cat({0x00, 0x05}, Filled(5)), "receive 3 5"},
      {false, Cat({0x00, 0x05}, Filled(4)), "error 8004101A"},
      {false, {0x00}, "error 8004101A"},
      {true, Cat({0x00, 0x00, 0x00, 0x0A}, Filled(6)), "receive 3 6"},
      {true, Cat({0x00, 0x30}, Filled(48)), "receive 3 48"},
      {true, Cat({0x00, 0x00, 0x00, 0x0A}, Filled(5)), "error 8004101A"},
      {true, {0x00, 0x00, 0x00}, "error 8004101A"},
  };
  for (const Case& c : cases) {
    LayerRig<CCstaLayer5Phase3H> h;
    LayerRig<CCstaLayer5Phase3X> x;
    RecordingLayerSink& sink = c.x ? x.sink : h.sink;
    if (c.x) {
      x.Up();
      x.Receive(c.frame);
    } else {
      h.Up();
      h.Receive(c.frame);
    }
    EXPECT_EQ(sink.log, Log{c.report}) << c.x << " " << c.frame.size();
  }
}

// The codes tell the reasons apart: 80041003 for a link that is down or busy, 8004100A for a
// message type this phase does not have, 80041019 for a layer with no link attached.
TEST(Phase3HX, RefusalsFreeTheBuffer) {
  LayerRig<CCstaLayer5Phase3X> x;
  EXPECT_EQ(x.Send({0xA1}), 0x80041003u);  // not up
  x.Up();
  EXPECT_EQ(x.Send({0x01}, CSTA_MSG_PHASE2_LOGIN), 0x8004100Au);
  EXPECT_EQ(x.Send({}, CSTA_MSG_PHASE2_LOGOFF), 0x8004100Au);
  x.link.refuse = 0x80041003;
  EXPECT_EQ(x.Send({0xA1}), 0x80041003u);
  EXPECT_EQ(x.allocator.live, 0);
  x.link.refuse = 0;
  x.layer->LinkSink()->OnLinkDown(10054);
  EXPECT_EQ(x.Send({0xA1}), 0x80041003u);
  // 10054 is 2746 hex. The refused sends left no entry here: a refusal is told by the return value
  // and the last error, not through the sink.
  EXPECT_EQ(x.sink.log, Log{"disconnect 00002746"});
  // Even without a link the layer accepts OnLinkUp, so the next Send gets past the "not up"
  // refusal and fails with a code of its own.
  x.layer->Attach(nullptr, &x.sink, &x.allocator);
  x.layer->LinkSink()->OnLinkUp();
  EXPECT_EQ(x.Send({0xA1}), 0x80041019u);
  EXPECT_EQ(x.allocator.live, 0);
}

TEST(Phase2Layer, FramesAndRefusals) {
  LayerRig<CCstaLayer5Phase2> p;
  p.Up();
  EXPECT_EQ(p.sink.log, Log{});
  const Bytes data = Filled(255);
  EXPECT_EQ(p.Send(data), 0u);
  // The length field is a single octet, so 255 is the longest message and 256 is refused, not
  // split.
  EXPECT_EQ(p.Send(Filled(256)), 0x80041009u);
  EXPECT_EQ(p.Send({}, CSTA_MSG_PHASE2_LOGOFF), 0u);
  const BYTE password[4] = {'a', 'b', 'c', 'd'};
  CCstaByteBuffer* login = p.allocator.AllocBuffer();
  // With no output buffer BuildPhase2SysLogin just returns the size it needs, here 1 + 4 = 5. That
  // inner call is finished before the outer one writes to the storage SetLength returns.
  BuildPhase2SysLogin(password, 4, login->SetLength(BuildPhase2SysLogin(password, 4, nullptr)));
  EXPECT_TRUE(p.layer->Send(CSTA_MSG_PHASE2_LOGIN, login));
  EXPECT_EQ(p.Send({1}, 7), 0x8004100Au);
  // Five sends leave three frames: 256 octets and type 7 put nothing on the link. OnLinkUp adds no
  // frame either, because no opening logoff was asked for.
  ASSERT_EQ(p.link.frames.size(), 3u);
  EXPECT_EQ(p.link.frames[0], Cat({0x20, 0x03, 0xFF}, data));
  EXPECT_EQ(p.link.frames[1], (Bytes{0x20, 0x02, 0x00}));
  EXPECT_EQ(p.link.frames[2], (Bytes{0x20, 0x00, 0x05, 0x01, 'a', 'b', 'c', 'd'}));
  EXPECT_EQ(p.allocator.live, 0);
  Bytes empty(1);
  EXPECT_EQ(BuildPhase2SysLogin(nullptr, 0, empty.data()), 1);
  EXPECT_EQ(empty, Bytes{0x01});
}

// The second octet decides where a frame goes: 03 goes up as type 3 and 01 as type 2. Kinds 00 and
// 02, which this layer sends itself, are errors when received, as are unknown kinds, another mark,
// and a frame shorter than its third octet announces, such as 05 with 2 octets behind it.
TEST(Phase2Layer, ReceivedFrames) {
  struct Case {
    Bytes frame;
    std::string report;
  } cases[] = {
      {{0x20, 0x03, 0x02, 0xA1, 0x00}, "receive 3 2"},
      {{0x20, 0x01, 0x03, 0x02, 0x01, 0x00}, "receive 2 3"},
      {{0x20, 0x02, 0x00}, "error 8004101A"},
      {{0x20, 0x00, 0x01, 0x01}, "error 8004101A"},
      {{0x20, 0x04, 0x01, 0xAA}, "error 8004101A"},
      {{0x20, 0xFF, 0x00}, "error 8004101A"},
      {{0x20, 0x03, 0x05, 0xA1, 0x00}, "error 8004101A"},
      {{0x26, 0x03, 0x02, 0xA1, 0x00}, "error 8004101A"},
      {{0x20, 0x03}, "error 8004101A"},
  };
  for (const Case& c : cases) {
    LayerRig<CCstaLayer5Phase2> p;
    p.Up();
    p.Receive(c.frame);
    EXPECT_EQ(p.sink.log, Log{c.report}) << c.report;
  }
}

// On a V.24 line the connection is reported only after the opening logoff was confirmed; a line
// lost or a logoff given up before that is reported as a connection that did not come up, and
// nothing of that line is reported afterwards.
TEST(Phase2Layer, OpeningLogoffOnAV24Line) {
  struct Case {
    std::function<void(ICstaLinkSink*)> after_up;
    Log reports;
  } cases[] = {
      {[](ICstaLinkSink* s) { s->OnLinkSendDone(); }, {"connect"}},
      {[](ICstaLinkSink* s) { s->OnLinkDown(1117); }, {"disconnect 0000045D"}},
      {[](ICstaLinkSink* s) {
         s->OnLinkError(0x80041015);
         s->OnLinkSendDone();  // a late confirmation: no stray report
         s->OnLinkDown(1117);
       },
       {"disconnect 80041015"}},
  };
  for (const Case& c : cases) {
    LayerRig<CCstaLayer5Phase2> p;
    p.layer->SetOpeningLogoff(true);
    p.layer->LinkSink()->OnLinkUp();
    // The logoff goes out within OnLinkUp itself, while the upper sink has heard nothing yet.
    ASSERT_EQ(p.link.frames, std::vector<Bytes>{(Bytes{0x20, 0x02, 0x00})});
    EXPECT_TRUE(p.sink.log.empty());
    EXPECT_EQ(p.Send({0xA1}), 0x80041003u);  // nothing before the logoff is confirmed
    c.after_up(p.layer->LinkSink());
    EXPECT_EQ(p.sink.log, c.reports);
  }
  // A link that refuses the logoff at once.
  LayerRig<CCstaLayer5Phase2> p;
  p.layer->SetOpeningLogoff(true);
  p.link.refuse = 0x80041003;
  p.layer->LinkSink()->OnLinkUp();
  // The refusal is met inside OnLinkUp, so the report comes at once and carries the link's own
  // code.
  EXPECT_EQ(p.sink.log, Log{"disconnect 80041003"});
}

TEST(Phase2LoginResponse, Parse) {
  const Bytes stamp20 = Cat({0x03, 0x14}, Bytes(20, 'S'));
  // The body is a chain of tag, length and content. The result, tag 02, has to come last: a 0C
  // behind it fails, while a 0C in front is stepped over by its length, so the 02 inside its
  // content is not read as a tag. A length past the end, the tag 07 and a date of five octets fail
  // too. An empty body is accepted with result 0.
  struct Case {
    Bytes body;
    bool ok;
    int result;
    std::string stamp;
  } cases[] = {
      {{0x02, 0x01, 0x00}, true, 0, ""},
      {{0x02, 0x01, 0x05}, true, 5, ""},
      {Cat({0x0E, 0x05}, Filled(5)), false, 0, ""},
      {{0x02, 0x01, 0x00, 0x0C, 0x00}, false, 0, ""},
      {stamp20, true, 0, std::string(16, 'S')},
      {{0x0C, 0x02, 0x01, 0x02, 0x02, 0x01, 0x00}, true, 0, ""},
      {{0x02}, false, 0, ""},
      {{0x07, 0x01, 0x00}, false, 0, ""},
      {{0x02, 0x05, 0x00}, false, 0, ""},
      // An empty result element must not take the next element's tag (02 = refused) as its own.
      {{0x02, 0x00, 0x02, 0x01, 0x07}, false, 0, ""},
      {{0x02, 0x00, 0x00, 0x01, 0x41}, false, 0, ""},
      {{}, true, 0, ""},
  };
  for (const Case& c : cases) {
    CPhase2LoginResponse r;
    EXPECT_EQ(ParsePhase2LoginResponse(&r, c.body.data(), static_cast<int>(c.body.size())), c.ok)
        << c.body.size();
    if (!c.ok) continue;
    EXPECT_EQ(r.byResult, c.result);
    // A stamp longer than 16 characters is cut, not refused: 20 octets of S leave 16.
    EXPECT_EQ(r.szStamp, c.stamp);
    EXPECT_STREQ(r.szPartNumber, "");
    // -1.0 means that no date came. A date that came but cannot be converted gives 0.0 instead, as
    // the next test shows.
    EXPECT_EQ(r.dtCreated, -1.0);
    EXPECT_EQ(r.dtLastUsed, -1.0);
  }
}

TEST(Phase2LoginResponse, DatesAndTexts) {
  const Bytes body = {0x0F, 0x06, 120, 2,    29,   13,  45, 30, 0x00, 0x04, 'P',
                      '-',  '4',  '2', 0x0E, 0x06, 120, 13, 1,  0,    0,    0};
  CPhase2LoginResponse r;
  ASSERT_TRUE(ParsePhase2LoginResponse(&r, body.data(), static_cast<int>(body.size())));
  SYSTEMTIME t{};
  // The year octet goes into wYear as it is, with nothing added to 120. The parser has to do the
  // same for the two values to agree.
  t.wYear = 120;
  t.wMonth = 2;
  t.wDay = 29;
  t.wHour = 13;
  t.wMinute = 45;
  t.wSecond = 30;
  DOUBLE expected = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&t, &expected));
  EXPECT_EQ(r.dtLastUsed, expected);
  EXPECT_EQ(r.dtCreated, 0.0);  // month 13 does not convert
  EXPECT_STREQ(r.szPartNumber, "P-42");
}

// The core turns the login response into the client's event.
TEST(Phase2Core, LoginResponseEvents) {
  TestCore core;
  ASSERT_TRUE(core.CreateWindow());
  core.SetPhase(2);
  core.SetTransmissionInterval(0);
  ScriptedLink* link = core.Start();
  ASSERT_TRUE(link);
  EXPECT_EQ(core.GetActivePhase(), 2);
  link->Up();
  EXPECT_EQ(core.Take(), Log{"Connect"});
  EXPECT_EQ(core.SendLogoff(1), TRUE);
  EXPECT_EQ(link->blocks.back(), (Bytes{0x20, 0x02, 0x00}));
  link->Done();
  // Three responses that end in an error: result 1 gives 8004100B, a body that stops inside its
  // element gives 8004101A, and so does a result with a 0D element behind it. The fourth frame has
  // the same elements as the third but the result last, and becomes the login event.
  link->Frame({0x20, 0x01, 0x03, 0x02, 0x01, 0x01});
  link->Frame({0x20, 0x01, 0x02, 0x02, 0x01});
  link->Frame(
      {0x20, 0x01, 0x0C, 0x03, 0x02, 'S', 'T', 0x00, 0x01, 'P', 0x02, 0x01, 0x00, 0x0D, 0x00});
  link->Frame(
      {0x20, 0x01, 0x0C, 0x03, 0x02, 'S', 'T', 0x00, 0x01, 'P', 0x0D, 0x00, 0x02, 0x01, 0x00});
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Error 8004100B", "Error 8004101A",
                              "Error 8004101A", "Phase2Login ST P"}));
  EXPECT_EQ(core.dates, std::make_pair(-1.0, -1.0));
  // Lengths of the phase.
  Bytes big(256, 0xA1);
  EXPECT_FALSE(core.SendData(big.data(), 256, 2));
  EXPECT_EQ(GetLastError(), 0x80041009u);
  BYTE pw[12] = {};
  EXPECT_TRUE(core.SendSysLogin(pw, 12, 3));
  // 16 is 3 header octets, 1 leading octet and the 12 of the password.
  EXPECT_EQ(link->blocks.back().size(), 16u);
}

// ---------------------------------------------------------------------------------------------
// Whole connections over TCP

constexpr pbxsim::Millis kWait(20000);

// The condition runs after each pump, perhaps thousands of times, so it must not change what it
// looks at. The check after the deadline catches a condition that came true during the last sleep.
bool PumpUntil(TestCore& core, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < limit) {
    core.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// Leaves the log as it is, whereas Take also empties it. A wait can therefore look for an entry
// first and the test can still compare the full order afterwards.
bool Logged(const TestCore& core, const std::string& entry) {
  for (const std::string& s : core.log) {
    if (s == entry) return true;
  }
  return false;
}

// The first octets steer the test: the script answers 60 with kAare and A1 with kStatus. In phase
// 5 they also choose the header, so these 13 octets go out behind 00 0D and the A1 message behind
// a long header.
const Bytes kAarq = {0x60, 0x0B, 0xA1, 0x09, 0x06, 0x07, 0x2B, 0x0C, 0x00, 0x82, 0x1D, 0x81, 0x48};
const Bytes kAare = {0x61, 0x15, 0xA1, 0x07, 0x06, 0x05, 0x2B, 0x0C, 0x00, 0x81, 0x5A, 0xA2,
                     0x03, 0x02, 0x01, 0x00, 0xA3, 0x05, 0xA1, 0x03, 0x02, 0x01, 0x00};
const Bytes kStatus = {0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x02,
                       0x00, 0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02};
const Bytes kRlrq = {0x62, 0x03, 0x80, 0x01, 0x00};

// The parameter is the number given to SetPhase: 2 for Phase 2, 4 for 3H and 5 for 3X.
class FramingsOverTcp : public ::testing::TestWithParam<int> {};

TEST_P(FramingsOverTcp, AssociatesExchangesAndCloses) {
  const int phase = GetParam();
  const pbxsim::Framing framing = phase == 2   ? pbxsim::Framing::kPhase2
                                  : phase == 4 ? pbxsim::Framing::kPhase3H
                                               : pbxsim::Framing::kPhase3X;
  auto script = pbxsim::Script::Parse("on 60 reply " + pbxsim::ToHex(kAare) + "\non A1 reply " +
                                      pbxsim::ToHex(kStatus) + "\n");
  ASSERT_TRUE(script);
  pbxsim::PbxSimulator sim(*script);
  sim.SetFraming(framing);
  ASSERT_TRUE(sim.Start());
  TestCore core;
  ASSERT_TRUE(core.CreateWindow());
  core.SetOutputQueueSize(-1);
  core.SetPhase(phase);
  ASSERT_TRUE(core.ConnectTcp(sim.Port(), "127.0.0.1")) << std::hex << GetLastError();
  // Waits for any entry, not for "Connect", so a failed connection shows its error in the next
  // comparison instead of running into the time limit.
  ASSERT_TRUE(PumpUntil(core, [&] { return !core.log.empty(); }));
  ASSERT_EQ(core.Take(), Log{"Connect"});
  auto peer = sim.WaitForConnection(0, kWait);
  ASSERT_TRUE(peer);
  if (phase == 2) {
    ASSERT_TRUE(core.SendUserLogin("op", "x", 1));
    ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Phase2Login SIMPBX P30152-SIM"); }));
    EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Phase2Login SIMPBX P30152-SIM"}));
    ASSERT_EQ(peer->ControlFrames().size(), 1u);
    // Both texts travel with their closing zero, which their length counts: "op" has 03 and "x"
    // has 02. The ten octets after the header make the 0A.
    EXPECT_EQ(peer->ControlFrames()[0],
              (Bytes{0x20, 0x00, 0x0A, 0x11, 0x10, 0x03, 'o', 'p', 0x00, 0x11, 0x02, 'x', 0x00}));
  }
  ASSERT_TRUE(core.SendData(kAarq.data(), static_cast<LONG>(kAarq.size()), 2));
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() == 1; }));
  EXPECT_EQ(core.received[0], kAare);
  const Bytes invoke = {0xA1, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x33};
  // The reply can arrive before the confirmation of the message it answers, so the test waits for
  // both before it sends the next one.
  ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Send 00000000 2"); }));
  ASSERT_TRUE(core.SendData(invoke.data(), static_cast<LONG>(invoke.size()), 3));
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() == 2; }));
  EXPECT_EQ(core.received[1], kStatus);
  ASSERT_TRUE(PumpUntil(core, [&] { return Logged(core, "Send 00000000 3"); }));
  ASSERT_TRUE(peer->SendMessage(kRlrq));
  ASSERT_TRUE(PumpUntil(core, [&] { return core.received.size() == 3; }));
  EXPECT_EQ(core.received[2], kRlrq);
  // The peer has taken both messages.
  ASSERT_TRUE(PumpUntil(core, [&] { return peer->Messages().size() == 2; }));
  // The Phase 2 login is not in this list, because the simulator keeps it under ControlFrames.
  EXPECT_EQ(peer->Messages(), (std::vector<Bytes>{kAarq, invoke}));
  EXPECT_EQ(peer->BadFrames(), 0);
  core.CloseConnection();
  EXPECT_TRUE(peer->WaitForClosed(kWait));
  EXPECT_EQ(core.GetActivePhase(), 0);
}

// The test treats each value other than 2 and 4 as 3X, so a further phase here also needs its own
// branch there.
INSTANTIATE_TEST_SUITE_P(Phases, FramingsOverTcp, ::testing::Values(2, 4, 5));

}  // namespace
}  // namespace asn1test
