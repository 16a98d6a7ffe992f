#pragma once
// The trunk rules of the transfer and conference events: from a party of the event's connection
// list, which of a call slot's trunk fields learn the party's connection, and the call's origin
// where the party reached the station. The handlers run them with the engine lock held.
#include "TSP/Revi_3de/csta/call_events_common.h"

namespace CSTA3V6 {
class ConnectionListSeq;
}

namespace revi3de {

// One element of a connection list: e its endpoint normalised, n the device of its new
// connection normalised, N that device as received.
struct ListParty {
  const CSTA3V6::ConnectionListSeq* element = nullptr;
  bool endpointNotKnown = false;
  bool associated = false;  // the element names an associated network interface device
  char e[kNumberSize] = "";
  char n[kNumberSize] = "";
  char N[kNumberSize] = "";
};

// A partner the station reached (no origin change). knownRow: the rule for a known endpoint
// whatever the endpoint is.
void ApplyTrunkRuleOut(LINE_STRUCTURE* line, DWORD iCall, const ListParty& p, bool knownRow);
// A partner that reached the station: its origin and trunk.
void ApplyTrunkRuleIn(LINE_STRUCTURE* line, DWORD iCall, const ListParty& p);

}  // namespace revi3de
