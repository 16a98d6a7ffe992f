// The invoke builders of monitoring, snapshot, escape, the system queries and play message.
#include "TSP/Revi_3de/engine/invoke_send.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_monitor_stop.h"
#include "csta/asn1/csta_play_message.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/csta_switching_function_objects.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

enum : std::int32_t {
  // Operation and argument type must agree here too. The values are not contiguous, so a new
  // service needs its own explicit number.
  kEscape = 51,
  kMonitorStart = 71,
  kChangeMonitorFilter = 72,
  kMonitorStop = 73,
  kSnapshotDevice = 74,
  kGetLogicalDeviceInformation = 201,
  kGetPhysicalDeviceInformation = 202,
  kGetSwitchingFunctionCapabilities = 203,
  kPlayMessage = 502,
};

// The MAINT message that switches the switch's heartbeat on: the private ACL header (0x1A,
// length 4, application MAINT, action AINFO), the message type SwitchHeartbeatOn with cross
// reference 0, and the repetition time, low octet first.
constexpr BYTE kAclHeader = 0x1A;
// These constants take fixed places in the octets that C3_Send_CSTA_Escape_MAINT builds; their
// order there matters, not their order here.
constexpr BYTE kApplicationMaint = 0x06;
constexpr BYTE kActionAinfo = 0xC4;
constexpr BYTE kSwitchHeartbeatOn = 0x03;

}  // namespace

// filterWords must point to eight words, as C3_new_MonitorFilter reads them all without a count.
DWORD C3_Send_CSTA_Monitor_start(LPCSTR device, const DWORD* filterWords, DWORD dwSwitchID) {
  return SendInvoke<MonitorStartArgument>(
      "C3_Send_CSTA_Monitor_start", kMonitorStart, dwSwitchID, [&](MonitorStartArgument& a) {
        a.monitorObject = new CSTAObject;
        // choiceId and value belong together: the tag says that the untyped value is a device, so
        // changing one requires changing the other.
        a.monitorObject->choiceId = CSTAObject::deviceObjectCid;
        a.monitorObject->value = C3_new_DeviceID(device);
        a.requestedMonitorFilter = C3_new_MonitorFilter(filterWords);
      });
}

// Addresses a running monitor by its cross reference and not by its device. All eight filter
// groups are sent, so the caller must pass the complete set of words and not just the changed
// ones.
DWORD C3_Send_CSTA_change_MonitorFilter(const AsnOcts& crossRefID, const DWORD* filterWords,
                                        DWORD dwSwitchID) {
  return SendInvoke<ChangeMonitorFilterArgument>(
      "C3_Send_CSTA_change_MonitorFilter", kChangeMonitorFilter, dwSwitchID,
      [&](ChangeMonitorFilterArgument& a) {
        a.crossRefIdentifier.Assign(crossRefID.data, crossRefID.length);
        a.requestedFilterList = C3_new_MonitorFilter(filterWords);
      });
}

// Needs nothing but the cross reference, so the caller has to keep the one that belongs to the
// monitor it wants to end.
DWORD C3_Send_CSTA_Monitor_stop(const AsnOcts& crossRefID, DWORD dwSwitchID) {
  return SendInvoke<MonitorStopArgument>(
      "C3_Send_CSTA_Monitor_stop", kMonitorStop, dwSwitchID, [&](MonitorStopArgument& a) {
        a.crossRefIdentifier.Assign(crossRefID.data, crossRefID.length);
      });
}

// The snapshot object is a plain device ID here, without the CSTAObject wrapper that the monitor
// start uses.
DWORD C3_Send_CSTA_Snapshot_device(LPCSTR device, DWORD dwSwitchID) {
  return SendInvoke<SnapshotDeviceArgument>(
      "C3_Send_CSTA_Snapshot_device", kSnapshotDevice, dwSwitchID,
      [&](SnapshotDeviceArgument& a) { a.snapshotObject = C3_new_DeviceID(device); });
}

