// The configuration block filled from the store, and its hand-over to the running provider.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

// Writes the registry value that chooses between the normal block and one-line mode, creating the
// provider key if it is absent. A null text removes the value but leaves the key. A failed ASSERT
// here leaves this helper, not the calling test.
void SetSelector(const char* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The result of the delete is ignored because the value is usually absent already.
  if (text == nullptr) {
    RegDeleteValueA(key, "Vuzize460");
  } else {
    ASSERT_EQ(RegSetValueExA(key, "Vuzize460", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text))),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// A store whose box nodes the test fills itself (a load fills them from the database).
class BlockStore : public CZevoReg {
 public:
  // The list and the caller share the same node, so a test can go on filling its fields after it
  // has been added.
  CNodeIDInfo* AddBox(int vnode, DWORD address, DWORD port) {
    auto* node = new CNodeIDInfo;
    node->nVNodeID = vnode;
    node->dwIPAddress = address;
    node->dwIPPort = port;
    m_boxNodes.push_back(node);
    return node;
  }
};

// Overwrites the block with a byte pattern before the store fills it, so a byte that
// GetConfigStructure leaves untouched shows up as 0x5A instead of passing for a zero. The block is
// about 280 kB and therefore lives on the heap.
std::unique_ptr<ZEVO_CFG_t> Filled(CZevoReg& store, int fill = 0x5A) {
  auto block = std::make_unique<ZEVO_CFG_t>();
  std::memset(block.get(), fill, sizeof *block);
  store.GetConfigStructure(block.get());
  return block;
}

class ZevoBlockTest : public ::testing::Test {
 protected:
  // Starts each test with the key present and no selector in it, which gives the normal block;
  // one-line mode has to be asked for.
  void SetUp() override { SetSelector(nullptr); }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey); }
};

