// The initial queries of a phone: the suspension towards TAPI while any of them is outstanding,
// the results that fill the phone record, and the chain of single-button queries that the
// button result drives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_microphone_mute.h"
#include "csta/asn1/csta_get_speaker_mute.h"
#include "csta/asn1/csta_get_speaker_volume.h"
#include "csta/private/dozudez_private_data.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// The hookswitch, volume and gain bits of handset, speaker and headset. Together with a button
// mode they ask for all five queries.
constexpr DWORD kAllPhoneStates = 0x0003FE00;

// Starts with an open phone record and calls the result handlers directly, without the dispatcher.
// A query is either really sent by the code under test or stands in the invoke table through
// PhonePending.
class PhoneQueryTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    OpenPhone();
  }

  // The phone messages, as (state, parameter 2).
  static std::vector<std::pair<DWORD, DWORD_PTR>> PhoneStates() {
    std::vector<std::pair<DWORD, DWORD_PTR>> out;
    for (const Message& m : g_messages) {
      // Keeps the second parameter as well, because hookswitch messages carry the new mode there.
      if (m.phone && m.message == PHONE_STATE) out.emplace_back(static_cast<DWORD>(m.p1), m.p2);
    }
    return out;
  }
  static int Count(DWORD state) {
    int n = 0;
    for (const auto& s : PhoneStates()) n += s.first == state;
    return n;
  }
  // The invoke ID of the sent invoke of an operation (the last one).
  static DWORD SentID(int32_t operation) {
    for (auto it = g_sent.rbegin(); it != g_sent.rend(); ++it) {
      if (it->operation == operation) return it->ulReqId;
    }
    return 0;
  }
  static std::vector<int32_t> SentOperations() {
    std::vector<int32_t> out;
    for (const Sent& s : g_sent) out.push_back(s.operation);
    return out;
  }
  DWORD PhonePending(int32_t operation, DWORD feature = 0) {
    // Request ID 0 means that no TAPI request waits for the answer, so the end of such a query
    // completes nothing. The last argument marks the entry as the phone's, which the resume rule
    // looks at.
    return Pending(operation, 0, feature, kStation, 1);
  }
};

// Builds a result with one list entry per value. All entries carry the same hookswitch octet, so
// the handler can tell them apart only by their order.
CSTAMsg Hookswitch(DWORD id, std::vector<bool> onHook) {
  auto* r = new GetHookswitchStatusResult;
  for (bool h : onHook) {
    HookswitchStatusListSeq* e = r->hookswitchStatusList.Append();
    e->hookswitch.Assign("\x01", 1);
    e->hookswitchOnHook = h;
  }
  return Result(id, 264, r);
}

CSTAMsg MicrophoneMute(DWORD id, bool muted) {
  auto* r = new GetMicrophoneMuteResult;
  MicrophoneMuteListSeq* e = r->microphoneMuteList.Append();
  e->auditoryApparatus.Assign("\x01", 1);
  e->microphoneMuteOn = muted;
  return Result(id, 269, r);
}

CSTAMsg SpeakerMute(DWORD id, bool muted) {
  auto* r = new GetSpeakerMuteResult;
  SpeakerMuteListSeq* e = r->speakerMuteList.Append();
  e->auditoryApparatus.Assign("\x01", 1);
  e->speakerMuteOn = muted;
  return Result(id, 271, r);
}

// -1 leaves an entry's volume out.
CSTAMsg SpeakerVolume(DWORD id, std::vector<int> volumes) {
  auto* r = new GetSpeakerVolumeResult;
  for (int v : volumes) {
    SpeakerVolumeListSeq* e = r->speakerVolumeList.Append();
    e->auditoryApparatus.Assign("\x01", 1);
    // The volume is an optional pointer and stays unset for any negative number, not just for -1.
    if (v >= 0) e->speakerVolAbs = new AsnInt(v);
  }
  return Result(id, 272, r);
}

// The defaults let a test write {70} for a button that is merely listed, {70, "12"} for one with a
// function and {3, "1", "3102"} for one with a number too.
struct Button {
  int id;
  const char* function = nullptr;  // nullptr: none
  const char* number = nullptr;    // nullptr: none
};

