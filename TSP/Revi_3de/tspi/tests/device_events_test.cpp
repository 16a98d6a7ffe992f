// The feature, button, message-waiting and service reports of a monitored station, routed as the
// switch sends them: what each does to the line and phone records and what the application
// sees, and the out-of-service and back-in-service cycle in both establish modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/device_feature_events.h"
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "csta/asn1/csta_back_in_service_event.h"
#include "csta/asn1/csta_button_information_event.h"
#include "csta/asn1/csta_button_press_event.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_charging_event.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_do_not_disturb_event.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_forwarding_event.h"
#include "csta/asn1/csta_hookswitch_event.h"
#include "csta/asn1/csta_message_waiting_event.h"
#include "csta/asn1/csta_out_of_service_event.h"
#include "csta/asn1/csta_play_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_stop_event.h"
#include "csta/private/acl2.h"
#include "csta/private/dozudez_private_data.h"
#include "csta/private/maint.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// Both sides of the match use these octets: SetUp writes them into the line record, and Report
// puts them into each event unless a test passes others. Changing one side alone makes the
// dispatcher drop the events.
const BYTE kCrossRef[4] = {0, 0, 0x11, 0x22};

// Adds a known monitor cross reference to the call-control fixture, so that a whole CSTA message
// can go in through the dispatcher and its effect be read from line_, phone_, g_messages and
// g_sent.
class DeviceEventTest : public CallControlTest {
 protected:
  // The base set-up comes first because line_ is used right after it. RememberLineCrossRef is
  // given the station and not the octets, so the octets are in the line record before it is
  // called.
  void SetUp() override {
    CallControlTest::SetUp();
    std::memcpy(line_->CrossRefID.data, kCrossRef, 4);
    RememberLineCrossRef(kStation, 0);
  }
  // Undoes SetUp in reverse order: the cross reference is forgotten while the base fixture still
  // stands.
  void TearDown() override {
    ForgetLineCrossRef(kStation);
    CallControlTest::TearDown();
  }
  // Holds the engine lock for the whole dispatch and gives it up on return, so the checks that
  // follow run without it. The second argument is fixed at 0; the heartbeat test works on index 1
  // and therefore calls the dispatcher itself.
  static void Dispatch(const CSTAMsg& message) {
    EngineLock lock;
    C3_DispatchCsta3Message(message, 0);
  }
  // A message counts only if its kind, number and p1 all match. The values of p2, p3 and the call
  // handle are not compared, so tests that depend on those look into g_messages directly.
  static int Count(DWORD message, DWORD p1, bool phone) {
    int n = 0;
    for (const Message& m : g_messages) n += m.phone == phone && m.message == message && m.p1 == p1;
    return n;
  }
  // Turns the messages into text in the order they were sent, as kind, message number and p1, so a
  // press of button 4 ends in "/4". One comparison with a list then checks the order and also that
  // nothing extra was sent.
  static std::vector<std::string> Seen() {
    std::vector<std::string> out;
    for (const Message& m : g_messages) {
      out.push_back((m.phone ? "phone " : "line ") + std::to_string(m.message) + "/" +
                    std::to_string(m.p1));
    }
    return out;
  }
};

// A cSTAEventReport for the line's monitor; fill sets the event.
template <class Fill>
CSTAMsg Report(Fill fill, const BYTE* crossRef = kCrossRef) {
  // The event information is already attached to the invoke when fill gets it, so fill only has to
  // choose the event and set its fields.
  CSTAMsg msg;
  ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 1;
  // Each event built here travels as an invoke of operation 21; which event it is shows only
  // inside eventSpecificInfo.
  invoke.operation_value = 21;
  auto* report = new CSTAEventReportArgument;
  invoke.argument = report;
  // The length is fixed at four, so a caller that passes its own cross reference must supply at
  // least four octets.
  report->crossRefIdentifier.Assign(crossRef, 4);
  report->eventSpecificInfo = new EventSpecificInfo;
  fill(*report->eventSpecificInfo);
  return msg;
}

// The call ID is the single octet given, the same one a test hands to Call to occupy a slot. Only
// the call half of the pair is filled in.
ConnectionID* Conn(BYTE call) {
  auto* c = new ConnectionID;
  ConnectionIDSeq& both = c->set_both();
  both.callID.Assign(&call, 1);
  return c;
}

// Wraps the text as a dialing number. ButtonInformation leaves the device out altogether when it
// has no number, and does not come here with null.
DeviceID* Number(const char* number) {
  auto* d = new DeviceID;
  d->deviceIdentifier = new DeviceIDChoice;
  d->deviceIdentifier->set_dialingNumber().Assign(number);
  return d;
}

