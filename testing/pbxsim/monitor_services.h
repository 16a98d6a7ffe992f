#pragma once
// The monitoring services the simulated PBX answers by itself, and the system status it sends:
//
//   monitorStart (71)          a result with a new monitor cross reference (00 00 00 01, then
//                              counting up per connection) and the requested filter as the
//                              actual one
//   changeMonitorFilter (72)   a result with the requested filter as the actual one
//   monitorStop (73)           a result without data
//   systemStatus (211)         an invoke carrying the status (0 initializing .. 8 partially
//                              disabled)
//
// In a script "answer-monitoring" turns the answers on for every connection and
// "system-status <n>" is a step that sends the invoke.
#include <cstdint>
#include <optional>

#include "testing/pbxsim/block.h"

namespace pbxsim {

// The return result answering a received ROSE invoke of operation 71, 72 or 73, with its
// invoke ID; nothing for any other message, malformed ones included. *next_xref is the
// cross reference that a monitor start gets; it counts up.
std::optional<Bytes> AnswerMonitorService(const Bytes& message, uint32_t* next_xref);

// The invoke of systemStatus (211) carrying the status.
Bytes SystemStatusInvoke(int status, int32_t invoke_id);

}  // namespace pbxsim
