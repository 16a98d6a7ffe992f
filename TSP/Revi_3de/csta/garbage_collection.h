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

// One run. Takes the engine lock itself, in short holds: for a bounded share of the call-data
// list and of the invoke table each, and for every station's checks, so that the exports and
// the received messages interleave with it.
void GarbageCollection();

// The steps of a run that hold the engine lock.
enum class GarbageHold { kCallData, kInvokeTimeOuts, kCallSlots, kPhoneQueries };

// Told the length of every hold of the engine lock that a run takes, in nanoseconds: the time
// that passed, and the processor time the collecting thread spent in it (which leaves out
// the time the thread waited for a processor). nullptr: nobody is told (the default).
using GarbageLockHoldObserver = void (*)(GarbageHold step, std::uint64_t elapsed,
                                        std::uint64_t threadCpu);
void SetGarbageLockHoldObserver(GarbageLockHoldObserver observer);

}  // namespace revi3de