// A button result; blfs > 0 adds the private element with that many BLF units.
CSTAMsg Buttons(DWORD id, std::vector<Button> buttons, int blfs = 0) {
  auto* r = new GetButtonInformationResult;
  for (const Button& b : buttons) {
    ButtonListSeq* e = r->buttonList.Append();
    // A button ID travels as a single octet, so the values here must lie between 0 and 255.
    const BYTE octet = static_cast<BYTE>(b.id);
    e->button.Assign(&octet, 1);
    // Function and number are optional parts of the entry. They are allocated only when given, so
    // a missing one reaches the handler as a null pointer.
    if (b.function != nullptr) {
      e->buttonFunction = new AsnOcts;
      e->buttonFunction->Assign(b.function);
    }
    if (b.number != nullptr) {
      e->buttonAssociatedNumber = new DeviceID;
      e->buttonAssociatedNumber->deviceIdentifier = new DeviceIDChoice;
      e->buttonAssociatedNumber->deviceIdentifier->set_dialingNumber().Assign(b.number);
    }
  }
  // Without BLF units the extensions stay null, as in an answer that has no private data.
  if (blfs > 0) {
    r->extensions = new CSTACommonArguments;
    r->extensions->privateData = new AsnList<CSTAPrivateData>;
    PrivateDataChoiceSeq& seq =
        r->extensions->privateData->Append()->set_private().set_comPrivateData();
    seq.manufacturer = CstaPrivateOid();
    seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
    seq.pnPrivateData.dozudezPrivateDataElementList =
        std::make_unique<DozudezPrivateDataElementList>();
    seq.pnPrivateData.dozudezPrivateDataElementList->Append()
        ->Make<PrivButtonInformationResult>(
            DozudezPrivateDataElement::PrivButtonInformationResultCid)
        .numberOfBLFS = blfs;
  }
  return Result(id, 262, r);
}

// A result without its value: nothing but the end of the query.
void AnswerWithoutValue(int32_t operation, DWORD id) {
  // The button answer has a value with an empty list, while the others have no value at all. Both
  // forms must still free the entry and count as the end of the query.
  switch (operation) {
    case 262: C3_OnROSE_result_getButtonInformation(Buttons(id, {}), 0); break;
    case 264: C3_OnROSE_result_getHookswitchStatus(Result(id, operation), 0); break;
    case 269: C3_OnROSE_result_getMicrophoneMute(Result(id, operation), 0); break;
    case 271: C3_OnROSE_result_getSpeakerMute(Result(id, operation), 0); break;
    case 272: C3_OnROSE_result_getSpeakerVolume(Result(id, operation), 0); break;
    default: FAIL() << operation;
  }
}

// Every query the masks ask for goes out in its order behind one suspension; the phone resumes
// once the last outstanding one has ended, whichever it is and however it ended.
TEST_F(PhoneQueryTest, ThePhoneResumesWhenTheLastOfItsQueriesHasEnded) {
  struct Case {
    const char* name;
    DWORD phoneStates;
    DWORD buttonModes;
    std::vector<int32_t> sent;
    std::vector<int32_t> failed;  // answered with an error instead of a result
  } cases[] = {
      {"every query, all answered", kAllPhoneStates, 1, {264, 271, 269, 272, 262}, {}},
      {"the first one fails", kAllPhoneStates, 1, {264, 271, 269, 272, 262}, {264}},
      {"the last one fails", kAllPhoneStates, 1, {264, 271, 269, 272, 262}, {262}},
      {"volume only", PHONESTATE_SPEAKERVOLUME, 0, {272}, {}},
      {"handset only", PHONESTATE_HANDSETHOOKSWITCH, 0, {264, 269}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    g_messages.clear();
    ResetWholeInvokeIDtable();
    phone_->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
    // Starts as completed, so the FALSE expected after the call shows that the new round of
    // queries has reset it.
    phone_->bInitialPhoneQueryCompleted = TRUE;
    phone_->dwPhoneStates = c.phoneStates;
    phone_->dwButtonModes = c.buttonModes;
    SendInitialPhoneQueries(kStation, 0);
    // No filter change is among these: it belongs to TSPI_phoneSetStatusMessages, and this
    // function sends just the queries.
    EXPECT_EQ(SentOperations(), c.sent);
    EXPECT_EQ(Count(PHONESTATE_SUSPEND), 1);
    EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, FALSE);
    for (size_t i = 0; i < c.sent.size(); ++i) {
      // Checked before each answer, the last one included, so a resume that comes one query too
      // early is caught.
      EXPECT_EQ(Count(PHONESTATE_RESUME), 0) << "before answer " << i;
      const int32_t op = c.sent[i];
      const DWORD id = g_sent[i].ulReqId;
      ASSERT_EQ(provider.InvokeIDtable[id].bPhone, 1u);
      // An error must free the entry and apply the resume rule just as a result does; otherwise
      // one failed query would leave the phone suspended for good.
      if (std::find(c.failed.begin(), c.failed.end(), op) != c.failed.end()) {
        C3_OnROSE_error(Failure(id), 0);
      } else {
        AnswerWithoutValue(op, id);
      }
    }
    EXPECT_EQ(Count(PHONESTATE_RESUME), 1);
    EXPECT_EQ(phone_->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
    EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, TRUE);
    EXPECT_TRUE(g_completions.empty());
    // The table is empty again, so no entry is left that could hold back a later resume.
    EXPECT_EQ(OnlyEntry(), nullptr);
  }
}

