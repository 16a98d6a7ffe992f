/*
 * Keeps a book of simulated phones, filled from script lines, and answers encoded phone queries
 * from it. PhoneBook::Add parses one line into one element of a phone, and PhoneBook::Answer
 * decodes an invoke, finds the phone by its device number and encodes the stored elements as a
 * result or an error. Answering never changes the book: button presses and settings are
 * acknowledged but not stored, so later queries still report what the script said. No lock is
 * taken here, so the Add calls must be finished before another thread calls Answer.
 */
#include "testing/pbxsim/phone_queries.h"

#include <initializer_list>

#include "testing/pbxsim/event_octets.h"

namespace pbxsim {
namespace {

constexpr int32_t kButtonPress = 260;
constexpr int32_t kGetAuditoryApparatusInformation = 261;
constexpr int32_t kGetButtonInformation = 262;
constexpr int32_t kGetDisplay = 263;
constexpr int32_t kGetHookswitchStatus = 264;
constexpr int32_t kGetLampInformation = 265;
constexpr int32_t kGetLampMode = 266;
constexpr int32_t kGetMicrophoneMute = 269;
constexpr int32_t kGetSpeakerMute = 271;
constexpr int32_t kGetSpeakerVolume = 272;
constexpr int32_t kSetDisplay = 274;
constexpr int32_t kSetLampMode = 276;
constexpr int32_t kSetMicrophoneMute = 279;
constexpr int32_t kSetSpeakerMute = 281;
constexpr int32_t kSetSpeakerVolume = 282;
constexpr int32_t kSetDoNotDisturb = 316;
constexpr int32_t kSetForwarding = 317;

// Consulted twice: ReadQuery lets these values through although they lie above its 260 to 272
// range, and Answer acknowledges them without data. A new set operation has to be listed here, or
// ReadQuery drops it.
bool IsSetting(int32_t operation) {
  switch (operation) {
    case kSetDisplay:
    case kSetLampMode:
    case kSetMicrophoneMute:
    case kSetSpeakerMute:
    case kSetSpeakerVolume:
    case kSetDoNotDisturb:
    case kSetForwarding:
      return true;
    default:
      return false;
  }
}
constexpr uint8_t kInvalidButtonIdentifier = 39;

using octets::Append;
using octets::Tlv;

// The caller picks the tag, so the same content octets serve as INTEGER (0x02), ENUMERATED (0x0A)
// or a context-tagged field such as 0x80.
Bytes Integer(uint8_t tag, int32_t value) { return Tlv(tag, {octets::IntegerContent(value)}); }

Bytes Flag(uint8_t tag, bool value) { return Bytes{tag, 0x01, value ? uint8_t{0xFF} : uint8_t{0}}; }

// Bare octets without tag or length; callers wrap them in a Tlv.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A DeviceID holding a dialling number, under tag.
Bytes Device(uint8_t tag, std::string_view digits) { return Tlv(tag, {Tlv(0x80, {Text(digits)})}); }

// ---- reading the invoke --------------------------------------------------------------------

// One element of definite length: its first identifier octet and its content.
struct Element {
  // Class and constructed bits included, so whole octets such as 0x30 or 0xA1 can be compared
  // directly.
  uint8_t tag = 0;
  // Points into the buffer given to Read, so an Element must not outlive the message; ReadQuery
  // copies what it keeps.
  const uint8_t* content = nullptr;
  size_t length = 0;
};

// Reads the element at *pos of data[0..size); false when it is malformed, of indefinite
// length, has a tag of several octets or runs past the end.
bool Read(const uint8_t* data, size_t size, size_t* pos, Element* out) {
  // Works on a copy so that *pos moves only on success. *out may already hold the new tag when the
  // read fails.
  size_t p = *pos;
  if (p + 2 > size) return false;
  out->tag = data[p++];
  if ((out->tag & 0x1F) == 0x1F) return false;
  size_t length = data[p++];
  // Long form: the low seven bits count the length octets that follow. 82 01 2C gives 1 << 8 |
  // 0x2C = 300. A count of 0 is the indefinite form and is refused, as are counts above two.
  if (length & 0x80) {
    const size_t octets = length & 0x7F;
    if (octets == 0 || octets > 2 || p + octets > size) return false;
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = length << 8 | data[p++];
  }
  // p never exceeds size here, so the subtraction cannot wrap.
  if (length > size - p) return false;
  out->content = data + p;
  out->length = length;
  *pos = p + length;
  return true;
}

// Big-endian two's complement of one to four octets. Starting from all ones when the top bit is
// set extends the sign: FF 7F ends as 0xFFFFFF7F, which is -129, while 01 04 gives 260. The length
// check must come first, because content[0] is read right after it.
bool ReadInteger(const Element& e, int32_t* value) {
  if (e.tag != 0x02 || e.length < 1 || e.length > 4) return false;
  uint32_t v = (e.content[0] & 0x80) ? 0xFFFFFFFFu : 0;
  for (size_t i = 0; i < e.length; ++i) v = v << 8 | e.content[i];
  *value = static_cast<int32_t>(v);
  return true;
}

// Owns copies of the octets. No selector means that the query asks for all elements.
struct Query {
  int32_t invoke_id = 0;
  int32_t operation = 0;
  std::string device;
  std::optional<Bytes> selector;
};

// Expects A1 { 02 invoke ID, optional 80 linked ID, 02 operation, 30 { 30 { 80 device }, optional
// 04 selector } }. Any other shape up to the device yields nothing, which makes Answer decline the
// message. Octets after the last element read are ignored.
std::optional<Query> ReadQuery(const Bytes& message) {
  size_t pos = 0;
  Element invoke;
  if (!Read(message.data(), message.size(), &pos, &invoke) || invoke.tag != 0xA1) return {};
  Query q;
  size_t at = 0;
  Element e;
  if (!Read(invoke.content, invoke.length, &at, &e) || !ReadInteger(e, &q.invoke_id)) return {};
  if (!Read(invoke.content, invoke.length, &at, &e)) return {};
  if (e.tag == 0x80 && !Read(invoke.content, invoke.length, &at, &e)) return {};  // linked ID
  if (!ReadInteger(e, &q.operation)) return {};
  // The range also admits 267, 268 and 270, which have no constant here; they end in the default
  // case of Answer.
  if ((q.operation < kButtonPress || q.operation > kGetSpeakerVolume) && !IsSetting(q.operation)) {
    return {};
  }
  Element argument, device, identifier;
  if (!Read(invoke.content, invoke.length, &at, &argument) || argument.tag != 0x30) return {};
  size_t in = 0;
  if (!Read(argument.content, argument.length, &in, &device) || device.tag != 0x30) return {};
  size_t d = 0;
  if (!Read(device.content, device.length, &d, &identifier) || identifier.tag != 0x80) return {};
  q.device.assign(identifier.content, identifier.content + identifier.length);
  Element selector;
  // Anything but an octet string after the device is passed over, and the query then counts as
  // having no selector. A selector of zero length is kept but matches nothing, since Add refuses
  // empty identifiers.
  if (in < argument.length && Read(argument.content, argument.length, &in, &selector) &&
      selector.tag == 0x04) {
    q.selector = Bytes(selector.content, selector.content + selector.length);
  }
  return q;
}

// ---- the answers ---------------------------------------------------------------------------

Bytes ButtonEntry(const PhoneButton& b) {
  // Only the identifier is certain to be sent; each optional field goes out only if the script
  // line set it, so a client can tell "unknown" from "no".
  Bytes c = Tlv(0x04, {b.id});
  if (b.label) Append(c, Tlv(0x80, {Text(*b.label)}));
  if (b.settable) Append(c, Flag(0x81, *b.settable));
  if (b.function) Append(c, Tlv(0x82, {Text(*b.function)}));
  if (b.number) Append(c, Device(0xA3, *b.number));
  if (b.settable) Append(c, Flag(0x84, *b.settable));
  if (b.pressed) Append(c, Flag(0x85, *b.pressed));
  // A button without lamps omits the list altogether instead of sending an empty one.
  if (!b.lamps.empty()) {
    Bytes lamps;
    for (const Bytes& l : b.lamps) Append(lamps, Tlv(0x04, {l}));
    Append(c, Tlv(0x30, {lamps}));
  }
  return Tlv(0x30, {c});
}

// The tags differ from those of LampInformationEntry: the colour is 0x81 here and 0x02 there, the
// button 0x82 here and 0x81 there. The two encoders cannot share their fields.
Bytes LampModeEntry(const PhoneLamp& l) {
  Bytes c = Tlv(0x04, {l.id});
  Append(c, Integer(0x02, l.mode));
  if (l.brightness) Append(c, Integer(0x80, *l.brightness));
  if (l.color) Append(c, Integer(0x81, *l.color));
  if (l.button) Append(c, Tlv(0x82, {*l.button}));
  return Tlv(0x30, {c});
}

Bytes LampInformationEntry(const PhoneLamp& l) {
  Bytes c = Tlv(0x04, {l.id});
  if (l.label) Append(c, Tlv(0x80, {Text(*l.label)}));
  if (l.button) Append(c, Tlv(0x81, {*l.button}));
  if (l.color) Append(c, Integer(0x02, *l.color));
  return Tlv(0x30, {c});
}

Bytes HookswitchEntry(const PhoneHookswitch& h) {
  return Tlv(0x30, {Tlv(0x04, {h.id}), Flag(0x01, h.on_hook)});
}

Bytes DisplayEntry(const PhoneDisplay& d) {
  Bytes c = Tlv(0x04, {d.id});
  // Rows and columns carry the same tag, so only their order tells them apart.
  Append(c, Integer(0x02, d.rows));
  Append(c, Integer(0x02, d.columns));
  if (d.charset) Append(c, Integer(0x0A, *d.charset));
  Append(c, Tlv(0x16, {Text(d.text)}));
  return Tlv(0x30, {c});
}

// Speaker and microphone present; the hookswitch bits say whether it is on hook.
Bytes ApparatusEntry(const Phone& phone, const PhoneApparatus& a) {
  // An apparatus without a hookswitch setting uses its own identifier as that of its hookswitch.
  // If the phone has no hookswitch with that identifier, it is reported as on hook; if several
  // share it, the last one counts.
  const Bytes hookswitch_id = a.hookswitch.value_or(a.id);
  bool on_hook = true;
  for (const PhoneHookswitch& h : phone.hookswitches) {
    if (h.id == hookswitch_id) on_hook = h.on_hook;
  }
  // In a bit string the first content octet counts the unused bits. 03 80 therefore holds five
  // bits with the first one set, and 06 40 holds two bits with the second one set, which is the
  // on-hook case; off hook leaves both clear.
  return Tlv(0x30, {Tlv(0x04, {a.id}), Integer(0x0A, a.type), Bytes{0x03, 0x02, 0x03, 0x80},
                    Bytes{0x03, 0x02, 0x03, 0x80},
                    Bytes{0x03, 0x02, 0x06, static_cast<uint8_t>(on_hook ? 0x40 : 0x00)},
                    Tlv(0x04, {hookswitch_id})});
}

Bytes MicrophoneMuteEntry(const PhoneApparatus& a) {
  return Tlv(0x30, {Tlv(0x04, {a.id}), Flag(0x01, a.microphone_mute)});
}

Bytes SpeakerMuteEntry(const PhoneApparatus& a) {
  return Tlv(0x30, {Tlv(0x04, {a.id}), Flag(0x01, a.speaker_mute)});
}

Bytes SpeakerVolumeEntry(const PhoneApparatus& a) {
  Bytes c = Tlv(0x04, {a.id});
  // A volume of 0 is still sent; only a volume that was never set is left out.
  if (a.volume) Append(c, Integer(0x02, *a.volume));
  return Tlv(0x30, {c});
}

// The entries of the elements that the selector names (all without one), as a list.
template <class T, class F>
Bytes List(const std::vector<T>& elements, const std::optional<Bytes>& selector, F entry) {
  Bytes entries;
  // Every match is added, so duplicate identifiers all appear. A selector that matches nothing
  // gives the empty list 30 00, not an error.
  for (const T& e : elements) {
    if (!selector || e.id == *selector) Append(entries, entry(e));
  }
  return Tlv(0x30, {entries});
}

// result must be a complete element already, such as 05 00 for no data. The invoke ID is echoed so
// that the client can pair the reply with its request.
Bytes Result(const Query& q, const Bytes& result) {
  return Tlv(0xA2, {Integer(0x02, q.invoke_id), Tlv(0x30, {Integer(0x02, q.operation), result})});
}

// For error 39 the last part reads A0 03 0A 01 27.
Bytes OperationError(const Query& q, uint8_t error) {
  return Tlv(0xA3, {Integer(0x02, q.invoke_id), Bytes{0x02, 0x01, 0x01},
                    Tlv(0xA0, {Bytes{0x0A, 0x01, error}})});
}

// ---- parsing the script line ---------------------------------------------------------------

std::string_view NextWord(std::string_view* rest) {
  // Words are views into the caller's text and are valid only as long as it is. An empty word
  // means that the line is used up.
  const size_t start = rest->find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    *rest = {};
    return {};
  }
  rest->remove_prefix(start);
  const size_t end = rest->find_first_of(" \t");
  std::string_view word = rest->substr(0, end);
  *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end);
  return word;
}

