// A changed configuration applied to the running provider in the test process: the station
// table against a new block (renames, removals, new stations and their answers from TAPI), the
// settings taken at once, the check of the block, and the evaluation running beside the exports.
#include "TSP/Revi_3de/tspi/config_change.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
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

// Shares the global station table, running configuration and report list with the fixture it
// extends, so each test first puts a known set of stations in place with Run and then compares the
// globals after the evaluation.
class ConfigChangeTest : public StationTableTest {
 protected:
  // The running stations, each at its own index in the store.
  static void Run(const Stations& stations) {
    StationTableTest::Run(stations);
    // Table index and store index start out equal, so a test that later finds another value in
    // anStn knows that the evaluation wrote it.
    for (DWORD i = 0; i < stations.size(); ++i) provider.anStn[i] = i;
  }
};

// The block repeats the numbers, names and order of the running stations. One line is open, so a
// needless report to an open device would show up as well.
TEST_F(ConfigChangeTest, AnIdenticalBlockChangesNothingAndSendsNothing) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  OpenLine(1);
  auto block = Block({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  // The copy is taken after the stations run and before the evaluation, so the byte comparison
  // below covers the whole configuration block, including fields that no other check here names.
  const auto before = std::make_unique<ZEVO_CFG_t>(dadi32Config);
  platform::EventLogCapture log;
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(0, std::memcmp(before.get(), &dadi32Config, sizeof dadi32Config));
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(kLineBase + i, provider.adwDeviceIDLine[i]);
    EXPECT_EQ(i, provider.anStn[i]);
  }
}

// The store's order says where a station is in the store; the UI's says nothing.
TEST_F(ConfigChangeTest, AStationKeepsItsIndexAndLearnsItsStoreIndexOnlyFromTheStore) {
  // Run is repeated for each mode because the first pass leaves the store indexes swapped.
  for (DWORD mode : {kChangeFromStore, kChangeFromUI}) {
    Run({{"201", "Anna"}, {"202", "Bert"}});
    auto block = Block({{"202", "Bert"}, {"201", "Anna"}});
    EvaluateChangedConfiguration(block.get(), mode);
    // In the block Anna is second and Bert first, so from the store entry 0 gets index 1 and entry
    // 1 gets index 0. From the UI both get MAX_STATIONS, the mark for an unknown store index. The
    // table entries themselves do not move, as the device ID of entry 0 shows.
    EXPECT_EQ(mode == kChangeFromStore ? 1u : MAX_STATIONS, provider.anStn[0]);
    EXPECT_EQ(mode == kChangeFromStore ? 0u : MAX_STATIONS, provider.anStn[1]);
    EXPECT_EQ(kLineBase, provider.adwDeviceIDLine[0]);
    EXPECT_TRUE(Reports().empty());
  }
}

