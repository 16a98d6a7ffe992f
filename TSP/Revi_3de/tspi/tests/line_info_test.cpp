// The capability, status and call-treatment exports against the engine: the structures they
// fill field by field, what they send, and that none of them writes past the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/line_info.h"
#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "platform/tapi/tspi.h"
#include "platform/text.h"

namespace revi3de::testing {
namespace {

// Start-up services with a store of device-specific records and announcements.
class StoreServices : public PumpServices {
 public:
  // Served by position in the vector. The position is independent of iIndex, from which the
  // treatment IDs are made.
  std::vector<ANNOUCEMENT> announcements;
  // When false, both lookups report failure although they have filled the record, so a caller has
  // to go by the return value.
  bool devSpecificFound = true;

  // The two overloads write different prefixes, "stn" with the store index and "num" with the call
  // number, so a test can read from the record which lookup the provider used.
  bool GetDevSpecificStruct(int nStn, _CAPS_DEVSPECIFIC* record) override {
    std::memset(record, 0, sizeof *record);
    std::snprintf(record->szExtensionId, sizeof record->szExtensionId, "stn%d", nStn);
    return devSpecificFound;
  }
  bool GetDevSpecificStruct(const char* number, _CAPS_DEVSPECIFIC* record) override {
    std::memset(record, 0, sizeof *record);
    std::snprintf(record->szExtensionId, sizeof record->szExtensionId, "num%s", number);
    return devSpecificFound;
  }
  int GetNumAnnoucements() override { return static_cast<int>(announcements.size()); }
  bool GetAnnoucement(int a, ANNOUCEMENT* record) override {
    // An index outside the vector returns false and leaves the record as it was.
    if (a < 0 || a >= GetNumAnnoucements()) return false;
    *record = announcements[static_cast<std::size_t>(a)];
    return true;
  }
};

ANNOUCEMENT Announcement(int node, const char* number, int index) {
  // The braces zero every field that is not set below. The number must fit szCallNumber with its
  // terminator, since strcpy does not check.
  ANNOUCEMENT a{};
  a.nVNodeID = node;
  std::strcpy(a.szCallNumber, number);
  a.iIndex = index;
  return a;
}

// A structure of `total` bytes in a block of exactly that size, so that a write past it is a
// fault the address sanitizer reports; filled with a pattern to see what was left alone.
template <typename T>
struct Buffer {
  // At least four bytes are allocated so that the total always fits. It is then written into the
  // first DWORD, where the exports look for the size of the caller's buffer; every other byte
  // keeps the pattern 0xAB until an export writes it.
  explicit Buffer(DWORD total = sizeof(T))
      : bytes(total < sizeof(DWORD) ? sizeof(DWORD) : total, 0xAB) {
    std::memcpy(bytes.data(), &total, sizeof total);
  }
  T* get() { return reinterpret_cast<T*>(bytes.data()); }
  T* operator->() { return get(); }
  // The size is in bytes and includes the terminator, so the result ends in a null character and
  // the tests append u'\0' to the text they expect. \"3002\" has size 10 and comes back as five
  // characters.
  std::u16string Wide(DWORD offset, DWORD size) const {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + offset),
                          size / sizeof(char16_t));
  }
  // Reads up to the first zero byte. It is used for the names of the call treatments, which are
  // single-byte text even where the other parts of the structure are wide.
  std::string Ansi(DWORD offset) const {
    return reinterpret_cast<const char*>(bytes.data() + offset);
  }
  std::vector<BYTE> bytes;
};

class LineInfoTest : public CallControlTest {
 protected:
  // After the base fixture is up, the station gets line device 7, phone device 17 and its own
  // index in the store. The tests ask for these IDs; the neutral flags start cleared because they
  // decide which device classes are found.
  void SetUp() override {
    CallControlTest::SetUp();
    SetStartupServices(&store_);
    std::strcpy(dadi32Config.szStationName[kStation], "Reception");
    provider.adwDeviceIDLine[kStation] = 7;
    provider.adwDeviceIDPhone[kStation] = 17;
    provider.adwStationFlags[kStation] = 0;
    provider.anStn[kStation] = kStation;
  }
  // The provider's tables outlive a test, so what a test may have entered is taken out by hand:
  // device IDs go back to DEVICEID_NONE, and the flags, the group number and the start-up values
  // are cleared. The base fixture is torn down last, in the reverse of SetUp.
  void TearDown() override {
    for (DWORD s = 0; s < 4; ++s) {
      provider.adwDeviceIDExtServicesLine[s] = DEVICEID_NONE;
      provider.adwDeviceIDExtServicesPhone[s] = DEVICEID_NONE;
    }
    provider.adwDeviceIDLine[kStation] = DEVICEID_NONE;
    provider.adwDeviceIDPhone[kStation] = DEVICEID_NONE;
    provider.adwStationFlags[kStation] = 0;
    provider.aszGroupCallNumber[kStation][0] = '\0';
    ProviderStartup().bExtendedServicesAvailable = FALSE;
    ProviderStartup().dwPermanentProviderID = 0;
    CallControlTest::TearDown();
  }

  // A multi-node system of two switches, the station at switch 1 (V-node 21).
  void MultiNode(DWORD system = 5) {
    dadi32Config.dwSystem = system;
    dadi32Config.dwNumNodes = 2;
    dadi32Config.node_id[0].nVNodeID = 20;
    dadi32Config.node_id[1].nVNodeID = 21;
    dadi32Config.node_id[1].dwIPAddress = 0x0A000102;
    std::strcpy(dadi32Config.node_id[1].szBoxName, "Box21");
    std::strcpy(dadi32Config.node_id[1].szPBXNumber, "4930");
    // The index selects node_id[1], so the station takes its announcements from V-node 21 and its
    // requests go out to switch 1.
    provider.adwSwitchID[kStation] = 1;
  }

  // The buffer must have been filled by a successful lineGetAddressCaps. The entries stand one
  // after another at the start of the list and refer to their names by offset. They are copied out
  // because the list's offset need not be aligned, and an empty list is skipped since its offset
  // means nothing.
  std::vector<LINECALLTREATMENTENTRY> Treatments(Buffer<LINEADDRESSCAPS>& caps) {
    std::vector<LINECALLTREATMENTENTRY> list(caps->dwNumCallTreatments);
    if (!list.empty()) {
      std::memcpy(list.data(), caps.bytes.data() + caps->dwCallTreatmentListOffset,
                  list.size() * sizeof list[0]);
    }
    return list;
  }

  StoreServices store_;
};

// ---- Call status --------------------------------------------------------------------------------

TEST_F(LineInfoTest, CallStatusOfEveryStateWithAndWithoutConsultationAndConference) {
  // The call under test is in slot 2. A ConfCall of 2 therefore makes this call the conference
  // itself, while 7 says that the conference is another call of the line; the consultation call is
  // put at 5.
  constexpr int kThisSlot = 2;
  constexpr DWORD kSlotMode = 0x10;
  struct Case {
    DWORD state;
    int consult;  // -1 none
    int conf;     // -1 none, kThisSlot, or another slot
    DWORD mode;
    DWORD features;
    DWORD features2;
  };
  // A consultation call adds 0x04000020 (swap and complete transfer) to a connected call whatever
  // the conference, as from 0xA3000A88 to 0xA7000AA8, and 0xC0 to the second word. In ringback it
  // adds the same first word but only 0x40 to the second. A conference in another slot replaces
  // the offer to set one up, 0x01000000, by adding to it, 0x2; a call that is the conference gets
  // 0x00010000 in its place.
  const Case cases[] = {
      {LINECALLSTATE_OFFERING, -1, -1, kSlotMode, 0xA0020084, 0},
      {LINECALLSTATE_OFFERING, 5, 7, kSlotMode, 0xA0020084, 0},
      {LINECALLSTATE_DIALTONE, -1, -1, LINEDIALTONEMODE_UNAVAIL, 0xA00000C0, 0},
      {LINECALLSTATE_DIALING, 5, -1, 0, 0xA00000C0, 0},
      {LINECALLSTATE_RINGBACK, -1, -1, 0, 0xA0000080, 0},
      {LINECALLSTATE_RINGBACK, 5, -1, 0, 0xA40000A0, 0x40},
      {LINECALLSTATE_BUSY, -1, -1, LINEBUSYMODE_UNAVAIL, 0xA0000080, 0},
      {LINECALLSTATE_SPECIALINFO, 5, -1, LINESPECIALINFO_UNAVAIL, 0xA0000080, 0},
      {LINECALLSTATE_PROCEEDING, -1, 7, 0, 0xA0000080, 0},
      {LINECALLSTATE_UNKNOWN, -1, -1, 0, 0xA0000080, 0},
      {LINECALLSTATE_CONNECTED, -1, -1, kSlotMode, 0xA3000A88, 2},
      {LINECALLSTATE_CONNECTED, -1, kThisSlot, kSlotMode, 0xA2010A88, 2},
      {LINECALLSTATE_CONNECTED, -1, 7, kSlotMode, 0xA2000A8A, 2},
      {LINECALLSTATE_CONNECTED, 5, -1, kSlotMode, 0xA7000AA8, 0xC2},
      {LINECALLSTATE_CONNECTED, 5, kThisSlot, kSlotMode, 0xA6010AA8, 0xC2},
      {LINECALLSTATE_CONNECTED, 5, 7, kSlotMode, 0xA6000AAA, 0xC2},
      {LINECALLSTATE_ONHOLD, 5, 7, 0, 0xA8000000, 0},
      {LINECALLSTATE_CONFERENCED, -1, 7, 0, 0xA0040000, 0},
      {LINECALLSTATE_ONHOLDPENDCONF, 5, 7, 0, 0xA4000002, 0},
      {LINECALLSTATE_ONHOLDPENDTRANSFER, 5, -1, 0, 0xA4000020, 0xC0},
      {LINECALLSTATE_DISCONNECTED, -1, -1, kSlotMode, 0xA0000000, 0},
      {LINECALLSTATE_IDLE, 5, 7, 0, 0xA0000000, 0},
      {LINECALLSTATE_ACCEPTED, -1, -1, 0, 0xA0000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "state " << c.state << " consult " << c.consult
                                      << " conf " << c.conf);
    const HDRVCALL call = Call(kThisSlot, c.state);
    // Every case stores the same mode, so the expected column shows which states pass it on:
    // offering, connected and disconnected do. Dial tone, busy and special information report
    // their own \"unavailable\" value, and the other states report 0.
    line_->dwCallStateMode[kThisSlot] = kSlotMode;
    line_->ConsultCall = c.consult;
    line_->ConfCall = c.conf;
    line_->tStateEntryTime[kThisSlot].wYear = 2026;
    Buffer<LINECALLSTATUS> status;
    ASSERT_EQ(0, TSPI_lineGetCallStatus(call, status.get()));
    // The structure has no variable part here, so the fixed 56 bytes are both what is needed and
    // what is used, whatever the state.
    EXPECT_EQ(status->dwNeededSize, 56u);
    EXPECT_EQ(status->dwUsedSize, 56u);
    EXPECT_EQ(status->dwCallState, c.state);
    EXPECT_EQ(status->dwCallStateMode, c.mode);
    EXPECT_EQ(status->dwCallFeatures, c.features);
    EXPECT_EQ(status->dwCallFeatures2, c.features2);
    EXPECT_EQ(status->dwCallPrivilege, 0u);
    EXPECT_EQ(status->tStateEntryTime.wYear, 2026);
  }
}

