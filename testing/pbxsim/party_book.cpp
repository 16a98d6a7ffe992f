#include "testing/pbxsim/party_book.h"

#include <chrono>
#include <typeinfo>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/monitor_services.h"

namespace pbxsim {
namespace {

using namespace CSTA3V6;

constexpr int32_t kMonitorStart = 71;

// The dialling number of the device a monitorStart names; empty for any other message.
std::string MonitoredDevice(const Bytes& message) {
  CSTAMsg msg;
  if (!CSTAMsg::Decode(msg, message.data(), message.size())) return {};
  const ROSEapdus* rose = msg.get_rOSE();
  const ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  if (invoke == nullptr || invoke->operation_value != kMonitorStart) return {};
  const AsnType* argument = invoke->argument;
  if (argument == nullptr || typeid(*argument) != typeid(MonitorStartArgument)) return {};
  const auto* start = static_cast<const MonitorStartArgument*>(argument);
  const DeviceID* device =
      start->monitorObject != nullptr ? start->monitorObject->get_deviceObject() : nullptr;
  if (device == nullptr || device->deviceIdentifier == nullptr) return {};
  const AsnOcts* number = device->deviceIdentifier->get_dialingNumber();
  return number == nullptr ? std::string() : std::string(number->Text(), number->length);
}

Bytes XrefOctets(uint32_t x) {
  return {static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16),
          static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)};
}

}  // namespace

std::optional<Bytes> PartyBook::Answer(const Bytes& message) {
  std::lock_guard lock(mutex_);
  const uint32_t xref = next_xref_;
  std::optional<Bytes> answer = AnswerMonitorService(message, &next_xref_);
  if (answer && next_xref_ != xref) {
    const std::string device = MonitoredDevice(message);
    if (!device.empty()) xrefs_[device] = xref;
    changed_.notify_all();
  }
  return answer;
}

std::optional<Bytes> PartyBook::CrossRef(const std::string& device) const {
  std::lock_guard lock(mutex_);
  const auto found = xrefs_.find(device);
  if (found == xrefs_.end()) return std::nullopt;
  return XrefOctets(found->second);
}

bool PartyBook::WaitForMonitors(const std::vector<std::string>& devices, int timeout_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const std::string& d : devices) {
      if (xrefs_.count(d) == 0) return false;
    }
    return true;
  });
}

std::optional<Bytes> PartyBook::ReportTo(const std::string& party, CallEvent event) {
  std::lock_guard lock(mutex_);
  const auto found = xrefs_.find(party);
  if (found == xrefs_.end()) return std::nullopt;
  event.xref = XrefOctets(found->second);
  event.invoke.reset();
  return EventReportInvoke(event, next_invoke_++);
}

std::vector<Bytes> PartyBook::ReportToEach(const std::vector<std::string>& parties,
                                           const CallEvent& event) {
  std::vector<Bytes> out;
  for (const std::string& party : parties) {
    if (auto report = ReportTo(party, event)) out.push_back(std::move(*report));
  }
  return out;
}

std::vector<Bytes> PartyBook::ReportToEach(const std::vector<std::string>& parties,
                                           const std::string& event) {
  const std::optional<CallEvent> parsed = ParseCallEvent(event);
  if (!parsed) return {};
  return ReportToEach(parties, *parsed);
}

std::vector<Bytes> PartyBook::ReportJoin(const CallEvent& event,
                                         const std::vector<std::string>& heldParties,
                                         const std::vector<std::string>& consultationParties,
                                         OldCalls naming) {
  std::vector<Bytes> out = ReportToEach({event.device}, event);
  CallEvent held = event;
  CallEvent consultation = event;
  if (naming == OldCalls::kEachOwn) {
    held.secondary.reset();
    if (event.secondary) consultation.call = *event.secondary;
    consultation.secondary.reset();
  }
  for (Bytes& b : ReportToEach(heldParties, held)) out.push_back(std::move(b));
  for (Bytes& b : ReportToEach(consultationParties, consultation)) out.push_back(std::move(b));
  return out;
}

std::vector<Bytes> PartyBook::ReportJoin(const std::string& event,
                                         const std::vector<std::string>& heldParties,
                                         const std::vector<std::string>& consultationParties,
                                         OldCalls naming) {
  const std::optional<CallEvent> parsed = ParseCallEvent(event);
  if (!parsed) return {};
  return ReportJoin(*parsed, heldParties, consultationParties, naming);
}

}  // namespace pbxsim
