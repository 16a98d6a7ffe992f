// The phone control exports against the engine: the display row and its invokes, the hookswitch
// write's device sets and modes, volume and gain, lamps, button descriptions and data blocks,
// the preconditions and refusals, and the completion of the requests that send two invokes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/tspi/phone_control.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_set_display.h"
#include "csta/asn1/csta_set_lamp_mode.h"
#include "csta/asn1/csta_set_microphone_mute.h"
#include "csta/asn1/csta_set_speaker_mute.h"
#include "csta/asn1/csta_set_speaker_volume.h"
#include "csta/asn1/csta_shared_elements.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"
#include "platform/text.h"

namespace revi3de::testing {
namespace {

using namespace CSTA3V6;

// Accepted asynchronous calls return their request id, and TAPI error codes are negative as a
// LONG, so a positive result means "accepted". Tests that need a second request use kRequest + 1
// or + 2 to tell the completions apart.
constexpr DWORD kRequest = 0x4711;

// Fixture for one station with an open line and an open, connected phone. A test calls an export,
// finds the invokes it caused in g_sent, feeds answers back with Answer or Fail, and then reads
// g_completions and g_messages. These globals and the invoke ID table outlast a single call, so a
// test that loops over cases has to clear them between rows.
class PhoneControlTest : public CallControlTest {
 protected:
  // The base set-up has to come first, and OpenPhone before the flags, because phone_ is
  // dereferenced here. Without the connected flag, display, hookswitch, volume, gain and lamp
  // writes are refused with PHONEERR_INVALPHONESTATE.
  void SetUp() override {
    CallControlTest::SetUp();
    OpenPhone();
    phone_->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
  }
  // Undoes the changes to globals that the base class need not know of: the member lookup, the
  // station's group number and the extra phones. The base tear-down runs last, after the provider
  // has lost its pointers to the extra phones.
  void TearDown() override {
    pfnFindAllGroupMembers = savedMembers_;
    provider.aszGroupCallNumber[kStation][0] = '\0';
    for (PHONE_STRUCTURE* extra : extra_) {
      // The slot is found by its pointer, since extra_ does not record station numbers. It is
      // emptied before LocalFree so that the provider never holds a freed phone.
      for (DWORD k = 0; k < MAX_STATIONS; ++k) {
        if (provider.apPhone[k] == extra) provider.apPhone[k] = nullptr;
      }
      LocalFree(extra);
    }
    CallControlTest::TearDown();
  }
  // The driver handle of a phone is the address of its structure.
  HDRVPHONE hd() const { return reinterpret_cast<HDRVPHONE>(phone_); }
  // Feeds a message to the engine as if the switch had sent it. The engine lock is held for the
  // whole dispatch and released on return.
  static void Dispatch(const CSTAMsg& message) {
    EngineLock lock;
    C3_DispatchCsta3Message(message, 0);
  }
  // Here k is the position in g_sent, not an invoke ID. The answer takes its invoke ID and
  // operation from that record, so after g_sent.clear() the earlier invokes can no longer be
  // answered and counting starts again at 0.
  static void Answer(std::size_t k) { Dispatch(Result(g_sent[k].ulReqId, g_sent[k].operation)); }
  // An error answer is matched by invoke ID alone, so unlike Answer it needs no operation.
  static void Fail(std::size_t k) { Dispatch(Failure(g_sent[k].ulReqId)); }
  static std::vector<int32_t> Operations() {
    std::vector<int32_t> out;
    for (const Sent& s : g_sent) out.push_back(s.operation);
    return out;
  }
  // Takes exactly 24 bytes without looking for a terminator, so a blank row compares equal to 24
  // spaces and not to an empty string.
  std::string Display() const { return std::string(phone_->szDisplay, 24); }
  // Opens the phone of another station with an application's text on its display.
  void OpenPhoneWithText(DWORD k) {
    auto* p = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
    InitPhoneStructure(p, k);
    // The flag is what makes this phone count towards the display limit. No text is stored and no
    // invoke is sent.
    p->bDisplayInUse = 1;
    provider.apPhone[k] = p;
    // The fixture owns the structure from here on; TearDown frees whatever is still in extra_.
    extra_.push_back(p);
  }
  std::vector<PHONE_STRUCTURE*> extra_;
  // Saved when the fixture object is built, which is before any test body can replace the pointer.
  // GoogleTest builds a new fixture for each test.
  std::vector<std::string> (*savedMembers_)(LPCSTR) = pfnFindAllGroupMembers;
};

// The line is checked before the phone: a closed or out-of-service line gives RESOURCEUNAVAIL, and
// only then does the phone's state count. Suspension splits the writes: display and lamp still go
// out, while hookswitch, volume and gain are refused.
TEST_F(PhoneControlTest, WritesNeedAnOpenLineInServiceAndAConnectedPhone) {
  struct Case {
    const char* name;
    bool lineOpen, inService;
    DWORD flags;
    LONG display, hookswitch, volume, gain, lamp;
  } cases[] = {
      {"line closed", false, false, PHONESTATUSFLAGS_CONNECTED, PHONEERR_RESOURCEUNAVAIL,
       PHONEERR_RESOURCEUNAVAIL, PHONEERR_RESOURCEUNAVAIL, PHONEERR_RESOURCEUNAVAIL,
       PHONEERR_RESOURCEUNAVAIL},
      {"out of service", true, false, PHONESTATUSFLAGS_CONNECTED, PHONEERR_RESOURCEUNAVAIL,
       PHONEERR_RESOURCEUNAVAIL, PHONEERR_RESOURCEUNAVAIL, PHONEERR_RESOURCEUNAVAIL,
       PHONEERR_RESOURCEUNAVAIL},
      {"disconnected", true, true, 0, PHONEERR_INVALPHONESTATE, PHONEERR_INVALPHONESTATE,
       PHONEERR_INVALPHONESTATE, PHONEERR_INVALPHONESTATE, PHONEERR_INVALPHONESTATE},
      {"suspended", true, true, PHONESTATUSFLAGS_CONNECTED | PHONESTATUSFLAGS_SUSPENDED,
       static_cast<LONG>(kRequest), PHONEERR_INVALPHONESTATE, PHONEERR_INVALPHONESTATE,
       PHONEERR_INVALPHONESTATE, static_cast<LONG>(kRequest)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the provider's slot is emptied to play a closed line. The structure behind line_ stays
    // allocated, so setting bInService is valid in every row.
    provider.apLine[kStation] = c.lineOpen ? line_ : nullptr;
    line_->bInService = c.inService ? 1 : 0;
    phone_->dwStatusFlags = c.flags;
    g_sent.clear();
    EXPECT_EQ(c.display, TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "abc", 3));
    EXPECT_EQ(c.hookswitch, TSPI_phoneSetHookSwitch(kRequest, hd(), 1, PHONEHOOKSWITCHMODE_MICSPEAKER));
    EXPECT_EQ(c.volume, TSPI_phoneSetVolume(kRequest, hd(), 1, 100));
    EXPECT_EQ(c.gain, TSPI_phoneSetGain(kRequest, hd(), 1, 1));
    EXPECT_EQ(c.lamp, TSPI_phoneSetLamp(kRequest, hd(), 20, PHONELAMPMODE_STEADY));
    // Each accepted write here sends one invoke. For the suspended phone that makes 1 + 1 = 2, and
    // for the other rows 0, which also shows that a refusal sends nothing.
    const std::size_t accepted = (c.display > 0) + (c.lamp > 0);
    EXPECT_EQ(g_sent.size(), accepted);
    // Accepted writes leave entries waiting for an answer that this loop never gives, so they are
    // dropped before the next row.
    ResetWholeInvokeIDtable();
  }
  // Leaves the slot filled whichever row comes last in the table.
  provider.apLine[kStation] = line_;
}

// Two refusals are told apart: a handle that matches no phone gives OPERATIONFAILED, while the
// extended services phone is known but has none of these functions and gives OPERATIONUNAVAIL.
TEST_F(PhoneControlTest, HandlesThatNameNoStationPhoneAreRefused) {
  DWORD value = 0;
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetHookSwitch(nullptr, &value));
  // The address of a local variable is readable memory but belongs to no phone, and it gets the
  // same answer as null.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneGetHookSwitch(reinterpret_cast<HDRVPHONE>(&value), &value));
  auto* ext = static_cast<EXT_SERVICES_PHONE*>(AllocZeroed(sizeof(EXT_SERVICES_PHONE)));
  provider.apExtServicesPhone[0] = ext;
  // The extended services phone is set up with both its table slot and this flag. Both are taken
  // back before the structure is freed.
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  const auto hdExt = reinterpret_cast<HDRVPHONE>(ext);
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetHookSwitch(hdExt, &value));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneSetDisplay(kRequest, hdExt, 0, 0, "a", 1));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetData(hdExt, 0, &value, 4));
  ProviderStartup().bExtendedServicesAvailable = FALSE;
  provider.apExtServicesPhone[0] = nullptr;
  LocalFree(ext);
  EXPECT_TRUE(g_sent.empty());
}

