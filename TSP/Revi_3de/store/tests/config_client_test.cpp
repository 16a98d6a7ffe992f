// The engine's client of the configuration store, against a store filled by the test.
#include "TSP/Revi_3de/store/config_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/com_error.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

// Checks the client's lookups, failure handling, flag setting and filling of the running block,
// mostly against a CZevoReg subclass that counts saves and can be told to fail. A fixture hands
// its store to the client through a plain source function, so store and call counter travel in
// globals that SetUp resets. Most tests fill the store, bind the client, call it, and compare
// return values with the captured debug output or event log. InitConfigStructure writes to the
// global dadi32Config, which is why the fixture zeroes that before each test. The last test leaves
// this store out and runs from the registry key.
class TestStore : public CZevoReg {
 public:
  TestStore() { m_bLoaded = TRUE; }
  void AddBox(int vnode) {
    auto* node = new CNodeIDInfo;
    node->nVNodeID = vnode;
    m_boxNodes.push_back(node);
  }
  // The count and the argument are recorded before the throw, so a save that fails still shows up
  // in both. saveThrows takes precedence over saveResult.
  BOOL Save(BOOL closeAfter) override {
    ++saves;
    lastCloseAfter = closeAfter;
    if (saveThrows) throw _com_error(static_cast<HRESULT>(0x80004005), "Unspecified error");
    return saveResult;
  }
  // Throws a standard exception rather than _com_error, so that the client's catch(...) branch is
  // reached instead of its COM branch.
  void GetConfigStructure(ZEVO_CFG_t* block) override {
    if (blockThrows) throw std::runtime_error("block");
    CZevoReg::GetConfigStructure(block);
  }
  int saves = 0;
  BOOL lastCloseAfter = FALSE;
  BOOL saveResult = TRUE;
  bool saveThrows = false;
  bool blockThrows = false;
};

TestStore* g_store = nullptr;
int g_sourceCalls = 0;
// The counter tells the tests when the client really asks for its store: binding does so, while a
// lookup on an unbound client must not.
CZevoReg* TestSource() {
  ++g_sourceCalls;
  return g_store;
}
CZevoReg* ThrowingSource() { throw _com_error(static_cast<HRESULT>(0x8007000E), "Out of memory"); }

class ConfigClientTest : public ::testing::Test {
 protected:
  // The registry key and dadi32Config outlive a single test, so both are cleared here. Without
  // that, one test's stations or system number could satisfy the next test's checks.
  void SetUp() override {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    g_store = &store;
    g_sourceCalls = 0;
  }
  void TearDown() override {
    g_store = nullptr;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
  }
  // ASSERT_TRUE returns only from Bind itself; the calling test carries on after a failed binding,
  // with the failure recorded.
  void Bind() { ASSERT_TRUE(client.GetInstance()); }

  TestStore store;
  // Declared after store, so it is destroyed first and the store still exists while the client's
  // destructor runs.
  CConfigNotificationClient_TSP client{TestSource};
};

