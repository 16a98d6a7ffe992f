// The invoke ID counter of the builders until the engine's invoke table provides it: 1 to
// 0x7FFF, then 1 again.
#include "invoke_send.h"

namespace revi3de {

namespace {
DWORD g_lastInvokeID = 0;
}

DWORD DrawInvokeID() {
  ++g_lastInvokeID;
  if (g_lastInvokeID >= 0x8000 || g_lastInvokeID == 0) g_lastInvokeID = 1;
  return g_lastInvokeID;
}

}  // namespace revi3de
