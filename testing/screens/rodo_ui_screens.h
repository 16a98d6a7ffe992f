#pragma once
// Fixtures of the Rodo applet's screens: its sheet on a configuration of the caller's.
#include <memory>

#include "RodoUI/rodo_sheet.h"

class CRodoConfig;

namespace zudazad::testing {

// A configuration loaded from the configuration database with a fixed own address.
std::unique_ptr<CRodoConfig> MakeLoadedRodoConfig(const char* ownIp = "192.168.1.10");
// Three PBX nodes and three allowed clients, as the Nodes and Firewall pages show them.
void AddRodoScreenData(CRodoConfig& config);
// Two rows of the Box table that no node uses yet, for the dialog that adds them.
void AddBoxRows();
// The sheet shown (not modal) on config, its first page active.
std::unique_ptr<CRodoSheet> MakeRodoSheet(CRodoConfig* config);

}  // namespace zudazad::testing