// A write always lands at the start of the row, whatever valid column is given. "hello" at column
// 10 replaces bytes 0 to 4 and leaves "FGHIJKLMNOPQRSTUVWX" from the earlier text.
TEST_F(PhoneControlTest, DisplayWriteKeepsTheRestOfTheRowAndIgnoresTheColumn) {
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(static_cast<LONG>(kRequest),
            TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, full.c_str(), 24));
  ASSERT_EQ(static_cast<LONG>(kRequest + 1),
            TSPI_phoneSetDisplay(kRequest + 1, hd(), 0, 10, "hello", 5));
  EXPECT_EQ(Display(), "helloFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(phone_->bDisplayInUse, 1u);

  // The 0xEE fill shows how far the call writes: the byte at offset 49, the first one past the
  // used size, must still hold it.
  std::vector<BYTE> buffer(100, 0xEE);
  auto* display = reinterpret_cast<VARSTRING*>(buffer.data());
  display->dwTotalSize = 100;
  ASSERT_EQ(0, TSPI_phoneGetDisplay(hd(), display));
  // The fixed part of VARSTRING is six DWORDs, 24 bytes. With 24 characters and the terminator
  // that makes 24 + 25 = 49.
  EXPECT_EQ(display->dwNeededSize, 49u);
  EXPECT_EQ(display->dwUsedSize, 49u);
  EXPECT_EQ(display->dwStringFormat, STRINGFORMAT_ASCII);
  EXPECT_EQ(display->dwStringSize, 25u);
  EXPECT_EQ(display->dwStringOffset, 24u);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data() + 24), "helloFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(buffer[49], 0xEE);

  // A text of more than 24 bytes is cut in the buffer and on the wire.
  g_sent.clear();
  const std::string longer = full + "YZ";
  // Column 23 is the last one accepted, and it does not shorten the text: the first 24 of the 26
  // bytes are used, not just one.
  ASSERT_EQ(static_cast<LONG>(kRequest + 2),
            TSPI_phoneSetDisplay(kRequest + 2, hd(), 0, 23, longer.c_str(), 26));
  ASSERT_EQ(g_sent.size(), 1u);
  // The decoded argument is looked at through this message, so the holder has to outlive the
  // pointer.
  CSTAMsg holder;
  const auto* arg = ArgumentOf<SetDisplayArgument>(g_sent[0], &holder);
  ASSERT_NE(arg, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(arg->contentsOfDisplay.data),
                        arg->contentsOfDisplay.length),
            full);
  EXPECT_TRUE(g_sent[0].Holds("3001"));
  // The invoke ID is the index into the table. The entry links the switch's later answer to the
  // TAPI request and marks it as a phone request rather than a line request.
  const INVOKEIDTABLE_ENTRY& entry = provider.InvokeIDtable[g_sent[0].ulReqId];
  EXPECT_EQ(entry.operation_value, 274);
  EXPECT_EQ(entry.dwRequestID, kRequest + 2);
  EXPECT_EQ(entry.dwRequestedFeature, REQUESTED_FEATURE_FASTDATA_PHONE);
  EXPECT_EQ(entry.bPhone, 1u);

  // A small VARSTRING learns the size it needs and nothing else.
  VARSTRING small{};
  // Just the 24 fixed bytes, so there is no room for text. The call still returns 0, and the
  // caller sees from dwNeededSize being above dwTotalSize that it must ask again with a larger
  // buffer.
  small.dwTotalSize = sizeof small;
  ASSERT_EQ(0, TSPI_phoneGetDisplay(hd(), &small));
  EXPECT_EQ(small.dwNeededSize, 49u);
  EXPECT_EQ(small.dwUsedSize, 0u);
}

