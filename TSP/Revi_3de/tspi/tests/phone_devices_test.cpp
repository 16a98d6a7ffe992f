// The phone exports against the engine: version negotiation, open with its connection state,
// close with its pending requests and the filter's restore, the status messages with the
// filter change and the state queries behind the resume rule, the phone's status and its
// device IDs by device class and kind of phone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"
#include "platform/text.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// Index of the word in the line's MonitorFilterWords that the phone's masks change. A set bit
// filters an event out: 0xD4 is the word with nothing asked for, a handset hookswitch or gain mask
// clears 0x10 and gives 0xC4, and a button mask clears 0xC0 as well, down to 0x04.
constexpr DWORD kPhysicalWord = 3;
constexpr DWORD kPhoneDevice = 21;

// Registers the station's phone by its device ID but creates no record, so the tests get theirs
// through TSPI_phoneOpen and use the returned handle. Tests that need a record without that call
// use the base class's OpenPhone and phone_ instead.
class PhoneDevicesTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    provider.adwDeviceIDPhone[kStation] = kPhoneDevice;
    provider.adwStationFlags[kStation] = 0;
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT leaves its phone open, so the record is freed here.
    // phone_ is left out because it belongs to the base fixture, and freeing it here as well would
    // release it twice.
    if (provider.apPhone[kStation] != nullptr && provider.apPhone[kStation] != phone_) {
      LocalFree(provider.apPhone[kStation]);
      provider.apPhone[kStation] = nullptr;
    }
    // Extended services phones have one slot per switch, and some tests end without closing
    // theirs. Both device ID tables are cleared because a leftover ID would make a later
    // TSPI_phoneOpen or TSPI_phoneGetID find a phone that its test never set up.
    for (DWORD j = 0; j < MAX_SWITCHES; ++j) {
      if (provider.apExtServicesPhone[j] != nullptr) LocalFree(provider.apExtServicesPhone[j]);
      provider.apExtServicesPhone[j] = nullptr;
      provider.adwDeviceIDExtServicesPhone[j] = DEVICEID_NONE;
      provider.adwDeviceIDExtServicesLine[j] = DEVICEID_NONE;
    }
    provider.adwDeviceIDPhone[kStation] = DEVICEID_NONE;
    provider.adwStationFlags[kStation] = 0;
    // The flag lives in the provider's start-up state, not in the fixture, so a TRUE left behind
    // would change which handles the next test's calls accept.
    ProviderStartup().bExtendedServicesAvailable = FALSE;
    CallControlTest::TearDown();
  }
  // TSPI_phoneOpen of the station's phone.
  HDRVPHONE Open(LONG expected = 0) {
    // Stays null when the open is refused. The check below is an EXPECT because the method returns
    // a value, so a caller that goes on to use the handle has to test it itself.
    HDRVPHONE hd = nullptr;
    EXPECT_EQ(expected, TSPI_phoneOpen(kPhoneDevice, kHtPhone, &hd, TAPI_VERSION2_2,
                                       &RecordPhoneEvent));
    return hd;
  }
  static void Dispatch(const CSTAMsg& message) {
    // The lock is held for the whole dispatch and released on return, so a test can call this
    // several times and make TSPI calls in between.
    EngineLock lock;
    C3_DispatchCsta3Message(message, 0);
  }
  // Answers every invoke sent from `from` on with an empty result.
  static void AnswerFrom(std::size_t from) {
    // The size is read again on each pass, so an invoke that is sent while an answer is being
    // handled gets its answer too. An index is used because such a send can grow g_sent and
    // invalidate iterators.
    for (std::size_t k = from; k < g_sent.size(); ++k) {
      Dispatch(Result(g_sent[k].ulReqId, g_sent[k].operation));
    }
  }
  static std::vector<int32_t> SentOperations(std::size_t from = 0) {
    std::vector<int32_t> out;
    for (std::size_t k = from; k < g_sent.size(); ++k) out.push_back(g_sent[k].operation);
    return out;
  }
  static std::vector<DWORD> PhoneStates() {
    std::vector<DWORD> out;
    for (const Message& m : g_messages) {
      // Keeps the order in which TAPI was told, which the tests compare, and drops the second
      // parameter. Messages of the line are passed over by the phone flag.
      if (m.phone && m.message == PHONE_STATE) out.push_back(static_cast<DWORD>(m.p1));
    }
    return out;
  }
  static int Count(const std::vector<DWORD>& states, DWORD state) {
    int n = 0;
    for (DWORD s : states) n += s == state;
    return n;
  }
  // The filter word sits in the line's record, since phone and line share one monitor. Returning a
  // reference means each use reads the current word.
  DWORD& PhysicalWord() { return line_->MonitorFilterWords[kPhysicalWord]; }
};

