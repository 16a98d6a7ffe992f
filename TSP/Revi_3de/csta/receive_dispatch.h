#pragma once
// The routeing of the messages a switch sends: a decoded message goes to its handler by APDU
// kind, by the operation value of an invoke, by the event group and type of an event report,
// and for a result by the operation value its invoke-table entry remembers. Also the hooks
// of the outside extension library.
//
// Everything here runs on the dispatch thread with the engine lock held.
#include "platform/win_types.h"

namespace CSTA3V6 {
class AsnOcts;
class CSTAMsg;
class MonitorCrossRefID;
}  // namespace CSTA3V6

namespace revi3de {

// The entries of the outside extension library; null while no extension library is loaded (the
// bridge sets them when it loads one). Their results are only traced.
extern BOOL (*pfn_pex_CSTAfromDerur)(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message);
extern BOOL (*pfn_pex_MonitorStart)(DWORD dwSwitchID, LPCSTR station,
                                    const CSTA3V6::MonitorCrossRefID& crossRefID);

// Shows a decoded message to the extension library, when one is loaded.
void C3_ShowMessageToExtension(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);

// Routes one decoded message of switch dwSwitchID to its handler. Association messages and the
// systemStatus invoke belong to the switch connector, which handles them before this routeing;
// handed here they are ignored.
void C3_DispatchCsta3Message(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);

}  // namespace revi3de
