/*
 * Checks the settings store in two surroundings: against real values under the provider key of the
 * registry, and against the station, node and lookup tables it keeps in memory. The registry tests
 * clear the key first, plant raw values through the helpers, then build a store or call its read
 * methods and compare the outcome. Order matters there, because a store takes its trunk defaults
 * from the mode value present when it is constructed. The table tests work purely through index
 * rules and return values. The last tests cover address parsing and the cutting of texts to
 * fixed-size fields.
 */
#include "TSP/Revi_3de/store/zevo_reg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/registry.h"
#include "platform/state_root.h"

namespace revi3de {
namespace {

// Creates the provider key if it is absent, so calling this also changes "no key" into "key
// present", which some reads distinguish. The bytes and size go in exactly as given, which lets a
// test store a text without a terminator or with a zero in the middle. A failed ASSERT leaves only
// this helper; the calling test goes on.
void SetProviderValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// size() leaves out the terminating zero, so "No" is stored as two bytes.
void SetText(const char* name, const std::string& text) {
  SetProviderValue(name, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
}

// Opens the key without creating it and ignores the delete result, so an absent key or value is
// simply accepted.
void RemoveProviderValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

// Deletes a key with everything below it; the key may be absent.
void RemoveKeyTree(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[256];
  DWORD size = sizeof name;
  // The index stays 0 because each pass deletes the child it found and the next one moves into
  // that place. Counting upwards would skip every second child.
  while (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS) {
    RemoveKeyTree(key, name);
    // The enumeration replaced size with the length of the name it returned, so the full capacity
    // must be restored or a longer sibling name would no longer fit.
    size = sizeof name;
  }
  RegCloseKey(key);
  // Runs after the loop because RegDeleteKeyA refuses a key that still has subkeys.
  RegDeleteKeyA(parent, path.c_str());
}

// Every test of this binary shares one registry; these tests start without the provider key,
// whatever an earlier test left there.
class ZevoRegTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveKeyTree(HKEY_LOCAL_MACHINE, kProviderKey); }
  // Removes the values but leaves the key itself. Vuzize460 matters most: a leftover "No" would
  // still select the registry-only store for the later suites, which don't use this fixture.
  void TearDown() override {
    for (const char* name : {"Vuzize460", "Text", "Number", "Flag"}) RemoveProviderValue(name);
  }
};

TEST_F(ZevoRegTest, EverySettingHasItsRegistryValueKindAndDefault) {
  struct Expect {
    const char* name;
    DWORD type;
    const char* text;  // null for a number
    // Wide and signed, so one column can hold both the -1 of NumStations and unsigned values such
    // as 0x7F000001.
    long long number;
  };
  const Expect expected[] = {
      {"System", REG_DWORD, nullptr, 3},
      {"SystemUI", REG_DWORD, nullptr, 5},
      {"DerurMille", REG_DWORD, nullptr, 2},
      {"Port", REG_DWORD, nullptr, 9},
      {"USBSaddr", REG_SZ, "891", 0},
      {"CAPI2032.DLL", REG_SZ, "CAPI2032.DLL", 0},
      {"BaudRate", REG_DWORD, nullptr, 9600},
      {"CAPIcontroller", REG_DWORD, nullptr, 1},
      {"IPaddress00", REG_DWORD, nullptr, 0x7F000001},
      {"IPport00", REG_DWORD, nullptr, 7001},
      {"Garbage", REG_DWORD, nullptr, 60},
      {"PassWord", REG_BINARY, "462913", 0},
      {"PassWordLength", REG_DWORD, nullptr, 6},
      {"AMHOSTpassword", REG_SZ, "58585", 0},
      {"CSTAUser", REG_SZ, "GWIYWO", 0},
      {"CheckInterval", REG_DWORD, nullptr, 10},
      {"CheckTimeOut", REG_DWORD, nullptr, 15},
      {"EstablishCSTA", REG_DWORD, nullptr, 20},
      {"MaxInvokeTimeOut", REG_DWORD, nullptr, 120},
      {"MOH_RCA_Low", REG_SZ, "", 0},
      {"MOH_RCA_High", REG_SZ, "", 0},
      {"TrunkLow", REG_SZ, "7801", 0},
      {"TrunkHigh", REG_SZ, "7920", 0},
      {"TransmissionInterval", REG_DWORD, nullptr, 50},
      {"Zuvovo", REG_DWORD, nullptr, 0},
      {"Trace", REG_DWORD, nullptr, 1},
      {"RCAByIndex", REG_DWORD, nullptr, 1},
      {"CreateDispatchThreadTimeOut", REG_DWORD, nullptr, 20000},
      {"ReleaseDispatchThreadTimeOut", REG_DWORD, nullptr, 3000},
      {"CreateTimerThreadTimeOut", REG_DWORD, nullptr, 20000},
      {"ReleaseTimerThreadTimeOut", REG_DWORD, nullptr, 3000},
      {"EstablishCSTATimeOut", REG_DWORD, nullptr, 24},
      {"EstablishCSTAMode", REG_DWORD, nullptr, 2},
      {"NumStations", REG_DWORD, nullptr, -1},
      {"CSTA2.LIB", REG_SZ, "", 0},
      {"CSTA3.LIB", REG_SZ, "", 0},
  };
  // The loop pairs rows by position, so a setting added to kRegistrySettings needs its row at the
  // same place here. A differing count stops the build instead of reading past the shorter table.
  static_assert(std::size(expected) == std::size(kRegistrySettings));
  CZevoReg store;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expect& e = expected[i];
    const RegistrySetting& s = kRegistrySettings[i];
    EXPECT_STREQ(s.name, e.name);
    EXPECT_EQ(s.type, e.type) << e.name;
    // The kind of member, not the registry type, decides the comparison: PassWord is stored as
    // REG_BINARY yet lives in a text member.
    if (e.text != nullptr) {
      // Must stop the test here, since the next line applies this pointer to member and a null one
      // may not be used.
      ASSERT_NE(s.text, nullptr) << e.name;
      EXPECT_EQ(store.m_settings.*s.text, e.text) << e.name;
    } else if (s.integer != nullptr) {
      EXPECT_EQ(store.m_settings.*s.integer, e.number) << e.name;
    } else {
      ASSERT_NE(s.dword, nullptr) << e.name;
      EXPECT_EQ(store.m_settings.*s.dword, static_cast<DWORD>(e.number)) << e.name;
    }
  }
  // The database-only settings.
  EXPECT_EQ(store.m_cntTSP, 0);
  EXPECT_EQ(store.m_iTSPSyncPort, 8503);
  EXPECT_EQ(store.m_dwAsn1QueueMaxInvokePercentage, 90u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxEstablishPercentage, 50u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxGarbagePercentage, 50u);
  EXPECT_EQ(store.m_dwAsn1QueueMaxQueryPercentage, 50u);
  EXPECT_EQ(store.m_dwInitialPhoneQueryTimeoutTickcountMulti, 3u);
}