TEST_F(LineInfoTest, OfferedCallWithoutAnswerOrRedirectAndAFreeSlot) {
  const HDRVCALL offered = Call(1, LINECALLSTATE_OFFERING);
  // The two flags together take answer (0x4) and redirect (0x20000) away from the usual 0xA0020084
  // of an offered call and leave 0xA0000080.
  line_->bAnswerNotPossible[1] = 1;
  line_->bEnteringDistributionOnUCD[1] = 1;
  Buffer<LINECALLSTATUS> status;
  ASSERT_EQ(0, TSPI_lineGetCallStatus(offered, status.get()));
  EXPECT_EQ(status->dwCallFeatures, 0xA0000080u);
  // A slot that holds no call is reported as unknown, without features.
  Buffer<LINECALLSTATUS> free;
  // The handle of slot 3 is valid although no call was put there, so the export succeeds and the
  // empty slot shows only in the state.
  ASSERT_EQ(0, TSPI_lineGetCallStatus(CallHandleOf(line_, 3), free.get()));
  EXPECT_EQ(free->dwCallState, LINECALLSTATE_UNKNOWN);
  EXPECT_EQ(free->dwCallFeatures, 0u);
  EXPECT_EQ(free->dwCallFeatures2, 0u);
}

// ---- Call information --------------------------------------------------------------------------

TEST_F(LineInfoTest, DisplayableAddressByOriginAndTheCallingLineRestriction) {
  struct Case {
    DWORD origin;
    const char *cgpn, *connpn, *rdpn, *cdpn, *rgpn, *trunk;
    const char* displayable;
    const char* caller;  // as the caller ID shows it
  };
  // For a call coming in, the connected number is preferred, then the caller, then the redirection
  // number; the called and redirecting numbers serve when those are empty. An outbound call shows
  // the redirection number before the called one, and its own number 3002 is passed over. A number
  // equal to the trunk counts as not known, so 0815 gives way to 3005 in the last external case.
  const Case cases[] = {
      {LINECALLORIGIN_INBOUND, "3002", "3003", "3004", "3005", "3006", "", "3003", "3002"},
      {LINECALLORIGIN_INBOUND, "3002", "", "3004", "3005", "3006", "", "3002", "3002"},
      {LINECALLORIGIN_INTERNAL, "", "", "3004", "3005", "3006", "", "3004", ""},
      {LINECALLORIGIN_EXTERNAL, "", "", "", "", "3006", "", "3006", ""},
      {LINECALLORIGIN_OUTBOUND, "3002", "", "3004", "3005", "", "", "3004", "3002"},
      {LINECALLORIGIN_OUTBOUND, "3002", "", "", "3005", "", "", "3005", "3002"},
      {LINECALLORIGIN_UNKNOWN, "3002", "", "", "", "", "", "3002", "3002"},
      // A caller that is the call's trunk is not shown; with nothing else known, nothing is.
      {LINECALLORIGIN_EXTERNAL, "0815", "", "", "", "", "0815", "", ""},
      {LINECALLORIGIN_EXTERNAL, "0815", "0815", "", "3005", "", "0815", "3005", ""},
      {LINECALLORIGIN_UNKNOWN, "", "", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.origin << " " << c.cgpn << "/" << c.connpn);
    const HDRVCALL call = Call(4, LINECALLSTATE_CONNECTED);
    line_->dwOrigin[4] = c.origin;
    std::strcpy(line_->CGPN[4], c.cgpn);
    std::strcpy(line_->ConnPN[4], c.connpn);
    std::strcpy(line_->RDPN[4], c.rdpn);
    std::strcpy(line_->CDPN[4], c.cdpn);
    std::strcpy(line_->RGPN[4], c.rgpn);
    std::strcpy(line_->szTrunk[4], c.trunk);
    Buffer<LINECALLINFO> info(2048);
    ASSERT_EQ(0, TSPI_lineGetCallInfo(call, info.get()));
    // An empty text still takes its terminator, two bytes, so even the case with nothing known is
    // compared with a single null character and not with an empty string.
    EXPECT_EQ(info.Wide(info->dwDisplayableAddressOffset, info->dwDisplayableAddressSize),
              platform::AnsiToWide(c.displayable) + u'\0');
    EXPECT_EQ(info.Wide(info->dwCallerIDOffset, info->dwCallerIDSize),
              platform::AnsiToWide(c.caller) + u'\0');
    // The flag follows the caller that is shown and not the stored number: 0815 is stored, but it
    // is withheld as the trunk, so its caller ID is flagged unknown.
    EXPECT_EQ(info->dwCallerIDFlags,
              c.caller[0] != '\0' ? LINECALLPARTYID_ADDRESS : LINECALLPARTYID_UNKNOWN);
    EXPECT_EQ(info->dwUsedSize, info->dwNeededSize);
  }
}

TEST_F(LineInfoTest, TrunkNumberOfPlainAndSfrTexts) {
  struct Case {
    const char* trunk;
    DWORD number;
  };
  // A plain text gives its digits run together, so T1-2 becomes 12. With a directory number in
  // angle brackets, that number fills the low 24 bits and the digits after T the high byte, and
  // what follows the slash is dropped. 16777217 is 2^24 + 1, so only 1 is left of it. An empty
  // text gives 0xFFFFFFFF.
  const Case cases[] = {
      {"", 0xFFFFFFFF},
      {"123", 123},
      {"T1-2", 12},
      {"N<501>T7/1", (7u << 24) | 501},
      {"N<16777217>T2", (2u << 24) | 1},  // the directory number keeps its low 24 bits
      {"N1234", 1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trunk);
    EXPECT_EQ(TrunkNumber(c.trunk), c.number);
    // The same text is checked again through the export, so the helper and the dwTrunk it feeds
    // cannot drift apart unnoticed.
    const HDRVCALL call = Call(0, LINECALLSTATE_CONNECTED);
    std::strcpy(line_->szTrunk[0], c.trunk);
    Buffer<LINECALLINFO> info(1024);
    ASSERT_EQ(0, TSPI_lineGetCallInfo(call, info.get()));
    EXPECT_EQ(info->dwTrunk, c.number);
  }
}

