// Start-up and shutdown exports in the test process, with a stand-in for the configuration
// client, the extension bridge, the links and the threads: the counts and device IDs, the checks
// that refuse a start, the version negotiation and the orderly shutdown.
#include "TSP/Revi_3de/tspi/tspi_startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

using ::testing::HasSubstr;

// Stands in for everything start-up reaches outside the engine. Flags choose which step fails, and
// calls keeps the order of the steps for the shutdown tests. By default all steps succeed, no
// extension is present and no link is up.
class FakeServices : public StartupServices {
 public:
  bool config_ok = true;
  bool init_config_ok = true;
  bool attach_ok = true;
  bool one_line = false;
  bool extension = false;
  bool timer_running = true;
  std::vector<DWORD> connected;  // switches whose link is up
  LinkCall logoff_result = LinkCall::kDone;
  LinkCall close_result = LinkCall::kDone;
  // Holds one text per logged call, with the switch number where there is one, such as "Close 5".
  // The event, timer-deletion and query methods don't log here; events and timers have their own
  // records below.
  std::vector<std::string> calls;
  std::vector<DWORD> deleted_timers;
  std::set<DWORD> open_events;
  // Counts every attempt, even one for a switch that already has an event, while open_events shows
  // what is open at the moment.
  int events_created = 0;
  int pumps_100 = 0;
  // Starts true and can only turn false, so one wait that kept the lock is enough to fail the
  // test.
  bool lock_free_while_pumping = true;

  void Log(const std::string& call) { calls.push_back(call); }
  // Compares the whole text, so "Logoff 0" doesn't match the same call for another switch.
  bool Called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  bool GetConfigInstance() override {
    Log("GetInstance");
    return config_ok;
  }
  bool InitConfigStructure() override {
    Log("InitConfigStructure");
    return init_config_ok;
  }
  bool AttachNotifyClient() override {
    Log("AttachNotifyClient");
    return attach_ok;
  }
  void RemoveConfigInstance() override { Log("RemoveInstance"); }
  bool IsOneLineMode() override { return one_line; }
  // Puts an m before the number, which lets a test tell the member found (m103) from the group's
  // own number (103).
  std::string FindVirtualGroupMember(const char* number) override {
    return std::string("m") + number;
  }
  bool ZaraBoxLoad() override {
    Log("ZaraBox_Load");
    return extension;
  }
  void ZaraBoxUnLoad() override { Log("ZaraBox_UnLoad"); }
  BOOL ZuvovoLoad() override { return TRUE; }
  void ZuvovoUnLoad() override { Log("Zuvovo_UnLoad"); }
  void CreateFreeNeutralLineAndPhone() override { Log("NeutralLine"); }
  bool CreateSwitchConnectedEvent(DWORD s) override {
    ++events_created;
    return open_events.insert(s).second;  // a second event for one switch would leak the first
  }
  void ResetSwitchConnectedEvent(DWORD s) override { Log("ResetEvent " + std::to_string(s)); }
  void CloseSwitchConnectedEvent(DWORD s) override { open_events.erase(s); }
  bool SwitchConnected(DWORD s) override {
    return std::find(connected.begin(), connected.end(), s) != connected.end();
  }
  void ClearSwitchConnected(DWORD s) override { Log("ClearConnected " + std::to_string(s)); }
  void MarkSwitchLinkLost(DWORD s) override { Log("LinkLost " + std::to_string(s)); }
  LinkCall SendAbort(DWORD s) override {
    Log("ABRT " + std::to_string(s));
    return LinkCall::kDone;
  }
  LinkCall Phase2Logoff(DWORD s) override {
    Log("Logoff " + std::to_string(s));
    return logoff_result;
  }
  LinkCall CloseConnection(DWORD s) override {
    Log("Close " + std::to_string(s));
    return close_result;
  }
  bool TimerThreadRunning() override { return timer_running; }
  void DeleteThreadTimer(DWORD id) override { deleted_timers.push_back(id); }
  void ReleaseTimerThread() override { Log("ReleaseTimerThread"); }
  void ReleaseDispatchThread() override { Log("ReleaseDispatchThread"); }
  // Returns at once instead of waiting for ms, so shutdown tests with many passes stay fast. What
  // it checks is that the caller has given up the engine lock for the wait.
  void PumpMessagesFor(DWORD ms) override {
    Log("Pump " + std::to_string(ms));
    if (ms == 100) ++pumps_100;
    // Another thread must get the lock meanwhile: the dispatch thread delivers the answers.
    bool taken = false;
    // The attempt needs a thread of its own: a critical section lets its owner enter again, so a
    // try from this thread would succeed even with the lock held.
    std::thread other([&] {
      // A try instead of a blocking enter, because the join below would otherwise never return
      // when the lock is still held.
      if (TryEnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI)) {
        taken = true;
        LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
      }
    });
    // The join comes before taken is read, so the plain bool needs no further protection.
    other.join();
    if (!taken) lock_free_while_pumping = false;
  }
};

