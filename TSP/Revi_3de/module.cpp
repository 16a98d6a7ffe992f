// The provider module. Loading it turns the trace switch on (its default) and makes the event
// log's message table known.
#include "TSP/Revi_3de/tsp_event_log.h"
#include "TSP/Revi_3de/tsp_trace.h"

namespace {

struct ModuleLoad {
  ModuleLoad() {
    revi3de::SetTraceSwitch(true);
    revi3de::RegisterTspMessageTable();
  }
} g_moduleLoad;

}  // namespace
