#pragma once
// The events of the families other than call control that the simulated PBX plays: call
// associated, media attachment, physical and logical device feature, device maintenance, voice
// unit and private events. Each kind is the name of its alternative in the event report:
//
//   hookswitch device=200 on=0
//   agentLoggedOn device=300 text=4711
//   forwarding device=200 value=0 to=300
//
// The event takes the settings of a call event (call_events.h) that it has elements for, and
// leaves out what it is not given where an element is optional.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pbxsim/call_events.h"

namespace pbxsim {

struct FeatureKind {
  const char* name;
  uint8_t family_tag;  // the family's tag in the event report (0xA1 to 0xA7)
  uint8_t tag;         // the alternative's tag in its family
};

// Every kind, family by family, in the order of the alternatives.
const std::vector<FeatureKind>& FeatureEventKinds();

const FeatureKind* FindFeatureKind(std::string_view name);

// The content of the event (its elements, without its own tag and length).
Bytes FeatureEventContent(const CallEvent& event);

}  // namespace pbxsim