TEST_F(ZevoRegTest, TheRegistryOnlyFormHasItsOwnDefaults) {
  COLMReg olm;
  EXPECT_EQ(olm.m_settings.System, 2u);
  EXPECT_EQ(olm.m_settings.SystemUI, 3u);
  EXPECT_EQ(olm.m_settings.TrunkLow, "801");
  EXPECT_EQ(olm.m_settings.TrunkHigh, "816");
  // Building the store without any provider key doesn't count as a failed read.
  EXPECT_FALSE(olm.m_bReadFailed);
  EXPECT_FALSE(olm.m_bWriteFailed);
  // The database form built while the registry-only store is selected takes its trunk range.
  SetText("Vuzize460", "No");
  CZevoReg store;
  EXPECT_EQ(store.m_settings.TrunkLow, "801");
  EXPECT_EQ(store.m_settings.TrunkHigh, "816");
  // System keeps the database form's own 3 rather than the 2 of the registry-only form.
  EXPECT_EQ(store.m_settings.System, 3u);
}

TEST_F(ZevoRegTest, OnlyExactlyNoSelectsTheRegistryOnlyStore) {
  RemoveProviderValue("Vuzize460");
  EXPECT_FALSE(IsRegistryConfigMode());
  // The comparison is exact in case and length: a trailing space or a different capital already
  // means false.
  const std::pair<std::string, bool> cases[] = {{"No", true},  {"no", false}, {"No ", false},
                                                {"NO", false}, {"", false},   {"Yes", false}};
  for (const auto& [text, expected] : cases) {
    SetText("Vuzize460", text);
    EXPECT_EQ(IsRegistryConfigMode(), expected) << '"' << text << '"';
  }
  // A value of the right name but numeric type doesn't select the mode either, even when it is 0.
  const DWORD number = 0;
  SetProviderValue("Vuzize460", REG_DWORD, &number, sizeof number);
  EXPECT_FALSE(IsRegistryConfigMode());
}

