/*
 * Carries out the steps that start-up and shutdown take on a switch's link and on the engine's
 * threads. The per-switch functions share the arrays behind SwitchLinks(), indexed by s without a
 * range check, so callers must pass a valid switch index. The connected event and the connected
 * flag are separate: resetting or clearing one leaves the other as it was. Requests to a link
 * report kNoLink when there is none, which lets the caller tell a missing link from a failed call.
 */
#include "TSP/Revi_3de/tspi/startup_links.h"

#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "platform/hresult.h"
#include "platform/threads.h"

namespace revi3de::startup_links {
namespace {

// A slot without a connector and a connector without a link both give nullptr, so callers need
// only one test.
IAsn1Connection* LinkOf(DWORD s) {
  CKv3_ASN1Connector* connector = SwitchLinks().apSwitchConnector[s];
  return connector != nullptr ? connector->Link() : nullptr;
}

}  // namespace

void ResetSwitchState(DWORD s) {
  SwitchLinkState& links = SwitchLinks();
  links.adwHeartbeatRef[s] = 0xFFFFFFFF;
  links.abSwitchConnected[s] = 0;
  links.abSwitchLinkLost[s] = 0;
  links.abLinkFailureReported[s] = 0;
}

// The slot is overwritten, so an earlier event must be closed first. Being manual-reset, the event
// stays signalled until ResetSwitchConnectedEvent.
bool CreateSwitchConnectedEvent(DWORD s) {
  SwitchLinkState& links = SwitchLinks();
  links.ahSwitchConnected[s] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  return links.ahSwitchConnected[s] != nullptr;
}

void ResetSwitchConnectedEvent(DWORD s) {
  if (SwitchLinks().ahSwitchConnected[s] != nullptr) ResetEvent(SwitchLinks().ahSwitchConnected[s]);
}

void CloseSwitchConnectedEvent(DWORD s) {
  SwitchLinkState& links = SwitchLinks();
  if (links.ahSwitchConnected[s] != nullptr) CloseHandle(links.ahSwitchConnected[s]);
  // With the slot null, a second close or a later reset skips the handle.
  links.ahSwitchConnected[s] = nullptr;
  links.adwHeartbeatRef[s] = 0xFFFFFFFF;
}

bool SwitchConnected(DWORD s) { return SwitchLinks().abSwitchConnected[s] != 0; }
void ClearSwitchConnected(DWORD s) { SwitchLinks().abSwitchConnected[s] = 0; }
void MarkSwitchLinkLost(DWORD s) { SwitchLinks().abSwitchLinkLost[s] = 1; }

// Reports kDone in any case; the send's outcome is not passed on.
StartupServices::LinkCall SendAbort(DWORD s) {
  C3_Send_CSTA_ABRT_apdu(s);
  return StartupServices::LinkCall::kDone;
}

StartupServices::LinkCall Phase2Logoff(DWORD s) {
  IAsn1Connection* link = LinkOf(s);
  if (link == nullptr) return StartupServices::LinkCall::kNoLink;
  return SUCCEEDED(link->ReqPhase2Logoff(ASN1_REQID_PHASE2LOGOFF_SHUTDOWN))
             ? StartupServices::LinkCall::kDone
             : StartupServices::LinkCall::kFailed;
}

StartupServices::LinkCall CloseConnection(DWORD s) {
  IAsn1Connection* link = LinkOf(s);
  if (link == nullptr) return StartupServices::LinkCall::kNoLink;
  return SUCCEEDED(link->CloseConnection()) ? StartupServices::LinkCall::kDone
                                            : StartupServices::LinkCall::kFailed;
}

bool TimerThreadRunning() { return Threads().timer.bRunning != 0; }
void DeleteTimer(DWORD id) { DeleteThreadTimer(id); }
void ReleaseTimer() { ReleaseTimerThread(); }
void ReleaseDispatch() { ReleaseDispatchThread(); }
void Pump(DWORD milliseconds) { PumpMessagesFor(milliseconds); }

}  // namespace revi3de::startup_links
