// Devices added while the provider runs, and the provider's set-up entry points.
//
// TAPI's dynamic device creation: the provider announces a line and a phone with LINE_CREATE and
// PHONE_CREATE and the station index as temporary device ID; TAPI answers through
// TSPI_providerCreateLineDevice / TSPI_providerCreatePhoneDevice with the final ID. The free
// neutral station (device IDs -3 until answered) and the stations of a changed configuration
// (-2) come this way.
//
// The installer's entry points add the provider to the telephony service through the client
// library "tapi32.dll" and register its event source; the uninstaller removes both.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/export_frame.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

constexpr const char* kProviderFile = "Revi_3de.tsp";
constexpr DWORD kProviderListAPIVersion = 0x00020000;
// A provider list larger than this is not taken: no telephony service lists that many providers.
constexpr DWORD kProviderListMaxSize = 1u << 20;

void Event(WORD category, DWORD id, LPCSTR text, DWORD size = 0, LPCVOID data = nullptr) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, category, id, text, size,
                 data);
}

// TSPI_providerCreateLineDevice and TSPI_providerCreatePhoneDevice: `ids` is the station table's
// line or phone device IDs.
LONG CreateDevice(LPCSTR name, DWORD (&ids)[MAX_STATIONS], DWORD_PTR dwTempID, DWORD dwDeviceID) {
  ExportFrame frame(name);
  if (dwTempID >= MAX_STATIONS) return frame.Done();
  const DWORD d = static_cast<DWORD>(dwTempID);
  const std::string prefix = std::string("\n\nRevi_3de.TSP: ") + name;
  LPCSTR number = dadi32Config.szStationID[d];
  LPCSTR stationName = dadi32Config.szStationName[d];
  char text[kFormatMaxChars + 1];
  const std::string insertion =
      std::string(name) +
      " with dwTempID = %08lxH (%ld), dwDeviceID = %08lxH (%ld), StationID = \"%s\", "
      "StationName = \"%s\"";
  if (ids[d] == DEVICEID_TEMPORARY) {
    DebugTrace(
        (prefix + ", temp device created by LineFactory_Create_Free_Neutral_Line_And_Phone\n\n")
            .c_str());
    wsprintf_PS(text, insertion.c_str(), d, d, dwDeviceID, dwDeviceID, number, stationName);
    Event(CAT_NEUTRAL_LINE, 4037, text);
  } else if (ids[d] == DEVICEID_PENDING) {
    DebugTrace((prefix + ", temp device created by TSPI_providerGenericDialogData\n\n").c_str());
    wsprintf_PS(text, insertion.c_str(), d, d, dwDeviceID, dwDeviceID, number, stationName);
    const DWORD switchId = provider.adwSwitchID[d];
    Event(CAT_NORMAL_LINE, 4045, text, sizeof switchId, &switchId);
  } else {
    // Not announced, or answered already: the station keeps the device ID it has, so that no
    // two of TAPI's devices name one station.
    DebugTrace((prefix + ", unknown source for temp device \n\n").c_str());
  }
  if (ids[d] == DEVICEID_TEMPORARY || ids[d] == DEVICEID_PENDING) ids[d] = dwDeviceID;
  const DWORD thread = GetCurrentThreadId();
  TraceFormatted(
      (prefix + ", GetCurrentThreadId() = %08lxH (%ld), dwTempID = %08lxH (%ld), dwDeviceID = "
                "%08lxH (%ld), StationID = \"%s\", StationName = \"%s\"\n\n")
          .c_str(),
      thread, thread, d, d, dwDeviceID, dwDeviceID, number, stationName);
  return frame.Done();
}

// The entry points that do nothing: the configuration UI module offers what they stand for.
LONG Nothing(LPCSTR name) {
  ExportFrame frame(name);
  return frame.Done();
}

// The file name of a provider list entry: the text after its last backslash (or slash).
std::string_view FileNameOf(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[k]) != lower(b[k])) return false;
  }
  return true;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using ListBuffer = std::unique_ptr<LINEPROVIDERLIST, FreeDeleter>;