// The answer is the highest version that lies in the asked range and is not above 0x20002: 0x20000
// to 0x20001 gives 0x20001, and 0x10004 to 0x30000 gives 0x20002. Ranges wholly above or below are
// refused, yet the version is still written as 0x20002.
TEST_F(PhoneDevicesTest, VersionNegotiationAnswersTheHighestCommonVersionForAnyDevice) {
  struct Case {
    DWORD low, high;
    LONG result;
    DWORD version;
  } cases[] = {
      {0x20000, 0x20001, 0, 0x20001},
      {0x10004, 0x30000, 0, 0x20002},
      {0x20002, 0x20002, 0, 0x20002},
      {0x20003, 0x30000, PHONEERR_INCOMPATIBLEAPIVERSION, 0x20002},
      {0x10000, 0x1FFFF, PHONEERR_INCOMPATIBLEAPIVERSION, 0x20002},
  };
  for (const Case& c : cases) {
    // Neither number is the ID of the registered phone, which shows that negotiation does not
    // depend on the device.
    for (DWORD device : {0u, 12345u}) {
      // Set to zero for each call, so the 0x20002 expected in the refused cases must have been
      // written by that call.
      DWORD version = 0;
      EXPECT_EQ(c.result, TSPI_phoneNegotiateTSPIVersion(device, c.low, c.high, &version))
          << std::hex << c.low << " " << c.high;
      EXPECT_EQ(c.version, version) << std::hex << c.low << " " << c.high;
    }
  }
}

// In mode 3 the connection follows the line, which must be both open and in service; a working
// link alone is not enough. In mode 2 it follows the link to the switch, and the state of the line
// does not matter in either direction.
TEST_F(PhoneDevicesTest, OpenConnectsByTheEstablishMode) {
  struct Case {
    const char* name;
    DWORD mode;
    bool lineOpen, inService, linkUp;
    bool connected;
  } cases[] = {
      {"mode 3, line in service", 3, true, true, true, true},
      {"mode 3, line open but out of service", 3, true, false, true, false},
      {"mode 3, line closed", 3, false, false, true, false},
      {"mode 2, link up, line closed", 2, false, false, true, true},
      {"mode 2, link down, line in service", 2, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    dadi32Config.dwEstablishCSTAMode = c.mode;
    line_->bInService = c.inService ? 1 : 0;
    // A null slot is what a closed line looks like to the provider. line_ keeps the record
    // meanwhile, and the slot gets it back after the loop so that the tests' tear-down finds the
    // line where it was.
    provider.apLine[kStation] = c.lineOpen ? line_ : nullptr;
    SetSwitchesConnected(c.linkUp);
    const HDRVPHONE hd = Open();
    ASSERT_NE(hd, nullptr);
    // The handle is the address of the record itself, which is why later tests can cast between
    // the two.
    ASSERT_EQ(static_cast<void*>(hd), provider.apPhone[kStation]);
    const auto* phone = provider.apPhone[kStation];
    EXPECT_EQ(phone->dwStatusFlags, c.connected ? PHONESTATUSFLAGS_CONNECTED : 0u);
    // A connected open reports one PHONESTATE_CONNECTED. An open without a connection reports
    // nothing at all, not even a disconnect.
    EXPECT_EQ(PhoneStates(),
              c.connected ? std::vector<DWORD>{PHONESTATE_CONNECTED} : std::vector<DWORD>{});
    EXPECT_EQ(phone->dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_UNKNOWN);
    EXPECT_EQ(0, TSPI_phoneClose(hd));
    EXPECT_EQ(provider.apPhone[kStation], nullptr);
  }
  provider.apLine[kStation] = line_;
}

// The refusals differ in kind: an ID that is in no table fails, a free neutral station is
// unavailable, and a station whose switch is not configured fails with an event. DEVICEID_NONE
// needs its own check, because empty table slots hold that value and a plain search would match
// one of them.
TEST_F(PhoneDevicesTest, OpenRefusesWhatIsNoPhoneAndLeavesNoRecord) {
  HDRVPHONE hd = nullptr;
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneOpen(999, kHtPhone, &hd, TAPI_VERSION2_2, &RecordPhoneEvent));
  // -1 stands for "no device" in the tables and names no phone.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneOpen(DEVICEID_NONE, kHtPhone, &hd, TAPI_VERSION2_2, &RecordPhoneEvent));

  // A neutral station without an assignment has no usable phone, so the error is OPERATIONUNAVAIL
  // and not OPERATIONFAILED. Once the flag says assigned, the same device ID opens normally.
  provider.adwStationFlags[kStation] = STATIONFLAG_NEUTRAL;
  Open(PHONEERR_OPERATIONUNAVAIL);
  EXPECT_EQ(provider.apPhone[kStation], nullptr);

  provider.adwStationFlags[kStation] = STATIONFLAG_NEUTRAL_ASSIGNED;
  hd = Open();
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(0, TSPI_phoneClose(hd));

  provider.adwStationFlags[kStation] = 0;
  // With System 3 and one node, switch ID 4 is out of range. The open must notice this before it
  // stores a record, and it reports event 1006.
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 1;
  provider.adwSwitchID[kStation] = 4;
  platform::EventLogCapture log;
  Open(PHONEERR_OPERATIONFAILED);
  EXPECT_EQ(provider.apPhone[kStation], nullptr);
  bool reported = false;
  for (const auto& r : log.Records()) reported = reported || r.id == 1006;
  EXPECT_TRUE(reported);
}

