// The engine's tables: line and phone records at open, the call-state report with its TAPI
// messages, the handle checks, the call-ID conversion, the permanent IDs and the dumps.
#include "TSP/Revi_3de/engine/device_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

// Exercises the line, phone and station tables with a callback in TAPI's place. SetUp configures
// three stations, opens a line for station 1 and enters it in provider.apLine, from where the
// handle checks and dumps find it. SetCallState then reports through LineEvent, which appends each
// message to g_messages, so a test can compare both order and parameters. Configuration, provider
// record and message list are process-wide: SetUp resets the first and the last, while most
// provider fields a test changes stay changed unless it puts them back.
struct Message {
  HTAPILINE htLine;
  HTAPICALL htCall;
  DWORD msg;
  DWORD_PTR p1, p2, p3;
};
std::vector<Message> g_messages;
bool g_refuseNewCall = false;
// Not reset between tests, so no two calls of a run share a handle, and it starts above zero so
// that a granted handle never reads as null.
DWORD_PTR g_nextHandle = 0x1000;

// TAPI's side: records every message and, unless told to refuse, writes a call handle on
// LINE_NEWCALL.
void CALLBACK LineEvent(HTAPILINE htLine, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                        DWORD_PTR p3) {
  g_messages.push_back({htLine, htCall, msg, p1, p2, p3});
  // For LINE_NEWCALL p2 is the address of the slot's own htCall, so this write fills the line
  // record directly. When refusing, the field stays null, which is how the provider learns that
  // TAPI did not take the call.
  if (msg == LINE_NEWCALL && !g_refuseNewCall) {
    *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(g_nextHandle++);
  }
}

class DeviceTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_refuseNewCall = false;
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    // System 2 is not a multi-node system, so opening the line asks no number store and most tests
    // need no fake directory.
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 3;
    std::strcpy(dadi32Config.szStationID[0], "1234");
    std::strcpy(dadi32Config.szStationID[1], "71234");
    std::strcpy(dadi32Config.szStationID[2], "*#");
    line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    ASSERT_NE(line_, nullptr);
    // The station table has to be filled first, because initialising a line looks at the number of
    // its station.
    InitLineStructure(line_, 1);
    line_->htLine = reinterpret_cast<HTAPILINE>(0xABC);
    line_->lpfnEventProc = LineEvent;
    provider.apLine[1] = line_;
  }
  void TearDown() override {
    // The line leaves the table before it is freed, so the table never points to released memory.
    provider.apLine[1] = nullptr;
    FreeLineStructure(line_);
    // Group numbers would otherwise survive into later tests and change the permanent IDs computed
    // there.
    std::memset(provider.aszGroupCallNumber, 0, sizeof provider.aszGroupCallNumber);
  }
  std::vector<DWORD> MessageIds() const {
    std::vector<DWORD> ids;
    for (const Message& m : g_messages) ids.push_back(m.msg);
    return ids;
  }
  // Declared before scoped_, which refers to it: members are destroyed in reverse order, so the
  // clock outlives its user. The 5000 is the tick count that new slots are expected to carry.
  platform::ManualClock clock_{5000};
  platform::ScopedClock scoped_{clock_};
  LINE_STRUCTURE* line_ = nullptr;
};