TEST_F(LineInfoTest, CallInfoFixedValuesFillAFixedSizeBufferWithoutVariableParts) {
  const HDRVCALL call = Call(6, LINECALLSTATE_CONNECTED, 0x42);
  std::strcpy(line_->CGPN[6], "3002");
  std::strcpy(line_->szChargeInfo[6], "12");
  line_->dwAppSpecific[6] = 99;
  line_->dwCallTreatment[6] = LINECALLTREATMENT_MUSIC;
  // Naming the call's own slot as the conference is what makes dwOrigin read
  // LINECALLORIGIN_CONFERENCE below, though no origin was set for it.
  line_->ConfCall = 6;
  // 324 bytes are exactly the fixed part: the call succeeds, but each variable part is left out.
  Buffer<LINECALLINFO> info(324);
  ASSERT_EQ(0, TSPI_lineGetCallInfo(call, info.get()));
  EXPECT_EQ(info->dwUsedSize, 324u);
  // Displayable, called, caller, connected, redirection, redirecting, charging.
  EXPECT_EQ(info->dwNeededSize, 324u + 10 + 2 + 10 + 2 + 2 + 2 + 3);
  EXPECT_EQ(info->dwLineDeviceID, 7u);
  EXPECT_EQ(info->dwBearerMode, LINEBEARERMODE_VOICE);
  EXPECT_EQ(info->dwMediaMode, LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_EQ(info->dwAppSpecific, 99u);
  EXPECT_EQ(info->dwCallTreatment, LINECALLTREATMENT_MUSIC);
  EXPECT_EQ(info->dwCallID, 0x42u);
  EXPECT_EQ(info->dwRelatedCallID, 0x42u);
  EXPECT_EQ(info->dwCallParamFlags, 0x8Eu);
  EXPECT_EQ(info->dwCallStates, 0xFFFBu);
  EXPECT_EQ(info->dwOrigin, LINECALLORIGIN_CONFERENCE);
  EXPECT_EQ(info->dwReason, LINECALLREASON_DIRECT);
  // The caller is known but did not fit, and that is reported as unavailable. Unknown would mean
  // that there is no number to ask for with a larger buffer.
  EXPECT_EQ(info->dwCallerIDFlags, LINECALLPARTYID_UNAVAIL);
  EXPECT_EQ(info->dwCallerIDSize, 0u);
  EXPECT_EQ(info->dwDisplayableAddressSize, 0u);
  EXPECT_EQ(info->dwChargingInfoSize, 0u);
}

TEST_F(LineInfoTest, CallDataIsFoundByTheExactKey) {
  const HDRVCALL call = Call(2, LINECALLSTATE_CONNECTED, 0x40);
  // An entry keyed by a longer ID that begins with the call's ID is another call's.
  BYTE longer[2] = {0x40, 0x01};
  BYTE exact[1] = {0x40};
  char dataLonger[] = "other";
  char dataExact[] = "mine";
  // The longer key goes into the list first. A comparison over the call's one byte alone would
  // stop there and return the five bytes \"other\".
  GLOBALCALL_CLIST_ENTRY other{{longer, 2}, dataLonger, 5, 1};
  GLOBALCALL_CLIST_ENTRY mine{{exact, 1}, dataExact, 4, 1};
  globalcall_clist_all_nodes.push_back(&other);
  globalcall_clist_all_nodes.push_back(&mine);
  Buffer<LINECALLINFO> info(1024);
  // The list holds pointers to variables of this test, so the result is kept and the list emptied
  // before an ASSERT can leave the function.
  const LONG result = TSPI_lineGetCallInfo(call, info.get());
  globalcall_clist_all_nodes.clear();
  ASSERT_EQ(0, result);
  ASSERT_EQ(info->dwCallDataSize, 4u);
  EXPECT_EQ(std::memcmp(info.bytes.data() + info->dwCallDataOffset, "mine", 4), 0);
}

TEST_F(LineInfoTest, AppSpecificIsStoredAndReported) {
  const HDRVCALL call = Call(3, LINECALLSTATE_CONNECTED);
  ASSERT_EQ(0, TSPI_lineSetAppSpecific(call, 0x1234));
  EXPECT_EQ(line_->dwAppSpecific[3], 0x1234u);
  ASSERT_EQ(g_messages.size(), 1u);
  // Setting the value also tells the application: one LINE_CALLINFO for this call, naming the part
  // that changed.
  EXPECT_EQ(g_messages[0].message, static_cast<DWORD>(LINE_CALLINFO));
  EXPECT_EQ(g_messages[0].htCall, Ht(3));
  EXPECT_EQ(g_messages[0].p1, LINECALLINFOSTATE_APPSPECIFIC);
  // Starts at 5 so that the 0 checked below must have been written by the export.
  DWORD address = 5;
  EXPECT_EQ(0, TSPI_lineGetCallAddressID(call, &address));
  EXPECT_EQ(address, 0u);
  // One byte off a real handle: it still points into the line's record but at no slot, so a check
  // of the address range alone would accept it. The two exports report it with different errors.
  const auto bogus = reinterpret_cast<HDRVCALL>(reinterpret_cast<BYTE*>(call) + 1);
  EXPECT_EQ(LINEERR_INVALCALLHANDLE, TSPI_lineSetAppSpecific(bogus, 1));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetCallAddressID(bogus, &address));
}

TEST_F(LineInfoTest, AHandleIsCheckedAgainstTheStationTableOnEveryUse) {
  const HDRVCALL call = Call(3, LINECALLSTATE_CONNECTED);
  Buffer<LINECALLSTATUS> status;
  // This first success matters: it shows that a handle once found is not remembered when the
  // station's entry goes away below.
  ASSERT_EQ(0, TSPI_lineGetCallStatus(call, status.get()));
  // The line closed: its handles are refused although they were found before.
  provider.apLine[kStation] = nullptr;
  EXPECT_EQ(LINEERR_INVALCALLHANDLE, TSPI_lineGetCallStatus(call, status.get()));
  // The same record open at another station: found there.
  provider.apLine[2] = line_;
  DWORD iLine = 0;
  DWORD iCall = 0;
  // The handle is unchanged because the record is the same one. Only the station index follows the
  // table, while the slot stays 3.
  EXPECT_TRUE(FindCallSlot(call, &iLine, &iCall));
  EXPECT_EQ(iLine, 2u);
  EXPECT_EQ(iCall, 3u);
  EXPECT_EQ(FindLineIndex(line_), 2u);
  provider.apLine[2] = nullptr;
  // The record goes back to its own station before the test ends, and the lookup is checked there
  // once more.
  provider.apLine[kStation] = line_;
  EXPECT_EQ(FindLineIndex(line_), kStation);
}

// ---- Buffers -----------------------------------------------------------------------------------

TEST_F(LineInfoTest, ABufferBelowTheFixedPartGetsStructureTooSmallAndIsLeftAlone) {
  const HDRVCALL call = Call(1, LINECALLSTATE_CONNECTED);
  const auto hdLine = reinterpret_cast<HDRVLINE>(line_);
  const auto check = [](const char* what, auto& buffer, LONG result) {
    SCOPED_TRACE(what);
    EXPECT_EQ(result, LINEERR_STRUCTURETOOSMALL);
    // The first DWORD is the size the caller wrote, so the check begins behind it. dwNeededSize
    // lies in the checked range and must be untouched too.
    for (std::size_t b = sizeof(DWORD); b < buffer.bytes.size(); ++b) {
      ASSERT_EQ(buffer.bytes[b], 0xAB) << "byte " << b;
    }
  };
  // Every size below is one byte less than the fixed part of its structure, as 267 for 268 and 23
  // for 24, which is the nearest size that has to be refused.
  Buffer<LINEDEVCAPS> devCaps(267);
  check("devcaps", devCaps, TSPI_lineGetDevCaps(7, 0, 0, devCaps.get()));
  Buffer<LINEADDRESSCAPS> addressCaps(227);
  check("addresscaps", addressCaps, TSPI_lineGetAddressCaps(7, 0, 0, 0, addressCaps.get()));
  Buffer<LINEDEVSTATUS> devStatus(87);
  check("devstatus", devStatus, TSPI_lineGetLineDevStatus(hdLine, devStatus.get()));
  Buffer<LINEADDRESSSTATUS> addressStatus(63);
  check("addressstatus", addressStatus, TSPI_lineGetAddressStatus(hdLine, 0, addressStatus.get()));
  Buffer<LINECALLSTATUS> callStatus(55);
  check("callstatus", callStatus, TSPI_lineGetCallStatus(call, callStatus.get()));
  Buffer<LINECALLINFO> callInfo(323);
  check("callinfo", callInfo, TSPI_lineGetCallInfo(call, callInfo.get()));
  Buffer<VARSTRING> id(23);
  check("id", id,
        TSPI_lineGetID(hdLine, 0, nullptr, LINECALLSELECT_LINE, id.get(),
                       reinterpret_cast<LPCWSTR>(u"tapi/line"), nullptr));
}

TEST_F(LineInfoTest, EveryPartIsWrittenOnlyWhereItFits) {
  // Every size from the fixed part to the whole: the structure is consistent and nothing is
  // written past it (the block ends where the caller's buffer does).
  dadi32Config.dwRCAByIndex = 1;
  // The forwarding gives the address status a variable part; without it there would be little to
  // cut off in the third loop.
  std::strcpy(line_->szForwardDestination, "3099");
  line_->dwForwardMode = LINEFORWARDMODE_UNCOND;
  const HDRVCALL call = Call(1, LINECALLSTATE_CONNECTED);
  std::strcpy(line_->CGPN[1], "3002");
  std::strcpy(line_->CDPN[1], "3001");
  // The step of 7 is odd, so the sizes also end in the middle of a character or a DWORD and not
  // only at aligned places.
  for (DWORD total = 228; total < 1400; total += 7) {
    Buffer<LINEADDRESSCAPS> caps(total);
    ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
    EXPECT_LE(caps->dwUsedSize, total);
    // A part that did not fit must not keep an offset or size that points past the block, so this
    // has to hold for the parts left out as well as for those written.
    EXPECT_LE(caps->dwCallTreatmentListOffset + caps->dwCallTreatmentListSize, total);
    EXPECT_LE(caps->dwDeviceClassesOffset + caps->dwDeviceClassesSize, total);
  }
  for (DWORD total = 268; total < 500; total += 5) {
    Buffer<LINEDEVCAPS> caps(total);
    ASSERT_EQ(0, TSPI_lineGetDevCaps(7, 0, 0, caps.get()));
    EXPECT_LE(caps->dwUsedSize, total);
  }
  for (DWORD total = 64; total < 120; ++total) {
    Buffer<LINEADDRESSSTATUS> status(total);
    ASSERT_EQ(0, TSPI_lineGetAddressStatus(reinterpret_cast<HDRVLINE>(line_), 0, status.get()));
    EXPECT_LE(status->dwUsedSize, total);
    // 64 fixed bytes and a device-specific DWORD make 68. A forwarding entry takes 24 more and
    // \"3099\" with its terminator 10, which gives 102. The sum must not depend on how much was
    // offered, or a caller could not size its second attempt by it.
    EXPECT_EQ(status->dwNeededSize, 68u + 24 + 10);
  }
  for (DWORD total = 324; total < 400; ++total) {
    Buffer<LINECALLINFO> info(total);
    ASSERT_EQ(0, TSPI_lineGetCallInfo(call, info.get()));
    EXPECT_LE(info->dwUsedSize, total);
  }
}