// Sends the heartbeat request as private data of an escape service, with the repetition time as
// its one variable part.
DWORD C3_Send_CSTA_Escape_MAINT(WORD repetitionTime, DWORD dwSwitchID) {
  return SendInvoke<EscapeArgument>(
      "C3_Send_CSTA_Escape_MAINT", kEscape, dwSwitchID, [&](EscapeArgument& a) {
        // The array size and the twelve initialisers must stay in step. A repetition time of 300
        // is 0x012C and ends the message with 2C 01.
        const BYTE octets[12] = {kAclHeader,
                                 0x04,
                                 kApplicationMaint,
                                 kActionAinfo,
                                 0x22,
                                 0x04,
                                 kSwitchHeartbeatOn,
                                 0x00,
                                 0x23,
                                 0x04,
                                 static_cast<BYTE>(repetitionTime),
                                 static_cast<BYTE>(repetitionTime >> 8)};
        // The escape argument holds one private data object directly, not a list inside
        // extensions, so the entry is filled here with the same manufacturer and octet fields that
        // the shared helpers use.
        a.privateData = new CSTAPrivateData;
        PrivateDataChoiceSeq& seq = a.privateData->set_private().set_comPrivateData();
        seq.manufacturer = CstaPrivateOid();
        seq.pnPrivateData.Assign(octets, sizeof octets);
      });
}

// Asks for the logical side of a device; the physical side has a separate operation, 202, and a
// separate argument type.
DWORD C3_Send_CSTA_getLogicalDeviceInformation(LPCSTR device, DWORD dwSwitchID) {
  return SendInvoke<GetLogicalDeviceInformationArgument>(
      "C3_Send_CSTA_getLogicalDeviceInformation", kGetLogicalDeviceInformation, dwSwitchID,
      [&](GetLogicalDeviceInformationArgument& a) { a.device = C3_new_DeviceID(device); });
}

DWORD C3_Send_CSTA_getPhysicalDeviceInformation(LPCSTR device, DWORD dwSwitchID) {
  return SendInvoke<GetPhysicalDeviceInformationArgument>(
      "C3_Send_CSTA_getPhysicalDeviceInformation", kGetPhysicalDeviceInformation, dwSwitchID,
      [&](GetPhysicalDeviceInformationArgument& a) { a.device = C3_new_DeviceID(device); });
}

// Concerns the switch as a whole, so there is no device. The argument is a choice, and its no-data
// alternative must still be selected to give it a content.
DWORD C3_Send_CSTA_getSwitchingFunctionCapabilities(DWORD dwSwitchID) {
  return SendInvoke<GetSwitchingFunctionCapsArgument>(
      "C3_Send_CSTA_getSwitchingFunctionCapabilities", kGetSwitchingFunctionCapabilities,
      dwSwitchID, [](GetSwitchingFunctionCapsArgument& a) { a.set_noData(); });
}

// Two nulls have different effects: a null message is replaced by a placeholder octet, while a
// null callID or device just changes the form of the connection.
DWORD C3_Send_CSTA_Play_message(LPCSTR device, const AsnOcts* callID, LPCSTR message,
                                DWORD dwSwitchID) {
  return SendInvoke<PlayMessageArgument>("C3_Send_CSTA_Play_message", kPlayMessage, dwSwitchID,
                                         [&](PlayMessageArgument& a) {
                                           // The message field is filled on both paths. Null sends
                                           // the single octet 00, whereas a text such as "12" is
                                           // assigned as it stands.
                                           if (message != nullptr) {
                                             a.messageToBePlayed.Assign(message);
                                           } else {
                                             const BYTE none = 0x00;
                                             a.messageToBePlayed.Assign(&none, 1);
                                           }
                                           // Names the connection the message is played over, in
                                           // whichever form the given call ID and device allow.
                                           a.overConnection = C3_new_ConnectionID(callID, device);
                                         });
}

}  // namespace revi3de