// Opening works while the library flag is still off, but every later call looks the handle up
// among the extension phones only when the flag is on. Slot 2 is used so that the index, and not
// just the first slot, is tested.
TEST_F(PhoneDevicesTest, ExtendedServicesPhonesOpenCloseAndAreFoundOnlyWhileTheLibraryIsLoaded) {
  provider.adwDeviceIDExtServicesPhone[2] = 40;
  provider.adwDeviceIDExtServicesLine[2] = 30;
  HDRVPHONE hd = nullptr;
  ASSERT_EQ(0, TSPI_phoneOpen(40, kHtPhone, &hd, TAPI_VERSION2_2, &RecordPhoneEvent));
  EXPECT_EQ(static_cast<void*>(hd), provider.apExtServicesPhone[2]);
  EXPECT_TRUE(g_messages.empty());

  // Without the extension library the handle is no phone of the provider.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneSetStatusMessages(hd, 4, 0, 0));
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  EXPECT_EQ(0, TSPI_phoneSetStatusMessages(hd, 4, 2, 1));
  EXPECT_EQ(provider.apExtServicesPhone[2]->dwPhoneStates, 4u);
  EXPECT_EQ(provider.apExtServicesPhone[2]->dwButtonModes, 2u);
  // For such a phone the masks are simply stored: no filter change and no query goes out, unlike
  // for a station's phone.
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(0, TSPI_phoneClose(hd));
  EXPECT_EQ(provider.apExtServicesPhone[2], nullptr);
  // The slot was emptied by the first close, so the old handle matches no phone any more and is
  // refused in the same way as a null one.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneClose(hd));
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneClose(nullptr));
}

TEST_F(PhoneDevicesTest, CloseFailsThePendingRequestsOnceAndRestoresTheFilter) {
  const HDRVPHONE hd = Open();
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, PHONESTATE_HANDSETHOOKSWITCH, 0, 0));
  EXPECT_EQ(PhysicalWord(), 0xC4u);
  // The filter change and the queries of the call above are still unanswered in the table.
  // Clearing them leaves the two entries made below as the only ones that the close can find.
  ResetWholeInvokeIDtable();
  g_sent.clear();
  // The arguments are the operation, the TAPI request ID, the requested feature, the station and
  // the phone flag. That flag decides the outcome: the close ends request 9 with an error, while
  // request 10 of the same station has no flag and stays in use.
  const DWORD display = Pending(274, 9, 8, kStation, 1);  // a setDisplay of the phone
  const DWORD lineRequest = Pending(309, 10);              // the line's, left alone
  ASSERT_EQ(0, TSPI_phoneClose(hd));
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 9u);
  EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
  EXPECT_FALSE(provider.InvokeIDtable[display].bInUse);
  EXPECT_TRUE(provider.InvokeIDtable[lineRequest].bInUse);
  // The single invoke is the filter change, and the word goes from 0xC4 back to 0xD4. The line's
  // monitor lives on without the phone, so its filter has to be put back.
  EXPECT_EQ(SentOperations(), std::vector<int32_t>{72});
  EXPECT_EQ(PhysicalWord(), 0xD4u);
  EXPECT_EQ(provider.apPhone[kStation], nullptr);
}

// A close must not fail because its filter restore could not be sent. The record is freed, the
// pending request is failed and the reason is logged, whichever check refuses.
TEST_F(PhoneDevicesTest, CloseClosesEvenWhenTheSwitchOrTheQueueRefusesTheFilterRestore) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain pointer, so a case can change only global
    // or static state.
    void (*refuse)();
    DWORD event;
  } cases[] = {
      {"send queue full", [] { dadi32Config.dwAsn1QueueMaxInvokePercentage = 0; }, 2015},
      {"switch unknown",
       [] {
         dadi32Config.dwSystem = 3;
         dadi32Config.dwNumNodes = 1;
         provider.adwSwitchID[kStation] = 7;
       },
       1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_completions.clear();
    // Undoes the refusal of the previous case. Left in place it would already stop the open or the
    // status messages below, and the close would never be reached.
    dadi32Config.dwSystem = 2;
    dadi32Config.dwAsn1QueueMaxInvokePercentage = 80;
    provider.adwSwitchID[kStation] = 0;
    const HDRVPHONE hd = Open();
    // The button mask opens the filter, so the close has something to restore. With empty masks
    // there would be no invoke for the full queue or the unknown switch to refuse.
    ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, 0, PHONEBUTTONMODE_CALL, 0));
    ResetWholeInvokeIDtable();
    g_sent.clear();
    Pending(276, 12, 0, kStation, 1);
    c.refuse();
    platform::EventLogCapture log;
    EXPECT_EQ(0, TSPI_phoneClose(hd));
    EXPECT_EQ(provider.apPhone[kStation], nullptr);
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
    EXPECT_TRUE(g_sent.empty());
    bool reported = false;
    for (const auto& r : log.Records()) reported = reported || r.id == c.event;
    EXPECT_TRUE(reported);
  }
}