// Private data of one element list; add appends the elements.
template <class Add>
CSTACommonArguments* Elements(Add add) {
  // The list is in place and the choice ID set before add runs, so add only appends elements. The
  // choice ID and the pointer it announces are set separately and have to be changed together.
  auto* extensions = new CSTACommonArguments;
  extensions->privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq =
      extensions->privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
  seq.pnPrivateData.dozudezPrivateDataElementList =
      std::make_unique<DozudezPrivateDataElementList>();
  add(*seq.pnPrivateData.dozudezPrivateDataElementList);
  return extensions;
}

// With chargeUnits the amount goes into one charge-unit entry and the multiplier is ignored;
// otherwise both go into the currency form, the one the tests expect to be written to the line.
CSTAMsg Charging(BYTE call, int32_t amount, int32_t multiplier, bool chargeUnits = false) {
  return Report([&](EventSpecificInfo& info) {
    ChargingEvent& e = info.set_callAssociatedEvents().set_charging();
    e.connection = Conn(call);
    e.chargingInfo = new ChargingInfo;
    e.chargingInfo->numberUnits = new NumberUnits;
    if (chargeUnits) {
      e.chargingInfo->numberUnits->set_numberOfChargeUnits().Append()->chargingUnits = amount;
      // Leaves before the currency form is selected on the same choice, so the report really
      // carries charge units.
      return;
    }
    NumberOfCurrencyUnits& units = e.chargingInfo->numberUnits->set_numberOfCurrencyUnits();
    units.currencyAmount = amount;
    units.currencyMultiplier = multiplier;
  });
}

// Multiplier 1 counts hundredths and each step up to 6 adds a factor of ten: 7 with multiplier 3
// gives 700, and 2 with multiplier 5 gives 20000. With multiplier 0 an amount of 5 falls below one
// hundredth and reads 000, while 99 acts like 1, so 9 reads 009.
TEST(ChargeText, HundredthsIn64BitsPaddedToThreeDigitsAndCutToTheField) {
  struct Case {
    int32_t amount, multiplier;
    const char* text;
    bool whole;
  } cases[] = {
      {7, 3, "700", true},
      {5, 0, "000", true},
      {123, 1, "123", true},
      {42, 1, "042", true},
      {1234, 1, "1234", true},
      {3, 2, "030", true},
      {2, 4, "2000", true},
      {2, 5, "20000", true},
      {9, 99, "009", true},
      // Beyond 32 bits: 21475 thousand is 2147500000 hundredths.
      {21475, 6, "2147500000", true},
      {-21475, 6, "-2147500000", true},
      // The largest amounts do not fit the 16 characters of the field.
      {2147483647, 6, "214748364700000", true},
      {-2147483647 - 1, 6, "-21474836480000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.multiplier));
    // Sixteen bytes hold 15 characters and the terminator. The text 214748364700000 just fits; the
    // smallest amount gives 15 digits and a sign, which is 16 characters, so its last digit is
    // dropped and the function returns false.
    char field[16];
    EXPECT_EQ(FormatChargeInfo(ChargeInHundredths(c.amount, c.multiplier), field, sizeof field),
              c.whole);
    EXPECT_STREQ(field, c.text);
  }
}

TEST_F(DeviceEventTest, ChargingSetsTheChargeOfTheCallAndReportsIt) {
  // Slot 3 holds call octet 0x40, the octet the charging reports name, so the slot is found by the
  // call and not by its position.
  Call(3, LINECALLSTATE_CONNECTED, 0x40);
  Dispatch(Charging(0x40, 7, 3));
  EXPECT_STREQ(line_->szChargeInfo[3], "700");
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_CHARGINGINFO, false), 1);
  Dispatch(Charging(0x40, 2147483647, 6));
  EXPECT_STREQ(line_->szChargeInfo[3], "214748364700000");
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_CHARGINGINFO, false), 2);
  // A charge too long for the slot's field is cut there; the next slot's charge stays.
  std::strcpy(line_->szChargeInfo[4], "keep");
  Dispatch(Charging(0x40, -2147483647 - 1, 6));
  EXPECT_STREQ(line_->szChargeInfo[3], "-21474836480000");
  EXPECT_STREQ(line_->szChargeInfo[4], "keep");
  // Puts the long positive charge back, so that the check below can tell an untouched field from
  // one that an ignored report has overwritten.
  Dispatch(Charging(0x40, 2147483647, 6));
  // Charge units, another call and another monitor change nothing.
  g_messages.clear();
  Dispatch(Charging(0x40, 5, 0, true));
  Dispatch(Charging(0x41, 5, 3));
  const BYTE other[4] = {0, 0, 0x11, 0x23};
  CSTAMsg elsewhere = Charging(0x40, 5, 3);
  // Charging has no parameter for the cross reference, so it is replaced in the finished message.
  // Only the last octet differs, 0x23 in place of 0x22, which shows that all four are compared.
  dynamic_cast<CSTAEventReportArgument*>(elsewhere.get_rOSE()->get_roiv_apdu()->argument)
      ->crossRefIdentifier.Assign(other, 4);
  Dispatch(elsewhere);
  EXPECT_STREQ(line_->szChargeInfo[3], "214748364700000");
  EXPECT_TRUE(g_messages.empty());
  // An idle slot holds no call any more.
  line_->dwCallState[3] = LINECALLSTATE_IDLE;
  // The slot still has the octet 0x40 and only its state has changed, so it is the idle state that
  // makes the report be ignored.
  Dispatch(Charging(0x40, 5, 3));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DeviceEventTest, HookswitchSetsTheHandsetOfAnOpenPhone) {
  const auto hookswitch = [](bool onHook) {
    return Report([&](EventSpecificInfo& info) {
      // The flag tells that the handset is on the hook, so false means it was lifted.
      info.set_physicalDevicFeatureeEvents().set_hookswitch().hookswitchOnHook = onHook;
    });
  };
  Dispatch(hookswitch(false));  // no phone: dropped
  EXPECT_TRUE(g_messages.empty());
  OpenPhone();
  // Off the hook comes first and on the hook second, so the second row has to take back both the
  // mode and the gain that the first one set.
  struct Case {
    bool onHook;
    DWORD mode, gain;
  } cases[] = {{false, PHONEHOOKSWITCHMODE_MICSPEAKER, 0x7FFF}, {true, PHONEHOOKSWITCHMODE_ONHOOK, 0}};
  for (const Case& c : cases) {
    g_messages.clear();
    Dispatch(hookswitch(c.onHook));
    EXPECT_EQ(phone_->dwHandsetHookSwitchMode, c.mode);
    EXPECT_EQ(phone_->dwHandsetGain, c.gain);
    // Exactly two messages, the hookswitch mode before the gain. The check is an assertion that
    // ends the test because the lines below index both entries.
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].p1, PHONESTATE_HANDSETHOOKSWITCH);
    EXPECT_EQ(g_messages[0].p2, c.mode);
    EXPECT_EQ(g_messages[1].p1, PHONESTATE_HANDSETGAIN);
  }
}

