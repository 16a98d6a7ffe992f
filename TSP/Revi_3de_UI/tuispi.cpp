/*
 * Carries out the provider's configuration calls for TAPI: the check and presets at installation,
 * the configuration sheet, and the line and phone dialogs. Apart from the removal and the generic
 * dialog data, an entry point first runs EnterUi, which sets UI mode and gives the store its
 * callback. The line and phone dialogs then ask tapi32.dll for the device's address, look it up
 * among the stations and open the UI there through ShowUi. The settings they share come from
 * Settings(), and the TAPI library is let go before a configuration dialog opens.
 */
#include "TSP/Revi_3de_UI/tuispi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/debug_output.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/ui_app.h"

namespace revi3de_ui {
namespace {

// Not owned: whoever sets it keeps the object alive while entry points run. Null means the shared
// CSettings instance.
CSettings* g_entrySettings = nullptr;

CSettings& Settings() {
  return g_entrySettings != nullptr ? *g_entrySettings : CSettings::Instance();
}

void Trace(const std::string& text) { OutputDebugStringA(text.c_str()); }

void TraceFailure(const char* where, int n) {
  Trace(std::string("Revi_3de_UI: ERROR,") + where + "," + std::to_string(n) + "\n");
}

// Pads to eight digits, but a wider value prints in full; the buffer has room for the 16 digits of
// 64 bits and the NUL.
std::string Hex(DWORD_PTR value) {
  char text[24];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
  return text;
}

// Every entry point: UI mode first, then where a save hands the configuration block to.
void EnterUi(TUISPIDLLCALLBACK callback, DWORD_PTR objectID, DWORD objectType) {
  revi3de::g_bInUI = true;
  Settings().Store()->SetUICallback(callback, objectID, objectType);
}

// "tapi32.dll", loaded for one entry point and freed before its UI shows.
class CTapiLibrary {
 public:
  // A failed load leaves m_module null, which Loaded, Get and Free all allow for.
  CTapiLibrary() : m_module(LoadLibraryA("tapi32.dll")) {}
  ~CTapiLibrary() { Free(); }
  // A copy would free the same module handle a second time, so there is none.
  CTapiLibrary(const CTapiLibrary&) = delete;
  CTapiLibrary& operator=(const CTapiLibrary&) = delete;

  bool Loaded() const { return m_module != nullptr; }
  // Gives null both for a library that isn't loaded and for a name it doesn't export, so one test
  // covers both. The pointers must not be called after Free, when the code behind them may be
  // gone.
  template <typename Proc>
  Proc Get(const char* name) const {
    return m_module == nullptr ? nullptr : reinterpret_cast<Proc>(GetProcAddress(m_module, name));
  }
  void Free() {
    if (m_module != nullptr) FreeLibrary(m_module);
    // Clearing the handle lets the destructor run after an explicit Free without releasing the
    // library twice.
    m_module = nullptr;
  }

