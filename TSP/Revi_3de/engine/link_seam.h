#pragma once
// What the switch links take from the parts of the engine that build CSTA requests, dispatch
// received messages and bridge to the extension library, each through a replaceable operation
// so that the links can be driven alone. An empty builder means the engine's own invoke
// builder; an empty handler does nothing until its owner installs it.
#include <functional>

#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
}

namespace revi3de {

struct LinkEngineOps {
  // Request builders: each draws its invoke ID, encodes, traces and sends, and returns the ID
  // (0 when nothing was sent); the links record the invoke themselves.
  // The MAINT heartbeat escape of a switch, with dwCheckInterval as its repetition time.
  std::function<DWORD(DWORD dwSwitchID)> sendHeartbeatEscape;
  // getSwitchingFunctionCapabilities.
  std::function<DWORD(DWORD dwSwitchID)> sendGetSwitchingFunctionCaps;
  // A monitoring request for the open line of a station (monitorStart, changeMonitorFilter,
  // snapshotDevice, the device information and feature queries), by operation value.
  std::function<DWORD(int32_t operation, DWORD iLine, DWORD dwSwitchID)> sendStationRequest;
  // The garbage collection of the timer.
  std::function<void()> garbageCollection;
  // A decoded message of the switch that is not an association message or a systemStatus
  // invoke (lock held).
  std::function<void(DWORD dwSwitchID, const CSTA3V6::CSTAMsg& message)> dispatchMessage;
  // The extension library is told that the switch's monitors are gone; its result is traced.
  std::function<BOOL(DWORD dwSwitchID)> monitorClear;
};
LinkEngineOps& EngineOps();

}  // namespace revi3de
