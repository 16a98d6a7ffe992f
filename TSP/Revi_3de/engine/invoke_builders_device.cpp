// The invoke builders of the device feature services: buttons, lamps, display, the audio
// settings, message waiting, do not disturb and forwarding, and their queries.
#include "TSP/Revi_3de/engine/invoke_send.h"
#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_do_not_disturb.h"
#include "csta/asn1/csta_get_forwarding.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_message_waiting_indicator.h"
#include "csta/asn1/csta_get_microphone_mute.h"
#include "csta/asn1/csta_get_speaker_mute.h"
#include "csta/asn1/csta_get_speaker_volume.h"
#include "csta/asn1/csta_set_display.h"
#include "csta/asn1/csta_set_do_not_disturb.h"
#include "csta/asn1/csta_set_forwarding.h"
#include "csta/asn1/csta_set_lamp_mode.h"
#include "csta/asn1/csta_set_message_waiting_indicator.h"
#include "csta/asn1/csta_set_microphone_mute.h"
#include "csta/asn1/csta_set_speaker_mute.h"
#include "csta/asn1/csta_set_speaker_volume.h"
#include "csta/asn1/csta_shared_elements.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

enum : std::int32_t {
  // As with the call services, each number must match the argument type it is sent with. Both
  // button information builders share 262 and differ only in what they put in the argument.
  kButtonPress = 260,
  kGetButtonInformation = 262,
  kGetHookswitchStatus = 264,
  kGetMessageWaitingIndicator = 267,
  kGetMicrophoneMute = 269,
  kGetSpeakerMute = 271,
  kGetSpeakerVolume = 272,
  kSetDisplay = 274,
  kSetLampMode = 276,
  kSetMessageWaitingIndicator = 277,
  kSetMicrophoneMute = 279,
  kSetSpeakerMute = 281,
  kSetSpeakerVolume = 282,
  kGetDoNotDisturb = 308,
  kGetForwarding = 309,
  kSetDoNotDisturb = 316,
  kSetForwarding = 317,
};

// The auditory apparatus that the mute settings name: the one octet 0x01.
constexpr BYTE kAuditoryApparatus = 0x01;

// A query whose argument names the device only.
template <class Arg>
DWORD SendDeviceQuery(LPCSTR builder, std::int32_t op, LPCSTR device, DWORD dwSwitchID) {
  // Works for any argument type with a device field that accepts a DeviceID pointer. Arg cannot be
  // deduced from the parameters, so each caller names it; a query with further fields needs its
  // own SendInvoke call.
  return SendInvoke<Arg>(builder, op, dwSwitchID,
                         [&](Arg& a) { a.device = C3_new_DeviceID(device); });
}

}  // namespace

// The button is a reference, so it must exist, unlike the call IDs of the call builders, which may
// be null.
DWORD C3_Send_CSTA_Button_press(LPCSTR device, const AsnOcts& button, DWORD dwSwitchID) {
  return SendInvoke<ButtonPressArgument>("C3_Send_CSTA_Button_press", kButtonPress, dwSwitchID,
                                         [&](ButtonPressArgument& a) {
                                           a.device = C3_new_DeviceID(device);
                                           // The button ID is passed as octets with an explicit
                                           // length, so it need not be text and may contain zero
                                           // octets.
                                           a.button.Assign(button.data, button.length);
                                         });
}

// Leaving the button field unset is what asks for all buttons; the single button variant uses the
// same operation and fills that field.
DWORD C3_Send_CSTA_getButtonInformation_allButtons(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetButtonInformationArgument>(
      "C3_Send_CSTA_getButtonInformation_allButtons", kGetButtonInformation, device, dwSwitchID);
}

// Differs from the query for all buttons in two ways: it names one button, and it adds the private
// extended request that asks for more button information.
DWORD C3_Send_CSTA_getButtonInformation_singleButton(LPCSTR device, const AsnOcts& button,
                                                     DWORD dwSwitchID) {
  return SendInvoke<GetButtonInformationArgument>("C3_Send_CSTA_getButtonInformation_singleButton",
                                                  kGetButtonInformation, dwSwitchID,
                                                  [&](GetButtonInformationArgument& a) {
                                                    a.device = C3_new_DeviceID(device);
                                                    // The button is optional in this argument and
                                                    // therefore a pointer that has to be allocated
                                                    // first. In ButtonPressArgument it is a direct
                                                    // member and can be assigned at once.
                                                    a.button = new AsnOcts;
                                                    a.button->Assign(button.data, button.length);
                                                    // Must come before the next step, which dereferences
                                                    // the pointer to append the private entry.
                                                    a.extensions = new CSTACommonArguments;
                                                    AppendExtendedRequestPrivateData(*a.extensions);
                                                  });
}

