/*
 * Sends the provider's diagnostic text to the debugger output and lets an outside trace library
 * supply the text of CSTA messages. Zuvovo_Load stores the library's handle and entry, and
 * TraceCstaMessage asks DllModeEntry for that entry with each message. It gets one only while the
 * module is loaded and both the support flag and the setting are non-zero; otherwise the message
 * prints itself between banner lines. The finished text goes through DebugTrace, which drops it
 * while the trace switch is off.
 */
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/modules.h"

namespace revi3de {
namespace {

std::atomic<bool> g_trace{true};
std::atomic<bool> g_phase3{true};
std::atomic<BOOL> g_zuvovoSupport{FALSE};
std::atomic<DWORD> g_dwZuvovo{0};
std::atomic<HMODULE> g_zuvovoModule{nullptr};
std::atomic<ZuvovoProc> g_zuvovoProc{nullptr};

constexpr const char* kBannerReceived =
    "\n-------------------- CSTA Phase 3 Trace-Output from Vuzize TAPI 460 V2.0 ---------- "
    "PBX -> PC\n";
constexpr const char* kBannerSent =
    "\n-------------------- CSTA Phase 3 Trace-Output from Vuzize TAPI 460 V2.0 ---------- "
    "PBX <- PC\n";

ZuvovoProc DllModeEntry() {
  if (g_zuvovoModule.load() == nullptr || !g_zuvovoSupport.load() || g_dwZuvovo.load() == 0) {
    return nullptr;
  }
  return g_zuvovoProc.load();
}

}  // namespace

void DebugTrace(LPCSTR text) {
  if (g_trace.load()) OutputDebugStringA(text != nullptr ? text : "");
}

void SetTraceSwitch(bool on) { g_trace.store(on); }
bool TraceSwitch() { return g_trace.load(); }
void SetCstaPhase3(bool phase3) { g_phase3.store(phase3); }
void SetZuvovoSupport(BOOL supported) { g_zuvovoSupport.store(supported); }
void SetZuvovoSetting(DWORD dwZuvovo) { g_dwZuvovo.store(dwZuvovo); }
DWORD ZuvovoSetting() { return g_dwZuvovo.load(); }
bool ZuvovoWritesTraces() { return g_zuvovoSupport.load() && g_dwZuvovo.load() != 0; }

BOOL Zuvovo_Load() {
  // Outside Phase 3 the result is TRUE with nothing loaded; DllModeEntry still gives nullptr then,
  // because no module is stored.
  if (g_phase3.load()) {
    HMODULE module = LoadLibraryA(kTraceLibrary);
    if (module == nullptr) return FALSE;
    // Stored before the entry is looked up, so that Zuvovo_UnLoad can release the library even
    // when the entry is missing and FALSE is returned.
    g_zuvovoModule.store(module);
    // The handle's low 32 bits, as the text's format holds a DWORD.
    const DWORD handle = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(module));
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: Zuvovo_Load, GetModuleHandle(\"Vuziro3.dll\"): %08lxH \n\n",
                handle);
    DebugTrace(text);
    wsprintf_PS(text, "Vuziro3.dll: %08lxH", handle);
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_LOAD_ADDRESS,
                   MSG_LOAD_ADDRESS, text, 0, nullptr);
    auto proc = reinterpret_cast<ZuvovoProc>(GetProcAddress(module, kTraceEntry));
    if (proc == nullptr) return FALSE;
    g_zuvovoProc.store(proc);
  }
  return TRUE;
}

BOOL Zuvovo_UnLoad() {
  HMODULE module = g_zuvovoModule.load();
  if (module != nullptr) {
    // When the release fails, handle and entry stay as they are and the call can be repeated.
    if (!FreeLibrary(module)) return FALSE;
    g_zuvovoProc.store(nullptr);
    g_zuvovoModule.store(nullptr);
  }
  return TRUE;
}

void TraceCstaMessage(BYTE received, const CSTA3V6::CSTAMsg& message) {
  const ZuvovoProc entry = DllModeEntry();
  // Without the trace library and with the trace off nothing is written: the message's text
  // is not made at all (it costs more than handling most messages).
  if (entry == nullptr && !g_trace.load()) return;
  std::ostringstream out;
  if (entry == nullptr) out << (received != 0 ? kBannerReceived : kBannerSent);
  // An entry that returns zero leaves the text to the message itself. No banner appears in that
  // case, since the banner depends only on whether there is an entry.
  if (entry == nullptr || entry(&message, &out) == 0) message.PrintText(out, false, 4);
  if (entry != nullptr) {
    out << '\n';
  } else {
    out << '\n' << std::string(93, '-') << '\n';
  }
  std::string text = std::move(out).str();
  // A text of 40000 characters, for example, is cut to 32767.
  if (text.size() > kCstaTraceBufferSize - 1) text.resize(kCstaTraceBufferSize - 1);
  DebugTrace(text.c_str());
}

}  // namespace revi3de
