// Devices added while the provider runs and the device configuration, in the test process: the
// free neutral station and TAPI's answers for it, the device configuration records of station
// and extended-services lines, the assignment and give-back of neutral stations, and the
// configuration block handed over by the configuration UI.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tests/station_table_fixture.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"

namespace revi3de {
namespace {

using revi3de::testing::StationTableTest;
using namespace tapi_reports;

// Runs the provider's TSPI exports in process against the global tables dadi32Config and provider,
// and checks return values, table entries, the reports in g_reports, event records and trace text.
// Tests fill the tables through Run, Neutral or direct writes, call an export, then compare.
// Because the tables are shared by all tests, SetUp and TearDown put back what a test may leave,
// and tests that loop over cases clear the entries or set them again for each case. Two record
// helpers serve the configuration tests: RecordBytes builds what a set call takes, and
// GetDevConfig with Got reads what a get call wrote.
class DeviceConfigTest : public StationTableTest {
 protected:
  // The base fixture must be ready first; the values set after it are the starting point the tests
  // count on.
  void SetUp() override {
    StationTableTest::SetUp();
    // The hand-over tests send a block with 9 here, so a value still at 5 shows that the settings
    // were not applied.
    dadi32Config.dwMaxInvokeTimeOut = 5;
    for (DWORD s = 0; s < MAX_SWITCHES; ++s) provider.adwDeviceIDExtServicesLine[s] = kNone;
    // Set again before each test, because one test ends with the flag at FALSE and TearDown does
    // not put it back.
    ProviderStartup().bInitialised = TRUE;
  }
  // Clears in the reverse order of SetUp: the tables first, the base fixture last. The
  // extended-services IDs are cleared here because Reset leaves them alone.
  void TearDown() override {
    Reset();
    for (DWORD s = 0; s < MAX_SWITCHES; ++s) provider.adwDeviceIDExtServicesLine[s] = kNone;
    StationTableTest::TearDown();
  }

  // No open line or phone, every entry free, nothing reported.
  void Reset() {
    // Tests that open lines or phones in a loop call Reset at the end of each case, so that no
    // open handle or report reaches the next one.
    ClearStations();
    dadi32Config.dwNumStations = 0;
    dadi32Config.dwMaxInvokeTimeOut = 5;
    g_reports.clear();
  }

