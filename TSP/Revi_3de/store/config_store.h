#pragma once
// The process's configuration store. Two stores live side by side for the whole process: the
// database store and the registry-only store; the provider key decides at every call which one
// serves.
#include "TSP/Revi_3de/store/zevo_reg.h"

namespace revi3de {

// The store that serves now: the registry-only store when the provider key selects it, else
// the database store. The one returned has been loaded first while it had never loaded
// successfully, so a failed load is tried again at the next call.
CZevoReg* GetConfigStore();

// GetConfigStore's choice and load between two given stores.
CZevoReg* SelectConfigStore(CZevoReg& database, COLMReg& registry);

}  // namespace revi3de
