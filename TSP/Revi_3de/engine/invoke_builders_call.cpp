// The invoke builders of the call control services.
#include "TSP/Revi_3de/engine/invoke_send.h"
#include "csta/asn1/csta_call_associated_services.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// Operation values of the call control services.
enum : std::int32_t {
  // Each number goes out as the operation of an invoke and must stay paired with the argument type
  // of its builder: 1 belongs to AlternateCallArgument, 50 to SingleStepTransArgument. The
  // compiler cannot check the pairing, because the operation is a plain integer argument.
  kAlternateCall = 1,
  kAnswerCall = 2,
  kClearConnection = 5,
  kConferenceCall = 6,
  kConsultationCall = 7,
  kHoldCall = 9,
  kMakeCall = 10,
  kReconnectCall = 13,
  kRetrieveCall = 14,
  kTransferCall = 16,
  kSingleStepTransfer = 50,
  kDeflectCall = 218,
  kDirectedPickupCall = 220,
  kGroupPickupCall = 221,
  kGenerateDigits = 232,
};

// The private octets that carry a request's flag octet.
void AppendFlag(CSTACommonArguments& extensions, BYTE flag) {
  // The flag takes the last place and the two octets before it are fixed, so a flag of 0x02 gives
  // B5 01 02. Both builders that use this helper skip it for a zero flag, so zero means that no
  // flag entry is added at all.
  const BYTE octets[3] = {0xB5, 0x01, flag};
  // The count follows the array, 3 here. Each call adds one more entry to the private data list
  // and leaves the earlier entries alone.
  AppendPlainPrivateData(extensions, octets, sizeof octets);
}

}  // namespace

// The position of a pair decides its role: callID1 with device1 becomes the held call, callID2
// with device2 the active one. Swapping the pairs swaps the roles, and the types would not reveal
// it.
DWORD C3_Send_CSTA_AlternateCall(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                 const AsnOcts* callID2, DWORD dwSwitchID) {
  return SendInvoke<AlternateCallArgument>("C3_Send_CSTA_AlternateCall", kAlternateCall, dwSwitchID,
                                           [&](AlternateCallArgument& a) {
                                             // Each pair must stay together. A call ID combined
                                             // with the other pair's device would name a different
                                             // connection.
                                             a.heldCall = C3_new_ConnectionID(callID1, device1);
                                             a.activeCall = C3_new_ConnectionID(callID2, device2);
                                           });
}

// The connection may be named in full or in part: C3_new_ConnectionID picks its form from which of
// callID and device is non-null.
DWORD C3_Send_CSTA_Answer_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  // The lambda captures the parameters by reference, as in the other builders with parameters to
  // encode, so it is valid only while this function runs and must not be stored for later.
  return SendInvoke<AnswerCallArgument>(
      "C3_Send_CSTA_Answer_call", kAnswerCall, dwSwitchID,
      [&](AnswerCallArgument& a) { a.callToBeAnswered = C3_new_ConnectionID(callID, device); });
}

DWORD C3_Send_CSTA_Clear_connection(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  return SendInvoke<ClearConnectionArgument>("C3_Send_CSTA_Clear_connection", kClearConnection,
                                             dwSwitchID, [&](ClearConnectionArgument& a) {
                                               // The factory gives up ownership when it returns, so
                                               // this field then holds the only pointer to the new
                                               // ConnectionID.
                                               a.connectionToBeCleared =
                                                   C3_new_ConnectionID(callID, device);
                                             });
}

// Takes its two calls in the same order as the alternate and transfer builders, held first and
// active second, so a caller can pass the same four values to any of the three.
DWORD C3_Send_CSTA_Conference_call(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                   const AsnOcts* callID2, DWORD dwSwitchID) {
  return SendInvoke<ConferenceCallArgument>("C3_Send_CSTA_Conference_call", kConferenceCall,
                                            dwSwitchID, [&](ConferenceCallArgument& a) {
                                              a.heldCall = C3_new_ConnectionID(callID1, device1);
                                              a.activeCall = C3_new_ConnectionID(callID2, device2);
                                            });
}

// Names just the existing call. There is no parameter for the party to consult, so the caller has
// to supply that number in a later step.
DWORD C3_Send_CSTA_Consultation_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  return SendInvoke<ConsultationCallArgument>("C3_Send_CSTA_Consultation_call", kConsultationCall,
                                              dwSwitchID, [&](ConsultationCallArgument& a) {
                                                a.existingCall =
                                                    C3_new_ConnectionID(callID, device);
                                                // The consulted number follows by dialling: the
                                                // device goes with an empty number.
                                                a.consultedDevice = C3_new_DeviceID("");
                                              });
}

// Two different devices are involved: deviceOfCall belongs to the connection that is picked up,
// while requestingDevice is the one that asks for it. Both are LPCSTR, so mixed-up arguments still
// compile.
DWORD C3_Send_CSTA_directedPickupCall(LPCSTR requestingDevice, const AsnOcts* callID,
                                      LPCSTR deviceOfCall, DWORD dwSwitchID) {
  return SendInvoke<DirectedPickupCallArgument>(
      "C3_Send_CSTA_directedPickupCall", kDirectedPickupCall, dwSwitchID,
      [&](DirectedPickupCallArgument& a) {
        // The call ID is joined with deviceOfCall, not with the requesting device, because the
        // connection to pick up lies at the other device.
        a.callToBePickedUp = C3_new_ConnectionID(callID, deviceOfCall);
        a.requestingDevice = C3_new_DeviceID(requestingDevice);
      });
}