// Do-not-disturb is tried once, then forwarding runs through a table whose rows share one line
// record and build on each other.
TEST_F(DeviceEventTest, DoNotDisturbAndForwardingSetTheLineAndReportTheAddress) {
  Dispatch(Report([](EventSpecificInfo& info) {
    info.set_logicalDeviceFeatureEvents().set_doNotDisturb().doNotDisturbOn = true;
  }));
  EXPECT_EQ(line_->bDoNotDisturb, 1u);
  // LINE_ADDRESSSTATE carries the address ID in p1, so the 0 here is the address and not a state.
  EXPECT_EQ(Count(LINE_ADDRESSSTATE, 0, false), 1);

  // The order of the rows matters. The row for internal off sends 4711 but must clear the
  // destination left by the first row, and the row without a type must leave the unknown mode and
  // 0815 that the busy row stored.
  struct Case {
    const char* name;
    int type;  // -1: absent
    bool status;
    const char* to;
    DWORD mode;
    const char* destination;
    bool reported;
  } cases[] = {
      {"immediate on", 0, true, "4711", LINEFORWARDMODE_UNCOND, "4711", true},
      {"internal off", 7, false, "4711", 0, "", true},
      {"external on", 8, true, "0815", LINEFORWARDMODE_UNCONDEXTERNAL, "0815", true},
      {"busy", 1, true, "0815", LINEFORWARDMODE_UNKNOWN, "0815", true},
      {"no type", -1, true, "9999", LINEFORWARDMODE_UNKNOWN, "0815", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    Dispatch(Report([&](EventSpecificInfo& info) {
      ForwardingEvent& e = info.set_logicalDeviceFeatureEvents().set_forwarding();
      // A value of -1 leaves the pointer unset, which is how an absent type looks in the report.
      if (c.type >= 0) e.forwardingType = new ForwardingType(c.type);
      e.forwardStatus = c.status;
      e.forwardTo = Number(c.to);
    }));
    EXPECT_EQ(line_->dwForwardMode, c.mode);
    EXPECT_STREQ(line_->szForwardDestination, c.destination);
    ASSERT_EQ(g_messages.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      // The state flag is in p2 for this message, since p1 is taken by the address.
      EXPECT_EQ(g_messages[0].message, LINE_ADDRESSSTATE);
      EXPECT_EQ(g_messages[0].p2, LINEADDRESSSTATE_FORWARD);
    }
  }
}

TEST_F(DeviceEventTest, PlayAndStopReportTheTreatmentOfTheirCall) {
  Call(2, LINECALLSTATE_CONNECTED, 0x50);
  Dispatch(Report([](EventSpecificInfo& info) {
    info.set_voiceUnitEvents().set_play().connection = Conn(0x50);
  }));
  Dispatch(Report([](EventSpecificInfo& info) {
    info.set_voiceUnitEvents().set_stop().connection = Conn(0x50);
  }));
  // No slot holds call 0x51, so this stop must add nothing and the count below stays at two.
  Dispatch(Report([](EventSpecificInfo& info) {
    info.set_voiceUnitEvents().set_stop().connection = Conn(0x51);
  }));
  EXPECT_EQ(Count(LINE_CALLINFO, LINECALLINFOSTATE_TREATMENT, false), 2);
  // Runs over every message, so a stray one for another call would fail here even if the count
  // above were right.
  for (const Message& m : g_messages) EXPECT_EQ(m.htCall, Ht(2));
}

// Builds an escape invoke as the switch sends it. The defaults give the heartbeat that is
// accepted; the parameters exist to change one property at a time into a near miss.
CSTAMsg HeartbeatInvoke(int32_t crossRef, int action = 0xC4, bool acl = true) {
  CSTAMsg msg;
  ROIVapdu& invoke = msg.set_rOSE().set_roiv_apdu();
  invoke.invokeID = 9;
  invoke.operation_value = 51;
  auto* escape = new EscapeArgument;
  invoke.argument = escape;
  escape->privateData = new CSTAPrivateData;
  PrivateDataChoiceSeq& seq = escape->privateData->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  // The private data keeps the same manufacturer but holds an empty element list, so the row tests
  // the missing ACL message and nothing else.
  if (!acl) {
    seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
    seq.pnPrivateData.dozudezPrivateDataElementList =
        std::make_unique<DozudezPrivateDataElementList>();
    return msg;
  }
  seq.pnPrivateData.choiceId = DozudezPrivateData::ACLCid;
  seq.pnPrivateData.aclMessage = std::make_unique<ACL2>();
  seq.pnPrivateData.aclMessage->application = 6;
  seq.pnPrivateData.aclMessage->action = action;
  auto maint = std::make_unique<MAINT>();
  maint->messageType = MAINT::HeartbeatMessage;
  maint->crossRef = crossRef;
  seq.pnPrivateData.aclMessage->payload = std::move(maint);
  return msg;
}

// The first row meets every condition and each later row breaks just one of them, so a failure
// points at the condition that is no longer checked.
TEST_F(DeviceEventTest, TheSwitchsHeartbeatReArmsItsTimer) {
  struct Case {
    const char* name;
    int32_t crossRef;
    int action;
    bool acl;
    DWORD checkInterval;
    bool connected;
    // Expected time left: 25 is the check interval of 10 plus the timeout of 15, and 3 is the
    // timer the test armed itself, left alone.
    LONG seconds;
  } cases[] = {
      {"the heartbeat", 77, 0xC4, true, 10, true, 25},
      {"another reference", 78, 0xC4, true, 10, true, 3},
      {"no supervision", 77, 0xC4, true, 0, true, 3},
      {"switch not connected", 77, 0xC4, true, 10, false, 3},
      {"another action", 77, 0xC3, true, 10, true, 3},
      {"no ACL message", 77, 0xC4, false, 10, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwCheckInterval = c.checkInterval;
    dadi32Config.dwCheckTimeOut = 15;
    SwitchLinks().adwHeartbeatRef[1] = 77;
    SwitchLinks().abSwitchConnected[1] = c.connected ? 1 : 0;
    // A running timer of 3000 ms is needed beforehand; without it an ignored heartbeat and a
    // deleted timer could not be told apart.
    SetThreadTimer(TIMERMSG_HEARTBEAT + 1, 3000);
    {
      EngineLock lock;
      // Index 1 is the switch here and has to agree with the two SwitchLinks entries and the
      // offset added to TIMERMSG_HEARTBEAT.
      C3_DispatchCsta3Message(HeartbeatInvoke(c.crossRef, c.action, c.acl), 1);
    }
    EXPECT_EQ(ThreadTimerSeconds(TIMERMSG_HEARTBEAT + 1), c.seconds);
    // Each row arms its own timer, so the old one is taken away first.
    DeleteThreadTimer(TIMERMSG_HEARTBEAT + 1);
  }
  // The link state is reached through SwitchLinks() and not through the fixture, so the reference
  // 77 is taken out by hand.
  SwitchLinks().adwHeartbeatRef[1] = 0xFFFFFFFF;
}

// A null number leaves the device out and an empty list leaves the extensions out, so both
// optional parts can be tested as absent.
CSTAMsg ButtonInformation(const std::string& button, const char* number,
                          std::vector<std::string> functions) {
  return Report([&](EventSpecificInfo& info) {
    ButtonInformationEvent& e = info.set_physicalDevicFeatureeEvents().set_buttonInformation();
    // Passing the size keeps a button of octet 0 as one octet, where a plain C string would come
    // out empty.
    e.button.Assign(button.data(), button.size());
    if (number != nullptr) e.buttonAssociatedNumber = Number(number);
    if (functions.empty()) return;
    e.extensions = Elements([&](DozudezPrivateDataElementList& list) {
      // Each function becomes an element of its own, in the order given, because the result
      // depends on which of several entries is taken.
      for (const std::string& f : functions) {
        list.Append()
            ->Make<PrivButtonInformation>(DozudezPrivateDataElement::PrivButtonInformationCid)
            .buttonFunction.Assign(f.data(), f.size());
      }
    });
  });
}

TEST_F(DeviceEventTest, ButtonInformationFillsTheButtonRecord) {
  Dispatch(ButtonInformation("\x05", "220", {"017"}));  // no phone: dropped
  EXPECT_TRUE(g_messages.empty());
  OpenPhone();
  // Only a function of three octets is used, read as a decimal number: from 012, 0345 and 21 the
  // record gets 12, and a lone 12 leaves 0. A number makes it a call button with that text;
  // without one it is a feature button.
  struct Case {
    const char* name;
    std::string button;
    const char* number;
    std::vector<std::string> functions;
    // Usually the button's own octet. For button 249 it is the neighbour, record 248, which must
    // not change.
    DWORD b;  // the record looked at
    bool changed;
    DWORD function;
    const char* text;
    DWORD mode;
  } cases[] = {
      {"call button", std::string("\x05", 1), "220", {"017"}, 5, true, 17, "220",
       PHONEBUTTONMODE_CALL},
      {"feature button", std::string("\x06", 1), nullptr, {"017"}, 6, true, 17, "",
       PHONEBUTTONMODE_FEATURE},
      {"the last function of three octets wins", std::string("\x07", 1), nullptr,
       {"012", "0345", "21"}, 7, true, 12, "", PHONEBUTTONMODE_FEATURE},
      {"no usable function", std::string("\x08", 1), "1", {"12"}, 8, true, 0, "1",
       PHONEBUTTONMODE_CALL},
      {"button 0", std::string("\x00", 1), nullptr, {}, 0, true, 0, "", PHONEBUTTONMODE_FEATURE},
      {"two octets", std::string("\x09\x01", 2), "9", {"017"}, 9, false, 0, "", 0},
      {"button 249", std::string("\xF9", 1), "9", {"017"}, 248, false, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    // A copy taken before the report, so that a rejected button can be shown to have left the
    // whole record as it was.
    const PHONE_BUTTON_RECORD before = phone_->Buttons[c.b];
    Dispatch(ButtonInformation(c.button, c.number, c.functions));
    const PHONE_BUTTON_RECORD& r = phone_->Buttons[c.b];
    if (!c.changed) {
      EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
      EXPECT_TRUE(g_messages.empty());
      continue;
    }
    EXPECT_EQ(r.dwButtonFunction, c.function);
    EXPECT_STREQ(r.szButtonText, c.text);
    EXPECT_EQ(r.dwButtonMode, c.mode);
    EXPECT_EQ(r.byButtonState[0], c.changed ? 1 : 0);
    EXPECT_EQ(r.byButtonState[1], c.changed ? 1 : 0);
    ASSERT_EQ(g_messages.size(), c.changed ? 1u : 0u);
    if (c.changed) {
      EXPECT_EQ(g_messages[0].p1, PHONESTATE_CAPSCHANGE);
    }
  }
}

// The service argument has three cases: -1 sends no private data, 0 sends the element with the
// flag off and 1 sends it with the flag on.
CSTAMsg ButtonPress(const std::string& button, int service = -1) {
  return Report([&](EventSpecificInfo& info) {
    ButtonPressEvent1& e = info.set_physicalDevicFeatureeEvents().set_buttonPress();
    e.button.Assign(button.data(), button.size());
    if (service < 0) return;
    e.extensions = Elements([&](DozudezPrivateDataElementList& list) {
      list.Append()
          ->Make<PrivButtonPressEventInfo>(DozudezPrivateDataElement::PrivButtonPressEventInfoCid)
          .buttonModeService = service == 1;
    });
  });
}

TEST_F(DeviceEventTest, ButtonPressReportsTheButtonOnceThePhonesQueriesAreDone) {
  OpenPhone();
  phone_->Buttons[4].dwButtonMode = PHONEBUTTONMODE_CALL;
  // Each row is sent twice, with the phone's queries done and not done. A press without the
  // service flag takes the mode from the button's record, the flag turns it into the local mode,
  // and button 250 has no record and gets the dummy mode.
  struct Case {
    const char* name;
    std::string button;
    int service;
    DWORD mode;  // 0: no message
    // The words the trace uses for the mode when the press is held back; null for a press that is
    // dropped in either case.
    const char* held;
  } cases[] = {
      {"the record's mode", std::string("\x04", 1), 0, PHONEBUTTONMODE_CALL, "dwButtonMode"},
      {"without private data", std::string("\x04", 1), -1, PHONEBUTTONMODE_CALL, "dwButtonMode"},
      {"service mode", std::string("\x04", 1), 1, PHONEBUTTONMODE_LOCAL, "PHONEBUTTONMODE_LOCAL"},
      {"beyond the records", std::string("\xFA", 1), 0, PHONEBUTTONMODE_DUMMY,
       "PHONEBUTTONMODE_DUMMY"},
      {"two octets", std::string("\x04\x04", 2), 0, 0, nullptr},
  };
  // A press that is held back sends no message, so the trace is the only place where it shows.
  SetTraceSwitch(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool done : {true, false}) {
      phone_->bInitialPhoneQueryCompleted = done ? TRUE : FALSE;
      g_messages.clear();
      // The capture has to exist before the dispatch, or the line that is looked for would not be
      // collected.
      platform::DebugOutputCapture trace;
      Dispatch(ButtonPress(c.button, c.service));
      const bool sent = done && c.mode != 0;
      ASSERT_EQ(g_messages.size(), sent ? 1u : 0u);
      if (sent) {
        EXPECT_EQ(g_messages[0].message, PHONE_BUTTON);
        // The cast matters for button 250: where char is signed, the octet 0xFA is negative and
        // would never equal the message's p1.
        EXPECT_EQ(g_messages[0].p1, static_cast<BYTE>(c.button[0]));
        EXPECT_EQ(g_messages[0].p2, c.mode);
        EXPECT_EQ(g_messages[0].p3, PHONEBUTTONSTATE_DOWN);
      }
      // The null text must not be appended to a string, so that row looks for a placeholder, and
      // the check below expects it not to be found.
      const std::string line = c.held == nullptr
                                   ? std::string("never")
                                   : std::string("C3_OnROSE_invoke_ButtonPress_Event, PHONE_BUTTON, ") +
                                         c.held + ", suspended due to bInitialPhoneQueryCompleted";
      EXPECT_EQ(trace.Joined().find(line) != std::string::npos, !done && c.held != nullptr);
    }
  }
  SetTraceSwitch(false);
}

TEST_F(DeviceEventTest, MessageWaitingReportsOnlyTheOnAndAlwaysQueriesTheIndicator) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    g_messages.clear();
    g_sent.clear();
    // Empties the table so that OnlyEntry finds the query of this row and not one left by the row
    // before.
    ResetWholeInvokeIDtable();
    line_->bMessageWaiting = 0;
    Dispatch(Report([&](EventSpecificInfo& info) {
      info.set_physicalDevicFeatureeEvents().set_messageWaiting().messageWaitingOn = on;
    }));
    EXPECT_EQ(line_->bMessageWaiting, on ? 1u : 0u);
    // Switching off changes the record but must not be reported as LINEDEVSTATE_MSGWAITON; the
    // query goes out in both rows.
    EXPECT_EQ(Count(LINE_LINEDEVSTATE, LINEDEVSTATE_MSGWAITON, false), on ? 1 : 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, 267);
    DWORD id = 0;
    const INVOKEIDTABLE_ENTRY* e = OnlyEntry(&id);
    ASSERT_NE(e, nullptr);
    // The ID that was sent has to be the one recorded, since the answer is matched to its query by
    // it.
    EXPECT_EQ(id, g_sent[0].ulReqId);
    EXPECT_EQ(e->operation_value, 267);
    EXPECT_EQ(e->dwLinePhone, kStation);
    EXPECT_EQ(e->bPhone, 0u);
  }
}