std::vector<LONG> g_completions;
void CALLBACK Completion(DRV_REQUESTID, LONG result) { g_completions.push_back(result); }
// One device announcement. For LINE_CREATE and PHONE_CREATE, TAPI passes the provider handle first
// and the temporary device ID second, and both callbacks below store them in that order.
struct Created {
  DWORD message;
  DWORD_PTR provider;
  DWORD_PTR temporary;
};
std::vector<Created> g_created;
void CALLBACK LineCreate(HTAPILINE, HTAPICALL, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                         DWORD_PTR) {
  g_created.push_back({message, p1, p2});
}
void CALLBACK PhoneCreate(HTAPIPHONE, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
  g_created.push_back({message, p1, p2});
}

class StartupTest : public ::testing::Test {
 protected:
  // The start-up state outlives a single test, so it is reset before the fake goes in. The
  // configuration is zeroed before Configure, which writes only the fields and station entries it
  // is given.
  void SetUp() override {
    ResetStartupStateForTests();
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    SetStartupServices(&services_);
    Configure(2, 9, 10, 1);
  }
  // The fake is a member of the fixture and dies with it, so its pointer must not stay behind. A
  // null pointer brings back the provider's own services.
  void TearDown() override { SetStartupServices(nullptr); }

  // Stations are numbered from 100, so ten of them are 100 to 109. Entries above the count are not
  // touched.
  void Configure(DWORD system, DWORD port, DWORD stations, DWORD nodes) {
    dadi32Config.dwSystem = system;
    dadi32Config.dwPort = port;
    dadi32Config.dwNumStations = stations;
    dadi32Config.dwNumNodes = nodes;
    for (DWORD i = 0; i < stations; ++i) {
      std::snprintf(dadi32Config.szStationID[i], sizeof dadi32Config.szStationID[i], "%u",
                    100 + i);
    }
  }
  // Stores the counts in lines_ and phones_, which Init() hands back. Init() compares them with
  // the enumeration, so Enum() has to run first. The handle 0x55 is an arbitrary mark that
  // reappears in the device announcements.
  LONG Enum() {
    return TSPI_providerEnumDevices(1, &lines_, &phones_, reinterpret_cast<HPROVIDER>(0x55),
                                    &LineCreate, &PhoneCreate);
  }
  // The bases 100 and 200 lie far enough apart to tell line IDs from phone IDs in the checks.
  LONG Init(DWORD version = 0x20002, DWORD line_base = 100, DWORD phone_base = 200) {
    return TSPI_providerInit(version, 1, line_base, phone_base, lines_, phones_, &Completion,
                             nullptr);
  }
  // Keeps the records in the order they were written, so index 0 is the first event with that ID.
  static std::vector<platform::EventRecord> WithId(const platform::EventLogCapture& log,
                                                   DWORD id) {
    std::vector<platform::EventRecord> found;
    for (const auto& r : log.Records()) {
      if (r.id == id) found.push_back(r);
    }
    return found;
  }

  FakeServices services_;
  DWORD lines_ = 0;
  DWORD phones_ = 0;
};

