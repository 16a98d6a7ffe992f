#pragma once
// The check a configuration block passes before a running provider applies anything of it: it
// may come from outside the provider (the configuration UI hands one over), and its counts index
// the station and node tables.
#include <string>

#include "TSP/Revi_3de/store/zevo_cfg.h"

namespace revi3de {

// True when the station count is at most 5000, the node count at most 64, and every text of the
// block that the provider reads (the settings' texts, the stations below the station count, the
// nodes below the node count) ends within its field. Otherwise false, with what is wrong in
// `fault` when one is given.
bool CheckConfigBlock(const ZEVO_CFG_t& block, std::string* fault = nullptr);

}  // namespace revi3de
