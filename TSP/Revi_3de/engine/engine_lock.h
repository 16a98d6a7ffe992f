#pragma once
// The engine's one lock. It guards every table of the engine: the station, line, call and phone
// tables, the invoke table and the per-switch state. It is recursive: a thread that holds it may
// enter it again in nested calls. Where the engine waits with the lock held (a call set-up that
// waits for its answer, the shutdown that waits for the threads), it gives the lock up
// completely for the wait and takes it back to the depth it held.
#include "platform/threads.h"

namespace revi3de {

extern CRITICAL_SECTION CRITICALSECTIONFORALLTSPIAPI;

// Holds the engine lock for a scope.
class EngineLock {
 public:
  EngineLock() { EnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI); }
  ~EngineLock() { LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI); }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

// Gives the engine lock up completely for a scope and re-enters it to the same depth at the end.
// Only a thread that holds the lock may create one.
class EngineLockReleased {
 public:
  EngineLockReleased() : depth_(CRITICALSECTIONFORALLTSPIAPI.LeaveAll()) {}
  ~EngineLockReleased() { CRITICALSECTIONFORALLTSPIAPI.Reenter(depth_); }
  EngineLockReleased(const EngineLockReleased&) = delete;
  EngineLockReleased& operator=(const EngineLockReleased&) = delete;
  int depth() const { return depth_; }

 private:
  int depth_;
};

}  // namespace revi3de