  // Station i made a free neutral station that TAPI has answered.
  void Neutral(DWORD i) {
    // Only texts and flags are written here. The device ID is left as it was, so a test whose
    // entry lies beyond those given to Run must set the ID and the station count itself.
    std::strcpy(dadi32Config.szStationID[i], "---");
    std::strcpy(dadi32Config.szStationName[i], "neutral-line");
    // Assigned, not or-ed, so any other flag of the entry is lost.
    provider.adwStationFlags[i] = STATIONFLAG_NEUTRAL;
  }
  // What of a station entry the exports may change.
  struct Entry {
    // Holds copies of the texts, not pointers into the tables, so a snapshot taken before a call
    // keeps the old values to compare with.
    std::string number, name, group;
    DWORD line, phone, switchId, flags;
    // Compares member by member, so a change to a single field makes two snapshots differ.
    bool operator==(const Entry&) const = default;
  };
  static Entry EntryOf(DWORD i) {
    return {dadi32Config.szStationID[i],    dadi32Config.szStationName[i],
            provider.aszGroupCallNumber[i], provider.adwDeviceIDLine[i],
            provider.adwDeviceIDPhone[i],   provider.adwSwitchID[i],
            provider.adwStationFlags[i]};
  }
  // Builds a configuration record: the number at octet 0, the name behind the number field, zeros
  // elsewhere. Size 54 puts the name at 13, any other size at 7, which leaves 41 octets for the
  // name in both forms (54 - 13 and 48 - 7). Nothing is checked here, so the caller must keep both
  // texts within their fields. A name of exactly 41 characters fills its field and leaves no
  // closing zero.
  static std::vector<BYTE> RecordBytes(const char* number, const char* name, DWORD size) {
    std::vector<BYTE> record(size, 0);
    const DWORD field = size == 54 ? 13 : 7;
    std::memcpy(record.data(), number, std::strlen(number));
    std::memcpy(record.data() + field, name, std::strlen(name));
    return record;
  }
};

// ---- The free neutral station and TAPI's answers -------------------------------------------

TEST_F(DeviceConfigTest, TheFactoryTakesTheLowestFreeEntry) {
  // In the first case no entry below the count is free, so the new station goes to index 3 and the
  // count grows from 3 to 4. In the second the gap at index 1 is filled and the count stays 4.
  const struct {
    const char* name;
    std::vector<DWORD> lines;  // device IDs of the entries in use, -1 for a freed one
    DWORD expected;
    DWORD count;
  } cases[] = {
      {"three answered stations", {kLineBase, kLineBase + 1, kLineBase + 2}, 3, 4},
      {"entry 1 freed among four", {kLineBase, kNone, kLineBase + 2, kLineBase + 3}, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwNumStations = static_cast<DWORD>(c.lines.size());
    for (DWORD i = 0; i < c.lines.size(); ++i) provider.adwDeviceIDLine[i] = c.lines[i];
    // Flag and switch ID are preset to show what the factory keeps: the neutral flag is added to
    // the 0x4, and the 7 stays.
    provider.adwStationFlags[c.expected] = 0x4;  // a bit the factory leaves alone
    provider.adwSwitchID[c.expected] = 7;
    g_reports.clear();
    platform::EventLogCapture log;
    platform::DebugOutputCapture trace;
    EXPECT_EQ(static_cast<int>(c.expected), LineFactory_Create_Free_Neutral_Line_And_Phone());
    const DWORD i = c.expected;
    EXPECT_EQ(c.count, dadi32Config.dwNumStations);
    EXPECT_STREQ("---", dadi32Config.szStationID[i]);
    EXPECT_STREQ("neutral-line", dadi32Config.szStationName[i]);
    // Both IDs hold the marker until TAPI answers with real ones. The create calls recognise the
    // factory's station by it.
    EXPECT_EQ(DEVICEID_TEMPORARY, provider.adwDeviceIDLine[i]);
    EXPECT_EQ(DEVICEID_TEMPORARY, provider.adwDeviceIDPhone[i]);
    EXPECT_EQ(0x4u | STATIONFLAG_NEUTRAL, provider.adwStationFlags[i]);
    EXPECT_EQ(7u, provider.adwSwitchID[i]);
    const auto handle = reinterpret_cast<DWORD_PTR>(kProvider);
    // The line is announced before the phone. Both reports carry the provider handle and, as the
    // temporary device ID, the index of the entry, which TAPI hands back in its create calls.
    EXPECT_EQ((std::vector<Report>{{false, nullptr, LINE_CREATE, handle, i},
                                   {true, nullptr, PHONE_CREATE, handle, i}}),
              g_reports);
    const auto records = log.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(4037u, records[0].id);
    EXPECT_EQ(CAT_NEUTRAL_LINE, records[0].category);
    // The index appears in hexadecimal and decimal; only 3 and 1 occur in the cases above.
    const std::string hex = i == 3 ? "00000003H (3)" : "00000001H (1)";
    EXPECT_EQ("LINE_CREATE / PHONE_CREATE with TempDeviceId = " + hex, records[0].strings.at(0));
    EXPECT_TRUE(records[0].data.empty());
    EXPECT_NE(std::string::npos,
              trace.Joined().find("LINE_CREATE / PHONE_CREATE, TempDeviceId = " + hex));
    // In the first case the new entry lies behind those listed (index 3 of three), so the loop
    // over c.lines alone would miss it.
    ClearStationEntry(i);
    for (DWORD k = 0; k < c.lines.size(); ++k) ClearStationEntry(k);
  }
}

TEST_F(DeviceConfigTest, NoFreeEntryMakesNoNeutralStation) {
  // A device ID other than kNone is what makes an entry count as used, so filling this one column
  // is enough to leave no room.
  for (DWORD i = 0; i < MAX_STATIONS; ++i) provider.adwDeviceIDLine[i] = kLineBase + i;
  dadi32Config.dwNumStations = MAX_STATIONS;
  platform::EventLogCapture log;
  // The failure shows in the return value alone: no report, no event record, and the count stays
  // at the maximum.
  EXPECT_EQ(-1, LineFactory_Create_Free_Neutral_Line_And_Phone());
  EXPECT_TRUE(g_reports.empty());
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(MAX_STATIONS, dadi32Config.dwNumStations);
}

// The ID found in the entry tells who asked for the device. DEVICEID_TEMPORARY means the neutral
// line factory, DEVICEID_PENDING a configuration handed over by the UI, and anything else is left
// unchanged. The call returns 0 in each case, so a refusal can be seen only in the trace and in
// the unchanged entry.
TEST_F(DeviceConfigTest, TapisAnswersByTheSourceOfTheTemporaryDevice) {
  Run({{"201", "Anna"}, {"202", "Bert"}});
  const struct {
    const char* name;
    DWORD before;  // the entry's device IDs before TAPI answers
    // Two event numbers for a taken device, one from the line call and one from the phone call.
    std::vector<DWORD> events;
    WORD category;
    // The pending case logs the switch ID as four octets, lowest first: switch 5 gives 5, 0, 0, 0.
    // The neutral case logs no data.
    std::vector<BYTE> data;
    const char* trace;
    bool taken;
  } cases[] = {
      {"the free neutral station",
       DEVICEID_TEMPORARY,
       {4037, 4037},
       CAT_NEUTRAL_LINE,
       {},
       "temp device created by LineFactory_Create_Free_Neutral_Line_And_Phone",
       true},
      {"a station of a changed configuration",
       DEVICEID_PENDING,
       {4045, 4045},
       CAT_NORMAL_LINE,
       {5, 0, 0, 0},
       "temp device created by TSPI_providerGenericDialogData",
       true},
      {"a station TAPI knows already",
       kLineBase + 1,
       {},
       0,
       {},
       "unknown source for temp device",
       false},
      {"a free entry", kNone, {}, 0, {}, "unknown source for temp device", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, since the answers of the case before have replaced both IDs with 700 and
    // 800.
    provider.adwDeviceIDLine[1] = c.before;
    provider.adwDeviceIDPhone[1] = c.before;
    provider.adwSwitchID[1] = 5;
    platform::EventLogCapture log;
    platform::DebugOutputCapture trace;
    // The first argument is the temporary ID, here the index of Bert's entry; the second is the
    // permanent ID that TAPI has chosen.
    EXPECT_EQ(0, TSPI_providerCreateLineDevice(1, 700));
    EXPECT_EQ(0, TSPI_providerCreatePhoneDevice(1, 800));
    EXPECT_EQ(c.taken ? 700u : c.before, provider.adwDeviceIDLine[1]);
    EXPECT_EQ(c.taken ? 800u : c.before, provider.adwDeviceIDPhone[1]);
    const auto records = log.Records();
    // Stops the test on a mismatch, because the checks below read records 0 and 1 by index.
    ASSERT_EQ(c.events, Ids(records));
    if (!records.empty()) {
      EXPECT_EQ(c.category, records[0].category);
      EXPECT_EQ(c.data, records[0].data);
      EXPECT_EQ(
          "TSPI_providerCreateLineDevice with dwTempID = 00000001H (1), dwDeviceID = 000002bcH "
          "(700), StationID = \"202\", StationName = \"Bert\"",
          records[0].strings.at(0));
      EXPECT_EQ(
          "TSPI_providerCreatePhoneDevice with dwTempID = 00000001H (1), dwDeviceID = "
          "00000320H (800), StationID = \"202\", StationName = \"Bert\"",
          records[1].strings.at(0));
    }
    const std::string joined = trace.Joined();
    // The critical section must be entered directly after the entry trace, before the tables are
    // touched.
    EXPECT_NE(std::string::npos,
              joined.find("Revi_3de: > TSPI_providerCreateLineDevice\nRevi_3de: > "
                          "CRITICALSECTIONFORALLTSPIAPI\n"));
    EXPECT_NE(std::string::npos, joined.find(c.trace));
    EXPECT_NE(std::string::npos, joined.find("dwTempID = 00000001H (1), dwDeviceID = 000002bcH "
                                             "(700), StationID = \"202\", StationName = "
                                             "\"Bert\"\n\n"));
    EXPECT_NE(std::string::npos, joined.find("Revi_3de: < TSPI_providerCreatePhoneDevice\n"));
  }
  // A temporary ID beyond the table names no station.
  const Entry before = EntryOf(1);
  // MAX_STATIONS is the first index past the table. The call still returns 0, and the entry used
  // above keeps its values.
  EXPECT_EQ(0, TSPI_providerCreatePhoneDevice(MAX_STATIONS, 900));
  EXPECT_EQ(0, TSPI_providerCreateLineDevice(MAX_STATIONS + 7, 900));
  EXPECT_EQ(before, EntryOf(1));
}

TEST_F(DeviceConfigTest, TheSetUpEntryPointsDoNothing) {
  platform::DebugOutputCapture trace;
  EXPECT_EQ(0, TSPI_providerFreeDialogInstance(nullptr));
  EXPECT_EQ(0, TSPI_providerInstall(nullptr, 3));
  EXPECT_EQ(0, TSPI_providerRemove(nullptr, 3));
  EXPECT_EQ(0, TSPI_providerConfig(nullptr, 3));
  EXPECT_EQ(0, TSPI_lineConfigDialog(kLineBase, nullptr, u"tapi/line"));
  EXPECT_EQ(0, TSPI_lineConfigDialogEdit(kLineBase, nullptr, u"tapi/line", nullptr, 0, nullptr));
  const std::string joined = trace.Joined();
  for (const char* name :
       {"TSPI_providerFreeDialogInstance", "TSPI_providerInstall", "TSPI_providerRemove",
        "TSPI_providerConfig", "TSPI_lineConfigDialog", "TSPI_lineConfigDialogEdit"}) {
    // The three trace lines must follow each other directly: enter, critical section, leave.
    // Anything traced in between would break the match, so this also shows that the body does
    // nothing that it traces.
    EXPECT_NE(std::string::npos,
              joined.find(std::string("Revi_3de: > ") + name +
                          "\nRevi_3de: > CRITICALSECTIONFORALLTSPIAPI\nRevi_3de: < " + name + "\n"))
        << name;
  }
}

// ---- The device configuration record ---------------------------------------------------------

struct Got {
  // Result and raw buffer of one get call. The first 24 octets are the VARSTRING header, and the
  // record starts right behind it, hence the 24 in the readers below.
  LONG result;
  std::vector<BYTE> bytes;
  // Refers into bytes, so it is valid only as long as this Got lives.
  const VARSTRING& v() const { return *reinterpret_cast<const VARSTRING*>(bytes.data()); }
  // The argument is the length of the number field, 7 or 13, which is also the offset of the name.
  // The read stops at the field's end even if the number has no closing zero.
  std::string Number(DWORD field) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 24,
                       strnlen(reinterpret_cast<const char*>(bytes.data()) + 24, field));
  }
  // Reads up to the first zero, so it may be used only after a successful call has written a
  // record.
  std::string Name(DWORD at) const { return reinterpret_cast<const char*>(bytes.data()) + 24 + at; }
};

// Calls the export with a buffer prepared to show each octet written. The header is zeroed, so a
// size field the call leaves alone reads 0; the rest holds 0xEE. The buffer has at least 24 octets
// even if total is smaller: with total 20 the call is told 20, yet the test can still read the
// whole header. The default of 200 has room for the larger form, 24 + 54 = 78.
Got GetDevConfig(DWORD device, const char16_t* deviceClass, DWORD total = 200) {
  Got got{0, std::vector<BYTE>(total < 24 ? 24 : total, 0xEE)};
  auto* v = reinterpret_cast<VARSTRING*>(got.bytes.data());
  std::memset(v, 0, 24);
  v->dwTotalSize = total;
  got.result = TSPI_lineGetDevConfig(device, v, deviceClass);
  return got;
}

// The length of the number picks the form. Six digits and their zero just fill the 7-octet field
// of the 48-octet record, as with "123456". A seventh digit needs the 13-octet field and so the
// 54-octet record.
TEST_F(DeviceConfigTest, TheRecordTakesTheFormTheNumberNeeds) {
  Run({{"123", "Anna"}, {"1234567", "Bert Langname"}, {"123456", "Cleo"}});
  const struct {
    DWORD device;
    DWORD size;
    DWORD nameAt;
    const char* number;
    const char* name;
  } cases[] = {
      {kLineBase, 48, 7, "123", "Anna"},
      {kLineBase + 1, 54, 13, "1234567", "Bert Langname"},
      {kLineBase + 2, 48, 7, "123456", "Cleo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // Both classes are asked with the line's device ID and give the same record for a station.
    for (const char16_t* deviceClass : {u"tapi/line", u"tapi/phone"}) {
      const Got got = GetDevConfig(c.device, deviceClass);
      ASSERT_EQ(0, got.result);
      // Header plus record: 24 + 48 = 72 for the short form, 24 + 54 = 78 for the long one.
      EXPECT_EQ(24 + c.size, got.v().dwNeededSize);
      EXPECT_EQ(24 + c.size, got.v().dwUsedSize);
      EXPECT_EQ(STRINGFORMAT_BINARY, got.v().dwStringFormat);
      EXPECT_EQ(c.size, got.v().dwStringSize);
      EXPECT_EQ(24u, got.v().dwStringOffset);
      EXPECT_EQ(c.number, got.Number(c.nameAt));
      EXPECT_EQ(c.name, got.Name(c.nameAt));
      // The octets after each text are zero up to the end of the record; nothing after it.
      for (DWORD k = std::strlen(c.number); k < c.nameAt; ++k) EXPECT_EQ(0, got.bytes[24 + k]);
      for (DWORD k = c.nameAt + std::strlen(c.name); k < c.size; ++k) {
        EXPECT_EQ(0, got.bytes[24 + k]);
      }
      // The first octet behind the record must still hold the fill value, although the buffer goes
      // on to 200.
      EXPECT_EQ(0xEE, got.bytes[24 + c.size]);
    }
  }
}

TEST_F(DeviceConfigTest, TheRecordOfAnExtendedServicesLineNamesItsSwitch) {
  // Makes device 900 the extended-services line of switch 1. No station entry is involved.
  provider.adwDeviceIDExtServicesLine[1] = 900;
  const Got phone = GetDevConfig(900, u"tapi/phone");
  ASSERT_EQ(0, phone.result);
  // The number field holds the switch index and needs only the short form: 24 + 48 = 72. Both
  // names are 40 characters long, so with their zero they exactly fill the 41 octets of the name
  // field.
  EXPECT_EQ(72u, phone.v().dwNeededSize);
  EXPECT_EQ("1", phone.Number(7));
  EXPECT_EQ("Derur CTI TAPI 3P Extended Service Phone", phone.Name(7));
  const Got line = GetDevConfig(900, u"tapi/line");
  ASSERT_EQ(0, line.result);
  EXPECT_EQ("Derur CTI TAPI 3P Extended Services Line", line.Name(7));
  // The neutral classes belong to stations, so this line refuses them in get and set alike.
  EXPECT_EQ(LINEERR_INVALDEVICECLASS, GetDevConfig(900, u"tapi/line/neutral/free").result);
  // Setting it checks the record's size and changes nothing.
  const auto record = RecordBytes("5", "x", 48);
  EXPECT_EQ(0, TSPI_lineSetDevConfig(900, const_cast<BYTE*>(record.data()), 48, u"tapi/line"));
  EXPECT_EQ(LINEERR_INVALPARAM,
            TSPI_lineSetDevConfig(900, const_cast<BYTE*>(record.data()), 47, u"tapi/line"));
  EXPECT_EQ(LINEERR_INVALDEVICECLASS, TSPI_lineSetDevConfig(900, const_cast<BYTE*>(record.data()),
                                                            48, u"tapi/line/neutral/free"));
  EXPECT_EQ("1", GetDevConfig(900, u"tapi/line").Number(7));
}

TEST_F(DeviceConfigTest, GetRefusalsWriteOnlyTheSizes) {
  Run({{"201", "Anna"}, {"1234567", "Bert"}});
  Neutral(2);
  // Run filled only entries 0 and 1. The third needs its ID and the raised count to be found by
  // device ID.
  provider.adwDeviceIDLine[2] = kLineBase + 2;
  dadi32Config.dwNumStations = 3;
  // Fails with OPERATIONFAILED at trace position 7, while a short but unknown class fails with
  // INVALDEVICECLASS at position 8.
  const std::u16string longClass(40, u'a');
  // The sizes tell how far a call got. An unknown device writes neither, a wrong class only the
  // used size of 24, and a buffer that is too small also the needed size, so the caller can ask
  // again. The limits are tried one octet short: 77 where 78 are needed, 71 where 72 are. With a
  // total of 20 the header itself does not fit, so neither size is written.
  const struct {
    const char* name;
    DWORD device;
    const char16_t* deviceClass;
    DWORD total;
    LONG result;
    DWORD needed;  // 0: not written
    DWORD used;    // 0: not written
    const char* trace;
  } cases[] = {
      {"no such device", 555, u"tapi/line", 200, LINEERR_OPERATIONFAILED, 0, 0,
       "Revi_3de: ERROR,TSPI_lineGetDevConfig,500\n"},
      {"the free entries' -1", kNone, u"tapi/line", 200, LINEERR_OPERATIONFAILED, 0, 0,
       "Revi_3de: ERROR,TSPI_lineGetDevConfig,500\n"},
      {"a class of 40 characters", kLineBase, longClass.c_str(), 200, LINEERR_OPERATIONFAILED, 0, 0,
       "Revi_3de: ERROR;TSPI_lineGetDevConfig,7\n"},
      {"a class in capitals", kLineBase, u"TAPI/LINE", 200, LINEERR_INVALDEVICECLASS, 0, 24,
       "Revi_3de: ERROR;TSPI_lineGetDevConfig,8\n"},
      {"assigned asked of a free station", kLineBase + 2, u"tapi/line/neutral/assigned", 200,
       LINEERR_INVALDEVICECLASS, 0, 24, "Revi_3de: ERROR;TSPI_lineGetDevConfig,8\n"},
      {"free asked of a normal station", kLineBase, u"tapi/phone/neutral/free", 200,
       LINEERR_INVALDEVICECLASS, 0, 24, "Revi_3de: ERROR;TSPI_lineGetDevConfig,8\n"},
      {"short form into 24 octets", kLineBase, u"tapi/line", 24, LINEERR_STRUCTURETOOSMALL, 72, 24,
       "Revi_3de: ERROR;TSPI_lineGetDevConfig,91\n"},
      {"long form into 77 octets", kLineBase + 1, u"tapi/phone", 77, LINEERR_STRUCTURETOOSMALL, 78,
       24, "Revi_3de: ERROR;TSPI_lineGetDevConfig,91\n"},
      {"a neutral class into 71 octets", kLineBase + 2, u"tapi/line/neutral/free", 71,
       LINEERR_STRUCTURETOOSMALL, 72, 24, "Revi_3de: ERROR;TSPI_lineGetDevConfig,92\n"},
      {"below the fixed part", kLineBase, u"tapi/line", 20, LINEERR_STRUCTURETOOSMALL, 0, 0,
       "Revi_3de: ERROR;TSPI_lineGetDevConfig,91\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DebugOutputCapture trace;
    const Got got = GetDevConfig(c.device, c.deviceClass, c.total);
    EXPECT_EQ(c.result, got.result);
    EXPECT_EQ(c.needed, got.v().dwNeededSize);
    EXPECT_EQ(c.used, got.v().dwUsedSize);
    EXPECT_EQ(0u, got.v().dwStringSize);
    // No part of a record may be written on refusal. ASSERT stops at the first changed octet
    // instead of reporting each one.
    for (std::size_t k = 24; k < got.bytes.size(); ++k) ASSERT_EQ(0xEE, got.bytes[k]) << k;
    EXPECT_NE(std::string::npos, trace.Joined().find(c.trace)) << trace.Joined();
  }
  // The free neutral station answers its class.
  const Got free = GetDevConfig(kLineBase + 2, u"tapi/phone/neutral/free");
  // Asked with the phone class, while the device ID is the line's.
  ASSERT_EQ(0, free.result);
  EXPECT_EQ("---", free.Number(7));
  EXPECT_EQ("neutral-line", free.Name(7));
}

// ---- Assignment and give-back ----------------------------------------------------------------

TEST_F(DeviceConfigTest, SetRefusalsChangeNothing) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"---", "neutral-line"}});
  Neutral(2);
  // Gives one station of each kind: 0 is normal, 1 assigned and 2 free, so each class can be tried
  // on a station it does not fit.
  provider.adwStationFlags[1] = STATIONFLAG_NEUTRAL_ASSIGNED;
  const auto r48 = RecordBytes("301", "Dora", 48);
  const auto r54 = RecordBytes("301", "Dora", 54);
  // The export takes a plain pointer to the record, so the const is cast away. The same two
  // records serve all cases.
  BYTE* p48 = const_cast<BYTE*>(r48.data());
  BYTE* p54 = const_cast<BYTE*>(r54.data());
  // The number at the end of a trace names the check that refused: 500 the device, 7 the class
  // text, 8 a class that does not fit the station, and 91, 92 and 93 the record for the normal,
  // free and assigned classes. Normal and free need a record of 48 or 54 octets; assigned needs a
  // null pointer and size 0, and either one alone is refused.
  const struct {
    const char* name;
    DWORD device;
    void* record;
    DWORD size;
    const char16_t* deviceClass;
    LONG result;
    const char* trace;
  } cases[] = {
      {"no such device", 555, p48, 48, u"tapi/line", LINEERR_OPERATIONFAILED,
       "Revi_3de: ERROR,TSPI_lineSetDevConfig,500\n"},
      {"a class that does not convert", kLineBase, p48, 48, nullptr, LINEERR_OPERATIONFAILED,
       "Revi_3de: ERROR;TSPI_lineSetDevConfig,7\n"},
      {"normal class, 47 octets", kLineBase, p48, 47, u"tapi/line", LINEERR_INVALPARAM,
       "Revi_3de: ERROR;TSPI_lineSetDevConfig,91\n"},
      {"normal class, no record", kLineBase, nullptr, 54, u"tapi/phone", LINEERR_INVALPARAM,
       "Revi_3de: ERROR;TSPI_lineSetDevConfig,91\n"},
      {"free class on a normal station", kLineBase, p48, 48, u"tapi/line/neutral/free",
       LINEERR_INVALDEVICECLASS, "Revi_3de: ERROR;TSPI_lineSetDevConfig,8\n"},
      {"free class on an assigned station", kLineBase + 1, p48, 48, u"tapi/line/neutral/free",
       LINEERR_INVALDEVICECLASS, "Revi_3de: ERROR;TSPI_lineSetDevConfig,8\n"},
      {"free class, 0 octets", kLineBase + 2, p48, 0, u"tapi/line/neutral/free", LINEERR_INVALPARAM,
       "Revi_3de: ERROR;TSPI_lineSetDevConfig,92\n"},
      {"free class, 55 octets", kLineBase + 2, p54, 55, u"tapi/phone/neutral/free",
       LINEERR_INVALPARAM, "Revi_3de: ERROR;TSPI_lineSetDevConfig,92\n"},
      {"assigned class on a free station", kLineBase + 2, nullptr, 0, u"tapi/line/neutral/assigned",
       LINEERR_INVALDEVICECLASS, "Revi_3de: ERROR;TSPI_lineSetDevConfig,8\n"},
      {"assigned class with a record", kLineBase + 1, p48, 48, u"tapi/line/neutral/assigned",
       LINEERR_INVALPARAM, "Revi_3de: ERROR;TSPI_lineSetDevConfig,93\n"},
      {"assigned class with a size", kLineBase + 1, nullptr, 48, u"tapi/phone/neutral/assigned",
       LINEERR_INVALPARAM, "Revi_3de: ERROR;TSPI_lineSetDevConfig,93\n"},
      {"another class", kLineBase + 2, p48, 48, u"tapi/line/neutral", LINEERR_INVALDEVICECLASS,
       "Revi_3de: ERROR;TSPI_lineSetDevConfig,8\n"},
  };
  // Taken after the flags are set up and compared after each case, so a change made by one refusal
  // cannot hide behind the next.
  const std::vector<Entry> before = {EntryOf(0), EntryOf(1), EntryOf(2)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DebugOutputCapture trace;
    platform::EventLogCapture log;
    EXPECT_EQ(c.result, TSPI_lineSetDevConfig(c.device, c.record, c.size, c.deviceClass));
    EXPECT_NE(std::string::npos, trace.Joined().find(c.trace)) << trace.Joined();
    EXPECT_EQ(before, (std::vector<Entry>{EntryOf(0), EntryOf(1), EntryOf(2)}));
    EXPECT_TRUE(g_reports.empty());
    EXPECT_TRUE(log.Records().empty());
  }
  // A normal line takes a record of either form and changes nothing.
  platform::DebugOutputCapture trace;
  // The call succeeds and traces the number and name from the record, yet the entry keeps its own.
  EXPECT_EQ(0, TSPI_lineSetDevConfig(kLineBase, p54, 54, u"tapi/line"));
  EXPECT_NE(std::string::npos,
            trace.Joined().find("re-assigning normal line, dwDeviceID = 00000064H (100), "
                                "StationID: \"301\", StationName: \"Dora\"\n\n"));
  EXPECT_EQ(before, (std::vector<Entry>{EntryOf(0), EntryOf(1), EntryOf(2)}));
}

