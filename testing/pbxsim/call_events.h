#pragma once
// Call control events that the simulated PBX plays to drive a call: each becomes the ROSE
// invoke of cSTAEventReport (operation 21) that a PBX sends for a monitored device.
//
// In a script an event is written as its kind followed by key=value settings:
//
//   delivered call=01 device=200 calling=100 called=200 state=2
//
//   kind       delivered, established, held, retrieved, transferred, conferenced,
//              connectionCleared, callCleared, failed, diverted, originated, queued,
//              networkReached, serviceInitiated
//   call       the call ID octets in hex (default 01)
//   device     the dialling number of the reporting device (default 100); the connection is
//              the call at this device, and the device is the event's subject
//   calling    the calling device (default: device)
//   called     the called device (default: device)
//   to         the other party: new destination (diverted), transferred-to device
//              (transferred), added party (conferenced) (default: called)
//   secondary  the call ID of the second old call (transferred, conferenced), left out when
//              not given
//   parties    the parties of the call after a transfer or conference, as the event's list:
//              device:endpoint pairs separated by commas (an endpoint "-" is not known, a
//              device alone is its own endpoint), each with a new connection at the device
//   newcall    the call ID octets of those new connections in hex (default: call)
//   state      the local connection state 0..6, left out when not given
//   cause      the event cause (default: the usual cause of the kind)
//   xref       the monitor cross reference ID in hex (default 00 00 00 01)
//   invoke     the invoke ID (default: given by whoever builds the event)
//
// The events of the other families (feature_events.h) take these too, and
//   on         a flag of the event, 0 or 1 (default 1): on hook, muted, set, provided ...
//   text       the octets of the event's string element: a button, a lamp, digits, a
//              message, an agent ID, the display contents (printable, no blanks)
//   value      the event's number: a tone, a volume or gain, a lamp mode, a media service
//              type, a ring count or a forwarding type
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pbxsim/block.h"

namespace pbxsim {

struct CallEvent {
  std::string kind;
  Bytes call = {0x01};
  std::string device = "100";
  std::optional<std::string> calling{}, called{}, to{};
  std::optional<Bytes> secondary{};
  struct Party {
    std::string device;
    std::optional<std::string> endpoint;  // nothing: not known
  };
  std::vector<Party> parties{};
  std::optional<Bytes> newcall{};
  std::optional<int> state{};
  std::optional<int> cause{};
  Bytes xref = {0x00, 0x00, 0x00, 0x01};
  std::optional<int32_t> invoke{};
  std::optional<bool> on{};
  std::optional<std::string> text{};
  std::optional<int> value{};
};

// The event kinds in the order of their alternatives' names above.
const std::vector<std::string>& CallEventKinds();

// Parses "kind key=value ..."; on failure returns nothing and says why.
std::optional<CallEvent> ParseCallEvent(std::string_view text, std::string* error = nullptr);

// The invoke of cSTAEventReport carrying the event, with the given invoke ID unless the event
// names its own. The kind must be one of CallEventKinds().
Bytes EventReportInvoke(const CallEvent& event, int32_t invoke_id = 1);

}  // namespace pbxsim
