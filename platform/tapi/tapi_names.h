#pragma once
// The names of the TAPI constants ("LINECALLSTATE_CONNECTED", "LINEERR_INVALCALLHANDLE"), for
// traces, for the host that prints what a provider reports, and for the tests. The call states'
// and the messages' names have their own functions in platform/tapi/tapi.h.
#include <string>

#include "platform/tapi/tapi.h"

namespace platform::tapi {

// The groups of constants that have names, each the values of one kind of parameter.
enum class ConstantGroup {
  kMessage,  // LINE_ and PHONE_ messages
  kLineError,
  kPhoneError,
  kLineCallState,
  kLineDevState,
  kLineAddressState,
  kLineCallInfoState,
  kLineDisconnectMode,
  kLineConnectedMode,
  kLineDialToneMode,
  kLineBusyMode,
  kLineOfferingMode,
  kLineSpecialInfo,
  kLineMediaMode,
  kPhoneState,
  kPhoneHookSwitchDev,
  kPhoneHookSwitchMode,
  kPhoneButtonMode,
  kPhoneButtonState,
};

// The name of the constant of the group with exactly this value; nullptr for none.
const char* ConstantName(ConstantGroup group, DWORD value);

// A set of flags of the group by their names joined with '|', in the order of their values
// ("LINEDEVSTATE_INSERVICE|LINEDEVSTATE_OPEN"), bits that name nothing as one hex value at the
// end; "0" for none.
std::string FlagNames(ConstantGroup group, DWORD flags);

// A function's result: "0", a positive request ID in decimal, a LINEERR_ or PHONEERR_ constant by
// its name, any other error value in hex.
std::string ResultName(LONG result);

}  // namespace platform::tapi
