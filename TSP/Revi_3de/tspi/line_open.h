#pragma once
// Line open and close: the exports TSPI_lineOpen, TSPI_lineClose and TSPI_lineCloseCall
// (declared in platform/tapi/tspi.h), and what the first open sets up for the whole provider.
#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace revi3de {

// Installs the parts of the engine the switch links call on (the receive routeing and the
// request builders of the links), leaving any a caller installed before. The first line open
// calls it before the links start.
void InstallLinkEngineOps();

// True once the first line open armed the link establishment.
bool LinksStarted();
// A fresh process's state (tests that start the provider more than once).
void ResetLineOpenStateForTests();

// The slot that becomes the line's active call when slot `closed` is freed; -1 for none.
int ChooseActiveCall(const LINE_STRUCTURE* line, int closed);

}  // namespace revi3de
