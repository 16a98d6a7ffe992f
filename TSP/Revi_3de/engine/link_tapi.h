#pragma once
// The TAPI 2.2 messages and state values that the switch links send to the devices of a switch
// when its link comes up or is lost (values from the public TAPI documentation).
#include "TSP/Revi_3de/engine/engine_tapi.h"

namespace revi3de {

inline constexpr DWORD LINE_CLOSE = 3;
inline constexpr DWORD LINE_GENERATE = 7;
inline constexpr DWORD PHONE_CLOSE = 15;
inline constexpr DWORD PHONE_STATE = 18;

inline constexpr DWORD LINEDEVSTATE_CONNECTED = 0x00000004;
inline constexpr DWORD LINEDEVSTATE_DISCONNECTED = 0x00000008;
inline constexpr DWORD LINEDEVSTATE_MSGWAITON = 0x00000010;
inline constexpr DWORD LINEDEVSTATE_MSGWAITOFF = 0x00000020;
inline constexpr DWORD LINEDEVSTATE_INSERVICE = 0x00000040;
inline constexpr DWORD LINEDEVSTATE_OUTOFSERVICE = 0x00000080;
inline constexpr DWORD LINEADDRESSSTATE_INUSEZERO = 0x00000004;
inline constexpr DWORD LINEADDRESSSTATE_FORWARD = 0x00000040;
inline constexpr DWORD LINEGENERATETERM_CANCEL = 0x00000002;
inline constexpr DWORD PHONESTATE_CONNECTED = 0x00000002;
inline constexpr DWORD PHONESTATE_DISCONNECTED = 0x00000004;
inline constexpr DWORD PHONESTATUSFLAGS_CONNECTED = 0x00000001;

}  // namespace revi3de
