// The bridge to the outside extension library.
#include "TSP/Revi_3de/tspi/extension_bridge.h"

#include <cstdint>

#include "TSP/Revi_3de/csta/receive_dispatch.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/modules.h"

namespace revi3de {
namespace {

// Bounds the stack buffer that fn_pex_CSTAtoDerur_C3 encodes into. Its refusal trace prints this
// value too, so text and limit change together.
constexpr DWORD kEncodeBufferSize = 256;
// Top of the invoke IDs the provider keeps for its own requests. InvokeIDOf yields -1 for a
// message without an invoke, which lies outside 1..0x7FFF and so passes the range test.
constexpr DWORD kProviderInvokeIDMax = 0x7FFF;

// Set as soon as the library is mapped, before its entry points are looked up, so it can be
// non-null while g_entry is still all null.
HMODULE g_module = nullptr;
ExtensionEntryPoints g_entry{};

void Trace(LPCSTR text) { DebugTrace(text); }

// ZaraBox_Load does not set this flag, it only installs the hooks. Until the flag is raised
// elsewhere the hooks answer FALSE or 0 and the event callbacks refuse.
bool Loaded() { return ProviderStartup().bExtendedServicesAvailable != FALSE; }

// The hooks through which the engine reaches the library while it is loaded (entry points 6 to
// 9); each is traced by its caller.
BOOL HookCSTAfromDerur(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message) {
  // The flag is tested first, then the pointer, so a call arriving before the flag is up or after
  // an unload gets FALSE instead of a jump through null.
  return Loaded() && g_entry.CSTAfromDerur != nullptr ? g_entry.CSTAfromDerur(dwSwitchID, message)
                                                      : FALSE;
}
BOOL HookMonitorStart(DWORD dwSwitchID, LPCSTR station, const CSTA3V6::MonitorCrossRefID& ref) {
  return Loaded() && g_entry.MonitorStart != nullptr ? g_entry.MonitorStart(dwSwitchID, station, &ref)
                                                     : FALSE;
}
int HookMonitorStop(DWORD dwSwitchID, LPCSTR station) {
  return Loaded() && g_entry.MonitorStop != nullptr ? g_entry.MonitorStop(dwSwitchID, station) : 0;
}

// Three hooks are plain function pointers and the fourth sits in the EngineOps() table.
// RemoveHooks must take back the same four, or the engine would keep a hook after an unload.
void InstallHooks() {
  pfn_pex_CSTAfromDerur = &HookCSTAfromDerur;
  pfn_pex_MonitorStart = &HookMonitorStart;
  pfn_pex_MonitorStop = &HookMonitorStop;
  EngineOps().monitorClear = [](DWORD dwSwitchID) -> BOOL {
    return Loaded() && g_entry.MonitorClear != nullptr ? g_entry.MonitorClear(dwSwitchID) : FALSE;
  };
}

void RemoveHooks() {
  pfn_pex_CSTAfromDerur = nullptr;
  pfn_pex_MonitorStart = nullptr;
  pfn_pex_MonitorStop = nullptr;
  EngineOps().monitorClear = nullptr;
}

// Cuts a pointer to the 32 bits that %08lx prints: 0x00007FF812340000 shows as 12340000. Fit for
// log texts only, as the upper half is lost.
DWORD Low32(const void* p) {
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

// The invoke ID of a ROSE invoke, or -1 for any other message.
long InvokeIDOf(const CSTA3V6::CSTAMsg& message) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  return invoke != nullptr ? static_cast<long>(invoke->invokeID) : -1;
}

// Shared by the line and phone completions. A negative lResult goes to TAPI unchanged and anything
// else becomes 0, so 5 is reported as success. The switch index is only range-checked; the request
// ID alone selects the request.
int Complete(DWORD dwSwitchID, DWORD dwRequestID, LONG lResult) {
  if (dwSwitchID >= MAX_SWITCHES) return 0;
  EngineLock lock;
  CompleteTapiRequest(dwRequestID, lResult < 0 ? lResult : 0, GetAsyncCompletionProc());
  return 1;
}

int LineEvent(DWORD dwSwitchID, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
  if (dwSwitchID >= MAX_SWITCHES) return 0;
  EngineLock lock;
  // Looked up under the engine lock, which is held through the event call below, so the record
  // found here is the one used. A closed device has a null entry and the event is refused.
  EXT_SERVICES_LINE* line = Loaded() ? provider.apExtServicesLine[dwSwitchID] : nullptr;
  // The version is compared at every event, not just at selection: a line whose stored version
  // differs from what the present configuration expects gets no events.
  if (line == nullptr || line->dwExtVersion != ExpectedExtServicesVersion() ||
      line->lpfnEventProc == nullptr) {
    return 0;
  }
  line->lpfnEventProc(line->htLine, nullptr, message, p1, p2, p3);
  return 1;
}

}  // namespace

const ExtensionEntryPoints& Extension() { return g_entry; }

DWORD ExpectedExtServicesVersion() {
  if (!IsPhase3()) return 0x20000;
  return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5 ? 0x40000 : 0x30000;
}

bool ZaraBox_Load() {
  const DWORD system = dadi32Config.dwSystem;
  if (system == 1 || system == 4) return false;
  const char* name = system == 3 || system == 5 ? "ReveroV.dll" : "Zaduru3.dll";
  // Our loader takes a library from the plug-in directory only, never through a search path.
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) return false;
  // Kept before the lookups, so that ZaraBox_UnLoad can still unmap a library that turns out to
  // lack an entry point.
  g_module = module;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "\n\nRevi_3de.TSP: ZaraBox_Load, GetModuleHandle(\"%s\"): %08lxH \n\n", name,
              Low32(module));
  Trace(text);
  wsprintf_PS(text, "%s: %08lxH", name, Low32(module));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_LOAD_ADDRESS,
                 MSG_LOAD_ADDRESS, text, 0,
                 nullptr);

  // Collected locally first: g_entry is written only when all nine are found, so a failed lookup
  // never leaves it half filled.
  FARPROC found[9] = {};
  for (int k = 0; k < 9; ++k) {
    found[k] = GetProcAddress(module, kExtensionEntryPoints[k]);
    if (found[k] == nullptr) {
      wsprintf_PS(text, "\n\nRevi_3de.TSP: ZaraBox_Load, GetProcAddress(\"%s\") FAILED\n\n",
                  kExtensionEntryPoints[k]);
      Trace(text);
      return false;
    }
  }
  // The indexes follow the order of kExtensionEntryPoints. The casts hide a mismatch from the
  // compiler, so reordering the names without these lines would call a function with the wrong
  // signature.
  g_entry.phoneOpenAndSelectExtVersion = reinterpret_cast<PEX_PHONEOPENANDSELECTEXTVERSION>(found[0]);
  g_entry.phoneDevSpecific = reinterpret_cast<PEX_PHONEDEVSPECIFIC>(found[1]);
  g_entry.lineOpenAndSelectExtVersion = reinterpret_cast<PEX_LINEOPENANDSELECTEXTVERSION>(found[2]);
  g_entry.lineDevSpecific = reinterpret_cast<PEX_LINEDEVSPECIFIC>(found[3]);
  g_entry.lineDevSpecificFeature = reinterpret_cast<PEX_LINEDEVSPECIFICFEATURE>(found[4]);
  g_entry.CSTAfromDerur = reinterpret_cast<PEX_CSTAFROMDERUR>(found[5]);
  g_entry.MonitorStart = reinterpret_cast<PEX_MONITORSTART>(found[6]);
  g_entry.MonitorStop = reinterpret_cast<PEX_MONITORSTOP>(found[7]);
  g_entry.MonitorClear = reinterpret_cast<PEX_MONITORCLEAR>(found[8]);
  // Comes last, when the table the hooks read is complete.
  InstallHooks();
  return true;
}

