#pragma once
// The open lines by the monitor cross-reference ID of their station: an event report names its
// monitor only by that ID, so each event finds its line through this map instead of a search
// over all lines. The callers hold the engine lock.
#include "platform/win_types.h"

namespace revi3de {

// Notes the line of station iLine (whose CrossRefID is set) as the holder of its ID on switch
// dwSwitchID; an earlier ID of the line is forgotten.
void RememberLineCrossRef(DWORD iLine, DWORD dwSwitchID);
// Forgets the ID of station iLine (the line closes or its monitor ends).
void ForgetLineCrossRef(DWORD iLine);
// The station whose open line holds this cross-reference ID on switch dwSwitchID; MAX_STATIONS
// when there is none. An entry whose line closed or took another ID is dropped on the way.
DWORD FindLineByCrossRefID(DWORD dwSwitchID, const BYTE* octets, DWORD length);
// Forgets every ID (start-up and tests).
void ResetCrossRefMap();

}  // namespace revi3de