// The phone has the single row 0 with columns 0 to 23. An empty text needs a null pointer together
// with size 0, which is the clear request; a null pointer with a size, or a text with size 0, is
// refused.
TEST_F(PhoneControlTest, DisplayArgumentsOutOfRangeAreRefused) {
  struct Case {
    DWORD row, column;
    const char* text;
    DWORD size;
  } cases[] = {{1, 0, "a", 1}, {0, 24, "a", 1}, {0, 0, "a", 0}, {0, 0, nullptr, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(PHONEERR_INVALPARAM,
              TSPI_phoneSetDisplay(kRequest, hd(), c.row, c.column, c.text, c.size));
  }
  EXPECT_TRUE(g_sent.empty());
  // The arguments are checked before any state changes, so a refused write does not make the phone
  // count as showing text.
  EXPECT_EQ(phone_->bDisplayInUse, 0u);
}

TEST_F(PhoneControlTest, ClearingTheDisplaySendsTheClearOctetAndBlanksTheRow) {
  // Puts text on the row first, so that the blanks and the cleared flag can only come from the
  // second call.
  ASSERT_GT(TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "text", 4), 0);
  g_sent.clear();
  ASSERT_EQ(static_cast<LONG>(kRequest + 1),
            TSPI_phoneSetDisplay(kRequest + 1, hd(), 0, 0, nullptr, 0));
  EXPECT_EQ(Display(), std::string(24, ' '));
  EXPECT_EQ(phone_->bDisplayInUse, 0u);
  ASSERT_EQ(g_sent.size(), 1u);
  CSTAMsg holder;
  const auto* arg = ArgumentOf<SetDisplayArgument>(g_sent[0], &holder);
  ASSERT_NE(arg, nullptr);
  // The switch is told to clear with one control octet. Neither an empty string nor 24 blanks goes
  // on the wire, although the local row is filled with blanks.
  ASSERT_EQ(arg->contentsOfDisplay.length, 1u);
  EXPECT_EQ(arg->contentsOfDisplay.data[0], 0x7F);
  // The result completes the request and reports the display.
  Answer(0);
  // The first write was never answered and stays pending. The single completion, carrying kRequest
  // + 1, shows that answers are matched by invoke ID and not by order.
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, kRequest + 1);
  EXPECT_EQ(g_completions[0].result, 0);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back().p1, PHONESTATE_DISPLAY);
}

// The local row is changed when the write is accepted, before the switch has answered. On an error
// the text is not known to be shown, so the row becomes blank; the content from before the write
// is not brought back.
TEST_F(PhoneControlTest, AFailedDisplayWriteFailsTheRequestAndBlanksTheRow) {
  ASSERT_GT(TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "text", 4), 0);
  Fail(0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, PHONEERR_OPERATIONFAILED);
  EXPECT_EQ(Display(), std::string(24, ' '));
}

TEST_F(PhoneControlTest, OnAPhase2SwitchTheDisplayChangesAndTheRequestCompletesAtOnce) {
  // This value selects a Phase 2 switch. No invoke is sent, so no answer could complete the
  // request later, and the export has to complete it itself.
  dadi32Config.dwSystem = 1;
  ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "P2", 2));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(Display().substr(0, 2), "P2");
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, kRequest);
  EXPECT_EQ(g_completions[0].result, 0);
  // The rest needs a Phase 3 switch, once the line checks have passed.
  DWORD value = 0;
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneSetLamp(kRequest, hd(), 1, PHONELAMPMODE_OFF));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneSetVolume(kRequest, hd(), 1, 1));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneSetGain(kRequest, hd(), 1, 1));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneSetHookSwitch(kRequest, hd(), 2, 1));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetHookSwitch(hd(), &value));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetVolume(hd(), 1, &value));
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetGain(hd(), 1, &value));
  PHONEBUTTONINFO info{};
  info.dwTotalSize = sizeof info;
  EXPECT_EQ(PHONEERR_OPERATIONUNAVAIL, TSPI_phoneGetButtonInfo(hd(), 1, &info));
  // The button id is checked before the switch type: 249 is out of range and gets its own error,
  // while the valid id 1 gets OPERATIONUNAVAIL.
  EXPECT_EQ(PHONEERR_INVALBUTTONLAMPID, TSPI_phoneGetButtonInfo(hd(), 249, &info));
  EXPECT_TRUE(g_sent.empty());
  // Data works on any switch.
  EXPECT_EQ(0, TSPI_phoneGetData(hd(), 0, &value, sizeof value));
}

