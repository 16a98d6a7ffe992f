#pragma once
// The completion of the TAPI requests that wait for a switch's answer. A request is completed
// exactly once, whatever answers arrive for it (a result and a later error, two results, a
// time-out after the result, several invokes sent for one request): the completions are keyed
// by the request ID, and a second completion of the same request is dropped and traced.
// Callers hold the engine lock (asyncCompletion and RecordInvokeIDtable do).
#include "TSP/Revi_3de/engine/engine_tapi.h"

namespace revi3de {

// The operation whose entries hold the application's end-to-end ID in dwRequestID instead of a
// request ID (generateDigits); such an entry never completes a TAPI request.
inline constexpr int32_t kOperationGenerateDigits = 232;

// An invoke was recorded for the request: it waits for its completion (again, when TAPI has
// given the ID anew after an earlier completion).
void NoteTapiRequestPending(DWORD dwRequestID);

// Completes the request with `result` through `proc`. False, with a trace and no call, when the
// request has been completed already.
bool CompleteTapiRequest(DWORD dwRequestID, LONG result, ASYNC_COMPLETION proc);

// Forgets every completed request (provider initialisation and tests).
void ResetTapiRequestCompletions();

// How many completed requests are remembered for the check; older ones are forgotten first. A
// late answer arrives within the invoke time-out, long before this many requests have passed.
inline constexpr std::size_t kRememberedCompletions = 4096;

}  // namespace revi3de
