// Start-up and shutdown of the provider: the module entry point and the TSPI provider exports.
#include "TSP/Revi_3de/tspi/tspi_startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/config_change.h"
#include "TSP/Revi_3de/tspi/extension_bridge.h"
#include "TSP/Revi_3de/tspi/startup_links.h"
#include "TSP/Revi_3de/tspi/version_report.h"
#include "platform/com.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

// Marks a station without a switch. It lies above any node number, so the switch checks of the
// other exports refuse such a station.
constexpr DWORD kNoSwitch = 0xFFFFFFFF;

bool IsMultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
// The systems that log off from the switch at shutdown; the others get an abort instead.
bool IsPhase2() { return dadi32Config.dwSystem == 1 || dadi32Config.dwSystem == 4; }

// The start-up services of the provider: the configuration client of the store; the outside
// extension and trace libraries; the switch links and the engine's threads.
class DefaultStartupServices : public StartupServices {
 public:
  // The full qualification is needed: inside the class the bare name would find this member and
  // call itself without end. The next function needs it for the same reason.
  void DumpVersionInfo() override { ::revi3de::DumpVersionInfo(); }
  void WriteVersionsToRegistry() override { ::revi3de::WriteVersionsToRegistry(); }
  bool GetConfigInstance() override { return g_configClient.GetInstance() != FALSE; }
  bool InitConfigStructure() override { return g_configClient.InitConfigStructure() != FALSE; }
  bool AttachNotifyClient() override {
    // The evaluator is set before the client attaches, so that the first change reported already
    // has its handler.
    g_configClient.SetChangeEvaluator(EvaluateChangedConfiguration);
    return g_configClient.AttachNotifyClient() != FALSE;
  }
  void RemoveConfigInstance() override {
    // Stopping the change listener waits for its thread, which may be applying a change and
    // need the engine lock meanwhile.
    EngineLockReleased released;
    // The lock is taken again when this function returns. Callers must not rely on anything they
    // read under the lock before the call, since a change may have been applied meanwhile.
    g_configClient.RemoveInstance();
  }
  bool IsOneLineMode() override {
    // The answer is also kept in the client's own member, so asking has a side effect.
    g_configClient.m_bOneLineMode = g_configClient.IsOneLineMode();
    return g_configClient.m_bOneLineMode != FALSE;
  }
  std::string FindVirtualGroupMember(const char* number) override {
    return g_configClient.FindVirtualGroupMember(number).c_str();
  }
  bool GetDevSpecificStruct(int nStn, _CAPS_DEVSPECIFIC* record) override {
    return g_configClient.GetDevSpecificStruct(nStn, record) != FALSE;
  }
  bool GetDevSpecificStruct(const char* number, _CAPS_DEVSPECIFIC* record) override {
    return g_configClient.GetDevSpecificStruct(number, record) != FALSE;
  }
  bool ZaraBoxLoad() override { return ZaraBox_Load(); }
  void ZaraBoxUnLoad() override { ZaraBox_UnLoad(); }
  void SetACDautoFlag(int nStn, bool set) override {
    g_configClient.SetACDautoFlag(nStn, set ? TRUE : FALSE);
  }
  void CreateFreeNeutralLineAndPhone() override { LineFactory_Create_Free_Neutral_Line_And_Phone(); }
  int GetNumAnnoucements() override { return g_configClient.GetNumAnnoucements(); }
  bool GetAnnoucement(int a, ANNOUCEMENT* record) override {
    return g_configClient.GetAnnoucement(a, record) != FALSE;
  }
  BOOL ZuvovoLoad() override { return Zuvovo_Load(); }
  void ZuvovoUnLoad() override { Zuvovo_UnLoad(); }
  // The switch links and the engine's threads (startup_links.h).
  void ResetSwitchState(DWORD s) override { startup_links::ResetSwitchState(s); }
  bool CreateSwitchConnectedEvent(DWORD s) override {
    return startup_links::CreateSwitchConnectedEvent(s);
  }
  void ResetSwitchConnectedEvent(DWORD s) override { startup_links::ResetSwitchConnectedEvent(s); }
  void CloseSwitchConnectedEvent(DWORD s) override { startup_links::CloseSwitchConnectedEvent(s); }
  bool SwitchConnected(DWORD s) override { return startup_links::SwitchConnected(s); }
  void ClearSwitchConnected(DWORD s) override { startup_links::ClearSwitchConnected(s); }
  void MarkSwitchLinkLost(DWORD s) override { startup_links::MarkSwitchLinkLost(s); }
  LinkCall SendAbort(DWORD s) override { return startup_links::SendAbort(s); }
  LinkCall Phase2Logoff(DWORD s) override { return startup_links::Phase2Logoff(s); }
  LinkCall CloseConnection(DWORD s) override { return startup_links::CloseConnection(s); }
  bool TimerThreadRunning() override { return startup_links::TimerThreadRunning(); }
  void DeleteThreadTimer(DWORD id) override { startup_links::DeleteTimer(id); }
  void ReleaseTimerThread() override { startup_links::ReleaseTimer(); }
  void ReleaseDispatchThread() override { startup_links::ReleaseDispatch(); }
  void PumpMessagesFor(DWORD milliseconds) override { startup_links::Pump(milliseconds); }
};

