#pragma once
// The monitored parties of the simulated PBX: it answers the monitoring services as the
// simulator does by itself (testing/pbxsim/monitor_services.h), keeps the cross reference each
// monitored device got, and sends an event to a party the way a switch does, once per
// monitored party with that party's cross reference. A transfer or a conference is reported
// to each party with its own old call, so each party gets an event of its own.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/pbxsim/block.h"
#include "testing/pbxsim/call_events.h"

namespace pbxsim {

class PartyBook {
 public:
  PartyBook() = default;
  PartyBook(const PartyBook&) = delete;
  PartyBook& operator=(const PartyBook&) = delete;

  // The answer to a monitorStart, changeMonitorFilter or monitorStop; nothing for any other
  // message. A monitor start of a device given by its dialling number records the cross
  // reference it got.
  std::optional<Bytes> Answer(const Bytes& message);

  // The cross reference of the monitor on the device; nothing when it is not monitored.
  std::optional<Bytes> CrossRef(const std::string& device) const;
  // Waits until the devices are all monitored.
  bool WaitForMonitors(const std::vector<std::string>& devices, int timeout_ms) const;

  // The event as reported to the monitor of `party`, with the next invoke ID; nothing when the
  // party is not monitored.
  std::optional<Bytes> ReportTo(const std::string& party, CallEvent event);
  // The same event to each of the parties that is monitored, in the order given.
  std::vector<Bytes> ReportToEach(const std::vector<std::string>& parties, const CallEvent& event);
  // The event of a script text ("delivered call=01 device=200 ...") to each party.
  std::vector<Bytes> ReportToEach(const std::vector<std::string>& parties,
                                  const std::string& event);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, uint32_t> xrefs_;
  uint32_t next_xref_ = 1;
  int32_t next_invoke_ = 500;
};

}  // namespace pbxsim
