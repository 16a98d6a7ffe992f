#pragma once
// What the switch links take from the rest of the engine: the engine lock, the send path with
// its queue measures, the invoke table, and the device tables and request builders, which the
// links reach through replaceable operations so that each can be driven alone.
#include <functional>

#include "platform/threads.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
}

namespace revi3de {

// Request IDs of a send other than an invoke ID (1..0x7FFF).
inline constexpr ULONG ASN1_REQID_PHASE2LOGOFF_SHUTDOWN = 0x80000000;
inline constexpr ULONG ASN1_REQID_PHASE2LOGOFF_TIMEOUT = 0x80000001;
inline constexpr ULONG ASN1_REQID_PHASE2SYSLOGIN_ONCONNECT = 0x80000002;
inline constexpr ULONG ASN1_REQID_EXTENSION_CSTA2 = 0x80000003;
inline constexpr ULONG ASN1_REQID_EXTENSION_CSTA3 = 0x80000004;
inline constexpr ULONG ASN1_REQID_REJECT_CSTA2 = 0x80000005;
inline constexpr ULONG ASN1_REQID_REJECT_CSTA3 = 0x80000006;
inline constexpr ULONG ASN1_REQID_AARQ = 0x80000007;
inline constexpr ULONG ASN1_REQID_RLRE = 0x80000008;
inline constexpr ULONG ASN1_REQID_ABRT = 0x80000009;
inline constexpr ULONG ASN1_REQID_SYSTEMSTATUS_RESULT = 0x8000000A;

// The engine's one recursive lock.
extern CRITICAL_SECTION CRITICALSECTIONFORALLTSPIAPI;

// Hands one encoded message to the link object of the switch; TRUE when it was queued. A link
// that answers "not connected" runs the switch's supervision time-out.
BOOL SendOutCstaData(const BYTE* data, int length, DWORD dwSwitchID, ULONG ulReqId);
// The same without the hex trace of the octets, for a message whose octets hold a secret; the
// caller traces a masked copy itself.
BOOL SendOutCstaDataUntraced(const BYTE* data, int length, DWORD dwSwitchID, ULONG ulReqId);
// The hex trace line of SendOutCstaData for these octets.
void TraceSendOutCstaData(const BYTE* data, int length, DWORD dwSwitchID);

void ResetInvokeIDtableTickCountOnSend(ULONG invokeID);
int ASN1Connector_GetQueueCurrentStatus(DWORD dwSwitchID);
int ASN1Connector_GetQueueHighWaterMark(DWORD dwSwitchID);
void ASN1Connector_ResetQueueHighWaterMark(DWORD dwSwitchID);
DWORD GetQueueCurrentStatusPercentage(DWORD dwSwitchID);

// The parts of the engine the links call on and that live with the device tables, the request
// builders and the receive dispatch. Each is empty until its owner installs it; an empty one
// does nothing (and a test installs its own to watch the links).
struct LinkEngineOps {
  // One-line (registry-only) configuration.
  std::function<bool()> isOneLineMode;
  // The devices of a switch that came up are told so (device-state messages).
  std::function<void(DWORD dwSwitchID)> fireStateConnected;
  // A MAINT heartbeat escape of the switch is still waiting for its answer.
  std::function<bool(DWORD dwSwitchID)> heartbeatPending;
  // The monitoring steps of the open lines of one switch that is up (lock held).
  std::function<void(DWORD dwSwitchID)> reestablishStations;
  // The lost switch's devices told and its pending requests failed (lock held while it runs).
  std::function<void(DWORD dwSwitchID)> switchDevicesLost;
  // Phase 3: the MAINT heartbeat escape of the switch sent and recorded in the invoke table.
  std::function<void(DWORD dwSwitchID)> startHeartbeat;
  // getSwitchingFunctionCapabilities sent and recorded, at link-up (lock held).
  std::function<void(DWORD dwSwitchID)> requestSwitchingFunctionCaps;
  // The garbage collection of the timer.
  std::function<void()> garbageCollection;
  // A decoded message of the switch that is not an association message or a systemStatus
  // invoke (lock held).
  std::function<void(DWORD dwSwitchID, const CSTA3V6::CSTAMsg& message)> dispatchMessage;
};
LinkEngineOps& EngineOps();

}  // namespace revi3de