DefaultStartupServices& DefaultServices() {
  // Created on first use and never deleted, so it remains usable while the process or module is
  // being torn down.
  static auto* services = new DefaultStartupServices;
  return *services;
}

// Null stands for the default services. The pointer is not owned.
StartupServices* g_services = nullptr;
// Shared by all exports and reached through ProviderStartup(). TSPI_providerEnumDevices fills in
// what it found, and TSPI_providerInit checks against it and builds on it.
StartupState g_startup;
constexpr DWORD kGarbageTimer = 1;
// Each switch has its own heartbeat timer, numbered from here: switch 0 has 7, switch 1 has 8. A
// new timer must stay clear of that range and of the garbage timer.
constexpr DWORD kFirstHeartbeatTimer = 7;

// Holds the engine lock for an export and says so in the trace.
class ExportLock {
 public:
  // The member lock_ is taken before this body runs, so the trace appears once the lock is held,
  // not while waiting for it.
  ExportLock() { DebugTrace("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n"); }

 private:
  EngineLock lock_;
};

void Event(WORD type, WORD category, DWORD id, LPCSTR text, DWORD size = 0,
           LPCVOID data = nullptr) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, size, data);
}

// A handle as the 32-bit value that the traces and the event data of the provider carry.
DWORD Low32(const void* handle) {
  // Cuts off the upper half of a 64-bit address, so the result serves for display and must not be
  // turned back into a pointer.
  return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(handle));
}

// The format must take exactly two DWORDs, as the thread ID is passed twice: once for hexadecimal
// and once for decimal.
void ThreadEvent(LPCSTR format) {
  char text[kFormatMaxChars + 1];
  const DWORD thread = GetCurrentThreadId();
  wsprintf_PS(text, format, thread, thread);
  Event(EVENTLOG_INFORMATION_TYPE, CAT_PID_TID, 4004, text);
}

// Octets as hex text, cut so that a trace line keeps within its buffer.
std::string HexOf(const BYTE* octets, DWORD length) {
  std::string hex;
  if (octets == nullptr) return hex;
  // 200 octets make 400 characters. The shutdown trace puts two such texts on one line, which is
  // to fit its buffer; the rest is left out without a mark.
  constexpr DWORD kMaxOctets = 200;
  char byte[4];
  for (DWORD k = 0; k < length && k < kMaxOctets; ++k) {
    std::snprintf(byte, sizeof byte, "%02X", octets[k]);
    hex += byte;
  }
  return hex;
}

}  // namespace