ListBuffer AllocateList(DWORD size) {
  if (size < sizeof(LINEPROVIDERLIST) || size > kProviderListMaxSize) return nullptr;
  auto* list = static_cast<LINEPROVIDERLIST*>(std::calloc(1, size));
  if (list != nullptr) list->dwTotalSize = size;
  return ListBuffer(list);
}

// The permanent ID of the first entry of the list whose file name is the provider's, or nothing.
// The list is read only within the `size` octets it was given: an entry or a file name outside
// them is not read.
bool FindProviderEntry(const LINEPROVIDERLIST* list, DWORD size, DWORD* id) {
  const auto* bytes = reinterpret_cast<const char*>(list);
  const std::uint64_t count = list->dwNumProviders;
  const std::uint64_t offset = list->dwProviderListOffset;
  if (offset > size || count * sizeof(LINEPROVIDERENTRY) > size - offset) {
    DebugTrace(
        "\n\nRevi_3de.TSP: DllUnregisterServer, the provider list does not fit its size\n\n");
    return false;
  }
  for (std::uint64_t k = 0; k < count; ++k) {
    LINEPROVIDERENTRY entry;
    std::memcpy(&entry, bytes + offset + k * sizeof entry, sizeof entry);
    const std::uint64_t at = entry.dwProviderFilenameOffset;
    const std::uint64_t length = entry.dwProviderFilenameSize;
    if (at > size || length > size - at) {
      TraceFormatted(
          "\n\nRevi_3de.TSP: DllUnregisterServer, the file name of provider list entry %ld lies "
          "outside the list\n\n",
          static_cast<DWORD>(k));
      continue;
    }
    const std::string_view field(bytes + at, static_cast<std::size_t>(length));
    const std::string_view path = field.substr(0, field.find('\0'));
    if (SameIgnoringCase(FileNameOf(path), kProviderFile)) {
      *id = entry.dwPermanentProviderID;
      return true;
    }
  }
  return false;
}

// The provider's own file, where the event log finds the texts of its messages.
std::string MessageFilePath() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(platform::ThisModule(), path, sizeof path);
  std::string file = n > 0 && n < sizeof path ? std::string(path, n) : std::string();
  const std::size_t last = file.find_last_of("\\/");
  file = last == std::string::npos ? std::string() : file.substr(0, last + 1);
  return file + kProviderFile;
}

// Without the client library the provider is not installed at all.
void DllRegisterServer() {
  HMODULE tapi = LoadLibraryA("tapi32.dll");
  if (tapi == nullptr) return;
  if (auto add = reinterpret_cast<PFN_lineAddProvider>(GetProcAddress(tapi, "lineAddProvider"))) {
    DWORD id = 0;
    add(kProviderFile, nullptr, &id);
  }
  FreeLibrary(tapi);
  RegisterTspEventSource(kTspEventSource, MessageFilePath().c_str(),
                         EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE);
}

// The event source goes in every case.
void DllUnregisterServer() {
  if (HMODULE tapi = LoadLibraryA("tapi32.dll")) {
    auto get =
        reinterpret_cast<PFN_lineGetProviderList>(GetProcAddress(tapi, "lineGetProviderList"));
    auto remove =
        reinterpret_cast<PFN_lineRemoveProvider>(GetProcAddress(tapi, "lineRemoveProvider"));
    if (get != nullptr && remove != nullptr) {
      ListBuffer list = AllocateList(sizeof(LINEPROVIDERLIST));
      DWORD size = sizeof(LINEPROVIDERLIST);
      bool ok = list != nullptr && get(kProviderListAPIVersion, list.get()) == 0;
      if (ok && list->dwNeededSize > list->dwTotalSize) {
        size = list->dwNeededSize;
        list = AllocateList(size);
        ok = list != nullptr && get(kProviderListAPIVersion, list.get()) == 0;
      }
      DWORD id = 0;
      if (ok && FindProviderEntry(list.get(), size, &id)) remove(id, nullptr);
    }
    FreeLibrary(tapi);
  }
  UnregisterTspEventSource(kTspEventSource);
}

}  // namespace

