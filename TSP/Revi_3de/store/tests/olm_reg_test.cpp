// The registry-only store against the registry of the temporary state root.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/debug_output.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

// Returns an open key that the caller must close. EXPECT is used because ASSERT returns without a
// value and so does not compile in a function that returns one.
HKEY CreateProviderKey() {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = CreateProviderKey();
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}
// The size comes from the string and not from a search for a zero, so the stored text has no
// terminator.
void SetText(const char* name, const std::string& text) {
  SetValue(name, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
}
void SetDWord(const char* name, DWORD value) { SetValue(name, REG_DWORD, &value, sizeof value); }

// A copy of one registry value taken past the store, so the tests see the stored type and octets
// and not the store's reading of them. It keeps its initial state when the key or the value is
// absent.
struct RawValue {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> data;
  std::string Text() const { return std::string(data.begin(), data.end()); }
  // Data that is not four octets long gives 0, the same as a stored zero; present tells a missing
  // value from a zero one.
  DWORD Number() const {
    DWORD v = 0;
    if (data.size() == sizeof v) std::memcpy(&v, data.data(), sizeof v);
    return v;
  }
};

// Asks twice: the first query has no buffer and yields the size, the second fills the buffer
// resized to it. Both ends of the function after a successful open pass through the close.
RawValue Raw(const char* name) {
  RawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    value.present = RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size) ==
                    ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return value;
}

void DeleteProviderKey() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey); }

// Lets the store build the block it would hand to the provider. The block is 279772 octets, so it
// lives on the heap, and make_unique value-initialises it before the store fills it in.
std::unique_ptr<ZEVO_CFG_t> Block(CZevoReg& store) {
  auto block = std::make_unique<ZEVO_CFG_t>();
  store.GetConfigStructure(block.get());
  return block;
}

// The key is deleted on both sides of a test, so values left by an aborted run cannot stand in for
// defaults.
class OlmRegTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteProviderKey(); }
  void TearDown() override { DeleteProviderKey(); }
};

// The key must exist for the read to succeed, and the selector is enough for that. Each setting
// checked here then keeps the value the constructor gave it.
TEST_F(OlmRegTest, AKeyWithOnlyTheSelectorKeepsEveryDefault) {
  SetText("Vuzize460", "No");
  COLMReg store;
  platform::DebugOutputCapture debug;
  EXPECT_TRUE(store.ReadRegistry());
  EXPECT_FALSE(store.m_bReadFailed);
  EXPECT_EQ(store.m_settings.System, 2u);
  EXPECT_EQ(store.m_settings.SystemUI, 3u);
  EXPECT_EQ(store.m_settings.Port, 9u);
  EXPECT_EQ(store.m_settings.TrunkLow, "801");
  EXPECT_EQ(store.m_settings.TrunkHigh, "816");
  EXPECT_EQ(store.m_settings.PassWord, "462913");
  EXPECT_EQ(store.m_settings.NumStations, -1);
  EXPECT_EQ(debug.Joined(), "Revi_3de Reg: > ReadRegistry\nRevi_3de Reg: < ReadRegistry\n");
  const auto b = Block(store);
  // The setting says -1 stations, yet the block reports one: this store describes its single own
  // station there, here with empty texts.
  EXPECT_EQ(b->dwNumStations, 1u);
  EXPECT_STREQ(b->szStationID[0], "");
  EXPECT_STREQ(b->szStationName[0], "");
  EXPECT_EQ(b->dwNumNodes, 1u);
  EXPECT_EQ(b->node_id[0].nVNodeID, -1);
  EXPECT_EQ(b->node_id[0].dwIPAddress, 0x7F000001u);
  EXPECT_EQ(b->node_id[0].dwIPPort, 7001u);
}

