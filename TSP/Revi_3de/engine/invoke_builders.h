#pragma once
// The builders of the CSTA invokes that the provider sends to a PBX switch. Each one draws the
// invoke ID, builds the ROSE invoke with its service's argument, encodes it into a buffer of
// 256 octets, hands it to the CSTA trace as sent and passes it to the send step of the switch
// dwSwitchID. It returns the invoke ID, which the caller records in the invoke table while it
// still holds the engine lock.
//
// Device texts are zero-terminated digit strings and become dialling numbers; a call ID is the
// connection's CSTA call identifier, or null for none. The builders copy what they take.
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace CSTA3V6 {
class AsnOcts;
class CSTAMsg;
class ConnectionID;
class DeviceID;
class LocalDeviceID;
class MonitorFilter;
}  // namespace CSTA3V6

namespace revi3de {

using CSTA3V6::AsnOcts;

// The size of the buffer the invokes are encoded into.
inline constexpr std::size_t kInvokeBufferSize = 256;
// The number of filter words a monitor filter takes, from the line's MonitorFilterWords.
inline constexpr std::size_t kMonitorFilterWordCount = 8;

// The step through which every built invoke leaves for its switch (SendOutCstaData), with the
// invoke ID as request ID. Tests put a recorder in its place; the previous one is returned.
using CstaInvokeSender = bool (*)(const BYTE* data, std::size_t length, DWORD dwSwitchID,
                                  ULONG ulReqId);
CstaInvokeSender SetCstaInvokeSender(CstaInvokeSender sender);
// Hands an encoded message through that step under the request ID ulReqId; false when it was
// not taken.
bool SendThroughInvokeSender(const BYTE* data, std::size_t length, DWORD dwSwitchID,
                             ULONG ulReqId);

// Identifiers, each a new object that the message owns once it is set into it.
CSTA3V6::DeviceID* C3_new_DeviceID(LPCSTR deviceText);
CSTA3V6::LocalDeviceID* C3_new_LocalDeviceID(LPCSTR deviceText);
// Both present: the alternative both; only the call ID: callID; only the text: deviceID.
CSTA3V6::ConnectionID* C3_new_ConnectionID(const AsnOcts* callID, LPCSTR deviceText);
// The eight filters of a monitor from the filter words (call control, call associated, media
// attachment, physical device feature, logical device feature, maintenance, voice unit,
// vendor specific). A word holds its bit string's octets, the least significant byte first.
CSTA3V6::MonitorFilter* C3_new_MonitorFilter(const DWORD* filterWords);

// Call control.
DWORD C3_Send_CSTA_AlternateCall(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                 const AsnOcts* callID2, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Answer_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Clear_connection(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Conference_call(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                   const AsnOcts* callID2, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Consultation_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_directedPickupCall(LPCSTR requestingDevice, const AsnOcts* callID,
                                      LPCSTR deviceOfCall, DWORD dwSwitchID);
DWORD C3_Send_CSTA_groupPickupCall(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Hold_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Make_call(LPCSTR callingDevice, LPCSTR calledNumber, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Reconnect_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Retrieve_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Transfer_call(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                 const AsnOcts* callID2, DWORD dwSwitchID);
// extensions with the octets B5 01 flag only when flag is not 0.
DWORD C3_Send_CSTA_Single_step_transfer(LPCSTR device, const AsnOcts* callID, LPCSTR destination,
                                        DWORD dwSwitchID, BYTE flag);
// extensions when flag is not 0 (B5 01 flag) or extraDevice is not empty (a device element).
DWORD C3_Send_CSTA_deflectCall(LPCSTR device, const AsnOcts* callID, LPCSTR newDestination,
                               DWORD dwSwitchID, LPCSTR extraDevice, BYTE flag);
DWORD C3_Send_CSTA_generateDigits(LPCSTR device, const AsnOcts* callID, LPCSTR digits,
                                  DWORD dwSwitchID);

// Monitoring, snapshot, escape and system queries.
DWORD C3_Send_CSTA_Monitor_start(LPCSTR device, const DWORD* filterWords, DWORD dwSwitchID);
DWORD C3_Send_CSTA_change_MonitorFilter(const AsnOcts& crossRefID, const DWORD* filterWords,
                                        DWORD dwSwitchID);
DWORD C3_Send_CSTA_Monitor_stop(const AsnOcts& crossRefID, DWORD dwSwitchID);
DWORD C3_Send_CSTA_Snapshot_device(LPCSTR device, DWORD dwSwitchID);
// The switch heartbeat start: a MAINT message with the repetition time in seconds.
DWORD C3_Send_CSTA_Escape_MAINT(WORD repetitionTime, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getLogicalDeviceInformation(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getPhysicalDeviceInformation(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getSwitchingFunctionCapabilities(DWORD dwSwitchID);
// message null sends the one octet 0x00.
DWORD C3_Send_CSTA_Play_message(LPCSTR device, const AsnOcts* callID, LPCSTR message,
                                DWORD dwSwitchID);

// Device features.
DWORD C3_Send_CSTA_Button_press(LPCSTR device, const AsnOcts& button, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getButtonInformation_allButtons(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getButtonInformation_singleButton(LPCSTR device, const AsnOcts& button,
                                                     DWORD dwSwitchID);
DWORD C3_Send_CSTA_getHookswitchStatus(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getMessageWaitingIndicator(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getMicrophoneMute(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getSpeakerMute(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getSpeakerVolume(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getDoNotDisturb(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_getForwarding(LPCSTR device, DWORD dwSwitchID);
DWORD C3_Send_CSTA_setDisplay(LPCSTR device, const BYTE* display, DWORD count, DWORD dwSwitchID);
// lampMode: 0 brokenFlutter, 1 flutter, 2 off, 3 steady, 4 wink, 5 unknown.
DWORD C3_Send_CSTA_setLampMode(LPCSTR device, const AsnOcts& lamp, int lampMode, DWORD dwSwitchID);
DWORD C3_Send_CSTA_setMessageWaitingIndicator(LPCSTR device, DWORD on, DWORD dwSwitchID);
DWORD C3_Send_CSTA_setMicrophoneMute(LPCSTR device, BOOL microphoneMuteOn, DWORD dwSwitchID);
DWORD C3_Send_CSTA_setSpeakerMute(LPCSTR device, BOOL speakerMuteOn, DWORD dwSwitchID);
DWORD C3_Send_CSTA_setSpeakerVolume(LPCSTR device, const AsnOcts& auditoryApparatus, int volume,
                                    DWORD dwSwitchID);
DWORD C3_Send_CSTA_setDoNotDisturb(LPCSTR device, DWORD on, DWORD dwSwitchID);
// destination null sends no forwardDN; forwardingType is a ForwardingType value 0..11.
DWORD C3_Send_CSTA_setForwarding(LPCSTR device, LPCSTR destination, int forwardingType,
                                 BOOL activateForward, DWORD dwSwitchID);

}  // namespace revi3de
