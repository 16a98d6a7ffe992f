/*
 * Holds the single operations table, built empty on first use.
 */
#include "TSP/Revi_3de/engine/link_seam.h"

namespace revi3de {

LinkEngineOps& EngineOps() {
  static LinkEngineOps ops;
  return ops;
}

}  // namespace revi3de