// ---- Capabilities ------------------------------------------------------------------------------

TEST_F(LineInfoTest, DevCapsOfExactlyTheFixedPartHaveEveryFixedValueAndNoText) {
  // Read in base 12: 1*1728 + 2*144 + 3*12 + 4 = 2056 = 0x0808. With provider 5 in the high word
  // this gives the permanent ID 0x00050808 expected below.
  std::strcpy(dadi32Config.szStationID[kStation], "1234");
  ProviderStartup().dwPermanentProviderID = 5;
  Buffer<LINEDEVCAPS> caps(268);
  ASSERT_EQ(0, TSPI_lineGetDevCaps(7, 0, 0, caps.get()));
  EXPECT_EQ(caps->dwUsedSize, 268u);
  const std::size_t provider =
      (std::strlen("Vuzize TAPI 410/460 V2.0 TAPI 2.2 Service Provider") + 1) * 2;
  const std::size_t switchInfo =
      (std::strlen("Vuzize Cento / Vuzize Mille / Vuzize Verudod EE / Rezuzeze Dozudez") + 1) * 2;
  const std::size_t name = (std::strlen("Reception") + 1) * 2;
  // Two names with their terminators, 10 and 11 characters, and one more null that ends the list:
  // 22 wide characters, 44 bytes.
  const std::size_t classes = (10 + 11 + 1) * 2;
  // The needed size counts the texts although none was written, and the second request below is
  // sized by it.
  EXPECT_EQ(caps->dwNeededSize, 268 + provider + switchInfo + name + classes);
  EXPECT_EQ(caps->dwProviderInfoSize, 0u);
  EXPECT_EQ(caps->dwLineNameSize, 0u);
  EXPECT_EQ(caps->dwPermanentLineID, 0x00050808u);
  EXPECT_EQ(caps->dwStringFormat, STRINGFORMAT_ASCII);
  EXPECT_EQ(caps->dwAddressModes, LINEADDRESSMODE_ADDRESSID);
  EXPECT_EQ(caps->dwNumAddresses, 1u);
  EXPECT_EQ(caps->dwBearerModes, LINEBEARERMODE_VOICE);
  EXPECT_EQ(caps->dwMediaModes, LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_EQ(caps->dwGenerateDigitModes, LINEDIGITMODE_DTMF);
  EXPECT_EQ(caps->dwMaxNumActiveCalls, 1u);
  EXPECT_EQ(caps->dwAnswerMode, LINEANSWERMODE_HOLD);
  EXPECT_EQ(caps->dwRingModes, 1u);
  EXPECT_EQ(caps->dwLineStates, 0x001408FFu);
  // Forward, make call, set device status, and the two special forms of forwarding: 0x4 + 0x8 +
  // 0x40 + 0x80 + 0x100. A line without an active call reports the same word in its status.
  EXPECT_EQ(caps->dwLineFeatures, 0x1CCu);
  EXPECT_EQ(caps->dwSettableDevStatus, LINEDEVSTATUSFLAGS_MSGWAIT);

  Buffer<LINEDEVCAPS> whole(caps->dwNeededSize);
  ASSERT_EQ(0, TSPI_lineGetDevCaps(7, 0, 0, whole.get()));
  EXPECT_EQ(whole->dwUsedSize, whole->dwNeededSize);
  EXPECT_EQ(whole.Wide(whole->dwLineNameOffset, whole->dwLineNameSize),
            std::u16string(u"Reception") + u'\0');
  EXPECT_EQ(whole.Wide(whole->dwDeviceClassesOffset, whole->dwDeviceClassesSize),
            std::u16string(u"tapi/line\0tapi/phone\0\0", 22));
  EXPECT_EQ(whole->dwDevSpecificSize, 0u);  // only in the multi-node systems
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetDevCaps(8, 0, 0, whole.get()));
  // DEVICEID_NONE is what unused table entries hold. A plain search would match one of them, so
  // this ID has to be refused explicitly.
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetDevCaps(DEVICEID_NONE, 0, 0, whole.get()));
}

TEST_F(LineInfoTest, AddressCapsOfAStation) {
  Buffer<LINEADDRESSCAPS> caps(2048);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  EXPECT_EQ(caps.Wide(caps->dwAddressOffset, caps->dwAddressSize), std::u16string(u"3001") + u'\0');
  EXPECT_EQ(caps->dwLineDeviceID, 7u);
  EXPECT_EQ(caps->dwAddressSharing, LINEADDRESSSHARING_PRIVATE);
  EXPECT_EQ(caps->dwAddressStates, 0x169u);
  EXPECT_EQ(caps->dwCallInfoStates, 0x510FC3E1u);
  EXPECT_EQ(caps->dwCallerIDFlags, 0x68u);
  EXPECT_EQ(caps->dwRedirectingIDFlags, 0x68u);
  // All of the low sixteen state bits but 0x4, accepted, a state the provider does not offer.
  EXPECT_EQ(caps->dwCallStates, 0xFFFBu);
  EXPECT_EQ(caps->dwDisconnectModes, 0x19u);
  EXPECT_EQ(caps->dwMaxNumActiveCalls, 150u);
  EXPECT_EQ(caps->dwMaxNumConference, 5u);
  EXPECT_EQ(caps->dwAddrCapFlags, 0x420460u);
  // This is the union of all features in the table of call states above, and dwCallFeatures2 is
  // likewise 0x2 | 0x40 | 0x80. When a state gains a feature, it has to be added here too, or a
  // call would offer what the address does not.
  EXPECT_EQ(caps->dwCallFeatures, 0xAF070AEEu);
  EXPECT_EQ(caps->dwForwardModes, 7u);
  EXPECT_EQ(caps->dwAddressFeatures, 0x3E07u);
  EXPECT_EQ(caps->dwMaxCallDataSize, 0x10000u);
  EXPECT_EQ(caps->dwCallFeatures2, 0xC2u);
  EXPECT_EQ(caps->dwConnectedModes, 0x14u);
  EXPECT_EQ(caps->dwOfferingModes, 3u);
  EXPECT_EQ(caps->dwUsedSize, caps->dwNeededSize);
  // Neither a range nor numbering by index: one announcement named "0".
  const auto list = Treatments(caps);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].dwCallTreatmentID, LINECALLTREATMENT_MUSIC);
  EXPECT_EQ(caps.Ansi(list[0].dwCallTreatmentNameOffset), "int. MOH");
  // The names are single-byte text, while the address itself is wide.
  EXPECT_EQ(caps.Ansi(list[1].dwCallTreatmentNameOffset), "0");
  // The line has the one address 0, so 1 is already out of range.
  EXPECT_EQ(LINEERR_INVALADDRESSID, TSPI_lineGetAddressCaps(7, 1, 0, 0, caps.get()));
  // What the switch told of the open line.
  line_->bGroupDevice = 1;
  line_->bTrunkDevice = 1;
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  // The two device flags add 0x0B000000 to the 0x420460 of a plain station.
  EXPECT_EQ(caps->dwAddrCapFlags, 0xB420460u);
}

