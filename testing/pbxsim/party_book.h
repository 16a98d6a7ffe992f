#pragma once
// The monitored parties of the simulated PBX: it answers the monitoring services as the
// simulator does by itself (testing/pbxsim/monitor_services.h), keeps the cross reference each
// monitored device got, and sends an event to a party the way a switch does, once per
// monitored party with that party's cross reference. A transfer or a conference names the
// calls it joined in one of two ways (OldCalls), so that a client can be tried against both.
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

// How a switch names the old calls of a transfer or a conference in the event to each party.
enum class OldCalls {
  // Each party the call it was in: the controlling device both its calls (the held call as
  // primaryOldCall, the consultation call as secondaryOldCall), a party of the held call that
  // call alone, a party of the consultation call that call alone.
  kEachOwn,
  // As ECMA-269 defines them: every party the same, the controlling device's held call as
  // primaryOldCall and its consultation call as secondaryOldCall.
  kStandard,
};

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

  // A transfer or conference as the controlling device sees it (its held call as `call`, its
  // consultation call as `secondary`), to the controlling device (`device`) and then to the
  // other parties of the held call and of the consultation call, each event naming the old
  // calls as `naming` says.
  std::vector<Bytes> ReportJoin(const CallEvent& event, const std::vector<std::string>& heldParties,
                                const std::vector<std::string>& consultationParties,
                                OldCalls naming);
  std::vector<Bytes> ReportJoin(const std::string& event,
                                const std::vector<std::string>& heldParties,
                                const std::vector<std::string>& consultationParties,
                                OldCalls naming);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, uint32_t> xrefs_;
  uint32_t next_xref_ = 1;
  int32_t next_invoke_ = 500;
};

}  // namespace pbxsim
