#pragma once
// Scripts of the simulated PBX: plain text, one directive a line, "#" starts a comment.
//
//   define NAME <hex>                 names bytes; "$NAME" stands for them wherever hex goes
//   on <pattern> reply <hex>          answers every received message that begins with the
//                                     pattern ("??" matches any byte, "*" every message)
//   on <pattern> reply-segmented <n> <hex>
//   on-invoke <operation> result <hex>
//                                     answers every invoke of that operation value with a
//                                     return result of its invoke ID, the operation value and
//                                     these result octets ("result -": no result octets)
//   fail-invoke <operation> [<n>]     answers the n-th invoke of that operation value on a
//                                     connection (every one without n) with an operation
//                                     error, ahead of every other answer
//   expect <pattern>                  waits for the next received message; it must match
//   after <pattern> event <event>     once a received message that matches has been answered,
//                                     sends the event report (testing/pbxsim/call_events.h);
//                                     several lines of one pattern play in order
//   send <hex>                        the message as one single block
//   send-segmented <n> <hex>          the message as segments of n data bytes
//   send-split <n>[,<n>...] <hex>     the single block written in pieces of these sizes
//   send-coalesced <hex> | <hex> ...  several single blocks in one write
//   raw <hex>                         these bytes exactly, headers that lie included
//   stop-reading / resume-reading     the PBX stops taking bytes off the line, or goes on
//   reset                             aborts the connection (RST)
//   close                             closes the connection normally
//   event <event>                     sends the event report of a call control event
//                                     (testing/pbxsim/call_events.h); invoke IDs count up from 1
//   answer-monitoring                 answers monitorStart, changeMonitorFilter and monitorStop
//                                     invokes (testing/pbxsim/monitor_services.h)
//   system-status <n>                 sends the systemStatus invoke with status n (0..8);
//                                     its invoke ID counts with those of the events
//   phone <device> <element> <id> ... an element of a station, with which the PBX answers the
//                                     phone queries and button presses for that station
//                                     (testing/pbxsim/phone_queries.h), ahead of the rules
//
// The directives other than define, on, on-invoke, fail-invoke, after, answer-monitoring and phone are
// steps, run in order on each connection.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pbxsim/block.h"
#include "testing/pbxsim/phone_queries.h"

namespace pbxsim {

struct Rule {
  Pattern pattern;
  Bytes reply;
  size_t segment_size = 0;  // 0 = one single block
};

// The result that answers every invoke of one operation value.
struct InvokeResult {
  int32_t operation = 0;
  Bytes result;
};

// The invokes of one operation value answered with an operation error: the n-th on a
// connection, or every one when nth is 0.
struct FailedInvoke {
  int32_t operation = 0;
  size_t nth = 0;
};

// Messages sent after the answer to every received message that matches.
struct FollowUp {
  Pattern pattern;
  std::vector<Bytes> messages;
};

struct Step {
  enum class Kind {
    kExpect,
    kSend,
    kSendSegmented,
    kSendSplit,
    kSendCoalesced,
    kRaw,
    kStopReading,
    kResumeReading,
    kReset,
    kClose,
  };
  Kind kind = Kind::kSend;
  Pattern pattern;              // expect
  std::vector<Bytes> messages;  // send kinds (several for send-coalesced), raw
  size_t segment_size = 0;      // send-segmented
  std::vector<size_t> pieces;   // send-split
  int line = 0;
};

struct Script {
  std::vector<Rule> rules;
  std::vector<InvokeResult> invoke_results;
  std::vector<FollowUp> follow_ups;
  std::vector<Step> steps;
  PhoneBook phones;
  bool answer_monitoring = false;
  // Invokes of these operations are received and never answered, by anything (the switch that
  // lets a request time out).
  std::vector<int32_t> unanswered;
  std::vector<FailedInvoke> failed_invokes;

  // Parses script text; on failure returns nothing and says why (with the line number).
  static std::optional<Script> Parse(std::string_view text, std::string* error = nullptr);
  static std::optional<Script> Load(const std::string& path, std::string* error = nullptr);
};

}  // namespace pbxsim
