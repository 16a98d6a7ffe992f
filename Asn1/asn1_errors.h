#pragma once
// Result codes of the link server (severity error, facility 4). Codes not listed are not used.
#include <cstdint>

constexpr int32_t ASN1_E_NOT_CONNECTED = static_cast<int32_t>(0x80041002);   // no connection up
constexpr int32_t ASN1_E_NOT_READY = static_cast<int32_t>(0x80041003);       // cannot take it now
constexpr int32_t ASN1_E_CONNECTING = static_cast<int32_t>(0x80041004);      // request in progress
constexpr int32_t ASN1_E_NO_WINDOW = static_cast<int32_t>(0x80041005);       // no message window
constexpr int32_t ASN1_E_LOGIN_TOO_LONG = static_cast<int32_t>(0x80041006);  // login argument
constexpr int32_t ASN1_E_BAD_PHASE = static_cast<int32_t>(0x80041007);       // unsupported phase
constexpr int32_t ASN1_E_STARTED = static_cast<int32_t>(0x80041008);         // link already started
constexpr int32_t ASN1_E_TOO_LONG = static_cast<int32_t>(0x80041009);        // message too long
constexpr int32_t ASN1_E_WRONG_TYPE = static_cast<int32_t>(0x8004100A);      // type not carried
constexpr int32_t ASN1_E_LOGIN_REFUSED = static_cast<int32_t>(0x8004100B);  // Phase 2 login refused
constexpr int32_t ASN1_E_ISDN_CLEARED =
    static_cast<int32_t>(0x8004100D);  // ISDN connection cleared
constexpr int32_t ASN1_E_PBX_NOT_READY = static_cast<int32_t>(0x8004100E);  // flow control: stop
constexpr int32_t ASN1_E_PBX_READY = static_cast<int32_t>(0x8004100F);      // flow control: go on
constexpr int32_t ASN1_E_NOT_DELIVERED = static_cast<int32_t>(0x80041015);  // message not delivered
constexpr int32_t ASN1_E_LINK_FAILURE = static_cast<int32_t>(0x80041019);   // link or reassembly
constexpr int32_t ASN1_E_BAD_FRAME = static_cast<int32_t>(0x8004101A);      // bad frame

// Failures of the message in flight, and of a received message.
constexpr bool Asn1IsSendFailure(uint32_t code) {
  return code >= 0x80041015u && code <= 0x80041019u;
}
constexpr bool Asn1IsReceiveFailure(uint32_t code) {
  return code >= 0x8004101Au && code <= 0x8004101Eu;
}