// A failed read must leave the settings as they were, so 77 survives it. SetDWord then creates the
// missing key, and the same store reads 30 and clears its failure flag.
TEST_F(OlmRegTest, WithoutTheKeyTheReadFailsAndTheNextGoodOneClearsTheFlag) {
  COLMReg store;
  store.m_settings.Garbage = 77;
  EXPECT_FALSE(store.ReadRegistry());
  EXPECT_TRUE(store.m_bReadFailed);
  EXPECT_EQ(store.m_settings.Garbage, 77u);
  // Load is the registry read in this store.
  CZevoReg& asBase = store;
  EXPECT_FALSE(asBase.Load());
  SetDWord("Garbage", 30);
  EXPECT_TRUE(asBase.Load());
  EXPECT_FALSE(store.m_bReadFailed);
  EXPECT_EQ(store.m_settings.Garbage, 30u);
}

// A store with a value for every setting, none of them its default.
void FillSettings(CZevoReg& store) {
  // Port, addresses and texts differ from the defaults so that a value lost on the way through the
  // registry shows up as a default after reading back.
  ZevoSettings& s = store.m_settings;
  s.System = 1;
  s.SystemUI = 4;
  s.DerurMille = 0;
  s.Port = 2;
  s.USBSaddr = "893";
  s.CAPI2032_DLL = "capi.so";
  s.BaudRate = 19200;
  s.CAPIcontroller = 3;
  s.IPaddress00 = 0xC0A80105;
  s.IPport00 = 7011;
  s.Garbage = 90;
  s.PassWord = "8765";
  s.PassWordLength = 9;  // the write stores the length of the password instead
  s.AMHOSTpassword = "12121";
  s.CSTAUser = "OTHER";
  s.CheckInterval = 12;
  s.CheckTimeOut = 17;
  s.EstablishCSTA = 30;
  s.MaxInvokeTimeOut = 130;
  s.MOH_RCA_Low = "880";
  s.MOH_RCA_High = "889";
  s.TrunkLow = "900";
  s.TrunkHigh = "950";
  s.TransmissionInterval = 150;
  s.Zuvovo = 1;
  s.Trace = 0;
  s.RCAByIndex = 0;
  s.CreateDispatchThreadTimeOut = 21000;
  s.ReleaseDispatchThreadTimeOut = 3100;
  s.CreateTimerThreadTimeOut = 22000;
  s.ReleaseTimerThreadTimeOut = 3200;
  s.EstablishCSTATimeOut = 26;
  s.EstablishCSTAMode = 1;
  s.NumStations = 4;
  // The station is held in the store itself and not in the settings. It is written as the triple
  // with index 00001, whatever NumStations says.
  store.m_sOLMStationID = "301";
  store.m_sOLMStationName = "Front desk";
  store.m_dwOLMStationFlag = 0x15;
}

