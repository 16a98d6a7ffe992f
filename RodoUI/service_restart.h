#pragma once
// The restart of the service: its active dependents stopped first, then the service, a short
// pause, and the start.
#include <functional>

#include "platform/service_manager.h"
#include "platform/win_types.h"

inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD kServiceStopTimeoutMs = 45000;
inline constexpr DWORD kPauseBeforeStartMs = 500;

// Stops the service (and first, when asked, its active dependents, each the same way) and
// waits until it has stopped: 0, ERROR_TIMEOUT once timeoutMs have passed, or the error of
// the call that failed. sleep waits between the queries (Sleep when empty).
DWORD StopServiceAndDependents(SC_HANDLE manager, SC_HANDLE service, BOOL stopDependents,
                               DWORD timeoutMs, const std::function<void(DWORD)>& sleep);
// Stops the named service with its dependents, pauses and starts it: false when opening it,
// the stop or the start failed. Without a reachable service manager nothing happens (true).
bool RestartService(const char* name, const std::function<void(DWORD)>& sleep);