CSTAMsg OutOfService() {
  return Report([](EventSpecificInfo& info) { info.set_deviceMaintenanceEvents().set_outOfService(); });
}
CSTAMsg BackInService() {
  return Report([](EventSpecificInfo& info) { info.set_deviceMaintenanceEvents().set_backInService(); });
}

// Counts only records with the given ID, so other log entries do not disturb the check.
int EventsWithId(const platform::EventLogCapture& log, DWORD id) {
  int n = 0;
  for (const auto& r : log.Records()) n += r.id == id;
  return n;
}

TEST_F(DeviceEventTest, BackInServiceInModeTwoSendsThePendingQueriesAndReportsOnlyAReturn) {
  dadi32Config.dwEstablishCSTAMode = 2;
  OpenPhone();
  // This mask decides which phone queries go out; with it they are operations 308 and 309.
  phone_->dwPhoneStates = kPhoneStatesHookswitch;
  phone_->bInitialPhoneQueryCompleted = FALSE;
  line_->bInitialQueryDone = 0;
  line_->dwAddressStates = LINEADDRESSSTATE_FORWARD;
  line_->dwLineStates = LINEDEVSTATE_MSGWAITOFF;
  // Both rows expect the phone to be suspended until its queries are answered. Only the row that
  // starts out of service also expects the two line messages and the log record.
  struct Case {
    const char* name;
    DWORD inService;
    std::vector<std::string> seen;
    int events;
  } cases[] = {
      {"out of service",
       0,
       {"line " + std::to_string(LINE_LINEDEVSTATE) + "/" + std::to_string(LINEDEVSTATE_INSERVICE),
        "line " + std::to_string(LINE_ADDRESSSTATE) + "/0",
        "phone " + std::to_string(PHONE_STATE) + "/" + std::to_string(PHONESTATE_SUSPEND)},
       1},
      {"already in service",
       1,
       {"phone " + std::to_string(PHONE_STATE) + "/" + std::to_string(PHONESTATE_SUSPEND)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    g_sent.clear();
    ResetWholeInvokeIDtable();
    // With the flags cleared for each row, the suspend is reported again in the second one.
    phone_->dwStatusFlags = 0;
    line_->bInService = c.inService;
    platform::EventLogCapture log;
    Dispatch(BackInService());
    EXPECT_EQ(line_->bInService, 1u);
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_EQ(EventsWithId(log, 4049), c.events);
    // No query is answered in the loop, so the second row has to ask for all seven again, in the
    // same order.
    std::vector<int32_t> operations;
    for (const Sent& s : g_sent) operations.push_back(s.operation);
    // The hookswitch mask asks for the hookswitch and the microphone.
    EXPECT_EQ(operations, (std::vector<int32_t>{202, 74, 308, 309, 267, 264, 269}));
    // Each recorded for the station; the snapshot as the one of a line open, the phone's queries
    // for the phone.
    for (const Sent& s : g_sent) {
      // The request ID that was sent is the index into the table.
      const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[s.ulReqId];
      EXPECT_TRUE(e.bInUse);
      EXPECT_EQ(e.operation_value, s.operation);
      EXPECT_EQ(e.dwLinePhone, kStation);
      EXPECT_EQ(e.bPhone, IsInitialPhoneQuery(s.operation) ? 1u : 0u);
      // Only operation 74 is recorded with a requested feature; the other six have none.
      EXPECT_EQ(e.dwRequestedFeature, s.operation == 74 ? 0x100u : 0u);
    }
  }
  // What is known already is not asked again, and a queried phone is left alone.
  g_sent.clear();
  // All four flags are set together, and the event that sent seven queries above now sends none.
  line_->bInitialQueryDone = 1;
  line_->bForwardingKnown = 1;
  line_->bMessageWaitingKnown = 1;
  phone_->bInitialPhoneQueryCompleted = TRUE;
  Dispatch(BackInService());
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(DeviceEventTest, BackInServiceInOtherModesConnectsTheLineAndPhoneEveryTime) {
  dadi32Config.dwEstablishCSTAMode = 1;
  OpenPhone();
  // Starts suspended and connected, so the check below shows that the suspended flag is cleared
  // and the connected flag kept.
  phone_->dwStatusFlags = PHONESTATUSFLAGS_SUSPENDED | PHONESTATUSFLAGS_CONNECTED;
  // Unlike in mode 2, the starting state makes no difference: both runs expect the same messages,
  // one log record and no queries.
  for (const DWORD inService : {0u, 1u}) {
    SCOPED_TRACE(inService);
    g_messages.clear();
    line_->bInService = inService;
    platform::EventLogCapture log;
    Dispatch(BackInService());
    EXPECT_EQ(line_->bInService, 1u);
    EXPECT_EQ(phone_->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "line " + std::to_string(LINE_LINEDEVSTATE) + "/" +
                              std::to_string(LINEDEVSTATE_CONNECTED),
                          "line " + std::to_string(LINE_LINEDEVSTATE) + "/" +
                              std::to_string(LINEDEVSTATE_INSERVICE),
                          "phone " + std::to_string(PHONE_STATE) + "/" +
                              std::to_string(PHONESTATE_CONNECTED)}));
    EXPECT_EQ(EventsWithId(log, 4049), 1);
    EXPECT_TRUE(g_sent.empty());
  }
}

// An outage and the return, as the application sees its line and phone: the phone's queries
// are answered, it resumes, and a button press reaches the application again.
TEST_F(DeviceEventTest, AnOutageAndTheReturnEndWithThePhoneResumedAndButtonsDelivered) {
  const std::string kLineState = "line " + std::to_string(LINE_LINEDEVSTATE) + "/";
  const std::string kPhoneState = "phone " + std::to_string(PHONE_STATE) + "/";
  // In mode 2 the phone is suspended by the outage and resumes only after its queries are
  // answered. In mode 1 the line and phone are disconnected and connected again, with no queries
  // in between.
  struct Case {
    DWORD mode;
    std::vector<std::string> outage;
    std::vector<std::string> back;
  } cases[] = {
      {2,
       {kLineState + std::to_string(LINEDEVSTATE_OUTOFSERVICE),
        kPhoneState + std::to_string(PHONESTATE_SUSPEND)},
       {kLineState + std::to_string(LINEDEVSTATE_INSERVICE),
        "line " + std::to_string(LINE_ADDRESSSTATE) + "/0",
        kPhoneState + std::to_string(PHONESTATE_RESUME)}},
      {1,
       {kLineState + std::to_string(LINEDEVSTATE_OUTOFSERVICE),
        kLineState + std::to_string(LINEDEVSTATE_DISCONNECTED),
        kPhoneState + std::to_string(PHONESTATE_DISCONNECTED)},
       {kLineState + std::to_string(LINEDEVSTATE_CONNECTED),
        kLineState + std::to_string(LINEDEVSTATE_INSERVICE),
        kPhoneState + std::to_string(PHONESTATE_CONNECTED)}},
  };
  OpenPhone();
  phone_->dwPhoneStates = kPhoneStatesHookswitch;
  phone_->Buttons[4].dwButtonMode = PHONEBUTTONMODE_FEATURE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dadi32Config.dwEstablishCSTAMode = c.mode;
    phone_->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
    // Set afresh for each row, because the outage in mode 2 clears it.
    phone_->bInitialPhoneQueryCompleted = TRUE;
    line_->bInService = 1;
    g_messages.clear();
    g_sent.clear();
    Dispatch(OutOfService());
    EXPECT_EQ(Seen(), c.outage);
    EXPECT_EQ(line_->bInService, 0u);
    EXPECT_EQ(phone_->bInitialPhoneQueryCompleted, c.mode == 2 ? FALSE : TRUE);
    g_messages.clear();
    // A press during the outage. In mode 2 the queries are open again, so it is held back and does
    // not show up later either.
    Dispatch(ButtonPress(std::string("\x04", 1), 0));
    Dispatch(BackInService());
    // The phone's queries are answered.
    for (const Sent& s : std::vector<Sent>(g_sent)) {
      if (IsInitialPhoneQuery(s.operation)) Dispatch(Result(s.ulReqId, s.operation));
    }
    Dispatch(ButtonPress(std::string("\x04", 1), 0));
    std::vector<std::string> back = c.back;
    // Outside mode 2 the phone's queries stay completed: the press during the outage is
    // reported at once.
    if (c.mode != 2) back.insert(back.begin(), "phone " + std::to_string(PHONE_BUTTON) + "/4");
    back.push_back("phone " + std::to_string(PHONE_BUTTON) + "/4");
    // The messages were not cleared since before the first press, so the list covers the whole
    // return: four messages in mode 2 and five in mode 1, the last being the second press.
    EXPECT_EQ(Seen(), back);
    EXPECT_EQ(line_->bInService, 1u);
    EXPECT_EQ(phone_->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED, 0u);
    EXPECT_TRUE(phone_->bInitialPhoneQueryCompleted);
  }
}

}  // namespace
}  // namespace revi3de::testing