TEST_F(ConfigClientTest, BeforeBindingEveryLookupGivesItsNeutralValue) {
  // The store holds real answers for the numbers asked below. A result of -1 or an unchanged
  // argument therefore comes from the missing binding and not from an empty store.
  store.m_extensions["101"] = 1;
  store.m_virtualGroupMembers["500"] = "101";
  store.SetStation(-1, "n", "neutral", 5);
  store.SetStation(-1, "101", "A", 5);
  dadi32Config.dwSystem = 77;
  platform::DebugOutputCapture debug;

  EXPECT_TRUE(client.IsOneLineMode());
  _CAPS_DEVSPECIFIC dev{};
  // 99 is a marker: the unbound call reports TRUE yet must leave the caller's structure as it was.
  // The 7 in the announcement below serves the same purpose.
  dev.nVNodeID = 99;
  EXPECT_TRUE(client.GetDevSpecificStruct(0, &dev));
  EXPECT_TRUE(client.GetDevSpecificStruct("101", &dev));
  EXPECT_EQ(dev.nVNodeID, 99);
  ANNOUCEMENT ann{};
  ann.iIndex = 7;
  EXPECT_TRUE(client.GetAnnoucement(0, &ann));
  EXPECT_EQ(ann.iIndex, 7);
  EXPECT_EQ(client.GetNumAnnoucements(), 0);
  EXPECT_EQ(client.FindExtension("101"), -1);
  EXPECT_EQ(client.FindTrunk("7801", 0, FALSE), -1);
  EXPECT_EQ(client.FindACDGroup("600"), -1);
  EXPECT_EQ(client.FindGroup("500"), -1);
  // The vector starts with one element to show that an unbound lookup neither clears it nor adds
  // to it. The trace expected below therefore reports 0 members found but an array size of 1, and
  // still lists "x".
  std::vector<CString> members{"x"};
  EXPECT_EQ(client.FindAllGroupMembers("500", &members), 0);
  EXPECT_EQ(members, std::vector<CString>{"x"});
  EXPECT_EQ(client.FindVirtualGroupMember("500"), "500");  // the number itself
  EXPECT_TRUE(client.SetACDautoFlag(0, TRUE));
  EXPECT_EQ(store.GetStationFlag1(0), 5u);  // nothing stored
  EXPECT_EQ(store.saves, 0);
  EXPECT_TRUE(client.CloseDB());
  EXPECT_TRUE(client.InitConfigStructure());
  EXPECT_EQ(dadi32Config.dwSystem, 77u);  // the running block as it was
  EXPECT_TRUE(client.AttachNotifyClient());
  EXPECT_TRUE(client.RemoveInstance());
  EXPECT_EQ(g_sourceCalls, 0);  // the store was never asked for

  // The look-ups are traced all the same.
  const std::string text = debug.Joined();
  // A result of -1 appears as ffffffffH because the traces print the number as eight hexadecimal
  // digits. The flag trace gives 0 before and after, although the store holds 5, since the unbound
  // client does not read the store.
  for (const char* line : {
           "\nRevi_3de.TSP: ::FindExtension: szStation = \"101\", nVNodeID = ffffffffH\n",
           "\nRevi_3de.TSP: ::FindVirtualGroupMember: szGroup = \"500\", strCallNumber = "
           "\"500\"\n",
           "\nRevi_3de.TSP: ::FindAllGroupMembers: szGroup = \"500\", iNumGroupMembers = 0, "
           "arrGrpMem->GetSize = 1 \n",
           "Revi_3de.TSP: ::FindAllGroupMembers: strCallNumber [0] = \"x\"\n",
           "\nRevi_3de.TSP: ::SetACDautoFlag: nStn = 00000000H, bSet = 1, FLAG_ACD_AUTO = "
           "00000004H, dwGetStationFlagBeforeSet = 00000000H, dwGetStationFlagAfterSet = "
           "00000000H\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST_F(ConfigClientTest, AStoreThatDidNotLoadIsNotBound) {
  store.m_bLoaded = FALSE;
  platform::DebugOutputCapture debug;
  EXPECT_FALSE(client.GetInstance());
  EXPECT_FALSE(client.m_bInstance);
  EXPECT_NE(debug.Joined().find("could not be loaded"), std::string::npos);
  store.m_bLoaded = TRUE;  // as after a later load that worked
  EXPECT_TRUE(client.GetInstance());
  EXPECT_TRUE(client.m_bInstance);
  EXPECT_TRUE(client.GetInstance());
  // The refused attempt asks the source once and the successful one asks again, which makes 2. The
  // third GetInstance finds the client already bound and does not ask.
  EXPECT_EQ(g_sourceCalls, 2);  // bound once, not again
}

TEST_F(ConfigClientTest, LookupsAnswerFromTheStoreAndAreTraced) {
  store.m_extensions["101"] = 1;
  store.m_groups["500"] = 2;
  store.m_acdGroups["600"] = 3;
  // The trunk has node 4 and transport 2. With bTransportSelected FALSE the transport argument is
  // ignored, so 9 still finds node 4; with TRUE, 3 gives -1 and only the matching 2 gives 4.
  store.m_trunks["7801"] = TrunkInfo{4, 2};
  store.m_virtualGroupMembers["500"] = "101";
  _CAPS_DEVSPECIFIC dev{};
  dev.nVNodeID = 8;
  store.m_devSpecific.push_back(dev);
  ANNOUCEMENT ann{};
  ann.iType = 6;
  store.m_announcements.push_back(ann);
  Bind();
  platform::DebugOutputCapture debug;

  EXPECT_FALSE(client.IsOneLineMode());
  struct Case {
    int got;
    int expected;
    const char* trace;
  };
  // The lookups run while this array is being initialised, and a braced list is evaluated from
  // left to right. The captured trace texts thus stand in the same order as the cases and can be
  // compared by index.
  const Case cases[] = {
      {client.FindExtension("101"), 1,
       "\nRevi_3de.TSP: ::FindExtension: szStation = \"101\", nVNodeID = 00000001H\n"},
      {client.FindExtension("102"), -1,
       "\nRevi_3de.TSP: ::FindExtension: szStation = \"102\", nVNodeID = ffffffffH\n"},
      {client.FindGroup("500"), 2,
       "\nRevi_3de.TSP: ::FindGroup: szGroup = \"500\", nVNodeID = 00000002H\n"},
      {client.FindACDGroup("600"), 3,
       "\nRevi_3de.TSP: ::FindACDGroup: szACDGrp = \"600\", nVNodeID = 00000003H\n"},
      {client.FindTrunk("7801", 9, FALSE), 4,
       "\nRevi_3de.TSP: ::FindTrunk: szTrunk = \"7801\", nVNodeID = 00000004H, "
       "bTransportSelected = 0, nTransportSelect = 00000009H\n"},
      {client.FindTrunk("7801", 3, TRUE), -1,
       "\nRevi_3de.TSP: ::FindTrunk: szTrunk = \"7801\", nVNodeID = ffffffffH, "
       "bTransportSelected = 1, nTransportSelect = 00000003H\n"},
      {client.FindTrunk("7801", 2, TRUE), 4,
       "\nRevi_3de.TSP: ::FindTrunk: szTrunk = \"7801\", nVNodeID = 00000004H, "
       "bTransportSelected = 1, nTransportSelect = 00000002H\n"},
  };
  // Taken before the further lookups below, because FindVirtualGroupMember writes a trace too and
  // would upset the one-text-per-case count.
  const std::vector<std::string> texts = debug.Texts();
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].expected) << cases[i].trace;
    EXPECT_EQ(texts[i], cases[i].trace);
  }
  EXPECT_EQ(client.FindVirtualGroupMember("500"), "101");
  // Once bound, an unknown group gives an empty string. Only the unbound client hands back the
  // number it was asked for.
  EXPECT_EQ(client.FindVirtualGroupMember("501"), "");
  _CAPS_DEVSPECIFIC out{};
  EXPECT_TRUE(client.GetDevSpecificStruct(0, &out));
  EXPECT_EQ(out.nVNodeID, 8);
  // The store holds one entry, so index 1 is the first one past the end: the call returns FALSE.
  EXPECT_FALSE(client.GetDevSpecificStruct(1, &out));
  ANNOUCEMENT a{};
  EXPECT_EQ(client.GetNumAnnoucements(), 1);
  EXPECT_TRUE(client.GetAnnoucement(0, &a));
  EXPECT_EQ(a.iType, 6);
  EXPECT_FALSE(client.GetAnnoucement(1, &a));

  // After the store is let go the neutral values come back.
  EXPECT_TRUE(client.RemoveInstance());
  EXPECT_FALSE(client.m_bInstance);
  EXPECT_EQ(client.FindExtension("101"), -1);
  EXPECT_EQ(client.FindVirtualGroupMember("500"), "500");
}