// The limit is 50 devices for port 9 and 25 for the other ports used here, and the writing phone
// counts too. On port 1, 24 others make 25, which is still allowed; 25 others make 26, which
// warns.
TEST_F(PhoneControlTest, TheDisplayLimitWarnsByLinkTypeAndNeverRefuses) {
  struct Case {
    DWORD port;
    DWORD othersWithText;
    bool warns;
  } cases[] = {{1, 24, false}, {1, 25, true}, {0, 25, true}, {9, 49, false}, {9, 50, true}};
  // The largest row opens 50 extra phones in slots 2 to 51, so the station count has to reach
  // beyond them.
  dadi32Config.dwNumStations = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " " + std::to_string(c.othersWithText));
    dadi32Config.dwPort = c.port;
    for (DWORD k = 0; k < c.othersWithText; ++k) OpenPhoneWithText(k + 2);
    platform::EventLogCapture capture;
    // The request is accepted in every row, with or without a warning.
    EXPECT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "abcdef", 6));
    std::vector<platform::EventRecord> warnings;
    for (const platform::EventRecord& r : capture.Records()) {
      // Other events may be logged during the call, so only this id is counted.
      if (r.id == 2005) warnings.push_back(r);
    }
    if (c.warns) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].category, 15);
      const DWORD limit = c.port == 9 ? 50 : 25;
      EXPECT_NE(warnings[0].text.find(std::to_string(limit) + " devices allowed, " +
                                      std::to_string(c.othersWithText + 1) +
                                      " devices currently used, iPhone = 1"),
                std::string::npos)
          << warnings[0].text;
      // The record's data is the text of the refused-by-nobody write itself, six bytes without a
      // terminator.
      EXPECT_EQ(warnings[0].data, (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e', 'f'}));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(g_sent.size(), 1u);
    g_sent.clear();
    // The extra phones have to go after each row, or their texts would add to the next row's
    // count.
    for (PHONE_STRUCTURE* extra : extra_) {
      for (DWORD k = 0; k < MAX_STATIONS; ++k) {
        if (provider.apPhone[k] == extra) provider.apPhone[k] = nullptr;
      }
      LocalFree(extra);
    }
    // Emptied because the pointers are now freed; otherwise TearDown would free them a second
    // time.
    extra_.clear();
    ResetWholeInvokeIDtable();
  }
}

// The member displays are written first and the station's own last. Only the own write carries the
// TAPI request, so however the members answer, the application sees one completion.
TEST_F(PhoneControlTest, AGroupStationWritesEveryMembersDisplayAndCompletesByItsOwn) {
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 2;
  FakeNumberDirectory directory;
  FakeNumberDirectory::NameNodes();
  directory.groups["700"] = 1;
  std::strcpy(provider.aszGroupCallNumber[kStation], "700");
  // A lambda without captures converts to the plain function pointer the engine calls. TearDown
  // puts the saved pointer back.
  pfnFindAllGroupMembers = [](LPCSTR group) {
    return std::string(group) == "700" ? std::vector<std::string>{"3101", "3102"}
                                       : std::vector<std::string>{};
  };
  ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetDisplay(kRequest, hd(), 0, 0, "grp", 3));
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_TRUE(g_sent[0].Holds("3101"));
  EXPECT_TRUE(g_sent[1].Holds("3102"));
  EXPECT_TRUE(g_sent[2].Holds("3001"));
  // Request id 0 marks an invoke that no application waits for. Its answer updates the phone but
  // completes nothing.
  EXPECT_EQ(provider.InvokeIDtable[g_sent[0].ulReqId].dwRequestID, 0u);
  EXPECT_EQ(provider.InvokeIDtable[g_sent[1].ulReqId].dwRequestID, 0u);
  EXPECT_EQ(provider.InvokeIDtable[g_sent[2].ulReqId].dwRequestID, kRequest);
  for (std::size_t k = 0; k < 3; ++k) Answer(k);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, kRequest);
  int displays = 0;
  // Adds 1 for each phone message that reports the display. Member answers are reported as well,
  // although they complete no request.
  for (const Message& m : g_messages) displays += m.phone && m.p1 == PHONESTATE_DISPLAY;
  EXPECT_EQ(displays, 3);  // once per setDisplay result

  // A group the directory does not map to a switch: the station's own display only.
  directory.groups.clear();
  g_sent.clear();
  ASSERT_GT(TSPI_phoneSetDisplay(kRequest + 1, hd(), 0, 0, "own", 3), 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_TRUE(g_sent[0].Holds("3001"));
}

