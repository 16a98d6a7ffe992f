// The provider's process-wide objects that must come into being in a fixed order. Objects of
// one file are built in the order they are defined here and destroyed in the reverse order, so
// the order is kept by defining them here, one after the other:
//   1. the switch link table with aSwitchConnector, the 64 switch connectors, index 0 to 63
//      (destroyed from 63 down to 0);
//   2. globalcall_clist_all_nodes, the process-wide call-data list;
//   3. the one configuration notification client.
// The two configuration stores follow at the first GetConfigStore call (config_store.cpp) and
// go first at process exit.
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/config_client.h"

namespace revi3de {

// A process may end with the provider still started: its timer and dispatch threads end before
// the connectors go, and the dispatch thread lets go of every link object as it ends, so no
// thread is left to report to a connector that is gone.
SwitchLinkState::~SwitchLinkState() {
  ReleaseTimerThread();
  ReleaseDispatchThread();
}

SwitchLinkState g_switchLinks;
GLOBALCALL_CLIST_t globalcall_clist_all_nodes;
DWORD globalcall_clist_removals = 0;
CConfigNotificationClient_TSP g_configClient;

}  // namespace revi3de