// Asks about the device as a whole, since the argument names no single hookswitch.
DWORD C3_Send_CSTA_getHookswitchStatus(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetHookswitchStatusArgument>("C3_Send_CSTA_getHookswitchStatus",
                                                      kGetHookswitchStatus, device, dwSwitchID);
}

// Reads the state that C3_Send_CSTA_setMessageWaitingIndicator changes. The two use different
// operations, 267 here and 277 there.
DWORD C3_Send_CSTA_getMessageWaitingIndicator(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetMessageWaitingIndicatorArgument>(
      "C3_Send_CSTA_getMessageWaitingIndicator", kGetMessageWaitingIndicator, device, dwSwitchID);
}

// Names no auditory apparatus, whereas the matching set request must name one.
DWORD C3_Send_CSTA_getMicrophoneMute(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetMicrophoneMuteArgument>("C3_Send_CSTA_getMicrophoneMute",
                                                    kGetMicrophoneMute, device, dwSwitchID);
}

// Like the microphone query, sends the device alone and leaves the apparatus open.
DWORD C3_Send_CSTA_getSpeakerMute(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetSpeakerMuteArgument>("C3_Send_CSTA_getSpeakerMute", kGetSpeakerMute,
                                                 device, dwSwitchID);
}

// The set request for the volume takes an apparatus from its caller; this query has no parameter
// for one.
DWORD C3_Send_CSTA_getSpeakerVolume(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetSpeakerVolumeArgument>("C3_Send_CSTA_getSpeakerVolume",
                                                   kGetSpeakerVolume, device, dwSwitchID);
}

// Counterpart of C3_Send_CSTA_setDoNotDisturb, with the device as the whole content of the
// request.
DWORD C3_Send_CSTA_getDoNotDisturb(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetDoNotDisturbArgument>("C3_Send_CSTA_getDoNotDisturb", kGetDoNotDisturb,
                                                  device, dwSwitchID);
}

// Names no forwarding type, so the request is not narrowed to one kind of forwarding.
DWORD C3_Send_CSTA_getForwarding(LPCSTR device, DWORD dwSwitchID) {
  return SendDeviceQuery<GetForwardingArgument>("C3_Send_CSTA_getForwarding", kGetForwarding,
                                                device, dwSwitchID);
}

// The display content is given as a pointer and a count, not as a terminated string, so display
// must point to at least count octets and may include zeros.
DWORD C3_Send_CSTA_setDisplay(LPCSTR device, const BYTE* display, DWORD count, DWORD dwSwitchID) {
  return SendInvoke<SetDisplayArgument>("C3_Send_CSTA_setDisplay", kSetDisplay, dwSwitchID,
                                        [&](SetDisplayArgument& a) {
                                          a.device = C3_new_DeviceID(device);
                                          a.contentsOfDisplay.Assign(display, count);
                                        });
}

// The lamp is identified by its octets, in the same way as a button in C3_Send_CSTA_Button_press.
DWORD C3_Send_CSTA_setLampMode(LPCSTR device, const AsnOcts& lamp, int lampMode, DWORD dwSwitchID) {
  return SendInvoke<SetLampModeArgument>("C3_Send_CSTA_setLampMode", kSetLampMode, dwSwitchID,
                                         [&](SetLampModeArgument& a) {
                                           a.device = C3_new_DeviceID(device);
                                           a.lamp.Assign(lamp.data, lamp.length);
                                           // The mode goes into the argument as the caller gave
                                           // it; the caller is responsible for passing a value of
                                           // the lamp mode type.
                                           a.lampMode = lampMode;
                                         });
}

// Any non-zero value of on switches the indicator on: 1 and 2 give the same request, 0 switches it
// off.
DWORD C3_Send_CSTA_setMessageWaitingIndicator(LPCSTR device, DWORD on, DWORD dwSwitchID) {
  return SendInvoke<SetMessageWaitingIndicatorArgument>("C3_Send_CSTA_setMessageWaitingIndicator",
                                                        kSetMessageWaitingIndicator, dwSwitchID,
                                                        [&](SetMessageWaitingIndicatorArgument& a) {
                                                          a.device = C3_new_DeviceID(device);
                                                          a.messageWaitingOn = on != 0;
                                                        });
}

