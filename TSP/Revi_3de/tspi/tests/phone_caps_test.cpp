// TSPI_phoneGetDevCaps against the engine: the needed size of each kind of phone in each
// System, the fixed fields and lists of a Phase III station, the permanent IDs, the device
// classes and the device-specific record from the store or from the node record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/call_control_fixture.h"
#include "platform/tapi/tspi.h"
#include "platform/text.h"

namespace revi3de::testing {
namespace {

constexpr DWORD kPhoneDevice = 21;
// First of three consecutive IDs: SetUp registers 40, 41 and 42, so the offset from this base is
// also the index of the node the phone belongs to.
constexpr DWORD kExtDevice = 40;
constexpr DWORD kProviderID = 0x0007;

// Stands in for the record store and logs which overload was asked and with what key, so a test
// can tell a lookup by index from one by number. The record is filled even when found is false;
// only the return value reports the miss.
class CapsServices : public PumpServices {
 public:
  bool found = true;
  std::vector<std::string> lookups;  // "index 5" or "number 3001"
  bool GetDevSpecificStruct(int nStn, _CAPS_DEVSPECIFIC* record) override {
    lookups.push_back("index " + std::to_string(nStn));
    Fill(record);
    return found;
  }
  bool GetDevSpecificStruct(const char* number, _CAPS_DEVSPECIFIC* record) override {
    lookups.push_back(std::string("number ") + number);
    Fill(record);
    return found;
  }