TEST_F(ConfigClientTest, FailuresOfTheStoreAreShieldedAndLogged) {
  platform::EventLogCapture events;
  platform::DebugOutputCapture debug;
  {
    CConfigNotificationClient_TSP throwing(ThrowingSource);
    EXPECT_FALSE(throwing.GetInstance());
    EXPECT_FALSE(throwing.m_bInstance);
  }
  Bind();
  _CAPS_DEVSPECIFIC dev{};
  // Index -1 ends in the client's catch(...) branch, so besides returning FALSE it must leave an
  // event record, the second one expected below.
  EXPECT_FALSE(client.GetDevSpecificStruct(-1, &dev));
  ANNOUCEMENT ann{};
  EXPECT_FALSE(client.GetAnnoucement(-1, &ann));
  // Makes the next two calls fail. OnConfigChange returns nothing, so its failure shows only in
  // the log; no evaluator is set here, which means the block is requested from the store even
  // without one.
  store.blockThrows = true;
  EXPECT_FALSE(client.InitConfigStructure());
  client.OnConfigChange();
  store.saveThrows = true;
  EXPECT_FALSE(client.SetACDautoFlag(0, TRUE));

  const char* kPrefix = "CConfigNotificationClient_TSP::";
  // Listed in the order of the calls above, since the records are compared by index. A call added
  // or moved there needs the same change here.
  const std::vector<std::string> expected = {
      "GetInstance catch(_com_error& e): e.Error = 8007000eH, e.Description = \"Out of memory\"",
      "GetDevSpecificStruct(nStn) catch(...): other than COM error",
      "GetAnnoucement catch(...): other than COM error",
      "InitConfigStructure catch(...): other than COM error",
      "OnConfigChange catch(...): other than COM error",
      "SetACDautoFlag catch(_com_error& e): e.Error = 80004005H, e.Description = \"Unspecified "
      "error\"",
  };
  const auto records = events.Records();
  ASSERT_EQ(records.size(), expected.size());
  const std::string traced = debug.Joined();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i].id, 1025u);
    EXPECT_EQ(records[i].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(records[i].category, 21);
    // The parentheses are needed: kPrefix is a plain character pointer, and adding it directly to
    // the literal on its left would not compile. Joining it to the std::string first gives a
    // string for the outer addition.
    EXPECT_EQ(records[i].text, "DataBase Access: " + (kPrefix + expected[i]));
    const std::string line = "\n\nRevi_3de.TSP: " + (kPrefix + expected[i]) + "\n";
    EXPECT_NE(traced.find(line), std::string::npos) << line;
  }
  // No look-up trace follows a failure.
  EXPECT_EQ(traced.find("::SetACDautoFlag: nStn"), std::string::npos);
}