// Goes once round: one store writes, the raw values are checked, a second store reads them, and
// the two blocks are compared. The three values set beforehand must survive the write unchanged.
TEST_F(OlmRegTest, WhatIsWrittenReadsBackToTheSameBlock) {
  SetText("Vuzize460", "No");
  SetText("CSTA3.LIB", "3.1.0");
  SetDWord("SelectedIP", 0x0A000001);
  COLMReg writer;
  FillSettings(writer);
  ASSERT_TRUE(writer.WriteRegistry());
  EXPECT_FALSE(writer.m_bWriteFailed);

  // The values as the registry holds them.
  struct Expect {
    const char* name;
    DWORD type;
    const char* text;  // null: a number
    DWORD number;
  };
  // Covers the three value types in use. The password is binary, not text, and its length is
  // stored as 4 because "8765" has four digits, although the setting said 9.
  const Expect expected[] = {
      {"System", REG_DWORD, nullptr, 1},
      {"Port", REG_DWORD, nullptr, 2},
      {"USBSaddr", REG_SZ, "893", 0},
      {"CAPI2032.DLL", REG_SZ, "capi.so", 0},
      {"PassWord", REG_BINARY, "8765", 0},
      {"PassWordLength", REG_DWORD, nullptr, 4},
      {"CSTAUser", REG_SZ, "OTHER", 0},
      {"MOH_RCA_High", REG_SZ, "889", 0},
      {"NumStations", REG_DWORD, nullptr, 4},
      {"DerurMille", REG_DWORD, nullptr, 0},
      {"EstablishCSTAMode", REG_DWORD, nullptr, 1},
      {"StationID00001", REG_SZ, "301", 0},
      {"StationName00001", REG_SZ, "Front desk", 0},
      {"StationFlag00001", REG_DWORD, nullptr, 0x15},
      // Read by the store, never written by it.
      {"CSTA3.LIB", REG_SZ, "3.1.0", 0},
      {"SelectedIP", REG_DWORD, nullptr, 0x0A000001},
      {"Vuzize460", REG_SZ, "No", 0},
  };
  for (const Expect& e : expected) {
    const RawValue v = Raw(e.name);
    // ASSERT stops at a missing value, since its type and data would then be meaningless.
    ASSERT_TRUE(v.present) << e.name;
    EXPECT_EQ(v.type, e.type) << e.name;
    if (e.text != nullptr) {
      EXPECT_EQ(v.Text(), e.text) << e.name;  // no terminating zero stored
    } else {
      EXPECT_EQ(v.Number(), e.number) << e.name;
    }
  }
  // Neither name was set above, so finding one would mean the write had created it.
  for (const char* name : {"CSTA2.LIB", "IP_ADDRESS"}) EXPECT_FALSE(Raw(name).present) << name;

  COLMReg reader;
  ASSERT_TRUE(reader.ReadRegistry());
  EXPECT_EQ(reader.m_sOLMStationID, "301");
  EXPECT_EQ(reader.m_sOLMStationName, "Front desk");
  EXPECT_EQ(reader.m_dwOLMStationFlag, 0x15u);
  EXPECT_EQ(reader.m_settings.NumStations, 4);
  EXPECT_EQ(reader.m_settings.SystemUI, 4u);
  EXPECT_EQ(reader.m_settings.CSTA3_LIB, "3.1.0");
  const auto written = Block(writer);
  const auto read = Block(reader);
  // Compares whole blocks, so a setting that reaches the block and is lost in writing or reading
  // is caught without a check of its own. As the reader's length is 4, the writer's block must
  // also say 4 by now, not the 9 it was given.
  EXPECT_EQ(std::memcmp(written.get(), read.get(), sizeof(ZEVO_CFG_t)), 0);
  EXPECT_EQ(read->byPassWordLength, 4);
  EXPECT_EQ(read->dwSnapshotExemptCallStates, 0x400u);
  EXPECT_STREQ(read->szStationName[0], "Front desk");
}

// A value that does not fit is dropped whole and the default stays; it is not shortened. The read
// as a whole still succeeds.
TEST_F(OlmRegTest, ValuesThatDoNotFitAreNotTaken) {
  SetText("USBSaddr", std::string(300, 'u'));               // longer than the text buffer
  SetText("CSTAUser", std::string(260, 'c'));               // just fits it
  SetValue("PassWord", REG_BINARY, "123456789012345", 15);  // longer than its block field
  SetValue("Garbage", REG_BINARY, "\x01\x02", 2);           // not four octets
  // Four octets are enough for a number even under a binary type: 05 00 00 00 is read lowest octet
  // first as 5. The two octets of Garbage are refused, so 60 stays.
  SetValue("CheckInterval", REG_BINARY, "\x05\x00\x00\x00", 4);
  // Length and password are read independently. The password of 15 digits is refused while the
  // length 15 is taken, and the block then limits it to the 14 its field holds.
  SetDWord("PassWordLength", 15);
  COLMReg store;
  platform::DebugOutputCapture debug;
  ASSERT_TRUE(store.ReadRegistry());
  EXPECT_EQ(store.m_settings.USBSaddr, "891");
  EXPECT_EQ(store.m_settings.CSTAUser, std::string(260, 'c'));
  EXPECT_EQ(store.m_settings.PassWord, "462913");
  EXPECT_EQ(store.m_settings.Garbage, 60u);
  EXPECT_EQ(store.m_settings.CheckInterval, 5u);
  // The refusal is also reported in the debug output, so it does not pass unnoticed.
  EXPECT_NE(debug.Joined().find("PassWord longer than its field"), std::string::npos);
  const auto b = Block(store);
  EXPECT_STREQ(b->szPassWord, "462913");
  EXPECT_EQ(b->byPassWordLength, 14);  // never past the field

  // Fourteen digits fill the field exactly.
  SetValue("PassWord", REG_BINARY, "12345678901234", 14);
  ASSERT_TRUE(store.ReadRegistry());
  EXPECT_EQ(store.m_settings.PassWord, "12345678901234");
  // Octets up to a zero are the text.
  SetValue("PassWord", REG_BINARY, "4321\0\0", 6);
  ASSERT_TRUE(store.ReadRegistry());
  EXPECT_EQ(store.m_settings.PassWord, "4321");
}