StartupServices& GetStartupServices() {
  return g_services != nullptr ? *g_services : DefaultServices();
}

// The caller keeps ownership and must keep the object alive while it is set. Passing null brings
// the default services back.
void SetStartupServices(StartupServices* services) { g_services = services; }

StartupState& ProviderStartup() { return g_startup; }

// Resets the start-up state alone; the provider tables and a replaced services object stay as they
// are.
void ResetStartupStateForTests() { g_startup = StartupState{}; }

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  const char* name = nullptr;
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      name = "DLL_PROCESS_ATTACH";
      break;
    case DLL_PROCESS_DETACH:
      name = "DLL_PROCESS_DETACH";
      break;
    case DLL_THREAD_ATTACH:
      name = "DLL_THREAD_ATTACH";
      break;
    case DLL_THREAD_DETACH:
      name = "DLL_THREAD_DETACH";
      break;
    default:
      name = "Unknown";
      break;
  }
  if (reason == DLL_PROCESS_ATTACH) {
    // The debugger trace is on until the configuration is loaded.
    dadi32Config.dwTrace = 1;
    // Switched on here so that the load message below, written before any configuration has been
    // read, appears in the trace.
    SetTraceSwitch(true);
  }
  std::string format = "\n\nRevi_3de.TSP: DllMain, ";
  format += name;
  format +=
      ", load address: %08lxH, GetCurrentProcessId(): %08lxH (%ld), GetCurrentThreadId(): "
      "%08lxH (%ld) \n\n";
  char text[kFormatMaxChars + 1];
  const DWORD process = static_cast<DWORD>(getpid());
  const DWORD thread = GetCurrentThreadId();
  wsprintf_PS(text, format.c_str(), Low32(instance), process, process, thread, thread);
  DebugTrace(text);
  // The lock is a process-wide object of the module: it exists from load to unload, so
  // creating and deleting it are the module's construction and destruction.
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
  if (reason == DLL_PROCESS_DETACH) DeleteCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
  // Every known reason has a name that begins with 'D', so the first letter is enough to tell the
  // "Unknown" case. Renaming one of the texts could change the result.
  return name[0] == 'U' ? FALSE : TRUE;
}

}  // namespace revi3de

using namespace revi3de;