// The phone's device ID of a removed station is given up by its close only if the line is closed
// as well. While the line is still open, the slot keeps ID 21.
TEST_F(PhoneDevicesTest, CloseOfARemovedStationReleasesItsSlotOnlyWhenTheLineIsClosed) {
  for (bool lineOpen : {true, false}) {
    SCOPED_TRACE(lineOpen ? "line open" : "line closed");
    provider.adwDeviceIDPhone[kStation] = kPhoneDevice;
    provider.apLine[kStation] = lineOpen ? line_ : nullptr;
    const HDRVPHONE hd = Open();
    provider.apPhone[kStation]->bRemoved = 1;
    EXPECT_EQ(0, TSPI_phoneClose(hd));
    EXPECT_EQ(provider.adwDeviceIDPhone[kStation], lineOpen ? kPhoneDevice : DEVICEID_NONE);
  }
  provider.apLine[kStation] = line_;
}

TEST_F(PhoneDevicesTest, StatusMessagesChangeTheFilterOnceAndQueryOnlyWhatTheyAdd) {
  const HDRVPHONE hd = Open();
  // Bits 9 to 17: the hookswitch, volume and gain states of handset, speaker and headset, nine in
  // all.
  const DWORD all = 0x0003FE00;
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, all, PHONEBUTTONMODE_CALL, 0));
  // Operation 72 changes the filter, and the queries follow: 264 hookswitch, 271 speaker mute, 269
  // microphone mute, 272 volume, 262 buttons. 269 comes after 264 and 271 because its result is
  // applied according to the hookswitch modes that those two set.
  EXPECT_EQ(SentOperations(), (std::vector<int32_t>{72, 264, 271, 269, 272, 262}));
  EXPECT_EQ(PhysicalWord(), 0x04u);
  const std::size_t first = g_sent.size();
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, all, PHONEBUTTONMODE_CALL, 0));
  EXPECT_EQ(g_sent.size(), first);
  // Clearing the masks filters the phone's events again with one change and no query.
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, 0, 0, 0));
  EXPECT_EQ(SentOperations(first), std::vector<int32_t>{72});
  EXPECT_EQ(PhysicalWord(), 0xD4u);
  for (std::size_t k = 0; k < g_sent.size(); ++k) {
    // No answer has come yet, so each invoke still has its entry. The filter change carries no
    // phone flag, as it concerns the line's monitor, which keeps it out of the requests that a
    // closing phone fails and of the queries that the resume waits for.
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[g_sent[k].ulReqId];
    EXPECT_EQ(e.bPhone, g_sent[k].operation == 72 ? 0u : 1u) << g_sent[k].operation;
    EXPECT_EQ(e.dwLinePhone, kStation);
  }
}

// The handset's hookswitch and gain bits and the button modes touch the filter; the speaker,
// headset and volume bits only ask. A gain needs the microphone query, and a handset gain needs
// the hookswitch too, while the display bit asks for nothing.
TEST_F(PhoneDevicesTest, StatusMessagesQueryEachGroupByItsBits) {
  struct Case {
    DWORD states, buttons;
    std::vector<int32_t> sent;
  } cases[] = {
      {PHONESTATE_HANDSETHOOKSWITCH, 0, {72, 264, 269}},
      {PHONESTATE_HANDSETGAIN, 0, {72, 264, 269}},
      {PHONESTATE_SPEAKERHOOKSWITCH, 0, {271, 269}},
      {PHONESTATE_HEADSETHOOKSWITCH, 0, {271, 269}},
      {PHONESTATE_SPEAKERGAIN, 0, {269}},
      {PHONESTATE_HEADSETGAIN, 0, {269}},
      {PHONESTATE_HANDSETVOLUME, 0, {272}},
      {PHONESTATE_HEADSETVOLUME, 0, {272}},
      {PHONESTATE_SPEAKERVOLUME, 0, {272}},
      {PHONESTATE_DISPLAY, 0, {}},
      {0, PHONEBUTTONMODE_FEATURE, {72, 262}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.states << " " << c.buttons);
    // Also drops the filter change that the close of the previous case sent. That close is what
    // makes every case start from a new record with empty masks.
    g_sent.clear();
    ResetWholeInvokeIDtable();
    const HDRVPHONE hd = Open();
    ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, c.states, c.buttons, 0));
    EXPECT_EQ(SentOperations(), c.sent);
    EXPECT_EQ(0, TSPI_phoneClose(hd));
  }
}

