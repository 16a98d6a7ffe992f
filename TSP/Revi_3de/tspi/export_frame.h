#pragma once
// The frame of a TSPI export: its entry trace, the engine lock from entry to return (with its
// trace), its refusals and its exit trace.
#include <optional>
#include <string>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "platform/event_log.h"

namespace revi3de {

class ExportFrame {
 public:
  explicit ExportFrame(LPCSTR name) : name_(name) {
    DebugTrace((std::string("Revi_3de: > ") + name_ + "\n").c_str());
    lock_.emplace();
    DebugTrace("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n");
  }
  ExportFrame(const ExportFrame&) = delete;
  ExportFrame& operator=(const ExportFrame&) = delete;

  LPCSTR name() const { return name_; }

  // "Revi_3de: ERROR<separator><export>,<number>".
  LONG Refuse(LONG code, DWORD number, char separator = ',') const {
    DebugTrace(
        (std::string("Revi_3de: ERROR") + separator + name_ + "," + std::to_string(number) + "\n")
            .c_str());
    return code;
  }
  LONG Done(LONG result = 0) const {
    DebugTrace((std::string("Revi_3de: < ") + name_ + "\n").c_str());
    return result;
  }

 private:
  LPCSTR name_;
  std::optional<EngineLock> lock_;
};

// Formats with the provider's checked formatting and traces the text (with the trace off the
// text is not made).
template <class... Args>
void TraceFormatted(LPCSTR format, Args... args) {
  DebugTraceFormatted(format, args...);
}

// Formats likewise and writes the information event `id` of `category` (the normal or the
// neutral lines) with the text and the switch index as its data.
template <class... Args>
void ReportLineEvent(WORD category, DWORD id, DWORD switchId, LPCSTR format, Args... args) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, args...);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, category, id, text,
                 sizeof switchId, &switchId);
}

}  // namespace revi3de
