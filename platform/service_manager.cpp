#include "platform/service_manager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

struct SC_HANDLE__ {
  bool is_manager;
  DWORD access;
  std::string name;  // of a service handle
};

namespace platform {
namespace {

std::atomic<ServiceManager*> g_installed{nullptr};

// Live handles, so that a stale or foreign pointer is refused rather than followed.
std::mutex g_handles_mutex;
std::unordered_set<SC_HANDLE> g_handles;

SC_HANDLE NewHandle(bool is_manager, DWORD access, std::string name) {
  auto* handle = new (std::nothrow) SC_HANDLE__{is_manager, access, std::move(name)};
  if (handle == nullptr) return nullptr;
  std::lock_guard lock(g_handles_mutex);
  g_handles.insert(handle);
  return handle;
}

// The handle's record when it is live and of the wanted kind; else sets the error.
const SC_HANDLE__* Lookup(SC_HANDLE handle, bool want_manager) {
  std::lock_guard lock(g_handles_mutex);
  if (handle == nullptr || !g_handles.contains(handle) || handle->is_manager != want_manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle;
}

// Runs `program` with `args` (args[0] included), standard input from /dev/null, standard error
// discarded, a fixed small environment; collects up to 64 KiB of standard output. Returns the
// exit status, or -1 when the program could not be run or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char env_locale[] = "LC_ALL=C";
  char env_path[] = "PATH=/usr/bin:/bin";
  char env_pager[] = "SYSTEMD_PAGER=";
  char env_colors[] = "SYSTEMD_COLORS=0";
  char* envp[] = {env_locale, env_path, env_pager, env_colors, nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output != nullptr && output->size() < 65536) output->append(buffer, n);
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of `key` in systemctl's "Key=Value" lines.
std::string PropertyOf(const std::string& text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
    pos = end + 1;
  }
  return {};
}

DWORD StateOf(const std::string& active_state) {
  if (active_state == "active" || active_state == "reloading" || active_state == "refreshing") {
    return SERVICE_RUNNING;
  }
  if (active_state == "activating") return SERVICE_START_PENDING;
  if (active_state == "deactivating") return SERVICE_STOP_PENDING;
  return SERVICE_STOPPED;  // inactive, failed, maintenance, anything newer
}

DWORD StartTypeOf(const std::string& load_state, const std::string& unit_file_state) {
  if (load_state == "masked" || unit_file_state.starts_with("masked")) return SERVICE_DISABLED;
  if (unit_file_state.starts_with("enabled")) return SERVICE_AUTO_START;
  return SERVICE_DEMAND_START;  // disabled, static, indirect, generated, ...
}

std::string DefaultSystemctl() {
  for (const char* path : {"/usr/bin/systemctl", "/bin/systemctl"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "/usr/bin/systemctl";
}

}  // namespace

bool IsValidServiceName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string ServiceUnitName(std::string_view name) { return std::string(name) + ".service"; }

SystemctlServiceManager::SystemctlServiceManager() : systemctl_(DefaultSystemctl()) {}
SystemctlServiceManager::SystemctlServiceManager(std::string systemctl_path)
    : systemctl_(std::move(systemctl_path)) {}

DWORD SystemctlServiceManager::Connect() {
  return access(systemctl_.c_str(), X_OK) == 0 ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
}

DWORD SystemctlServiceManager::Query(const std::string& name, ServiceInfo* info) {
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  std::string output;
  int status = RunProgram(systemctl_,
                          {"systemctl", "show", "--no-pager",
                           "--property=LoadState,ActiveState,UnitFileState,Description", "--",
                           ServiceUnitName(name)},
                          &output);
  if (status != 0) return RPC_S_SERVER_UNAVAILABLE;
  std::string load_state = PropertyOf(output, "LoadState");
  if (load_state.empty()) return RPC_S_SERVER_UNAVAILABLE;
  if (load_state == "not-found") return ERROR_SERVICE_DOES_NOT_EXIST;
  info->current_state = StateOf(PropertyOf(output, "ActiveState"));
  info->start_type = StartTypeOf(load_state, PropertyOf(output, "UnitFileState"));
  info->display_name = PropertyOf(output, "Description");
  return ERROR_SUCCESS;
}

DWORD SystemctlServiceManager::Start(const std::string& name) {
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  // --no-block: like StartService, return once the start is under way; the caller queries.
  int status = RunProgram(
      systemctl_, {"systemctl", "start", "--no-block", "--", ServiceUnitName(name)}, nullptr);
  if (status < 0) return RPC_S_SERVER_UNAVAILABLE;
  return status == 0 ? ERROR_SUCCESS : ERROR_PROCESS_ABORTED;
}

DWORD SystemctlServiceManager::Stop(const std::string& name) {
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  int status = RunProgram(
      systemctl_, {"systemctl", "stop", "--no-block", "--", ServiceUnitName(name)}, nullptr);
  if (status < 0) return RPC_S_SERVER_UNAVAILABLE;
  return status == 0 ? ERROR_SUCCESS : ERROR_PROCESS_ABORTED;
}

DWORD SystemctlServiceManager::Dependents(const std::string& name,
                                          std::vector<std::string>* names) {
  if (!IsValidServiceName(name)) return ERROR_INVALID_NAME;
  std::string output;
  int status = RunProgram(systemctl_,
                          {"systemctl", "show", "--no-pager", "--property=RequiredBy,BoundBy",
                           "--", ServiceUnitName(name)},
                          &output);
  if (status != 0) return RPC_S_SERVER_UNAVAILABLE;
  names->clear();
  for (std::string_view key : {"RequiredBy", "BoundBy"}) {
    const std::string units = PropertyOf(output, key);
    std::size_t pos = 0;
    while (pos < units.size()) {
      std::size_t end = units.find(' ', pos);
      if (end == std::string::npos) end = units.size();
      const std::string unit = units.substr(pos, end - pos);
      pos = end + 1;
      // Only services count; targets, sockets and the like are no services here.
      constexpr std::string_view kSuffix = ".service";
      if (unit.size() <= kSuffix.size() || !unit.ends_with(kSuffix)) continue;
      const std::string service = unit.substr(0, unit.size() - kSuffix.size());
      if (IsValidServiceName(service)) names->push_back(service);
    }
  }
  return ERROR_SUCCESS;
}

ServiceManager& CurrentServiceManager() {
  if (ServiceManager* installed = g_installed.load()) return *installed;
  static SystemctlServiceManager machine;
  return machine;
}

void SetServiceManagerForTesting(ServiceManager* manager) { g_installed.store(manager); }

ScopedServiceManager::ScopedServiceManager(ServiceManager& manager)
    : previous_(g_installed.exchange(&manager)) {}
ScopedServiceManager::~ScopedServiceManager() { g_installed.store(previous_); }

}  // namespace platform

using platform::CurrentServiceManager;
using platform::ServiceInfo;

SC_HANDLE OpenSCManagerA(LPCSTR machine_name, LPCSTR /*database_name*/, DWORD desired_access) {
  if (machine_name != nullptr && machine_name[0] != '\0') {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);  // only this machine's manager is reachable
    return nullptr;
  }
  DWORD error = CurrentServiceManager().Connect();
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  SC_HANDLE handle = platform::NewHandle(true, desired_access, {});
  if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR service_name, DWORD desired_access) {
  if (platform::Lookup(manager, true) == nullptr) return nullptr;
  if (service_name == nullptr || !platform::IsValidServiceName(service_name)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  ServiceInfo info;
  DWORD error = CurrentServiceManager().Query(service_name, &info);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  SC_HANDLE handle = platform::NewHandle(false, desired_access, service_name);
  if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

namespace {

// Queries the service of a handle opened with `right`; false with the error set otherwise.
bool QueryOf(SC_HANDLE service, DWORD right, ServiceInfo* info, std::string* name) {
  const SC_HANDLE__* record = platform::Lookup(service, false);
  if (record == nullptr) return false;
  if ((record->access & right) != right) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *name = record->name;
  DWORD error = CurrentServiceManager().Query(*name, info);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  ServiceInfo info;
  std::string name;
  if (!QueryOf(service, SERVICE_QUERY_STATUS, &info, &name)) return FALSE;
  if (status == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *status = SERVICE_STATUS{};
  status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status->dwCurrentState = info.current_state;
  status->dwControlsAccepted = info.current_state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  return TRUE;
}

BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA config, DWORD buffer_size,
                         LPDWORD bytes_needed) {
  ServiceInfo info;
  std::string name;
  if (!QueryOf(service, SERVICE_QUERY_CONFIG, &info, &name)) return FALSE;
  if (bytes_needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The record, then the texts: binary path, load order group, dependencies (an empty double-
  // terminated list), start name and display name.
  const std::string texts[] = {std::string(), std::string(), std::string(1, '\0'),
                               std::string("LocalSystem"), info.display_name};
  std::size_t needed = sizeof(QUERY_SERVICE_CONFIGA);
  for (const std::string& text : texts) needed += text.size() + 1;
  *bytes_needed = static_cast<DWORD>(needed);
  if (config == nullptr || buffer_size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  char* cursor = reinterpret_cast<char*>(config) + sizeof(QUERY_SERVICE_CONFIGA);
  LPSTR placed[5];
  for (int i = 0; i < 5; ++i) {
    placed[i] = cursor;
    std::memcpy(cursor, texts[i].data(), texts[i].size());
    cursor[texts[i].size()] = '\0';
    cursor += texts[i].size() + 1;
  }
  config->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  config->dwStartType = info.start_type;
  config->dwErrorControl = SERVICE_ERROR_NORMAL;
  config->lpBinaryPathName = placed[0];
  config->lpLoadOrderGroup = placed[1];
  config->dwTagId = 0;
  config->lpDependencies = placed[2];
  config->lpServiceStartName = placed[3];
  config->lpDisplayName = placed[4];
  return TRUE;
}

BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* /*argv*/) {
  ServiceInfo info;
  std::string name;
  if (!QueryOf(service, SERVICE_START, &info, &name)) return FALSE;
  if (argc != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info.current_state != SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  if (info.start_type == SERVICE_DISABLED) {
    SetLastError(ERROR_SERVICE_DISABLED);
    return FALSE;
  }
  DWORD error = CurrentServiceManager().Start(name);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  std::lock_guard lock(platform::g_handles_mutex);
  if (handle == nullptr || platform::g_handles.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete handle;
  return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  ServiceInfo info;
  std::string name;
  if (!QueryOf(service, SERVICE_STOP, &info, &name)) return FALSE;
  if (control != SERVICE_CONTROL_STOP || status == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info.current_state == SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  DWORD error = CurrentServiceManager().Stop(name);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  *status = SERVICE_STATUS{};
  status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status->dwCurrentState = SERVICE_STOP_PENDING;
  if (CurrentServiceManager().Query(name, &info) == ERROR_SUCCESS) {
    status->dwCurrentState = info.current_state;
  }
  return TRUE;
}

BOOL EnumDependentServicesA(SC_HANDLE service, DWORD service_state,
                            LPENUM_SERVICE_STATUSA services, DWORD buffer_size,
                            LPDWORD bytes_needed, LPDWORD services_returned) {
  ServiceInfo info;
  std::string name;
  if (!QueryOf(service, SERVICE_ENUMERATE_DEPENDENTS, &info, &name)) return FALSE;
  if (bytes_needed == nullptr || services_returned == nullptr ||
      (service_state & SERVICE_STATE_ALL) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> names;
  DWORD error = CurrentServiceManager().Dependents(name, &names);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  struct Found {
    std::string name;
    DWORD state;
  };
  std::vector<Found> found;
  for (const std::string& dependent : names) {
    ServiceInfo dependent_info;
    if (CurrentServiceManager().Query(dependent, &dependent_info) != ERROR_SUCCESS) continue;
    const bool active = dependent_info.current_state != SERVICE_STOPPED;
    if ((active && (service_state & SERVICE_ACTIVE)) ||
        (!active && (service_state & SERVICE_INACTIVE))) {
      found.push_back({dependent, dependent_info.current_state});
    }
  }
  // The records, then each name twice (service name and display name).
  std::size_t needed = found.size() * sizeof(ENUM_SERVICE_STATUSA);
  for (const Found& f : found) needed += 2 * (f.name.size() + 1);
  *bytes_needed = static_cast<DWORD>(needed);
  *services_returned = 0;
  if (services == nullptr || buffer_size < needed) {
    if (found.empty()) return TRUE;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  char* texts = reinterpret_cast<char*>(services) + found.size() * sizeof(ENUM_SERVICE_STATUSA);
  for (std::size_t i = 0; i < found.size(); ++i) {
    ENUM_SERVICE_STATUSA& record = services[i];
    record = ENUM_SERVICE_STATUSA{};
    for (LPSTR* field : {&record.lpServiceName, &record.lpDisplayName}) {
      std::memcpy(texts, found[i].name.c_str(), found[i].name.size() + 1);
      *field = texts;
      texts += found[i].name.size() + 1;
    }
    record.ServiceStatus.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    record.ServiceStatus.dwCurrentState = found[i].state;
  }
  *services_returned = static_cast<DWORD>(found.size());
  return TRUE;
}