// One to 64 characters out of 0-9, * and #; a leading plus sign is refused.
bool Digits(std::string_view v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v) {
    if ((c < '0' || c > '9') && c != '*' && c != '#') return false;
  }
  return true;
}

bool Number(std::string_view v, int low, int high, int* out) {
  // At most six digits keep n at 999999 or below, so the multiplication cannot overflow. Signs are
  // not accepted, and *out stays untouched on failure.
  if (v.empty() || v.size() > 6) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

bool YesNo(std::string_view v, bool* out) {
  if (v != "yes" && v != "no") return false;
  *out = v == "yes";
  return true;
}

bool Octets(std::string_view v, Bytes* out) {
  auto bytes = ParseHex(v);
  // The lower bound matters for identifiers: an empty one could otherwise be matched by an empty
  // selector.
  if (!bytes || bytes->empty() || bytes->size() > 64) return false;
  *out = std::move(*bytes);
  return true;
}

bool Label(std::string_view v, std::string* out) {
  // An empty label is valid and is encoded as a field of zero length, unlike a label that was
  // never given.
  if (v.size() > 64) return false;
  *out = std::string(v);
  return true;
}

}  // namespace

// The line reads: device, element kind, identifier in hex, then key=value settings, as in "30
// button 01 label=Hold pressed=no". Everything is parsed into locals first and phones_ is touched
// only at the end, so a rejected line leaves the book as it was.
bool PhoneBook::Add(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::string_view device = NextWord(&text);
  if (!Digits(device)) return fail("bad dialling number of the phone");
  const std::string_view element = NextWord(&text);
  Bytes id;
  if (!Octets(NextWord(&text), &id))
    return fail("bad identifier octets of the " + std::string(element));
  PhoneButton button;
  PhoneLamp lamp;
  PhoneHookswitch hookswitch;
  PhoneDisplay display;
  PhoneApparatus apparatus;
  // All five candidates get the identifier, but only the one named by element is stored at the
  // end.
  button.id = lamp.id = hookswitch.id = display.id = apparatus.id = id;
  if (element != "button" && element != "lamp" && element != "hookswitch" && element != "display" &&
      element != "apparatus") {
    return fail("unknown phone element " + std::string(element));
  }
  while (true) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // The display's text is the rest of the line, blanks included.
    if (element == "display" && text.substr(0, 5) == "text=") {
      // This must be tested before the line is split into words. Since it takes everything that
      // remains, rows, columns and charset have to come before text=.
      if (text.size() - 5 > 255) return fail("display text too long");
      display.text = std::string(text.substr(5));
      break;
    }
    const std::string_view word = NextWord(&text);
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos) return fail("expected key=value: " + std::string(word));
    const std::string_view key = word.substr(0, eq), value = word.substr(eq + 1);
    // Stays false unless a key matches and its value parses, so an unknown key is refused just
    // like a bad value.
    bool ok = false;
    bool flag = false;
    int n = 0;
    std::string s;
    Bytes octets;
    if (element == "button") {
      if (key == "label" && (ok = Label(value, &s))) button.label = s;
      if (key == "function" && (ok = Label(value, &s))) button.function = s;
      if (key == "number" && (ok = Digits(value))) button.number = std::string(value);
      if (key == "settable" && (ok = YesNo(value, &flag))) button.settable = flag;
      if (key == "pressed" && (ok = YesNo(value, &flag))) button.pressed = flag;
      if (key == "lamps") {
        ok = true;
        std::string_view list = value;
        // "01,02" adds two lamps. An empty value adds none, and a trailing comma is accepted
        // because the remaining list is then empty, but an empty piece between two commas fails in
        // Octets. The size is checked before the push, so a 17th lamp is refused.
        while (ok && !list.empty()) {
          const size_t comma = list.find(',');
          ok = Octets(list.substr(0, comma), &octets) && button.lamps.size() < 16;
          if (ok) button.lamps.push_back(octets);
          list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
      }
    } else if (element == "lamp") {
      if (key == "mode" && (ok = Number(value, 0, 5, &n))) lamp.mode = n;
      if (key == "brightness" && (ok = Number(value, 0, 2, &n))) lamp.brightness = n;
      if (key == "color" && (ok = Number(value, 0, 5, &n))) lamp.color = n;
      if (key == "label" && (ok = Label(value, &s))) lamp.label = s;
      if (key == "button" && (ok = Octets(value, &octets))) lamp.button = octets;
    } else if (element == "hookswitch") {
      if (key == "onhook" && (ok = YesNo(value, &flag))) hookswitch.on_hook = flag;
    } else if (element == "display") {
      if (key == "rows" && (ok = Number(value, 0, 255, &n))) display.rows = n;
      if (key == "columns" && (ok = Number(value, 0, 255, &n))) display.columns = n;
      if (key == "charset" && (ok = Number(value, 0, 2, &n))) display.charset = n;
    } else {
      if (key == "type" && (ok = Number(value, 0, 4, &n))) apparatus.type = n;
      if (key == "hookswitch" && (ok = Octets(value, &octets))) apparatus.hookswitch = octets;
      if (key == "micmute" && (ok = YesNo(value, &flag))) apparatus.microphone_mute = flag;
      if (key == "speakermute" && (ok = YesNo(value, &flag))) apparatus.speaker_mute = flag;
      if (key == "volume" && (ok = Number(value, 0, 100, &n))) apparatus.volume = n;
    }
    if (!ok) return fail("bad setting " + std::string(word) + " of the " + std::string(element));
  }

  // Lines for the same device build up one phone. A device is added only when it is not found, so
  // at most one entry matches.
  Phone* phone = nullptr;
  for (Phone& p : phones_) {
    if (p.device == device) phone = &p;
  }
  if (!phone) {
    phone = &phones_.emplace_back();
    phone->device = std::string(device);
  }
  // Identifiers are not checked for duplicates; a repeated line adds a second element instead of
  // replacing the first.
  if (element == "button") phone->buttons.push_back(std::move(button));
  if (element == "lamp") phone->lamps.push_back(std::move(lamp));
  if (element == "hookswitch") phone->hookswitches.push_back(std::move(hookswitch));
  if (element == "display") phone->displays.push_back(std::move(display));
  if (element == "apparatus") phone->apparatus.push_back(std::move(apparatus));
  return true;
}