 private:
  HMODULE m_module;
};

// The application handles of the entry points take no message.
void IgnoreLineMessage(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
void IgnorePhoneMessage(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// The provider file name of an entry: after its last backslash, within the list's bytes.
std::string EntryFileName(const LINEPROVIDERLIST* list, const LINEPROVIDERENTRY& entry) {
  const DWORD total = list->dwTotalSize;
  // An offset outside the list gives an empty name, which SameNameIgnoringCase never matches. The
  // test also keeps the subtraction below from wrapping.
  if (entry.dwProviderFilenameOffset >= total) return {};
  // With a total of 200, an offset of 190 and a stated size of 30, only 10 bytes are read. strnlen
  // then ends the name at a NUL if one comes sooner.
  const DWORD size = std::min(entry.dwProviderFilenameSize, total - entry.dwProviderFilenameOffset);
  const char* text = reinterpret_cast<const char*>(list) + entry.dwProviderFilenameOffset;
  std::string name(text, strnlen(text, size));
  const size_t slash = name.rfind('\\');
  // "C:\Windows\Revi_3de.tsp" gives "Revi_3de.tsp"; a bare file name is taken whole.
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  // Both names are compared as wide text so that case folding also covers letters outside ASCII.
  return !a.empty() && platform::FoldCase(platform::AnsiToWide(a)) ==
                           platform::FoldCase(platform::AnsiToWide(b));
}

// Whether the process can show the UI: the Qt application exists or can be made. Without a
// display the entry point that asked fails, traced, and the process that called it lives on.
bool UiAvailable(const char* where) {
  if (ui::EnsureApplication()) return true;
  Trace(std::string("Revi_3de_UI: ") + where + ": no display to show the configuration on\n");
  return false;
}

// Shows the UI for station n: the single dialog in the registry-only variant, else the sheet,
// on the preset line for the line and phone dialogs. False when it could not be shown (no
// display); the dialog's result is not used.
bool ShowUi(const char* where, HWND hwndOwner, int n, bool presetLine) {
  // Comes before either dialog is constructed, since Qt widgets can't exist without the
  // application object.
  if (!UiAvailable(where)) return false;
  CSettings& settings = Settings();
  // This variant always works on station n, so presetLine makes no difference to it.
  if (CGenFuncs::IsRegistryVariant()) {
    CDlgMain0L dialog(WidgetOfHwnd(hwndOwner), &settings);
    dialog.SetStationIndex(n);
    dialog.DoModal();
    return true;
  }
  CMainSheet sheet(IDS_SHEET_CAPTION, WidgetOfHwnd(hwndOwner), 0, &settings);
  // The line is chosen before the pages are added. Without it the sheet opens with its own default
  // and n goes unused.
  if (presetLine) sheet.SetLineIndex(n);
  sheet.AddPages();
  sheet.DoModal();
  return true;
}

// A device class of the line dialog given as wide text: converted, at most 39 characters.
std::string DeviceClass(LPCWSTR deviceClass) {
  // The pointer must not be null, so callers test it first. The cut is made before the conversion
  // and therefore counts UTF-16 units, not ANSI bytes.
  std::u16string wide(deviceClass);
  if (wide.size() > 39) wide.resize(39);
  return platform::WideToAnsi(wide);
}

// The station of a line device: its address (address 0) looked up among the stations; -1 when
// TAPI knows no such line or no station has the address.
struct LineLookup {
  // Both fields have to be looked at: result is 0 with station -1 when TAPI answered but the
  // address belongs to no station.
  LONG result = 0;
  int station = -1;
};

}  // namespace

// Null switches the entry points back to the shared instance.
void SetEntrySettings(CSettings* settings) { g_entrySettings = settings; }

void msgErrorNoOP(HWND hwndOwner) {
  ui::MessageBox(WidgetOfHwnd(hwndOwner), QString::fromUtf8(GetMsgText(16)),
                 QString::fromUtf8(GetMsgText(18)), ui::MB_OK | ui::MB_SYSTEMMODAL);
}

// Asks TAPI for its installed providers and refuses the file name if one of them already has it.
// It gives 0 when the name is free, LINEERR_NOMULTIPLEINSTANCE when it is taken, and otherwise the
// error that kept the list from being read. It changes no settings.
LONG ProviderInstall(LPCSTR fileName) {
  Trace("Revi_3de_UI: > ProviderInstall\n");
  const std::string wanted = fileName != nullptr ? fileName : "";
  CTapiLibrary tapi;
  if (!tapi.Loaded()) {
    TraceFailure("ProviderInstall", 1);
    return LINEERR_OPERATIONFAILED;
  }
  auto getList = tapi.Get<PFN_lineGetProviderList>("lineGetProviderList");
  if (getList == nullptr) {
    TraceFailure("ProviderInstall", 2);
    return LINEERR_OPERATIONFAILED;
  }
  // The first call offers only the fixed part of the list, to learn the full size. If it reports
  // 900 bytes needed, the second call offers 900, and another round follows if the list has grown
  // meanwhile.
  DWORD size = sizeof(LINEPROVIDERLIST);
  LINEPROVIDERLIST* list = nullptr;
  LONG result = 0;
  for (;;) {
    // Lets go of the buffer of the round before; on the first round it is null, which free
    // accepts.
    std::free(list);
    list = static_cast<LINEPROVIDERLIST*>(std::calloc(1, size));
    // list is null here, so the free after the loop does nothing and the result skips the reading
    // of entries.
    if (list == nullptr) {
      result = LINEERR_NOMEM;
      break;
    }
    // TAPI reads the size of the buffer from this field, so it must be set before each call.
    list->dwTotalSize = size;
    result = getList(TAPI_VERSION2_0, list);
    if (result != 0 || list->dwNeededSize <= list->dwTotalSize) break;
    size = list->dwNeededSize;
  }
  if (result == 0) {
    // Only the entries that lie inside the list are read.
    const DWORD total = list->dwTotalSize;
    const DWORD offset = list->dwProviderListOffset;
    // The number of whole entries between the offset and the end of the list; an offset beyond the
    // end gives 0 and so no entry is read.
    const DWORD fit = offset <= total ? (total - offset) / sizeof(LINEPROVIDERENTRY) : 0;
    const DWORD count = std::min(list->dwNumProviders, fit);
    for (DWORD i = 0; i < count; ++i) {
      LINEPROVIDERENTRY entry;
      // Copied out because the offset comes from the list and need not suit the alignment of the
      // structure.
      std::memcpy(&entry, reinterpret_cast<const char*>(list) + offset + i * sizeof entry,
                  sizeof entry);
      if (SameNameIgnoringCase(EntryFileName(list, entry), wanted)) {
        result = LINEERR_NOMULTIPLEINSTANCE;
        break;
      }
    }
  }
  std::free(list);
  tapi.Free();
  Trace("Revi_3de_UI: < ProviderInstall\n");
  return result;
}

LONG ProviderInstallEntry(TUISPIDLLCALLBACK callback, HWND hwndOwner,
                          DWORD dwPermanentProviderID) {
  Trace("Revi_3de_UI: > TUISPI_providerInstall\n");
  EnterUi(callback, dwPermanentProviderID, TUISPIDLL_OBJECT_PROVIDERID);
  // A failed check doesn't end the installation call: the settings are still loaded, their
  // timeouts raised and saved, but the presets and the UI are left out, and the error is returned
  // at the end.
  LONG result = ProviderInstall(kProviderFileName);
  bool shown = true;
  revi3de::CZevoReg* store = Settings().Store();
  store->m_bLoaded = store->Load();
  // Asked once after the load and used twice: this variant gets no presets, and it has its own
  // dialog.
  const bool registryVariant = CGenFuncs::IsRegistryVariant();
  revi3de::ZevoSettings& s = store->m_settings;
  // Only for a provider that passed the check, so the System, DerurMille and Port of one already
  // installed aren't overwritten.
  if (result == 0 && !registryVariant) {
    CString modus;
    store->ReadRegString("Modus", modus);
    // "Alone" sets 2 and 4, "Omnira" 3 and 0, and any other text, an empty one included, 3 and 2.
    // The comparison is exact, so "alone" falls into the last case.
    if (modus == "Alone") {
      s.System = 2;
      s.DerurMille = 4;
    } else if (modus == "Omnira") {
      s.System = 3;
      s.DerurMille = 0;
    } else {
      s.System = 3;
      s.DerurMille = 2;
    }
    s.Port = 9;
  }
  // Lower limits, not fixed values: a stored 1000 becomes 3000, while a stored 5000 stays.
  s.ReleaseDispatchThreadTimeOut = std::max<DWORD>(s.ReleaseDispatchThreadTimeOut, 3000);
  s.CreateDispatchThreadTimeOut = std::max<DWORD>(s.CreateDispatchThreadTimeOut, 20000);
  s.ReleaseTimerThreadTimeOut = std::max<DWORD>(s.ReleaseTimerThreadTimeOut, 3000);
  s.CreateTimerThreadTimeOut = std::max<DWORD>(s.CreateTimerThreadTimeOut, 20000);
  // Saved before the UI opens, so the presets and raised timeouts are stored whatever happens in
  // the dialog. The second save below takes in what the dialog changed in the store.
  store->Save(TRUE);
  if (result == 0) {
    // Stays 0 when the key or the value is missing or the value is no DWORD, so the UI is shown
    // unless UILevel says otherwise.
    DWORD level = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      DWORD type = 0;
      DWORD value = 0;
      // Tells the query how much room value has; a longer registry value makes it fail and leaves
      // level at 0.
      DWORD bytes = sizeof value;
      if (RegQueryValueExA(key, "UILevel", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &bytes) == ERROR_SUCCESS &&
          type == REG_DWORD) {
        level = value;
      }
      RegCloseKey(key);
    }
    // A UILevel of 2 installs without any dialog. Otherwise the registry variant shows station 1,
    // and the sheet opens at station 0 only while no MasterCmd is set.
    if (level != 2) {
      CString master;
      store->ReadRegString("MasterCmd", master);
      if (registryVariant) {
        shown = ShowUi("TUISPI_providerInstall", hwndOwner, 1, false);
      } else if (master.empty()) {
        shown = ShowUi("TUISPI_providerInstall", hwndOwner, 0, false);
      }
    }
  }
  store->Save(TRUE);
  Trace("Revi_3de_UI: < TUISPI_providerInstall\n");
  // The configuration is saved either way; the caller learns that its UI could not show.
  return shown ? result : LINEERR_OPERATIONFAILED;
}

// Unlike the installation, this saves only when the sheet is closed with OK.
LONG ProviderConfig(TUISPIDLLCALLBACK callback, HWND hwndOwner, DWORD dwPermanentProviderID) {
  EnterUi(callback, dwPermanentProviderID, TUISPIDLL_OBJECT_PROVIDERID);
  LONG result = 0;
  if (CGenFuncs::IsRegistryVariant()) {
    if (!ShowUi("TUISPI_providerConfig", hwndOwner, 1, false)) result = LINEERR_OPERATIONFAILED;
  } else if (!UiAvailable("TUISPI_providerConfig")) {
    result = LINEERR_OPERATIONFAILED;
  } else {
    Trace("Vad3orIR: Calling main sheet.\n");
    CSettings& settings = Settings();
    CMainSheet sheet(IDS_SHEET_CAPTION, WidgetOfHwnd(hwndOwner), 0, &settings);
    sheet.AddPages();
    // Any other result leaves SaveSettings uncalled.
    if (sheet.DoModal() == IDOK) {
      Trace("Vad3orIR: Main sheet ended. Changings will be saved\n");
      sheet.SaveSettings();
    }
  }
  Trace("Revi_3de_UI: < TUISPI_providerConfig\n");
  return result;
}

// Reports success without entering UI mode or touching the settings.
LONG ProviderRemove(TUISPIDLLCALLBACK, HWND, DWORD) { return 0; }

// Traces its arguments and registers the callback, but shows no dialog. lpParams and hEvent are
// used only for their values in the trace; the memory at lpParams isn't read.
LONG ProviderGenericDialog(TUISPIDLLCALLBACK callback, HTAPIDIALOGINSTANCE htDlgInst,
                           LPVOID lpParams, DWORD dwSize, HANDLE hEvent) {
  Trace("\n\nRevi_3de_UI.dll: TUISPI_providerGenericDialog, lpfnUIDLLCallback = " +
        Hex(reinterpret_cast<DWORD_PTR>(callback)) +
        "H, htDlgInst = " + Hex(reinterpret_cast<DWORD_PTR>(htDlgInst)) +
        "H, lpParams = " + Hex(reinterpret_cast<DWORD_PTR>(lpParams)) + "H, dwSize = " +
        Hex(dwSize) + "H, hEvent = " + Hex(reinterpret_cast<DWORD_PTR>(hEvent)) + "H\n\n");
  // The object ID is a DWORD, so only the low 32 bits of the instance handle are kept.
  EnterUi(callback, static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(htDlgInst)),
          TUISPIDLL_OBJECT_DIALOGINSTANCE);
  return 0;
}

// Only traces: it leaves the callback and UI mode as they are and reads nothing at lpParams.
LONG ProviderGenericDialogData(HTAPIDIALOGINSTANCE htDlgInst, LPVOID lpParams, DWORD dwSize) {
  Trace("\n\nRevi_3de_UI.dll: TUISPI_providerGenericDialogData, htDlgInst = " +
        Hex(reinterpret_cast<DWORD_PTR>(htDlgInst)) +
        "H, lpParams = " + Hex(reinterpret_cast<DWORD_PTR>(lpParams)) + "H, dwSize = " +
        Hex(dwSize) + "H\n\n");
  return 0;
}

namespace {

// Steps 2 to 5 of both line dialogs: the line application, the negotiated version and the
// station of the line's address. devCaps: also asks for the line's capabilities.
LineLookup FindLineStation(const char* where, DWORD dwDeviceID, bool devCaps) {
  LineLookup found;
  // Lives for this function only, so each return frees the library before the caller shows a
  // message or dialog.
  CTapiLibrary tapi;
  if (!tapi.Loaded()) {
    TraceFailure(where, 1);
    found.result = LINEERR_OPERATIONFAILED;
    return found;
  }
  auto initialize = tapi.Get<PFN_lineInitialize>("lineInitialize");
  auto negotiate = tapi.Get<PFN_lineNegotiateAPIVersion>("lineNegotiateAPIVersion");
  auto getDevCaps = tapi.Get<PFN_lineGetDevCaps>("lineGetDevCaps");
  auto shutdown = tapi.Get<PFN_lineShutdown>("lineShutdown");
  // The number goes into the trace and names the first function missing, in the order of the
  // calls. lineGetDevCaps is required even when devCaps is false; lineShutdown isn't, and is
  // tested where it is used.
  const int missing = initialize == nullptr ? 2 : negotiate == nullptr ? 3 : getDevCaps == nullptr ? 4 : 0;
  if (missing != 0) {
    TraceFailure(where, missing);
    found.result = LINEERR_OPERATIONFAILED;
    return found;
  }
  HLINEAPP app = nullptr;
  DWORD devices = 0;
  found.result = initialize(&app, nullptr, IgnoreLineMessage, nullptr, &devices);
  // No application handle was obtained, so there is nothing to shut down.
  if (found.result != 0) return found;
  DWORD version = 0;
  char extension[8] = {};
  // The range from 0 to 0xFFFFFFFF sets no limit of its own on the version. The one agreed on is
  // needed for the capabilities and the address below.
  found.result = negotiate(app, dwDeviceID, 0, 0xFFFFFFFF, &version, extension);
  if (found.result == 0 && devCaps) {
    auto* caps = static_cast<LINEDEVCAPS*>(std::calloc(1, sizeof(LINEDEVCAPS)));
    caps->dwTotalSize = sizeof(LINEDEVCAPS);
    // Only the result counts: an error here ends the lookup, while the capabilities themselves are
    // thrown away.
    found.result = getDevCaps(app, dwDeviceID, version, 0, caps);
    std::free(caps);
  }
  if (found.result == 0) {
    const CString address = CGenFuncs::GetLineAddress(app, dwDeviceID, version);
    found.station = Settings().FindStationByID(address.c_str());
  }
  // Reached by failures after the initialization too, so the handle is given back on each of these
  // paths, and while the library is still loaded.
  if (shutdown != nullptr) shutdown(app);
  return found;
}

// The cast turns -1 into 4294967295, so one comparison rejects negative numbers as well as those
// above 5000; 5000 itself passes.
bool NoStation(int n) { return static_cast<unsigned>(n) > 5000u; }

// 0 when the lookup found a station of the provider; else its error (LINEERR_OPERATIONUNAVAIL
// for a line that is no station), the error message shown first.
LONG LookupError(const LineLookup& found, HWND owner) {
  if (found.result == 0 && !NoStation(found.station)) return 0;
  msgErrorNoOP(owner);
  // TAPI's own error goes first; the general one stands for a lookup that worked but found no
  // station.
  return found.result != 0 ? found.result : LINEERR_OPERATIONUNAVAIL;
}

}  // namespace

LONG LineConfigDialog(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                      LPCWSTR lpszDeviceClass) {
  Trace("Revi_3de_UI: > TUISPI_lineConfigDialog, dwDeviceID = " + Hex(dwDeviceID) + "H, class = " +
        (lpszDeviceClass != nullptr ? DeviceClass(lpszDeviceClass) : std::string("(null)")) + "\n");
  EnterUi(callback, dwDeviceID, TUISPIDLL_OBJECT_LINEID);
  const LineLookup found = FindLineStation("TUISPI_lineConfigDialog", dwDeviceID, false);
  // LookupError has already shown its message, so the code is just passed on.
  if (const LONG failed = LookupError(found, hwndOwner); failed != 0) return failed;
  if (!ShowUi("TUISPI_lineConfigDialog", hwndOwner, found.station, true)) {
    return LINEERR_OPERATIONFAILED;
  }
  Trace("Revi_3de_UI: < TUISPI_lineConfigDialog\n");
  return 0;
}

// Takes a station record in, lets the user edit it and writes the changed one to
// lpDeviceConfigOut. The name travels through the store: it is put there before the UI opens, and
// the number and name are read back after it closes.
LONG LineConfigDialogEdit(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                          LPCWSTR lpszDeviceClass, LPVOID lpDeviceConfigIn, DWORD dwSize,
                          LPVARSTRING lpDeviceConfigOut) {
  Trace("Revi_3de_UI: > TUISPI_lineConfigDialogEdit, dwDeviceID = " + Hex(dwDeviceID) +
        "H, dwSize = " + Hex(dwSize) + "H\n");
  EnterUi(callback, dwDeviceID, TUISPIDLL_OBJECT_LINEID);
  // Unlike the plain line dialog, this one also requires that the line's capabilities can be read.
  const LineLookup found = FindLineStation("TUISPI_lineConfigDialogEdit", dwDeviceID, true);
  if (const LONG failed = LookupError(found, hwndOwner); failed != 0) return failed;
  if (lpszDeviceClass != nullptr) {
    const std::string deviceClass = DeviceClass(lpszDeviceClass);
    // The comparison is exact, case included. A null class skips the test and is accepted.
    if (deviceClass != "tapi/line" && deviceClass != "tapi/phone") {
      Trace("Revi_3de_UI: ERROR;TUISPI_lineConfigDialogEdit,12\n");
      return LINEERR_INVALDEVICECLASS;
    }
  }
  // The record of the provider: the name follows a call number field of 13 octets, or of 7
  // in the short form the provider writes for numbers of fewer than seven digits.
  DWORD nameOffset = 0;
  // Both sizes leave 41 bytes for the name: 54 - 13 and 48 - 7. Any other size keeps the offset at
  // 0 and is refused below.
  if (dwSize == 54) nameOffset = 13;
  if (dwSize == 48) nameOffset = 7;
  if (nameOffset == 0 || lpDeviceConfigIn == nullptr) {
    Trace("Revi_3de_UI: ERROR;TUISPI_lineConfigDialogEdit,11\n");
    return LINEERR_INVALPARAM;
  }
  revi3de::CZevoReg* store = Settings().Store();
  const char* name = static_cast<const char*>(lpDeviceConfigIn) + nameOffset;
  // Reads at most 40 of the 41 bytes and stops at a NUL, so the name needs no terminator of its
  // own.
  store->m_sOLMStationName = CString(std::string(name, strnlen(name, std::min<DWORD>(40, dwSize - nameOffset))));
  if (!ShowUi("TUISPI_lineConfigDialogEdit", hwndOwner, found.station, false)) {
    return LINEERR_OPERATIONFAILED;
  }
  if (lpDeviceConfigOut != nullptr) {
    // 78 is the 24 bytes of the VARSTRING's fixed part plus the record of 54. It is set even when
    // the buffer is too small, so the caller can tell from it how much room to offer; the call
    // still returns 0 then.
    lpDeviceConfigOut->dwNeededSize = 78;
    if (lpDeviceConfigOut->dwTotalSize < 78) {
      Trace("Revi_3de_UI: ERROR;TUISPI_lineConfigDialogEdit,9\n");
    } else {
      unsigned char* data = reinterpret_cast<unsigned char*>(lpDeviceConfigOut) + 24;
      // Cleared first, so shorter texts are followed by zeros. With at most 12 of 13 and 40 of 41
      // bytes copied below, each field keeps a closing NUL.
      std::memset(data, 0, 54);
      const std::string number = store->m_sOLMStationID;
      const std::string outName = store->m_sOLMStationName;
      std::memcpy(data, number.data(), std::min<size_t>(number.size(), 12));
      std::memcpy(data + 13, outName.data(), std::min<size_t>(outName.size(), 40));
      lpDeviceConfigOut->dwUsedSize = 78;
      lpDeviceConfigOut->dwStringFormat = STRINGFORMAT_BINARY;
      // The output is always in the long form of 54 bytes, even when the input had the short one
      // of 48.
      lpDeviceConfigOut->dwStringSize = 54;
      lpDeviceConfigOut->dwStringOffset = 24;
    }
  }
  Trace("Revi_3de_UI: < TUISPI_lineConfigDialogEdit\n");
  return 0;
}

// A phone has no address to look up directly, so the way leads from the phone to its line device,
// from there to the line's address and so to the station. The phone is opened only to ask for that
// line.
LONG PhoneConfigDialog(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                       LPCWSTR lpszDeviceClass) {
  Trace("Revi_3de_UI: > TUISPI_phoneConfigDialog, dwDeviceID = " + Hex(dwDeviceID) + "H, class = " +
        (lpszDeviceClass != nullptr ? DeviceClass(lpszDeviceClass) : std::string("(null)")) + "\n");
  EnterUi(callback, dwDeviceID, TUISPIDLL_OBJECT_PHONEID);
  int n = -1;
  {
    // Held in a block of its own, so the library is freed at the block's end, before the
    // configuration UI opens.
    CTapiLibrary tapi;
    if (!tapi.Loaded()) {
      TraceFailure("TUISPI_phoneConfigDialog", 1);
      msgErrorNoOP(hwndOwner);
      return PHONEERR_OPERATIONUNAVAIL;
    }
    auto initialize = tapi.Get<PFN_phoneInitialize>("phoneInitialize");
    auto negotiate = tapi.Get<PFN_phoneNegotiateAPIVersion>("phoneNegotiateAPIVersion");
    // Only these two must exist at this point. A missing phoneOpen fails further down, and the
    // others are passed over where they are null.
    if (initialize == nullptr || negotiate == nullptr) {
      TraceFailure("TUISPI_phoneConfigDialog", initialize == nullptr ? 2 : 3);
      msgErrorNoOP(hwndOwner);
      return PHONEERR_OPERATIONFAILED;
    }
    auto open = tapi.Get<PFN_phoneOpen>("phoneOpen");
    auto getID = tapi.Get<PFN_phoneGetID>("phoneGetID");
    auto close = tapi.Get<PFN_phoneClose>("phoneClose");
    auto shutdown = tapi.Get<PFN_phoneShutdown>("phoneShutdown");
    HPHONEAPP phoneApp = nullptr;
    DWORD devices = 0;
    LONG result = initialize(&phoneApp, nullptr, IgnorePhoneMessage, nullptr, &devices);
    DWORD version = 0;
    char extension[8] = {};
    if (result == 0) result = negotiate(phoneApp, dwDeviceID, 0, 0xFFFFFFFF, &version, extension);
    HPHONE phone = nullptr;
    if (result == 0) {
      // Monitor privilege is enough, as the phone is only queried, and it doesn't claim ownership
      // of the device.
      result = open != nullptr ? open(phoneApp, dwDeviceID, &phone, version, 0, 0,
                                      PHONEPRIVILEGE_MONITOR)
                               : PHONEERR_OPERATIONFAILED;
    }
    if (result != 0) {
      // phoneApp is still null if the initialization failed without giving a handle; after later
      // failures it has to be shut down here.
      if (phoneApp != nullptr && shutdown != nullptr) shutdown(phoneApp);
      msgErrorNoOP(hwndOwner);
      return result;
    }
    // Stays as it is when the phone names no line. The address lookup below runs with it all the
    // same.
    DWORD lineDevice = 0xFFFFFFFF;
    if (getID != nullptr) {
      // The first call has just the fixed structure to fill and tells the size needed; the second
      // gets a buffer of that size with room for the ID.
      VARSTRING probe{};
      probe.dwTotalSize = sizeof probe;
      if (getID(phone, &probe, "tapi/line") == 0 && probe.dwNeededSize >= sizeof probe) {
        const DWORD needed = probe.dwNeededSize;
        auto* id = static_cast<VARSTRING*>(std::calloc(1, needed));
        id->dwTotalSize = needed;
        // The offset is tested before it is subtracted, so the difference can't wrap. With 28
        // bytes needed and an offset of 24, exactly the 4 bytes of a DWORD are left, which passes.
        if (getID(phone, id, "tapi/line") == 0 && id->dwStringOffset <= needed &&
            id->dwStringSize >= sizeof(DWORD) && needed - id->dwStringOffset >= sizeof(DWORD)) {
          std::memcpy(&lineDevice, reinterpret_cast<const char*>(id) + id->dwStringOffset,
                      sizeof lineDevice);
        }
        std::free(id);
      }
    }
    // The phone is closed before the application that opened it is shut down.
    if (close != nullptr) close(phone);
    if (shutdown != nullptr) shutdown(phoneApp);
    auto lineInitialize = tapi.Get<PFN_lineInitialize>("lineInitialize");
    auto lineShutdown = tapi.Get<PFN_lineShutdown>("lineShutdown");
    HLINEAPP lineApp = nullptr;
    // The address is asked for with a line application handle, so a second, short-lived one is
    // opened beside the phone's. If that fails, n stays -1.
    if (lineInitialize != nullptr &&
        lineInitialize(&lineApp, nullptr, IgnoreLineMessage, nullptr, &devices) == 0) {
      const CString address = CGenFuncs::GetLineAddress(lineApp, lineDevice, version);
      n = Settings().FindStationByID(address.c_str());
      if (lineShutdown != nullptr) lineShutdown(lineApp);
    }
  }
  // Catches both a line application that couldn't be opened and an address that belongs to no
  // station.
  if (NoStation(n)) {
    msgErrorNoOP(hwndOwner);
    return PHONEERR_OPERATIONUNAVAIL;
  }
  if (!ShowUi("TUISPI_phoneConfigDialog", hwndOwner, n, true)) return PHONEERR_OPERATIONFAILED;
  Trace("Revi_3de_UI: < TUISPI_phoneConfigDialog\n");
  return 0;
}

}  // namespace revi3de_ui