TEST_F(DeviceTablesTest, ALineOpensWithItsDocumentedValues) {
  for (DWORD i : {0u, 151u}) {
    EXPECT_EQ(line_->dwCallState[i], CALLSTATE_FREE);
    EXPECT_EQ(line_->dwOrigin[i], LINECALLORIGIN_UNKNOWN);
    EXPECT_EQ(line_->htCall[i], nullptr);
    EXPECT_EQ(line_->dwNewCallTickCount[i], 5000u);
    // The ID descriptors point into buffers of the same record. A bytewise copy of a line would
    // therefore still refer to the buffers of the old one.
    EXPECT_EQ(line_->localCallID[i].data, line_->localCallIDBuffer[i]);
    EXPECT_EQ(line_->globalCallLinkageID[i].data, line_->globalCallLinkageIDBuffer[i]);
    EXPECT_EQ(line_->ThreadID[i].length, 0u);
  }
  EXPECT_EQ(line_->ActiveCall, 0);
  // -1 means no such call, since 0 is a valid slot index.
  EXPECT_EQ(line_->ConsultCall, -1);
  EXPECT_EQ(line_->ConfCall, -1);
  for (int m : line_->aConfMemberCall) EXPECT_EQ(m, -1);
  EXPECT_EQ(line_->DialParams.dwDialPause, 2000u);
  EXPECT_EQ(line_->DialParams.dwDialSpeed, 95u);
  EXPECT_EQ(line_->DialParams.dwDigitDuration, 95u);
  EXPECT_EQ(line_->DialParams.dwWaitForDialtone, 60000u);
  const DWORD filter[13] = {0, 0, 0, 0xD4, 0x1800, 0, 0, 0, 0, 0x70, 0, 0, 0};
  // Compares all 13 words at once, so a stray bit in a word expected to be zero fails as well.
  EXPECT_EQ(std::memcmp(line_->MonitorFilterWords, filter, sizeof filter), 0);
  EXPECT_EQ(line_->CrossRefID.data, line_->CrossRefIDBuffer);
  EXPECT_EQ(line_->CrossRefID.length, 0u);
  ASSERT_NE(line_->CONNECTION_CLIST, nullptr);
  EXPECT_TRUE(line_->CONNECTION_CLIST->empty());
  // A slot's state entry time comes with its first state: the slot's memory is not written
  // before a call uses it.
  EXPECT_EQ(line_->tStateEntryTime[0].wYear, 0);
  const auto call = reinterpret_cast<HTAPICALL>(0x99);
  // Planting the handle makes SetCallState find slot 0 as an existing call, so no new call is
  // offered on the way to the time stamp.
  line_->htCall[0] = call;
  SetCallState(line_, LINECALLSTATE_DIALTONE, 0, call);
  EXPECT_NE(line_->tStateEntryTime[0].wYear, 0);
}

TEST_F(DeviceTablesTest, APhoneOpensWithItsDocumentedValues) {
  auto* phone = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
  InitPhoneStructure(phone, 0);
  // The display is compared by its full size because it is filled with 192 blanks and has no
  // terminating zero to stop at.
  EXPECT_EQ(std::string(phone->szDisplay, sizeof phone->szDisplay), std::string(192, ' '));
  EXPECT_EQ(phone->dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_UNKNOWN);
  EXPECT_EQ(phone->dwHeadsetHookSwitchMode, PHONEHOOKSWITCHMODE_UNKNOWN);
  EXPECT_EQ(phone->dwSpeakerHookSwitchMode, PHONEHOOKSWITCHMODE_UNKNOWN);
  for (const PHONE_BUTTON_RECORD& b : phone->Buttons) {
    ASSERT_EQ(b.dwButtonMode, PHONEBUTTONMODE_DUMMY);
    ASSERT_EQ(b.dwButtonFunction, 0u);
  }
  LocalFree(phone);
}

// A null call handle asks for a new call. SetCallState takes a free slot, offers it with
// LINE_NEWCALL to obtain the handle, and only then can send LINE_CALLSTATE, which carries that
// handle.
TEST_F(DeviceTablesTest, ANewCallIsOfferedThenReported) {
  SetCallState(line_, 0x4 /* OFFERING */, 0, nullptr);
  const std::vector<DWORD> expected = {LINE_NEWCALL,      LINE_ADDRESSSTATE, LINE_LINEDEVSTATE,
                                       LINE_ADDRESSSTATE, LINE_LINEDEVSTATE, LINE_CALLSTATE};
  ASSERT_EQ(MessageIds(), expected);
  // The provider's handle for a call is the address of the slot's htCall. It is passed both as the
  // driver handle in p1 and, in p2, as the place where TAPI writes its own handle.
  const DWORD_PTR hdCall = reinterpret_cast<DWORD_PTR>(&line_->htCall[0]);
  EXPECT_EQ(g_messages[0].p1, hdCall);
  EXPECT_EQ(g_messages[0].p2, hdCall);
  EXPECT_EQ(g_messages[1].p2, LINEADDRESSSTATE_OTHER);
  EXPECT_EQ(g_messages[2].p1, LINEDEVSTATE_OTHER);
  EXPECT_EQ(g_messages[3].p2, LINEADDRESSSTATE_NUMCALLS);
  EXPECT_EQ(g_messages[4].p1, LINEDEVSTATE_NUMCALLS);
  const Message& state = g_messages[5];
  EXPECT_EQ(state.htCall, line_->htCall[0]);
  EXPECT_EQ(state.p1, 0x4u);
  EXPECT_EQ(state.p2, 0u);
  EXPECT_EQ(state.p3, LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_EQ(line_->dwCallState[0], 0x4u);

  // The next new call takes the next slot; the same state again reports nothing.
  g_messages.clear();
  SetCallState(line_, 0x4, 0, nullptr);
  EXPECT_EQ(line_->dwCallState[1], 0x4u);
  g_messages.clear();
  // Same state and same mode for a known call: nothing has changed, so TAPI hears nothing.
  SetCallState(line_, 0x4, 0, line_->htCall[1]);
  EXPECT_TRUE(g_messages.empty());
  SetCallState(line_, 0x4, 7, line_->htCall[1]);  // a new mode is reported
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].p2, 7u);
}