// Compares the number character by character and returns a pointer into phones_, or null for an
// unknown device.
const Phone* PhoneBook::Find(std::string_view device) const {
  for (const Phone& p : phones_) {
    if (p.device == device) return &p;
  }
  return nullptr;
}

// Returns nothing when the message is not for this book: no phones, not a query it reads, or an
// unknown device. A known phone without matching elements still gets a result, holding an empty
// list.
std::optional<Bytes> PhoneBook::Answer(const Bytes& message) const {
  if (phones_.empty()) return std::nullopt;
  const std::optional<Query> q = ReadQuery(message);
  if (!q) return std::nullopt;
  const Phone* phone = Find(q->device);
  if (!phone) return std::nullopt;
  const std::optional<Bytes>& sel = q->selector;
  // The settings of a station's phone and of its forwarding are taken as they come: noData.
  if (IsSetting(q->operation)) return Result(*q, Bytes{0x05, 0x00});
  switch (q->operation) {
    case kButtonPress:
      if (!sel) return std::nullopt;  // not a button press a client could send
      // The press is only checked against the known buttons; the stored pressed flag stays as the
      // script set it.
      for (const PhoneButton& b : phone->buttons) {
        if (b.id == *sel) return Result(*q, Bytes{0x05, 0x00});
      }
      return OperationError(*q, kInvalidButtonIdentifier);
    case kGetAuditoryApparatusInformation:
      // Needs the whole phone, because the hook state of an apparatus comes from the phone's
      // hookswitch list.
      return Result(*q, Tlv(0x30, {List(phone->apparatus, sel, [&](const PhoneApparatus& a) {
                              return ApparatusEntry(*phone, a);
                            })}));
    case kGetButtonInformation:
      // List already returns a sequence, and the result wraps it in another, so a query without
      // matches carries 30 02 30 00.
      return Result(*q, Tlv(0x30, {List(phone->buttons, sel, ButtonEntry)}));
    case kGetDisplay:
      return Result(*q, Tlv(0x30, {List(phone->displays, sel, DisplayEntry)}));
    case kGetHookswitchStatus:
      return Result(*q, Tlv(0x30, {List(phone->hookswitches, sel, HookswitchEntry)}));
    case kGetLampInformation:
      return Result(*q, Tlv(0x30, {List(phone->lamps, sel, LampInformationEntry)}));
    case kGetLampMode:
      return Result(*q, Tlv(0x30, {List(phone->lamps, sel, LampModeEntry)}));
    case kGetMicrophoneMute:
      return Result(*q, Tlv(0x30, {List(phone->apparatus, sel, MicrophoneMuteEntry)}));
    case kGetSpeakerMute:
      return Result(*q, Tlv(0x30, {List(phone->apparatus, sel, SpeakerMuteEntry)}));
    case kGetSpeakerVolume:
      return Result(*q, Tlv(0x30, {List(phone->apparatus, sel, SpeakerVolumeEntry)}));
    default:
      return std::nullopt;
  }
}

}  // namespace pbxsim