extern "C" {

// Loads the configuration and finds the number of devices, before TSPI_providerInit gives them
// their IDs. TAPI passes the two counts back to that call, which compares them with its own
// calculation.
LONG TSPI_providerEnumDevices(DWORD, LPDWORD lpdwNumLines, LPDWORD lpdwNumPhones,
                              HPROVIDER hProvider, LINEEVENT lpfnLineCreateProc,
                              PHONEEVENT lpfnPhoneCreateProc) {
  ExportLock lock;
  StartupServices& services = GetStartupServices();
  StartupState& state = ProviderStartup();

  const DWORD instance = Low32(platform::ThisModule());
  Event(EVENTLOG_INFORMATION_TYPE, CAT_STATUS, 4000, "StartUp", sizeof instance, &instance);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "Revi_3de.TSP: %08lxH", instance);
  Event(EVENTLOG_INFORMATION_TYPE, CAT_LOAD_ADDRESS, MSG_LOAD_ADDRESS, text);
  const DWORD process = static_cast<DWORD>(getpid());
  wsprintf_PS(text, "Revi_3de.TSP: ProcessID: %08lxH (%ld)", process, process);
  Event(EVENTLOG_INFORMATION_TYPE, CAT_PID_TID, 4004, text);
  ThreadEvent("TSPI_providerEnumDevices: ThreadID: %08lxH (%ld)");
  DebugTrace("\n\nRevi_3de.TSP: StartUp\n\n");

  services.DumpVersionInfo();
  services.WriteVersionsToRegistry();

  // Comes first because the steps below, from the one-line question to the change listener, all
  // work through this instance.
  if (!services.GetConfigInstance()) return LINEERR_RESOURCEUNAVAIL;
  state.bOneLineMode = services.IsOneLineMode() ? TRUE : FALSE;
  // The engine's tables ask this through their hook from now on.
  pfnIsOneLineMode = [] { return ProviderStartup().bOneLineMode; };
  if (state.bOneLineMode) Event(EVENTLOG_INFORMATION_TYPE, CAT_ONE_LINE_MODE, 4024, "activated");
  // The listener is attached only if the configuration was read. If either step fails the instance
  // is removed again, so a failed enumeration leaves none behind.
  if (!services.InitConfigStructure() || !services.AttachNotifyClient()) {
    services.RemoveConfigInstance();
    return LINEERR_RESOURCEUNAVAIL;
  }

  // Cleared first because the state outlives a single enumeration, and values from an earlier one
  // would otherwise count if the library does not load now.
  state.bExtendedServicesAvailable = FALSE;
  state.dwNumExtendedServicesDevices = 0;
  if (!state.bOneLineMode) {
    // A library that fails to load is no reason to stop: the provider carries on with its station
    // devices and logs a warning.
    if (services.ZaraBoxLoad()) {
      state.bExtendedServicesAvailable = TRUE;
      // One device for each node, or a single one. Ten stations on two nodes thus give 12 lines
      // and 12 phones.
      state.dwNumExtendedServicesDevices = IsMultiNode() ? dadi32Config.dwNumNodes : 1;
    } else {
      Event(EVENTLOG_WARNING_TYPE, CAT_EXTENSION, 2001,
            "Not o.k. (Extended Service will not be available)");
    }
  }
  state.bZuvovoSupport = services.ZuvovoLoad();
  SetZuvovoSupport(state.bZuvovoSupport);

  // Resets the whole table, not just the configured part, so that no entry of an earlier and
  // longer configuration survives.
  for (DWORD j = 0; j < MAX_STATIONS; ++j) {
    provider.adwSwitchID[j] = kNoSwitch;
    provider.aszGroupCallNumber[j][0] = '\0';
    provider.anStn[j] = MAX_STATIONS;
  }
  // A count beyond the table is the block's fault; the table holds no more.
  const DWORD stations =
      dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
  for (DWORD j = 0; j < stations; ++j) {
    char* number = dadi32Config.szStationID[j];
    // Must come before the group handling, which may overwrite the number in place; the switch is
    // found from the number as configured.
    provider.adwSwitchID[j] = static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(number));
    // For a group number the group's own number moves to aszGroupCallNumber, and a member's number
    // takes its place in szStationID. Later requests to the switch, such as button presses,
    // therefore name the member.
    if (fn_pex_GetDerurIDForGroup(number) != -1) {
      constexpr std::size_t kField = sizeof dadi32Config.szStationID[0];
      std::strncpy(provider.aszGroupCallNumber[j], number, sizeof provider.aszGroupCallNumber[j]);
      // strncpy writes no terminator when the source fills the field, so the last character is set
      // by hand; the same holds for the number below.
      provider.aszGroupCallNumber[j][sizeof provider.aszGroupCallNumber[j] - 1] = '\0';
      const std::string member = services.FindVirtualGroupMember(provider.aszGroupCallNumber[j]);
      std::strncpy(number, member.c_str(), kField);
      number[kField - 1] = '\0';
    }
    // From here on the station has a store entry; unused ones keep MAX_STATIONS, which is no valid
    // index.
    provider.anStn[j] = j;
  }

  *lpdwNumLines = stations + state.dwNumExtendedServicesDevices;
  *lpdwNumPhones = stations + state.dwNumExtendedServicesDevices;
  // Kept for later events to TAPI. They are stored at the very end, so a failed enumeration does
  // not replace the earlier ones.
  state.lpfnLineCreateProc = lpfnLineCreateProc;
  state.lpfnPhoneCreateProc = lpfnPhoneCreateProc;
  state.hProvider = hProvider;
  return 0;
}