TEST_F(DeviceConfigTest, AssigningTakesTheRecordAndMakesTheNextFreeStation) {
  // The directory decides the switch: extension 3201 is on switch 4 and group 700 on switch 2.
  // Number 700 also has a member, 7001, which becomes the station number.
  directory_.extensions["3201"] = 4;
  directory_.groups["700"] = 2;
  lookups_.members["700"] = "7001";
  // 41 characters from offset 7 fill the 48-octet record to its last octet. Such a name is
  // accepted and cut short, not refused.
  const std::string longName(41, 'x');  // no zero within its field
  const struct {
    const char* name;
    std::vector<BYTE> record;
    const char* number;
    const char* stationName;
    const char* group;
    DWORD switchId;
  } cases[] = {
      {"short form", RecordBytes("3201", "Cleo", 48), "3201", "Cleo", "", 4},
      {"long form of a group", RecordBytes("700", "Hotline", 54), "7001", "Hotline", "700", 2},
      {"a name without its zero", RecordBytes("3201", longName.c_str(), 48), "3201",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses entries 0 and 1 and has the factory fill entry 2, so all of them must be free
    // again before Run.
    for (DWORD i = 0; i < 4; ++i) ClearStationEntry(i);
    Run({{"201", "Anna"}, {"---", "neutral-line"}});
    Neutral(1);
    // Must not survive the assignment: the group number becomes "700" for a group and empty for an
    // extension.
    std::strcpy(provider.aszGroupCallNumber[1], "699");  // left by an earlier station
    g_reports.clear();
    platform::EventLogCapture log;
    // A fresh copy, since the export takes a pointer it could write through.
    std::vector<BYTE> record = c.record;
    ASSERT_EQ(0,
              TSPI_lineSetDevConfig(kLineBase + 1, record.data(), static_cast<DWORD>(record.size()),
                                    u"tapi/line/neutral/free"));
    EXPECT_STREQ(c.number, dadi32Config.szStationID[1]);
    EXPECT_STREQ(c.stationName, dadi32Config.szStationName[1]);
    EXPECT_STREQ(c.group, provider.aszGroupCallNumber[1]);
    EXPECT_EQ(c.switchId, provider.adwSwitchID[1]);
    // The free flag is replaced, not joined, by the assigned one. The device ID checked next stays
    // the same, so the line TAPI knows goes on under its new number.
    EXPECT_EQ(STATIONFLAG_NEUTRAL_ASSIGNED, provider.adwStationFlags[1]);
    EXPECT_EQ(kLineBase + 1, provider.adwDeviceIDLine[1]);
    const auto records = log.Records();
    // The assignment is logged first, then the factory's event for the next free station.
    ASSERT_EQ((std::vector<DWORD>{4035, 4037}), Ids(records));
    // The event text holds the number as it stood in the record. For the group that is "700",
    // although the station number is now 7001.
    const std::string recordNumber = c.group[0] != '\0' ? c.group : c.number;
    EXPECT_EQ("TSPI_lineSetDevConfig with dwDeviceID = 00000065H (101), StationID = \"" +
                  recordNumber + "\", StationName = \"" + c.stationName + "\",",
              records[0].strings.at(0));
    EXPECT_EQ((std::vector<BYTE>{static_cast<BYTE>(c.switchId), 0, 0, 0}), records[0].data);
    // The next free neutral station, at the first free entry.
    const auto handle = reinterpret_cast<DWORD_PTR>(kProvider);
    // Entries 0 and 1 are in use, so the replacement takes index 2. An assignment thus leaves a
    // free neutral station for the next one.
    EXPECT_EQ((std::vector<Report>{{false, nullptr, LINE_CREATE, handle, 2},
                                   {true, nullptr, PHONE_CREATE, handle, 2}}),
              g_reports);
    EXPECT_EQ(STATIONFLAG_NEUTRAL, provider.adwStationFlags[2]);
    // The station answers as assigned now, and no more as free.
    provider.adwDeviceIDLine[2] = kLineBase + 2;
    EXPECT_EQ(0, GetDevConfig(kLineBase + 1, u"tapi/line/neutral/assigned").result);
    EXPECT_EQ(LINEERR_INVALDEVICECLASS,
              GetDevConfig(kLineBase + 1, u"tapi/line/neutral/free").result);
  }
}

// Giving back is a set call with the assigned class, no record and size 0. Both devices are
// removed, whichever of the two classes is used. The entry becomes free at once only if nothing is
// open on it.
TEST_F(DeviceConfigTest, GivingBackRemovesTheDevicesAndFreesTheEntryWhenClosed) {
  const struct {
    const char* name;
    bool line;
    bool phone;
  } cases[] = {
      {"closed", false, false},
      {"line open", true, false},
      {"line and phone open", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run({{"201", "Anna"}, {"3201", "Cleo"}});
    provider.adwStationFlags[1] = STATIONFLAG_NEUTRAL_ASSIGNED;
    provider.adwSwitchID[1] = 3;
    if (c.line) OpenLine(1);
    if (c.phone) OpenPhone(1);
    // Drops whatever the preparation reported, so that only the reports of the give-back are
    // compared.
    g_reports.clear();
    platform::EventLogCapture log;
    ASSERT_EQ(0, TSPI_lineSetDevConfig(kLineBase + 1, nullptr, 0, u"tapi/phone/neutral/assigned"));
    std::vector<Report> expected;
    // The phone goes before the line. For each, an open handle is first told that its device is
    // removed, then the removal is announced with the permanent device ID.
    if (c.phone) expected.push_back({true, kPhone(1), PHONE_STATE, PHONESTATE_REMOVED, 0});
    expected.push_back({true, nullptr, PHONE_REMOVE, kPhoneBase + 1, 0});
    if (c.line) {
      expected.push_back({false, kLine(1), LINE_LINEDEVSTATE, LINEDEVSTATE_REMOVED, 0});
    }
    expected.push_back({false, nullptr, LINE_REMOVE, kLineBase + 1, 0});
    EXPECT_EQ(expected, g_reports);
    const auto records = log.Records();
    ASSERT_EQ((std::vector<DWORD>{4036}), Ids(records));
    EXPECT_EQ(
        "TSPI_lineSetDevConfig LINE_REMOVE / PHONE_REMOVE with dwDeviceID = 00000065H (101), "
        "StationID = \"3201\", StationName = \"Cleo\",",
        records[0].strings.at(0));
    // The switch ID as it was before the entry was cleared, lowest octet first.
    EXPECT_EQ((std::vector<BYTE>{3, 0, 0, 0}), records[0].data);
    if (!c.line && !c.phone) {
      // All texts are empty, both device IDs and the switch ID are kNone and the flags are 0, so
      // the factory can use the entry again.
      EXPECT_EQ((Entry{"", "", "", kNone, kNone, kNone, 0}), EntryOf(1));
    } else {
      // While something is open the entry keeps its device ID, so calls on the open handles can
      // still find their station.
      EXPECT_EQ(kLineBase + 1, provider.adwDeviceIDLine[1]);
      // Both cases that get here have the line open, so apLine[1] is set. The mark shows that the
      // station went away under an open line.
      EXPECT_EQ(c.line ? 1u : 0u, provider.apLine[1]->bStationChanged);
      if (c.phone) { EXPECT_EQ(1u, provider.apPhone[1]->bRemoved); }
      // The entry waits for its close; giving it back again announces nothing.
      g_reports.clear();
      // The device is still found, but it no longer counts as assigned, so the class is refused
      // and no second removal goes out.
      EXPECT_EQ(LINEERR_INVALDEVICECLASS,
                TSPI_lineSetDevConfig(kLineBase + 1, nullptr, 0, u"tapi/line/neutral/assigned"));
      EXPECT_TRUE(g_reports.empty());
    }
    // The neighbouring station must not be touched by the clearing.
    EXPECT_STREQ("Anna", dadi32Config.szStationName[0]);
    Reset();
  }
}

// ---- The configuration block of the UI -------------------------------------------------------

LONG HandOver(DWORD_PTR object, DWORD type, ZEVO_CFG_t* block, DWORD size = sizeof(ZEVO_CFG_t)) {
  // The size defaults to that of the whole block; only the size checks pass another one.
  return TSPI_providerGenericDialogData(object, type, block, size);
}

TEST_F(DeviceConfigTest, ABlockThatFailsItsChecksChangesNothing) {
  Run({{"201", "Anna"}, {"202", "Bert"}});
  // With an open line, applying the new name would send a report, so an empty g_reports means
  // something here.
  OpenLine(0);
  // Differs from the running configuration in a name, an added station and the time-out, so that
  // any part applied by mistake would show.
  const auto good = Block({{"201", "Anna Maria"}, {"202", "Bert"}, {"203", "Cleo"}});
  good->dwMaxInvokeTimeOut = 9;
  // The size must match exactly: 000444dcH is 279772 octets, and one less or one more is refused.
  // The other rows keep the right size and break one rule of the content: too many stations, too
  // many nodes, or a text that fills its field without a closing zero.
  const struct {
    const char* name;
    std::function<void(ZEVO_CFG_t&)> spoil;
    DWORD size;
    const char* trace;
  } cases[] = {
      {"one octet short", [](ZEVO_CFG_t&) {}, sizeof(ZEVO_CFG_t) - 1,
       "sizeof(DADI32Config) = 000444dcH is not equal to dwSize = 000444dbH"},
      {"one octet more", [](ZEVO_CFG_t&) {}, sizeof(ZEVO_CFG_t) + 1,
       "sizeof(DADI32Config) = 000444dcH is not equal to dwSize = 000444ddH"},
      {"5001 stations", [](ZEVO_CFG_t& b) { b.dwNumStations = 5001; }, sizeof(ZEVO_CFG_t),
       "the configuration block is not applied"},
      {"65 nodes", [](ZEVO_CFG_t& b) { b.dwNumNodes = 65; }, sizeof(ZEVO_CFG_t),
       "the configuration block is not applied"},
      {"a name without its zero",
       [](ZEVO_CFG_t& b) { std::memset(b.szStationName[2], 'x', sizeof b.szStationName[2]); },
       sizeof(ZEVO_CFG_t), "the configuration block is not applied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy on the heap for each case, since spoil changes it and the good block is needed
    // again at the end.
    auto block = std::make_unique<ZEVO_CFG_t>(*good);
    c.spoil(*block);
    // The checks come before the choice by object type, so each type has to refuse the same block
    // in the same way.
    for (DWORD type : {1u, 2u, 3u, 4u}) {
      platform::DebugOutputCapture trace;
      platform::EventLogCapture log;
      EXPECT_EQ(LINEERR_INVALPARAM,
                HandOver(type == 2 ? kPhoneBase : kLineBase, type, block.get(), c.size));
      EXPECT_NE(std::string::npos, trace.Joined().find(c.trace)) << trace.Joined();
      EXPECT_STREQ("Anna", dadi32Config.szStationName[0]);
      EXPECT_EQ(2u, dadi32Config.dwNumStations);
      EXPECT_EQ(5u, dadi32Config.dwMaxInvokeTimeOut);
      EXPECT_TRUE(g_reports.empty());
      EXPECT_TRUE(log.Records().empty());
    }
  }
  // The size is right here, so it is the missing block alone that is refused.
  EXPECT_EQ(LINEERR_INVALPARAM, HandOver(kLineBase, 1, nullptr));
  // Before the provider is initialised a good block is taken and nothing applied.
  ProviderStartup().bInitialised = FALSE;
  // The provider type would apply the most, as the next test shows. Here it returns 0 and leaves
  // even the time-out at 5.
  EXPECT_EQ(0, HandOver(kLineBase, 3, good.get()));
  EXPECT_STREQ("Anna", dadi32Config.szStationName[0]);
  EXPECT_EQ(5u, dadi32Config.dwMaxInvokeTimeOut);
  EXPECT_TRUE(g_reports.empty());
}

// The object type and ID decide how much of a block is taken over. A line or phone ID updates the
// name of its own station, the provider type handles all stations and announces new ones, and the
// other types leave the stations alone.
TEST_F(DeviceConfigTest, EachObjectTypeAppliesItsPart) {
  const struct {
    const char* name;
    DWORD_PTR object;
    DWORD type;
    bool renamed;  // station 0 takes its new name
    bool added;    // the new station is announced
  } cases[] = {
      {"line of station 0", kLineBase, TUISPIDLL_OBJECT_LINEID, true, false},
      {"phone of station 0", kPhoneBase, TUISPIDLL_OBJECT_PHONEID, true, false},
      {"line of station 1, name unchanged", kLineBase + 1, TUISPIDLL_OBJECT_LINEID, false, false},
      {"a device ID of nobody", 999, TUISPIDLL_OBJECT_LINEID, false, false},
      {"the provider", 3, TUISPIDLL_OBJECT_PROVIDERID, true, true},
      {"a dialog instance", 0x1234, TUISPIDLL_OBJECT_DIALOGINSTANCE, false, false},
      {"a type of its own", 0, 9, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run({{"201", "Anna"}, {"202", "Bert"}});
    // Line and phone are open so that a new name has handles to report to; without them the
    // CAPSCHANGE reports could not be checked.
    OpenLine(0);
    OpenPhone(0);
    g_reports.clear();
    // Renames station 0, keeps station 1 and adds a third, so each row of the table shows which of
    // these changes it lets through.
    auto block = Block({{"201", "Anna Maria"}, {"202", "Bert"}, {"203", "Cleo"}});
    block->dwMaxInvokeTimeOut = 9;
    platform::DebugOutputCapture trace;
    EXPECT_EQ(0, HandOver(c.object, c.type, block.get()));
    EXPECT_STREQ(c.renamed ? "Anna Maria" : "Anna", dadi32Config.szStationName[0]);
    std::vector<Report> expected;
    // A new name is reported to both open handles, the phone first, even when the object was only
    // the line or only the phone.
    if (c.renamed) {
      expected.push_back({true, kPhone(0), PHONE_STATE, PHONESTATE_CAPSCHANGE, 0});
      expected.push_back({false, kLine(0), LINE_LINEDEVSTATE, LINEDEVSTATE_CAPSCHANGE, 0});
    }
    // The new station gets the index behind the two running ones as its temporary ID, and here the
    // line comes before the phone.
    if (c.added) {
      const auto handle = reinterpret_cast<DWORD_PTR>(kProvider);
      expected.push_back({false, nullptr, LINE_CREATE, handle, 2});
      expected.push_back({true, nullptr, PHONE_CREATE, handle, 2});
    }
    EXPECT_EQ(expected, g_reports);
    // The settings part applies for every type.
    EXPECT_EQ(9u, dadi32Config.dwMaxInvokeTimeOut);
    // The trace names the way the station was found: device ID 100 (64H) as a line or 300 (12cH)
    // as a phone, both at index 0. The provider row is left out because it has no single device.
    if (c.renamed && c.type != TUISPIDLL_OBJECT_PROVIDERID) {
      const std::string what = c.type == 1 ? "iLine = 00000000H (0), dwDeviceIDLine = 00000064H "
                                             "(100)"
                                           : "iPhone = 00000000H (0), dwDeviceIDPhone = "
                                             "0000012cH (300)";
      EXPECT_NE(std::string::npos,
                trace.Joined().find("TSPI_providerGenericDialogData, " + what +
                                    ", old StationName = \"Anna\", new StationName = \"Anna "
                                    "Maria\"\n\n"));
    }
    EXPECT_NE(std::string::npos,
              trace.Joined().find("Revi_3de: < TSPI_providerGenericDialogData\n"));
    // Closes the line and phone opened above and empties the table, so the next case starts again
    // with "Anna".
    Reset();
  }
}

}  // namespace
}  // namespace revi3de