TEST_F(DeviceTablesTest, CallsThatTakeNoSlot) {
  // A call that is already idle when first seen is not worth a slot, so it is not offered at all.
  SetCallState(line_, LINECALLSTATE_IDLE, 0, nullptr);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(line_->dwCallState[0], CALLSTATE_FREE);

  g_refuseNewCall = true;
  SetCallState(line_, 0x4, 0, nullptr);
  // After the refusal no further message follows, and the slot is free again for the next call.
  EXPECT_EQ(MessageIds(), std::vector<DWORD>{LINE_NEWCALL});
  EXPECT_EQ(line_->dwCallState[0], CALLSTATE_FREE);

  g_messages.clear();
  SetCallState(line_, 0x4, 0, reinterpret_cast<HTAPICALL>(0x77));  // no such call
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DeviceTablesTest, AFullLineRaisesTheEventAndOffersNothing) {
  // Every slot gets a different value that is not the free state, so the line is full and the
  // event data below can be checked for order as well as size.
  for (DWORD i = 0; i < MAX_CALLS; ++i) line_->dwCallState[i] = 0x100 + i;
  platform::EventLogCapture capture;
  SetCallState(line_, 0x4, 0, nullptr);
  EXPECT_TRUE(g_messages.empty());
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 1041u);
  EXPECT_EQ(records[0].category, CAT_RESOURCE_UNAVAILABLE);
  ASSERT_EQ(records[0].strings.size(), 1u);
  EXPECT_EQ(records[0].strings[0], "in SetCallState for DeviceID = \"71234\"");
  // The event carries the states of all slots as raw data, one DWORD for each.
  ASSERT_EQ(records[0].data.size(), MAX_CALLS * sizeof(DWORD));
  EXPECT_EQ(std::memcmp(records[0].data.data(), line_->dwCallState, records[0].data.size()), 0);

  // In a multi-node system a station on a switch beyond the node count is reported first.
  dadi32Config.dwSystem = 5;
  dadi32Config.dwNumNodes = 2;
  // Index 9 is outside the two configured nodes. Event 1006 reports it as a four-byte value with
  // the low byte first, so its first byte is 9.
  provider.adwSwitchID[1] = 9;
  platform::EventLogCapture second;
  SetCallState(line_, 0x4, 0, nullptr);
  const auto both = second.Records();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].id, 1006u);
  ASSERT_EQ(both[0].data.size(), 4u);
  EXPECT_EQ(both[0].data[0], 9);
  EXPECT_EQ(both[1].id, 1041u);
  // SetUp does not touch the switch table, so the invalid index has to be taken out here.
  provider.adwSwitchID[1] = 0;
}