TEST_F(ConfigClientTest, TheAcdAutoFlagIsStoredAndSaved) {
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  // Index -1 adds the station behind those already there, so "101" becomes station 0 and "102"
  // station 1, the indexes used below.
  store.SetStation(-1, "101", "A", 5);
  store.SetStation(-1, "102", "B", 0);
  Bind();
  platform::DebugOutputCapture debug;
  // Clearing the flag touches only its own bit: 5 without 4 leaves 1. Setting it on station 1
  // further down turns 0 into 4.
  EXPECT_TRUE(client.SetACDautoFlag(0, FALSE));
  EXPECT_EQ(store.GetStationFlag1(0), 1u);
  EXPECT_EQ(store.saves, 1);
  EXPECT_TRUE(store.lastCloseAfter);
  EXPECT_EQ(debug.Joined(),
            "\nRevi_3de.TSP: ::SetACDautoFlag: nStn = 00000000H, bSet = 0, FLAG_ACD_AUTO = "
            "00000004H, dwGetStationFlagBeforeSet = 00000005H, dwGetStationFlagAfterSet = "
            "00000001H\n");
  EXPECT_TRUE(client.SetACDautoFlag(1, TRUE));
  EXPECT_EQ(store.GetStationFlag1(1), 4u);
  // A save that fails is reported: the flag is not in the store's keeping.
  store.saveResult = FALSE;
  EXPECT_FALSE(client.SetACDautoFlag(1, FALSE));
}