// Operation 281 mutes the speaker and 279 the microphone, and each mute is on when the mode lacks
// that part. Device set 2 sends both: mode MIC gives speaker mute on, microphone mute off. Sets 1,
// 3 and 7 send only the microphone mute in these rows, so SPEAKER gives a single 279 with mute on.
// The rows for sets 4 and 5 refuse modes without the speaker, and 0 and 8 are no valid device
// sets.
TEST_F(PhoneControlTest, HookswitchWriteSendsTheMutesOfItsDeviceSetAndMode) {
  struct Case {
    DWORD devices, mode;
    LONG result;
    std::vector<std::pair<int32_t, bool>> invokes;  // operation and mute
  } cases[] = {
      {2, PHONEHOOKSWITCHMODE_ONHOOK, 0, {{281, true}, {279, true}}},
      {2, PHONEHOOKSWITCHMODE_MIC, 0, {{281, true}, {279, false}}},
      {2, PHONEHOOKSWITCHMODE_SPEAKER, 0, {{281, false}, {279, true}}},
      {2, PHONEHOOKSWITCHMODE_MICSPEAKER, 0, {{281, false}, {279, false}}},
      {2, PHONEHOOKSWITCHMODE_UNKNOWN, PHONEERR_INVALHOOKSWITCHMODE, {}},
      {3, PHONEHOOKSWITCHMODE_SPEAKER, 0, {{279, true}}},
      {1, PHONEHOOKSWITCHMODE_MICSPEAKER, 0, {{279, false}}},
      {7, PHONEHOOKSWITCHMODE_SPEAKER, 0, {{279, true}}},
      {4, PHONEHOOKSWITCHMODE_ONHOOK, PHONEERR_INVALHOOKSWITCHMODE, {}},
      {5, PHONEHOOKSWITCHMODE_MIC, PHONEERR_INVALHOOKSWITCHMODE, {}},
      {0, PHONEHOOKSWITCHMODE_SPEAKER, PHONEERR_INVALHOOKSWITCHDEV, {}},
      {8, PHONEHOOKSWITCHMODE_SPEAKER, PHONEERR_INVALHOOKSWITCHDEV, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.devices) + "/" + std::to_string(c.mode));
    g_sent.clear();
    ResetWholeInvokeIDtable();
    // A result of 0 in the table stands for "accepted", which the export reports by returning the
    // request id.
    const LONG expected = c.result == 0 ? static_cast<LONG>(kRequest) : c.result;
    EXPECT_EQ(expected, TSPI_phoneSetHookSwitch(kRequest, hd(), c.devices, c.mode));
    // Has to be an ASSERT, since the loop below indexes g_sent by the expected invokes.
    ASSERT_EQ(g_sent.size(), c.invokes.size());
    for (std::size_t k = 0; k < c.invokes.size(); ++k) {
      EXPECT_EQ(g_sent[k].operation, c.invokes[k].first);
      CSTAMsg holder;
      bool mute = false;
      if (c.invokes[k].first == 281) {
        const auto* a = ArgumentOf<SetSpeakerMuteArgument>(g_sent[k], &holder);
        ASSERT_NE(a, nullptr);
        mute = a->speakerMuteOn;
        EXPECT_EQ(a->auditoryApparatus.length, 1u);
      } else {
        const auto* a = ArgumentOf<SetMicrophoneMuteArgument>(g_sent[k], &holder);
        ASSERT_NE(a, nullptr);
        mute = a->microphoneMuteOn;
      }
      EXPECT_EQ(mute, c.invokes[k].second);
      // Both invokes of a pair carry the request.
      EXPECT_EQ(provider.InvokeIDtable[g_sent[k].ulReqId].dwRequestID, kRequest);
    }
  }
}

// The result is a bit set: 1 for the handset, 2 for the speaker, 4 for the headset. With the
// handset on hook and the other two off hook it is 2 + 4 = 6. A mode of UNKNOWN does not count as
// off hook, so the second row gives 1.
TEST_F(PhoneControlTest, HookswitchReadCountsTheDevicesOffHook) {
  struct Case {
    DWORD handset, headset, speaker, devices;
  } cases[] = {
      {PHONEHOOKSWITCHMODE_ONHOOK, PHONEHOOKSWITCHMODE_ONHOOK, PHONEHOOKSWITCHMODE_ONHOOK, 0},
      {PHONEHOOKSWITCHMODE_MICSPEAKER, PHONEHOOKSWITCHMODE_UNKNOWN, PHONEHOOKSWITCHMODE_ONHOOK, 1},
      {PHONEHOOKSWITCHMODE_ONHOOK, PHONEHOOKSWITCHMODE_MIC, PHONEHOOKSWITCHMODE_SPEAKER, 6},
      {PHONEHOOKSWITCHMODE_MIC, PHONEHOOKSWITCHMODE_MIC, PHONEHOOKSWITCHMODE_MIC, 7},
  };
  for (const Case& c : cases) {
    phone_->dwHandsetHookSwitchMode = c.handset;
    phone_->dwHeadsetHookSwitchMode = c.headset;
    phone_->dwSpeakerHookSwitchMode = c.speaker;
    // Starts at a value no device set can have, so the 0 of the first row must have been written
    // by the call.
    DWORD devices = 99;
    ASSERT_EQ(0, TSPI_phoneGetHookSwitch(hd(), &devices));
    EXPECT_EQ(devices, c.devices);
  }
}