TEST_F(DeviceTablesTest, HandleChecks) {
  DWORD iLine = 0, iCall = 0;
  // Line and slot are recovered from the address alone: the address of htCall[17] in the line at
  // index 1 gives 1 and 17.
  ASSERT_TRUE(FindCallSlot(&line_->htCall[17], &iLine, &iCall));
  EXPECT_EQ(iLine, 1u);
  EXPECT_EQ(iCall, 17u);
  EXPECT_EQ(CallHandleOf(line_, 17), reinterpret_cast<HDRVCALL>(&line_->htCall[17]));
  // One byte into the element. An address within the array counts only when it is exactly the
  // start of an element.
  const char* inside = reinterpret_cast<const char*>(&line_->htCall[17]) + 1;
  EXPECT_FALSE(FindCallSlot(inside, &iLine, &iCall));
  EXPECT_FALSE(FindCallSlot(&line_->htCall[MAX_CALLS], &iLine, &iCall));  // one past the end
  // Belongs to the same line record but to another array, so being inside a line is not enough.
  EXPECT_FALSE(FindCallSlot(&line_->dwOrigin[0], &iLine, &iCall));
  EXPECT_FALSE(FindCallSlot(nullptr, &iLine, &iCall));
  EXPECT_EQ(FindLineIndex(line_), 1u);
  // MAX_STATIONS is the not-found result, one past the last valid index. A caller must compare
  // against it before indexing.
  EXPECT_EQ(FindLineIndex(&iLine), MAX_STATIONS);
  EXPECT_EQ(FindLineIndex(nullptr), MAX_STATIONS);
  EXPECT_EQ(FindPhoneIndex(line_), MAX_STATIONS);
}

TEST_F(DeviceTablesTest, FreeingASlotKeepsModeAndAppSpecific) {
  SetCallState(line_, 0x4, 3, nullptr);
  line_->dwAppSpecific[0] = 99;
  std::strcpy(line_->CDPN[0], "100");
  line_->localCallID[0].length = 2;
  line_->localCallIDBuffer[0][0] = 7;
  std::strcpy(line_->aszMULAPconnectionList[0][0], "201");
  clock_.Advance(250);
  // With false as the last argument the MULAP connection list outlives the call. The call without
  // it, further down, clears the list too.
  FreeCallSlot(line_, 0, false);
  EXPECT_EQ(line_->dwCallState[0], CALLSTATE_FREE);
  EXPECT_EQ(line_->htCall[0], nullptr);
  EXPECT_EQ(line_->dwCallStateMode[0], 3u);
  EXPECT_EQ(line_->dwAppSpecific[0], 99u);
  EXPECT_STREQ(line_->CDPN[0], "");
  EXPECT_EQ(line_->localCallID[0].length, 0u);
  EXPECT_EQ(line_->localCallIDBuffer[0][0], 0);
  // Clearing empties the length and the octets but must leave the descriptor pointing at its
  // buffer, or the next call would write its ID through a null pointer.
  EXPECT_EQ(line_->localCallID[0].data, line_->localCallIDBuffer[0]);
  // The tick count is taken anew when the slot is freed: 5000 at open plus the 250 advanced above.
  EXPECT_EQ(line_->dwNewCallTickCount[0], 5250u);
  EXPECT_STREQ(line_->aszMULAPconnectionList[0][0], "201");
  FreeCallSlot(line_, 0);
  EXPECT_STREQ(line_->aszMULAPconnectionList[0][0], "");
}

TEST_F(DeviceTablesTest, AClearedStationEntryHasNoDevicesLeft) {
  provider.adwDeviceIDLine[2] = 12;
  provider.adwDeviceIDPhone[2] = 12;
  provider.adwSwitchID[2] = 1;
  provider.anStn[2] = 2;
  provider.adwStationFlags[2] = STATIONFLAG_NEUTRAL_ASSIGNED;
  std::strcpy(dadi32Config.szStationName[2], "Reception");
  ClearStationEntry(2);
  EXPECT_EQ(provider.adwDeviceIDLine[2], DEVICEID_NONE);
  EXPECT_EQ(provider.adwDeviceIDPhone[2], DEVICEID_NONE);
  EXPECT_EQ(provider.adwSwitchID[2], SWITCHID_UNKNOWN);
  // The cleared values differ by field: this table uses MAX_STATIONS for none, because 0 would
  // name the first station.
  EXPECT_EQ(provider.anStn[2], MAX_STATIONS);
  EXPECT_EQ(provider.adwStationFlags[2], 0u);
  EXPECT_STREQ(dadi32Config.szStationID[2], "");
  EXPECT_STREQ(dadi32Config.szStationName[2], "");
  EXPECT_STREQ(dadi32Config.szStationID[1], "71234");  // its neighbour keeps its own
  ClearStationEntry(MAX_STATIONS);                     // out of range: nothing
}