TEST_F(PhoneDevicesTest, ModeTwoSuspendsWhileTheQueriesRunAndOtherModesDoNot) {
  for (DWORD mode : {2u, 3u}) {
    SCOPED_TRACE(mode);
    g_sent.clear();
    g_messages.clear();
    ResetWholeInvokeIDtable();
    dadi32Config.dwEstablishCSTAMode = mode;
    const HDRVPHONE hd = Open();
    ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, PHONESTATE_HANDSETHOOKSWITCH,
                                             PHONEBUTTONMODE_CALL, 0));
    PHONE_STRUCTURE* phone = provider.apPhone[kStation];
    EXPECT_EQ(phone->bInitialPhoneQueryCompleted, 0u);
    // The suspension is tied to mode 2, but the completion flag is not: in mode 3 it also drops to
    // 0 and returns to 1, without any message to TAPI.
    EXPECT_EQ((phone->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED) != 0, mode == 2);
    // Answers the filter change and all three queries. An empty button result reports no buttons,
    // so it starts no chain of single-button queries and the phone can resume.
    AnswerFrom(0);
    EXPECT_EQ(phone->bInitialPhoneQueryCompleted, 1u);
    EXPECT_EQ(phone->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
    const std::vector<DWORD> states = PhoneStates();
    // Counts are compared instead of the whole list, because the open has already reported
    // PHONESTATE_CONNECTED.
    EXPECT_EQ(Count(states, PHONESTATE_SUSPEND), mode == 2 ? 1 : 0);
    EXPECT_EQ(Count(states, PHONESTATE_RESUME), mode == 2 ? 1 : 0);
    EXPECT_EQ(0, TSPI_phoneClose(hd));
  }
}

TEST_F(PhoneDevicesTest, APhoneThatGainsHookswitchBitsAfterVolumeBitsResumesAgain) {
  dadi32Config.dwEstablishCSTAMode = 2;
  const HDRVPHONE hd = Open();
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, PHONESTATE_HANDSETVOLUME, 0, 0));
  AnswerFrom(0);
  PHONE_STRUCTURE* phone = provider.apPhone[kStation];
  ASSERT_EQ(phone->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  const std::size_t from = g_sent.size();
  // Removes the suspend and resume of the first round, so the counts at the end belong to the
  // second one.
  g_messages.clear();
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, PHONESTATE_HANDSETVOLUME | PHONESTATE_HANDSETHOOKSWITCH,
                                           0, 0));
  // Only the newly added hookswitch bit causes invokes. The volume bit was already set, so 272 is
  // not sent a second time.
  EXPECT_EQ(SentOperations(from), (std::vector<int32_t>{72, 264, 269}));
  EXPECT_EQ(phone->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED | PHONESTATUSFLAGS_SUSPENDED);
  AnswerFrom(from);
  EXPECT_EQ(phone->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  const std::vector<DWORD> states = PhoneStates();
  EXPECT_EQ(Count(states, PHONESTATE_SUSPEND), 1);
  EXPECT_EQ(Count(states, PHONESTATE_RESUME), 1);
  EXPECT_EQ(0, TSPI_phoneClose(hd));
}

// With the link down nothing can be sent, but the masks and the filter word are still stored. The
// call succeeds, and the record holds what the application asked for.
TEST_F(PhoneDevicesTest, StatusMessagesInModeTwoWithTheLinkDownOnlyChangeTheFilterWord) {
  dadi32Config.dwEstablishCSTAMode = 2;
  const HDRVPHONE hd = Open();
  SetSwitchesConnected(false);
  ASSERT_EQ(0, TSPI_phoneSetStatusMessages(hd, 0x0003FE00, PHONEBUTTONMODE_CALL, 0));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(PhysicalWord(), 0x04u);
  EXPECT_EQ(provider.apPhone[kStation]->dwPhoneStates, 0x0003FE00u);
  // The link comes back first because the close has a filter to restore, from 0x04, and sends that
  // change to the switch.
  SetSwitchesConnected(true);
  EXPECT_EQ(0, TSPI_phoneClose(hd));
}

TEST_F(PhoneDevicesTest, StatusMessagesStoreNothingWhenAChecksRefuses) {
  const HDRVPHONE hd = Open();
  // At zero percent no invoke is allowed. The check comes before the masks are stored, so the
  // refused call leaves the record as it was.
  dadi32Config.dwAsn1QueueMaxInvokePercentage = 0;
  EXPECT_EQ(PHONEERR_REQUESTOVERRUN, TSPI_phoneSetStatusMessages(hd, 0x0003FE00, 2, 0));
  EXPECT_EQ(provider.apPhone[kStation]->dwPhoneStates, 0u);
  EXPECT_TRUE(g_sent.empty());
  // A Phase II switch only keeps the masks.
  dadi32Config.dwSystem = 4;
  // This succeeds although the queue limit is still zero: with nothing to send, the limit is not
  // applied.
  EXPECT_EQ(0, TSPI_phoneSetStatusMessages(hd, 0x0003FE00, 2, 1));
  EXPECT_EQ(provider.apPhone[kStation]->dwPhoneStates, 0x0003FE00u);
  EXPECT_EQ(provider.apPhone[kStation]->dwButtonStates, 1u);
  EXPECT_TRUE(g_sent.empty());
  dadi32Config.dwSystem = 2;
  dadi32Config.dwAsn1QueueMaxInvokePercentage = 80;
  // The masks were stored under System 4 without opening the filter. They are cleared by hand so
  // that the close, back under System 2, has no filter to restore.
  provider.apPhone[kStation]->dwPhoneStates = 0;
  provider.apPhone[kStation]->dwButtonModes = 0;
  EXPECT_EQ(0, TSPI_phoneClose(hd));
}