// The TAPI range 0 to 0xFFFF is mapped to 1 to 100. A step is 65536 / 100 = 655.36 wide, so 655
// still gives 1 and 656 gives 2. Handset and headset share one volume: a write to either stores
// both, and a write to the speaker leaves them alone.
TEST_F(PhoneControlTest, VolumeWriteStoresTheVolumeAndSendsTwoInvokesOfTheConvertedValue) {
  struct Case {
    DWORD device, volume;
    int volAbs;
    BYTE first, second;
    DWORD handset, speaker, headset;
  } cases[] = {
      {PHONEHOOKSWITCHDEV_HANDSET, 0, 1, 0x00, 0x01, 0, 7, 0},
      {PHONEHOOKSWITCHDEV_HEADSET, 655, 1, 0x00, 0x01, 655, 7, 655},
      {PHONEHOOKSWITCHDEV_HANDSET, 656, 2, 0x00, 0x01, 656, 7, 656},
      {PHONEHOOKSWITCHDEV_SPEAKER, 0xFFFF, 100, 0x02, 0x03, 5, 0xFFFF, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    g_sent.clear();
    ResetWholeInvokeIDtable();
    // Different start values, 5 and 7, show which fields a write leaves untouched.
    phone_->dwHandsetVolume = phone_->dwHeadsetVolume = 5;
    phone_->dwSpeakerVolume = 7;
    ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetVolume(kRequest, hd(), c.device, c.volume));
    EXPECT_EQ(phone_->dwHandsetVolume, c.handset);
    EXPECT_EQ(phone_->dwSpeakerVolume, c.speaker);
    EXPECT_EQ(phone_->dwHeadsetVolume, c.headset);
    ASSERT_EQ(g_sent.size(), 2u);
    // One volume write addresses two apparatus octets, 0 and 1 for handset or headset and 2 and 3
    // for the speaker, both with the same volume.
    const BYTE octets[2] = {c.first, c.second};
    // The two invokes of a request share the request id, so the requested feature is what tells
    // their table entries apart.
    const DWORD features[2] = {0x1000, 0x800};
    for (int k = 0; k < 2; ++k) {
      CSTAMsg holder;
      const auto* a = ArgumentOf<SetSpeakerVolumeArgument>(g_sent[k], &holder);
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->auditoryApparatus.length, 1u);
      EXPECT_EQ(a->auditoryApparatus.data[0], octets[k]);
      ASSERT_NE(a->speakerVolume, nullptr);
      // The volume is a choice type; the getter gives null when another alternative is set.
      ASSERT_NE(a->speakerVolume->get_volAbs(), nullptr);
      EXPECT_EQ(static_cast<int>(*a->speakerVolume->get_volAbs()), c.volAbs);
      const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[g_sent[k].ulReqId];
      EXPECT_EQ(e.dwRequestedFeature, features[k]);
      EXPECT_EQ(e.dwRequestID, kRequest);
    }
  }
  // The value 3 combines handset and speaker. Volume calls take exactly one device, both for
  // writing and for reading.
  EXPECT_EQ(PHONEERR_INVALHOOKSWITCHDEV, TSPI_phoneSetVolume(kRequest, hd(), 3, 1));
  DWORD value = 0;
  EXPECT_EQ(PHONEERR_INVALHOOKSWITCHDEV, TSPI_phoneGetVolume(hd(), 3, &value));
  // Reads back what the last row of the table stored for the speaker.
  EXPECT_EQ(0, TSPI_phoneGetVolume(hd(), PHONEHOOKSWITCHDEV_SPEAKER, &value));
  EXPECT_EQ(value, 0xFFFFu);
}

// The switch only gets a microphone mute, so a gain has two states: 0 mutes, and anything else is
// stored as 0x7FFF, even 0xFFFF. The device argument is not checked on a write, hence the 99, and
// all three gains change together.
TEST_F(PhoneControlTest, GainWriteIsFullOrMutedForAllDevices) {
  struct Case {
    DWORD gain, stored;
    bool mute;
  } cases[] = {{0, 0, true}, {1, 0x7FFF, false}, {0xFFFF, 0x7FFF, false}};
  for (const Case& c : cases) {
    g_sent.clear();
    ResetWholeInvokeIDtable();
    ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetGain(kRequest, hd(), 99, c.gain));
    EXPECT_EQ(phone_->dwHandsetGain, c.stored);
    EXPECT_EQ(phone_->dwSpeakerGain, c.stored);
    EXPECT_EQ(phone_->dwHeadsetGain, c.stored);
    ASSERT_EQ(g_sent.size(), 1u);
    CSTAMsg holder;
    const auto* a = ArgumentOf<SetMicrophoneMuteArgument>(g_sent[0], &holder);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<bool>(a->microphoneMuteOn), c.mute);
    // The start value 1 is neither of the two gains that can be stored, so the read must have
    // replaced it.
    DWORD value = 1;
    EXPECT_EQ(0, TSPI_phoneGetGain(hd(), PHONEHOOKSWITCHDEV_HEADSET, &value));
    EXPECT_EQ(value, c.stored);
  }
}

// The lamp id travels as four octets, so 0xF2 becomes F2 00 00 00. A mode without a counterpart is
// refused before anything is sent.
TEST_F(PhoneControlTest, LampWriteMapsTheModeAndSendsTheLampIdLeastSignificantByteFirst) {
  struct Case {
    DWORD mode;
    LONG result;
    int csta;
  } cases[] = {
      {PHONELAMPMODE_OFF, 0, 2},           {PHONELAMPMODE_STEADY, 0, 3},
      {PHONELAMPMODE_WINK, 0, 4},          {PHONELAMPMODE_FLUTTER, 0, 1},
      {PHONELAMPMODE_BROKENFLUTTER, 0, 0}, {PHONELAMPMODE_FLASH, PHONEERR_INVALLAMPMODE, 0},
      {PHONELAMPMODE_DUMMY, PHONEERR_INVALLAMPMODE, 0},
      {PHONELAMPMODE_UNKNOWN, PHONEERR_INVALLAMPMODE, 0},
      {0x100, PHONEERR_INVALLAMPMODE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_sent.clear();
    ResetWholeInvokeIDtable();
    const LONG expected = c.result == 0 ? static_cast<LONG>(kRequest) : c.result;
    EXPECT_EQ(expected, TSPI_phoneSetLamp(kRequest, hd(), 0xF2, c.mode));
    if (c.result != 0) {
      EXPECT_TRUE(g_sent.empty());
      // Leaves out the decoding, as a refused mode has no invoke to look at.
      continue;
    }
    ASSERT_EQ(g_sent.size(), 1u);
    CSTAMsg holder;
    const auto* a = ArgumentOf<SetLampModeArgument>(g_sent[0], &holder);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<BYTE>(a->lamp.data, a->lamp.data + a->lamp.length),
              (std::vector<BYTE>{0xF2, 0x00, 0x00, 0x00}));
    EXPECT_EQ(static_cast<int>(a->lampMode), c.csta);
  }
  // Lamp ids end at 248, which is accepted below; 249 is the first one refused.
  EXPECT_EQ(PHONEERR_INVALBUTTONLAMPID, TSPI_phoneSetLamp(kRequest, hd(), 249, PHONELAMPMODE_OFF));
  // The result completes the request and reports the lamp.
  g_sent.clear();
  g_completions.clear();
  ASSERT_GT(TSPI_phoneSetLamp(kRequest, hd(), 248, PHONELAMPMODE_OFF), 0);
  Answer(0);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_messages.back().p1, PHONESTATE_LAMP);
}

