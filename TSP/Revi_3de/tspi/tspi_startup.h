#pragma once
// Start-up and shutdown of the provider: the module's entry point and the TSPI provider exports
// (TSPI_providerEnumDevices, TSPI_providerInit, TSPI_providerShutdown, TSPI_providerUIIdentify,
// TSPI_lineNegotiateTSPIVersion; their declarations are in platform/tapi/tspi.h).
//
// What start-up asks of the rest of the provider (the configuration client, the extension
// bridge, the per-switch link state and the engine's threads) goes through StartupServices, so
// that the exports can be driven with a stand-in and each part can be put in as it is built.
#include <string>

#include "platform/tapi/tspi.h"

namespace revi3de {

struct ANNOUCEMENT;

inline constexpr DWORD TSPI_VERSION_LOW = 0x00020000;
inline constexpr DWORD TSPI_VERSION_HIGH = 0x00020002;
inline constexpr DWORD SWITCHES = 64;
inline constexpr const WCHAR kUIDLLName[] = u"Vad3orIR.dll";

struct _CAPS_DEVSPECIFIC;

class StartupServices {
 public:
  virtual ~StartupServices() = default;

  // Versions of the loaded modules to the trace and the event log; version texts to the
  // provider key.
  virtual void DumpVersionInfo() {}
  virtual void WriteVersionsToRegistry() {}

  // The configuration client: loads the store (GetInstance), fills dadi32Config
  // (InitConfigStructure), starts the change notification (AttachNotifyClient), and lets both
  // go (RemoveInstance).
  virtual bool GetConfigInstance() = 0;
  virtual bool InitConfigStructure() = 0;
  virtual bool AttachNotifyClient() = 0;
  virtual void RemoveConfigInstance() = 0;
  virtual bool IsOneLineMode() = 0;
  // The station number that stands for the group `number` (a member of it).
  virtual std::string FindVirtualGroupMember(const char* number) { return number; }
  // A station's device-specific capability record from the store, by its store index or by
  // its station number; false when the store has none.
  virtual bool GetDevSpecificStruct(int /*nStn*/, _CAPS_DEVSPECIFIC* /*record*/) { return false; }
  virtual bool GetDevSpecificStruct(const char* /*number*/, _CAPS_DEVSPECIFIC* /*record*/) {
    return false;
  }

  // The outside extension library.
  virtual bool ZaraBoxLoad() = 0;
  virtual void ZaraBoxUnLoad() {}
  // Sets or clears the ACD auto flag of the store entry nStn and saves the store.
  virtual void SetACDautoFlag(int /*nStn*/, bool /*set*/) {}

  // The announcement records of the store, in store order; none without a store.
  virtual int GetNumAnnoucements() { return 0; }
  virtual bool GetAnnoucement(int /*a*/, ANNOUCEMENT* /*record*/) { return false; }

  // The outside trace library.
  virtual BOOL ZuvovoLoad() = 0;
  virtual void ZuvovoUnLoad() = 0;

  // The free neutral line and phone (start-up outside one-line mode).
  virtual void CreateFreeNeutralLineAndPhone() {}

  // Per-switch link state.
  virtual void ResetSwitchState(DWORD /*switchId*/) {}  // heartbeat -1, flags 0, no event
  virtual bool CreateSwitchConnectedEvent(DWORD switchId) = 0;
  virtual void ResetSwitchConnectedEvent(DWORD switchId) = 0;
  virtual void CloseSwitchConnectedEvent(DWORD switchId) = 0;  // also heartbeat -1
  virtual bool SwitchConnected(DWORD /*switchId*/) { return false; }
  virtual void ClearSwitchConnected(DWORD /*switchId*/) {}
  virtual void MarkSwitchLinkLost(DWORD /*switchId*/) {}
  // Ends the association: ABRT in Phase 3, the Phase 2 logoff otherwise. Each returns false
  // without a link object; the caller writes the event.
  enum class LinkCall { kDone, kNoLink, kFailed };
  virtual LinkCall SendAbort(DWORD /*switchId*/) { return LinkCall::kNoLink; }
  virtual LinkCall Phase2Logoff(DWORD /*switchId*/) { return LinkCall::kNoLink; }
  virtual LinkCall CloseConnection(DWORD /*switchId*/) { return LinkCall::kNoLink; }

  // The engine's threads.
  virtual bool TimerThreadRunning() { return false; }
  virtual void DeleteThreadTimer(DWORD /*timerId*/) {}
  virtual void ReleaseTimerThread() {}
  virtual void ReleaseDispatchThread() {}
  // Handles the thread's window messages for `milliseconds` (the lock is not held meanwhile).
  virtual void PumpMessagesFor(DWORD milliseconds) = 0;
};

// The services in use; the default ones until others are installed. Not owned.
StartupServices& GetStartupServices();
void SetStartupServices(StartupServices* services);  // nullptr: the default ones

// What start-up keeps (members of the provider's record in the engine's terms).
struct StartupState {
  DWORD dwPermanentProviderID = 0;
  DWORD dwLineDeviceIDBase = 0;
  DWORD dwPhoneDeviceIDBase = 0;
  ASYNC_COMPLETION lpfnCompletionProc = nullptr;
  LINEEVENT lpfnLineCreateProc = nullptr;
  PHONEEVENT lpfnPhoneCreateProc = nullptr;
  HPROVIDER hProvider = nullptr;
  BOOL bExtendedServicesAvailable = FALSE;
  DWORD dwNumExtendedServicesDevices = 0;
  BOOL bOneLineMode = FALSE;
  BOOL bInitialised = FALSE;
  BOOL bZuvovoSupport = FALSE;
};
StartupState& ProviderStartup();
// A fresh process's start-up state, for tests that start the provider more than once.
void ResetStartupStateForTests();

// Makes the first station entry without a line the free neutral line and phone (number "---",
// name "neutral-line", device IDs -3, STATIONFLAG_NEUTRAL) and announces it to TAPI through the
// create procedures kept at enumeration, with the entry index as temporary device ID. The entry
// index, or -1 when every entry is taken.
int LineFactory_Create_Free_Neutral_Line_And_Phone();

// The module's entry point; the module's load and unload run it with the attach and detach
// reasons.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

}  // namespace revi3de