// Completes the start after TSPI_providerEnumDevices, whose counts, flags and switch assignments
// it uses. It sets up links, tables, device IDs and events in that order, and marks the provider
// as initialised last.
LONG TSPI_providerInit(DWORD dwTSPIVersion, DWORD dwPermanentProviderID,
                       DWORD dwLineDeviceIDBase, DWORD dwPhoneDeviceIDBase,
                       DWORD_PTR dwNumLines, DWORD_PTR dwNumPhones,
                       ASYNC_COMPLETION lpfnCompletionProc, LPDWORD) {
  ExportLock lock;
  StartupServices& services = GetStartupServices();
  StartupState& state = ProviderStartup();
  ThreadEvent("TSPI_providerInit: ThreadID: %08lxH (%ld)");

  if (dadi32Config.dwSystem == 4 && dadi32Config.dwPort != 0) {
    DebugTrace("\n\nRevi_3de.TSP: TSPI_providerInit, System 4 needs the S0 link (Port 0)\n\n");
    return LINEERR_RESOURCEUNAVAIL;
  }
  if (IsMultiNode() && dadi32Config.dwPort != 9) {
    DebugTrace("\n\nRevi_3de.TSP: TSPI_providerInit, Systems 3 and 5 need TCP (Port 9)\n\n");
    return LINEERR_RESOURCEUNAVAIL;
  }
  if (dwTSPIVersion < TSPI_VERSION_LOW || dwTSPIVersion > TSPI_VERSION_HIGH) {
    return LINEERR_INCOMPATIBLEAPIVERSION;
  }
  const DWORD stations =
      dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
  // The same sum as in the enumeration, with the same cap on the stations. If the configuration
  // has changed the count since then, the start is refused, as the device IDs would no longer fit.
  const DWORD expected = stations + state.dwNumExtendedServicesDevices;
  if (dwNumLines != expected || dwNumPhones != expected) return LINEERR_OPERATIONFAILED;
  if (state.bInitialised) return LINEERR_NOMULTIPLEINSTANCE;
  // Nothing is kept before every check has passed, so a refused start sets nothing up.
  state.dwLineDeviceIDBase = dwLineDeviceIDBase;
  state.dwPhoneDeviceIDBase = dwPhoneDeviceIDBase;
  state.lpfnCompletionProc = lpfnCompletionProc;
  SetAsyncCompletionProc(lpfnCompletionProc);

  for (DWORD s = 0; s < SWITCHES; ++s) services.ResetSwitchState(s);
  state.dwPermanentProviderID = dwPermanentProviderID;
  {
    // A nested hold of the lock that the export already has, limited to the reset of the invoke
    // table.
    EngineLock table_lock;
    ResetWholeInvokeIDtable();
  }
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    provider.apLine[i] = nullptr;
    provider.apPhone[i] = nullptr;
    provider.adwStationFlags[i] = 0;
    // IDs run on from the base: with a base of 5 and three stations, the stations get 5, 6 and 7.
    // All further slots get DEVICEID_NONE, which the lookup by device ID relies on.
    provider.adwDeviceIDLine[i] = i < stations ? dwLineDeviceIDBase + i : DEVICEID_NONE;
    provider.adwDeviceIDPhone[i] = i < stations ? dwPhoneDeviceIDBase + i : DEVICEID_NONE;
  }
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    provider.apExtServicesLine[s] = nullptr;
    provider.apExtServicesPhone[s] = nullptr;
    DWORD line = DEVICEID_NONE;
    DWORD phone = DEVICEID_NONE;
    // The extended-services devices follow the stations without a gap: with a base of 5, three
    // stations and two nodes, they get 8 and 9. The second condition gives a system with one
    // switch its device even if no nodes are configured.
    if (state.bExtendedServicesAvailable &&
        (s < dadi32Config.dwNumNodes || (s == 0 && !IsMultiNode()))) {
      line = dwLineDeviceIDBase + stations + s;
      phone = dwPhoneDeviceIDBase + stations + s;
    }
    provider.adwDeviceIDExtServicesLine[s] = line;
    provider.adwDeviceIDExtServicesPhone[s] = phone;
  }
  for (DWORD s = 0; s < SWITCHES; ++s) {
    // An event left from an earlier start is closed before a new one takes its place, so that its
    // handle is not lost.
    services.CloseSwitchConnectedEvent(s);
    if (!services.CreateSwitchConnectedEvent(s)) return LINEERR_OPERATIONFAILED;
  }
  // Runs after the loops that clear the tables, so nothing it enters there is wiped again.
  if (!state.bOneLineMode) services.CreateFreeNeutralLineAndPhone();
  // Set last, so a start that failed on an event can be tried again without being refused as a
  // second instance.
  state.bInitialised = TRUE;
  return 0;
}

