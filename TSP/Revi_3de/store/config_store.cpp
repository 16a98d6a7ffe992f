#include "TSP/Revi_3de/store/config_store.h"

#include <mutex>

namespace revi3de {
namespace {

// Serialises the first loads, so that two callers never load one store at once. It is not the
// store's lock: the store's readers are never held up by a load waiting here.
std::mutex g_loadLock;

}  // namespace

CZevoReg* SelectConfigStore(CZevoReg& database, COLMReg& registry) {
  const bool registryMode = IsRegistryConfigMode();
  std::lock_guard lock(g_loadLock);
  if (registryMode) {
    if (!registry.m_bLoaded) registry.m_bLoaded = registry.ReadRegistry();
    return &registry;
  }
  if (!database.m_bLoaded) database.m_bLoaded = database.Load();
  return &database;
}

CZevoReg* GetConfigStore() {
  // Built at the first call, the database store first; destroyed at process exit in the reverse
  // order.
  static CZevoReg database;
  static COLMReg registry;
  return SelectConfigStore(database, registry);
}

}  // namespace revi3de
