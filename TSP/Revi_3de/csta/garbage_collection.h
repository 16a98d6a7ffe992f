#pragma once
// The provider's periodic housekeeping, run by the timer thread when the garbage timer expires:
// the ageing of the call-data list, the failure of invokes the switch never answered with the
// repair of what each leaves behind, the consistency check of the call slots of every open line
// with a snapshot of busy lines, the retry of the initial queries of phones, and the closing of
// the configuration database. A switch whose send queue is filled to its threshold makes the
// whole run wait for the next one. Findings go to the event log under "Consistency Check".
#include <cstdint>

#include "platform/win_types.h"

namespace revi3de {

// One run. Takes the engine lock itself, for the call-data list and the invoke time-outs in one
// hold each and for every station's checks in a hold of its own, so that the exports and the
// received messages interleave with it between stations.
void GarbageCollection();

// Told the length of every hold of the engine lock that a run takes, in nanoseconds; nullptr:
// nobody is told (the default).
using GarbageLockHoldObserver = void (*)(std::uint64_t nanoseconds);
void SetGarbageLockHoldObserver(GarbageLockHoldObserver observer);

}  // namespace revi3de