LONG TSPI_lineNegotiateTSPIVersion(DWORD, DWORD dwLowVersion, DWORD dwHighVersion,
                                   LPDWORD lpdwTSPIVersion) {
  ExportLock lock;
  *lpdwTSPIVersion = TSPI_VERSION_HIGH;
  // Refuses when the two ranges do not overlap. Otherwise the answer is the highest version both
  // sides know: the caller's upper limit or the provider's, whichever is lower.
  if (dwLowVersion > TSPI_VERSION_HIGH || dwHighVersion < TSPI_VERSION_LOW) {
    return LINEERR_INCOMPATIBLEAPIVERSION;
  }
  *lpdwTSPIVersion = dwHighVersion < TSPI_VERSION_HIGH ? dwHighVersion : TSPI_VERSION_HIGH;
  return 0;
}

LONG TSPI_providerUIIdentify(LPWSTR lpszUIDLLName) {
  ExportLock lock;
  // Copies the whole array whatever the caller's buffer holds, so the buffer must be at least that
  // large.
  std::memcpy(lpszUIDLLName, kUIDLLName, sizeof kUIDLLName);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "\n\nRevi_3de.TSP: TSPI_providerUIIdentify, szUIDLLName = \"%S\"\n\n",
              static_cast<LPCWSTR>(lpszUIDLLName));
  DebugTrace(text);
  return 0;
}