TEST_F(LineInfoTest, CallTreatmentListByConfiguration) {
  // The limits of the range are texts, as in the configuration. A range takes precedence over
  // numbering by index, as the first two cases show: the same limits give the same list with
  // byIndex 0 and 1.
  struct Case {
    const char *low, *high;
    DWORD byIndex;
    std::vector<std::pair<DWORD, std::string>> entries;  // after music
  };
  const Case cases[] = {
      {"801", "803", 0, {{0x80000000, "801"}, {0x80000001, "802"}, {0x80000002, "803"}}},
      {"801", "803", 1, {{0x80000000, "801"}, {0x80000001, "802"}, {0x80000002, "803"}}},
      {"803", "801", 0, {}},  // backwards: none
      {"", "", 0, {{0x80000000, "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high << " byIndex " << c.byIndex);
    std::strcpy(dadi32Config.szMOHRCALow, c.low);
    std::strcpy(dadi32Config.szMOHRCAHigh, c.high);
    dadi32Config.dwRCAByIndex = c.byIndex;
    Buffer<LINEADDRESSCAPS> caps(2048);
    ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
    const auto list = Treatments(caps);
    ASSERT_EQ(list.size(), c.entries.size() + 1);
    // Each entry takes 38 bytes, 12 for the entry and 26 more that hold its name, however short
    // the name is.
    EXPECT_EQ(caps->dwCallTreatmentListSize, 38 * list.size());
    for (std::size_t j = 0; j < c.entries.size(); ++j) {
      // Entry 0 is music, so the announcements start at 1. Their IDs are 0x80000000 plus the
      // distance from the lower limit: 803 in 801..803 is 0x80000002.
      EXPECT_EQ(list[j + 1].dwCallTreatmentID, c.entries[j].first);
      EXPECT_EQ(caps.Ansi(list[j + 1].dwCallTreatmentNameOffset), c.entries[j].second);
      // The name's size counts its terminator in single bytes, so \"801\" has 4.
      EXPECT_EQ(list[j + 1].dwCallTreatmentNameSize, c.entries[j].second.size() + 1);
    }
  }
  // Numbered by index without a range: sixteen, named RcaIdx1 to RcaIdx16.
  dadi32Config.szMOHRCALow[0] = '\0';
  dadi32Config.dwRCAByIndex = 1;
  Buffer<LINEADDRESSCAPS> caps(2048);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  const auto list = Treatments(caps);
  ASSERT_EQ(list.size(), 17u);
  // The index counts from 0 and the name from 1: the sixteenth announcement has index 15.
  EXPECT_EQ(list[16].dwCallTreatmentID, 0x8000000Fu);
  EXPECT_EQ(caps.Ansi(list[16].dwCallTreatmentNameOffset), "RcaIdx16");
}

TEST_F(LineInfoTest, AHugeRangeIsCountedNotBuiltAndAShortBufferGetsNoList) {
  std::strcpy(dadi32Config.szMOHRCALow, "1");
  std::strcpy(dadi32Config.szMOHRCAHigh, "999999999999");
  Buffer<LINEADDRESSCAPS> caps(4096);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  // Not even music is listed: the list is written whole or not at all.
  EXPECT_EQ(caps->dwNumCallTreatments, 0u);
  EXPECT_EQ(caps->dwNeededSize, 0xFFFFFFFFu);  // more than a structure can say
  EXPECT_LE(caps->dwUsedSize, 4096u);
  // A range that fits the count but not the buffer: counted, not written.
  std::strcpy(dadi32Config.szMOHRCAHigh, "40");
  Buffer<LINEADDRESSCAPS> shortBuffer(600);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, shortBuffer.get()));
  EXPECT_EQ(shortBuffer->dwNumCallTreatments, 0u);
  EXPECT_EQ(shortBuffer->dwCallTreatmentListSize, 0u);
  // 1 to 40 and music are 41 entries, 1558 bytes on top of the 228 fixed ones. That is well over
  // the 600 offered, yet the caller learns what to allocate.
  EXPECT_GE(shortBuffer->dwNeededSize, 228u + 41 * 38);
}

TEST_F(LineInfoTest, DeviceIdsByDeviceClass) {
  const auto hdLine = reinterpret_cast<HDRVLINE>(line_);
  const HDRVCALL call = Call(2, LINECALLSTATE_CONNECTED);
  struct Case {
    DWORD flags;
    const char16_t* deviceClass;
    DWORD select;
    LONG result;
    DWORD id;
  };
  // The neutral device classes are found only with the matching station flag: \"free\" needs
  // STATIONFLAG_NEUTRAL and \"assigned\" needs STATIONFLAG_NEUTRAL_ASSIGNED. The plain classes
  // work without a flag and give the same line whether selected by line or by call.
  const Case cases[] = {
      {0, u"tapi/line", LINECALLSELECT_LINE, 0, 7},
      {0, u"tapi/phone", LINECALLSELECT_ADDRESS, 0, 17},
      {0, u"tapi/line", LINECALLSELECT_CALL, 0, 7},
      {0, u"tapi/line/neutral/free", LINECALLSELECT_LINE, LINEERR_NODEVICE, 0},
      {0, u"comm/datamodem", LINECALLSELECT_LINE, LINEERR_NODEVICE, 0},
      {STATIONFLAG_NEUTRAL, u"tapi/phone/neutral/free", LINECALLSELECT_LINE, 0, 17},
      {STATIONFLAG_NEUTRAL, u"tapi/line/neutral/assigned", LINECALLSELECT_LINE, LINEERR_NODEVICE,
       0},
      {STATIONFLAG_NEUTRAL_ASSIGNED, u"tapi/line/neutral/assigned", LINECALLSELECT_LINE, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToAnsi(c.deviceClass));
    provider.adwStationFlags[kStation] = c.flags;
    // Exactly what the answer takes: the 24 fixed bytes and the device ID as one binary DWORD
    // behind them.
    Buffer<VARSTRING> id(28);
    ASSERT_EQ(c.result, TSPI_lineGetID(hdLine, 0, call, c.select, id.get(),
                                       reinterpret_cast<LPCWSTR>(c.deviceClass), nullptr));
    if (c.result != 0) continue;
    EXPECT_EQ(id->dwNeededSize, 28u);
    EXPECT_EQ(id->dwUsedSize, 28u);
    EXPECT_EQ(id->dwStringFormat, STRINGFORMAT_BINARY);
    EXPECT_EQ(id->dwStringSize, 4u);
    EXPECT_EQ(id->dwStringOffset, 24u);
    DWORD value = 0;
    std::memcpy(&value, id.bytes.data() + 24, 4);
    EXPECT_EQ(value, c.id);
  }
  Buffer<VARSTRING> id(28);
  // Each way of selecting checks its own argument: the address ID for an address, the line handle
  // for a line, and the call handle for a call.
  EXPECT_EQ(LINEERR_INVALADDRESSID,
            TSPI_lineGetID(hdLine, 1, nullptr, LINECALLSELECT_ADDRESS, id.get(),
                           reinterpret_cast<LPCWSTR>(u"tapi/line"), nullptr));
  EXPECT_EQ(LINEERR_INVALLINEHANDLE,
            TSPI_lineGetID(nullptr, 0, nullptr, LINECALLSELECT_LINE, id.get(),
                           reinterpret_cast<LPCWSTR>(u"tapi/line"), nullptr));
  EXPECT_EQ(LINEERR_INVALCALLHANDLE,
            TSPI_lineGetID(hdLine, 0, nullptr, LINECALLSELECT_CALL, id.get(),
                           reinterpret_cast<LPCWSTR>(u"tapi/line"), nullptr));
}

TEST_F(LineInfoTest, AddressIdsIconAndMediaDetection) {
  const auto hdLine = reinterpret_cast<HDRVLINE>(line_);
  DWORD n = 0;
  EXPECT_EQ(0, TSPI_lineGetNumAddressIDs(hdLine, &n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(LINEERR_INVALLINEHANDLE, TSPI_lineGetNumAddressIDs(nullptr, &n));
  // Starts at 9 to show that 0 is written. With a single address the text is not compared with
  // anything, so \"anything\" finds it too; its size is 18 bytes, nine wide characters with the
  // terminator.
  DWORD address = 9;
  EXPECT_EQ(0, TSPI_lineGetAddressID(hdLine, &address, LINEADDRESSMODE_DIALABLEADDR,
                                     reinterpret_cast<LPCWSTR>(u"anything"), 18));
  EXPECT_EQ(address, 0u);
  // Only a dialable address can be looked up; the other mode is refused.
  EXPECT_EQ(LINEERR_INVALADDRESSMODE,
            TSPI_lineGetAddressID(hdLine, &address, LINEADDRESSMODE_ADDRESSID, nullptr, 0));
  HICON icon = nullptr;
  EXPECT_EQ(0, TSPI_lineGetIcon(7, nullptr, &icon));
  EXPECT_NE(icon, nullptr);
  EXPECT_EQ(0, TSPI_lineConditionalMediaDetection(hdLine, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr));
  EXPECT_EQ(LINEERR_INVALMEDIAMODE, TSPI_lineConditionalMediaDetection(hdLine, 0, nullptr));
  EXPECT_EQ(0, TSPI_lineSetDefaultMediaDetection(hdLine, LINEMEDIAMODE_INTERACTIVEVOICE));
  EXPECT_EQ(line_->dwDefaultMediaModes, LINEMEDIAMODE_INTERACTIVEVOICE);
  // A mode the line does not support is refused before anything is stored, so the earlier setting
  // is still there on the next line.
  EXPECT_EQ(LINEERR_INVALMEDIAMODE, TSPI_lineSetDefaultMediaDetection(hdLine, 0x10));
  EXPECT_EQ(line_->dwDefaultMediaModes, LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_EQ(LINEERR_INVALLINEHANDLE, TSPI_lineSetDefaultMediaDetection(nullptr, 0));
}

// ---- Multi-node systems and extended-services lines on a fixture switch table ------------------

TEST_F(LineInfoTest, MultiNodeStationHasItsDeviceSpecificRecordAndItsNodesAnnouncements) {
  MultiNode();
  // Only a record of the station's own V-node 21 with a number counts. 601 belongs to node 20 and
  // the third has no number, so music, 701 and 702 remain.
  store_.announcements = {Announcement(21, "701", 3), Announcement(20, "601", 0),
                          Announcement(21, "", 4), Announcement(21, "702", 7)};
  Buffer<LINEADDRESSCAPS> caps(4096);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  const auto list = Treatments(caps);
  ASSERT_EQ(list.size(), 3u);
  // The ID is made from the record's iIndex, here 3, and not from its place in the store, which is
  // 0.
  EXPECT_EQ(list[1].dwCallTreatmentID, 0x80000003u);
  EXPECT_EQ(caps.Ansi(list[1].dwCallTreatmentNameOffset), "701");
  EXPECT_EQ(list[2].dwCallTreatmentID, 0x80000007u);
  ASSERT_EQ(caps->dwDevSpecificSize, sizeof(_CAPS_DEVSPECIFIC));
  _CAPS_DEVSPECIFIC record;
  std::memcpy(&record, caps.bytes.data() + caps->dwDevSpecificOffset, sizeof record);
  EXPECT_EQ(record.dwDeviceRef, 1u);
  EXPECT_STREQ(record.szExtensionId, "stn1");  // by store index
  // MAX_STATIONS is no valid store index, so the record has to be looked up by the call number
  // 3001.
  provider.anStn[kStation] = MAX_STATIONS;
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  std::memcpy(&record, caps.bytes.data() + caps->dwDevSpecificOffset, sizeof record);
  EXPECT_STREQ(record.szExtensionId, "num3001");  // by number

  // Each ID the capabilities offer plays its announcement; an index without a record is
  // refused and nothing goes out.
  const HDRVCALL call = Call(1, LINECALLSTATE_CONNECTED);
  // The return value is the request ID, which says that the request was accepted and not that it
  // has completed.
  ASSERT_EQ(11, TSPI_lineSetCallTreatment(11, call, 0x80000003));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 502);
  EXPECT_EQ(g_sent[0].dwSwitchID, 1u);
  EXPECT_TRUE(g_sent[0].Holds("701"));
  ASSERT_EQ(12, TSPI_lineSetCallTreatment(12, call, 0x80000007));
  EXPECT_TRUE(g_sent.back().Holds("702"));
  g_sent.clear();
  // Index 0 exists only at the other node, index 4 has a record without a number, and index 2 has
  // no record at all.
  for (DWORD refused : {0x80000000u, 0x80000004u, 0x80000002u}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(LINEERR_INVALPARAM, TSPI_lineSetCallTreatment(13, call, refused));
  }
  EXPECT_TRUE(g_sent.empty());

  store_.devSpecificFound = false;
  // On a multi-node system a missing device-specific record fails the whole call; the structure is
  // not returned without it.
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
  provider.adwSwitchID[kStation] = 5;  // beyond the two switches
  // The record can be found again, so the switch index beyond the configured nodes is the only
  // cause of the two refusals that follow.
  store_.devSpecificFound = true;
  Buffer<LINEDEVCAPS> devCaps(4096);
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetDevCaps(7, 0, 0, devCaps.get()));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
}

TEST_F(LineInfoTest, MultiNodeAddressCapFlagsByTheConfiguration) {
  MultiNode(3);
  struct Case {
    bool acd, group, trunk;
    DWORD flags;
  };
  // An ACD group adds 0x03000000, a plain group 0x01000000 and a trunk 0x08000000 to the base
  // 0x420460. The ACD bits include the group bit, so all three together make 0x0B000000.
  const Case cases[] = {
      {false, false, false, 0x420460}, {true, false, false, 0x3420460},
      {false, true, false, 0x1420460}, {true, true, true, 0xB420460},
      {false, false, true, 0x8420460},
  };
  // The station 3001 stands for the group 77.
  std::strcpy(provider.aszGroupCallNumber[kStation], "77");
  for (const Case& c : cases) {
    directory_.acdGroups.clear();
    directory_.groups.clear();
    directory_.trunks.clear();
    if (c.acd) directory_.acdGroups["3001"] = 1;
    // The plain group is entered under 77 and the other two under 3001: the group lookup has to
    // use the station's group call number, not its own.
    if (c.group) directory_.groups["77"] = 1;
    if (c.trunk) directory_.trunks["3001"] = 1;
    Buffer<LINEADDRESSCAPS> caps(4096);
    ASSERT_EQ(0, TSPI_lineGetAddressCaps(7, 0, 0, 0, caps.get()));
    EXPECT_EQ(caps->dwAddrCapFlags, c.flags);
  }
}

TEST_F(LineInfoTest, ExtendedServicesLinesOfAFixtureSwitchTable) {
  MultiNode();
  ProviderStartup().dwPermanentProviderID = 5;
  ProviderStartup().bExtendedServicesAvailable = TRUE;
  provider.adwDeviceIDExtServicesLine[0] = 40;
  provider.adwDeviceIDExtServicesLine[1] = 41;
  provider.adwDeviceIDExtServicesPhone[1] = 51;
  Buffer<LINEDEVCAPS> caps(4096);
  ASSERT_EQ(0, TSPI_lineGetDevCaps(41, 0, 0, caps.get()));
  // The low word counts down from 0xFFFF with the switch: 0xFFFF for switch 0, checked further
  // down, and 0xFFFE for switch 1. The high word is the provider ID, as with a station.
  EXPECT_EQ(caps->dwPermanentLineID, 0x0005FFFEu);
  EXPECT_EQ(caps->dwLineFeatures, 3u);
  EXPECT_EQ(caps->dwLineStates, 0x000400CCu);
  EXPECT_EQ(caps.Wide(caps->dwLineNameOffset, caps->dwLineNameSize),
            platform::AnsiToWide("Derur CTI TAPI 3P Extended Services Line") + u'\0');
  EXPECT_EQ(caps.Wide(caps->dwSwitchInfoOffset, caps->dwSwitchInfoSize),
            platform::AnsiToWide("Vuzize Multi (Multi node)") + u'\0');
  ASSERT_EQ(caps->dwDevSpecificSize, sizeof(_CAPS_DEVSPECIFIC));
  _CAPS_DEVSPECIFIC record;
  std::memcpy(&record, caps.bytes.data() + caps->dwDevSpecificOffset, sizeof record);
  EXPECT_EQ(record.dwDeviceRef, 1u);
  EXPECT_EQ(record.nVNodeID, 21);
  EXPECT_STREQ(record.szName, "Box21");
  // 0x0A000102 is written out from its highest byte down: 10, 0, 1, 2.
  EXPECT_STREQ(record.szIP, "10.0.1.2");
  EXPECT_STREQ(record.szPBXNumber, "4930");
  EXPECT_STREQ(record.szExtensionId, "");
  ASSERT_EQ(0, TSPI_lineGetDevCaps(40, 0, 0, caps.get()));
  EXPECT_EQ(caps->dwPermanentLineID, 0x0005FFFFu);

  Buffer<LINEADDRESSCAPS> address(4096);
  ASSERT_EQ(0, TSPI_lineGetAddressCaps(41, 0, 0, 0, address.get()));
  EXPECT_EQ(address.Wide(address->dwAddressOffset, address->dwAddressSize),
            std::u16string(u"1") + u'\0');
  EXPECT_EQ(address->dwAddrCapFlags, 0x18000000u);
  EXPECT_EQ(address->dwAddressStates, LINEADDRESSSTATE_INUSEZERO);
  EXPECT_EQ(address->dwNumCallTreatments, 0u);

  // The open extended-services line: status by its switch's link, no message waiting.
  EXT_SERVICES_LINE ext{};
  // The table points to a record of this test, so the entry is set back to nullptr at the end.
  provider.apExtServicesLine[1] = &ext;
  const auto hdExt = reinterpret_cast<HDRVLINE>(&ext);
  Buffer<LINEDEVSTATUS> status;
  // The line itself does not change between the two queries. The connected and in-service flags
  // and the features all follow the link of switch 1.
  SetSwitchesConnected(false);
  ASSERT_EQ(0, TSPI_lineGetLineDevStatus(hdExt, status.get()));
  EXPECT_EQ(status->dwLineFeatures, 0u);
  EXPECT_EQ(status->dwDevStatusFlags, 0u);
  SetSwitchesConnected(true);
  ASSERT_EQ(0, TSPI_lineGetLineDevStatus(hdExt, status.get()));
  // 88 bytes are the fixed part alone: the device-specific DWORD that brings a station's line to
  // 92 is absent, and the address status below likewise needs 64 and not 68.
  EXPECT_EQ(status->dwNeededSize, 88u);
  EXPECT_EQ(status->dwLineFeatures, 3u);
  EXPECT_EQ(status->dwDevStatusFlags, LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE);
  Buffer<LINEADDRESSSTATUS> addressStatus;
  ASSERT_EQ(0, TSPI_lineGetAddressStatus(hdExt, 0, addressStatus.get()));
  EXPECT_EQ(addressStatus->dwNeededSize, 64u);
  EXPECT_EQ(addressStatus->dwNumInUse, 0u);
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL,
            TSPI_lineSetLineDevStatus(3, hdExt, LINEDEVSTATUSFLAGS_MSGWAIT, 1));
  // The masks are only kept: there is no monitor filter to change, and the check near the end
  // shows that nothing was sent for this line at all.
  EXPECT_EQ(0, TSPI_lineSetStatusMessages(hdExt, 0x30, 0x40));
  EXPECT_EQ(ext.dwLineStates, 0x30u);
  EXPECT_EQ(ext.dwAddressStates, 0x40u);
  Buffer<VARSTRING> id(28);
  ASSERT_EQ(0, TSPI_lineGetID(hdExt, 0, nullptr, LINECALLSELECT_LINE, id.get(),
                              reinterpret_cast<LPCWSTR>(u"tapi/phone"), nullptr));
  DWORD value = 0;
  std::memcpy(&value, id.bytes.data() + 24, 4);
  EXPECT_EQ(value, 51u);
  EXPECT_EQ(g_sent.size(), 0u);
  provider.apExtServicesLine[1] = nullptr;
}

// ---- Line and address status -------------------------------------------------------------------

TEST_F(LineInfoTest, OnlyAHeldCallLeavesTheFullFeatures) {
  Call(0, LINECALLSTATE_ONHOLD);
  // An idle call counts in none of the numbers. The held call and the one held for a transfer are
  // counted separately, one each.
  Call(1, LINECALLSTATE_IDLE);
  Call(2, LINECALLSTATE_ONHOLDPENDTRANSFER);
  line_->bMessageWaiting = 1;
  line_->bMessageWaitingKnown = 1;
  // 88 fixed bytes and the device-specific DWORD at offset 88.
  Buffer<LINEDEVSTATUS> status(92);
  ASSERT_EQ(0, TSPI_lineGetLineDevStatus(reinterpret_cast<HDRVLINE>(line_), status.get()));
  EXPECT_EQ(status->dwNeededSize, 92u);
  EXPECT_EQ(status->dwUsedSize, 92u);
  EXPECT_EQ(status->dwNumActiveCalls, 0u);
  EXPECT_EQ(status->dwNumOnHoldCalls, 1u);
  EXPECT_EQ(status->dwNumOnHoldPendCalls, 1u);
  EXPECT_EQ(status->dwLineFeatures, 0x1CCu);
  EXPECT_EQ(status->dwRoamMode, LINEROAMMODE_UNAVAIL);
  EXPECT_EQ(status->dwDevStatusFlags, LINEDEVSTATUSFLAGS_CONNECTED | LINEDEVSTATUSFLAGS_INSERVICE |
                                          LINEDEVSTATUSFLAGS_MSGWAIT);
  EXPECT_EQ(status->dwDevSpecificSize, 4u);
  EXPECT_EQ(status->dwDevSpecificOffset, 88u);
  Buffer<LINEADDRESSSTATUS> address(68);
  ASSERT_EQ(0, TSPI_lineGetAddressStatus(reinterpret_cast<HDRVLINE>(line_), 0, address.get()));
  EXPECT_EQ(address->dwAddressFeatures, 0x3E07u);
  EXPECT_EQ(address->dwNumOnHoldCalls, 1u);
  // An active call takes the features away.
  Call(3, LINECALLSTATE_CONNECTED);
  ASSERT_EQ(0, TSPI_lineGetLineDevStatus(reinterpret_cast<HDRVLINE>(line_), status.get()));
  // One active call leaves only the setting of the device status, and the address status drops to
  // no feature at all.
  EXPECT_EQ(status->dwLineFeatures, LINEFEATURE_SETDEVSTATUS);
  ASSERT_EQ(0, TSPI_lineGetAddressStatus(reinterpret_cast<HDRVLINE>(line_), 0, address.get()));
  EXPECT_EQ(address->dwAddressFeatures, 0u);
  // Establish mode 2: in service and connected each on its own.
  dadi32Config.dwEstablishCSTAMode = 2;
  SetSwitchesConnected(false);
  ASSERT_EQ(0, TSPI_lineGetLineDevStatus(reinterpret_cast<HDRVLINE>(line_), status.get()));
  // With the switches disconnected, the connected flag goes while in service stays, because in
  // this mode the line's own state decides the latter.
  EXPECT_EQ(status->dwDevStatusFlags, LINEDEVSTATUSFLAGS_INSERVICE | LINEDEVSTATUSFLAGS_MSGWAIT);
}

TEST_F(LineInfoTest, ForwardingEntryOfTheAddressStatus) {
  struct Case {
    const char* destination;
    DWORD dnd;
    DWORD mode;
    DWORD entries;
    DWORD entryMode;
  };
  // A destination keeps its stored mode with or without do-not-disturb. Do-not-disturb alone still
  // makes an entry, without a destination and as plain unconditional, whatever mode was stored.
  // With neither there is no entry.
  const Case cases[] = {
      {"3099", 0, LINEFORWARDMODE_UNCONDINTERNAL, 1, LINEFORWARDMODE_UNCONDINTERNAL},
      {"3099", 1, LINEFORWARDMODE_UNCONDINTERNAL, 1, LINEFORWARDMODE_UNCONDINTERNAL},
      {"", 1, LINEFORWARDMODE_UNCONDINTERNAL, 1, LINEFORWARDMODE_UNCOND},  // do-not-disturb alone
      {"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.destination << " dnd " << c.dnd);
    std::strcpy(line_->szForwardDestination, c.destination);
    line_->bDoNotDisturb = c.dnd;
    line_->dwForwardMode = c.mode;
    line_->bForwardingKnown = 1;
    Buffer<LINEADDRESSSTATUS> status(256);
    ASSERT_EQ(0, TSPI_lineGetAddressStatus(reinterpret_cast<HDRVLINE>(line_), 0, status.get()));
    // Four digits and the terminator in wide characters take 10 bytes. The entry in front of them
    // has a fixed part of 24.
    const DWORD destSize = c.destination[0] != '\0' ? 10 : 0;
    const DWORD listSize = c.entries != 0 ? 24 + destSize : 0;
    EXPECT_EQ(status->dwNeededSize, 68 + listSize);
    EXPECT_EQ(status->dwUsedSize, status->dwNeededSize);
    EXPECT_EQ(status->dwForwardNumEntries, c.entries);
    EXPECT_EQ(status->dwNumInUse, 1u);
    EXPECT_EQ(status->dwDevSpecificSize, 4u);
    if (c.entries == 0) continue;
    EXPECT_EQ(status->dwForwardOffset, 64u);
    EXPECT_EQ(status->dwForwardSize, listSize);
    LINEFORWARD entry;
    std::memcpy(&entry, status.bytes.data() + 64, sizeof entry);
    EXPECT_EQ(entry.dwForwardMode, c.entryMode);
    EXPECT_EQ(entry.dwDestAddressSize, destSize);
    if (destSize != 0) {
      // The offset counts from the start of the whole status and not from the entry: 64 for the
      // fixed part and 24 for the entry.
      EXPECT_EQ(entry.dwDestAddressOffset, 88u);
      EXPECT_EQ(status.Wide(88, destSize), std::u16string(u"3099") + u'\0');
    }
  }
}

TEST_F(LineInfoTest, StatusMessagesSendTheFilterAndTheNewlyAskedQueriesOnce) {
  const auto hdLine = reinterpret_cast<HDRVLINE>(line_);
  ASSERT_EQ(0, TSPI_lineSetStatusMessages(hdLine, 0, LINEADDRESSSTATE_FORWARD));
  std::vector<int32_t> operations;
  for (const Sent& s : g_sent) operations.push_back(s.operation);
  // The filter change goes out first and then the two queries for forwarding, which fetch the
  // state that the switch would otherwise report only at its next change.
  EXPECT_EQ(operations, (std::vector<int32_t>{72, 308, 309}));
  // A set bit in a filter word keeps the event back. Forwarding is 0x1800 in word 4, and message
  // waiting is 0x04 in word 3, so 0xD4 becomes 0xD0 once the lamp is asked for.
  EXPECT_EQ(line_->MonitorFilterWords[4], 0u);     // forwarding reported
  EXPECT_EQ(line_->MonitorFilterWords[3], 0xD4u);  // message waiting still filtered
  EXPECT_EQ(line_->dwAddressStates, LINEADDRESSSTATE_FORWARD);
  g_sent.clear();
  ASSERT_EQ(0, TSPI_lineSetStatusMessages(hdLine, 0, LINEADDRESSSTATE_FORWARD));
  // The same masks again change nothing, so neither the filter nor the queries are repeated.
  EXPECT_TRUE(g_sent.empty());
  ASSERT_EQ(0,
            TSPI_lineSetStatusMessages(hdLine, LINEDEVSTATE_MSGWAITON, LINEADDRESSSTATE_FORWARD));
  operations.clear();
  for (const Sent& s : g_sent) operations.push_back(s.operation);
  // The filter goes out again, but only the lamp, which is new, is queried. Forwarding was asked
  // for before and is not fetched a second time.
  EXPECT_EQ(operations, (std::vector<int32_t>{72, 267}));
  EXPECT_EQ(line_->MonitorFilterWords[3], 0xD0u);
  g_sent.clear();
  // Forwarding no longer asked for: filtered out again, nothing queried.
  ASSERT_EQ(0, TSPI_lineSetStatusMessages(hdLine, LINEDEVSTATE_MSGWAITON, 0));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 72);
  EXPECT_EQ(line_->MonitorFilterWords[4], 0x1800u);
  g_sent.clear();
  // A line not in service only keeps the masks.
  line_->bInService = 0;
  ASSERT_EQ(0, TSPI_lineSetStatusMessages(hdLine, 0, LINEADDRESSSTATE_FORWARD));
  EXPECT_TRUE(g_sent.empty());
  // The new mask replaced the earlier LINEDEVSTATE_MSGWAITON although nothing was sent.
  EXPECT_EQ(line_->dwLineStates, 0u);
  EXPECT_EQ(LINEERR_INVALLINEHANDLE, TSPI_lineSetStatusMessages(nullptr, 0, 0));
}

TEST_F(LineInfoTest, MessageWaitingLampIsSetInPhaseThreeAndRefusedAtOnceInPhaseTwo) {
  const auto hdLine = reinterpret_cast<HDRVLINE>(line_);
  EXPECT_EQ(LINEERR_INVALPARAM,
            TSPI_lineSetLineDevStatus(1, hdLine, LINEDEVSTATUSFLAGS_INSERVICE, 1));
  EXPECT_EQ(LINEERR_INVALLINEHANDLE,
            TSPI_lineSetLineDevStatus(1, nullptr, LINEDEVSTATUSFLAGS_MSGWAIT, 1));
  // The request is accepted and stays open: its ID is kept in the invoke table with the station,
  // and no completion comes before the switch's answer.
  ASSERT_EQ(21, TSPI_lineSetLineDevStatus(21, hdLine, LINEDEVSTATUSFLAGS_MSGWAIT, 1));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].operation, 277);
  DWORD invokeID = 0;
  const INVOKEIDTABLE_ENTRY* entry = OnlyEntry(&invokeID);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->dwRequestID, 21u);
  EXPECT_EQ(entry->dwLinePhone, kStation);
  EXPECT_TRUE(g_completions.empty());
  // The open request is dropped, so that the rounds below start with an empty table.
  ResetWholeInvokeIDtable();
  g_sent.clear();
  for (DWORD system : {1u, 4u}) {
    SCOPED_TRACE(system);
    dadi32Config.dwSystem = system;
    g_completions.clear();
    // On these systems the export still returns the request ID, and the refusal follows as the
    // completion of that request. A caller that looked only at the return value would take it for
    // accepted.
    ASSERT_EQ(22, TSPI_lineSetLineDevStatus(22, hdLine, LINEDEVSTATUSFLAGS_MSGWAIT, 1));
    EXPECT_TRUE(g_sent.empty());
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].request, 22u);
    EXPECT_EQ(g_completions[0].result, LINEERR_OPERATIONUNAVAIL);
  }
  dadi32Config.dwSystem = 2;
  dadi32Config.dwEstablishCSTAMode = 2;
  line_->bInService = 0;
  // A line out of service in mode 2 is refused by the return value instead, so no completion
  // belongs to request 23.
  EXPECT_EQ(LINEERR_RESOURCEUNAVAIL,
            TSPI_lineSetLineDevStatus(23, hdLine, LINEDEVSTATUSFLAGS_MSGWAIT, 0));
}