// Apart from the small values 0, 1 and 2, each number is used once, so two fields swapped in the
// copy fail under their own names.
TEST_F(ZevoBlockTest, EverySettingReachesItsField) {
  CZevoReg store;
  ZevoSettings& s = store.m_settings;
  s.Port = 3;
  s.System = 2;
  s.USBSaddr = "892";
  s.CheckInterval = 11;
  s.CheckTimeOut = 16;
  s.Garbage = 61;
  s.BaudRate = 19200;
  s.PassWord = "123456";
  s.PassWordLength = 6;
  s.Zuvovo = 1;
  s.Trace = 0;
  s.TrunkLow = "7001";
  s.TrunkHigh = "7099";
  s.MOH_RCA_Low = "55";
  s.MOH_RCA_High = "56";
  s.CAPI2032_DLL = "capi20.so";
  s.CAPIcontroller = 2;
  s.IPaddress00 = 0x0A000001;
  s.IPport00 = 7002;
  s.AMHOSTpassword = "11111";
  s.CSTAUser = "USER";
  s.TransmissionInterval = 70;
  s.MaxInvokeTimeOut = 121;
  s.EstablishCSTA = 21;
  s.EstablishCSTATimeOut = 25;
  s.EstablishCSTAMode = 1;
  s.RCAByIndex = 0;
  s.CreateDispatchThreadTimeOut = 20001;
  s.ReleaseDispatchThreadTimeOut = 3001;
  s.CreateTimerThreadTimeOut = 20002;
  s.ReleaseTimerThreadTimeOut = 3002;
  store.m_dwAsn1QueueMaxInvokePercentage = 91;
  store.m_dwAsn1QueueMaxEstablishPercentage = 51;
  store.m_dwAsn1QueueMaxGarbagePercentage = 52;
  store.m_dwAsn1QueueMaxQueryPercentage = 53;
  store.m_dwInitialPhoneQueryTimeoutTickcountMulti = 4;
  const auto b = Filled(store);

  // The order of this table is the order of expected[] below; a new field has to go into both at
  // the same position.
  const std::pair<const char*, DWORD> numbers[] = {
      {"dwPort", b->dwPort},
      {"dwSystem", b->dwSystem},
      {"dwCheckInterval", b->dwCheckInterval},
      {"dwCheckTimeOut", b->dwCheckTimeOut},
      {"dwGarbage", b->dwGarbage},
      {"dwBaudRate", b->dwBaudRate},
      {"byPassWordLength", b->byPassWordLength},
      {"dwZuvovo", b->dwZuvovo},
      {"dwTrace", b->dwTrace},
      {"dwCAPIcontroller", b->dwCAPIcontroller},
      {"dwIPaddress00", b->dwIPaddress00},
      {"dwIPport00", b->dwIPport00},
      {"dwTransmissionInterval", b->dwTransmissionInterval},
      {"dwMaxInvokeTimeOut", b->dwMaxInvokeTimeOut},
      {"dwEstablishCSTA", b->dwEstablishCSTA},
      {"dwEstablishCSTATimeOut", b->dwEstablishCSTATimeOut},
      {"dwEstablishCSTAMode", b->dwEstablishCSTAMode},
      {"dwRCAByIndex", b->dwRCAByIndex},
      {"dwCreateDispatchThreadTimeOut", b->dwCreateDispatchThreadTimeOut},
      {"dwReleaseDispatchThreadTimeOut", b->dwReleaseDispatchThreadTimeOut},
      {"dwCreateTimerThreadTimeOut", b->dwCreateTimerThreadTimeOut},
      {"dwReleaseTimerThreadTimeOut", b->dwReleaseTimerThreadTimeOut},
      {"dwAsn1QueueMaxInvokePercentage", b->dwAsn1QueueMaxInvokePercentage},
      {"dwAsn1QueueMaxEstablishPercentage", b->dwAsn1QueueMaxEstablishPercentage},
      {"dwAsn1QueueMaxGarbagePercentage", b->dwAsn1QueueMaxGarbagePercentage},
      {"dwAsn1QueueMaxQueryPercentage", b->dwAsn1QueueMaxQueryPercentage},
      {"dwInitialPhoneQueryTimeoutTickcountMulti", b->dwInitialPhoneQueryTimeoutTickcountMulti},
  };
  // Entry i belongs to numbers[i]: entry 10, 0x0A000001, is checked against dwIPaddress00.
  const DWORD expected[] = {3,     2,          11,    16,   61,  19200, 6,  1,  0,
                            2,     0x0A000001, 7002,  70,   121, 21,    25, 1,  0,
                            20001, 3001,       20002, 3002, 91,  51,    52, 53, 4};
  // Catches a missing entry at compile time, but not two entries in the wrong order.
  static_assert(std::size(numbers) == std::size(expected));
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    EXPECT_EQ(numbers[i].second, expected[i]) << numbers[i].first;
  }
  const std::pair<const char*, std::string> texts[] = {
      {b->szUSBSaddr, "892"},      {b->szPassWord, "123456"},      {b->szTrunkLow, "7001"},
      {b->szTrunkHigh, "7099"},    {b->szMOHRCALow, "55"},         {b->szMOHRCAHigh, "56"},
      {b->szCapiDll, "capi20.so"}, {b->szAMHOSTpassword, "11111"}, {b->szCSTAUser, "USER"},
  };
  for (const auto& [field, text] : texts) EXPECT_EQ(std::string(field), text);
  // What the block holds beyond the settings is zero, whatever its memory held before.
  for (BYTE octet : b->abReserved) EXPECT_EQ(octet, 0);
  for (DWORD word : b->adwReserved) EXPECT_EQ(word, 0u);
  // The store has no stations and System 2 takes no nodes, so these two records are unused. Their
  // texts must be cleared too, not just left out of the counts.
  EXPECT_EQ(b->szStationID[17][0], '\0');
  EXPECT_EQ(b->node_id[5].szBoxName[3], '\0');
}

// memcmp also covers padding and the tails of the text fields behind their terminating zeros. The
// blocks match only if the fill overwrites the whole memory, here once from 0x00 and once from
// 0xFF.
TEST_F(ZevoBlockTest, EqualStoresGiveEqualBlocksWhateverTheMemoryHeld) {
  CZevoReg store;
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "Anna", 1);
  const auto first = Filled(store, 0x00);
  const auto second = Filled(store, 0xFF);
  EXPECT_EQ(std::memcmp(first.get(), second.get(), sizeof(ZEVO_CFG_t)), 0);
}

TEST_F(ZevoBlockTest, HeldCallsAreExemptOnlyOnTheSmallSystemsWithoutDerurMille) {
  struct Case {
    DWORD system;
    DWORD derurMille;
    DWORD exempt;
  };
  // With DerurMille 0 the mask is 0x400 for System 0, 1, 2 and 4, and 0 for System 3, 5 and 6. A
  // DerurMille of 1 or 2 clears it for System 2 as well, and 1 does so for System 0.
  const Case cases[] = {{0, 0, 0x400}, {1, 0, 0x400}, {2, 0, 0x400}, {4, 0, 0x400}, {3, 0, 0},
                        {5, 0, 0},     {6, 0, 0},     {2, 1, 0},     {2, 2, 0},     {0, 1, 0}};
  for (const Case& c : cases) {
    CZevoReg store;
    store.m_settings.System = c.system;
    store.m_settings.DerurMille = c.derurMille;
    EXPECT_EQ(Filled(store)->dwSnapshotExemptCallStates, c.exempt)
        << "System " << c.system << ", DerurMille " << c.derurMille;
  }
}