TEST_F(PhoneControlTest, ButtonInfoDescribesTheFixedKeysAndThePbxButtons) {
  // The label is stored in single-byte text and returned as UTF-16, so the byte E4 has to come
  // back as U+00E4.
  std::strcpy(phone_->Buttons[20].szButtonText, "Line\xE4");
  phone_->Buttons[20].dwButtonMode = PHONEBUTTONMODE_FEATURE;
  // PBX button functions are stored with 0x40000000 added, and the export subtracts it again,
  // giving 0x21. Button 21 stores 0, and 0 - 0x40000000 wraps in 32 bits to 0xC0000000.
  phone_->Buttons[20].dwButtonFunction = 0x40000000u + 0x21;
  phone_->Buttons[21].szButtonText[0] = '\0';
  phone_->Buttons[21].dwButtonMode = PHONEBUTTONMODE_DUMMY;
  phone_->Buttons[21].dwButtonFunction = 0;
  struct Case {
    DWORD id, mode, function;
    std::u16string label;
  } cases[] = {
      {0, PHONEBUTTONMODE_KEYPAD, PHONEBUTTONFUNCTION_UNKNOWN, u"0"},
      {10, PHONEBUTTONMODE_KEYPAD, PHONEBUTTONFUNCTION_UNKNOWN, u"0"},
      {12, PHONEBUTTONMODE_KEYPAD, PHONEBUTTONFUNCTION_UNKNOWN, u"#"},
      {13, PHONEBUTTONMODE_LOCAL, PHONEBUTTONFUNCTION_VOLUMEUP, u"+"},
      {14, PHONEBUTTONMODE_LOCAL, PHONEBUTTONFUNCTION_VOLUMEDOWN, u"-"},
      {17, PHONEBUTTONMODE_DISPLAY, PHONEBUTTONFUNCTION_UNKNOWN, u"/"},
      {20, PHONEBUTTONMODE_FEATURE, 0x21, u"Line\u00E4"},
      {21, PHONEBUTTONMODE_DUMMY, 0xC0000000u, u""},  // no function: the offset wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<BYTE> buffer(100, 0xEE);
    auto* info = reinterpret_cast<PHONEBUTTONINFO*>(buffer.data());
    info->dwTotalSize = 100;
    ASSERT_EQ(0, TSPI_phoneGetButtonInfo(hd(), c.id, info));
    // Size in bytes with the terminator. The five characters of button 20 give (5 + 1) * 2 = 12,
    // so 40 + 12 = 52 bytes are used and the byte at 52 keeps its fill.
    const DWORD label = static_cast<DWORD>((c.label.size() + 1) * 2);
    EXPECT_EQ(info->dwNeededSize, 40 + label);
    EXPECT_EQ(info->dwUsedSize, 40 + label);
    EXPECT_EQ(info->dwButtonMode, c.mode);
    EXPECT_EQ(info->dwButtonFunction, c.function);
    EXPECT_EQ(info->dwButtonTextOffset, 40u);
    EXPECT_EQ(info->dwButtonTextSize, label);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + 40)), c.label);
    EXPECT_EQ(info->dwButtonState, PHONEBUTTONSTATE_UNAVAIL);
    EXPECT_EQ(buffer[40 + label], 0xEE);
  }
  // Without room for the label only the sizes are told.
  PHONEBUTTONINFO fixed{};
  // The fixed part is 40 bytes. The label "+" with its terminator needs 4 more, hence 44 needed
  // but 40 used.
  fixed.dwTotalSize = sizeof fixed;
  ASSERT_EQ(0, TSPI_phoneGetButtonInfo(hd(), 13, &fixed));
  EXPECT_EQ(fixed.dwNeededSize, 44u);
  EXPECT_EQ(fixed.dwUsedSize, 40u);
  EXPECT_EQ(fixed.dwButtonTextSize, 0u);
  // One byte less than the fixed part leaves no room even for the sizes, so this is an error and
  // not a short answer.
  fixed.dwTotalSize = 39;
  EXPECT_EQ(PHONEERR_STRUCTURETOOSMALL, TSPI_phoneGetButtonInfo(hd(), 13, &fixed));
  // dwTotalSize is still 39 here, so the answer shows that the button id is checked before the
  // size.
  EXPECT_EQ(PHONEERR_INVALBUTTONLAMPID, TSPI_phoneGetButtonInfo(hd(), 249, &fixed));
}