 private:
  static void Fill(_CAPS_DEVSPECIFIC* record) {
    std::memset(record, 0, sizeof *record);
    // Deliberately unlike any switch index the tests use, so a result of 2 proves that the
    // provider replaced the store's value with the station's switch.
    record->dwDeviceRef = 0xABCD;
    std::strcpy(record->szName, "from the store");
  }
};

class PhoneCapsTest : public CallControlTest {
 protected:
  void SetUp() override {
    CallControlTest::SetUp();
    // Must follow the base SetUp, so that the recording services are the ones in place when the
    // test body runs.
    SetStartupServices(&caps_);
    ProviderStartup().dwPermanentProviderID = kProviderID;
    provider.adwDeviceIDPhone[kStation] = kPhoneDevice;
    provider.adwStationFlags[kStation] = 0;
    provider.anStn[kStation] = 5;
    std::strcpy(dadi32Config.szStationName[kStation], "Anna");
    for (DWORD j = 0; j < 3; ++j) provider.adwDeviceIDExtServicesPhone[j] = kExtDevice + j;
    // Makes switch indexes 0 to 2 valid; the tests use 3, or lower the count to 2, to step just
    // outside.
    dadi32Config.dwNumNodes = 3;
  }
  void TearDown() override {
    for (DWORD j = 0; j < 3; ++j) provider.adwDeviceIDExtServicesPhone[j] = DEVICEID_NONE;
    provider.adwDeviceIDPhone[kStation] = DEVICEID_NONE;
    provider.adwStationFlags[kStation] = 0;
    provider.anStn[kStation] = 0;
    ProviderStartup().dwPermanentProviderID = 0;
    CallControlTest::TearDown();
  }
  // A caps buffer with guard bytes behind its total size.
  struct Buffer {
    // Allocates 64 bytes more than the provider is told about. Only the fixed part, or less if the
    // total is smaller, is zeroed; everything behind it keeps 0xEE, so a field the provider leaves
    // alone reads as 0 and a write past the total shows up in GuardIntact.
    explicit Buffer(DWORD total) : bytes(total + 64, 0xEE) {
      std::memset(bytes.data(), 0, std::min<std::size_t>(total, sizeof(PHONECAPS)));
      caps()->dwTotalSize = total;
    }
    PHONECAPS* caps() { return reinterpret_cast<PHONECAPS*>(bytes.data()); }
    bool GuardIntact(DWORD total) const {
      for (std::size_t k = total; k < bytes.size(); ++k) {
        if (bytes[k] != 0xEE) return false;
      }
      return true;
    }
    // The DWORDs from an offset on (the parts follow each other unaligned).
    std::vector<DWORD> Dwords(DWORD offset, DWORD count = 249) const {
      // The default count of 249 covers buttons 0 to 248, one DWORD each.
      std::vector<DWORD> out(count);
      std::memcpy(out.data(), bytes.data() + offset, count * sizeof(DWORD));
      return out;
    }
    // The size is in bytes, two per character, and includes the terminator: "Anna" takes 10 bytes
    // and comes back as five characters. Expected strings therefore need an explicit trailing NUL.
    std::string Text(DWORD offset, DWORD size) const {
      std::u16string wide(size / 2, u'\0');
      std::memcpy(wide.data(), bytes.data() + offset, size);
      return platform::WideToAnsi(wide);
    }
    std::vector<BYTE> bytes;
  };
  CapsServices caps_;
};

// Texts: the provider info 102 bytes, "Anna" 10, the extended-services phone's name 82, the
// device classes 44, 138 (free neutral) or 154 (assigned neutral).
TEST_F(PhoneCapsTest, TheNeededSizeOfEachKindOfPhoneInEachSystem) {
  // Each needed size is written as texts plus the rest. For a Phase III station the texts are 102
  // + 10 + 44 = 156, and 3248 is the fixed 196, three button lists of 249 DWORDs (2988) and two
  // data lists of 32 bytes. Without button lists 196 + 64 = 260 remain. The last 652 is the
  // device-specific record, which here appears in Systems 3 and 5 but not for a free neutral
  // station.
  struct Case {
    const char* name;
    DWORD system;
    DWORD device;
    DWORD flags;
    DWORD needed;
  } cases[] = {
      {"Phase III station, System 2", 2, kPhoneDevice, 0, 156 + 3248},
      {"Phase III station, System 3", 3, kPhoneDevice, 0, 156 + 3248 + 652},
      {"Phase III station, System 5", 5, kPhoneDevice, 0, 156 + 3248 + 652},
      {"free neutral station, System 3", 3, kPhoneDevice, STATIONFLAG_NEUTRAL, 250 + 3248},
      {"assigned neutral station, System 3", 3, kPhoneDevice, STATIONFLAG_NEUTRAL_ASSIGNED,
       266 + 3248 + 652},
      {"assigned neutral station, System 2", 2, kPhoneDevice, STATIONFLAG_NEUTRAL_ASSIGNED,
       266 + 3248},
      {"Phase II station, System 1", 1, kPhoneDevice, 0, 156 + 260},
      {"Phase II station, System 4", 4, kPhoneDevice, 0, 156 + 260},
      {"extended services, System 2", 2, kExtDevice, 0, 228 + 196},
      {"extended services, System 3", 3, kExtDevice, 0, 228 + 196 + 652},
      {"extended services, System 4", 4, kExtDevice, 0, 228 + 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dadi32Config.dwSystem = c.system;
    provider.adwStationFlags[kStation] = c.flags;
    // The fixed part alone, one byte short, an exact fit and spare room. The needed size must be
    // the same in all four, since an application uses it to allocate the buffer for its second
    // call.
    for (DWORD total : {196u, c.needed - 1, c.needed, c.needed + 100}) {
      SCOPED_TRACE(total);
      Buffer b(total);
      ASSERT_EQ(0, TSPI_phoneGetDevCaps(c.device, TAPI_VERSION2_2, 0, b.caps()));
      EXPECT_TRUE(b.GuardIntact(total));
      EXPECT_EQ(b.caps()->dwNeededSize, c.needed);
      EXPECT_LE(b.caps()->dwUsedSize, total);
      if (total >= c.needed) {
        EXPECT_EQ(b.caps()->dwUsedSize, c.needed);
        EXPECT_NE(b.caps()->dwDeviceClassesSize, 0u);
      }
      // With no room behind the fixed part, the texts are left out and their size stays 0, yet the
      // call still succeeds.
      if (total == 196) {
        EXPECT_EQ(b.caps()->dwUsedSize, 196u);
        EXPECT_EQ(b.caps()->dwProviderInfoSize, 0u);
      }
    }
  }
}

TEST_F(PhoneCapsTest, APhaseThreeStationAdvertisesItsFeaturesAndLists) {
  Buffer b(8000);
  ASSERT_EQ(0, TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, b.caps()));
  const PHONECAPS* c = b.caps();
  EXPECT_EQ(c->dwStringFormat, STRINGFORMAT_ASCII);
  EXPECT_EQ(c->dwPermanentPhoneID >> 16, kProviderID);
  EXPECT_EQ(c->dwPermanentPhoneID & 0xFFFF, PermanentPhoneIdFactory(kStation));
  // This and the following masks are pinned as literal values, so a change to any advertised bit
  // fails here.
  EXPECT_EQ(c->dwPhoneStates, 0x6FFE66u);
  EXPECT_EQ(c->dwHookSwitchDevs, 7u);
  EXPECT_EQ(c->dwVolumeFlags, 7u);
  EXPECT_EQ(c->dwGainFlags, 7u);
  EXPECT_EQ(c->dwHandsetHookSwitchModes, 0x1Du);
  EXPECT_EQ(c->dwSpeakerHookSwitchModes, 0x1Fu);
  EXPECT_EQ(c->dwSettableHandsetHookSwitchModes, 0xCu);
  EXPECT_EQ(c->dwSettableSpeakerHookSwitchModes, 0xFu);
  EXPECT_EQ(c->dwMonitoredHeadsetHookSwitchModes, 0x1Du);
  EXPECT_EQ(c->dwDisplayNumRows, 1u);
  EXPECT_EQ(c->dwDisplayNumColumns, 24u);
  EXPECT_EQ(c->dwNumButtonLamps, 249u);
  EXPECT_EQ(c->dwPhoneFeatures, 0xEFFB9FFu);
  EXPECT_EQ(c->dwNumSetData, 8u);
  EXPECT_EQ(c->dwDevSpecificSize, 0u);  // System 2 has none
  EXPECT_EQ(b.Text(c->dwProviderInfoOffset, c->dwProviderInfoSize),
            std::string("Vuzize TAPI 410/460 V2.0 TAPI 2.2 Service Provider") + '\0');
  EXPECT_EQ(b.Text(c->dwPhoneNameOffset, c->dwPhoneNameSize), std::string("Anna") + '\0');
  EXPECT_EQ(b.Text(c->dwDeviceClassesOffset, c->dwDeviceClassesSize),
            std::string("tapi/line\0tapi/phone\0\0", 22));
  // The parts in their order behind the fixed part.
  EXPECT_EQ(c->dwProviderInfoOffset, 196u);
  EXPECT_LT(c->dwLampModesOffset, c->dwButtonModesOffset);
  EXPECT_LT(c->dwButtonFunctionsOffset, c->dwSetDataOffset);
  EXPECT_LT(c->dwGetDataOffset, c->dwDeviceClassesOffset);

  const std::vector<DWORD> lamps = b.Dwords(c->dwLampModesOffset);
  const std::vector<DWORD> modes = b.Dwords(c->dwButtonModesOffset);
  const std::vector<DWORD> functions = b.Dwords(c->dwButtonFunctionsOffset);
  const std::vector<DWORD> setData = b.Dwords(c->dwSetDataOffset, 8);
  // Samples both ends of each run of buttons: 0 to 12, then 13 and 14 with a function of their
  // own, 15 to 17, and 18 to 248. A shifted boundary changes at least one of these rows.
  struct Entry {
    DWORD button, lamp, mode, function;
  } entries[] = {
      {0, 1, 8, 0},        {12, 1, 8, 0},        {13, 1, 0x10, 0x13}, {14, 1, 0x10, 0x14},
      {15, 1, 0x20, 0},    {17, 1, 0x20, 0},     {18, 0x2E, 1, 0},    {248, 0x2E, 1, 0},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(lamps[e.button], e.lamp) << e.button;
    EXPECT_EQ(modes[e.button], e.mode) << e.button;
    EXPECT_EQ(functions[e.button], e.function) << e.button;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(setData[k], 256u);

  // An open phone's buttons as the switch reported them.
  OpenPhone();
  // Set after OpenPhone, because the values must go into the structure of the phone that is now
  // open.
  phone_->Buttons[20].dwButtonMode = PHONEBUTTONMODE_FEATURE;
  phone_->Buttons[20].dwButtonFunction = 0x40000005;
  Buffer open(8000);
  ASSERT_EQ(0, TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, open.caps()));
  EXPECT_EQ(open.Dwords(open.caps()->dwButtonModesOffset)[20], PHONEBUTTONMODE_FEATURE);
  // The stored 0x40000005 is reported as 5, so the high bit does not reach the application.
  EXPECT_EQ(open.Dwords(open.caps()->dwButtonFunctionsOffset)[20], 5u);
  // The neighbouring button was not changed and still reports the dummy mode, so the feature mode
  // belongs to button 20 alone.
  EXPECT_EQ(open.Dwords(open.caps()->dwButtonModesOffset)[21], PHONEBUTTONMODE_DUMMY);
}

TEST_F(PhoneCapsTest, APhaseTwoStationHasOnlyDisplayAndData) {
  dadi32Config.dwSystem = 4;
  Buffer b(1000);
  ASSERT_EQ(0, TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, b.caps()));
  const PHONECAPS* c = b.caps();
  EXPECT_EQ(c->dwPhoneFeatures, 0x18006u);
  EXPECT_EQ(c->dwPhoneStates, 0x200026u);
  EXPECT_EQ(c->dwHookSwitchDevs, 0u);
  EXPECT_EQ(c->dwNumButtonLamps, 0u);
  EXPECT_EQ(c->dwLampModesSize, 0u);
  // Eight DWORDs for each data list; these 64 bytes are all that a Phase II station adds to the
  // fixed part and the texts.
  EXPECT_EQ(c->dwSetDataSize, 32u);
  EXPECT_EQ(c->dwGetDataSize, 32u);
  EXPECT_EQ(c->dwUsedSize, 156u + 260u);
}

TEST_F(PhoneCapsTest, TheDeviceSpecificRecordOfAStationComesFromTheStore) {
  // The record is only part of the answer in some Systems; in System 3 a station has one.
  dadi32Config.dwSystem = 3;
  provider.adwSwitchID[kStation] = 2;
  // MAX_STATIONS as the store index means the station has none, which switches the lookup to its
  // number. An assigned neutral station is looked up by number even though its index 5 is valid.
  struct Case {
    const char* name;
    DWORD flags;
    DWORD storeIndex;
    bool found;
    LONG result;
    std::string lookup;
  } cases[] = {
      {"by store index", 0, 5, true, 0, "index 5"},
      {"by number without a store index", 0, MAX_STATIONS, true, 0, "number 3001"},
      {"assigned neutral by number", STATIONFLAG_NEUTRAL_ASSIGNED, 5, true, 0, "number 3001"},
      {"store index not found", 0, 5, false, PHONEERR_OPERATIONFAILED, "index 5"},
      {"number not found", 0, MAX_STATIONS, false, PHONEERR_OPERATIONFAILED, "number 3001"},
      {"assigned neutral not found", STATIONFLAG_NEUTRAL_ASSIGNED, 5, false,
       PHONEERR_OPERATIONFAILED, "number 3001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caps_.lookups.clear();
    caps_.found = c.found;
    provider.adwStationFlags[kStation] = c.flags;
    provider.anStn[kStation] = c.storeIndex;
    Buffer b(8000);
    EXPECT_EQ(c.result, TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, b.caps()));
    // Exactly one lookup is expected, so a miss by index must not be followed by a second try by
    // number. The miss fails the whole call instead of leaving the record out.
    EXPECT_EQ(caps_.lookups, std::vector<std::string>{c.lookup});
    if (c.result != 0) continue;
    ASSERT_EQ(b.caps()->dwDevSpecificSize, 652u);
    _CAPS_DEVSPECIFIC record;
    std::memcpy(&record, b.bytes.data() + b.caps()->dwDevSpecificOffset, sizeof record);
    EXPECT_EQ(record.dwDeviceRef, 2u);  // the station's switch
    EXPECT_STREQ(record.szName, "from the store");
  }
  // A switch index beyond the nodes refuses the record, but only when it would fit.
  caps_.found = true;
  // With three nodes the valid indexes are 0 to 2, so 3 is the first one outside.
  provider.adwSwitchID[kStation] = 3;
  Buffer small(196);
  EXPECT_EQ(0, TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, small.caps()));
  Buffer b(8000);
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, b.caps()));
}