// A store with System 3 and two nodes, for the running block.
class InitTest : public ConfigClientTest {
 protected:
  // The base SetUp has to run as well, because it points g_store at this test's store; without it
  // Bind would get a null store.
  void SetUp() override {
    ConfigClientTest::SetUp();
    store.m_settings.System = 3;
    store.AddBox(1);
    store.AddBox(2);
  }
  // Can be called repeatedly in one test, as a bound client stays bound. The result refers to the
  // global block itself, so a later call also changes what an earlier reference shows. The check
  // is an EXPECT because ASSERT cannot be used in a function that returns a value.
  const ZEVO_CFG_t& Init() {
    Bind();
    EXPECT_TRUE(client.InitConfigStructure());
    return dadi32Config;
  }
};

TEST_F(InitTest, TheEstablishTimeHasItsMinimumByModeAndNodes) {
  struct Case {
    DWORD system;
    DWORD mode;
    DWORD timeOut;
    DWORD establish;
    DWORD expected;
  };
  // The stored time is raised to a minimum, not replaced. For system 3 the minimum is multiplied
  // by the two boxes: 2 x 24 = 48 replaces 20, while 2 x 3 = 6 leaves 20 alone but lifts 5. System
  // 2 counts a single node despite the two boxes, giving 24 or 3. In the last row, doubling
  // 0xFFFFFFFF must stop at the largest DWORD instead of wrapping round to 0xFFFFFFFE.
  const Case cases[] = {
      {3, 1, 24, 20, 48},  // two nodes, 24 each
      {3, 2, 24, 20, 20},  // minimum 3 per node: 6
      {3, 2, 24, 5, 6},
      {5, 0, 24, 2, 2},  // System 5 counts the linked dispatchers, of which there are none here
      {3, 0, 1, 2, 6},   // at least 3 per node
      {2, 1, 24, 20, 24},
      {2, 2, 24, 1, 3},
      {2, 0, 0, 0, 3},
      {1, 1, 10, 50, 50},
      {3, 1, 0xFFFFFFFF, 7, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    store.m_settings.System = c.system;
    store.m_settings.EstablishCSTAMode = c.mode;
    store.m_settings.EstablishCSTATimeOut = c.timeOut;
    store.m_settings.EstablishCSTA = c.establish;
    EXPECT_EQ(Init().dwEstablishCSTA, c.expected)
        << c.system << "/" << c.mode << "/" << c.timeOut << "/" << c.establish;
  }
}

TEST_F(InitTest, ThreadTimeOutsAreBroughtIntoRange) {
  // The range is 500 to 300000, both ends included. The pairs sit on and just beside each end: 499
  // rises to 500, 300001 falls to 300000, and 0 is treated as too small rather than as "no
  // time-out".
  const std::pair<DWORD, DWORD> cases[] = {{0, 500},         {499, 500},          {500, 500},
                                           {20000, 20000},   {300000, 300000},    {300001, 300000},
                                           {400000, 300000}, {0xFFFFFFFF, 300000}};
  for (const auto& [value, expected] : cases) {
    store.m_settings.CreateDispatchThreadTimeOut = value;
    store.m_settings.ReleaseDispatchThreadTimeOut = value;
    store.m_settings.CreateTimerThreadTimeOut = value;
    store.m_settings.ReleaseTimerThreadTimeOut = value;
    const ZEVO_CFG_t& c = Init();
    EXPECT_EQ(c.dwCreateDispatchThreadTimeOut, expected) << value;
    EXPECT_EQ(c.dwReleaseDispatchThreadTimeOut, expected) << value;
    EXPECT_EQ(c.dwCreateTimerThreadTimeOut, expected) << value;
    EXPECT_EQ(c.dwReleaseTimerThreadTimeOut, expected) << value;
  }
}

TEST_F(InitTest, LinkTypeAndPhaseFollowPortAndSystem) {
  // Port 0 is ISDN, 1 to 8 are V.24 and everything tried from 9 upwards is TCP. The largest DWORD
  // is included to show that it is compared as unsigned and not taken for -1.
  const std::pair<DWORD, LinkType> ports[] = {{0, LinkType::kIsdnS0}, {1, LinkType::kV24},
                                              {8, LinkType::kV24},    {9, LinkType::kTcp},
                                              {10, LinkType::kTcp},   {0xFFFFFFFF, LinkType::kTcp}};
  for (const auto& [port, type] : ports) {
    store.m_settings.Port = port;
    Init();
    EXPECT_EQ(client.m_linkType, type) << port;
  }
  // Of the systems 0 to 5 only 1 and 4 are without phase 3. The client works this out while
  // filling the block, hence the Init after each change.
  const std::pair<DWORD, bool> systems[] = {{0, true}, {1, false}, {2, true},
                                            {3, true}, {4, false}, {5, true}};
  for (const auto& [system, phase3] : systems) {
    store.m_settings.System = system;
    Init();
    EXPECT_EQ(client.m_bCstaPhase3, phase3) << system;
  }
}

TEST_F(InitTest, TheRunningBlockIsTheStoresAndItsTuningValuesAreTraced) {
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "A", 0);
  store.SetStation(-1, "102", "B", 0);
  // Differs from the 50 that the other percentages show in the trace, which proves the traced
  // figure is read from the store.
  store.m_dwAsn1QueueMaxInvokePercentage = 81;
  platform::DebugOutputCapture debug;
  const ZEVO_CFG_t& c = Init();
  EXPECT_EQ(c.dwNumStations, 2u);
  EXPECT_STREQ(c.szStationID[1], "102");
  EXPECT_EQ(c.dwNumNodes, 2u);
  EXPECT_EQ(debug.Joined(),
            "\n\nRevi_3de.TSP: CConfigNotificationClient_TSP::InitConfigStructure: \n "
            "dwAsn1QueueMaxInvokePercentage = 81 \n dwAsn1QueueMaxEstablishPercentage = 50 \n "
            "dwAsn1QueueMaxGarbagePercentage = 50 \n dwAsn1QueueMaxQueryPercentage = 50 \n "
            "dwInitialPhoneQueryTimeoutTickcountMulti = 3 \n\n");
  // In one-line mode the provider runs one station.
  client.m_bOneLineMode = TRUE;
  // The store still holds two stations; the limit to one is applied when the block is filled, so
  // the mode has to be set before Init.
  EXPECT_EQ(Init().dwNumStations, 1u);
}

