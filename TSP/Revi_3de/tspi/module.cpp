// The provider module. Loading it turns the trace switch on (its default), makes the event
// log's message table known and runs the entry point's attach; unloading runs its detach.
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/modules.h"

namespace {

struct ModuleLoad {
  ModuleLoad() {
    revi3de::SetTraceSwitch(true);
    revi3de::RegisterTspMessageTable();
    revi3de::DllMain(platform::ThisModule(), revi3de::DLL_PROCESS_ATTACH, nullptr);
  }
  ~ModuleLoad() { revi3de::DllMain(platform::ThisModule(), revi3de::DLL_PROCESS_DETACH, nullptr); }
} g_moduleLoad;

}  // namespace
