#pragma once
// What the handlers of received messages share: the parts of a decoded message they look at
// first, and the traces of a handler reached.
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAEventReportArgument;
class CSTAMsg;
class RORSapdu;
}  // namespace CSTA3V6

namespace revi3de {

// The event report an invoke of operation 21 carries; nullptr for every other message.
const CSTA3V6::CSTAEventReportArgument* EventReportOf(const CSTA3V6::CSTAMsg& message);
// The ROSE result of a message; nullptr for every other message.
const CSTA3V6::RORSapdu* ResultOf(const CSTA3V6::CSTAMsg& message);
// The invoke ID of a ROSE invoke, result or error (a reject's when it has one); -1 otherwise.
long InvokeIDOf(const CSTA3V6::CSTAMsg& message);
// The station whose open line the event report's monitor belongs to; MAX_STATIONS when none.
DWORD StationOfEvent(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);

// Debugger-output lines of a handler that is reached: an event with the station of its
// monitor, any other message with its invoke ID.
void TraceEventReached(LPCSTR handler, const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void TraceInvokeReached(LPCSTR handler, const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);

}  // namespace revi3de
