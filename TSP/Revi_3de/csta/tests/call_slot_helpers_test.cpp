// The MULAP connection list of a call slot and the search of the slot that carries a call.
#include "TSP/Revi_3de/csta/call_slot_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "platform/debug_output.h"

namespace revi3de {
namespace {

using CSTA3V6::AsnOcts;
using CSTA3V6::ConnectionID;

// Each state is a single bit, so several can be joined with | into the mask that
// C3_SearchExistingCall takes.
constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
constexpr DWORD LINECALLSTATE_ONHOLD = 0x00000400;

// Line 2 of three stations is open; its call slots are free, their octets fields empty.
class CallSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    savedStations_ = dadi32Config.dwNumStations;
    dadi32Config.dwNumStations = 3;
    line_ = std::make_unique<LINE_STRUCTURE>();
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      line_->dwCallState[k] = CALLSTATE_FREE;
      // Each descriptor points at its slot's own buffer with length 0. Carry later fills that
      // buffer and changes only the length, so it relies on this pointer being set first.
      line_->localCallID[k] = {line_->localCallIDBuffer[k], 0};
    }
    provider.apLine[kLine] = line_.get();
    SetTraceSwitch(false);
  }
  // line_ is freed only after TearDown, when the fixture is destroyed. The table entry must be
  // cleared before that, or it would keep a dangling pointer for the next test.
  void TearDown() override {
    provider.apLine[kLine] = nullptr;
    dadi32Config.dwNumStations = savedStations_;
    SetTraceSwitch(true);
  }
  // Makes slot k carry a call by writing its state and its ID octets. Neither k nor the size is
  // checked, so the ID must fit the slot's buffer.
  void Carry(DWORD k, DWORD state, const std::string& call) {
    line_->dwCallState[k] = state;
    std::memcpy(line_->localCallIDBuffer[k], call.data(), call.size());
    line_->localCallID[k].length = static_cast<DWORD>(call.size());
  }
  // The octets are passed with an explicit length. The caller owns the result; in Call(...).get()
  // the temporary lives until the end of the full expression, long enough for the search.
  static std::unique_ptr<ConnectionID> Call(const std::string& call) {
    auto c = std::make_unique<ConnectionID>();
    c->set_callID().Assign(call.data(), static_cast<CSTA3V6::AsnLen>(call.size()));
    return c;
  }
  static constexpr DWORD kLine = 2;
  std::unique_ptr<LINE_STRUCTURE> line_;
  DWORD savedStations_ = 0;
  // As a member it is constructed before SetUp and destroyed after TearDown, so its lifetime spans
  // every access to the shared tables.
  EngineLock lock_;
};

// The functions work on the part after the slash and return its entry index. "N<1234>Sales/56" and
// "N1234/56" both give "56", so the second add returns 0 again, and "57" goes to entry 1.
TEST_F(CallSlots, AnEXTPartIsStoredOnceAndRemovedAgain) {
  EXPECT_TRUE(C3_is_aszMULAPconnectionList_empty(kLine, 5));
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N<1234>Sales/56"), 0u);
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N1234/56"), 0u);
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N99/57"), 1u);
  EXPECT_STREQ(line_->aszMULAPconnectionList[5][0], "56");
  EXPECT_STREQ(line_->aszMULAPconnectionList[5][1], "57");
  EXPECT_STREQ(line_->aszMULAPconnectionList[5][2], "");
  EXPECT_FALSE(C3_is_aszMULAPconnectionList_empty(kLine, 5));
  EXPECT_TRUE(C3_is_aszMULAPconnectionList_empty(kLine, 6));  // another slot's list
  EXPECT_TRUE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(kLine, 5, "N1/56"));
  // The whole part must match: "5" is only a prefix of the stored "56".
  EXPECT_FALSE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(kLine, 5, "N1/5"));
  EXPECT_FALSE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(kLine, 5, "N56"));

  // Removal empties the entry in place: "57" stays at index 1 instead of moving down, so a list
  // can have gaps.
  EXPECT_EQ(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N7/56"), 0u);
  EXPECT_STREQ(line_->aszMULAPconnectionList[5][0], "");
  EXPECT_EQ(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N7/56"),
            MAX_MULAP_MEMBERS);
  // The emptied entry is the lowest empty one again.
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 5, "N7/58"), 0u);
}

