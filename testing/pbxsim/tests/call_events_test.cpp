// The call control events the simulated PBX plays, read back through the codec: each is an
// event report invoke that decodes into the event of its kind with the settings given.
#include <gtest/gtest.h>

#include <string>

#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/script.h"
#include "testing/pbxsim/tests/played.h"

namespace pbxsim {
namespace {

using testing::Play;
using testing::Played;

// Feeds the same settings to every kind, then checks the bytes from both sides: the decoded text
// must show the values given, and encoding the decoded event again must give the same bytes.
TEST(PbxSimCallEvents, EveryKindDecodesAsItsEventAndEncodesBackTheSame) {
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(CallEventKinds().size(), 14u);
  for (const std::string& kind : CallEventKinds()) {
    SCOPED_TRACE(kind);
    // callCleared refuses a state, as the table of bad settings further down shows, so it is the
    // one kind that gets none.
    auto event = ParseCallEvent(kind +
                                " call=0A0B device=2001 calling=100 called=2001 to=3000"
                                " secondary=0C" +
                                (kind == "callCleared" ? "" : " state=3"));
    ASSERT_TRUE(event);
    const Bytes invoke = EventReportInvoke(*event, 7);
    const Played p = Play(invoke);
    ASSERT_TRUE(p.ok) << p.text << "\n" << ToHex(invoke);
    // A field lost in decoding would be missing from the second encoding, even if the text checks
    // below never look for it.
    EXPECT_EQ(p.reencoded, invoke);
    EXPECT_NE(p.text.find("invokeID = 7"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("operation-value = 21 (cSTAEventReport)"), std::string::npos);
    EXPECT_NE(p.text.find("eventSpecificInfo.callControlEvents." + kind), std::string::npos)
        << p.text;
    EXPECT_NE(p.text.find("callID = '0A 0B'H"), std::string::npos) << p.text;
    // callCleared was given no state, so the state check cannot hold for it; it is held to the
    // call ID above.
    if (kind != "callCleared") {
      EXPECT_NE(p.text.find("\"2001\""), std::string::npos) << p.text;
      EXPECT_NE(p.text.find("localConnectionInfo = 3 (connected)"), std::string::npos) << p.text;
    }
  }
}

// A bare "delivered" shows what is filled in when nothing is set; the other two events set values
// of their own and show where those land.
TEST(PbxSimCallEvents, DefaultsAndTheOtherParties) {
  const Played delivered = Play(EventReportInvoke(*ParseCallEvent("delivered"), 1));
  ASSERT_TRUE(delivered.ok) << delivered.text;
  EXPECT_NE(delivered.text.find("crossRefIdentifier = '00 00 00 01'H"), std::string::npos);
  EXPECT_NE(delivered.text.find("cause = 22 (newCall)"), std::string::npos) << delivered.text;
  // Here npos is the expected outcome: a state that was not given is left out, not sent with a
  // default.
  EXPECT_EQ(delivered.text.find("localConnectionInfo"), std::string::npos) << delivered.text;

  // The parse result is dereferenced unchecked here, so the settings in these texts have to be
  // valid ones. The two octets of xref=0102 come out as two, not padded to the four of the
  // default.
  const Played diverted =
      Play(EventReportInvoke(*ParseCallEvent("diverted device=200 to=300 cause=9 xref=0102"), 1));
  ASSERT_TRUE(diverted.ok) << diverted.text;
  EXPECT_NE(diverted.text.find("newDestination.deviceIdentifier"), std::string::npos);
  EXPECT_NE(diverted.text.find("\"300\""), std::string::npos) << diverted.text;
  EXPECT_NE(diverted.text.find("cause = 9 (callForward)"), std::string::npos) << diverted.text;
  EXPECT_NE(diverted.text.find("crossRefIdentifier = '01 02'H"), std::string::npos);

  // The text's own invoke=300 wins over the 1 passed to EventReportInvoke.
  const Played transferred =
      Play(EventReportInvoke(*ParseCallEvent("transferred secondary=0203 invoke=300"), 1));
  ASSERT_TRUE(transferred.ok) << transferred.text;
  EXPECT_NE(transferred.text.find("invokeID = 300"), std::string::npos);
  EXPECT_NE(transferred.text.find("secondaryOldCall.callID = '02 03'H"), std::string::npos)
      << transferred.text;
  EXPECT_NE(transferred.text.find("cause = 32 (transfer)"), std::string::npos);
}

// Each row breaks one rule, and the reason must match word for word, so rewording a message in
// ParseCallEvent means changing its row too. "state=7" lies just past the range, while "state=1"
// lies within it and is refused because of the kind.
TEST(PbxSimCallEvents, BadSettingsAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "event kind missing"},
      {"ringing", "unknown event kind ringing"},
      {"held call", "expected key=value: call"},
      {"held colour=red", "unknown setting colour"},
      {"held device=12a", "bad dialling number for device"},
      {"held call=0", "bad octets for call"},
      {"held state=7", "state 0..6"},
      {"callCleared state=1", "callCleared has no local connection state"},
      {"held invoke=70000", "bad invoke ID"},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so a reason left by the row before cannot satisfy the comparison.
    std::string why;
    EXPECT_FALSE(ParseCallEvent(c.text, &why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(PbxSimCallEvents, ScriptsPlayEventsAsStepsAndAfterAnAnswer) {
  std::string error;
  auto script = Script::Parse(
      "event serviceInitiated device=100\n"
      "event originated device=100 called=200\n"
      "after A1??0201??02010A event delivered device=200 calling=100 called=200\n"
      "after A1??0201??02010A event established device=200 calling=100 called=200\n"
      "after A1 event callCleared\n"
      "after 60 event bogus\n",
      &error);
  // Five good lines do not save the script: the sixth fails, and neither steps nor follow-ups come
  // back.
  EXPECT_FALSE(script);
  EXPECT_EQ(error, "line 6: unknown event kind bogus");

  script = Script::Parse(
      "event serviceInitiated device=100\n"
      "event originated device=100 called=200\n"
      "after A1??0201??02010A event delivered device=200 calling=100 called=200\n"
      "after A1??0201??02010A event established device=200 calling=100 called=200\n"
      "after A1 event callCleared\n",
      &error);
  ASSERT_TRUE(script) << error;
  // Only the two event lines are steps; the after lines go to follow_ups.
  ASSERT_EQ(script->steps.size(), 2u);
  EXPECT_EQ(script->steps[0].kind, Step::Kind::kSend);
  // Three after lines make two entries: the first two share a pattern and are merged, while the
  // shorter "A1" stays apart although it matches the same messages.
  ASSERT_EQ(script->follow_ups.size(), 2u);
  ASSERT_EQ(script->follow_ups[0].messages.size(), 2u);
  // Invoke IDs count up through the script in the order of its lines.
  const Played first = Play(script->steps[0].messages[0]);
  // The two event steps take IDs 1 and 2, and the after lines go on with 3 and 4, so the second
  // message of the first entry carries 4. The comma in the searched text keeps "1" from matching
  // 10 or 15.
  const Played fourth = Play(script->follow_ups[0].messages[1]);
  ASSERT_TRUE(first.ok && fourth.ok);
  EXPECT_NE(first.text.find("invokeID = 1,"), std::string::npos) << first.text;
  EXPECT_NE(fourth.text.find("invokeID = 4,"), std::string::npos) << fourth.text;
  EXPECT_NE(fourth.text.find("callControlEvents.established"), std::string::npos);
}

// Covers the parties list: plain numbers, a party whose endpoint is given as "-" and shows up as
// notKnown, a longer list, and two malformed ones.
TEST(PbxSimCallEvents, TransferredAndConferencedListTheirParties) {
  const Played transferred = Play(EventReportInvoke(
      *ParseCallEvent("transferred call=01 secondary=02 device=100 to=300 newcall=0905"
                      " parties=200,300:-"),
      1));
  ASSERT_TRUE(transferred.ok) << transferred.text;
  EXPECT_NE(transferred.text.find("transferredConnections"), std::string::npos)
      << transferred.text;
  // This call ID comes from newcall=0905; the two old calls are 01 and 02.
  EXPECT_NE(transferred.text.find("callID = '09 05'H"), std::string::npos)
      << transferred.text;
  EXPECT_NE(transferred.text.find("\"200\""), std::string::npos) << transferred.text;
  EXPECT_NE(transferred.text.find("endpoint.notKnown"), std::string::npos) << transferred.text;

  std::string six = "conferenced call=01 secondary=02 to=600 parties=100";
  // Builds "parties=100,200,300,400,500,600", so that a list of six also has to survive the trip
  // through the codec and back unchanged.
  for (const char* party : {",200", ",300", ",400", ",500", ",600"}) six += party;
  auto event = ParseCallEvent(six);
  ASSERT_TRUE(event);
  const Bytes invoke = EventReportInvoke(*event, 1);
  const Played conferenced = Play(invoke);
  ASSERT_TRUE(conferenced.ok) << conferenced.text;
  EXPECT_EQ(conferenced.reencoded, invoke);
  EXPECT_NE(conferenced.text.find("\"600\""), std::string::npos) << conferenced.text;

  std::string error;
  // What follows the colon cannot be just any text: "x" is refused where "-" was accepted above.
  // An empty entry before a comma is refused as well, not skipped.
  EXPECT_FALSE(ParseCallEvent("transferred parties=200:x", &error));
  EXPECT_FALSE(ParseCallEvent("transferred parties=,200", &error));
}

}  // namespace
}  // namespace pbxsim