// The result is the highest version in both the caller's range and 0x20000 to 0x20002: a range up
// to 0x20001 gives 0x20001, one up to 0x30000 gives 0x20002. Without an overlap the call fails,
// but the version is still set to 0x20002.
TEST(StartupNegotiation, OffersTapiTwoPointZeroToTwoPointTwo) {
  struct Case {
    DWORD low, high;
    LONG result;
    DWORD version;
  };
  const Case cases[] = {
      {0x20003, 0x30000, LINEERR_INCOMPATIBLEAPIVERSION, 0x20002},
      {0x10003, 0x30000, 0, 0x20002},
      {0x20000, 0x20001, 0, 0x20001},
      {0x10000, 0x1FFFF, LINEERR_INCOMPATIBLEAPIVERSION, 0x20002},
      {0x20002, 0x20002, 0, 0x20002},
  };
  for (const Case& c : cases) {
    // Zero is no possible answer, so the check also catches a version that was never written.
    DWORD version = 0;
    EXPECT_EQ(c.result, TSPI_lineNegotiateTSPIVersion(7, c.low, c.high, &version)) << c.low;
    EXPECT_EQ(c.version, version) << c.low << " " << c.high;
  }
}

TEST(StartupUI, NamesTheUIModuleAndTracesIt) {
  platform::DebugOutputCapture trace;
  WCHAR name[MAX_PATH];
  // The buffer holds no zero at the start, so the name compares equal only if the export writes
  // the terminator itself.
  std::fill(std::begin(name), std::end(name), u'x');
  EXPECT_EQ(0, TSPI_providerUIIdentify(name));
  EXPECT_EQ(u"Vad3orIR.dll", std::u16string(name));
  EXPECT_THAT(trace.Joined(), HasSubstr("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n"));
  EXPECT_THAT(trace.Joined(),
              HasSubstr("Revi_3de.TSP: TSPI_providerUIIdentify, szUIDLLName = \"Vad3orIR.dll\""));
}

TEST_F(StartupTest, CountsAStationPerLineAndPhoneWithoutExtension) {
  platform::EventLogCapture log;
  ASSERT_EQ(0, Enum());
  EXPECT_EQ(10u, lines_);
  EXPECT_EQ(10u, phones_);
  EXPECT_EQ(1u, WithId(log, 2001).size());
  EXPECT_EQ("Not o.k. (Extended Service will not be available)",
            WithId(log, 2001)[0].strings.at(0));
  const auto startup = WithId(log, 4000);
  ASSERT_EQ(1u, startup.size());
  EXPECT_EQ("StartUp", startup[0].strings.at(0));
  EXPECT_EQ(4u, startup[0].data.size());
  // The two event IDs are counted together: it is their sum that is fixed at three, not the share
  // of each.
  EXPECT_EQ(3u, WithId(log, 4004).size() + WithId(log, 4001).size());
  EXPECT_EQ(0, Init());
  EXPECT_EQ(100u, provider.adwDeviceIDLine[0]);
  EXPECT_EQ(109u, provider.adwDeviceIDLine[9]);
  EXPECT_EQ(DEVICEID_NONE, provider.adwDeviceIDLine[10]);
  EXPECT_EQ(209u, provider.adwDeviceIDPhone[9]);
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    EXPECT_EQ(DEVICEID_NONE, provider.adwDeviceIDExtServicesLine[s]) << s;
  }
}

TEST_F(StartupTest, GivesTheExtendedServicesLinesTheIDsAfterTheStations) {
  struct Case {
    DWORD system;
    DWORD nodes;
    std::vector<DWORD> ext_lines;  // the IDs of switches 0, 1, 2 ...; the rest are -1
  };
  // System 3 gets one extended services line per node: ten stations and three nodes make 13 lines,
  // the last three being 110 to 112. System 2 gets exactly one, even with a node count of 0.
  const Case cases[] = {{2, 1, {110}}, {2, 0, {110}}, {3, 3, {110, 111, 112}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("System " + std::to_string(c.system));
    // A provider that is already started refuses a second start, so each row has to begin from the
    // reset state.
    ResetStartupStateForTests();
    Configure(c.system, 9, 10, c.nodes);
    services_.extension = true;
    ASSERT_EQ(0, Enum());
    const DWORD expected_count = c.system == 3 ? c.nodes : 1;
    EXPECT_EQ(10 + expected_count, lines_);
    EXPECT_EQ(10 + expected_count, phones_);
    ASSERT_EQ(0, Init());
    for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
      const DWORD expected = s < c.ext_lines.size() ? c.ext_lines[s] : DEVICEID_NONE;
      EXPECT_EQ(expected, provider.adwDeviceIDExtServicesLine[s]) << s;
      const DWORD phone = s < c.ext_lines.size() ? c.ext_lines[s] + 100 : DEVICEID_NONE;
      EXPECT_EQ(phone, provider.adwDeviceIDExtServicesPhone[s]) << s;
    }
  }
}

