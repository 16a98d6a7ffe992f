#pragma once
// The provider's text diagnostics: the no-effect trace marks, the debugger-output trace behind
// the trace switch, the CSTA message trace and the outside trace library that may write it.
#include <iosfwd>

#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
}

namespace revi3de {

// Entry, exit and error marks: nothing is written.
inline void DbgTrace(LPCSTR) {}

// The text to the debugger output when the trace switch is on.
void DebugTrace(LPCSTR text);

// The trace switch: on from module load until the configuration's Trace value replaces it.
void SetTraceSwitch(bool on);
bool TraceSwitch();

// The phase of the link (Phase 2 for System 1 and 4, Phase 3 otherwise); the trace library is
// loaded only for Phase 3.
void SetCstaPhase3(bool phase3);

// The entry point of the trace library: non-zero when it has written the message's text into
// the stream itself.
using ZuvovoProc = int (*)(const CSTA3V6::CSTAMsg* message, std::ostream* out);
inline constexpr const char* kTraceLibrary = "Vuziro3.dll";
inline constexpr const char* kTraceEntry = "Zuvovo";

// Loads the trace library from the plug-in directory (Phase 3 only) and looks up its entry.
BOOL Zuvovo_Load();
BOOL Zuvovo_UnLoad();
// The result of Zuvovo_Load kept at enumeration, and the trace library setting of the running
// configuration; both must be set for the library to be used.
void SetZuvovoSupport(BOOL supported);
void SetZuvovoSetting(DWORD dwZuvovo);
DWORD ZuvovoSetting();
// True when both are set: the trace library then writes the provider's traces.
bool ZuvovoWritesTraces();

// Size of the buffer of one CSTA trace; longer text is cut to one less.
inline constexpr std::size_t kCstaTraceBufferSize = 32768;

// The decoded text of one message (received: from the PBX) between banner lines, or the trace
// library's text, to DebugTrace as one text.
void TraceCstaMessage(BYTE received, const CSTA3V6::CSTAMsg& message);

}  // namespace revi3de