TEST_F(CallSlots, ATextWithoutEXTPartAndAFullListStoreNothing) {
  // Fills all entries with "100" to "119", so index i holds 100 + i and "119" sits at 19.
  for (int i = 0; i < 20; ++i) {
    const std::string device = "N1/" + std::to_string(100 + i);
    ASSERT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 1, device.c_str()),
              static_cast<DWORD>(i));
  }
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 1, "N1/200"), MAX_MULAP_MEMBERS);
  // One already there is still found in a full list.
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 1, "N1/119"), 19u);
  // These lack the slash, the leading N, the text after the slash, or everything. The add uses the
  // empty list of slot 3, because the full list of slot 1 would return MAX_MULAP_MEMBERS for lack
  // of room anyway.
  for (const char* device : {"N1234", "1234/5", "N1/", ""}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 3, device), MAX_MULAP_MEMBERS);
    EXPECT_EQ(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 1, device),
              MAX_MULAP_MEMBERS);
    EXPECT_FALSE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(kLine, 1, device));
  }
  EXPECT_TRUE(C3_is_aszMULAPconnectionList_empty(kLine, 3));
}

TEST_F(CallSlots, AMissingLineOrSlotIsRefused) {
  struct Case {
    const char* name;
    DWORD iLine, iCall;
  };
  const Case cases[] = {
      {"closed line", 1, 0},
      {"line beyond the stations", 3, 0},
      {"line beyond the table", MAX_STATIONS + 7, 0},
      {"slot beyond the line", kLine, MAX_CALLS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(c.iLine, c.iCall, "N1/5"),
              MAX_MULAP_MEMBERS);
    EXPECT_EQ(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(c.iLine, c.iCall, "N1/5"),
              MAX_MULAP_MEMBERS);
    EXPECT_FALSE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(c.iLine, c.iCall, "N1/5"));
    // A refused line or slot reports an empty list, so true does not prove that the slot exists.
    EXPECT_TRUE(C3_is_aszMULAPconnectionList_empty(c.iLine, c.iCall));
    C3_dump_aszMULAPconnectionList(c.iLine, c.iCall);
  }
  // The open line beyond the configured stations is not touched either.
  dadi32Config.dwNumStations = kLine;
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 0, "N1/5"), MAX_MULAP_MEMBERS);
  EXPECT_STREQ(line_->aszMULAPconnectionList[0][0], "");
}

TEST_F(CallSlots, AnEXTPartLongerThanAnEntryIsCutToTwelveAndTraced) {
  SetTraceSwitch(true);
  platform::DebugOutputCapture debug;
  EXPECT_EQ(C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 0, "N1/1234567890123456"), 0u);
  EXPECT_STREQ(line_->aszMULAPconnectionList[0][0], "123456789012");
  // The neighbouring entry is untouched.
  EXPECT_STREQ(line_->aszMULAPconnectionList[0][1], "");
  EXPECT_NE(debug.Joined().find("Revi_3de: WARNING, "
                                "C3_add_SFR_format_EXT_to_aszMULAPconnectionList, the EXT part "
                                "\"1234567890123456\" of 16 characters is cut to the 12 of a "
                                "MULAP entry"),
            std::string::npos);
  // The same cut finds and removes it.
  EXPECT_TRUE(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(kLine, 0, "N1/1234567890123456"));
  // Its first twelve characters equal the stored entry, so parts that differ only after the
  // twelfth count as the same member.
  EXPECT_EQ(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 0, "N2/123456789012999"), 0u);
}

