// The entry points against a "tapi32.dll" of fakes: the installation check and its presets, the
// device-to-station lookups and their refusals, the device configuration record and the
// recorded hand-over target.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/tuispi.h"
#include "controls/dlg_enter_ip.h"
#include "platform/modules.h"

namespace revi3de_ui::testing {
namespace {

// Drives the UI module's entry points in-process, with their TAPI calls answered by the fakes
// below. The fakes read these two variables on each call, so a test changes the provider list or
// the address of a device by assignment, without registering again. The fixture resets both before
// each test and puts a matching station into the store. Windows are closed from a timer, because
// an entry point that opens one does not return until it is closed.
std::vector<std::string> g_providers;
std::string g_address;

// Follows TAPI's variable-size convention: header, then the entry array, then the file names, with
// offsets counted from the start of the structure. For the single name "Revi_3de.tsp" that is 24 +
// 12 + 13 = 49 bytes, and the name starts at offset 36.
LONG FakeGetProviderList(DWORD, LPLINEPROVIDERLIST list) {
  DWORD needed = sizeof(LINEPROVIDERLIST) + g_providers.size() * sizeof(LINEPROVIDERENTRY);
  for (const auto& p : g_providers) needed += static_cast<DWORD>(p.size() + 1);
  list->dwNeededSize = needed;
  list->dwNumProviders = 0;
  // A buffer that is too small is still a success with zero providers; the caller has to compare
  // dwNeededSize with dwTotalSize and call again with more room.
  if (list->dwTotalSize < needed) return 0;
  auto* bytes = reinterpret_cast<char*>(list);
  list->dwNumProviders = static_cast<DWORD>(g_providers.size());
  list->dwProviderListOffset = sizeof(LINEPROVIDERLIST);
  list->dwProviderListSize = static_cast<DWORD>(g_providers.size() * sizeof(LINEPROVIDERENTRY));
  DWORD text = list->dwProviderListOffset + list->dwProviderListSize;
  for (size_t i = 0; i < g_providers.size(); ++i) {
    LINEPROVIDERENTRY entry{static_cast<DWORD>(i + 1), static_cast<DWORD>(g_providers[i].size() + 1), text};
    std::memcpy(bytes + list->dwProviderListOffset + i * sizeof entry, &entry, sizeof entry);
    std::memcpy(bytes + text, g_providers[i].c_str(), g_providers[i].size() + 1);
    text += entry.dwProviderFilenameSize;
  }
  list->dwUsedSize = needed;
  return 0;
}
LONG FakeLineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK, LPCSTR, DWORD* devices) {
  *app = reinterpret_cast<HLINEAPP>(1);
  *devices = 1;
  return 0;
}
LONG FakeLineShutdown(HLINEAPP) { return 0; }
LONG FakeNegotiate(HLINEAPP, DWORD, DWORD, DWORD, LPDWORD version, LPVOID) {
  *version = TAPI_VERSION2_2;
  return 0;
}
LONG FakeDevCaps(HLINEAPP, DWORD, DWORD, DWORD, LPLINEDEVCAPS caps) {
  caps->dwPermanentLineID = 0x00030002;  // the low half is no station index
  return 0;
}
// Each line device has the address in g_address. With too little room only dwNeededSize is filled
// in and the result is still 0, so the caller has to retry with a larger block.
LONG FakeAddressCaps(HLINEAPP, DWORD, DWORD, DWORD, DWORD, LPLINEADDRESSCAPS caps) {
  const DWORD needed = sizeof(LINEADDRESSCAPS) + static_cast<DWORD>(g_address.size() + 1);
  caps->dwNeededSize = needed;
  if (caps->dwTotalSize < needed) return 0;
  caps->dwAddressOffset = sizeof(LINEADDRESSCAPS);
  caps->dwAddressSize = static_cast<DWORD>(g_address.size() + 1);
  std::memcpy(reinterpret_cast<char*>(caps) + caps->dwAddressOffset, g_address.c_str(),
              g_address.size() + 1);
  return 0;
}
LONG FakePhoneInitialize(HPHONEAPP* app, HINSTANCE, PHONECALLBACK, LPCSTR, DWORD* devices) {
  *app = reinterpret_cast<HPHONEAPP>(1);
  *devices = 1;
  return 0;
}
LONG FakePhoneNegotiate(HPHONEAPP, DWORD, DWORD, DWORD, LPDWORD version, LPVOID) {
  *version = TAPI_VERSION2_2;
  return 0;
}
LONG FakePhoneOpen(HPHONEAPP, DWORD, HPHONE* phone, DWORD, DWORD, DWORD_PTR, DWORD) {
  *phone = reinterpret_cast<HPHONE>(1);
  return 0;
}
// Ties the phone to a line: the answer is the binary line device ID 7 in the 4 bytes behind the
// 24-byte header, so 28 bytes are needed. The requested device class is ignored.
LONG FakePhoneGetID(HPHONE, LPVARSTRING id, LPCSTR) {
  id->dwNeededSize = sizeof(VARSTRING) + 4;
  if (id->dwTotalSize < id->dwNeededSize) return 0;
  id->dwStringOffset = sizeof(VARSTRING);
  id->dwStringSize = 4;
  const DWORD line = 7;
  std::memcpy(reinterpret_cast<char*>(id) + id->dwStringOffset, &line, 4);
  return 0;
}
LONG FakePhoneClose(HPHONE) { return 0; }
LONG FakePhoneShutdown(HPHONEAPP) { return 0; }

// The cast drops the signature, so the compiler no longer checks a fake against the type it is
// called through; its parameters and calling convention must match the TAPI function by hand.
template <typename F>
platform::ModuleExport Entry(const char* name, F* function) {
  return {name, reinterpret_cast<FARPROC>(function)};
}

// Without the provider list the module still loads but lacks that one export, which is a different
// failure from a missing module. Registering again while the fixture's module is in place has to
// replace it; the installation check relies on that.
void RegisterFakeTapi(bool withProviderList = true) {
  std::vector<platform::ModuleExport> exports = {
      Entry("lineInitialize", &FakeLineInitialize), Entry("lineShutdown", &FakeLineShutdown),
      Entry("lineNegotiateAPIVersion", &FakeNegotiate), Entry("lineGetDevCaps", &FakeDevCaps),
      Entry("lineGetAddressCaps", &FakeAddressCaps), Entry("phoneInitialize", &FakePhoneInitialize),
      Entry("phoneNegotiateAPIVersion", &FakePhoneNegotiate), Entry("phoneOpen", &FakePhoneOpen),
      Entry("phoneGetID", &FakePhoneGetID), Entry("phoneClose", &FakePhoneClose),
      Entry("phoneShutdown", &FakePhoneShutdown)};
  if (withProviderList) exports.push_back(Entry("lineGetProviderList", &FakeGetProviderList));
  platform::RegisterBuiltinModule("tapi32.dll", exports);
}

LONG Callback(DWORD_PTR, DWORD, LPVOID, DWORD) { return 0; }

// Closes every modal window that opens and names what it was.
class Modals {
 public:
  // A zero interval fires whenever an event loop runs, including the nested loop of a modal
  // window. The object must therefore exist before the entry point is called, or the call would
  // block on the first window.
  Modals() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      seen.push_back(dynamic_cast<CDlgEnterIP*>(modal) != nullptr   ? "address"
                     : dynamic_cast<CMainSheet*>(modal) != nullptr  ? "sheet"
                     : dynamic_cast<CDlgMain0L*>(modal) != nullptr ? "single dialog"
                                                                    : "other");
      // Rejecting ends the window's own loop and lets the entry point go on. The cast is
      // unchecked, so every modal window reached here must be a QDialog.
      static_cast<QDialog*>(modal)->reject();
    });
    timer_.start();
  }
  std::vector<std::string> seen;

 private:
  QTimer timer_;
};

