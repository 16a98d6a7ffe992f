#include "testing/pbxsim/call_events.h"

#include "testing/pbxsim/event_octets.h"
#include "testing/pbxsim/feature_events.h"

namespace pbxsim {
namespace {

using namespace octets;  // NOLINT: the pieces every event is built of

struct KindInfo {
  const char* name;
  uint8_t tag;        // the alternative's tag in the call control events
  int default_cause;  // the cause a PBX usually gives
};

// Tags are 0xA0 plus the alternative number.
constexpr KindInfo kKinds[] = {
    {"delivered", 0xA4, 22},         {"established", 0xA7, 22},      {"held", 0xA9, 22},
    {"retrieved", 0xAF, 22},         {"transferred", 0xB1, 32},      {"conferenced", 0xA2, 63},
    {"connectionCleared", 0xA3, 48}, {"callCleared", 0xA1, 48},      {"failed", 0xA8, 3},
    {"diverted", 0xA6, 28},          {"originated", 0xAD, 22},       {"queued", 0xAE, 22},
    {"networkReached", 0xAB, 22},    {"serviceInitiated", 0xB0, 22},
};

const KindInfo* FindKind(std::string_view name) {
  for (const KindInfo& k : kKinds) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

const Bytes kRedirectionNotKnown = {0x64, 0x02, 0x87, 0x00};

bool ParseDigits(std::string_view v, std::string* out) {
  if (v.empty()) return false;
  for (char c : v) {
    if (c < '0' || c > '9') {
      if (c != '*' && c != '#') return false;
    }
  }
  *out = std::string(v);
  return true;
}

bool ParseInt(std::string_view v, int64_t low, int64_t high, int64_t* out) {
  if (v.empty() || v.size() > 11) return false;
  bool negative = v.front() == '-';
  if (negative) v.remove_prefix(1);
  if (v.empty()) return false;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

}  // namespace

const std::vector<std::string>& CallEventKinds() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> v;
    for (const KindInfo& k : kKinds) v.emplace_back(k.name);
    return v;
  }();
  return kinds;
}

std::optional<CallEvent> ParseCallEvent(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<CallEvent> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const size_t end = text.find_first_of(" \t");
    words.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  if (words.empty()) return fail("event kind missing");
  CallEvent event;
  if (!FindKind(words[0]) && !FindFeatureKind(words[0])) {
    return fail("unknown event kind " + std::string(words[0]));
  }
  event.kind = std::string(words[0]);
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos) return fail("expected key=value: " + std::string(word));
    const std::string_view key = word.substr(0, eq), value = word.substr(eq + 1);
    std::string digits;
    int64_t n = 0;
    if (key == "parties") {
      event.parties.clear();
      std::string_view rest = value;
      while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t colon = item.find(':');
        CallEvent::Party party;
        std::string number;
        if (!ParseDigits(item.substr(0, colon), &number) || number.empty() ||
            number.size() > 64) {
          return fail("bad party device");
        }
        party.device = number;
        party.endpoint = number;
        if (colon != std::string_view::npos) {
          const std::string_view endpoint = item.substr(colon + 1);
          if (endpoint == "-") {
            party.endpoint.reset();
          } else if (!ParseDigits(endpoint, &number) || number.empty() || number.size() > 64) {
            return fail("bad party endpoint");
          } else {
            party.endpoint = number;
          }
        }
        if (event.parties.size() >= 16) return fail("too many parties");
        event.parties.push_back(std::move(party));
      }
    } else if (key == "call" || key == "secondary" || key == "xref" || key == "newcall") {
      std::string why;
      auto bytes = ParseHex(value, &why);
      if (!bytes || bytes->empty() || bytes->size() > 64) {
        return fail("bad octets for " + std::string(key));
      }
      if (key == "call") event.call = *bytes;
      if (key == "secondary") event.secondary = *bytes;
      if (key == "xref") event.xref = *bytes;
      if (key == "newcall") event.newcall = *bytes;
    } else if (key == "device" || key == "calling" || key == "called" || key == "to") {
      if (!ParseDigits(value, &digits) || digits.size() > 64) {
        return fail("bad dialling number for " + std::string(key));
      }
      if (key == "device") event.device = digits;
      if (key == "calling") event.calling = digits;
      if (key == "called") event.called = digits;
      if (key == "to") event.to = digits;
    } else if (key == "state") {
      if (!ParseInt(value, 0, 6, &n)) return fail("state 0..6");
      if (event.kind == "callCleared") return fail("callCleared has no local connection state");
      event.state = static_cast<int>(n);
    } else if (key == "cause") {
      if (!ParseInt(value, -128, 32767, &n)) return fail("bad cause");
      event.cause = static_cast<int>(n);
    } else if (key == "on") {
      if (value != "0" && value != "1") return fail("on 0 or 1");
      event.on = value == "1";
    } else if (key == "text") {
      if (value.empty() || value.size() > 64) return fail("bad text");
      for (char c : value) {
        if (c < 0x21 || c > 0x7E) return fail("bad text");
      }
      event.text = std::string(value);
    } else if (key == "value") {
      if (!ParseInt(value, -32768, 32767, &n)) return fail("bad value");
      event.value = static_cast<int>(n);
    } else if (key == "invoke") {
      if (!ParseInt(value, -32768, 32767, &n)) return fail("bad invoke ID");
      event.invoke = static_cast<int32_t>(n);
    } else {
      return fail("unknown setting " + std::string(key));
    }
  }
  return event;
}