// ---- Call treatment ----------------------------------------------------------------------------

TEST_F(LineInfoTest, CallTreatmentMessagesByConfiguration) {
  struct Case {
    DWORD byIndex;
    const char *low, *high;
    DWORD treatment;
    LONG result;
    const char* message;  // nullptr: none sent
  };
  // By index the announcement is the index plus one: 0x80000003 plays \"4\", 0x8000000F plays
  // \"16\", and 0x80000010 is past the sixteen. In a range it is the lower limit plus the index:
  // 700 + 2 = 702, while 700 + 10 = 710 lies beyond 709. In the last case 1 + 0x1000 gives 4097.
  const Case cases[] = {
      {1, "", "", 0x80000003, 31, "4"},
      {1, "", "", 0x8000000F, 31, "16"},
      {1, "", "", 0x80000010, LINEERR_INVALPARAM, nullptr},
      {0, "700", "709", 0x80000002, 31, "702"},
      {0, "700", "709", 0x8000000A, LINEERR_INVALPARAM, nullptr},
      {0, "700", "709", LINECALLTREATMENT_BUSY, LINEERR_INVALPARAM, nullptr},
      {0, "700", "709", LINECALLTREATMENT_SILENCE, LINEERR_INVALPARAM, nullptr},
      {0, "700", "709", 5, LINEERR_INVALPARAM, nullptr},
      {0, "", "", 0x80000000, LINEERR_INVALPARAM, nullptr},  // no record of index 0
      // A range far beyond 32 bits is compared, not walked.
      {0, "1", "99999999999", 0x80001000, 31, "4097"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.treatment << " " << c.low << ".." << c.high);
    dadi32Config.dwRCAByIndex = c.byIndex;
    std::strcpy(dadi32Config.szMOHRCALow, c.low);
    std::strcpy(dadi32Config.szMOHRCAHigh, c.high);
    // What was sent, reported or left open in the round before would otherwise be counted in this
    // one.
    g_sent.clear();
    g_messages.clear();
    ResetWholeInvokeIDtable();
    const HDRVCALL call = Call(1, LINECALLSTATE_CONNECTED);
    line_->dwCallTreatment[1] = 0;
    ASSERT_EQ(c.result, TSPI_lineSetCallTreatment(31, call, c.treatment));
    if (c.message == nullptr) {
      // A refusal has no side effect: nothing is sent or reported, and the call keeps its earlier
      // treatment.
      EXPECT_TRUE(g_sent.empty());
      EXPECT_TRUE(g_messages.empty());
      EXPECT_EQ(line_->dwCallTreatment[1], 0u);
      continue;
    }
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].operation, 502);
    EXPECT_TRUE(g_sent[0].Holds(c.message));
    EXPECT_TRUE(g_sent[0].Holds("3001"));  // over the station's own connection
    // The treatment is stored and reported as soon as the request has gone out; no answer from the
    // switch has come in at this point.
    EXPECT_EQ(line_->dwCallTreatment[1], c.treatment);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].message, static_cast<DWORD>(LINE_CALLINFO));
    EXPECT_EQ(g_messages[0].p1, LINECALLINFOSTATE_TREATMENT);
    ASSERT_NE(OnlyEntry(), nullptr);
    EXPECT_EQ(OnlyEntry()->operation_value, 502);
    EXPECT_EQ(OnlyEntry()->dwRequestID, 31u);
  }
}