// It is the pair that counts, not the system or the port alone: system 4 starts with port 0 but
// not with port 1, while port 1 is fine for system 1. Enumeration succeeds in every row; the
// refusal comes from initialisation.
TEST_F(StartupTest, RefusesSystemsWhoseLinkThePortCannotServe) {
  struct Case {
    DWORD system, port;
    LONG result;
  };
  const Case cases[] = {{3, 1, LINEERR_RESOURCEUNAVAIL}, {5, 0, LINEERR_RESOURCEUNAVAIL},
                        {4, 1, LINEERR_RESOURCEUNAVAIL}, {1, 1, 0},
                        {4, 0, 0},                       {3, 9, 0},
                        {2, 5, 0}};
  for (const Case& c : cases) {
    ResetStartupStateForTests();
    Configure(c.system, c.port, 10, 1);
    ASSERT_EQ(0, Enum());
    EXPECT_EQ(c.result, Init()) << "System " << c.system << " Port " << c.port;
  }
}

TEST_F(StartupTest, RefusesVersionsCountsAndASecondStart) {
  ASSERT_EQ(0, Enum());
  // The two values lie directly below and above the accepted range of 0x20000 to 0x20002.
  EXPECT_EQ(LINEERR_INCOMPATIBLEAPIVERSION, Init(0x1FFFF));
  EXPECT_EQ(LINEERR_INCOMPATIBLEAPIVERSION, Init(0x20003));
  // The counts passed in must equal those the enumeration gave out, as the device IDs are handed
  // out by them. One too many of either kind is refused, and each is put back before the next
  // check.
  ++lines_;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, Init());
  --lines_;
  ++phones_;
  EXPECT_EQ(LINEERR_OPERATIONFAILED, Init());
  --phones_;
  EXPECT_FALSE(ProviderStartup().bInitialised);
  EXPECT_EQ(0, services_.events_created) << "a refused start sets nothing up";
  // After four refusals the same enumeration still allows a start, so a refused one must not use
  // anything up.
  EXPECT_EQ(0, Init());
  EXPECT_TRUE(ProviderStartup().bInitialised);
  // One event per possible switch, although only one node is configured.
  EXPECT_EQ(64u, services_.open_events.size());
  EXPECT_EQ(LINEERR_NOMULTIPLEINSTANCE, Init());
  EXPECT_TRUE(services_.Called("NeutralLine"));
}

// Each row lets one step of the store fail. If there is no instance, there is nothing to remove;
// if a later step fails, the instance already obtained has to be given back.
TEST_F(StartupTest, AStoreThatCannotStartRefusesTheEnumeration) {
  struct Case {
    bool config, init, attach;
    bool removed;
  };
  const Case cases[] = {
      {false, true, true, false}, {true, false, true, true}, {true, true, false, true}};
  for (const Case& c : cases) {
    // A new fake for each row, so that calls logged by an earlier one can't satisfy the check for
    // RemoveInstance.
    FakeServices services;
    services.config_ok = c.config;
    services.init_config_ok = c.init;
    services.attach_ok = c.attach;
    SetStartupServices(&services);
    EXPECT_EQ(LINEERR_RESOURCEUNAVAIL, Enum());
    EXPECT_EQ(c.removed, services.Called("RemoveInstance"));
    // The extension is loaded only after the store is ready, so no failed row may get that far.
    EXPECT_FALSE(services.Called("ZaraBox_Load"));
  }
}