TEST_F(ZevoBlockTest, ThePasswordLengthNeverReachesPastItsField) {
  // The length is first reduced to a byte and then limited to 14. 200 fits a byte and becomes 14,
  // while 0x106 is 262, whose low byte is 6, and so ends as 6 rather than 14.
  const std::pair<DWORD, BYTE> cases[] = {{6, 6},   {0, 0},    {14, 14},
                                          {15, 14}, {200, 14}, {0x106, 6}};
  for (const auto& [length, expected] : cases) {
    CZevoReg store;
    store.m_settings.PassWordLength = length;
    EXPECT_EQ(Filled(store)->byPassWordLength, expected) << length;
  }
  CZevoReg store;
  // 40 characters are cut to the 14 the field takes beside its terminating zero. dwZuvovo keeps
  // its 0, which shows that the excess did not run on into it.
  store.m_settings.PassWord = std::string(40, '7');
  const auto b = Filled(store);
  EXPECT_EQ(std::string(b->szPassWord), std::string(14, '7'));
  EXPECT_EQ(b->dwZuvovo, 0u);
}

TEST_F(ZevoBlockTest, StationsLeaveOutTheNeutralLineAndGapsAndAreCutToTheirFields) {
  CZevoReg store;
  // cntLink 0 is what marks a neutral line, whatever its position in the list; the new object has
  // to be given it explicitly.
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "Anna", 0);
  // Index -1 appends, while a given index can lie beyond the end. The list now has positions 0 to
  // 4, and the two later appends take 5 and 6. Of these seven, positions 1, 4 and 6 reach the
  // block, closed up to 0, 1 and 2.
  store.SetStation(4, "12345678901234567890", std::string(60, 'n').c_str(), 0);  // 2, 3 gaps
  CStation* second = store.SetStation(-1, "103", "Second neutral", 0);
  second->cntLink = 0;
  store.SetStation(-1, "104", "Dora", 0);
  const auto b = Filled(store);
  ASSERT_EQ(b->dwNumStations, 3u);
  EXPECT_STREQ(b->szStationID[0], "101");
  EXPECT_STREQ(b->szStationName[0], "Anna");
  // The number is cut to 12 characters and the name, from 60, to 40.
  EXPECT_STREQ(b->szStationID[1], "123456789012");
  EXPECT_EQ(std::string(b->szStationName[1]), std::string(40, 'n'));
  EXPECT_STREQ(b->szStationID[2], "104");
  EXPECT_STREQ(b->szStationName[2], "Dora");
  EXPECT_EQ(b->szStationID[3][0], '\0');
}

TEST_F(ZevoBlockTest, NoMoreStationsThanTheBlockHolds) {
  CZevoReg store;
  // None of these is a neutral line, so each would count, and three are more than the block has
  // room for.
  for (int i = 0; i < kMaxStations + 3; ++i) {
    store.SetStation(-1, std::to_string(10000 + i).c_str(), "s", 0);
  }
  // The capture must be in place before the block is filled, because the message is written during
  // the fill.
  platform::DebugOutputCapture debug;
  const auto b = Filled(store);
  EXPECT_EQ(b->dwNumStations, static_cast<DWORD>(kMaxStations));
  // The first kMaxStations are kept in list order and the surplus at the end is dropped.
  EXPECT_STREQ(b->szStationID[kMaxStations - 1], std::to_string(10000 + kMaxStations - 1).c_str());
  EXPECT_EQ(b->szStationName[0][0], 's');  // the names follow the last number untouched
  EXPECT_NE(debug.Joined().find("more stations than the block holds"), std::string::npos);
}

