#pragma once
// The interface between the provider and an extension library: the nine entry points the
// library exports (by these names, with C linkage) and the callbacks the provider hands to it
// with a version selection. Every callback returns 1 when it did what was asked, 0 when it
// refused.
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
class MonitorCrossRefID;
}  // namespace CSTA3V6

extern "C" {

// Completes a device-specific request of an extended-services device: lResult negative is an
// error code, anything else success.
using PEX_COMPLETION = int (*)(DWORD dwSwitchID, DWORD dwRequestID, LONG lResult);
// Raises a device-specific event on the extended-services line or phone of a switch.
using PEX_EVENT = int (*)(DWORD dwSwitchID, DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                          DWORD_PTR dwParam3);
// Sends a message the library built to a switch.
using PEX_SEND = int (*)(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message);
// The switch of a configured station, or -1.
using PEX_DEVICE_MAPPING = int (*)(LPCSTR szDevice);

using PEX_PHONEOPENANDSELECTEXTVERSION = int (*)(DWORD dwSwitchID, DWORD dwExtVersion,
                                                 PEX_COMPLETION phoneCompletion,
                                                 PEX_EVENT phoneEvent, PEX_SEND send,
                                                 PEX_DEVICE_MAPPING mapping);
using PEX_PHONEDEVSPECIFIC = LONG (*)(DWORD dwSwitchID, DWORD dwRequestID, LPVOID lpParams,
                                      DWORD dwSize);
using PEX_LINEOPENANDSELECTEXTVERSION = int (*)(DWORD dwSwitchID, DWORD dwExtVersion,
                                                PEX_COMPLETION lineCompletion,
                                                PEX_EVENT lineEvent, PEX_EVENT lineFeatureEvent,
                                                PEX_SEND send, PEX_DEVICE_MAPPING mapping);
using PEX_LINEDEVSPECIFIC = LONG (*)(DWORD dwSwitchID, DWORD dwRequestID, LPVOID lpParams,
                                     DWORD dwSize);
using PEX_LINEDEVSPECIFICFEATURE = LONG (*)(DWORD dwSwitchID, DWORD dwRequestID, DWORD dwFeature,
                                            LPVOID lpParams, DWORD dwSize);
using PEX_CSTAFROMDERUR = int (*)(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message);
using PEX_MONITORSTART = int (*)(DWORD dwSwitchID, LPCSTR szStation,
                                 const CSTA3V6::MonitorCrossRefID* crossRefID);
using PEX_MONITORSTOP = int (*)(DWORD dwSwitchID, LPCSTR szStation);
using PEX_MONITORCLEAR = int (*)(DWORD dwSwitchID);

}  // extern "C"

namespace revi3de {

// The export names, in the order the provider looks them up.
inline constexpr const char* kExtensionEntryPoints[9] = {
    "fn_pex_phoneOpenAndSelectExtVersion", "fn_pex_phoneDevSpecific",
    "fn_pex_lineOpenAndSelectExtVersion",  "fn_pex_lineDevSpecific",
    "fn_pex_lineDevSpecificFeature",       "fn_pex_CSTAfromDerur",
    "fn_pex_MonitorStart",                 "fn_pex_MonitorStop",
    "fn_pex_MonitorClear",
};

}  // namespace revi3de