TEST_F(StartupTest, OneLineModeLoadsNoExtensionAndMakesNoNeutralLine) {
  platform::EventLogCapture log;
  services_.one_line = true;
  // The extension would load if asked, which makes the mode the only reason for the missing
  // eleventh line.
  services_.extension = true;
  ASSERT_EQ(0, Enum());
  EXPECT_EQ(10u, lines_);
  EXPECT_FALSE(services_.Called("ZaraBox_Load"));
  // Event 2001 reports the result of loading the extension, so it must be absent when no attempt
  // is made.
  EXPECT_TRUE(WithId(log, 2001).empty());
  ASSERT_EQ(1u, WithId(log, 4024).size());
  EXPECT_EQ("activated", WithId(log, 4024)[0].strings.at(0));
  ASSERT_EQ(0, Init());
  EXPECT_FALSE(services_.Called("NeutralLine"));
  EXPECT_TRUE(IsOneLineMode()) << "the engine's tables see the mode start-up found";
}

// The table is filled by the enumeration alone; the test never initialises the provider.
TEST_F(StartupTest, FillsTheStationTableAndStandsAGroupInForItsMember) {
  Configure(3, 9, 10, 2);
  FakeNumberDirectory directory;
  FakeNumberDirectory::NameNodes();
  // Station 100 is an extension on switch 1 and 103 a group on switch 0. The other numbers are
  // unknown to the directory and get 0xFFFFFFFF as their switch.
  directory.extensions["100"] = 1;
  directory.groups["103"] = 0;
  ASSERT_EQ(0, Enum());
  EXPECT_EQ(1u, provider.adwSwitchID[0]);
  EXPECT_EQ(0u, provider.adwSwitchID[3]) << "a group's switch";
  EXPECT_EQ(0xFFFFFFFFu, provider.adwSwitchID[1]) << "a number no node owns";
  EXPECT_STREQ("", provider.aszGroupCallNumber[0]);
  EXPECT_STREQ("103", provider.aszGroupCallNumber[3]);
  // The member's number replaces the group's in the station table, and the group's own number
  // survives only in aszGroupCallNumber.
  EXPECT_STREQ("m103", dadi32Config.szStationID[3]);
  // A used entry holds its own index and an unused one MAX_STATIONS, so 10 is the first unused
  // entry here.
  EXPECT_EQ(3u, provider.anStn[3]);
  EXPECT_EQ(MAX_STATIONS, provider.anStn[10]);
  EXPECT_EQ(0xFFFFFFFFu, provider.adwSwitchID[10]);
}

TEST_F(StartupTest, ShutdownWithNoLinkUpSendsNothingAndStopsTheThreads) {
  ASSERT_EQ(0, Enum());
  ASSERT_EQ(0, Init());
  // Start-up writes event 4000 as well. Capturing from here on leaves only the shutdown's own
  // record to count.
  platform::EventLogCapture log;
  EXPECT_EQ(0, TSPI_providerShutdown(0x20002, 1));
  EXPECT_TRUE(services_.open_events.empty());
  for (const std::string& call : services_.calls) {
    EXPECT_EQ(std::string::npos, call.find("ABRT")) << call;
    EXPECT_EQ(std::string::npos, call.find("Close ")) << call;
  }
  // Timer 1 comes first, then 7 to 70, which makes 65 deletions. The vectors are compared whole,
  // so the order counts too.
  std::vector<DWORD> timers = {1};
  for (DWORD t = 7; t <= 70; ++t) timers.push_back(t);
  EXPECT_EQ(timers, services_.deleted_timers);
  const auto& calls = services_.calls;
  // A call that was never made gets the index calls.size(), so a missing step on the left of a
  // comparison fails it.
  const auto at = [&](const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) - calls.begin();
  };
  EXPECT_LT(at("RemoveInstance"), at("ZaraBox_UnLoad"));
  EXPECT_LT(at("ZaraBox_UnLoad"), at("Zuvovo_UnLoad"));
  EXPECT_LT(at("Zuvovo_UnLoad"), at("ReleaseTimerThread"));
  EXPECT_LT(at("ReleaseTimerThread"), at("ReleaseDispatchThread"));
  ASSERT_EQ(1u, WithId(log, 4000).size());
  EXPECT_EQ("Shutdown", WithId(log, 4000)[0].strings.at(0));
}