// Takes no call ID, unlike the directed pickup: the device goes in as the new destination and no
// particular call is named.
DWORD C3_Send_CSTA_groupPickupCall(LPCSTR device, DWORD dwSwitchID) {
  return SendInvoke<GroupPickupCallArgument>(
      "C3_Send_CSTA_groupPickupCall", kGroupPickupCall, dwSwitchID,
      [&](GroupPickupCallArgument& a) { a.newDestination = C3_new_DeviceID(device); });
}

DWORD C3_Send_CSTA_Hold_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  return SendInvoke<HoldCallArgument>(
      "C3_Send_CSTA_Hold_call", kHoldCall, dwSwitchID,
      [&](HoldCallArgument& a) { a.callToBeHeld = C3_new_ConnectionID(callID, device); });
}

// No connection exists yet, so both parties go in as device IDs. The called number takes the same
// dialling number form as the calling device.
DWORD C3_Send_CSTA_Make_call(LPCSTR callingDevice, LPCSTR calledNumber, DWORD dwSwitchID) {
  return SendInvoke<MakeCallArgument>("C3_Send_CSTA_Make_call", kMakeCall, dwSwitchID,
                                      [&](MakeCallArgument& a) {
                                        a.callingDevice = C3_new_DeviceID(callingDevice);
                                        a.calledDirectoryNumber = C3_new_DeviceID(calledNumber);
                                      });
}

// Needs a device even when callID is given, since the held call's ConnectionID has no other source
// for its content.
DWORD C3_Send_CSTA_Reconnect_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  return SendInvoke<ReconnectCallArgument>("C3_Send_CSTA_Reconnect_call", kReconnectCall,
                                           dwSwitchID, [&](ReconnectCallArgument& a) {
                                             // With both values present the active call is named
                                             // by call ID and device together, which sets it apart
                                             // from the held call on the same device.
                                             a.activeCall = C3_new_ConnectionID(callID, device);
                                             // The held call is named by the device alone.
                                             a.heldCall = C3_new_ConnectionID(nullptr, device);
                                           });
}

DWORD C3_Send_CSTA_Retrieve_call(LPCSTR device, const AsnOcts* callID, DWORD dwSwitchID) {
  return SendInvoke<RetrieveCallArgument>(
      "C3_Send_CSTA_Retrieve_call", kRetrieveCall, dwSwitchID,
      [&](RetrieveCallArgument& a) { a.callToBeRetrieved = C3_new_ConnectionID(callID, device); });
}

DWORD C3_Send_CSTA_Transfer_call(LPCSTR device1, const AsnOcts* callID1, LPCSTR device2,
                                 const AsnOcts* callID2, DWORD dwSwitchID) {
  return SendInvoke<TransferCallArgument>("C3_Send_CSTA_Transfer_call", kTransferCall, dwSwitchID,
                                          [&](TransferCallArgument& a) {
                                            a.heldCall = C3_new_ConnectionID(callID1, device1);
                                            a.activeCall = C3_new_ConnectionID(callID2, device2);
                                          });
}

// The destination is a plain device ID, not a connection, so one call is enough here, where
// C3_Send_CSTA_Transfer_call needs two.
DWORD C3_Send_CSTA_Single_step_transfer(LPCSTR device, const AsnOcts* callID, LPCSTR destination,
                                        DWORD dwSwitchID, BYTE flag) {
  return SendInvoke<SingleStepTransArgument>("C3_Send_CSTA_Single_step_transfer",
                                             kSingleStepTransfer, dwSwitchID,
                                             [&](SingleStepTransArgument& a) {
                                               a.activeCall = C3_new_ConnectionID(callID, device);
                                               a.tranferredTo = C3_new_DeviceID(destination);
                                               // A zero flag leaves the extensions field untouched,
                                               // so the request carries no private data from this
                                               // builder.
                                               if (flag != 0) {
                                                 // The container has to exist before AppendFlag
                                                 // receives a reference to it.
                                                 a.extensions = new CSTACommonArguments;
                                                 AppendFlag(*a.extensions, flag);
                                               }
                                             });
}

// The two optional extras are independent. A flag of 1 with extraDevice "200" gives two private
// entries, the flag first; either one alone gives a single entry.
DWORD C3_Send_CSTA_deflectCall(LPCSTR device, const AsnOcts* callID, LPCSTR newDestination,
                               DWORD dwSwitchID, LPCSTR extraDevice, BYTE flag) {
  return SendInvoke<DeflectCallArgument>(
      "C3_Send_CSTA_deflectCall", kDeflectCall, dwSwitchID, [&](DeflectCallArgument& a) {
        a.callToBeDiverted = C3_new_ConnectionID(callID, device);
        a.newDestination = C3_new_DeviceID(newDestination);
        // Null and an empty string both count as no extra device. The null test must come first,
        // because the second test reads the first character.
        const bool extra = extraDevice != nullptr && extraDevice[0] != '\0';
        // Leaves only the lambda, not the builder: the connection and the new destination are
        // already set, and the request goes on without extensions.
        if (flag == 0 && !extra) return;
        // One container serves both entries. Creating it in each branch instead would lose the
        // flag entry when an extra device follows.
        a.extensions = new CSTACommonArguments;
        if (flag != 0) AppendFlag(*a.extensions, flag);
        if (extra) AppendDeviceElementPrivateData(*a.extensions, extraDevice);
      });
}

DWORD C3_Send_CSTA_generateDigits(LPCSTR device, const AsnOcts* callID, LPCSTR digits,
                                  DWORD dwSwitchID) {
  return SendInvoke<GenerateDigitsArgument>(
      "C3_Send_CSTA_generateDigits", kGenerateDigits, dwSwitchID, [&](GenerateDigitsArgument& a) {
        // The digits go to one connection, so the device is given together with the call ID
        // whenever both are known.
        a.connectionToSendDigits = C3_new_ConnectionID(callID, device);
        a.charactersToSend.Assign(digits);
      });
}

}  // namespace revi3de