// In this store SetStation goes straight to the registry as an ID, a name and a flag under a
// five-digit index counted from 1. NumStations is a setting of its own: it limits searching and
// removing, but neither adding nor removing a station changes it.
TEST_F(OlmRegTest, StationsAreTheTriplesOfTheirIndex) {
  COLMReg store;
  store.m_settings.NumStations = 3;
  store.SetStation(1, "101", "Anna", 1);
  // No station object is kept, so there is none to return.
  EXPECT_EQ(store.SetStation(2, "102", "Bert", 2), nullptr);
  store.SetStation(3, "103", "Cleo", 3);
  // The triple is written all the same, as the last check shows, but the search ends at index 3
  // and does not find "104".
  store.SetStation(4, "104", "Beyond", 4);  // past NumStations
  EXPECT_EQ(Raw("StationID00002").Text(), "102");
  EXPECT_EQ(Raw("StationName00003").Text(), "Cleo");
  EXPECT_EQ(Raw("StationFlag00001").Number(), 1u);
  EXPECT_EQ(store.m_settings.NumStations, 3);
  EXPECT_EQ(store.StationCount(), 0);  // the store's own list stays empty

  EXPECT_EQ(store.GetStationName(2), "Bert");
  EXPECT_EQ(store.GetStationFlag1(0), 1u);  // engine station 0 is registry station 1
  // The same shift by one applies to writing: engine station 1 changes StationFlag00002.
  store.SetStationFlag1(1, 0x22);
  EXPECT_EQ(Raw("StationFlag00002").Number(), 0x22u);

  // The ID must match in full. "10" is the start of stored IDs and "1030" is longer than one, so
  // both give -1, as does the empty text.
  const std::pair<const char*, int> finds[] = {{"101", 1}, {"103", 3},   {"104", -1},
                                               {"10", -1}, {"1030", -1}, {"", -1}};
  for (const auto& [id, index] : finds) EXPECT_EQ(store.FindStationByID(id), index) << id;

  // Deletes the three values and leaves a gap at index 3. Reading it gives empty texts and flag 0,
  // the same answers as for an index that was never written.
  store.RemoveStation(3);
  EXPECT_EQ(store.GetStationID(3), "");
  EXPECT_EQ(store.GetStationName(3), "");
  EXPECT_EQ(store.GetStationFlag(3), 0u);
  EXPECT_FALSE(Raw("StationFlag00003").present);
  EXPECT_EQ(store.m_settings.NumStations, 3);
  EXPECT_EQ(store.FindStationByID("103"), -1);

  // A flag of another kind counts as absent.
  SetText("StationFlag00002", "xy");
  EXPECT_EQ(store.GetStationFlag(2), 0u);
  EXPECT_EQ(store.GetStationID(7), "");

  // Removing all takes the configured stations 1 to NumStations, no more.
  store.RemoveAllStations();
  for (const char* name : {"StationID00001", "StationID00002", "StationName00002"}) {
    EXPECT_FALSE(Raw(name).present) << name;
  }
  // Index 4 lies past NumStations, which is 3, so its triple is left behind.
  EXPECT_EQ(Raw("StationID00004").Text(), "104");
}

