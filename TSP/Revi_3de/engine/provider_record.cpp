/*
 * Defines the engine's global record, zero-filled before any constructor runs.
 */
#include "TSP/Revi_3de/engine/provider_record.h"

namespace revi3de {

PROVIDER provider;

}  // namespace revi3de