Bytes EventReportInvoke(const CallEvent& event, int32_t invoke_id) {
  const KindInfo* kind = FindKind(event.kind);
  if (!kind) {
    const FeatureKind* feature = FindFeatureKind(event.kind);
    if (!feature) return {};
    const Bytes argument =
        Tlv(0x30, {Tlv(0x55, {event.xref}),
                   Tlv(feature->family_tag, {Tlv(feature->tag, {FeatureEventContent(event)})})});
    return Tlv(0xA1, {Tlv(0x02, {IntegerContent(event.invoke.value_or(invoke_id))}),
                      Bytes{0x02, 0x01, 0x15}, argument});
  }
  const std::string& device = event.device;
  const std::string calling = event.calling.value_or(device);
  const std::string called = event.called.value_or(device);
  const std::string other = event.to.value_or(called);
  const Bytes conn = Connection(event.call, device);
  const Bytes subject = Role(0x63, device);
  const Bytes parties = [&] {
    Bytes p = Role(0x61, calling);
    Append(p, Role(0x62, called));
    Append(p, kRedirectionNotKnown);
    return p;
  }();
  // The parties after a transfer or conference: each its new connection and its endpoint.
  const Bytes list = [&] {
    Bytes l;
    const Bytes& newCall = event.newcall ? *event.newcall : event.call;
    for (const CallEvent::Party& party : event.parties) {
      const Bytes connection = Tlv(0xA0, {Connection(newCall, party.device)});
      const Bytes endpoint =
          Tlv(0xA2, {party.endpoint ? Device(*party.endpoint) : Bytes{0x05, 0x00}});
      Append(l, Tlv(0x30, {connection, endpoint}));
    }
    return l;
  }();
  const Bytes state = event.state ? Tlv(0x4E, {IntegerContent(*event.state)}) : Bytes();
  const Bytes cause = Tlv(0x0A, {IntegerContent(event.cause.value_or(kind->default_cause))});

  // The mandatory elements of each event in their order, the local state before the cause.
  Bytes content;
  const std::string_view k = event.kind;
  if (k == "delivered" || k == "established" || k == "failed" || k == "queued" ||
      k == "networkReached") {
    Append(content, conn);
    Append(content, subject);
    Append(content, parties);
  } else if (k == "held" || k == "retrieved" || k == "serviceInitiated" ||
             k == "connectionCleared") {
    Append(content, conn);
    Append(content, subject);
  } else if (k == "callCleared") {
    Append(content, conn);
  } else if (k == "diverted") {
    Append(content, conn);
    Append(content, subject);
    Append(content, Role(0x63, other));
    Append(content, kRedirectionNotKnown);
  } else if (k == "originated") {
    Append(content, conn);
    Append(content, subject);
    Append(content, Role(0x62, called));
  } else if (k == "transferred") {
    Append(content, conn);
    if (event.secondary) Append(content, Tlv(0xA0, {Tlv(0x80, {*event.secondary})}));
    Append(content, subject);
    Append(content, Role(0x63, other));
    Append(content, Tlv(0xA1, {list}));
  } else if (k == "conferenced") {
    Append(content, conn);
    if (event.secondary) Append(content, Tlv(0x6B, {Tlv(0x80, {*event.secondary})}));
    Append(content, subject);
    Append(content, Role(0x63, other));
    Append(content, Tlv(0x30, {list}));
  }
  Append(content, state);
  Append(content, cause);

  const Bytes argument =
      Tlv(0x30, {Tlv(0x55, {event.xref}), Tlv(0xA0, {Tlv(kind->tag, {content})})});
  return Tlv(0xA1, {Tlv(0x02, {IntegerContent(event.invoke.value_or(invoke_id))}),
                    Bytes{0x02, 0x01, 0x15}, argument});
}

}  // namespace pbxsim