TEST_F(PhoneQueryTest, APhoneWithNothingToAskIsQueriedAtOnceWithoutSuspension) {
  phone_->bInitialPhoneQueryCompleted = FALSE;
  // Both masks are empty here, so there is no answer to wait for and the completion flag has to be
  // set by this call itself.
  SendInitialPhoneQueries(kStation, 0);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, TRUE);
  // A query answered while the phone was not suspended completes the queries too.
  phone_->bInitialPhoneQueryCompleted = FALSE;
  C3_OnROSE_result_getSpeakerVolume(SpeakerVolume(PhonePending(272), {}), 0);
  EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, TRUE);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(PhoneQueryTest, AnotherOutstandingQueryKeepsThePhoneSuspended) {
  // Suspends by hand and then places two queries in the table. The first answer finds the other
  // entry still in use and must not resume the phone.
  SuspendPhone(phone_);
  const DWORD hookswitch = PhonePending(264);
  const DWORD volume = PhonePending(272);
  C3_OnROSE_result_getHookswitchStatus(Hookswitch(hookswitch, {true}), 0);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 0);
  // A line request of the station or another phone's query does not hold it.
  Pending(9, 5);
  Pending(272, 0, 0, kStation + 1, 1);
  C3_OnROSE_result_getSpeakerVolume(SpeakerVolume(volume, {}), 0);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 1);
}