// Here the base class keeps its stations in a list. A removal that stopped at the first empty
// entry would leave 103 and 104 findable.
TEST_F(OlmRegTest, RemovingAllStationsWalksPastEntriesThatAreNoStation) {
  // The database form: the neutral line, two empty entries, then a station.
  CZevoReg store;
  store.AddStation(new CStation);
  store.GetStation(0)->cntLink = 0;
  store.SetStation(3, "103", "C", 0);
  // Index -1 asks for the next place after the last entry, here 4, which is why NumStations
  // becomes 4.
  store.SetStation(-1, "104", "D", 0);
  ASSERT_EQ(store.m_settings.NumStations, 4);
  store.RemoveAllStations();
  EXPECT_EQ(store.FindStationByID("103"), -1);
  EXPECT_EQ(store.FindStationByID("104"), -1);
  EXPECT_NE(store.GetStation(0), nullptr);  // the neutral line stays
}

// Global because the callback is a plain function and cannot capture; the test empties it before
// use.
std::vector<std::vector<BYTE>> g_blocks;
// Copies the octets instead of keeping the pointer, so the test does not depend on how long the
// sender's block lives.
LONG RecordingCallback(DWORD_PTR, DWORD, LPVOID params, DWORD size) {
  const BYTE* octets = static_cast<const BYTE*>(params);
  g_blocks.emplace_back(octets, octets + size);
  return 0;
}

// One write must bring exactly one call, carrying the full block and not just the changed values.
TEST_F(OlmRegTest, ASavedConfigurationReachesTheRunningProvider) {
  g_blocks.clear();
  SetText("Vuzize460", "No");
  COLMReg store;
  FillSettings(store);
  store.SetUICallback(RecordingCallback, 9);
  ASSERT_TRUE(store.WriteRegistry());
  ASSERT_EQ(g_blocks.size(), 1u);
  ASSERT_EQ(g_blocks[0].size(), sizeof(ZEVO_CFG_t));
  const auto expected = Block(store);
  EXPECT_EQ(std::memcmp(g_blocks[0].data(), expected.get(), sizeof(ZEVO_CFG_t)), 0);
  const auto* sent = reinterpret_cast<const ZEVO_CFG_t*>(g_blocks[0].data());
  // FillSettings set NumStations to 4, but the block names the store's single own station, 301.
  EXPECT_EQ(sent->dwNumStations, 1u);
  EXPECT_STREQ(sent->szStationID[0], "301");
  EXPECT_EQ(sent->node_id[0].dwIPAddress, 0xC0A80105u);
  EXPECT_EQ(sent->node_id[0].dwIPPort, 7011u);
}

struct SentCall {
  DWORD_PTR objectID;
  DWORD objectType;
  DWORD size;
};
std::vector<SentCall> g_sent;
// Unlike the recording callback above, it keeps the addressing and the size and ignores the
// contents.
LONG TypeRecordingCallback(DWORD_PTR objectID, DWORD objectType, LPVOID, DWORD size) {
  g_sent.push_back({objectID, objectType, size});
  return 0;
}

// The object type and ID given with the callback must come back unchanged on a save, for lines,
// phones, providers and dialog instances alike.
TEST_F(OlmRegTest, ASaveReachesTheObjectTheUIWasOpenedFor) {
  SetText("Vuzize460", "No");
  const struct {
    DWORD type;
    DWORD_PTR id;
  } cases[] = {{TUISPIDLL_OBJECT_LINEID, 17},
               {TUISPIDLL_OBJECT_PHONEID, 4},
               {TUISPIDLL_OBJECT_PROVIDERID, 2},
               {TUISPIDLL_OBJECT_DIALOGINSTANCE, 0x5000}};
  for (const auto& c : cases) {
    g_sent.clear();
    // A new store in each round, so nothing of the earlier callback's registration carries over.
    COLMReg store;
    store.SetUICallback(TypeRecordingCallback, c.id, c.type);
    ASSERT_TRUE(store.Save(TRUE));
    ASSERT_EQ(g_sent.size(), 1u) << c.type;
    EXPECT_EQ(g_sent[0].objectType, c.type);
    EXPECT_EQ(g_sent[0].objectID, c.id);
    // Written as a number so that a change in the layout of ZEVO_CFG_t fails here; comparing with
    // sizeof would follow the change silently.
    EXPECT_EQ(g_sent[0].size, 279772u);
  }
}

