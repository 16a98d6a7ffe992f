// Identifier bytes of the private formats: the first octet of a private ACL message, the
// element ids of the private data elements and the part ids inside the compound elements.
// Decoders and encoders both name them from here.
#pragma once

namespace CSTA3V6::priv {

// First octet of private octets that hold one private ACL message.
inline constexpr unsigned char kAclId = 0x1A;

// Element ids of the private data elements.
namespace element {
inline constexpr unsigned char kAgentID = 0x00;
inline constexpr unsigned char kParkPosition = 0x05;
inline constexpr unsigned char kHCSD = 0x09;
inline constexpr unsigned char kTracerAction = 0xAF;
inline constexpr unsigned char kTracerStatusInfo = 0xB0;
inline constexpr unsigned char kExtendedRequest = 0xC9;
inline constexpr unsigned char kDeviceID = 0xD3;
inline constexpr unsigned char kNewMasterDeviceID = 0xDC;
inline constexpr unsigned char kPartnerDeviceID = 0xDD;
inline constexpr unsigned char kVivo = 0xE0;
inline constexpr unsigned char kRoutingOptions = 0xE1;
inline constexpr unsigned char kCdrExtensions = 0xE4;
inline constexpr unsigned char kInvolvedGroup = 0xE5;
inline constexpr unsigned char kTrunkInterface = 0xE6;
inline constexpr unsigned char kCallLinkage = 0xE7;
inline constexpr unsigned char kDeviceIndication = 0xE8;
inline constexpr unsigned char kSDConnectionID = 0xE9;
inline constexpr unsigned char kButtonPressEventInfo = 0xEB;
inline constexpr unsigned char kButtonInformation = 0xEC;
inline constexpr unsigned char kButtonInformationResult = 0xED;
inline constexpr unsigned char kCallQLen = 0xEE;
inline constexpr unsigned char kPartnerConnection = 0xEF;
}  // namespace element

// Part ids inside the compound elements.
namespace part {
// Groups of the tracer status, the first one under the element id itself.
inline constexpr unsigned char kTracerQueue = 0xB0;
inline constexpr unsigned char kTracerTasks = 0xB1;
inline constexpr unsigned char kTracerSend = 0xB2;
inline constexpr unsigned char kTracerReceive = 0xB3;
// Partner connection.
inline constexpr unsigned char kCallID = 0xC3;
inline constexpr unsigned char kDeviceID = 0xD3;
// Call linkage.
inline constexpr unsigned char kGlobalCallID = 0xC4;
inline constexpr unsigned char kThreadID = 0xC5;
// CDR extensions.
inline constexpr unsigned char kRingDuration = 0xC6;
inline constexpr unsigned char kMsn = 0xC7;
inline constexpr unsigned char kProviderCBC = 0xC8;
}  // namespace part

// The byte in front of the value of a tracer action.
inline constexpr unsigned char kTracerActionMark = 0xF0;

}  // namespace CSTA3V6::priv