TEST_F(ZevoRegTest, RegistryReadsLeaveOrClearAsTheValueIs) {
  CZevoReg store;
  CString text = "before";
  EXPECT_EQ(store.ReadRegString("Text", text), "before");  // no key: unchanged
  // CreateRegKey hands its caller an open handle to close. Here it serves only to make the key
  // exist, so that the next read meets a missing value instead of a missing key.
  RegCloseKey(store.CreateRegKey());
  EXPECT_EQ(store.ReadRegString("Text", text), "");  // absent: empty
  // Set again so that an untouched text can be told from one that was emptied.
  text = "before";
  const DWORD seven = 7;
  SetProviderValue("Text", REG_DWORD, &seven, sizeof seven);
  EXPECT_EQ(store.ReadRegString("Text", text), "before");  // another type: unchanged
  // Writing also replaces the type, turning the numeric value planted above back into a readable
  // text.
  ASSERT_TRUE(store.WriteRegString("Text", "value"));
  EXPECT_EQ(store.ReadRegString("Text", text), "value");
  // A text longer than any fixed field is read whole, nothing more.
  const std::string longText(4000, 'p');
  SetText("Text", longText);
  EXPECT_EQ(std::string(store.ReadRegString("Text", text)), longText);
  // With its terminating zero stored the text ends there.
  SetProviderValue("Text", REG_SZ, "ab\0cd", 5);
  EXPECT_EQ(store.ReadRegString("Text", text), "ab");

  DWORD value = 99;
  // The key exists but the value doesn't: a number keeps what the caller passed in, whereas a text
  // in the same situation is emptied.
  EXPECT_EQ(store.ReadRegDWord("Number", value), 99u);
  const DWORD n = 0x12345678;
  SetProviderValue("Number", REG_DWORD, &n, sizeof n);
  EXPECT_EQ(store.ReadRegDWord("Number", value), 0x12345678u);
  BYTE flag = 5;
  // An absent flag is set to 0, replacing the 5, unlike the absent number above.
  store.ReadRegFlag("Flag", flag);
  EXPECT_EQ(flag, 0);
  // Only the low byte of the stored number reaches the flag: 0x12345678 gives 0x78.
  store.ReadRegFlag("Number", flag);
  EXPECT_EQ(flag, 0x78);
}