// Sets the state outright and does not toggle it, so repeating a request with the same value asks
// for the same state.
DWORD C3_Send_CSTA_setMicrophoneMute(LPCSTR device, BOOL microphoneMuteOn, DWORD dwSwitchID) {
  return SendInvoke<SetMicrophoneMuteArgument>("C3_Send_CSTA_setMicrophoneMute", kSetMicrophoneMute,
                                               dwSwitchID, [&](SetMicrophoneMuteArgument& a) {
                                                 a.device = C3_new_DeviceID(device);
                                                 // The apparatus is fixed here, and the 1 is the
                                                 // length that goes with the single octet of the
                                                 // constant.
                                                 a.auditoryApparatus.Assign(&kAuditoryApparatus, 1);
                                                 // BOOL is an integer type, so the comparison reduces
                                                 // any non-zero value to true before it reaches the
                                                 // boolean field.
                                                 a.microphoneMuteOn = microphoneMuteOn != 0;
                                               });
}

// Built like the microphone setting and with the same fixed apparatus, but with its own operation
// and argument type, so the two states are set by separate requests.
DWORD C3_Send_CSTA_setSpeakerMute(LPCSTR device, BOOL speakerMuteOn, DWORD dwSwitchID) {
  return SendInvoke<SetSpeakerMuteArgument>("C3_Send_CSTA_setSpeakerMute", kSetSpeakerMute,
                                            dwSwitchID, [&](SetSpeakerMuteArgument& a) {
                                              a.device = C3_new_DeviceID(device);
                                              a.auditoryApparatus.Assign(&kAuditoryApparatus, 1);
                                              a.speakerMuteOn = speakerMuteOn != 0;
                                            });
}

// Here the caller chooses the apparatus, while the mute settings use a constant. The octets and
// their length are taken from the caller's value.
DWORD C3_Send_CSTA_setSpeakerVolume(LPCSTR device, const AsnOcts& auditoryApparatus, int volume,
                                    DWORD dwSwitchID) {
  return SendInvoke<SetSpeakerVolumeArgument>(
      "C3_Send_CSTA_setSpeakerVolume", kSetSpeakerVolume, dwSwitchID,
      [&](SetSpeakerVolumeArgument& a) {
        a.device = C3_new_DeviceID(device);
        a.auditoryApparatus.Assign(auditoryApparatus.data, auditoryApparatus.length);
        // The volume is an optional choice, so the object must be allocated before one of its
        // alternatives can be selected.
        a.speakerVolume = new Volume;
        // Selects the absolute alternative and writes through the reference it returns: a volume
        // of 5 asks for level 5, not for a change by 5.
        a.speakerVolume->set_volAbs() = volume;
      });
}

// Carries no further conditions: the device and the on or off state are all that the request sets.
DWORD C3_Send_CSTA_setDoNotDisturb(LPCSTR device, DWORD on, DWORD dwSwitchID) {
  return SendInvoke<SetDoNotDisturbArgument>("C3_Send_CSTA_setDoNotDisturb", kSetDoNotDisturb,
                                             dwSwitchID, [&](SetDoNotDisturbArgument& a) {
                                               a.device = C3_new_DeviceID(device);
                                               a.doNotDisturbOn = on != 0;
                                             });
}

// Can switch forwarding off as well as on, and the destination is optional: null leaves forwardDN
// unset. An empty string is not null, so it still creates a device ID.
DWORD C3_Send_CSTA_setForwarding(LPCSTR device, LPCSTR destination, int forwardingType,
                                 BOOL activateForward, DWORD dwSwitchID) {
  return SendInvoke<SetForwardingArgument>("C3_Send_CSTA_setForwarding", kSetForwarding, dwSwitchID,
                                           [&](SetForwardingArgument& a) {
                                             a.device = C3_new_DeviceID(device);
                                             // The type is an optional field and is filled on
                                             // every call, so the request states which kind of
                                             // forwarding it means.
                                             a.forwardingType = new ForwardingType;
                                             *a.forwardingType = forwardingType;
                                             // Set apart from the destination: a request that
                                             // deactivates forwarding may still carry a number,
                                             // and one that activates it may go without.
                                             a.activateForward = activateForward != 0;
                                             if (destination != nullptr)
                                               a.forwardDN = C3_new_DeviceID(destination);
                                           });
}

}  // namespace revi3de