TEST_F(CallSlots, EveryChangeOfTheListIsDumpedEntryByEntry) {
  SetTraceSwitch(true);
  platform::DebugOutputCapture debug;
  C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 4, "N1/56");
  auto texts = debug.Texts();
  // Fatal on purpose, since the checks below index up to texts[19].
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts[0],
            "Revi_3de: INFO, C3_dump_aszMULAPconnectionList, SFR format EXT entry # 1 of 20: "
            "\"56\"\n");
  EXPECT_EQ(texts[19],
            "Revi_3de: INFO, C3_dump_aszMULAPconnectionList, SFR format EXT entry # 20 of 20: "
            "\"\"\n");
  // A miss of the removal is dumped too; a text without EXT part is not.
  C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 4, "N1/57");
  C3_add_SFR_format_EXT_to_aszMULAPconnectionList(kLine, 4, "N1");
  // 20 texts from the add, 20 from the missed removal and none from "N1" make 40.
  EXPECT_EQ(debug.Texts().size(), 40u);
}

// Slots 3 and 7 both match. The on-hold mask picks 7 over the lower 3; a mask that fits neither
// falls back to 3. Slots 0 and 2 are on hold with lower numbers, so comparing only a common prefix
// of the IDs would wrongly return one of them.
TEST_F(CallSlots, TheSearchPrefersAStateOfTheMaskThenTheLowestSlot) {
  Carry(3, LINECALLSTATE_CONNECTED, "\x01\x02");
  Carry(7, LINECALLSTATE_ONHOLD, "\x01\x02");
  Carry(1, LINECALLSTATE_IDLE, "\x01\x02");                  // idle: never returned
  Carry(0, LINECALLSTATE_ONHOLD, "\x01\x02\x03");            // another call ID
  Carry(2, LINECALLSTATE_ONHOLD, "\x01");                    // a shorter one
  line_->localCallID[4] = {line_->localCallIDBuffer[4], 2};  // a free slot with the ID left over
  std::memcpy(line_->localCallIDBuffer[4], "\x01\x02", 2);
  const auto call = Call("\x01\x02");
  struct Case {
    const char* name;
    DWORD mask;
    DWORD slot;
  };
  const Case cases[] = {
      {"on hold", LINECALLSTATE_ONHOLD, 7},
      {"no mask", 0, 3},
      {"offering: none in the mask", LINECALLSTATE_OFFERING, 3},
      {"connected or on hold", LINECALLSTATE_CONNECTED | LINECALLSTATE_ONHOLD, 3},
      {"idle", LINECALLSTATE_IDLE, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(C3_SearchExistingCall(kLine, call.get(), c.mask), c.slot);
  }
}

TEST_F(CallSlots, ACallNoSlotCarriesIsNotFound) {
  Carry(3, LINECALLSTATE_IDLE, "\x01\x02");
  // MAX_CALLS is the not-found result, so callers must compare with it before using the value as
  // an index.
  EXPECT_EQ(C3_SearchExistingCall(kLine, Call("\x01\x02").get(), 0), MAX_CALLS);
  EXPECT_EQ(C3_SearchExistingCall(kLine, Call("\x09").get(), 0), MAX_CALLS);
  EXPECT_EQ(C3_SearchExistingCall(kLine, nullptr, 0), MAX_CALLS);
  // The both form names the call too; the device-only form names none.
  Carry(150, LINECALLSTATE_CONNECTED, "\x0A");
  ConnectionID both;
  both.set_both().callID.Assign("\x0A", 1);
  EXPECT_EQ(C3_SearchExistingCall(kLine, &both, 0), 150u);
  ConnectionID deviceOnly;
  deviceOnly.set_deviceID();
  EXPECT_EQ(C3_SearchExistingCall(kLine, &deviceOnly, 0), MAX_CALLS);
  // A slot with an empty call ID matches an empty one.
  Carry(151, LINECALLSTATE_CONNECTED, "");
  // The free slots below 151 also have length 0 from SetUp, so this result shows that they are
  // skipped by state, not by ID.
  EXPECT_EQ(C3_SearchExistingCall(kLine, Call("").get(), 0), 151u);
  EXPECT_EQ(C3_SearchExistingCall(1, Call("\x0A").get(), 0), MAX_CALLS);  // closed line
}

}  // namespace
}  // namespace revi3de
