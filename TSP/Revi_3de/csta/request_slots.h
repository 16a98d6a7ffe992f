#pragma once
// What the answer of a request that prepared a call slot (make call, pickup, consultation) does
// to that slot: the call the answer names becomes the slot's, and a call that an event put into
// the slot before any answer named it, and that turns out not to be the request's, moves on.
// The handlers call them with the engine lock held.
#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class ConnectionID;
}

namespace revi3de {

// The answer of the request of invokeID (of station iLine) names its call: the connection of a
// makeCall's calling device, a consultation's initiated call or a pickup's picked call. The
// request's slot is that call's from now on. A call that an event put into the slot before any
// answer named it, and that is not this one, moves on (MoveGuessedCallOut). When the named call
// already shows in another slot, it moves into the request's slot, whose TAPI call is the one
// the application asked for: a slot that another request prepared is that request's again,
// any other slot's TAPI call goes IDLE. An answer that names no call leaves the slot waiting.
void RequestNamesCall(DWORD iLine, DWORD invokeID, const CSTA3V6::ConnectionID* call);
// The call that slot iCall, prepared by a request, holds was put there before any answer named
// it and is not the request's: it moves into the oldest other slot waiting for a call of the
// same kind, else into an open slot as a new call, and the slot is its request's again.
// Nothing for a slot without a call.
void MoveGuessedCallOut(LINE_STRUCTURE* line, DWORD iCall);

}  // namespace revi3de