// A status buffer with guard bytes behind its total size.
struct StatusBuffer {
  // Allocates 64 bytes more than the stated size, all 0xEE. The fixed part is then zeroed from
  // byte 4 on, behind dwTotalSize, but never past the total: with 100 bytes the zeroing stops at
  // 100, not at the 104 of PHONESTATUS, and the guard stays whole.
  explicit StatusBuffer(DWORD total) : bytes(total + 64, 0xEE) {
    status()->dwTotalSize = total;
    for (DWORD k = sizeof(DWORD); k < std::min<DWORD>(total, sizeof(PHONESTATUS)); ++k) {
      bytes[k] = 0;
    }
  }
  PHONESTATUS* status() { return reinterpret_cast<PHONESTATUS*>(bytes.data()); }
  bool GuardIntact(DWORD total) const {
    for (std::size_t k = total; k < bytes.size(); ++k) {
      if (bytes[k] != 0xEE) return false;
    }
    return true;
  }
  template <typename T>
  const T* At(DWORD offset) const {
    // Offsets count from the start of the structure, as TAPI defines them.
    return reinterpret_cast<const T*>(bytes.data() + offset);
  }
  std::vector<BYTE> bytes;
};

// The needed size is 104 fixed bytes, 25 for the display, 996 for 249 lamp modes of 4 bytes and 4
// device specific: 1129. A part is added in this order and only when it fits whole, so 129 bytes
// hold the display and 1125 the lamps too. Systems 1 and 4 need only 104 + 25 = 129.
TEST_F(PhoneDevicesTest, GetStatusFillsWhatFitsAndNeverWritesPastTheTotalSize) {
  const HDRVPHONE hd = Open();
  PHONE_STRUCTURE* phone = provider.apPhone[kStation];
  phone->dwHandsetHookSwitchMode = PHONEHOOKSWITCHMODE_MICSPEAKER;
  phone->dwHandsetVolume = 0x8000;
  phone->dwSpeakerGain = 0x7FFF;
  // Nine characters are copied without a terminator. The status returns 24 characters, the rest
  // blank, plus a terminator, which makes the 25 bytes expected below.
  std::memcpy(phone->szDisplay, "Anna 3001", 9);
  struct Case {
    DWORD system, total;
    LONG result;
    DWORD needed, used, features;
    bool display, lamps, devSpecific;
  } cases[] = {
      {2, 104, 0, 1129, 104, 0xFEB9FF, false, false, false},
      {2, 129, 0, 1129, 129, 0xFEB9FF, true, false, false},
      {2, 1125, 0, 1129, 1125, 0xFEB9FF, true, true, false},
      {2, 1129, 0, 1129, 1129, 0xFEB9FF, true, true, true},
      {2, 4000, 0, 1129, 1129, 0xFEB9FF, true, true, true},
      {1, 104, 0, 129, 104, 0x18006, false, false, false},
      {4, 129, 0, 129, 129, 0x18006, true, false, false},
      {2, 100, PHONEERR_STRUCTURETOOSMALL, 0, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "System " << c.system << ", " << c.total << " bytes");
    dadi32Config.dwSystem = c.system;
    StatusBuffer b(c.total);
    EXPECT_EQ(c.result, TSPI_phoneGetStatus(hd, b.status()));
    EXPECT_TRUE(b.GuardIntact(c.total));
    const PHONESTATUS* s = b.status();
    EXPECT_EQ(s->dwNeededSize, c.needed);
    EXPECT_EQ(s->dwUsedSize, c.used);
    // A buffer that is too small is left untouched, sizes included, so there is nothing more to
    // compare.
    if (c.result != 0) continue;
    EXPECT_EQ(s->dwPhoneFeatures, c.features);
    EXPECT_EQ(s->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
    const bool phase3 = c.system == 2;
    EXPECT_EQ(s->dwHandsetHookSwitchMode, phase3 ? PHONEHOOKSWITCHMODE_MICSPEAKER : 0u);
    EXPECT_EQ(s->dwHandsetVolume, phase3 ? 0x8000u : 0u);
    EXPECT_EQ(s->dwSpeakerGain, phase3 ? 0x7FFFu : 0u);
    EXPECT_EQ(s->dwDisplaySize, c.display ? 25u : 0u);
    if (c.display) {
      EXPECT_EQ(s->dwDisplayOffset, 104u);
      EXPECT_EQ(std::string(b.At<char>(s->dwDisplayOffset)), "Anna 3001               ");
    }
    EXPECT_EQ(s->dwLampModesSize, c.lamps ? 996u : 0u);
    if (c.lamps) {
      std::vector<DWORD> lamps(249);
      // The lamp modes start behind the 25 display bytes, at 104 + 25 = 129, which is not aligned
      // for a DWORD. Copying them out avoids a misaligned read.
      std::memcpy(lamps.data(), b.bytes.data() + s->dwLampModesOffset, 996);
      EXPECT_EQ(lamps[0], PHONELAMPMODE_DUMMY);
      // The entries 17 and 18 are the two sides of a border: 0 to 17 are dummies, and the lamps
      // from 18 on are unknown.
      EXPECT_EQ(lamps[17], PHONELAMPMODE_DUMMY);
      EXPECT_EQ(lamps[18], PHONELAMPMODE_UNKNOWN);
      EXPECT_EQ(lamps[248], PHONELAMPMODE_UNKNOWN);
    }
    EXPECT_EQ(s->dwDevSpecificSize, c.devSpecific ? 4u : 0u);
  }
  dadi32Config.dwSystem = 2;
  EXPECT_EQ(0, TSPI_phoneClose(hd));
}

TEST_F(PhoneDevicesTest, GetStatusRefreshesTheConnection) {
  const HDRVPHONE hd = Open();
  PHONE_STRUCTURE* phone = provider.apPhone[kStation];
  StatusBuffer b(104);
  // Outside mode 2, reading the status brings the connection up to date with the line and reports
  // each change, so two reads give a disconnect and a connect.
  line_->bInService = 0;
  g_messages.clear();
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwStatusFlags, 0u);
  line_->bInService = 1;
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(PhoneStates(), (std::vector<DWORD>{PHONESTATE_DISCONNECTED, PHONESTATE_CONNECTED}));

  // Mode 2: the flags follow the link and the queries, without messages.
  dadi32Config.dwEstablishCSTAMode = 2;
  g_messages.clear();
  // Sets up a phone with a mask and unfinished queries by hand, as if a query were still out. That
  // combination is what the status shows as suspended.
  phone->dwButtonModes = PHONEBUTTONMODE_CALL;
  phone->bInitialPhoneQueryCompleted = 0;
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED | PHONESTATUSFLAGS_SUSPENDED);
  phone->bInitialPhoneQueryCompleted = 1;
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  SetSwitchesConnected(false);
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwStatusFlags, 0u);
  EXPECT_TRUE(PhoneStates().empty());
  SetSwitchesConnected(true);
  phone->dwButtonModes = 0;
  EXPECT_EQ(0, TSPI_phoneClose(hd));
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetStatus(nullptr, b.status()));
}