// The wait must end by itself when an answer never comes, and must let other threads take the
// lock, since the answers are delivered by one of them.
TEST_F(StartupTest, ShutdownWaitsForPendingInvokesWithTheLockGivenUp) {
  Configure(2, 9, 4, 1);
  ASSERT_EQ(0, Enum());
  ASSERT_EQ(0, Init());
  services_.connected = {0, 5};
  // Keeps one invoke pending throughout, which forces the wait to run to its limit.
  RecordInvokeIDtable(42, 0, 71, 0, 1, 0, 0);  // never answered
  EXPECT_EQ(0, TSPI_providerShutdown(0x20002, 1));
  // Four stations and 11 more give 15 passes of 100 ms for each switch; switches 0 and 5 are up,
  // so 30 in all.
  EXPECT_EQ(2 * (4 + 11), services_.pumps_100) << "stations + 11 passes per switch that is up";
  EXPECT_TRUE(services_.lock_free_while_pumping);
  // The switch is marked lost before the abort goes out, and the connection is closed only after a
  // further wait of 300 ms. These steps follow each other directly, with none of the 100 ms passes
  // between them.
  const std::vector<std::string> expected = {"LinkLost 5", "ABRT 5", "ClearConnected 5",
                                             "ResetEvent 5", "Pump 300", "Close 5"};
  auto first = std::find(services_.calls.begin(), services_.calls.end(), "LinkLost 5");
  ASSERT_NE(services_.calls.end(), first);
  EXPECT_EQ(expected, std::vector<std::string>(first, first + expected.size()));
  // The invoke table is global, so the unanswered entry has to go before another test uses it.
  reset_invokeIDtable(42);
}

// System 1 ends its link with a phase 2 logoff where system 2 sends an abort. A failed call is
// logged as event 1016 and a missing link as 1010, and neither may keep the later steps from
// running.
TEST_F(StartupTest, ShutdownGoesOnAfterAFailedLogoffOrClose) {
  Configure(1, 1, 4, 1);
  ASSERT_EQ(0, Enum());
  ASSERT_EQ(0, Init());
  services_.connected = {0};
  services_.logoff_result = StartupServices::LinkCall::kFailed;
  services_.close_result = StartupServices::LinkCall::kNoLink;
  platform::EventLogCapture log;
  EXPECT_EQ(0, TSPI_providerShutdown(0x20002, 1));
  EXPECT_TRUE(services_.Called("Logoff 0"));
  EXPECT_FALSE(services_.Called("ABRT 0"));
  ASSERT_EQ(1u, WithId(log, 1016).size());
  EXPECT_EQ("TSPI_providerShutdown, ReqPhase2Logoff", WithId(log, 1016)[0].strings.at(0));
  ASSERT_EQ(1u, WithId(log, 1010).size());
  EXPECT_EQ("TSPI_providerShutdown, CloseConnection", WithId(log, 1010)[0].strings.at(0));
  EXPECT_TRUE(services_.Called("ReleaseDispatchThread"));
}

// Runs without a start before it, so the list has to be emptied even when the provider was never
// initialised.
TEST_F(StartupTest, ShutdownEmptiesTheCallDataList) {
  auto* entry = new GLOBALCALL_CLIST_ENTRY{};
  // The buffer has the full size but only length bytes count, which is why the trace shows AB01
  // and no trailing zeros.
  entry->CallLinkageID.data = new BYTE[CALLLINKAGEID_SIZE]{0xAB, 0x01};
  entry->CallLinkageID.length = 2;
  entry->lpCallData = new BYTE[3]{1, 2, 3};
  entry->dwCallDataSize = 3;
  // The list takes the entry over with both of its buffers; the test doesn't delete them.
  globalcall_clist_all_nodes.push_back(entry);
  platform::DebugOutputCapture trace;
  EXPECT_EQ(0, TSPI_providerShutdown(0x20002, 1));
  EXPECT_TRUE(globalcall_clist_all_nodes.empty());
  EXPECT_THAT(trace.Joined(), HasSubstr("CallLinkageID = AB01, CallData = 010203"));
  EXPECT_THAT(trace.Joined(), HasSubstr("destruct globalcall_clist_all_nodes complete"));
}

// The base class only logs the request for a neutral line. This one also runs the real factory and
// keeps its result, so the tests can look at the entry it makes.
class NeutralLineServices : public FakeServices {
 public:
  void CreateFreeNeutralLineAndPhone() override {
    FakeServices::CreateFreeNeutralLineAndPhone();
    made = LineFactory_Create_Free_Neutral_Line_And_Phone();
  }
  // The factory returns an entry's index, or -1 when it finds none. Starting at -2 shows whether
  // it was called at all.
  int made = -2;
};