TEST_F(LineInfoTest, MusicOnAnOfferedCallGoesOverTheTrunk) {
  const HDRVCALL call = Call(1, LINECALLSTATE_OFFERING);
  std::strcpy(line_->szTrunk[1], "T0815");
  std::strcpy(line_->CGPN[1], "0301234");
  ASSERT_EQ(41, TSPI_lineSetCallTreatment(41, call, LINECALLTREATMENT_MUSIC));
  ASSERT_EQ(g_sent.size(), 1u);
  // An offered call is not yet connected at the station, so the message names the trunk's
  // connection and not 3001.
  EXPECT_TRUE(g_sent[0].Holds("T0815"));
  EXPECT_FALSE(g_sent[0].Holds("3001"));
  line_->szTrunk[1][0] = '\0';
  ASSERT_EQ(42, TSPI_lineSetCallTreatment(42, call, LINECALLTREATMENT_MUSIC));
  // Without a trunk the caller's number names the connection.
  EXPECT_TRUE(g_sent.back().Holds("0301234"));
}

TEST_F(LineInfoTest, CallTreatmentWithoutPhaseThreeCompletesAtOnce) {
  dadi32Config.dwSystem = 4;
  const HDRVCALL call = Call(1, LINECALLSTATE_CONNECTED);
  ASSERT_EQ(51, TSPI_lineSetCallTreatment(51, call, LINECALLTREATMENT_MUSIC));
  EXPECT_TRUE(g_sent.empty());
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0].request, 51u);
  // Nothing can be sent on this system, yet the request completes with success, and the treatment
  // is stored and reported as usual. This differs from the lamp, which completes with
  // LINEERR_OPERATIONUNAVAIL on the same system.
  EXPECT_EQ(g_completions[0].result, 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].p1, LINECALLINFOSTATE_TREATMENT);
  EXPECT_EQ(line_->dwCallTreatment[1], LINECALLTREATMENT_MUSIC);
}