TEST_F(PhoneDevicesTest, GetStatusOfAnExtendedServicesPhoneReportsItsSwitchLink) {
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  provider.adwDeviceIDExtServicesPhone[1] = 41;
  HDRVPHONE hd = nullptr;
  ASSERT_EQ(0, TSPI_phoneOpen(41, kHtPhone, &hd, TAPI_VERSION2_2, &RecordPhoneEvent));
  // The slot number is the switch number: slot 1 exists with two nodes, but not with one, where
  // the call fails and logs event 1006. The status is just the fixed 104 bytes, although the
  // buffer offers 200.
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 2;
  StatusBuffer b(200);
  ASSERT_EQ(0, TSPI_phoneGetStatus(hd, b.status()));
  EXPECT_EQ(b.status()->dwNeededSize, 104u);
  EXPECT_EQ(b.status()->dwUsedSize, 104u);
  EXPECT_EQ(b.status()->dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  dadi32Config.dwNumNodes = 1;
  platform::EventLogCapture log;
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetStatus(hd, b.status()));
  ASSERT_FALSE(log.Records().empty());
  EXPECT_EQ(log.Records().back().id, 1006u);
}

// The two plain classes answer for all kinds. The neutral classes answer only for a station with
// the matching flag and never for an extended services phone. Class names are compared with their
// case, so TAPI/PHONE finds no device.
TEST_F(PhoneDevicesTest, GetIDAnswersEachDeviceClassByTheKindOfPhone) {
  provider.adwDeviceIDLine[kStation] = 7;
  provider.adwDeviceIDExtServicesPhone[0] = 40;
  provider.adwDeviceIDExtServicesLine[0] = 30;
  enum Kind { kPlain, kFree, kAssigned, kExt };
  const LONG no = PHONEERR_NODEVICE;
  struct Case {
    const char16_t* deviceClass;
    LONG result[4];
    DWORD id[4];
  } cases[] = {
      {u"tapi/phone", {0, 0, 0, 0}, {kPhoneDevice, kPhoneDevice, kPhoneDevice, 40}},
      {u"tapi/line", {0, 0, 0, 0}, {7, 7, 7, 30}},
      {u"tapi/line/neutral/free", {no, 0, no, no}, {0, 7, 0, 0}},
      {u"tapi/phone/neutral/free", {no, 0, no, no}, {0, kPhoneDevice, 0, 0}},
      {u"tapi/line/neutral/assigned", {no, no, 0, no}, {0, 0, 7, 0}},
      {u"tapi/phone/neutral/assigned", {no, no, 0, no}, {0, 0, kPhoneDevice, 0}},
      {u"TAPI/PHONE", {no, no, no, no}, {}},
      {u"comm/datamodem", {no, no, no, no}, {}},
      {u"", {no, no, no, no}, {}},
  };
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  HDRVPHONE ext = nullptr;
  ASSERT_EQ(0, TSPI_phoneOpen(40, kHtPhone, &ext, TAPI_VERSION2_2, &RecordPhoneEvent));
  OpenPhone();  // the record of the station's phone; its flags make the kind
  const DWORD flags[] = {0, STATIONFLAG_NEUTRAL, STATIONFLAG_NEUTRAL_ASSIGNED, 0};
  for (const Case& c : cases) {
    for (int kind = kPlain; kind <= kExt; ++kind) {
      SCOPED_TRACE(::testing::Message() << platform::WideToAnsi(c.deviceClass) << ", kind " << kind);
      // The flags are changed under an existing record, since TSPI_phoneGetID reads them at each
      // call. They have no effect on the extension phone, which is found by its own slot.
      provider.adwStationFlags[kStation] = flags[kind];
      // 24 bytes of VARSTRING and a 4-byte device ID make 28, followed by 16 guard bytes.
      std::vector<BYTE> bytes(28 + 16, 0xEE);
      auto* v = reinterpret_cast<VARSTRING*>(bytes.data());
      std::memset(v, 0, 24);
      v->dwTotalSize = 28;
      const HDRVPHONE hd = kind == kExt ? ext : reinterpret_cast<HDRVPHONE>(phone_);
      EXPECT_EQ(c.result[kind], TSPI_phoneGetID(hd, v, c.deviceClass, nullptr));
      for (std::size_t k = 28; k < bytes.size(); ++k) ASSERT_EQ(bytes[k], 0xEE) << k;
      if (c.result[kind] != 0) {
        EXPECT_EQ(v->dwNeededSize, 0u);
        continue;
      }
      EXPECT_EQ(v->dwNeededSize, 28u);
      EXPECT_EQ(v->dwUsedSize, 28u);
      EXPECT_EQ(v->dwStringFormat, STRINGFORMAT_BINARY);
      EXPECT_EQ(v->dwStringSize, 4u);
      EXPECT_EQ(v->dwStringOffset, 24u);
      DWORD id = 0;
      std::memcpy(&id, bytes.data() + 24, 4);
      EXPECT_EQ(id, c.id[kind]);
    }
  }
}

