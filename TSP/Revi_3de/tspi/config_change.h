#pragma once
// Applying a changed configuration to the running provider: a new configuration block is
// compared with the running one, and the differences take effect without a restart. Stations
// whose name changed get their new name, stations that disappeared are removed from TAPI, new
// stations are announced as new line and phone devices; a fixed set of time-outs, the trace
// library switch and two number ranges are taken at once. Every other setting waits for the next
// start.
//
// Mode 2: the block was built from the reloaded store (a station's index in the block is its
// index in the store); mode 1: the block came from the configuration UI.
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/win_types.h"

namespace revi3de {

inline constexpr DWORD kChangeFromUI = 1;
inline constexpr DWORD kChangeFromStore = 2;

// Checks the block (CheckConfigBlock), then applies the station part and the non-station part.
// FALSE, with nothing applied, for a block that fails the check.
BOOL EvaluateChangedConfiguration(ZEVO_CFG_t* block, DWORD mode);
// Renames, removals and new stations. Always TRUE.
BOOL EvaluateChangedConfiguration_Station_Part(const ZEVO_CFG_t* block, DWORD mode);
// The settings taken at once. Always TRUE; the mode is not used.
BOOL EvaluateChangedConfiguration_NonStation_Part(const ZEVO_CFG_t* block, DWORD mode);

}  // namespace revi3de