// The order matters: flag, hooks and entry points are cleared before FreeLibrary, so no new call
// is led into unmapped code. With nothing mapped it returns true, so a repeated call does no harm.
// After a failed FreeLibrary the extensions stay off, but the kept handle lets a later call try
// again.
bool ZaraBox_UnLoad() {
  ProviderStartup().bExtendedServicesAvailable = FALSE;
  RemoveHooks();
  g_entry = {};
  if (g_module == nullptr) return true;
  if (!FreeLibrary(g_module)) return false;
  g_module = nullptr;
  return true;
}

extern "C" {

int fn_pex_Async_Completion_Ext_Services_Line(DWORD dwSwitchID, DWORD dwRequestID, LONG lResult) {
  // Complete makes the same test; made here as well, it keeps a refused index from being traced as
  // a completion.
  if (dwSwitchID >= MAX_SWITCHES) return 0;
  Trace(
      "Revi_3de: fn_pex_Async_Completion_Ext_Services_Line, SendCompletion is calling back... "
      "(ASYNC)\n");
  return Complete(dwSwitchID, dwRequestID, lResult);
}

int fn_pex_Async_Completion_Ext_Services_Phone(DWORD dwSwitchID, DWORD dwRequestID,
                                               LONG lResult) {
  return Complete(dwSwitchID, dwRequestID, lResult);
}

int fn_pex_LineEventProc_DevSpecific(DWORD dwSwitchID, DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                     DWORD_PTR dwParam3) {
  return LineEvent(dwSwitchID, LINE_DEVSPECIFIC, dwParam1, dwParam2, dwParam3);
}

int fn_pex_LineEventProc_DevSpecificFeature(DWORD dwSwitchID, DWORD_PTR dwParam1,
                                            DWORD_PTR dwParam2, DWORD_PTR dwParam3) {
  return LineEvent(dwSwitchID, LINE_DEVSPECIFICFEATURE, dwParam1, dwParam2, dwParam3);
}

int fn_pex_PhoneEventProc_DevSpecific(DWORD dwSwitchID, DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                      DWORD_PTR dwParam3) {
  if (dwSwitchID >= MAX_SWITCHES) return 0;
  EngineLock lock;
  // Same conditions as LineEvent, on the phone record: extensions loaded, device open, version
  // matching and a callback present.
  EXT_SERVICES_PHONE* phone = Loaded() ? provider.apExtServicesPhone[dwSwitchID] : nullptr;
  if (phone == nullptr || phone->dwExtVersion != ExpectedExtServicesVersion() ||
      phone->lpfnPhoneEventProc == nullptr) {
    return 0;
  }
  phone->lpfnPhoneEventProc(phone->htPhone, PHONE_DEVSPECIFIC, dwParam1, dwParam2, dwParam3);
  return 1;
}

// The checks run from the message itself to the state of the switch: arguments, encoding, invoke
// ID, queue, link. The first that fails returns 0 and nothing is sent. The engine lock is held
// from the encoding to the send.
int fn_pex_CSTAtoDerur_C3(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message) {
  if (dwSwitchID >= MAX_SWITCHES || message == nullptr) return 0;
  EngineLock lock;
  char text[kFormatMaxChars + 1];
  BYTE buffer[kEncodeBufferSize];
  const std::size_t length = message->Encode(buffer, sizeof buffer);
  // Traced before the refusals below, so a message that is not sent still shows in the trace.
  TraceCstaMessage(0, *message);
  if (length == 0) {
    // Refused whole: a message cut to the buffer would reach the switch as garbage.
    wsprintf_PS(text,
                "Revi_3de: ERROR, fn_pex_CSTAtoDerur_C3, CSTA3V6::CSTAMsg from Ruzado.DLL not "
                "sent: it does not encode into %lu octets\n",
                kEncodeBufferSize);
    Trace(text);
    return 0;
  }
  const long invokeID = InvokeIDOf(*message);
  // Both ends are refused: 1 and 32767 are stopped, while 0 and 32768 go on.
  if (invokeID >= 1 && invokeID <= static_cast<long>(kProviderInvokeIDMax)) {
    // Its answer would complete whatever request of the provider holds that ID.
    wsprintf_PS(text,
                "Revi_3de: ERROR, fn_pex_CSTAtoDerur_C3, CSTA3V6::CSTAMsg from Ruzado.DLL not "
                "sent: invoke ID %lu lies in the provider's range 1..%lu\n",
                static_cast<DWORD>(invokeID), kProviderInvokeIDMax);
    Trace(text);
    return 0;
  }
  // Read once, so that the test, the trace and the event record all show the same figure.
  const DWORD fill = GetQueueCurrentStatusPercentage(dwSwitchID);
  const DWORD limit = dadi32Config.dwAsn1QueueMaxInvokePercentage;
  // Reaching the limit is enough: with a limit of 90, a fill of 89 passes and 90 is refused. A
  // limit of 0 refuses every message.
  if (fill >= limit) {
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: fn_pex_CSTAtoDerur_C3, dwSwitchID = %08lxH (%ld), "
                "QueueCurrentStatusPercentage = %lu >= %lu \n\n",
                dwSwitchID, dwSwitchID, fill, limit);
    Trace(text);
    wsprintf_PS(text,
                "fn_pex_CSTAtoDerur_C3, dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = "
                "%lu >= %lu",
                dwSwitchID, dwSwitchID, fill, limit);
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_ASN1, 2015, text, 0,
                   nullptr);
    return 0;
  }
  // Only mode 2 looks at the link state. In mode 3, for example, the message goes to the sender
  // even while the switch is marked as not connected.
  if (dadi32Config.dwEstablishCSTAMode == 2 && SwitchLinks().abSwitchConnected[dwSwitchID] == 0) {
    Trace(
        "\n\nRevi_3de.TSP: ERROR, fn_pex_CSTAtoDerur_C3, CSTA3V6::CSTAMsg from Ruzado.DLL not "
        "sent due to CSTA Link not established\n\n");
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1012,
                   "CSTA3V6::CSTAMsg from Ruzado.DLL not sent due to CSTA Link not established",
                   sizeof dwSwitchID, &dwSwitchID);
    return 0;
  }
  // Passes on the encoded octets, not the message object. They lie in this function's stack buffer
  // and end with the call.
  return SendThroughInvokeSender(buffer, length, dwSwitchID, ASN1_REQID_EXTENSION_CSTA3) ? 1 : 0;
}

}  // extern "C"

}  // namespace revi3de