// Ten stations fill entries 0 to 9, so the neutral line gets entry 10 and the station count rises
// to 11. That index also serves as the temporary device ID in both announcements.
TEST_F(StartupTest, InitialisationMakesTheFreeNeutralLineBehindTheStations) {
  NeutralLineServices services;
  SetStartupServices(&services);
  g_created.clear();
  platform::EventLogCapture log;
  ASSERT_EQ(0, Enum());
  ASSERT_EQ(0, Init());
  ASSERT_EQ(10, services.made);
  EXPECT_STREQ("---", dadi32Config.szStationID[10]);
  EXPECT_STREQ("neutral-line", dadi32Config.szStationName[10]);
  EXPECT_EQ(11u, dadi32Config.dwNumStations);
  // TAPI hasn't assigned real IDs yet, so both entries carry the temporary mark.
  EXPECT_EQ(DEVICEID_TEMPORARY, provider.adwDeviceIDLine[10]);
  EXPECT_EQ(DEVICEID_TEMPORARY, provider.adwDeviceIDPhone[10]);
  EXPECT_EQ(STATIONFLAG_NEUTRAL, provider.adwStationFlags[10]);
  ASSERT_EQ(2u, g_created.size());
  EXPECT_EQ(LINE_CREATE, g_created[0].message);
  EXPECT_EQ(PHONE_CREATE, g_created[1].message);
  for (const Created& c : g_created) {
    // The handle given to the enumeration has to be kept, as TAPI needs it here to tell which
    // provider the new device belongs to.
    EXPECT_EQ(0x55u, c.provider);
    EXPECT_EQ(10u, c.temporary);
  }
  ASSERT_EQ(1u, WithId(log, 4037).size());
  EXPECT_EQ("LINE_CREATE / PHONE_CREATE with TempDeviceId = 0000000aH (10)",
            WithId(log, 4037)[0].strings.at(0));
}

// With the table full the factory gives up: it announces no device and leaves the count alone.
// Initialisation still succeeds.
TEST_F(StartupTest, NoNeutralLineWhenEveryEntryIsTaken) {
  Configure(2, 9, MAX_STATIONS, 1);
  NeutralLineServices services;
  SetStartupServices(&services);
  g_created.clear();
  ASSERT_EQ(0, Enum());
  ASSERT_EQ(0, Init());
  EXPECT_EQ(-1, services.made);
  EXPECT_TRUE(g_created.empty());
  EXPECT_EQ(MAX_STATIONS, dadi32Config.dwNumStations);
}

// Every export runs under the engine lock: while another thread holds it, the export waits.
TEST_F(StartupTest, EveryExportWaitsForTheEngineLock) {
  DWORD version = 0;
  WCHAR name[MAX_PATH];
  // The order matters, as all entries work on the same provider state: enumeration gives Init()
  // its counts, and shutdown comes last.
  const std::pair<const char*, std::function<void()>> exports[] = {
      {"TSPI_providerEnumDevices", [&] { Enum(); }},
      {"TSPI_providerInit", [&] { Init(); }},
      {"TSPI_lineNegotiateTSPIVersion",
       [&] { TSPI_lineNegotiateTSPIVersion(0, 0x20000, 0x20002, &version); }},
      {"TSPI_providerUIIdentify", [&] { TSPI_providerUIIdentify(name); }},
      {"TSPI_providerShutdown", [&] { TSPI_providerShutdown(0x20002, 1); }},
  };
  for (const auto& [export_name, call] : exports) {
    std::atomic<bool> done{false};
    // This thread holds the lock and the export runs on another one. On the same thread it would
    // get in regardless, because a critical section can be entered again by its owner.
    EnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
    // C++17 doesn't let a lambda capture a structured binding directly, hence the copy under the
    // same name.
    std::thread caller([&, call = call] {
      call();
      done = true;
    });
    // Gives an export that ignores the lock time to finish. On a slow machine the pause may be too
    // short to catch one, but it can't make a correct export fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done) << export_name << " ran without the lock";
    LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
    caller.join();
    EXPECT_TRUE(done) << export_name;
  }
}