// The trace, on from the module's load, follows the stored Trace setting once the running block
// is filled: with 0 not even the filling's own trace line is written.
TEST_F(InitTest, TheStoredTraceSettingReplacesTheTraceSwitch) {
  // The second 0 checks that tracing can be switched off again after a run that had it on.
  for (const DWORD stored : {0u, 1u, 0u}) {
    SCOPED_TRACE(stored);
    // Sets the switch to the opposite of the stored value, so that the state checked afterwards
    // can only come from Init.
    SetTraceSwitch(stored == 0);
    store.m_settings.Trace = stored;
    platform::DebugOutputCapture debug;
    EXPECT_EQ(Init().dwTrace, stored);
    EXPECT_EQ(TraceSwitch(), stored != 0);
    EXPECT_EQ(debug.Joined().find("InitConfigStructure") != std::string::npos, stored != 0)
        << debug.Joined();
  }
  // The switch is global and the last round left it off; later tests that read traces need it on.
  SetTraceSwitch(true);
}

ZEVO_CFG_t g_evaluated;
std::vector<DWORD> g_modes;
// Copies the block so that the test can examine its contents after OnConfigChange has returned,
// whatever has become of the block by then.
BOOL Evaluate(ZEVO_CFG_t* block, DWORD mode) {
  std::memcpy(&g_evaluated, block, sizeof g_evaluated);
  g_modes.push_back(mode);
  return TRUE;
}