// Up to four octets are read with the most significant first, so 01 02 03 becomes 0x010203. Of a
// 16-octet ID only the last four count, here A1 B2 C3 D4. Other lengths, such as 5 or 8, give 0,
// the same result as an empty ID.
TEST_F(DeviceTablesTest, CallIdsAsNumbers) {
  struct Case {
    std::vector<BYTE> octets;
    DWORD expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{0x7F}, 0x7F},
      {{0x01, 0x02}, 0x0102},
      {{0x01, 0x02, 0x03}, 0x010203},
      {{0xFF, 0x02, 0x03, 0x04}, 0xFF020304},
      {{1, 2, 3, 4, 5}, 0},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xA1, 0xB2, 0xC3, 0xD4}, 0xA1B2C3D4},
      {std::vector<BYTE>(8, 1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(callID2dw(c.octets.data(), static_cast<DWORD>(c.octets.size())), c.expected)
        << c.octets.size() << " octets";
  }
}

// "*" counts as 10 and "#" as 11. "1234" gives 1*1728 + 2*144 + 3*12 + 4 = 2056, which is 0x0808.
// "71234" has the same last four characters, and 0x8000 is added because the number is longer than
// four, giving 0x8808.
TEST_F(DeviceTablesTest, PermanentIdsReadTheLastFourCharactersInBaseTwelve) {
  struct Case {
    const char* number;
    WORD expected;
  };
  const Case cases[] = {
      {"1234", 0x0808},
      {"71234", 0x8808},
      {"*#", 10 * 12 + 11},
      {"9*1#", 9 * 1728 + 10 * 144 + 1 * 12 + 11},
      {"12-3", 14},  // reading stops at the first other character
      {"", 0},
      {"123456789012", 0x8000 | (9 * 1728 + 0 * 144 + 1 * 12 + 2)},
      {"#B", 11 * 12 + 11},  // a written B reads as the same digit as "#"
      {"C12", 0},
  };
  for (const Case& c : cases) {
    std::strcpy(dadi32Config.szStationID[0], c.number);
    EXPECT_EQ(PermanentLineIdFactory(0), c.expected) << c.number;
    EXPECT_EQ(PermanentPhoneIdFactory(0), c.expected) << c.number;
  }
}

TEST_F(DeviceTablesTest, AGroupStationTakesItsGroupNumber) {
  std::strcpy(dadi32Config.szStationID[0], "1234");
  std::strcpy(provider.aszGroupCallNumber[0], "55");
  // In System 2 the group number is ignored and the station's own "1234" is used, although "55" is
  // already entered.
  EXPECT_EQ(PermanentLineIdFactory(0), 0x0808);  // no group of the configuration
  FakeNumberDirectory directory;
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumNodes = 1;
  // Needed so that the group's node resolves to a configured record; "55" then replaces "1234" and
  // gives 5*12 + 5 = 65.
  FakeNumberDirectory::NameNodes();
  directory.groups["55"] = 0;
  EXPECT_EQ(PermanentLineIdFactory(0), 5 * 12 + 5);
}