TEST_F(ConfigChangeTest, ARenamedStationKeepsItsDevicesAndItsOpenLineAndPhoneHearOfIt) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  OpenLine(1);
  OpenPhone(1);
  // This station is open but unchanged. The exact comparison of the reports below proves that it
  // hears nothing of its neighbour's new name.
  OpenLine(2);
  platform::DebugOutputCapture trace;
  auto block = Block({{"201", "Anna"}, {"202", "Berta"}, {"203", "Cleo"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_STREQ("Berta", dadi32Config.szStationName[1]);
  EXPECT_EQ(kLineBase + 1, provider.adwDeviceIDLine[1]);
  EXPECT_EQ(kPhoneBase + 1, provider.adwDeviceIDPhone[1]);
  // The comparison is exact in number and order: the phone hears first, then the line. There is no
  // create or remove report, because a rename keeps both device IDs.
  const std::vector<Report> expected = {
      {true, kPhone(1), PHONE_STATE, PHONESTATE_CAPSCHANGE, 0},
      {false, kLine(1), LINE_LINEDEVSTATE, LINEDEVSTATE_CAPSCHANGE, 0},
  };
  EXPECT_EQ(expected, Reports());
  // The IDs are traced in hexadecimal and decimal: kLineBase + 1 is 101 or 65H, kPhoneBase + 1 is
  // 301 or 12dH. The old name has to be read before the new one overwrites it, or the trace would
  // show Berta twice.
  EXPECT_NE(std::string::npos,
            trace.Joined().find(
                "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_Station_Part, iLine / iPhone = "
                "00000001H (1), dwDeviceIDLine = 00000065H (101), dwDeviceIDPhone = 0000012dH "
                "(301), old StationName = \"Bert\", new StationName = \"Berta\"\n\n"));
}

TEST_F(ConfigChangeTest, ARemovedOpenStationIsRemovedFromTapiAndKeptUntilItCloses) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  // Set by hand so that the event record below has a known switch ID to carry in its data.
  provider.adwSwitchID[1] = 2;
  LINE_STRUCTURE* line = OpenLine(1);
  platform::EventLogCapture log;
  auto block = Block({{"201", "Anna"}, {"203", "Cleo"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  // The phone is not open, so only its removal is announced, with the device ID and no handle. The
  // open line is told through its own handle first, and after that the removal of its device ID is
  // announced.
  const std::vector<Report> expected = {
      {true, nullptr, PHONE_REMOVE, kPhoneBase + 1, 0},
      {false, kLine(1), LINE_LINEDEVSTATE, LINEDEVSTATE_REMOVED, 0},
      {false, nullptr, LINE_REMOVE, kLineBase + 1, 0},
  };
  EXPECT_EQ(expected, Reports());
  // The mark on the open line shows that its station has left the configuration, while the table
  // entry still holds the number and the device ID. The second evaluation below therefore meets an
  // entry that is missing from the block and must still stay silent.
  EXPECT_EQ(1u, line->bStationChanged);
  EXPECT_EQ(kLineBase + 1, provider.adwDeviceIDLine[1]);  // kept while the line is open
  EXPECT_STREQ("202", dadi32Config.szStationID[1]);
  const auto records = log.Records();
  ASSERT_EQ(std::vector<DWORD>{4044}, Ids(records));
  EXPECT_EQ(CAT_NORMAL_LINE, records[0].category);
  // The record's data is the switch ID 2 as a DWORD, lowest byte first.
  EXPECT_EQ((std::vector<BYTE>{2, 0, 0, 0}), records[0].data);
  EXPECT_EQ(
      "LINE_REMOVE / PHONE_REMOVE for iLine / iPhone = 00000001H (1), dwDeviceIDLine = 00000065H "
      "(101), dwDeviceIDPhone = 0000012dH (301), StationID = \"202\", StationName = \"Bert\"",
      records[0].strings.at(0));

  // The same block again: the station is gone already and is not removed twice.
  g_reports.clear();
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty());
}

// With neither line nor phone open, nothing has to wait for a close: the same evaluation that
// announces the removal also empties the entry, so its index is free for a new station.
TEST_F(ConfigChangeTest, ARemovedStationWithNothingOpenIsClearedAtOnce) {
  Run({{"201", "Anna"}, {"202", "Bert"}});
  auto block = Block({{"202", "Bert"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  const std::vector<Report> expected = {
      {true, nullptr, PHONE_REMOVE, kPhoneBase, 0},
      {false, nullptr, LINE_REMOVE, kLineBase, 0},
  };
  EXPECT_EQ(expected, Reports());
  EXPECT_EQ(kNone, provider.adwDeviceIDLine[0]);
  EXPECT_EQ(kNone, provider.adwDeviceIDPhone[0]);
  EXPECT_EQ(kNone, provider.adwSwitchID[0]);
  EXPECT_EQ(MAX_STATIONS, provider.anStn[0]);
  EXPECT_STREQ("", dadi32Config.szStationID[0]);
  // Bert stays at table index 1 although he is now first in the block. Only his store index moves,
  // from 1 to 0; entries are not shifted, since device IDs are kept by table index.
  EXPECT_EQ(0u, provider.anStn[1]);  // the remaining station's index in the store
}

// Two new stations take the lowest free indexes: a hole left by a removal, then one beyond the
// count; TAPI hears of each with its index as temporary ID, and its answer gives the devices.
TEST_F(ConfigChangeTest, NewStationsTakeTheLowestFreeIndexesAndWaitForTapisAnswer) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  // Makes the hole at index 1 between two stations that stay, so the lowest free index differs
  // from the end of the table.
  ClearStationEntry(1);
  // Only 301 is known to the number directory. Dora's entry therefore gets switch ID 4, while
  // Emil's keeps kNone and is announced all the same.
  directory_.extensions["301"] = 4;
  platform::EventLogCapture log;
  auto block = Block({{"201", "Anna"}, {"203", "Cleo"}, {"301", "Dora"}, {"302", "Emil"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  // Dora fills the hole at 1 and Emil goes to 3, so the table now reaches index 3 and the count is
  // 4.
  EXPECT_EQ(4u, dadi32Config.dwNumStations);
  EXPECT_STREQ("301", dadi32Config.szStationID[1]);
  EXPECT_STREQ("Dora", dadi32Config.szStationName[1]);
  EXPECT_STREQ("302", dadi32Config.szStationID[3]);
  EXPECT_EQ(4u, provider.adwSwitchID[1]);
  EXPECT_EQ(kNone, provider.adwSwitchID[3]);
  EXPECT_EQ(2u, provider.anStn[1]);
  EXPECT_EQ(3u, provider.anStn[3]);
  // Until TAPI answers, both device IDs hold the pending mark, which keeps the entry taken and
  // tells the two create exports that an answer is due.
  for (DWORD d : {1u, 3u}) {
    EXPECT_EQ(DEVICEID_PENDING, provider.adwDeviceIDLine[d]);
    EXPECT_EQ(DEVICEID_PENDING, provider.adwDeviceIDPhone[d]);
  }
  // In a create report the first parameter is the provider handle and the second the temporary ID,
  // here the table index. The line is announced before the phone, and one station is finished
  // before the next.
  const auto handle = reinterpret_cast<DWORD_PTR>(kProvider);
  const std::vector<Report> expected = {
      {false, nullptr, LINE_CREATE, handle, 1},
      {true, nullptr, PHONE_CREATE, handle, 1},
      {false, nullptr, LINE_CREATE, handle, 3},
      {true, nullptr, PHONE_CREATE, handle, 3},
  };
  EXPECT_EQ(expected, Reports());
  const auto records = log.Records();
  // There is one record for each new station, covering its line and its phone together.
  ASSERT_EQ((std::vector<DWORD>{4045, 4045}), Ids(records));
  EXPECT_EQ("LINE_CREATE / PHONE_CREATE with TempDeviceId = 00000001H (1), StationID = \"301\", "
            "StationName = \"Dora\"",
            records[0].strings.at(0));
  EXPECT_EQ((std::vector<BYTE>{4, 0, 0, 0}), records[0].data);

  // TAPI's answers: only a waiting entry takes a device ID.
  EXPECT_EQ(0, TSPI_providerCreateLineDevice(1, 500));
  EXPECT_EQ(0, TSPI_providerCreatePhoneDevice(1, 600));
  EXPECT_EQ(0, TSPI_providerCreateLineDevice(1, 501));  // answered already
  EXPECT_EQ(0, TSPI_providerCreateLineDevice(0, 502));  // a configured station
  EXPECT_EQ(0, TSPI_providerCreateLineDevice(MAX_STATIONS + 3, 503));
  // Each call above returned 0, so only the table tells which answers were taken: entry 1 keeps
  // 500 and not 501, entry 0 keeps its configured ID, and entry 3 still waits.
  EXPECT_EQ(500u, provider.adwDeviceIDLine[1]);
  EXPECT_EQ(600u, provider.adwDeviceIDPhone[1]);
  EXPECT_EQ(kLineBase, provider.adwDeviceIDLine[0]);
  EXPECT_EQ(DEVICEID_PENDING, provider.adwDeviceIDLine[3]);

  // The next evaluation finds them configured; the one not yet answered is announced again.
  g_reports.clear();
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty());
}

// The first 305 takes index 1 and is then waiting there, so the second one must be recognised as
// already present instead of taking index 2.
TEST_F(ConfigChangeTest, TheSameNumberTwiceInABlockIsAnnouncedOnce) {
  Run({{"201", "Anna"}});
  auto block = Block({{"201", "Anna"}, {"305", "Fritz"}, {"305", "Fritz again"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  const auto handle = reinterpret_cast<DWORD_PTR>(kProvider);
  const std::vector<Report> expected = {
      {false, nullptr, LINE_CREATE, handle, 1},
      {true, nullptr, PHONE_CREATE, handle, 1},
  };
  EXPECT_EQ(expected, Reports());
  // The count is an upper bound for the indexes in use, not the number of stations: it is 3 here,
  // while index 2 is free.
  EXPECT_EQ(3u, dadi32Config.dwNumStations);  // raised to the block's count
  EXPECT_EQ(kNone, provider.adwDeviceIDLine[2]);
}

// A group is stored as its virtual member with the group's number beside it, and is known by
// the group's number in later blocks.
TEST_F(ConfigChangeTest, ANewGroupStationIsItsVirtualMemberAndStaysForTheGroupsNumber) {
  Run({{"201", "Anna"}});
  // The directory makes 500 a group on switch 1, and the lookup names 5001 as its virtual member.
  directory_.groups["500"] = 1;
  lookups_.members["500"] = "5001";
  auto block = Block({{"201", "Anna"}, {"500", "Team"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_STREQ("5001", dadi32Config.szStationID[1]);
  EXPECT_STREQ("500", provider.aszGroupCallNumber[1]);
  EXPECT_EQ(1u, provider.adwSwitchID[1]);
  // Both answers are given so that the next evaluation meets a configured station and not a
  // waiting one, which would be left alone for a different reason.
  TSPI_providerCreateLineDevice(1, 700);
  TSPI_providerCreatePhoneDevice(1, 800);
  g_reports.clear();
  // The block still says 500 while the table says 5001. The match comes from the group number
  // stored beside the entry; without it the station would be removed and announced anew.
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(700u, provider.adwDeviceIDLine[1]);
}

// An index that a group station used before carries no group number into its next station, so
// that station is known by its own number.
TEST_F(ConfigChangeTest, AnIndexReusedAfterAGroupStationIsKnownByItsNewNumber) {
  Run({{"201", "Anna"}, {"5001", "Team"}});
  directory_.groups["500"] = 1;
  // Entry 1 is made a group station by hand: the virtual member 5001 as its number and 500 as its
  // group.
  std::strcpy(provider.aszGroupCallNumber[1], "500");
  ClearStationEntry(1);  // the group left; its number is still a group of the configuration
  auto block = Block({{"201", "Anna"}, {"777", "Gina"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_STREQ("777", dadi32Config.szStationID[1]);
  // A leftover 500 would make the next evaluation look for the group in the block, miss it there
  // and remove Gina's station, although 777 is listed.
  EXPECT_STREQ("", provider.aszGroupCallNumber[1]);
  TSPI_providerCreateLineDevice(1, 700);
  TSPI_providerCreatePhoneDevice(1, 800);
  g_reports.clear();
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty()) << "the station is not taken for removed";
}

TEST_F(ConfigChangeTest, NeutralAndWaitingEntriesAreNeitherRenamedNorRemoved) {
  Run({{"201", "Anna"}, {"---", "neutral-line"}, {"203", "Cleo"}});
  // The neutral entry is marked by its flag and the temporary device ID. Its number is in no
  // block, so without this exception it would be taken for a removed station.
  provider.adwStationFlags[1] = STATIONFLAG_NEUTRAL;
  provider.adwDeviceIDLine[1] = DEVICEID_TEMPORARY;
  provider.adwDeviceIDLine[2] = DEVICEID_PENDING;
  provider.adwDeviceIDPhone[2] = DEVICEID_PENDING;
  auto block = Block({{"201", "Anna"}, {"203", "Cleo, renamed"}});
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_STREQ("neutral-line", dadi32Config.szStationName[1]);
  EXPECT_EQ(DEVICEID_TEMPORARY, provider.adwDeviceIDLine[1]);
  // The waiting station is in the block: it is not added a second time.
  EXPECT_EQ(std::vector<Report>{}, Reports());
  // A new name is not taken over while the entry waits for TAPI's answer. The count also stays at
  // 3 although the block lists only two stations.
  EXPECT_STREQ("Cleo", dadi32Config.szStationName[2]);
  EXPECT_EQ(3u, dadi32Config.dwNumStations);
}

// A block that fails the check applies nothing at all.
TEST_F(ConfigChangeTest, ABlockThatFailsTheCheckAppliesNothing) {
  // The block built below would rename 201, add 301 and raise dwGarbage from 60 to 120. A check
  // that came too late, after any of these steps, would therefore show in the byte comparison.
  Run({{"201", "Anna"}, {"202", "Bert"}});
  dadi32Config.dwGarbage = 60;
  const auto before = std::make_unique<ZEVO_CFG_t>(dadi32Config);
  struct Case {
    const char* name;
    void (*spoil)(ZEVO_CFG_t&);
  };
  // Two rows exceed a table size. The third fills a whole station number with the digit 7, leaving
  // no terminating zero, so reading it as a string would run on into the next field.
  const Case cases[] = {
      {"station count above the table", [](ZEVO_CFG_t& b) { b.dwNumStations = 5001; }},
      {"node count above the table", [](ZEVO_CFG_t& b) { b.dwNumNodes = 65; }},
      {"an unterminated station number",
       [](ZEVO_CFG_t& b) { std::memset(b.szStationID[1], '7', sizeof b.szStationID[1]); }},
  };
  for (const Case& c : cases) {
    // The block is built anew for each case, so that each one carries a single defect and a
    // refusal can be put down to it.
    auto block = Block({{"201", "Anna, renamed"}, {"301", "Dora"}});
    block->dwGarbage = 120;
    c.spoil(*block);
    platform::DebugOutputCapture trace;
    EXPECT_FALSE(EvaluateChangedConfiguration(block.get(), kChangeFromStore)) << c.name;
    EXPECT_TRUE(Reports().empty()) << c.name;
    EXPECT_EQ(0, std::memcmp(before.get(), &dadi32Config, sizeof dadi32Config)) << c.name;
    EXPECT_NE(std::string::npos,
              trace.Joined().find("EvaluateChangedConfiguration, the new configuration is not "
                                  "applied: "))
        << c.name;
  }
}

// The settings taken at once, each with its lower limit.
TEST_F(ConfigChangeTest, SettingsTakeEffectWithTheirMinimums) {
  struct Case {
    const char* name;
    DWORD system;
    DWORD nodes;
    // A pointer to member lets each row name the setting it tests, so one loop serves them all.
    DWORD ZEVO_CFG_t::*field;
    DWORD running;
    DWORD fresh;
    DWORD expected;
  };
  // The minimum is 10 for dwGarbage, with 0 exempt, and 5 for dwMaxInvokeTimeOut. For
  // dwEstablishCSTA it is the node count times dwEstablishCSTATimeOut: 3 nodes times 24 give 72,
  // so 20 becomes 72 and 80 stays. Systems 3 and 5 count their nodes (2 times 24 is 48 in System
  // 5), while System 2 counts as one node and gives 24 in spite of dwNumNodes 3. The minimum
  // applies only to a changed value, so 20 against 20 stays 20.
  const Case cases[] = {
      {"garbage 5 becomes 10", 3, 1, &ZEVO_CFG_t::dwGarbage, 60, 5, 10},
      {"garbage 9 becomes 10", 3, 1, &ZEVO_CFG_t::dwGarbage, 60, 9, 10},
      {"garbage 0 stays 0", 3, 1, &ZEVO_CFG_t::dwGarbage, 60, 0, 0},
      {"garbage 11 stays", 3, 1, &ZEVO_CFG_t::dwGarbage, 60, 11, 11},
      {"invoke time-out 3 becomes 5", 3, 1, &ZEVO_CFG_t::dwMaxInvokeTimeOut, 120, 3, 5},
      {"invoke time-out 7 stays", 3, 1, &ZEVO_CFG_t::dwMaxInvokeTimeOut, 120, 7, 7},
      {"heartbeat time-out", 3, 1, &ZEVO_CFG_t::dwCheckTimeOut, 15, 1, 1},
      {"establish 20 with 3 nodes and time-out 24 gives 72", 3, 3, &ZEVO_CFG_t::dwEstablishCSTA,
       100, 20, 72},
      {"establish in System 5 counts the nodes too", 5, 2, &ZEVO_CFG_t::dwEstablishCSTA, 100, 20,
       48},
      {"establish in a one-node System", 2, 3, &ZEVO_CFG_t::dwEstablishCSTA, 100, 20, 24},
      {"establish above its minimum stays", 3, 3, &ZEVO_CFG_t::dwEstablishCSTA, 100, 80, 80},
      {"an unchanged establish keeps a value below the minimum", 3, 3,
       &ZEVO_CFG_t::dwEstablishCSTA, 20, 20, 20},
      {"establish mode", 3, 1, &ZEVO_CFG_t::dwEstablishCSTAMode, 2, 1, 1},
  };
  for (const Case& c : cases) {
    // The running block is carried over from row to row, so everything the minimum depends on is
    // set again here.
    dadi32Config.dwSystem = c.system;
    dadi32Config.dwNumNodes = c.nodes;
    dadi32Config.dwEstablishCSTATimeOut = 24;
    dadi32Config.*c.field = c.running;
    // The block is built after the running values are set, and then only the tested field gets its
    // new value.
    auto block = Block({});
    (*block).*c.field = c.fresh;
    EXPECT_TRUE(EvaluateChangedConfiguration_NonStation_Part(block.get(), kChangeFromStore));
    EXPECT_EQ(c.expected, dadi32Config.*c.field) << c.name;
  }
}

TEST_F(ConfigChangeTest, AChangedSettingIsTracedOldValueFirst) {
  dadi32Config.dwGarbage = 60;
  dadi32Config.dwEstablishCSTATimeOut = 24;
  // This setting lives outside the running block and outlasts the test, so it is set to 0 here and
  // again at the end.
  SetZuvovoSetting(0);
  auto block = Block({});
  // The trace shows the value as the block has it, 5, and not the 10 that the minimum makes of it.
  block->dwGarbage = 5;
  block->dwEstablishCSTATimeOut = 30;
  block->dwZuvovo = 1;
  platform::DebugOutputCapture trace;
  EvaluateChangedConfiguration_NonStation_Part(block.get(), kChangeFromStore);
  const std::string text = trace.Joined();
  // Each line is searched for by itself, so their order in the trace is not fixed by this test.
  for (const char* line : {
           "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config CHANGED, "
           "Consistency-Check: old dwGarbage = 60 sec., new dwGarbage = 5 sec.\n\n",
           "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config CHANGED, "
           "CSTA-Link-Check: old dwEstablishCSTATimeOut = 24 sec., new dwEstablishCSTATimeOut = "
           "30 sec.\n\n",
           "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config CHANGED, "
           "CSTA-Trace: old dwZuvovo = 0, new dwZuvovo = 1\n\n",
       }) {
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
  EXPECT_EQ(std::string::npos, text.find("dwCheckTimeOut"));  // unchanged, not traced
  EXPECT_EQ(1u, ZuvovoSetting());
  SetZuvovoSetting(0);
}

// The debugger trace keeps the switch that the start-up's stored setting gave it: a changed
// Trace setting turns it neither on nor off, nor does it replace the running block's value.
TEST_F(ConfigChangeTest, AChangedTraceSettingLeavesTheTraceAsItWas) {
  const struct {
    DWORD running;
    DWORD fresh;
  } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.running) + " to " + std::to_string(c.fresh));
    dadi32Config.dwTrace = c.running;
    // The switch is separate from dwTrace, so both are set to the same starting value. The checks
    // below then look at the switch, the stored value and whether a line really reaches the
    // debugger output.
    SetTraceSwitch(c.running != 0);
    auto block = Block({});
    block->dwTrace = c.fresh;
    platform::DebugOutputCapture trace;
    EvaluateChangedConfiguration_NonStation_Part(block.get(), kChangeFromStore);
    EXPECT_EQ(c.running != 0, TraceSwitch());
    EXPECT_EQ(c.running, dadi32Config.dwTrace);
    // A probe: it appears in the capture exactly when the switch is on.
    DebugTrace("after the change\n");
    EXPECT_EQ(c.running != 0, trace.Joined().find("after the change") != std::string::npos);
  }
  // The switch outlasts the test, so it is left on for the tests that follow in this process.
  dadi32Config.dwTrace = 1;
  SetTraceSwitch(true);
}

TEST_F(ConfigChangeTest, ANewMusicRangeReachesEveryOpenLineAndANewTrunkRangeNone) {
  Run({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  OpenLine(0);
  OpenLine(2);
  // The trunk range is set in the running block before the new block is built. Afterwards only the
  // low end is changed, and the high end must still read 7920.
  std::strcpy(dadi32Config.szTrunkLow, "7801");
  std::strcpy(dadi32Config.szTrunkHigh, "7920");
  auto block = Block({{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  std::strcpy(block->szTrunkLow, "7701");
  EvaluateChangedConfiguration(block.get(), kChangeFromStore);
  EXPECT_STREQ("7701", dadi32Config.szTrunkLow);
  EXPECT_STREQ("7920", dadi32Config.szTrunkHigh);
  EXPECT_TRUE(Reports().empty());

  // The same block is used again. Its trunk range now equals the running one, so the music range
  // is the only difference left, and the reports can come from nothing else.
  std::strcpy(block->szMOHRCALow, "880");
  EvaluateChangedConfiguration(block.get(), kChangeFromStore);
  EXPECT_STREQ("880", dadi32Config.szMOHRCALow);
  const std::vector<Report> expected = {
      {false, kLine(0), LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE},
      {false, kLine(2), LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE},
  };
  EXPECT_EQ(expected, Reports());
}

TEST_F(ConfigChangeTest, WithoutAFreeIndexANewStationIsNotAdded) {
  Run({{"201", "Anna"}});
  // Index 1 and all above it are made neutral entries. These count as taken and are not removed
  // for being absent from the block, so no index becomes free during the evaluation.
  for (DWORD i = 1; i < MAX_STATIONS; ++i) provider.adwDeviceIDLine[i] = DEVICEID_TEMPORARY;
  for (DWORD i = 1; i < MAX_STATIONS; ++i) provider.adwStationFlags[i] = STATIONFLAG_NEUTRAL;
  auto block = Block({{"201", "Anna"}, {"301", "Dora"}});
  // A full table is not a failed check: the evaluation succeeds and leaves Dora out without
  // announcing her.
  EXPECT_TRUE(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(2u, dadi32Config.dwNumStations);  // raised to the block's count all the same
}

// The evaluation on its own thread while TAPI answers its announcements and the exports work on
// the table: every answer lands, and (under ThreadSanitizer) nothing races.
TEST_F(ConfigChangeTest, TheEvaluationRunsBesideTheExports) {
  Run({{"201", "Anna"}});
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::pair<const char*, const char*>> stations = {{"201", "Anna"}};
  // The names are complete before any pointer to their text is taken. Adding to the vector while
  // taking pointers could move the strings and leave earlier pointers dangling.
  for (int k = 0; k < 40; ++k) names.emplace_back(std::to_string(400 + k), "Station");
  for (const auto& n : names) stations.emplace_back(n.first.c_str(), n.second.c_str());
  auto block = Block(stations);

  // Guards the two lists, which the evaluating thread fills through the callback and the answering
  // thread reads.
  std::mutex mutex;
  std::vector<DWORD> lines;
  std::vector<DWORD> phones;
  // The callback only notes the temporary ID. The answer comes from the other thread, which is
  // what makes the exports run beside the evaluation.
  g_onCreate = [&](DWORD message, DWORD_PTR temp) {
    std::lock_guard lock(mutex);
    if (message == LINE_CREATE) lines.push_back(static_cast<DWORD>(temp));
    if (message == PHONE_CREATE) phones.push_back(static_cast<DWORD>(temp));
  };
  std::atomic<bool> done{false};
  std::thread tapi([&] {
    std::size_t answered = 0;
    for (;;) {
      // The flag has to be read before the lists. Read after them, the evaluation could add its
      // last announcements and finish in between, and the loop would end with stations unanswered.
      // In this order, a set flag means that the lists are already complete.
      const bool finished = done.load();
      std::vector<std::pair<DWORD, DWORD>> todo;
      {
        // The waiting pairs are copied under the mutex and answered after it is released, so it is
        // not held while an export runs and the callback is not kept waiting for one.
        std::lock_guard lock(mutex);
        // A position is answered once both its line and its phone have been announced. A line
        // without its phone yet is left for the next round.
        for (std::size_t k = answered; k < lines.size() && k < phones.size(); ++k) {
          todo.emplace_back(lines[k], phones[k]);
        }
      }
      if (todo.empty() && finished) break;
      for (const auto& [line, phone] : todo) {
        TSPI_providerCreateLineDevice(line, 1000 + line);
        TSPI_providerCreatePhoneDevice(phone, 2000 + phone);
        // Counts answered pairs and is the starting position of the next round, so no announcement
        // is answered twice.
        ++answered;
      }
      std::this_thread::yield();
    }
  });
  std::thread notify([&] {
    EvaluateChangedConfiguration(block.get(), kChangeFromStore);
    done.store(true);
  });
  // The evaluation ends first and sets the flag, and the answering thread then leaves its loop
  // once nothing is left to answer.
  notify.join();
  tapi.join();
  EngineLock lock;
  for (DWORD d = 1; d <= 40; ++d) {
    EXPECT_EQ(1000 + d, provider.adwDeviceIDLine[d]) << d;
    EXPECT_EQ(2000 + d, provider.adwDeviceIDPhone[d]) << d;
  }
}

}  // namespace
}  // namespace revi3de
