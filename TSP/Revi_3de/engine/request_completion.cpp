/*
 * Remembers which TAPI request IDs were completed, so that a repeated completion is dropped. A set
 * answers the lookup and a queue keeps the same IDs by age, so both must change together.
 * Recording a new invoke under an old ID makes that ID completable again.
 */
#include "TSP/Revi_3de/engine/request_completion.h"

#include <deque>
#include <unordered_set>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"

namespace revi3de {

namespace {

// Guarded by the engine lock.
struct Completions {
  std::unordered_set<DWORD> completed;
  std::deque<DWORD> order;  // oldest first
};

Completions& Done() {
  static Completions done;
  return done;
}

}  // namespace

void NoteTapiRequestPending(DWORD dwRequestID) {
  if (dwRequestID == 0) return;
  EngineLock lock;
  Completions& done = Done();
  if (done.completed.erase(dwRequestID) == 0) return;
  // A stale queue entry left here would later evict the ID from the set, although it had been
  // completed anew.
  for (auto it = done.order.begin(); it != done.order.end(); ++it) {
    if (*it == dwRequestID) {
      done.order.erase(it);
      break;
    }
  }
}

bool CompleteTapiRequest(DWORD dwRequestID, LONG result, ASYNC_COMPLETION proc) {
  EngineLock lock;
  Completions& done = Done();
  if (done.completed.count(dwRequestID) != 0) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: asyncCompletion, dwRequestID = %08lxH was completed already, "
                "the second completion with %08lxH is dropped\n",
                dwRequestID, static_cast<DWORD>(result));
    DebugTrace(text);
    return false;
  }
  done.completed.insert(dwRequestID);
  done.order.push_back(dwRequestID);
  // The 4097th remembered ID pushes out the oldest.
  if (done.order.size() > kRememberedCompletions) {
    done.completed.erase(done.order.front());
    done.order.pop_front();
  }
  // Recorded first, so a nested completion from proc is dropped.
  if (proc != nullptr) proc(dwRequestID, result);
  return true;
}

void ResetTapiRequestCompletions() {
  EngineLock lock;
  Done().completed.clear();
  Done().order.clear();
}

}  // namespace revi3de
