#pragma once
// The TAPI 2.2 names that the engine's tables and call-state reports use, in the provider's
// namespace: those of the platform's TAPI definitions, so that the records, the callbacks they
// keep and the TSPI exports share one set of handle and callback types.
#include "platform/tapi/tspi.h"

namespace revi3de {

using ::ASYNC_COMPLETION;
using ::DRV_REQUESTID;
using ::HDRVCALL;
using ::HDRVLINE;
using ::HDRVPHONE;
using ::HTAPICALL;
using ::HTAPILINE;
using ::HTAPIPHONE;
using ::LINEDIALPARAMS;
using ::LINEEVENT;
using ::LPHTAPICALL;
using ::PHONEEVENT;

using ::LINE_ADDRESSSTATE;
using ::LINE_CALLSTATE;
using ::LINE_LINEDEVSTATE;
using ::LINE_NEWCALL;

using ::LINEADDRESSSTATE_CAPSCHANGE;
using ::LINEADDRESSSTATE_NUMCALLS;
using ::LINEADDRESSSTATE_OTHER;
using ::LINECALLORIGIN_UNKNOWN;
using ::LINECALLSTATE_IDLE;
using ::LINEDEVSTATE_NUMCALLS;
using ::LINEDEVSTATE_OTHER;
using ::LINEFORWARDMODE_UNKNOWN;
using ::LINEMEDIAMODE_INTERACTIVEVOICE;
using ::PHONEBUTTONMODE_DUMMY;
using ::PHONEHOOKSWITCHMODE_UNKNOWN;

using ::LINEERR_OPERATIONFAILED;
using ::PHONEERR_OPERATIONFAILED;

}  // namespace revi3de