int LineFactory_Create_Free_Neutral_Line_And_Phone() {
  EngineLock lock;
  DWORD i = 0;
  while (i < MAX_STATIONS && provider.adwDeviceIDLine[i] != DEVICEID_NONE) ++i;
  if (i >= MAX_STATIONS) return -1;
  if (i >= dadi32Config.dwNumStations) dadi32Config.dwNumStations = i + 1;
  std::strcpy(dadi32Config.szStationID[i], "---");
  std::strcpy(dadi32Config.szStationName[i], "neutral-line");
  provider.adwDeviceIDLine[i] = DEVICEID_TEMPORARY;
  provider.adwDeviceIDPhone[i] = DEVICEID_TEMPORARY;
  provider.adwStationFlags[i] |= STATIONFLAG_NEUTRAL;
  const DWORD thread = GetCurrentThreadId();
  TraceFormatted(
      "\n\nRevi_3de.TSP: LineFactory_Create_Free_Neutral_Line_And_Phone, GetCurrentThreadId() = "
      "%08lxH (%ld), LINE_CREATE / PHONE_CREATE, TempDeviceId = %08lxH (%ld)\n\n",
      thread, thread, i, i);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "LINE_CREATE / PHONE_CREATE with TempDeviceId = %08lxH (%ld)", i, i);
  Event(CAT_NEUTRAL_LINE, 4037, text);
  const StartupState& state = ProviderStartup();
  const auto handle = reinterpret_cast<DWORD_PTR>(state.hProvider);
  if (state.lpfnLineCreateProc != nullptr) {
    state.lpfnLineCreateProc(nullptr, nullptr, LINE_CREATE, handle, i, 0);
  }
  if (state.lpfnPhoneCreateProc != nullptr) {
    state.lpfnPhoneCreateProc(nullptr, PHONE_CREATE, handle, i, 0);
  }
  return static_cast<int>(i);
}

}  // namespace revi3de

using namespace revi3de;

extern "C" {

LONG TSPI_providerCreateLineDevice(DWORD_PTR dwTempID, DWORD dwDeviceID) {
  return CreateDevice("TSPI_providerCreateLineDevice", provider.adwDeviceIDLine, dwTempID,
                      dwDeviceID);
}

LONG TSPI_providerCreatePhoneDevice(DWORD_PTR dwTempID, DWORD dwDeviceID) {
  return CreateDevice("TSPI_providerCreatePhoneDevice", provider.adwDeviceIDPhone, dwTempID,
                      dwDeviceID);
}

LONG TSPI_providerFreeDialogInstance(HDRVDIALOGINSTANCE) {
  return Nothing("TSPI_providerFreeDialogInstance");
}
LONG TSPI_providerInstall(HWND, DWORD) { return Nothing("TSPI_providerInstall"); }
LONG TSPI_providerRemove(HWND, DWORD) { return Nothing("TSPI_providerRemove"); }
LONG TSPI_providerConfig(HWND, DWORD) { return Nothing("TSPI_providerConfig"); }
LONG TSPI_lineConfigDialog(DWORD, HWND, LPCWSTR) { return Nothing("TSPI_lineConfigDialog"); }
LONG TSPI_lineConfigDialogEdit(DWORD, HWND, LPCWSTR, LPVOID const, DWORD, LPVARSTRING) {
  return Nothing("TSPI_lineConfigDialogEdit");
}

LONG DllInstallServer(DWORD, DWORD, DWORD, DWORD) {
  DllRegisterServer();
  return 0;
}

LONG DllUninstallServer(DWORD, DWORD, DWORD, DWORD) {
  DllUnregisterServer();
  return 0;
}

}  // extern "C"