// The switch-connected events belong to start-up: the switch table makes none of its own, the
// provider's services create each new and not signalled and close it again.
TEST(StartupDefaultServices, StartUpAloneCreatesTheSwitchConnectedEvents) {
  SetStartupServices(nullptr);
  SwitchLinkState& links = SwitchLinks();
  for (DWORD s = 0; s < kMaxSwitches; ++s) EXPECT_EQ(nullptr, links.ahSwitchConnected[s]) << s;
  StartupServices& services = GetStartupServices();
  // The first and the last switch index, to cover both ends of the table.
  for (DWORD s : {0u, 63u}) {
    SCOPED_TRACE(s);
    ASSERT_TRUE(services.CreateSwitchConnectedEvent(s));
    const HANDLE event = links.ahSwitchConnected[s];
    ASSERT_NE(nullptr, event);
    // A wait of 0 ms only asks for the state, and WAIT_TIMEOUT means not signalled.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));  // manual reset: stays signalled
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    services.CloseSwitchConnectedEvent(s);
    // Closing also clears the table entry, so no stale handle can be waited on later.
    EXPECT_EQ(nullptr, links.ahSwitchConnected[s]);
    EXPECT_EQ(0xFFFFFFFFu, links.adwHeartbeatRef[s].load());
  }
}

// The provider's own services: a switch that counts as up but has no link object (it never got
// one) is marked lost and down, and each missing link call is written to the event log.
TEST(StartupDefaultServices, ShutdownEndsASwitchWithoutLinkObjectAndSaysSo) {
  // The system decides how the link is ended, and with it which text comes first. The close is
  // tried in both rows, even though the step before it found no link.
  struct Case {
    DWORD system;
    std::vector<std::string> texts;  // of the 1010 events, in order
  };
  const Case cases[] = {
      // Phase 3: the ABRT finds no link on the send path, which says so itself.
      {2, {"SendOutCstaData, ReqSend", "TSPI_providerShutdown, CloseConnection"}},
      {1, {"TSPI_providerShutdown, ReqPhase2Logoff", "TSPI_providerShutdown, CloseConnection"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("System " + std::to_string(c.system));
    SetStartupServices(nullptr);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = c.system;
    ASSERT_TRUE(GetStartupServices().CreateSwitchConnectedEvent(3));
    // Sets only the flag that says the switch is up. No link object is made, so every link call of
    // the shutdown finds nothing to work on.
    SwitchLinks().abSwitchConnected[3] = 1;
    platform::EventLogCapture log;
    EXPECT_EQ(0, TSPI_providerShutdown(0x20002, 1));
    // A link that can't be ended in an orderly way must still end up down, marked lost and without
    // its event.
    EXPECT_EQ(0u, SwitchLinks().abSwitchConnected[3].load());
    EXPECT_EQ(1u, SwitchLinks().abSwitchLinkLost[3].load());
    EXPECT_EQ(nullptr, SwitchLinks().ahSwitchConnected[3]);
    std::vector<std::string> texts;
    for (const auto& record : log.Records()) {
      // Shutdown writes other events too; only those with ID 1010 are compared, in their order.
      if (record.id == 1010) texts.push_back(record.strings.at(0));
    }
    EXPECT_EQ(c.texts, texts);
  }
}

TEST(StartupEntryPoint, TracesEachReasonAndRefusesAnUnknownOne) {
  platform::DebugOutputCapture trace;
  EXPECT_EQ(TRUE, DllMain(nullptr, DLL_THREAD_ATTACH, nullptr));
  // Windows defines the reasons 0 to 3, so 9 is unknown. It is still traced, but the entry point
  // returns FALSE for it.
  EXPECT_EQ(FALSE, DllMain(nullptr, 9, nullptr));
  EXPECT_THAT(trace.Joined(), HasSubstr("Revi_3de.TSP: DllMain, DLL_THREAD_ATTACH, load address: "));
  EXPECT_THAT(trace.Joined(), HasSubstr("Revi_3de.TSP: DllMain, Unknown, load address: "));
}

}  // namespace
}  // namespace revi3de