TEST_F(OlmRegTest, TheUIsStoresDefaultSystemUIToFour) {
  // The constructors look at this flag, so it is set just around them. Resetting it at once lets
  // the two temporaries below show the defaults outside the UI, 3 and 5, and keeps later tests
  // unaffected.
  g_bInUI = true;
  COLMReg registry;
  CZevoReg database;
  g_bInUI = false;
  EXPECT_EQ(registry.m_settings.SystemUI, 4u);
  EXPECT_EQ(database.m_settings.SystemUI, 4u);
  EXPECT_EQ(COLMReg().m_settings.SystemUI, 3u);
  EXPECT_EQ(CZevoReg().m_settings.SystemUI, 5u);
}

// A store whose key cannot be created, or whose key vanishes under its writes.
class FailingKeyStore : public COLMReg {
 public:
  // kNoKey fails before the first value is written; kKeyGone fails afterwards, at the values
  // themselves.
  enum class Mode { kNoKey, kKeyGone };
  explicit FailingKeyStore(Mode mode) : mode_(mode) {}
  HKEY CreateRegKey() override {
    if (mode_ == Mode::kNoKey) return nullptr;
    // Order matters: the handle is opened first and its key deleted afterwards, so the caller gets
    // a handle that is not null but whose writes fail.
    HKEY key = COLMReg::CreateRegKey();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    return key;
  }

 private:
  Mode mode_;
};

// One entry for each block received, so its size counts the notifications.
std::vector<DWORD> g_blockStations;
LONG CountingCallback(DWORD_PTR, DWORD, LPVOID params, DWORD) {
  g_blockStations.push_back(static_cast<const ZEVO_CFG_t*>(params)->dwNumStations);
  return 0;
}

// Takes the two failures and then a success, with the notifications counted across all three.
// Without a key none is sent; with failing writes one is sent although the result is FALSE.
TEST_F(OlmRegTest, AWriteThatFailsIsReportedAsFailed) {
  g_blockStations.clear();
  {
    FailingKeyStore store(FailingKeyStore::Mode::kNoKey);
    store.SetUICallback(CountingCallback, 1);
    // Calling through the base class checks that Save ends in this store's own write.
    CZevoReg& asBase = store;
    EXPECT_FALSE(asBase.Save(TRUE));
    EXPECT_TRUE(store.m_bWriteFailed);
    EXPECT_FALSE(Raw("System").present);
    EXPECT_TRUE(g_blockStations.empty());  // nothing written, nothing notified
  }
  {
    FailingKeyStore store(FailingKeyStore::Mode::kKeyGone);
    store.SetUICallback(CountingCallback, 1);
    EXPECT_FALSE(store.WriteRegistry());
    EXPECT_TRUE(store.m_bWriteFailed);
    EXPECT_EQ(g_blockStations.size(), 1u);  // what may have arrived is announced
  }
  COLMReg store;
  // Set by hand so that the check below proves that a good write clears it.
  store.m_bWriteFailed = TRUE;
  store.SetUICallback(CountingCallback, 1);
  EXPECT_TRUE(store.Save(FALSE));
  EXPECT_FALSE(store.m_bWriteFailed);
  // One call from the store whose key vanished and one from this save.
  EXPECT_EQ(g_blockStations.size(), 2u);
}

}  // namespace
}  // namespace revi3de