TEST_F(ZevoBlockTest, NodesComeFromTheBoxesOrTheDispatchersByTheSystem) {
  BlockStore store;
  CNodeIDInfo* box = store.AddBox(7, 0x0A000007, 7007);
  box->sBoxName = "Box seven with a long name";
  box->sCountryCode = "49";
  box->sLocalAreaCode = "89";
  box->sPBXNumber = "1234";
  box->bLCRFlag = TRUE;
  box->sCurrencyType = "EUR";
  store.AddBox(8, 0x0A000008, 7008);
  // The store now holds two box nodes and one dispatcher node at once, so the records show which
  // list the fill took.
  store.SetNode(-1, 21, 0xC0A80115, 8001);

  struct Case {
    DWORD system;
    std::vector<int> vnodes;
  };
  // System 3 takes the box nodes, System 5 the dispatcher nodes, and the other values tried here
  // take neither, although both lists are filled.
  const Case cases[] = {{3, {7, 8}}, {5, {21}}, {2, {}}, {1, {}}, {4, {}}, {6, {}}};
  for (const Case& c : cases) {
    store.m_settings.System = c.system;
    const auto b = Filled(store);
    ASSERT_EQ(b->dwNumNodes, c.vnodes.size()) << c.system;
    for (std::size_t n = 0; n < c.vnodes.size(); ++n) {
      EXPECT_EQ(b->node_id[n].nVNodeID, c.vnodes[n]) << c.system;
    }
    // An unused record is marked by V-node -1, not by 0, which can be the number of a real box.
    // The loop runs to the end of the array, past dwNumNodes.
    for (std::size_t n = c.vnodes.size(); n < kMaxNodes; ++n) {
      EXPECT_EQ(b->node_id[n].nVNodeID, -1) << c.system << " record " << n;
      EXPECT_EQ(b->node_id[n].dwIPAddress, 0u);
      EXPECT_EQ(b->node_id[n].dwIPPort, 0u);
    }
  }
  store.m_settings.System = 3;
  const auto b = Filled(store);
  const ZEVO_NODE_ID_t& r = b->node_id[0];
  EXPECT_EQ(r.dwIPAddress, 0x0A000007u);
  EXPECT_EQ(r.dwIPPort, 7007u);
  // The name is cut to 16 characters, which ends it after "with a".
  EXPECT_STREQ(r.szBoxName, "Box seven with a");
  EXPECT_STREQ(r.szCountryCode, "49");
  EXPECT_STREQ(r.szLocalAreaCode, "89");
  EXPECT_STREQ(r.szPBXNumber, "1234");
  EXPECT_EQ(r.bLCRFlag, 1u);
  EXPECT_STREQ(r.szCurrencyType, "EUR");
  store.m_settings.System = 5;
  EXPECT_EQ(Filled(store)->node_id[0].dwIPAddress, 0xC0A80115u);
}

TEST_F(ZevoBlockTest, NoMoreNodesThanTheBlockHolds) {
  BlockStore store;
  store.m_settings.System = 3;
  // Box i carries V-node i, so the last record must show kMaxNodes - 1 if the first ones were kept
  // in order and the two surplus boxes dropped.
  for (int i = 0; i < kMaxNodes + 2; ++i) store.AddBox(i, static_cast<DWORD>(i), 7000);
  const auto b = Filled(store);
  EXPECT_EQ(b->dwNumNodes, static_cast<DWORD>(kMaxNodes));
  EXPECT_EQ(b->node_id[kMaxNodes - 1].nVNodeID, kMaxNodes - 1);
  EXPECT_EQ(b->dwAsn1QueueMaxInvokePercentage, 90u);  // the field after the records
}

TEST_F(ZevoBlockTest, OneLineModeCarriesTheRegistryStationAndTheDirectPbx) {
  BlockStore store;
  store.m_settings.System = 3;
  store.AddBox(7, 0x0A000007, 7007);
  store.AddBox(8, 0x0A000008, 7008);
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "Anna", 0);
  store.SetStation(-1, "102", "Bert", 0);
  store.m_sOLMStationID = "201";
  store.m_sOLMStationName = "Olm";
  store.m_settings.IPaddress00 = 0xC0A80001;
  store.m_settings.IPport00 = 7010;
  // From here the block is built for one-line mode, although the store still holds two real
  // stations and two boxes.
  SetSelector("No");
  // The station now comes from m_sOLMStationID and m_sOLMStationName, and the node count drops to
  // one. The first record gets its address and port from IPaddress00 and IPport00, written over
  // those of box 7.
  const auto b = Filled(store);
  EXPECT_EQ(b->dwNumStations, 1u);
  EXPECT_STREQ(b->szStationID[0], "201");
  EXPECT_STREQ(b->szStationName[0], "Olm");
  EXPECT_EQ(b->dwNumNodes, 1u);
  EXPECT_EQ(b->node_id[0].nVNodeID, 7);  // the record keeps what the node list gave it
  EXPECT_EQ(b->node_id[0].dwIPAddress, 0xC0A80001u);
  EXPECT_EQ(b->node_id[0].dwIPPort, 7010u);

  // Without nodes the record's V-node stays "not in use".
  COLMReg olm;
  const auto o = Filled(olm);
  EXPECT_EQ(o->dwNumStations, 1u);
  EXPECT_STREQ(o->szStationID[0], "");
  EXPECT_STREQ(o->szStationName[0], "");
  EXPECT_EQ(o->node_id[0].nVNodeID, -1);
  EXPECT_EQ(o->node_id[0].dwIPAddress, 0x7F000001u);
  EXPECT_EQ(o->node_id[0].dwIPPort, 7001u);
  EXPECT_EQ(o->dwSystem, 2u);

  // The selector is compared with its case: "no" does not switch the mode on, so stations 101 and
  // 102 are back and the neutral line is left out again.
  SetSelector("no");
  EXPECT_EQ(Filled(store)->dwNumStations, 2u);
}

