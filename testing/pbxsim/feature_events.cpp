#include "testing/pbxsim/feature_events.h"

#include "testing/pbxsim/event_octets.h"

namespace pbxsim {
namespace {

using namespace octets;  // NOLINT: the pieces every event is built of

enum Family : uint8_t {
  kCallAssociated = 0xA1,
  kMediaAttachment = 0xA2,
  kPhysicalDevice = 0xA3,
  kLogicalDevice = 0xA4,
  kMaintenance = 0xA5,
  kVoiceUnit = 0xA6,
  kVendor = 0xA7,
};

const std::vector<FeatureKind> kKinds = [] {
  std::vector<FeatureKind> kinds;
  auto family = [&](uint8_t tag, std::initializer_list<const char*> names) {
    uint8_t alternative = 0xA0;
    for (const char* name : names) kinds.push_back({name, tag, alternative++});
  };
  family(kCallAssociated, {"callInformation", "charging", "digitsGeneratedEvent",
                           "telephonyTonesGeneratedEvent", "serviceCompletionFailure"});
  family(kMediaAttachment, {"mediaAttached", "mediaDetached"});
  family(kPhysicalDevice, {"buttonInformation", "buttonPress", "displayUpdated", "hookswitch",
                           "lampMode", "messageWaiting", "microphoneGain", "microphoneMute",
                           "ringerStatus", "speakerMute", "speakerVolume"});
  family(kLogicalDevice,
         {"agentBusy", "agentLoggedOn", "agentLoggedOff", "agentNotReady", "agentReady",
          "agentWorkingAfterCall", "autoAnswer", "autoWorkMode", "callBack", "callBackMessage",
          "callerIDStatus", "doNotDisturb", "forwarding", "routeingMode"});
  family(kMaintenance, {"backInService", "deviceCapabilityChanged", "outOfService"});
  family(kVoiceUnit, {"play", "record", "review", "stop", "suspendPlay", "suspendRecord",
                      "voiceAttributesChange"});
  family(kVendor, {"privateEvent"});
  return kinds;
}();

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

}  // namespace

const std::vector<FeatureKind>& FeatureEventKinds() { return kKinds; }

const FeatureKind* FindFeatureKind(std::string_view name) {
  for (const FeatureKind& k : kKinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

Bytes FeatureEventContent(const CallEvent& e) {
  const std::string_view k = e.kind;
  const std::string& device = e.device;
  const std::string other = e.to.value_or(e.called.value_or(device));
  const Bytes conn = Connection(e.call, device);
  const Bytes subject = Role(0x63, device);
  const Bytes flag = Tlv(0x01, {Bytes{static_cast<uint8_t>(e.on.value_or(true) ? 0xFF : 0x00)}});
  auto text = [&](const char* fallback) { return Octets(e.text.value_or(fallback)); };
  auto number = [&](int fallback) { return IntegerContent(e.value.value_or(fallback)); };
  auto optional = [](bool present, const Bytes& element) { return present ? element : Bytes(); };
  const Bytes cause =
      optional(e.cause.has_value(), Tlv(0x0A, {IntegerContent(e.cause.value_or(0))}));
  const Bytes state =
      optional(e.state.has_value(), Tlv(0x4E, {IntegerContent(e.state.value_or(0))}));
  const Bytes apparatus = Tlv(0x04, {text("0")});

  // Call associated.
  if (k == "callInformation") {
    return Concat(
        {conn, subject, optional(e.calling.has_value(), Role(0x61, e.calling.value_or("")))});
  }
  if (k == "charging") {
    // One charge unit, the total.
    const Bytes info = Tlv(
        0x30, {Tlv(0xA0, {Tlv(0x30, {Tlv(0x02, {number(1)})})}), Tlv(0x0A, {IntegerContent(1)})});
    return Concat({conn, Device(device), info, cause});
  }
  if (k == "digitsGeneratedEvent") return Concat({conn, Tlv(0x16, {text("1")})});
  if (k == "telephonyTonesGeneratedEvent") {
    return Concat({conn, optional(e.value.has_value(), Tlv(0x0A, {number(0)}))});
  }
  if (k == "serviceCompletionFailure") {
    const Bytes primary =
        Tlv(0x30, {Device(device), conn, Tlv(0x4E, {IntegerContent(e.state.value_or(3))})});
    return Concat({primary, Tlv(0x0A, {IntegerContent(e.cause.value_or(3))})});
  }
  // Media attachment.
  if (k == "mediaAttached" || k == "mediaDetached") {
    return Concat({conn, subject, Tlv(0x0A, {number(0)}), state});
  }
  // Physical device features.
  if (k == "buttonInformation" || k == "buttonPress")
    return Concat({subject, Tlv(0x04, {text("1")})});
  if (k == "displayUpdated") {
    return Concat({subject, Tlv(0x02, {IntegerContent(2)}), Tlv(0x02, {IntegerContent(20)}),
                   Tlv(0x16, {text("")})});
  }
  if (k == "hookswitch" || k == "microphoneMute" || k == "speakerMute") {
    return Concat({subject, apparatus, flag});
  }
  if (k == "lampMode") return Concat({subject, Tlv(0x04, {text("1")}), Tlv(0x02, {number(3)})});
  if (k == "messageWaiting") return Concat({subject, flag});
  if (k == "microphoneGain" || k == "speakerVolume") {
    return Concat({subject, apparatus, Tlv(0x02, {number(5)})});
  }
  if (k == "ringerStatus") {
    return Concat({subject, apparatus, optional(e.value.has_value(), Tlv(0x0A, {number(0)}))});
  }
  // Logical device features.
  const Bytes agent = optional(e.text.has_value(), Tlv(0x04, {text("")}));
  if (k == "agentBusy" || k == "agentWorkingAfterCall") {
    return Concat(
        {subject, agent,
         optional(e.cause.has_value(), Tlv(0x83, {IntegerContent(e.cause.value_or(0))}))});
  }
  if (k == "agentLoggedOn" || k == "agentLoggedOff") {
    return Concat({subject, optional(e.text.has_value(), Tlv(0x82, {text("")})), cause});
  }
  if (k == "agentNotReady" || k == "agentReady") return Concat({subject, agent, cause});
  if (k == "autoAnswer") {
    return Concat({subject, flag, optional(e.value.has_value(), Tlv(0x02, {number(0)}))});
  }
  if (k == "autoWorkMode") return Concat({subject, flag, Tlv(0x02, {number(0)})});
  if (k == "callBack" || k == "callBackMessage") return Concat({subject, Role(0x63, other), flag});
  if (k == "callerIDStatus") return Concat({Device(device), flag});
  if (k == "doNotDisturb" || k == "routeingMode") return Concat({subject, flag});
  if (k == "forwarding") {
    return Concat({subject, optional(e.value.has_value(), Tlv(0x0A, {number(0)})), flag,
                   optional(e.to.has_value(), Device(other))});
  }
  // Device maintenance.
  if (k == "backInService" || k == "deviceCapabilityChanged" || k == "outOfService") {
    return Concat({subject, cause});
  }
  // Voice unit.
  if (k == "play" || k == "record" || k == "review" || k == "stop" || k == "suspendPlay" ||
      k == "suspendRecord" || k == "voiceAttributesChange") {
    return Concat({conn, Tlv(0x04, {text("1")}), cause});
  }
  // The private event carries its text as private data.
  if (k == "privateEvent") return Tlv(0x04, {text("private")});
  return {};
}

}  // namespace pbxsim