TEST_F(PhoneCapsTest, ExtendedServicesPhonesHaveTheirSwitchInTheirIDAndTheNodeRecord) {
  dadi32Config.dwSystem = 3;
  ZEVO_NODE_ID_t& node = dadi32Config.node_id[2];
  node.nVNodeID = 17;
  node.dwIPAddress = 0xC0A80A05;
  std::strcpy(node.szBoxName, "Box-2");
  std::strcpy(node.szCountryCode, "49");
  std::strcpy(node.szLocalAreaCode, "89");
  std::strcpy(node.szPBXNumber, "1234");
  node.bLCRFlag = 1;
  std::strcpy(node.szCurrencyType, "EUR");
  for (DWORD j : {0u, 2u}) {
    Buffer b(2000);
    ASSERT_EQ(0, TSPI_phoneGetDevCaps(kExtDevice + j, TAPI_VERSION2_2, 0, b.caps()));
    // The low word counts down from 0xFFFF by switch index, so index 2 gives 0x0007FFFD.
    EXPECT_EQ(b.caps()->dwPermanentPhoneID, (kProviderID << 16) | (0xFFFF - j));
    EXPECT_EQ(b.caps()->dwPhoneStates, 0x200006u);
    EXPECT_EQ(b.caps()->dwPhoneFeatures, 0u);
    EXPECT_EQ(b.Text(b.caps()->dwPhoneNameOffset, b.caps()->dwPhoneNameSize),
              std::string("Derur CTI TAPI 3P Extended Service Phone") + '\0');
    ASSERT_EQ(b.caps()->dwDevSpecificSize, 652u);
    // Only node 2 was filled above, so the contents are compared for that phone alone; index 0
    // serves the ID and size checks.
    if (j != 2) continue;
    _CAPS_DEVSPECIFIC r;
    std::memcpy(&r, b.bytes.data() + b.caps()->dwDevSpecificOffset, sizeof r);
    EXPECT_EQ(r.dwDeviceRef, 2u);
    EXPECT_EQ(r.nVNodeID, 17);
    EXPECT_STREQ(r.szName, "Box-2");
    EXPECT_STREQ(r.szIP, "192.168.10.5");
    EXPECT_STREQ(r.szCountryCode, "49");
    EXPECT_STREQ(r.szLocalAreaCode, "89");
    EXPECT_STREQ(r.szPBXNumber, "1234");
    EXPECT_STREQ(r.szExtensionId, "");
    EXPECT_EQ(r.bLCRFlag, 1u);
    EXPECT_STREQ(r.szCurrencyType, "EUR");
  }
  // A switch beyond the node count has no record to give.
  dadi32Config.dwNumNodes = 2;
  Buffer b(2000);
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneGetDevCaps(kExtDevice + 2, TAPI_VERSION2_2, 0, b.caps()));
}

TEST_F(PhoneCapsTest, UnknownDevicesAndBuffersSmallerThanTheFixedPartAreRefused) {
  // One byte less than the fixed part. The needed size stays at the 0 the buffer was created with,
  // so this refusal does not tell the caller how much to allocate.
  Buffer b(195);
  EXPECT_EQ(PHONEERR_STRUCTURETOOSMALL,
            TSPI_phoneGetDevCaps(kPhoneDevice, TAPI_VERSION2_2, 0, b.caps()));
  EXPECT_TRUE(b.GuardIntact(195));
  EXPECT_EQ(b.caps()->dwNeededSize, 0u);
  Buffer c(2000);
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, TSPI_phoneGetDevCaps(999, TAPI_VERSION2_2, 0, c.caps()));
  // DEVICEID_NONE is what TearDown stores in unused slots, so a plain comparison with the device
  // tables could match an empty entry; the call must refuse it like an unknown ID.
  EXPECT_EQ(PHONEERR_OPERATIONFAILED,
            TSPI_phoneGetDevCaps(DEVICEID_NONE, TAPI_VERSION2_2, 0, c.caps()));
}

}  // namespace
}  // namespace revi3de::testing