TEST_F(DeviceTablesTest, TheSlotDumpFitsItsBufferAndRefusesBadIndexes) {
  SetCallState(line_, 0x4, 0, nullptr);
  // Long texts in all seven fields push the dump towards its largest size, where an overrun would
  // show.
  for (auto* field : {line_->CDPN[0], line_->CGPN[0], line_->ConnPN[0], line_->RDPN[0],
                      line_->RGPN[0], line_->szTrunk[0], line_->szHXGTrunk[0]}) {
    std::memset(field, 'x', 79);
    field[79] = '\0';
  }
  line_->CrossRefID.length = 2;
  line_->CrossRefIDBuffer[0] = 0x01;
  line_->CrossRefIDBuffer[1] = 0x02;
  provider.adwDeviceIDLine[1] = 41;
  // The 16 extra bytes act as a guard: they are filled with 'Z', and the first one is checked
  // after the dump.
  char buffer[DUMP_BUFFER_SIZE + 16];
  std::memset(buffer, 'Z', sizeof buffer);
  Dump_call_slot_entry(buffer, 1, 0);
  const std::string dump(buffer);
  EXPECT_LT(dump.size(), DUMP_BUFFER_SIZE);
  EXPECT_EQ(buffer[DUMP_BUFFER_SIZE], 'Z');  // nothing written beyond the buffer
  EXPECT_NE(dump.find("\n iLine               = 00000001H (1)"), std::string::npos);
  // The two octets 01 02 are printed as one number, most significant first: 0x0102 is 258.
  EXPECT_NE(dump.find("\n CrossRefID          = 00000102H (258)"), std::string::npos);
  EXPECT_NE(dump.find("\n DeviceID            = \"71234\""), std::string::npos);
  EXPECT_NE(dump.find("\n dwDeviceID          = 00000029H (41)"), std::string::npos);

  platform::DebugOutputCapture output;
  std::strcpy(buffer, "unchanged");
  // Index 3 equals the station count and is thus the first invalid one. A refused dump leaves the
  // caller's buffer as it was and reports to the debug output instead.
  Dump_call_slot_entry(buffer, 3, 0);
  EXPECT_STREQ(buffer, "unchanged");
  Dump_call_slot_entry(buffer, 1, MAX_CALLS);
  EXPECT_STREQ(buffer, "unchanged");
  const std::string texts = output.Joined();
  EXPECT_NE(
      texts.find("Revi_3de: ERROR, Dump_call_slot_entry, iLine >= dadi32Config.dwNumStations,1\n"),
      std::string::npos);
  EXPECT_NE(texts.find("Revi_3de: ERROR, Dump_call_slot_entry, iCall >= MAX_CALLS,1\n"),
            std::string::npos);
}

// The index of the slots by call-data key finds each slot in use under its key; a writer that
// changed a key or a state without filing it is named by the check.
TEST_F(DeviceTablesTest, TheCallKeyIndexCheckNamesAnUnfiledSlot) {
  SetCallState(line_, 0x4 /* OFFERING */, 0, nullptr);
  // Writes the key behind the index's back. The slot counts as misfiled until NoteCallKey files it
  // under the new key.
  line_->localCallID[0].data[0] = 0x42;
  line_->localCallID[0].length = 1;
  EXPECT_EQ(CallKeyIndexMismatches(), "line 1 slot 0; ");
  NoteCallKey(line_, 0);
  EXPECT_EQ(CallKeyIndexMismatches(), "");
  line_->localCallID[0].data[0] = 0x43;  // another key, not filed
  EXPECT_EQ(CallKeyIndexMismatches(), "line 1 slot 0; ");
  NoteCallKey(line_, 0);
  line_->dwCallState[3] = 0x4;  // a slot taken without its state's writer
  // The same key as slot 0, which is filed correctly. Only slot 3 is named, so the check looks for
  // the slot itself and not merely for its key.
  line_->localCallID[3].data[0] = 0x43;
  line_->localCallID[3].length = 1;
  EXPECT_EQ(CallKeyIndexMismatches(), "line 1 slot 3; ");
  // Freeing takes slot 0 out of the index without a further NoteCallKey; only slot 3, taken by
  // hand, still has to be filed.
  FreeCallSlot(line_, 0);
  NoteCallKey(line_, 3);
  EXPECT_EQ(CallKeyIndexMismatches(), "");
}

TEST_F(DeviceTablesTest, ClosingALineDrainsItsConnectionList) {
  auto* entry = new CONNECTION_CLIST_ENTRY{};
  std::strcpy(entry->CDPN, "300");
  // The line takes over the entries put in its list, so the test does not delete them.
  line_->CONNECTION_CLIST->push_back(entry);
  line_->CONNECTION_CLIST->push_back(new CONNECTION_CLIST_ENTRY{});
  platform::DebugOutputCapture output;
  provider.apLine[1] = nullptr;
  FreeLineStructure(line_);
  // The line is already gone. Clearing the pointer keeps TearDown from freeing it a second time.
  line_ = nullptr;
  const std::string texts = output.Joined();
  EXPECT_NE(texts.find("FreeLineStructure, CLIST Tracking, !CONNECTION_CLIST.IsEmpty => "
                       "CONNECTION_CLIST.RemoveTail"),
            std::string::npos);
  // The count is traced before the list is emptied, so it shows both entries.
  EXPECT_NE(texts.find("CONNECTION_CLIST.GetCount() = 00000002H (2)"), std::string::npos);
  EXPECT_NE(texts.find(".CDPN = \"300\""), std::string::npos);
}

}  // namespace
}  // namespace revi3de
