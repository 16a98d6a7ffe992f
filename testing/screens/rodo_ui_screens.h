#pragma once
// Fixtures of the Rodo applet's screens: its sheet on a configuration of the caller's.
#include <memory>

#include "RodoUI/rodo_sheet.h"

class CRodoConfig;

namespace zudazad::testing {

// A configuration loaded from the configuration database with a fixed own address.
std::unique_ptr<CRodoConfig> MakeLoadedRodoConfig(const char* ownIp = "192.168.1.10");
// The sheet shown (not modal) on config, its first page active.
std::unique_ptr<CRodoSheet> MakeRodoSheet(CRodoConfig* config);

}  // namespace zudazad::testing
