#pragma once
// The client side of the Service Control Manager: open the manager and a service, query its
// status and configuration, start it. Underneath is a platform::ServiceManager: in production
// `systemctl` of the machine's systemd, run with a fixed argument vector (never a shell), and
// in tests a fake installed with SetServiceManagerForTesting.
//
// A service name is 1 to 64 characters of letters, digits, '_', '-' and '.' that does not
// start with '.' or '-'; the service is the systemd unit "<name>.service". Any other name is
// refused with ERROR_INVALID_NAME before anything runs.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

// Access rights (checked as on Windows: a handle does only what it was opened for).
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

// dwCurrentState of SERVICE_STATUS.
inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
inline constexpr DWORD SERVICE_PAUSE_PENDING = 6;
inline constexpr DWORD SERVICE_PAUSED = 7;

// dwStartType of QUERY_SERVICE_CONFIG.
inline constexpr DWORD SERVICE_BOOT_START = 0;
inline constexpr DWORD SERVICE_SYSTEM_START = 1;
inline constexpr DWORD SERVICE_AUTO_START = 2;
inline constexpr DWORD SERVICE_DEMAND_START = 3;
inline constexpr DWORD SERVICE_DISABLED = 4;

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 1;
inline constexpr DWORD SERVICE_ACCEPT_STOP = 0x1;

// Controls and the state filter of EnumDependentServicesA.
inline constexpr DWORD SERVICE_CONTROL_STOP = 0x1;
inline constexpr DWORD SERVICE_ACTIVE = 0x1;
inline constexpr DWORD SERVICE_INACTIVE = 0x2;
inline constexpr DWORD SERVICE_STATE_ALL = 0x3;

inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_PROCESS_ABORTED = 1067;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

// One dependent service; the names lie in the caller's buffer behind the records.
struct ENUM_SERVICE_STATUSA {
  LPSTR lpServiceName;
  LPSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};
using LPENUM_SERVICE_STATUSA = ENUM_SERVICE_STATUSA*;

// The texts lie in the caller's buffer behind the record, as on Windows.
struct QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPSTR lpBinaryPathName;
  LPSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPSTR lpDependencies;
  LPSTR lpServiceStartName;
  LPSTR lpDisplayName;
};
using LPQUERY_SERVICE_CONFIGA = QUERY_SERVICE_CONFIGA*;

// Each returns NULL or FALSE on failure with the reason in GetLastError: RPC_S_SERVER_UNAVAILABLE
// when the service manager cannot be reached, ERROR_SERVICE_DOES_NOT_EXIST, ERROR_INVALID_NAME,
// ERROR_ACCESS_DENIED (a right the handle was not opened with), ERROR_INVALID_HANDLE,
// ERROR_INSUFFICIENT_BUFFER (QueryServiceConfigA; *bytes_needed tells the size),
// ERROR_SERVICE_ALREADY_RUNNING, ERROR_SERVICE_DISABLED, ERROR_PROCESS_ABORTED (a start that
// the service manager refused).
SC_HANDLE OpenSCManagerA(LPCSTR machine_name, LPCSTR database_name, DWORD desired_access);
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR service_name, DWORD desired_access);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD buffer_size,
                         LPDWORD bytes_needed);
// Start arguments are not supported: argc must be 0.
BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
// SERVICE_CONTROL_STOP only (ERROR_INVALID_PARAMETER for any other control); the status after
// the request. ERROR_SERVICE_NOT_ACTIVE when the service is not running.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// The services that depend on this one, filtered by state (SERVICE_ACTIVE ...). A buffer too
// small fails with ERROR_MORE_DATA and *bytes_needed set.
BOOL EnumDependentServicesA(SC_HANDLE service, DWORD service_state,
                            LPENUM_SERVICE_STATUSA services, DWORD buffer_size,
                            LPDWORD bytes_needed, LPDWORD services_returned);
BOOL CloseServiceHandle(SC_HANDLE handle);

inline constexpr auto& OpenSCManager = OpenSCManagerA;
inline constexpr auto& OpenService = OpenServiceA;
inline constexpr auto& QueryServiceConfig = QueryServiceConfigA;
inline constexpr auto& StartService = StartServiceA;
inline constexpr auto& EnumDependentServices = EnumDependentServicesA;
using ENUM_SERVICE_STATUS = ENUM_SERVICE_STATUSA;
using LPENUM_SERVICE_STATUS = LPENUM_SERVICE_STATUSA;
using QUERY_SERVICE_CONFIG = QUERY_SERVICE_CONFIGA;
using LPQUERY_SERVICE_CONFIG = LPQUERY_SERVICE_CONFIGA;

namespace platform {

// What the service manager knows of one service.
struct ServiceInfo {
  DWORD current_state = SERVICE_STOPPED;  // SERVICE_STOPPED ... SERVICE_PAUSED
  DWORD start_type = SERVICE_DEMAND_START;
  std::string display_name;
};

// The service manager underneath the calls above. Names reaching it are already checked.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // ERROR_SUCCESS when the manager can be reached, else RPC_S_SERVER_UNAVAILABLE.
  virtual DWORD Connect() = 0;
  // ERROR_SUCCESS with *info filled, ERROR_SERVICE_DOES_NOT_EXIST, or another Win32 error.
  virtual DWORD Query(const std::string& name, ServiceInfo* info) = 0;
  // Asks for the start of a stopped, enabled service; returns once the start is under way.
  virtual DWORD Start(const std::string& name) = 0;
  // Asks for the stop of a running service; returns once the stop is under way.
  virtual DWORD Stop(const std::string& name) = 0;
  // The services that need this one to run, by name.
  virtual DWORD Dependents(const std::string& name, std::vector<std::string>* names) = 0;
};

// The service manager of the machine: /usr/bin/systemctl (or /bin/systemctl), or the program
// given, run without a shell and without a search path.
class SystemctlServiceManager : public ServiceManager {
 public:
  SystemctlServiceManager();
  explicit SystemctlServiceManager(std::string systemctl_path);
  DWORD Connect() override;
  DWORD Query(const std::string& name, ServiceInfo* info) override;
  DWORD Start(const std::string& name) override;
  DWORD Stop(const std::string& name) override;
  DWORD Dependents(const std::string& name, std::vector<std::string>* names) override;

 private:
  std::string systemctl_;
};

// True for a name of the form described at the top of this header.
bool IsValidServiceName(std::string_view name);
// The systemd unit of a service name that IsValidServiceName accepts: "<name>.service".
std::string ServiceUnitName(std::string_view name);

// The service manager in use: the installed one, else the machine's.
ServiceManager& CurrentServiceManager();
// Installs `manager` (nullptr: the machine's again). Not meant to be swapped while calls run.
void SetServiceManagerForTesting(ServiceManager* manager);

// Installs a service manager for the lifetime of the object and restores the previous one.
class ScopedServiceManager {
 public:
  explicit ScopedServiceManager(ServiceManager& manager);
  ~ScopedServiceManager();
  ScopedServiceManager(const ScopedServiceManager&) = delete;
  ScopedServiceManager& operator=(const ScopedServiceManager&) = delete;

 private:
  ServiceManager* previous_;
};

}  // namespace platform