// On hook gives ONHOOK, off hook gives MICSPEAKER with a gain of 0x7FFF. Speaker mute drives
// speaker and headset together: muted counts as on hook. The microphone result then works on the
// modes that these two have set.
TEST_F(PhoneQueryTest, HookswitchAndMuteResultsSetModesAndGains) {
  C3_OnROSE_result_getHookswitchStatus(Hookswitch(PhonePending(264), {true, false}), 0);
  // Every entry writes the handset; the last one wins.
  EXPECT_EQ(phone_->dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  EXPECT_EQ(phone_->dwHandsetGain, 0x7FFFu);
  // Each list entry reports its own pair of messages, even though the second overwrites the first.
  // The gain message has 0 as its parameter, also when the gain itself is 0x7FFF.
  const std::vector<std::pair<DWORD, DWORD_PTR>> hookswitch = {
      {PHONESTATE_HANDSETHOOKSWITCH, PHONEHOOKSWITCHMODE_ONHOOK},
      {PHONESTATE_HANDSETGAIN, 0},
      {PHONESTATE_HANDSETHOOKSWITCH, PHONEHOOKSWITCHMODE_MICSPEAKER},
      {PHONESTATE_HANDSETGAIN, 0}};
  EXPECT_EQ(PhoneStates(), hookswitch);

  g_messages.clear();
  C3_OnROSE_result_getSpeakerMute(SpeakerMute(PhonePending(271), false), 0);
  EXPECT_EQ(phone_->dwSpeakerHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  EXPECT_EQ(phone_->dwHeadsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  C3_OnROSE_result_getSpeakerMute(SpeakerMute(PhonePending(271), true), 0);
  EXPECT_EQ(phone_->dwSpeakerHookSwitchMode, PHONEHOOKSWITCHMODE_ONHOOK);
  EXPECT_EQ(phone_->dwHeadsetHookSwitchMode, PHONEHOOKSWITCHMODE_ONHOOK);
  EXPECT_EQ(PhoneStates().back(),
            std::make_pair(PHONESTATE_HEADSETHOOKSWITCH, DWORD_PTR{PHONEHOOKSWITCHMODE_ONHOOK}));

  // Microphone: handset and speaker live (mic and speaker), headset on hook.
  phone_->dwSpeakerHookSwitchMode = PHONEHOOKSWITCHMODE_MICSPEAKER;
  phone_->dwHeadsetHookSwitchMode = PHONEHOOKSWITCHMODE_ONHOOK;
  // A gain other than zero, so the 0 expected below must come from the handler. The headset is on
  // hook and therefore gets no gain although the microphone is not muted.
  phone_->dwHeadsetGain = 5;
  g_messages.clear();
  C3_OnROSE_result_getMicrophoneMute(MicrophoneMute(PhonePending(269), false), 0);
  EXPECT_EQ(phone_->dwHandsetGain, 0x7FFFu);
  EXPECT_EQ(phone_->dwSpeakerGain, 0x7FFFu);
  EXPECT_EQ(phone_->dwHeadsetGain, 0u);
  // Unmuting changes no hookswitch mode here, so only the three gains are reported.
  EXPECT_EQ(PhoneStates(), (std::vector<std::pair<DWORD, DWORD_PTR>>{
                               {PHONESTATE_HANDSETGAIN, 0},
                               {PHONESTATE_SPEAKERGAIN, 0},
                               {PHONESTATE_HEADSETGAIN, 0}}));
  g_messages.clear();
  // Muting turns MICSPEAKER into SPEAKER, since the microphone is off and the earpiece still
  // works. The headset is on hook and stays so, which is why it has no hookswitch message below,
  // while all three gains are reported as usual.
  C3_OnROSE_result_getMicrophoneMute(MicrophoneMute(PhonePending(269), true), 0);
  EXPECT_EQ(phone_->dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_SPEAKER);
  EXPECT_EQ(phone_->dwSpeakerHookSwitchMode, PHONEHOOKSWITCHMODE_SPEAKER);
  EXPECT_EQ(phone_->dwHeadsetHookSwitchMode, PHONEHOOKSWITCHMODE_ONHOOK);
  EXPECT_EQ(phone_->dwHandsetGain, 0u);
  EXPECT_EQ(PhoneStates(), (std::vector<std::pair<DWORD, DWORD_PTR>>{
                               {PHONESTATE_HANDSETHOOKSWITCH, PHONEHOOKSWITCHMODE_SPEAKER},
                               {PHONESTATE_SPEAKERHOOKSWITCH, PHONEHOOKSWITCHMODE_SPEAKER},
                               {PHONESTATE_HANDSETGAIN, 0},
                               {PHONESTATE_SPEAKERGAIN, 0},
                               {PHONESTATE_HEADSETGAIN, 0}}));
}

// The position decides the device: the second entry sets handset and headset, the fourth the
// speaker, and the first and third are ignored. A percentage is multiplied by 656, so 50 gives
// 32800 and 10 gives 6560. 100 would give 65600 and is held at 0xFFFF, as is 250.
TEST_F(PhoneQueryTest, SpeakerVolumesByPositionWithinTapisRange) {
  struct Case {
    const char* name;
    std::vector<int> volumes;
    DWORD handset, speaker;
    std::vector<DWORD> states;
  } cases[] = {
      {"fewer than two entries", {40}, 7, 7, {}},
      {"handset and headset from the second", {1, 50}, 32800, 7,
       {PHONESTATE_HANDSETVOLUME, PHONESTATE_HEADSETVOLUME}},
      {"speaker from the fourth, the third ignored", {1, -1, 90, 10}, 7, 6560,
       {PHONESTATE_SPEAKERVOLUME}},
      {"100 is the top of the range", {0, 100, 0, 100}, 0xFFFF, 0xFFFF,
       {PHONESTATE_HANDSETVOLUME, PHONESTATE_HEADSETVOLUME, PHONESTATE_SPEAKERVOLUME}},
      {"out of range values held at the ends", {0, 250, 0, -5}, 0xFFFF, 7,
       {PHONESTATE_HANDSETVOLUME, PHONESTATE_HEADSETVOLUME}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    // The 7 marks a volume that no entry has set: it must survive in the cases where the list is
    // too short or an entry has no volume.
    phone_->dwHandsetVolume = phone_->dwHeadsetVolume = phone_->dwSpeakerVolume = 7;
    SuspendPhone(phone_);
    C3_OnROSE_result_getSpeakerVolume(SpeakerVolume(PhonePending(272), c.volumes), 0);
    EXPECT_EQ(phone_->dwHandsetVolume, c.handset);
    EXPECT_EQ(phone_->dwHeadsetVolume, c.handset);
    EXPECT_EQ(phone_->dwSpeakerVolume, c.speaker);
    std::vector<DWORD> states;
    for (const auto& s : PhoneStates()) states.push_back(s.first);
    // The volumes must be reported between the suspend and the resume, so that the application
    // sees the phone resume with its values already in place.
    std::vector<DWORD> expected = {PHONESTATE_SUSPEND};
    expected.insert(expected.end(), c.states.begin(), c.states.end());
    expected.push_back(PHONESTATE_RESUME);
    EXPECT_EQ(states, expected);
  }
}

// The single button that the chain asks for next: its query's octet and requested feature.
int QueriedButton() {
  // Needs at least one sent invoke. Each mismatch returns -1, which no button octet can equal, so
  // a wrong operation or entry shows up as a wrong button.
  const Sent& last = g_sent.back();
  if (last.operation != 262) return -1;
  CSTAMsg message;
  // Decodes the bytes that were really sent, so the encoding of the query is tested along with the
  // choice of the button.
  if (!CSTAMsg::Decode(message, last.bytes.data(), last.bytes.size())) return -1;
  const auto* a = dynamic_cast<const GetButtonInformationArgument*>(
      message.get_rOSE()->get_roiv_apdu()->argument);
  if (a == nullptr || a->button == nullptr || a->button->length != 1) return -1;
  // The requested feature 0x80000 marks the entry of a single-button query; the query for the
  // whole list is entered with feature 0 in these tests.
  const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[last.ulReqId];
  if (!entry.bInUse || !entry.bPhone || entry.dwRequestedFeature != 0x80000) return -1;
  return a->button->data[0];
}

TEST_F(PhoneQueryTest, TheButtonChainAsksForEachReportedButtonAndThenResumes) {
  SuspendPhone(phone_);
  // The list names button 70 before button 3, but the chain asks in ascending order of the IDs:
  // first 3, then 70. The resume has to wait until both have been answered.
  C3_OnROSE_result_getButtonInformation(Buttons(PhonePending(262), {{70}, {3}}), 0);
  ASSERT_EQ(QueriedButton(), 3);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 0);
  C3_OnROSE_result_getButtonInformation(
      Buttons(g_sent.back().ulReqId, {{3, "1", "3102"}}), 0);
  // The function arrives as text and is stored as a number. With an associated number the button
  // becomes a call button labelled with that number, and TAPI hears of the change through
  // PHONESTATE_CAPSCHANGE.
  EXPECT_EQ(phone_->Buttons[3].dwButtonFunction, 1u);
  EXPECT_STREQ(phone_->Buttons[3].szButtonText, "3102");
  EXPECT_EQ(phone_->Buttons[3].dwButtonMode, PHONEBUTTONMODE_CALL);
  EXPECT_EQ(Count(PHONESTATE_CAPSCHANGE), 1);
  ASSERT_EQ(QueriedButton(), 70);
  // A function without an associated number is a feature button.
  C3_OnROSE_result_getButtonInformation(Buttons(g_sent.back().ulReqId, {{70, "12"}}), 0);
  EXPECT_EQ(phone_->Buttons[70].dwButtonFunction, 12u);
  EXPECT_EQ(phone_->Buttons[70].dwButtonMode, PHONEBUTTONMODE_FEATURE);
  // One query per button. The query for the whole list was only placed in the table, so it does
  // not count among the sent ones.
  EXPECT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 1);
  EXPECT_EQ(OnlyEntry(), nullptr);
}

TEST_F(PhoneQueryTest, ASingleButtonAnswerWithoutAFunctionStillEndsItsStep) {
  SuspendPhone(phone_);
  // If an answer without a function did not count, the chain would ask for button 5 again and
  // again, and the phone would never resume.
  C3_OnROSE_result_getButtonInformation(Buttons(PhonePending(262), {{5}, {9}}), 0);
  ASSERT_EQ(QueriedButton(), 5);
  // No function for button 5, and then an empty list for button 9: each counts as queried.
  C3_OnROSE_result_getButtonInformation(Buttons(g_sent.back().ulReqId, {{5}}), 0);
  ASSERT_EQ(QueriedButton(), 9);
  C3_OnROSE_result_getButtonInformation(Buttons(g_sent.back().ulReqId, {}), 0);
  EXPECT_EQ(g_sent.size(), 2u);
  // Without a function the button's mode stays at its dummy value, so there is no change of
  // capabilities to report.
  EXPECT_EQ(phone_->Buttons[5].dwButtonMode, PHONEBUTTONMODE_DUMMY);
  EXPECT_EQ(Count(PHONESTATE_CAPSCHANGE), 0);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 1);
}

// Button IDs end at 248, so 249 stops the walk before button 4 is marked. A BLF unit adds 90
// buttons: two units and the listed button 4 make 2 * 90 + 1 = 181. Three units are outside the
// accepted number and add none.
TEST_F(PhoneQueryTest, ButtonListLimitsAndBlfUnits) {
  struct Case {
    const char* name;
    std::vector<Button> buttons;
    int blfs;
    int present;  // buttons marked present
  } cases[] = {
      {"an ID of 249 ends the walk", {{249}, {4}}, 0, 0},
      {"one BLF unit", {}, 1, 90},
      {"two BLF units", {{4}}, 2, 181},
      {"three BLF units mark nothing", {}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    // Clears both state bytes of each button, since the marks of the previous case would otherwise
    // be counted again. The second byte is the one that tells whether a button is present.
    for (PHONE_BUTTON_RECORD& b : phone_->Buttons) std::memset(b.byButtonState, 0, 2);
    C3_OnROSE_result_getButtonInformation(Buttons(PhonePending(262), c.buttons, c.blfs), 0);
    int present = 0;
    for (const PHONE_BUTTON_RECORD& b : phone_->Buttons) present += b.byButtonState[1] != 0;
    EXPECT_EQ(present, c.present);
    // As soon as one button is present the chain sends its first query, and with none it sends
    // nothing.
    EXPECT_EQ(g_sent.empty(), c.present == 0);
    ResetWholeInvokeIDtable();
  }
}

// The list reports button 3, but the query for it cannot be sent because the station's switch is
// not known. The chain then has to end with the event and still resume the phone, or it would stay
// suspended with no answer to come.
TEST_F(PhoneQueryTest, AStationWithoutAKnownSwitchEndsTheChainWithEvent1006) {
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 2;
  provider.adwSwitchID[kStation] = SWITCHID_UNKNOWN;
  platform::EventLogCapture log;
  SuspendPhone(phone_);
  C3_OnROSE_result_getButtonInformation(Buttons(PhonePending(262), {{3}}), 0);
  provider.adwSwitchID[kStation] = 0;
  EXPECT_TRUE(g_sent.empty());
  bool reported = false;
  for (const auto& r : log.Records()) reported = reported || r.id == 1006;
  EXPECT_TRUE(reported);
  EXPECT_EQ(Count(PHONESTATE_RESUME), 1);
  EXPECT_EQ(OnlyEntry(), nullptr);
}

// The query was entered while the phone was open, and its answer arrives after the close. The
// handler must cope with the missing record: it reports nothing, but still frees the entry, which
// would otherwise stay in use.
TEST_F(PhoneQueryTest, AnAnswerForAClosedPhoneOnlyFreesItsEntry) {
  const DWORD id = PhonePending(264);
  ClosePhone();
  C3_OnROSE_result_getHookswitchStatus(Hookswitch(id, {false}), 0);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(OnlyEntry(), nullptr);
}

}  // namespace
}  // namespace revi3de::testing
