#pragma once
#include "platform/win_base.h"

namespace platform::internal {
DWORD AllocateThreadId();
void AdoptThreadId(DWORD id);
bool ClockInjected();
void WakeAllQueues();
}  // namespace platform::internal