// One call as the provider received it. The block is copied during the call, so a test can compare
// it after the sender has returned.
struct CallbackCall {
  DWORD_PTR objectID;
  DWORD objectType;
  DWORD size;
  std::vector<BYTE> block;
};
// The callback is a plain function with nowhere to keep state, so its record and the result it
// returns live at file scope and are shared by the tests.
std::vector<CallbackCall> g_calls;
LONG g_callbackResult = 0;

LONG RecordingCallback(DWORD_PTR objectID, DWORD objectType, LPVOID params, DWORD size) {
  const BYTE* octets = static_cast<const BYTE*>(params);
  // Copies exactly the announced size; a size larger than the memory behind params would be read
  // past its end.
  g_calls.push_back({objectID, objectType, size, std::vector<BYTE>(octets, octets + size)});
  return g_callbackResult;
}

class NotifyTest : public ZevoBlockTest {
 protected:
  void SetUp() override {
    // The base clears the selector first; the globals outlive a test and would otherwise carry its
    // calls and result into the next one.
    ZevoBlockTest::SetUp();
    g_calls.clear();
    g_callbackResult = 0;
  }
};

TEST_F(NotifyTest, WithoutACallbackNothingIsSent) {
  CZevoReg store;
  platform::EventLogCapture events;
  EXPECT_FALSE(store.NotifyTspConfigChange());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(events.Records().empty());
  // A callback set and taken away again.
  store.SetUICallback(RecordingCallback, 5);
  // A null callback puts the store back into the state without a receiver, and the next
  // notification returns FALSE without a call.
  store.SetUICallback(nullptr, 0);
  EXPECT_FALSE(store.NotifyTspConfigChange());
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(NotifyTest, TheProviderGetsTheWholeBlockAsTheProviderObject) {
  CZevoReg store;
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(-1, "101", "Anna", 0);
  store.m_settings.System = 2;
  store.SetUICallback(RecordingCallback, 0x1234);
  platform::EventLogCapture events;
  platform::DebugOutputCapture debug;
  EXPECT_TRUE(store.NotifyTspConfigChange());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].objectID, 0x1234u);
  EXPECT_EQ(g_calls[0].objectType, 3u);
  // The size is written out as a number besides the sizeof below, so a change to the layout of the
  // block fails here even when sender and test are built alike.
  EXPECT_EQ(g_calls[0].size, 279772u);
  const auto expected = Filled(store);
  ASSERT_EQ(g_calls[0].block.size(), sizeof(ZEVO_CFG_t));
  // The expected block was filled over 0x5A bytes, so the comparison holds just because the fill
  // sets the whole memory.
  EXPECT_EQ(std::memcmp(g_calls[0].block.data(), expected.get(), sizeof(ZEVO_CFG_t)), 0);
  const auto records = events.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 4038u);
  EXPECT_EQ(records[0].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(records[0].category, 19);
  EXPECT_EQ(records[0].text, "DataBase Access: TSP's OnConfigChange callback function called");
  EXPECT_EQ(debug.Joined().find("lCallBackResult"), std::string::npos);  // result 0: no trace
}

TEST_F(NotifyTest, ARefusalOfTheProviderIsTraced) {
  CZevoReg store;
  store.SetUICallback(RecordingCallback, 1);
  // A nonzero result does not turn the notification into a failure: the return value stays TRUE
  // and the code is traced as eight hex digits, although the LONG is negative.
  g_callbackResult = static_cast<LONG>(0x80000048);
  platform::DebugOutputCapture debug;
  EXPECT_TRUE(store.NotifyTspConfigChange());
  EXPECT_EQ(debug.Joined(),
            "\n\nRevi_3de_UI.dll: TUISPI_providerConfig, lCallBackResult = 80000048H\n");
}

}  // namespace
}  // namespace revi3de
