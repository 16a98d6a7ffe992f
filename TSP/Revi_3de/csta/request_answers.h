#pragma once
// The handlers of the switch's answers to the provider's invokes: the results of the requested
// services, which complete the waiting TAPI requests and apply what the switch reports to the
// line and phone records, and the errors and rejects, which fail them with
// LINEERR_OPERATIONFAILED or PHONEERR_OPERATIONFAILED. The receive dispatch calls them with the
// decoded message and the index of the switch it came from, with the engine lock held. The
// handlers themselves are declared with the others of the receive dispatch.
#include <cstdint>

#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace revi3de {

// Results, one handler per operation.
void C3_OnROSE_result_AlternateCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_AnswerCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ClearConnection(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ConferenceCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_HoldCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_MakeCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_ReconnectCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_RetrieveCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_TransferCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_changeMonitorFilter(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_MonitorStop(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getPhysicalDeviceInformation(const CSTA3V6::CSTAMsg& message,
                                                   DWORD dwSwitchID);
void C3_OnROSE_result_getSwitchingFunctionCapabilities(const CSTA3V6::CSTAMsg& message,
                                                       DWORD dwSwitchID);
void C3_OnROSE_result_deflectCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_directedPickupCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_groupPickupCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_generateDigits(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_buttonPress(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getMessageWaitingIndicator(const CSTA3V6::CSTAMsg& message,
                                                 DWORD dwSwitchID);
void C3_OnROSE_result_setDisplay(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setLampMode(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setMessageWaitingIndicator(const CSTA3V6::CSTAMsg& message,
                                                 DWORD dwSwitchID);
void C3_OnROSE_result_setMicrophoneMute(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setSpeakerMute(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setSpeakerVolume(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_getDoNotDisturb(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setDoNotDisturb(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_setForwarding(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_PlayMessage(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_result_Stop(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);

// Errors and rejects.
void C3_OnROSE_error(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
void C3_OnROSE_reject(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID);
// Fails the pending invoke `invokeID` of switch dwSwitchID; `issue` is the enumerated value of
// the error or reject, -1 for none. An ID above 0x7FFF is ignored.
void C3_failure(DWORD invokeID, int32_t issue, DWORD dwSwitchID);

// The end of a generateDigits towards TAPI: LINE_GENERATE with `termination`, the end-to-end ID
// and the tick count for the line's active call. Nothing is sent for an end-to-end ID of 0, and
// with no active call only a trace line under `handler` is written.
void ReportGenerateEnd(LINE_STRUCTURE* line, DWORD endToEndID, DWORD termination, LPCSTR handler);

// The extension library's monitor stop (switch, station number); nullptr while it is not loaded.
extern int (*pfn_pex_MonitorStop)(DWORD dwSwitchID, LPCSTR szStationNumber);

// Requested-feature values that the answers test.
inline constexpr DWORD REQUESTED_FEATURE_MAKECALL = 0x2000;
inline constexpr DWORD REQUESTED_FEATURE_DIAL = 0x4000;
inline constexpr DWORD REQUESTED_FEATURE_CONSULTATION_MAKECALL = 0x8000;
inline constexpr DWORD REQUESTED_FEATURE_BUTTONPRESS_MANY = 0x20000;
inline constexpr DWORD REQUESTED_FEATURE_BUTTONPRESS_ONE = 0x40000;
inline constexpr DWORD REQUESTED_FEATURE_FASTDATA_PHONE = 8;
inline constexpr DWORD REQUESTED_FEATURE_PHONE_VOLUME = 0x800;
inline constexpr DWORD REQUESTED_FEATURE_PHONE_VOLUME_FIRST = 0x1000;
inline constexpr DWORD REQUESTED_FEATURE_DONOTDISTURB = 4;
inline constexpr DWORD REQUESTED_FEATURE_FORWARD = 2;
inline constexpr DWORD REQUESTED_FEATURE_FORWARD_CONSULT = 6;
inline constexpr DWORD REQUESTED_FEATURE_SETUPCONFERENCE = 0x40;

}  // namespace revi3de
