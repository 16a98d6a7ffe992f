#pragma once
// What start-up and shutdown do to the switch links and the engine's threads. Start-up owns
// the 64 switch-connected events: it creates them and shutdown closes them.
#include "TSP/Revi_3de/tspi/tspi_startup.h"

namespace revi3de::startup_links {

void ResetSwitchState(DWORD s);  // heartbeat -1, connected, link-lost and failure flags 0
bool CreateSwitchConnectedEvent(DWORD s);  // a new manual-reset event, not signalled
void ResetSwitchConnectedEvent(DWORD s);
void CloseSwitchConnectedEvent(DWORD s);  // and heartbeat -1
bool SwitchConnected(DWORD s);
void ClearSwitchConnected(DWORD s);
void MarkSwitchLinkLost(DWORD s);
StartupServices::LinkCall SendAbort(DWORD s);
StartupServices::LinkCall Phase2Logoff(DWORD s);
StartupServices::LinkCall CloseConnection(DWORD s);
bool TimerThreadRunning();
void DeleteTimer(DWORD id);
void ReleaseTimer();
void ReleaseDispatch();
void Pump(DWORD milliseconds);

}  // namespace revi3de::startup_links
