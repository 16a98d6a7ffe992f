#pragma once
// The one road of every encoded message to a switch: the hex trace of the bytes (with the login
// password masked), the hand-over to the switch's link object, and the measures of the link's
// send queue that the exports compare with the tuning thresholds before they send.
#include <cstddef>
#include <string>
#include <vector>

#include "Asn1/asn1_interfaces.h"
#include "platform/win_types.h"

namespace revi3de {

// How the send path reaches the switches' links; the switch connector installs its own. The
// calls are made with the engine lock held, or from the timer actions.
class SwitchLinkAccess {
 public:
  virtual ~SwitchLinkAccess() = default;
  // The link object of the switch, borrowed; nullptr when it has none.
  virtual IAsn1Connection* LinkOf(DWORD dwSwitchID) = 0;
  // True when the link supervision has already marked the switch lost.
  virtual bool IsSwitchLinkLost(DWORD dwSwitchID) = 0;
  // Runs the supervision time-out of the switch at once.
  virtual void SupervisionTimeOut(DWORD dwSwitchID) = 0;
};

// Installs the access (nullptr: no switch has a link object).
void SetSwitchLinkAccess(SwitchLinkAccess* access);

// Each byte as two upper-case hexadecimal digits and a bar: 30 0A FF gives "30|0A|FF|".
std::string BytesToHexString(const BYTE* bytes, std::size_t length);

// A copy of one encoded message that is safe to show: in an AARQ every octet of the calling
// authentication value except the login name (and the object identifiers) becomes 0x2A, so a
// hex dump never shows the password; an AARQ that cannot be read is masked after its header.
// Every other message is copied unchanged.
std::vector<BYTE> MaskSecretsForTrace(const BYTE* data, std::size_t length);

// The hex trace of a message sent ("SendOutCstaData") or received ("GetCsta3Data"): one line up
// to 300 bytes, else a first line of 300 bytes and a continuation line per further 300. Written
// through the trace switch, unless the trace library writes the provider's traces. Secrets are
// masked (MaskSecretsForTrace).
void TraceAsn1Stream(bool received, DWORD dwSwitchID, const BYTE* data, std::size_t length);
inline constexpr std::size_t kHexTracePieceBytes = 300;

// Hands one encoded message to the link of switch dwSwitchID (0..63) under the request ID
// ulReqId (the invoke ID of a ROSE invoke, or an ASN1_REQID_ value). True when the link accepted
// it into its queue. A link that is not connected, on a switch not yet marked lost, runs the
// switch's supervision time-out at once.
bool SendOutCstaData(const BYTE* data, std::size_t length, DWORD dwSwitchID, ULONG ulReqId);

// The link's send queue: its current level and high-water mark; -2 when the switch has no link
// object, -1 when the link offers no queue interface, -3 when the call fails.
int ASN1Connector_GetQueueCurrentStatus(DWORD dwSwitchID);
int ASN1Connector_GetQueueHighWaterMark(DWORD dwSwitchID);
void ASN1Connector_ResetQueueHighWaterMark(DWORD dwSwitchID);

// How long the waiting messages take to leave, in percent of the invoke time-out: level x
// transmission interval (ms) x 100 / (maximum invoke time-out (s) x 1000). 0 when the level
// cannot be read or the configured time-out is 0.
DWORD QueuePercentage(int level, DWORD dwTransmissionInterval, DWORD dwMaxInvokeTimeOut);
// The percentage of the switch with the configuration's interval and time-out.
DWORD GetQueueCurrentStatusPercentage(DWORD dwSwitchID);
// The check of the switch's send queue that an export makes before it sends: at or above the
// configuration's invoke percentage it gives the export's trace, warning event 2015 with
// `name`'s text and `refusal`; 0 while the queue is below it.
LONG CheckSendQueue(LPCSTR name, DWORD dwSwitchID, LONG refusal);

}  // namespace revi3de