// There are eight blocks, 0 to 7, of 256 bytes each, kept in the driver. A write completes at once
// without an invoke, and it replaces only the bytes it brings.
TEST_F(PhoneControlTest, DataBlocksKeepWhatIsWrittenWithinTheirSize) {
  std::vector<BYTE> block(256);
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<BYTE>(k);
  ASSERT_EQ(static_cast<LONG>(kRequest), TSPI_phoneSetData(kRequest, hd(), 7, block.data(), 256));
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].result, 0);
  const BYTE head[3] = {0xA, 0xB, 0xC};
  // A short write over a full block: bytes 3 to 255 must keep the earlier values.
  ASSERT_GT(TSPI_phoneSetData(kRequest + 1, hd(), 7, const_cast<BYTE*>(head), 3), 0);
  std::vector<BYTE> read(256, 0xEE);
  ASSERT_EQ(0, TSPI_phoneGetData(hd(), 7, read.data(), 256));
  block[0] = 0xA;
  block[1] = 0xB;
  block[2] = 0xC;
  EXPECT_EQ(read, block);
  // Block 0 is still zero from the open.
  ASSERT_EQ(0, TSPI_phoneGetData(hd(), 0, read.data(), 256));
  EXPECT_EQ(read, std::vector<BYTE>(256, 0));

  EXPECT_EQ(PHONEERR_INVALDATAID, TSPI_phoneGetData(hd(), 8, read.data(), 1));
  EXPECT_EQ(PHONEERR_INVALDATAID, TSPI_phoneSetData(kRequest, hd(), 8, read.data(), 1));
  // The buffer holds just 256 bytes, so the size has to be refused before anything is copied.
  // Reading and writing too much give different errors.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetData(hd(), 0, read.data(), 257));
  EXPECT_EQ(PHONEERR_NOMEM, TSPI_phoneSetData(kRequest, hd(), 0, read.data(), 257));
  // Only the two accepted writes completed; a refused write reports its error by return value
  // alone.
  EXPECT_EQ(g_completions.size(), 2u);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(g_messages.empty());
}

// The two invokes of a mute pair or a volume write complete their request once: with the first
// failure, or with success when both succeeded, whatever order the answers come in.
TEST_F(PhoneControlTest, ARequestOfTwoInvokesCompletesOnceByBothAnswers) {
  enum Outcome { kOk, kFail };
  struct Step {
    std::size_t invoke;
    Outcome answer;
  };
  struct Case {
    const char* name;
    bool volume;
    std::vector<Step> steps;
    // Counted from 0, as the loop's step index is. A failure at step 0 completes the request at
    // once, while a success at step 0 has to wait for step 1.
    std::size_t completedAfter;  // the step after which the request completes
    LONG result;
  } cases[] = {
      {"mute: both succeed", false, {{0, kOk}, {1, kOk}}, 1, 0},
      {"mute: second answered first", false, {{1, kOk}, {0, kOk}}, 1, 0},
      {"mute: first fails", false, {{0, kFail}, {1, kOk}}, 0, PHONEERR_OPERATIONFAILED},
      {"mute: second fails", false, {{0, kOk}, {1, kFail}}, 1, PHONEERR_OPERATIONFAILED},
      {"mute: second fails first", false, {{1, kFail}, {0, kOk}}, 0, PHONEERR_OPERATIONFAILED},
      {"volume: both succeed", true, {{0, kOk}, {1, kOk}}, 1, 0},
      {"volume: second answered first", true, {{1, kOk}, {0, kOk}}, 1, 0},
      {"volume: first fails", true, {{0, kFail}, {1, kOk}}, 0, PHONEERR_OPERATIONFAILED},
      {"volume: second fails", true, {{0, kOk}, {1, kFail}}, 1, PHONEERR_OPERATIONFAILED},
      {"volume: both fail", true, {{0, kFail}, {1, kFail}}, 0, PHONEERR_OPERATIONFAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    g_completions.clear();
    g_messages.clear();
    ResetWholeInvokeIDtable();
    // Every row uses the same request id, so what is remembered about the previous row's request
    // has to be forgotten, or its outcome could leak into this one.
    ResetTapiRequestCompletions();
    // Both calls are picked because they send two invokes: a volume write does so for one device,
    // and device set 2 does so as a mute pair.
    const LONG accepted =
        c.volume ? TSPI_phoneSetVolume(kRequest, hd(), PHONEHOOKSWITCHDEV_SPEAKER, 1000)
                 : TSPI_phoneSetHookSwitch(kRequest, hd(), 2, PHONEHOOKSWITCHMODE_MIC);
    ASSERT_EQ(accepted, static_cast<LONG>(kRequest));
    ASSERT_EQ(g_sent.size(), 2u);
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      if (c.steps[s].answer == kOk) {
        Answer(c.steps[s].invoke);
      } else {
        Fail(c.steps[s].invoke);
      }
      // Checked after every step, which catches a completion that comes too early as well as a
      // second one from the later answer.
      EXPECT_EQ(g_completions.size(), s >= c.completedAfter ? 1u : 0u) << "after step " << s;
    }
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].request, kRequest);
    EXPECT_EQ(g_completions[0].result, c.result);
    EXPECT_EQ(OnlyEntry(), nullptr);
    if (c.volume) {
      // Both successful answers belong to one volume change, so the application is told once and
      // not once per invoke.
      int volumes = 0;
      for (const Message& m : g_messages) volumes += m.p1 == PHONESTATE_SPEAKERVOLUME;
      if (c.result == 0) {
        EXPECT_EQ(volumes, 1);
      }
    }
  }
}

}  // namespace
}  // namespace revi3de::testing
