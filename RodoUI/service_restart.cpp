/*
 * Stops a Windows service together with the services that depend on it and starts it again.
 * RestartService opens the service manager and the service, lets StopServiceAndDependents do the
 * stopping, pauses and then starts the service. The stop calls itself for active dependents, so a
 * chain is taken down from its far end before the service at its root. Both pass the same sleep
 * function down, which lets a caller replace the real waiting.
 */
#include "RodoUI/service_restart.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/threads.h"

namespace {

// The wait between two status queries: the service's hint, at least a little, so that a
// service that gives none is not queried in a tight loop.
constexpr DWORD kLeastWaitMs = 100;

void Pause(const std::function<void(DWORD)>& sleep, DWORD ms) {
  if (sleep) {
    sleep(ms);
  } else {
    Sleep(ms);
  }
}

// Closes the handle on every way out of a scope, the early error returns included. It has to stay
// a local that is not copied, since a copy would close the same handle a second time.
struct ServiceHandle {
  SC_HANDLE handle;
  ~ServiceHandle() {
    if (handle != nullptr) CloseServiceHandle(handle);
  }
};

}  // namespace

DWORD StopServiceAndDependents(SC_HANDLE manager, SC_HANDLE service, BOOL stopDependents,
                               DWORD timeoutMs, const std::function<void(DWORD)>& sleep) {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms. The clock starts on entry, so time spent on dependents counts towards this
  // service's limit, while each nested call starts a clock of its own.
  const auto tooLong = [&] { return GetTickCount() - start > timeoutMs; };
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) return GetLastError();
  if (status.dwCurrentState == SERVICE_STOPPED) return 0;
  // A stop already under way is waited for and not requested again. A hint of 20 ms becomes a wait
  // of 100, a hint of 2000 stays 2000.
  while (status.dwCurrentState == SERVICE_STOP_PENDING) {
    Pause(sleep, std::max(status.dwWaitHint, kLeastWaitMs));
    if (!QueryServiceStatus(service, &status)) return GetLastError();
    if (status.dwCurrentState == SERVICE_STOPPED) return 0;
    if (tooLong()) return ERROR_TIMEOUT;
  }
  if (stopDependents) {
    DWORD needed = 0;
    DWORD count = 0;
    // Called with no buffer to learn the size. Success here means there is nothing to list;
    // ERROR_MORE_DATA is the expected answer when dependents are active.
    if (!EnumDependentServicesA(service, SERVICE_ACTIVE, nullptr, 0, &needed, &count)) {
      const DWORD error = GetLastError();
      if (error != ERROR_MORE_DATA) return error;
      // 64-bit elements give the records the alignment their pointers need. The size is rounded
      // up: 100 bytes become 13 elements, or 104 bytes.
      std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
      auto* records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
      if (!EnumDependentServicesA(service, SERVICE_ACTIVE, records, needed, &needed, &count)) {
        return GetLastError();
      }
      for (DWORD i = 0; i < count; ++i) {
        ServiceHandle dependent{OpenServiceA(manager, records[i].lpServiceName,
                                             SERVICE_STOP | SERVICE_ENUMERATE_DEPENDENTS |
                                                 SERVICE_QUERY_STATUS)};
        if (dependent.handle == nullptr) return GetLastError();
        const DWORD error =
            StopServiceAndDependents(manager, dependent.handle, TRUE, timeoutMs, sleep);
        if (error != 0) return error;
      }
    }
  }
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return GetLastError();
  while (status.dwCurrentState != SERVICE_STOPPED) {
    Pause(sleep, std::max(status.dwWaitHint, kLeastWaitMs));
    if (!QueryServiceStatus(service, &status)) return GetLastError();
    if (status.dwCurrentState == SERVICE_STOPPED) break;
    if (tooLong()) return ERROR_TIMEOUT;
  }
  return 0;
}

bool RestartService(const char* name, const std::function<void(DWORD)>& sleep) {
  ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT)};
  if (manager.handle == nullptr) return true;
  ServiceHandle service{OpenServiceA(manager.handle, name,
                                     SERVICE_STOP | SERVICE_START | SERVICE_ENUMERATE_DEPENDENTS |
                                         SERVICE_QUERY_STATUS)};
  if (service.handle == nullptr) return false;
  if (StopServiceAndDependents(manager.handle, service.handle, TRUE, kServiceStopTimeoutMs,
                               sleep) != 0) {
    return false;
  }
  Pause(sleep, kPauseBeforeStartMs);
  return StartServiceA(service.handle, 0, nullptr) != FALSE;
}