LONG TSPI_providerShutdown(DWORD, DWORD) {
  ExportLock lock;
  StartupServices& services = GetStartupServices();
  ThreadEvent("TSPI_providerShutdown: ThreadID: %08lxH (%ld)");
  // Done first, so that no configuration change is applied while the links go down. The engine
  // lock is given up during this call.
  services.RemoveConfigInstance();

  if (services.TimerThreadRunning()) {
    // The timers go before the links, so that no heartbeat falls due on a link that is being
    // closed.
    services.DeleteThreadTimer(kGarbageTimer);
    for (DWORD s = 0; s < SWITCHES; ++s) services.DeleteThreadTimer(kFirstHeartbeatTimer + s);
  }
  // The result is kept because CoUninitialize may follow only a successful call. A failure is
  // logged and the shutdown goes on.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "TSPI_providerShutdown, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED and "
                "returned: %lxH",
                static_cast<DWORD>(com));
    Event(EVENTLOG_ERROR_TYPE, CAT_COM, 1011, text);
  }

  for (DWORD s = 0; s < SWITCHES; ++s) {
    if (!services.SwitchConnected(s)) continue;
    // Let the outstanding invokes be answered: the dispatch thread needs the lock meanwhile.
    const DWORD passes = dadi32Config.dwNumStations + 11;
    // Bounds the wait: 50 stations give 61 passes of 100 ms, about 6 seconds for a switch whose
    // invokes are never answered.
    for (DWORD pass = 0; pass < passes; ++pass) {
      bool pending = false;
      // Starts at 1 because 0 means "not sent" and is no invoke ID. The search does not look at
      // the switch, so an open invoke of another switch prolongs the wait too.
      for (DWORD id = 1; id <= INVOKEID_MAX && !pending; ++id) {
        pending = provider.InvokeIDtable[id].bInUse != 0;
      }
      if (!pending) break;
      // Given up for one pass only; the lock is held again before the table is searched anew.
      EngineLockReleased released;
      services.PumpMessagesFor(100);
    }
    services.MarkSwitchLinkLost(s);
    if (IsPhase2()) {
      const auto logoff = services.Phase2Logoff(s);
      // A failed logoff is logged, with 1010 for a missing link and 1016 for any other failure,
      // and the link is closed all the same.
      if (logoff != StartupServices::LinkCall::kDone) {
        Event(EVENTLOG_ERROR_TYPE, CAT_ASN1,
              logoff == StartupServices::LinkCall::kNoLink ? 1010 : 1016,
              "TSPI_providerShutdown, ReqPhase2Logoff");
      }
    } else {
      services.SendAbort(s);
    }
    services.ClearSwitchConnected(s);
    services.ResetSwitchConnectedEvent(s);
    {
      // Gives the dispatch thread time to take in what the logoff or abort brings back before the
      // connection is closed.
      EngineLockReleased released;
      services.PumpMessagesFor(300);
    }
    const auto close = services.CloseConnection(s);
    if (close != StartupServices::LinkCall::kDone) {
      Event(EVENTLOG_ERROR_TYPE, CAT_ASN1,
            close == StartupServices::LinkCall::kNoLink ? 1010 : 1016,
            "TSPI_providerShutdown, CloseConnection");
    }
  }
  // Covers every switch, including those never connected, because TSPI_providerInit creates an
  // event for each.
  for (DWORD s = 0; s < SWITCHES; ++s) services.CloseSwitchConnectedEvent(s);

  {
    EngineLock table_lock;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "\nRevi_3de.TSP: destruct globalcall_clist_all_nodes, count = %lu\n",
                static_cast<DWORD>(globalcall_clist_all_nodes.size()));
    DebugTrace(text);
    // Each entry owns its two octet buffers, which are deleted before the entry itself. The list
    // holds dangling pointers until it is cleared below, so the lock must be held throughout.
    for (GLOBALCALL_CLIST_ENTRY* entry : globalcall_clist_all_nodes) {
      const std::string linkage = HexOf(entry->CallLinkageID.data, entry->CallLinkageID.length);
      const std::string data =
          HexOf(static_cast<const BYTE*>(entry->lpCallData), entry->dwCallDataSize);
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: globalcall_clist entry, CallLinkageID = %s, CallData = %s\n",
                  linkage.c_str(), data.c_str());
      DebugTrace(text);
      delete[] entry->CallLinkageID.data;
      delete[] static_cast<BYTE*>(entry->lpCallData);
      delete entry;
    }
    globalcall_clist_all_nodes.clear();
    ++globalcall_clist_removals;
    DebugTrace("\nRevi_3de.TSP: destruct globalcall_clist_all_nodes complete\n");
  }

  // The libraries are unloaded once the links are closed.
  services.ZaraBoxUnLoad();
  services.ZuvovoUnLoad();
  services.ReleaseTimerThread();
  // Must stay behind the link loop, whose waits depend on this thread to take in the answers.
  services.ReleaseDispatchThread();
  if (SUCCEEDED(com)) CoUninitialize();

  const DWORD instance = Low32(platform::ThisModule());
  Event(EVENTLOG_INFORMATION_TYPE, CAT_STATUS, 4000, "Shutdown", sizeof instance, &instance);
  DebugTrace("\n\nRevi_3de.TSP: Shutdown\n\n");
  return 0;
}

}  // extern "C"