TEST_F(LineInfoTest, TreatmentPartnerRuleOnAMultiNodeSystem) {
  MultiNode();
  const HDRVCALL call = Call(1, LINECALLSTATE_OFFERING);
  // The device and the connection get different numbers, so that the message shows which one it
  // was built from: it holds 5001, the partner device.
  std::strcpy(line_->szPrivPartnerDevice_DeviceID[1], "5001");
  std::strcpy(line_->szPrivPartnerConnection_DeviceID[1], "5002");
  line_->PrivPartnerConnection_CallID[1].data[0] = 0x77;
  line_->PrivPartnerConnection_CallID[1].length = 1;
  PartnerAt(0);  // both partners at switch 0
  SetSwitchesConnected(true);
  ASSERT_EQ(61, TSPI_lineSetCallTreatment(61, call, LINECALLTREATMENT_MUSIC));
  ASSERT_EQ(g_sent.size(), 1u);
  // The request goes to the partner's switch 0, although the station itself is at switch 1.
  EXPECT_EQ(g_sent[0].dwSwitchID, 0u);
  EXPECT_TRUE(g_sent[0].Holds("5001"));
  // The partner's switch is down: event 2004 and a refusal, nothing sent.
  g_sent.clear();
  // Only the partner's switch goes down. The station's own switch is still connected, and the
  // refusal shows that it is not used as a substitute.
  SwitchLinks().abSwitchConnected[0] = 0;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineSetCallTreatment(62, call, LINECALLTREATMENT_MUSIC));
  EXPECT_TRUE(g_sent.empty());
  // The partner device is unknown.
  PartnerAt(0xFFFFFFFF);
  EXPECT_EQ(LINEERR_OPERATIONFAILED, TSPI_lineSetCallTreatment(63, call, LINECALLTREATMENT_MUSIC));
  EXPECT_TRUE(g_sent.empty());
  // Without a partner connection the own switch plays it.
  SwitchLinks().abSwitchConnected[0] = 1;
  // A call ID of length 0 means that there is no partner connection. The partner's location, still
  // unknown here, no longer matters, and the usual rule for an offered call applies: no trunk is
  // set, so the caller's number is used at switch 1.
  line_->PrivPartnerConnection_CallID[1].length = 0;
  std::strcpy(line_->CGPN[1], "0301234");
  ASSERT_EQ(64, TSPI_lineSetCallTreatment(64, call, LINECALLTREATMENT_MUSIC));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].dwSwitchID, 1u);
  EXPECT_TRUE(g_sent[0].Holds("0301234"));
}

}  // namespace
}  // namespace revi3de::testing