TEST_F(PhoneDevicesTest, GetIDRefusesBadHandlesBuffersAndClassNames) {
  OpenPhone();
  const auto hd = reinterpret_cast<HDRVPHONE>(phone_);
  VARSTRING v{};
  v.dwTotalSize = 24;
  // A buffer of the fixed part only: the needed size and nothing else.
  EXPECT_EQ(0, TSPI_phoneGetID(hd, &v, u"tapi/phone", nullptr));
  EXPECT_EQ(v.dwNeededSize, 28u);
  EXPECT_EQ(v.dwUsedSize, 0u);
  EXPECT_EQ(v.dwStringSize, 0u);
  v = VARSTRING{};
  v.dwTotalSize = 20;
  EXPECT_EQ(PHONEERR_STRUCTURETOOSMALL, TSPI_phoneGetID(hd, &v, u"tapi/phone", nullptr));
  // Large enough again, so that the refusals below come from the handle and not from the size.
  v.dwTotalSize = 24;
  EXPECT_EQ(PHONEERR_INVALPHONEHANDLE, TSPI_phoneGetID(nullptr, &v, u"tapi/phone", nullptr));
  // A valid address is not enough: the line's record is not in the phone table, so it is refused
  // as a handle.
  EXPECT_EQ(PHONEERR_INVALPHONEHANDLE,
            TSPI_phoneGetID(reinterpret_cast<HDRVPHONE>(line_), &v, u"tapi/phone", nullptr));
  // 39 characters are the most that a class name may have. One more is refused outright, while 39
  // are accepted and compared, and then simply match no class.
  const std::u16string tooLong(40, u'a');
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetID(hd, &v, tooLong.c_str(), nullptr));
  const std::u16string longest(39, u'a');
  EXPECT_EQ(PHONEERR_NODEVICE, TSPI_phoneGetID(hd, &v, longest.c_str(), nullptr));
}

TEST_F(PhoneDevicesTest, IconAndConfigurationDialogAlwaysSucceed) {
  // A value other than null, so the check below proves that the call itself wrote the null icon.
  HICON icon = reinterpret_cast<HICON>(0x1);
  EXPECT_EQ(0, TSPI_phoneGetIcon(12345, u"tapi/phone", &icon));
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(0, TSPI_phoneConfigDialog(12345, nullptr, u"tapi/phone"));
}

}  // namespace
}  // namespace revi3de::testing