class EntryPointsTest : public DatabasePagesTest {
 protected:
  void SetUp() override {
    DatabasePagesTest::SetUp();
    RegisterFakeTapi();
    g_providers.clear();
    g_address = "3101";
    store_->SetStation(-1, "3101", "Anna", 0);
    store_->m_bLoaded = TRUE;
    store_->m_bNoLocalAddress = FALSE;
    SetEntrySettings(settings_.get());
  }
  void TearDown() override {
    // The entry points hold a plain pointer to the fixture's settings, so it is taken back before
    // the base class tears down.
    SetEntrySettings(nullptr);
    platform::UnregisterBuiltinModule("tapi32.dll");
    DatabasePagesTest::TearDown();
  }
};

TEST_F(EntryPointsTest, TheInstallationCheckFindsTheProviderByItsFileName) {
  struct Case {
    std::vector<std::string> providers;
    LONG result;
  };
  // The match ignores case and any directory, and need not be the first entry, but the whole file
  // name has to agree: ".tspx" is another file, and a trailing backslash leaves no file name at
  // all.
  const Case cases[] = {
      {{}, 0},
      {{"unimdm.tsp", "C:\\WINDOWS\\SYSTEM32\\REVI_3DE.TSP"}, LINEERR_NOMULTIPLEINSTANCE},
      {{"revi_3de.tsp"}, LINEERR_NOMULTIPLEINSTANCE},
      {{"Revi_3de.tspx", "Revi_3de.tsp\\"}, 0},
      {{""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.providers.empty() ? "(none)" : c.providers.back());
    g_providers = c.providers;
    EXPECT_EQ(ProviderInstall("Revi_3de.tsp"), c.result);
  }
  RegisterFakeTapi(false);
  EXPECT_EQ(ProviderInstall("Revi_3de.tsp"), LINEERR_OPERATIONFAILED);
  platform::UnregisterBuiltinModule("tapi32.dll");
  EXPECT_EQ(ProviderInstall("Revi_3de.tsp"), LINEERR_OPERATIONFAILED);
}

// The first installation presets the system by the edition; "UILevel" 2 and a "MasterCmd" keep
// the sheet away, a refused installation shows nothing.
TEST_F(EntryPointsTest, TheFirstInstallationPresetsAndShowsTheSheet) {
  struct Case {
    const char* modus;  // null: none
    const char* masterCmd;
    DWORD uiLevel;
    bool installed;
    DWORD system, derurMille;
    bool sheet;
  };
  // "Alone" and "alone" give different presets because the edition is compared with its case. The
  // "run" row shows that the presets are applied even when the sheet is kept away; the values in
  // the installed row are not compared.
  const Case cases[] = {
      {"Alone", "", 0, false, 2, 4, true},     {"alone", "", 0, false, 3, 2, true},
      {"Omnira", "", 2, false, 3, 0, false},  {nullptr, "", 1, false, 3, 2, true},
      {"Quarra", "run", 0, false, 3, 2, false}, {"Alone", "", 0, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modus != nullptr ? c.modus : "(none)");
    SetProviderText("MasterCmd", c.masterCmd);
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    if (c.modus != nullptr) {
      RegSetValueExA(key, "Modus", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.modus),
                     static_cast<DWORD>(std::strlen(c.modus) + 1));
    } else {
      // The registry value outlives a row, so the row without an edition has to remove what the
      // row before it wrote.
      RegDeleteValueA(key, "Modus");
    }
    RegSetValueExA(key, "UILevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.uiLevel), 4);
    RegCloseKey(key);
    g_providers = c.installed ? std::vector<std::string>{"Revi_3de.tsp"} : std::vector<std::string>{};
    // Cleared so that a preset found afterwards comes from this row's installation and not from
    // the previous one.
    Stored().System = 0;
    Stored().DerurMille = 0;
    Modals modals;
    EXPECT_EQ(ProviderInstallEntry(&Callback, nullptr, 9),
              c.installed ? LINEERR_NOMULTIPLEINSTANCE : 0);
    if (!c.installed) {
      EXPECT_EQ(Stored().System, c.system);
      EXPECT_EQ(Stored().DerurMille, c.derurMille);
      EXPECT_EQ(Stored().Port, 9u);
    }
    // This machine has no address of its own beside the loopback: the sheet asks for it first.
    EXPECT_EQ(!modals.seen.empty(), c.sheet);
    // Checked outside the condition above: the hand-over target is recorded for a refused
    // installation too.
    EXPECT_EQ(store_->m_dwUIObjectType, TUISPIDLL_OBJECT_PROVIDERID);
    EXPECT_EQ(store_->m_dwUIObjectID, 9u);
  }
  // A "MasterCmd" does not keep the sheet away from the provider's configuration.
  SetProviderText("MasterCmd", "run");
  Modals modals;
  EXPECT_EQ(ProviderConfig(&Callback, nullptr, 9), 0);
  EXPECT_FALSE(modals.seen.empty());
}

// A line or phone whose address no station has: the hint and the refusal. The line's station
// is found by its address, not by its permanent line ID.
TEST_F(EntryPointsTest, ADeviceWithoutAStationGetsTheHint) {
  // The fakes still succeed with this address, so the refusals come from the station lookup and
  // not from a failing TAPI call.
  g_address = "9999";
  boxes_->shown.clear();
  EXPECT_EQ(LineConfigDialog(&Callback, 7, nullptr, nullptr), LINEERR_OPERATIONUNAVAIL);
  EXPECT_EQ(PhoneConfigDialog(&Callback, 8, nullptr, nullptr), PHONEERR_OPERATIONUNAVAIL);
  EXPECT_EQ(store_->m_dwUIObjectType, TUISPIDLL_OBJECT_PHONEID);
  EXPECT_EQ(store_->m_dwUIObjectID, 8u);
  ASSERT_EQ(boxes_->shown.size(), 2u);
  EXPECT_TRUE(boxes_->shown[0].text.startsWith("No user admin. data available"));
  g_address = "3101";
  Modals modals;
  EXPECT_EQ(PhoneConfigDialog(&Callback, 8, nullptr, nullptr), 0);
  EXPECT_EQ(modals.seen, (std::vector<std::string>{"sheet"}));
}

// The device configuration record: its sizes and classes, and the answer's room.
TEST_F(EntryPointsTest, TheDeviceConfigurationRecordIsCheckedAndAnswered) {
  // Two layouts are accepted: 54 octets with the name at 13, and 48 octets with the name at 7 for
  // numbers of up to six digits. Both leave 41 octets from the name on. The buffer has 60 so that
  // the row with size 55 stays inside it.
  unsigned char record[60] = {};
  std::memcpy(record, "3101", 5);
  std::memcpy(record + 13, "Anna Berg", 10);
  unsigned char shortRecord[48] = {};
  std::memcpy(shortRecord, "12", 3);
  std::memcpy(shortRecord + 7, "Kurz", 5);
  struct Case {
    const char16_t* deviceClass;
    const void* in;
    DWORD size;
    DWORD outSize;
    LONG result;
    const char* name;  // the single-line name afterwards; null: unchanged
  };
  // Sizes 53 and 55 enclose the valid 54, and a null device class is accepted. The last row has
  // room for the 24-byte VARSTRING header alone, which is still a success.
  const Case cases[] = {
      {u"tapi/line", record, 53, 100, LINEERR_INVALPARAM, nullptr},
      {u"tapi/line", record, 55, 100, LINEERR_INVALPARAM, nullptr},
      {u"tapi/line", nullptr, 54, 100, LINEERR_INVALPARAM, nullptr},
      {u"tapi/line/neutral/free", record, 54, 100, LINEERR_INVALDEVICECLASS, nullptr},
      {nullptr, record, 54, 100, 0, "Anna Berg"},
      {u"tapi/phone", shortRecord, 48, 100, 0, "Kurz"},
      {u"tapi/line", record, 54, 24, 0, "Anna Berg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.outSize));
    // A marker that no record contains, so a refused call can be seen to have left the name alone.
    store_->m_sOLMStationName = "vorher";
    std::vector<unsigned char> out(c.outSize);
    auto* varstring = reinterpret_cast<VARSTRING*>(out.data());
    varstring->dwTotalSize = c.outSize;
    Modals modals;
    EXPECT_EQ(LineConfigDialogEdit(&Callback, 7, nullptr, c.deviceClass, const_cast<void*>(c.in),
                                   c.size, varstring),
              c.result);
    EXPECT_EQ(store_->m_sOLMStationName, c.name != nullptr ? c.name : "vorher");
    EXPECT_EQ(modals.seen.size(), c.result == 0 ? 1u : 0u);
    if (c.result != 0) continue;
    // The answer has the long layout even for the 48-octet record: 24 for the header plus 54. That
    // is why "Kurz", read at offset 7, is found at offset 13 below.
    EXPECT_EQ(varstring->dwNeededSize, 78u);
    // Too little room is reported through the sizes, not through the result: 78 needed, 0 used.
    if (c.outSize < 78) {
      EXPECT_EQ(varstring->dwUsedSize, 0u);
      continue;
    }
    EXPECT_EQ(varstring->dwUsedSize, 78u);
    EXPECT_EQ(varstring->dwStringFormat, STRINGFORMAT_BINARY);
    EXPECT_EQ(varstring->dwStringOffset, 24u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 24 + 13), c.name);
  }
}

TEST_F(EntryPointsTest, EachEntryPointRecordsItsHandOverTarget) {
  EXPECT_EQ(ProviderGenericDialog(&Callback, reinterpret_cast<HTAPIDIALOGINSTANCE>(0x123456789ULL),
                                  nullptr, 0, nullptr),
            0);
  EXPECT_EQ(store_->m_lpfnUIDLLCallback, &Callback);
  // The target ID is a DWORD, so of the 64-bit dialog instance 0x123456789 only the low 32 bits
  // remain.
  EXPECT_EQ(store_->m_dwUIObjectID, 0x23456789u);
  EXPECT_EQ(store_->m_dwUIObjectType, TUISPIDLL_OBJECT_DIALOGINSTANCE);
  EXPECT_EQ(ProviderGenericDialogData(nullptr, nullptr, 0), 0);
  // Removal leaves the recorded target as it was, although it is given a callback and a provider
  // ID; the type checked next is still that of the generic dialog.
  EXPECT_EQ(ProviderRemove(&Callback, nullptr, 1), 0);
  EXPECT_EQ(store_->m_dwUIObjectType, TUISPIDLL_OBJECT_DIALOGINSTANCE);
}

}  // namespace
}  // namespace revi3de_ui::testing
