// The start of the two sibling services the provider needs: the ACD service and, in System 5,
// the node service, through the service manager layer.
#include <vector>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "platform/event_log.h"
#include "platform/hresult.h"
#include "platform/service_manager.h"

namespace revi3de {
namespace {

constexpr const char* kAcdService = "Vizazu3Service";
constexpr const char* kNodeService = "ZaroVuduvov";
// First size tried for the service configuration. StartSibling grows the buffer to the size
// QueryServiceConfigA reports when this is too small.
constexpr DWORD kConfigBufferStart = 36;

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED:
      return "SERVICE_STOPPED";
    case SERVICE_START_PENDING:
      return "SERVICE_START_PENDING";
    case SERVICE_STOP_PENDING:
      return "SERVICE_STOP_PENDING";
    case SERVICE_RUNNING:
      return "SERVICE_RUNNING";
    case SERVICE_CONTINUE_PENDING:
      return "SERVICE_CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING:
      return "SERVICE_PAUSE_PENDING";
    case SERVICE_PAUSED:
      return "SERVICE_PAUSED";
    default:
      return "unknown state";
  }
}

const char* StartTypeName(DWORD type) {
  switch (type) {
    case SERVICE_BOOT_START:
      return "SERVICE_BOOT_START";
    case SERVICE_SYSTEM_START:
      return "SERVICE_SYSTEM_START";
    case SERVICE_AUTO_START:
      return "SERVICE_AUTO_START";
    case SERVICE_DEMAND_START:
      return "SERVICE_DEMAND_START";
    case SERVICE_DISABLED:
      return "SERVICE_DISABLED";
    default:
      return "unknown start type";
  }
}

// The text of the errors the service manager layer reports.
std::string ErrorText(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid.";
    case ERROR_INVALID_NAME:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_SERVICE_DOES_NOT_EXIST:
      return "The specified service does not exist as an installed service.";
    case ERROR_SERVICE_DISABLED:
      return "The service cannot be started, either because it is disabled or because it has no "
             "enabled devices associated with it.";
    case ERROR_PROCESS_ABORTED:
      return "The process terminated unexpectedly.";
    case RPC_S_SERVER_UNAVAILABLE:
      return "The RPC server is unavailable.";
    // Codes without a text above are shown by number, so 1062 gives "Error 1062."
    default: {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text, "Error %lu.", code);
      return text;
    }
  }
}

// One row per sibling service: its name, the event category and the event ID of each step, so that
// StartSibling can serve both services. startType and queryConfig belong together: when
// queryConfig is 0 the configuration is not read and startType is not used.
struct ServiceEvents {
  const char* name;
  WORD category;
  DWORD state;          // information: the state's name
  DWORD startType;      // information: the start type (0: the type is not asked)
  DWORD started;        // information: "success"
  DWORD openManager;    // errors, with the system's text
  DWORD openService;
  DWORD queryStatus;
  DWORD queryConfig;    // 0: the configuration is not asked
  DWORD startService;
};

constexpr ServiceEvents kAcd{kAcdService, CAT_ACD_PROXY, 4046, 4047, 4048, 1036, 1037, 1038, 1039,
                             1040};
// With queryConfig 0 this service is opened without SERVICE_QUERY_CONFIG and is started whatever
// its start type is, while the row above is started only when it is set to automatic start.
constexpr ServiceEvents kNode{kNodeService, CAT_RODO, 4041, 0, 4042, 1028, 1029, 1030, 0, 1031};

void Info(const ServiceEvents& e, DWORD id, const char* text, DWORD size, const void* data) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, e.category, id, text, size,
                 data);
}

// Call this directly after the failing call. It reads GetLastError before anything else, because
// closing a handle, tracing or writing the event could replace the code.
void Failed(const ServiceEvents& e, DWORD id) {
  const DWORD code = GetLastError();
  const std::string text = ErrorText(code);
  char line[kFormatMaxChars + 1];
  wsprintf_PS(line, "\n\nRevi_3de.TSP: %hs: %hs\n\n", e.name, text.c_str());
  DebugTrace(line);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, e.category, id, text.c_str(), 0,
                 nullptr);
}

// TRUE means that the service runs, is already starting, or has accepted the start. It does not
// wait for a starting service to reach the running state. Each failing step reports its own event
// ID and gives FALSE.
BOOL StartSibling(const ServiceEvents& e) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    Failed(e, e.openManager);
    return FALSE;
  }
  const DWORD access =
      SERVICE_QUERY_STATUS | SERVICE_START | (e.queryConfig != 0 ? SERVICE_QUERY_CONFIG : 0);
  SC_HANDLE service = OpenServiceA(manager, e.name, access);
  if (service == nullptr) {
    Failed(e, e.openService);
    CloseServiceHandle(manager);
    return FALSE;
  }
  BOOL result = FALSE;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) {
    Failed(e, e.queryStatus);
  } else {
    Info(e, e.state, StateName(status.dwCurrentState), sizeof status, &status);
    // A start already under way counts as success and is not repeated. Every other state, a paused
    // or stopping service too, goes on to the start below, and a refusal is reported there.
    if (status.dwCurrentState == SERVICE_START_PENDING ||
        status.dwCurrentState == SERVICE_RUNNING) {
      result = TRUE;
    } else {
      bool start = true;
      if (e.queryConfig != 0) {
        std::vector<BYTE> buffer(kConfigBufferStart);
        DWORD needed = 0;
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        BOOL queried =
            QueryServiceConfigA(service, config, static_cast<DWORD>(buffer.size()), &needed);
        // The configuration's texts lie behind the structure in the same buffer, so its size is
        // known only after the first query. The pointer is taken again after the resize because
        // the vector may have moved its bytes.
        if (!queried && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
          buffer.resize(needed);
          config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
          queried = QueryServiceConfigA(service, config, needed, &needed);
        }
        if (!queried) {
          Failed(e, e.queryConfig);
          start = false;
        } else {
          Info(e, e.startType, StartTypeName(config->dwStartType),
               static_cast<DWORD>(buffer.size()), buffer.data());
          // A service set to manual start or disabled is left alone: the result stays FALSE, and
          // the start type event above is the only sign of it.
          start = config->dwStartType == SERVICE_AUTO_START;
        }
      }
      if (start) {
        if (StartServiceA(service, 0, nullptr)) {
          Info(e, e.started, "success", 0, nullptr);
          result = TRUE;
        } else {
          Failed(e, e.startService);
        }
      }
    }
  }
  // Both handles are closed only after any Failed call above has read its error code.
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}

}  // namespace

BOOL StartVOSKservice() { return StartSibling(kAcd); }

BOOL StartZAROvuduvov() { return StartSibling(kNode); }

}  // namespace revi3de