TEST_F(ZevoRegTest, StringsAreWrittenWithoutTheirZeroAndTheFileStaysOwnerOnly) {
  CZevoReg store;
  ASSERT_TRUE(store.WriteRegString("Text", "abc"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  char buffer[16] = {};
  // Goes in as the buffer's capacity, 16, and comes back as the stored byte count. A result of 4
  // would mean the terminator had been written too.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 3u);
  struct stat st {};
  ASSERT_EQ(stat((platform::StateRoot() + "/registry.db").c_str(), &st), 0);
  // The mask 077 keeps the group and other permission bits: mode 0600 gives 0, while 0644 would
  // give 044 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(ZevoRegStations, SetStationFollowsItsIndexRule) {
  CZevoReg store;
  EXPECT_EQ(store.m_settings.NumStations, -1);
  store.AddStation(new CStation);  // the neutral line
  // Serves as a mark by which this entry is recognised after another one is inserted before it.
  store.GetStation(0)->cntLink = 0;
  // NumStations is the entry count less one, leaving out the neutral line: -1 for an empty list, 0
  // now, 1 after the first real station.
  EXPECT_EQ(store.m_settings.NumStations, 0);
  CStation* a = store.SetStation(-1, "101", "Anna", 1);  // appends
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->bModified);
  EXPECT_EQ(store.FindStationIndex(a), 1);
  EXPECT_EQ(store.m_settings.NumStations, 1);
  EXPECT_EQ(store.SetStation(2, "x", "y", 0), nullptr);  // i = size: nothing
  EXPECT_EQ(store.StationCount(), 2);
  // Index 0 inserts here instead of updating, so the neutral line moves to 1 and station 101 to 2.
  CStation* front = store.SetStation(0, "100", "Front", 2);  // in front of the neutral line
  EXPECT_EQ(store.FindStationIndex(front), 0);
  EXPECT_EQ(store.GetStation(1)->cntLink, 0);
  EXPECT_EQ(store.GetStationID(2), "101");

  // An update marks the station modified only when something differs.
  a->bModified = FALSE;
  EXPECT_EQ(store.SetStation(2, "101", "Anna", 1), a);
  EXPECT_FALSE(a->bModified);
  store.SetStation(2, "101", "Anna B", 1);
  EXPECT_TRUE(a->bModified);

  // Beyond the end: the gap is filled with entries that are no station.
  CStation* far = store.SetStation(6, "106", "Far", 0);
  EXPECT_EQ(store.StationCount(), 7);
  EXPECT_EQ(store.GetStation(4), nullptr);
  EXPECT_EQ(store.GetStationName(4), "");
  EXPECT_EQ(store.GetStationFlag(4), 0u);
  EXPECT_EQ(store.FindStationIndex(far), 6);
  EXPECT_EQ(store.FindStationByID("106"), 6);
  // IDs must match as a whole; "10" begins several of them but finds none.
  EXPECT_EQ(store.FindStationByID("10"), -1);
  EXPECT_EQ(store.m_settings.NumStations, 6);
}

TEST(ZevoRegStations, FlagsOfTheEngineCountFromTheFirstConfiguredStation) {
  CZevoReg store;
  store.AddStation(new CStation);
  store.SetStation(-1, "101", "A", 0x11);
  store.SetStation(-1, "102", "B", 0x22);
  EXPECT_EQ(store.GetStationFlag(0), 0u);  // the neutral line
  // The engine's index is one lower than the list index, so 0 here reads entry 1.
  EXPECT_EQ(store.GetStationFlag1(0), 0x11u);
  // Cleared first, so that the mark seen below can only come from the flag setter.
  store.GetStation(2)->bModified = FALSE;
  store.SetStationFlag1(1, 0x33);
  EXPECT_EQ(store.GetStationFlag(2), 0x33u);
  EXPECT_TRUE(store.GetStation(2)->bModified);
  store.SetStationFlag1(5, 1);  // no such station: nothing
  EXPECT_EQ(store.GetStationFlag1(5), 0u);

  // Later entries move down: station 102 goes from index 2 to 1, and any index kept from before is
  // stale.
  store.RemoveStation(1);
  EXPECT_EQ(store.GetStationID(1), "102");
  EXPECT_EQ(store.m_settings.NumStations, 1);
  store.RemoveStation(9);
  EXPECT_EQ(store.m_settings.NumStations, 1);
  store.SetStation(-1, "103", "C", 0);
  store.RemoveAllStations();
  EXPECT_EQ(store.m_settings.NumStations, 0);
  EXPECT_EQ(store.GetStationFlag(0), 0u);
  EXPECT_EQ(store.StationCount(), 1);  // the neutral line stays
}

TEST(ZevoRegNodes, NodesFollowTheSameIndexRuleAndAreAlwaysMarked) {
  CZevoReg store;
  CNodeIDInfo* n1 = store.SetNode(-1, 1, 0x0A000001, 7001);
  CNodeIDInfo* n2 = store.SetNode(-1, 2, 0x0A000002, 7002);
  EXPECT_EQ(store.NodeCount(), 2);
  EXPECT_EQ(n1->cntRodo, -1);
  EXPECT_EQ(n1->cntTSPRodoLink, -1);
  // Cleared to show the difference from stations: the identical values on the next line still mark
  // the node as modified.
  n2->bModified = FALSE;
  EXPECT_EQ(store.SetNode(1, 2, 0x0A000002, 7002), n2);
  EXPECT_TRUE(n2->bModified);
  EXPECT_EQ(store.SetNode(2, 3, 0, 0), nullptr);
  EXPECT_EQ(store.FindNodeIndexByVNode(2), 1);
  EXPECT_EQ(store.FindNodeIndexByVNode(9), -1);
  EXPECT_EQ(store.GetNodeIPAddress(0), 0x0A000001);
  EXPECT_EQ(store.GetNodePort(1), 7002);
  EXPECT_EQ(store.GetNodeVNode(5), -1);
  // The node getters answer -1 for an index past the end or below zero.
  EXPECT_EQ(store.GetNodePort(-1), -1);
  store.RemoveNode(0);
  EXPECT_EQ(store.NodeCount(), 1);
  EXPECT_EQ(store.FindNodeIndex(n2), 0);
  EXPECT_EQ(store.FindNodeIndex(n1), -1);
}

TEST(ZevoRegLookups, MapsAndRecords) {
  CZevoReg store;
  store.m_extensions["101"] = 1;
  store.m_groups["500"] = 2;
  store.m_acdGroups["600"] = 3;
  // The lookup returns the first number, 4. The second, 2, is compared with the caller's argument
  // only when the last parameter is TRUE, so 9 matches with FALSE and fails with TRUE.
  store.m_trunks["7801"] = TrunkInfo{4, 2};
  store.m_virtualGroupMembers["500"] = "101";
  EXPECT_EQ(store.FindExtension("101"), 1);
  EXPECT_EQ(store.FindExtension("102"), -1);
  EXPECT_EQ(store.FindGroup("500"), 2);
  EXPECT_EQ(store.FindACDGroup("600"), 3);
  EXPECT_EQ(store.FindTrunk("7801", 9, FALSE), 4);
  EXPECT_EQ(store.FindTrunk("7801", 9, TRUE), -1);
  EXPECT_EQ(store.FindTrunk("7801", 2, TRUE), 4);
  EXPECT_EQ(store.FindTrunk("7802", 2, FALSE), -1);
  EXPECT_EQ(store.FindVirtualGroupMember("500"), "101");
  EXPECT_EQ(store.FindVirtualGroupMember("501"), "");

  _CAPS_DEVSPECIFIC dev{};
  dev.nVNodeID = 7;
  store.m_devSpecific.push_back(dev);
  _CAPS_DEVSPECIFIC out{};
  EXPECT_TRUE(store.GetDevSpecificStruct(0, out));
  EXPECT_EQ(out.nVNodeID, 7);
  EXPECT_FALSE(store.GetDevSpecificStruct(1, out));
  // The two ends differ: an index past the end returns FALSE, but a negative one throws, so
  // callers can't rely on the return value alone.
  EXPECT_THROW(store.GetDevSpecificStruct(-1, out), std::out_of_range);
  ANNOUCEMENT ann{};
  EXPECT_EQ(store.GetNumAnnoucements(), 0);
  EXPECT_FALSE(store.GetAnnoucement(0, ann));
  EXPECT_THROW(store.GetAnnoucement(-1, ann), std::out_of_range);
}

TEST(ZevoRegAddresses, ParseIPAddressTakesEachPartModulo256) {
  // The first part lands in the top byte. 300 modulo 256 is 44, or 0x2C; missing or non-numeric
  // parts count as 0, and a fifth part is ignored.
  const std::pair<const char*, DWORD> cases[] = {
      {"192.168.1.10", 0xC0A8010A},
      {"300.1.1.1", 0x2C010101},
      {"127.0.0.1", 0x7F000001},
      {"1.2.3", 0x01020300},
      {"a.b.c.d", 0},
      {"1.2.3.4.5", 0x01020304},
      {"", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(CZevoReg::ParseIPAddress(text), value) << text;
  CZevoReg store;
  // Set beforehand so the test can see that SetIPAddress clears it.
  store.m_bNoLocalAddress = TRUE;
  store.SetIPAddress("10.0.0.5");
  EXPECT_TRUE(store.m_bLocalAddressOverride);
  EXPECT_FALSE(store.m_bNoLocalAddress);
  EXPECT_EQ(store.m_sLocalAddress, "10.0.0.5");
}

TEST(ZevoCfg, TextsLongerThanTheirFieldAreCut) {
  // Kept on the heap because the block holds thousands of station records, a lot for a stack
  // frame.
  auto block = std::make_unique<ZEVO_CFG_t>();
  // A fill that is neither zero nor used by the texts below makes a missing terminator or a write
  // past a field visible.
  std::memset(block.get(), 0x5A, sizeof *block);
  const std::string longPassword(100, '9');
  CopyTextField(block->szPassWord, longPassword.c_str());
  EXPECT_EQ(std::string(block->szPassWord), std::string(14, '9'));
  EXPECT_EQ(block->dwZuvovo, 0x5A5A5A5Au);  // the next field is untouched
  // The last row is used on purpose: sixteen characters are cut to twelve, and the check on
  // szStationName shows that nothing ran on into the names.
  CopyTextField(block->szStationID[4999], "1234567890123456");
  EXPECT_EQ(std::string(block->szStationID[4999]), "123456789012");
  EXPECT_EQ(static_cast<unsigned char>(block->szStationName[0][0]), 0x5A);
  CopyTextField(block->szCSTAUser, "GWIYWO");
  EXPECT_STREQ(block->szCSTAUser, "GWIYWO");
  // A null source gives an empty text, overwriting the fill.
  CopyTextField(block->node_id[63].szCurrencyType, nullptr);
  EXPECT_STREQ(block->node_id[63].szCurrencyType, "");
  // Pins the layout in bytes; adding a field, resizing one or changing the packing makes this
  // fail.
  EXPECT_EQ(sizeof dadi32Config, 279772u);
}

}  // namespace
}  // namespace revi3de
