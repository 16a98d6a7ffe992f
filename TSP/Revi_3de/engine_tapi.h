#pragma once
// The few TAPI 2.2 names that the engine's tables and call-state reports need: handles,
// callbacks, the dial parameters and the message and state values (from the public TAPI
// documentation). They live in the provider's namespace, so that the complete TAPI definitions
// of the platform layer can take their place without a clash.
#include "platform/win_types.h"

namespace revi3de {

using HTAPILINE = struct HTAPILINE__*;
using HTAPICALL = struct HTAPICALL__*;
using HTAPIPHONE = struct HTAPIPHONE__*;
using HDRVLINE = struct HDRVLINE__*;
using HDRVCALL = struct HDRVCALL__*;
using HDRVPHONE = struct HDRVPHONE__*;
using LPHTAPICALL = HTAPICALL*;
using DRV_REQUESTID = DWORD;

using LINEEVENT = void(CALLBACK*)(HTAPILINE htLine, HTAPICALL htCall, DWORD dwMsg,
                                  DWORD_PTR dwParam1, DWORD_PTR dwParam2, DWORD_PTR dwParam3);
using PHONEEVENT = void(CALLBACK*)(HTAPIPHONE htPhone, DWORD dwMsg, DWORD_PTR dwParam1,
                                   DWORD_PTR dwParam2, DWORD_PTR dwParam3);
using ASYNC_COMPLETION = void(CALLBACK*)(DRV_REQUESTID dwRequestID, LONG lResult);

struct LINEDIALPARAMS {
  DWORD dwDialPause;
  DWORD dwDialSpeed;
  DWORD dwDigitDuration;
  DWORD dwWaitForDialtone;
};

// Line messages.
inline constexpr DWORD LINE_ADDRESSSTATE = 0;
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_LINEDEVSTATE = 8;
inline constexpr DWORD LINE_NEWCALL = 500;

inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
inline constexpr DWORD LINECALLORIGIN_UNKNOWN = 0x00000010;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr DWORD LINEADDRESSSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINEADDRESSSTATE_NUMCALLS = 0x00000020;
inline constexpr DWORD LINEADDRESSSTATE_CAPSCHANGE = 0x00000100;
inline constexpr DWORD LINEDEVSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINEDEVSTATE_NUMCALLS = 0x00000800;
inline constexpr DWORD LINEFORWARDMODE_UNKNOWN = 0x00010000;
inline constexpr DWORD PHONEHOOKSWITCHMODE_UNKNOWN = 0x00000010;
inline constexpr DWORD PHONEBUTTONMODE_DUMMY = 0x00000001;

inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048);
inline constexpr LONG PHONEERR_OPERATIONFAILED = static_cast<LONG>(0x9000001C);

}  // namespace revi3de
