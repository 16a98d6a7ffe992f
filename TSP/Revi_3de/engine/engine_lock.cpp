#include "TSP/Revi_3de/engine/engine_lock.h"

namespace revi3de {

// Lives as long as the module, so every thread of the provider can reach it from load to unload.
CRITICAL_SECTION CRITICALSECTIONFORALLTSPIAPI;

}  // namespace revi3de