TEST_F(ConfigClientTest, AChangeNoticeEvaluatesABlockOfTheReloadedStore) {
  g_modes.clear();
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "Anna", 0);
  platform::DebugOutputCapture debug;
  client.OnConfigChange();  // nothing to evaluate with yet
  EXPECT_TRUE(g_modes.empty());
  client.SetChangeEvaluator(Evaluate);
  client.OnConfigChange();  // needs no binding
  // Exactly one entry also proves that the first notice, sent before an evaluator was set, was not
  // kept and delivered later.
  ASSERT_EQ(g_modes, std::vector<DWORD>{2});
  EXPECT_EQ(g_evaluated.dwNumStations, 1u);
  EXPECT_STREQ(g_evaluated.szStationName[0], "Anna");
  EXPECT_EQ(debug.Texts().back(),
            "\n\nRevi_3de.TSP: CConfigNotificationClient_TSP::OnConfigChange\n");
}

// RegCreateKeyExA opens the key if it exists, so successive calls collect their values under the
// same key. It starts out empty because SetUp deletes it.
void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}
void SetText(const char* name, const char* text) {
  // strlen leaves out the terminating zero, so the stored text does not include one.
  SetValue(name, REG_SZ, text, static_cast<DWORD>(std::strlen(text)));
}
void SetDWord(const char* name, DWORD value) { SetValue(name, REG_DWORD, &value, sizeof value); }
DWORD RegistryDWord(const char* name) {
  HKEY key = nullptr;
  // Returned unchanged when the key cannot be opened, so a failed read is not mistaken for a real
  // flag value such as 0 or 5.
  DWORD value = 0xDEADBEEF;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = sizeof value;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

TEST_F(ConfigClientTest, AOneLineProviderRunsFromTheRegistryKey) {
  SetText("Vuzize460", "No");
  SetDWord("Port", 9);
  SetDWord("IPaddress00", 0xC0A8000A);
  SetDWord("IPport00", 7005);
  SetDWord("NumStations", 1);
  // Station values are numbered from 1 with five digits, and 00001 becomes index 0 in the running
  // block. The IP values are numbered from 0, so 00 becomes node 0.
  SetText("StationID00001", "201");
  SetText("StationName00001", "Reception");
  SetDWord("StationFlag00001", 1);
  ASSERT_TRUE(GetConfigStore()->Load());  // whatever an earlier test left in the process store

  CConfigNotificationClient_TSP registryClient;  // the process's store
  ASSERT_TRUE(registryClient.GetInstance());
  EXPECT_TRUE(registryClient.IsOneLineMode());
  // InitConfigStructure goes by this member, so the answer has to be stored in it before the call.
  registryClient.m_bOneLineMode = registryClient.IsOneLineMode();
  ASSERT_TRUE(registryClient.InitConfigStructure());
  // No system number was written to the registry; 2 is what the one-line provider gets without
  // one.
  EXPECT_EQ(dadi32Config.dwSystem, 2u);
  EXPECT_EQ(dadi32Config.dwNumStations, 1u);
  EXPECT_STREQ(dadi32Config.szStationID[0], "201");
  EXPECT_STREQ(dadi32Config.szStationName[0], "Reception");
  EXPECT_EQ(dadi32Config.dwNumNodes, 1u);
  EXPECT_EQ(dadi32Config.node_id[0].dwIPAddress, 0xC0A8000Au);
  EXPECT_EQ(dadi32Config.node_id[0].dwIPPort, 7005u);
  EXPECT_TRUE(registryClient.AttachNotifyClient());  // one-line mode watches no changes

  // The ACD auto flag of engine station 0 is registry station 1, and the save that follows
  // keeps it.
  EXPECT_TRUE(registryClient.SetACDautoFlag(0, TRUE));
  // The stored 1 with the flag's 4 added gives 5. Reading the registry directly shows that the
  // save reached it, and the reload below shows that the store reads the same value back.
  EXPECT_EQ(RegistryDWord("StationFlag00001"), 5u);
  ASSERT_TRUE(GetConfigStore()->Load());
  EXPECT_EQ(GetConfigStore()->m_dwOLMStationFlag, 5u);
  EXPECT_TRUE(registryClient.RemoveInstance());
}

}  // namespace
}  // namespace revi3de
