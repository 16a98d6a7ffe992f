/*
 * Turns the raw bytes of six TAPI structures into ordered name and value pairs. Each conversion
 * copies the fixed part out of the buffer, then uses the size and offset pairs found there to
 * decode the variable parts from the same buffer, and appends one field per item in the order of
 * the calls. Offsets count from the start of the whole structure, also for entries nested inside
 * it. Lookup and printing work on the resulting list, and a two-pass query obtains the buffer in
 * the first place.
 */
#include "testing/tapihost/tapi_structures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/tapi/tapi_names.h"
#include "platform/text.h"

namespace zudazad::testing {
namespace {

using platform::tapi::ConstantGroup;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Reads a structure's fields and parts out of the bytes the provider filled; a part that lies
// outside them reads as "(outside the structure)".
class Reader {
 public:
  // Keeps a reference and no copy, so the vector must outlive the reader and must not be resized
  // while it is in use.
  explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

  // Copies instead of casting, so the buffer needs no particular alignment. A buffer shorter than
  // T fills only the leading members and the rest stay zero, which makes the missing sizes read as
  // "(none)". T must be trivially copyable.
  template <typename T>
  T Fixed() const {
    T value{};
    std::memcpy(&value, bytes_.data(), std::min(sizeof value, bytes_.size()));
    return value;
  }
  // Subtracts instead of adding, because offset + size can wrap in 32 bits: offset 0xFFFFFFF0 with
  // size 0x20 would sum to 0x10 and pass for a 100-byte buffer. The first test keeps the
  // subtraction from going below zero.
  bool Inside(DWORD offset, DWORD size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  // The size is in bytes, so 10 bytes give five UTF-16 units. Trailing terminators are dropped, so
  // the result is the same whether or not the provider counted them in the size.
  std::string Wide(DWORD size, DWORD offset) const {
    if (size == 0) return "(none)";
    if (!Inside(offset, size)) return "(outside the structure)";
    std::u16string text(size / 2, u'\0');
    // The copy also allows for a text that starts at an odd offset.
    std::memcpy(text.data(), bytes_.data() + offset, text.size() * 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return "\"" + platform::WideToUtf8(text) + "\"";
  }
  // A list of wide texts, each ended by a terminator.
  std::string WideList(DWORD size, DWORD offset) const {
    if (size == 0) return "(none)";
    if (!Inside(offset, size)) return "(outside the structure)";
    std::u16string all(size / 2, u'\0');
    std::memcpy(all.data(), bytes_.data() + offset, all.size() * 2);
    std::string out;
    std::size_t start = 0;
    // Each terminator closes the text that began at start. Empty texts are skipped, so the extra
    // terminator that ends such a list adds nothing: "a", 0, "b", 0, 0 gives "a, b". A list of
    // terminators alone gives an empty string, not "(none)".
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] != u'\0') continue;
      if (i > start) {
        out += (out.empty() ? "" : ", ") + platform::WideToUtf8(all.substr(start, i - start));
      }
      start = i + 1;
    }
    return out;
  }
  // The bytes are taken over without any character conversion.
  std::string Ansi(DWORD size, DWORD offset) const {
    if (size == 0) return "(none)";
    if (!Inside(offset, size)) return "(outside the structure)";
    std::string text(reinterpret_cast<const char*>(bytes_.data() + offset), size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return "\"" + text + "\"";
  }
  std::string Octets(DWORD size, DWORD offset) const {
    if (size == 0) return "(none)";
    if (!Inside(offset, size)) return "(outside the structure)";
    std::string out = std::to_string(size) + " octets:";
    // Shows at most 32 octets, while the count in front is the full size: 40 octets print as "40
    // octets:", 32 pairs and " ...".
    for (DWORD i = 0; i < size && i < 32; ++i) {
      // Holds a space, two hex digits and the terminator.
      char two[4];
      std::snprintf(two, sizeof two, " %02X", bytes_[offset + i]);
      out += two;
    }
    return size > 32 ? out + " ..." : out;
  }
  // Does no range check; callers test the range with Inside first.
  const BYTE* At(DWORD offset) const { return bytes_.data() + offset; }

 private:
  const std::vector<BYTE>& bytes_;
};

// Collects the fields in call order, which is also the order in which they are printed. The choice
// of method decides the notation: hex for bit sets and identifiers, decimal for counts and sizes,
// constant names where a group is given.
class Out {
 public:
  void Number(const char* name, DWORD value) { fields.push_back({name, Hex(value)}); }
  void Decimal(const char* name, DWORD value) { fields.push_back({name, std::to_string(value)}); }
  void Flags(const char* name, ConstantGroup group, DWORD value) {
    fields.push_back({name, platform::tapi::FlagNames(group, value)});
  }
  void Text(const char* name, std::string value) { fields.push_back({name, std::move(value)}); }
  // Comes first in each conversion. A needed size above the total shows that the buffer was too
  // small for all the variable parts.
  void Sizes(DWORD total, DWORD needed, DWORD used) {
    Decimal("dwTotalSize", total);
    Decimal("dwNeededSize", needed);
    Decimal("dwUsedSize", used);
  }
  Fields fields;
};

}  // namespace

// The fixed part is a copy, while the texts, octets and device classes are read from the buffer
// through its offsets.
Fields DevCapsFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto c = r.Fixed<LINEDEVCAPS>();
  Out o;
  o.Sizes(c.dwTotalSize, c.dwNeededSize, c.dwUsedSize);
  o.Text("ProviderInfo", r.Wide(c.dwProviderInfoSize, c.dwProviderInfoOffset));
  o.Text("SwitchInfo", r.Wide(c.dwSwitchInfoSize, c.dwSwitchInfoOffset));
  o.Number("dwPermanentLineID", c.dwPermanentLineID);
  o.Text("LineName", r.Wide(c.dwLineNameSize, c.dwLineNameOffset));
  o.Decimal("dwStringFormat", c.dwStringFormat);
  o.Number("dwAddressModes", c.dwAddressModes);
  o.Decimal("dwNumAddresses", c.dwNumAddresses);
  o.Number("dwBearerModes", c.dwBearerModes);
  o.Flags("dwMediaModes", ConstantGroup::kLineMediaMode, c.dwMediaModes);
  o.Number("dwGenerateDigitModes", c.dwGenerateDigitModes);
  o.Number("dwDevCapFlags", c.dwDevCapFlags);
  o.Decimal("dwMaxNumActiveCalls", c.dwMaxNumActiveCalls);
  o.Number("dwAnswerMode", c.dwAnswerMode);
  o.Decimal("dwRingModes", c.dwRingModes);
  o.Flags("dwLineStates", ConstantGroup::kLineDevState, c.dwLineStates);
  o.Decimal("dwNumTerminals", c.dwNumTerminals);
  o.Text("DevSpecific", r.Octets(c.dwDevSpecificSize, c.dwDevSpecificOffset));
  o.Number("dwLineFeatures", c.dwLineFeatures);
  o.Number("dwSettableDevStatus", c.dwSettableDevStatus);
  o.Text("DeviceClasses", r.WideList(c.dwDeviceClassesSize, c.dwDeviceClassesOffset));
  return o.fields;
}

Fields AddressCapsFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto c = r.Fixed<LINEADDRESSCAPS>();
  Out o;
  o.Sizes(c.dwTotalSize, c.dwNeededSize, c.dwUsedSize);
  o.Decimal("dwLineDeviceID", c.dwLineDeviceID);
  o.Text("Address", r.Wide(c.dwAddressSize, c.dwAddressOffset));
  o.Text("DevSpecific", r.Octets(c.dwDevSpecificSize, c.dwDevSpecificOffset));
  o.Number("dwAddressSharing", c.dwAddressSharing);
  o.Flags("dwAddressStates", ConstantGroup::kLineAddressState, c.dwAddressStates);
  o.Flags("dwCallInfoStates", ConstantGroup::kLineCallInfoState, c.dwCallInfoStates);
  o.Number("dwCallerIDFlags", c.dwCallerIDFlags);
  o.Flags("dwCallStates", ConstantGroup::kLineCallState, c.dwCallStates);
  o.Flags("dwDisconnectModes", ConstantGroup::kLineDisconnectMode, c.dwDisconnectModes);
  o.Decimal("dwMaxNumActiveCalls", c.dwMaxNumActiveCalls);
  o.Decimal("dwMaxNumOnHoldCalls", c.dwMaxNumOnHoldCalls);
  o.Decimal("dwMaxNumConference", c.dwMaxNumConference);
  o.Number("dwAddrCapFlags", c.dwAddrCapFlags);
  o.Number("dwCallFeatures", c.dwCallFeatures);
  o.Number("dwForwardModes", c.dwForwardModes);
  o.Number("dwAddressFeatures", c.dwAddressFeatures);
  o.Decimal("dwNumCallTreatments", c.dwNumCallTreatments);
  std::string treatments;
  // The count and the list's size are separate fields, so neither proves the other. The list is
  // checked as a whole here and each entry again in the loop.
  if (c.dwNumCallTreatments != 0 &&
      r.Inside(c.dwCallTreatmentListOffset, c.dwCallTreatmentListSize)) {
    for (DWORD j = 0; j < c.dwNumCallTreatments; ++j) {
      LINECALLTREATMENTENTRY e;
      // Entries lie one after another: with 12-byte entries and a list at 1000, entry 2 starts at
      // 1024.
      const DWORD at = c.dwCallTreatmentListOffset + j * static_cast<DWORD>(sizeof e);
      // Ends the list at the first entry that does not fit and keeps those already decoded.
      if (!r.Inside(at, sizeof e)) break;
      std::memcpy(&e, r.At(at), sizeof e);
      // The name's offset counts from the start of the address capabilities, not from the entry,
      // so the same reader resolves it.
      treatments += (j == 0 ? "" : ", ") + Hex(e.dwCallTreatmentID) + " " +
                    r.Ansi(e.dwCallTreatmentNameSize, e.dwCallTreatmentNameOffset);
    }
  }
  // "(none)" stands both for a count of zero and for a list that lies outside the buffer;
  // dwNumCallTreatments above tells the two apart.
  o.Text("CallTreatments", treatments.empty() ? "(none)" : treatments);
  o.Text("DeviceClasses", r.WideList(c.dwDeviceClassesSize, c.dwDeviceClassesOffset));
  o.Number("dwMaxCallDataSize", c.dwMaxCallDataSize);
  o.Number("dwCallFeatures2", c.dwCallFeatures2);
  o.Flags("dwConnectedModes", ConstantGroup::kLineConnectedMode, c.dwConnectedModes);
  o.Flags("dwOfferingModes", ConstantGroup::kLineOfferingMode, c.dwOfferingModes);
  o.Flags("dwAvailableMediaModes", ConstantGroup::kLineMediaMode, c.dwAvailableMediaModes);
  return o.fields;
}

Fields LineDevStatusFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto s = r.Fixed<LINEDEVSTATUS>();
  Out o;
  o.Sizes(s.dwTotalSize, s.dwNeededSize, s.dwUsedSize);
  o.Decimal("dwNumActiveCalls", s.dwNumActiveCalls);
  o.Decimal("dwNumOnHoldCalls", s.dwNumOnHoldCalls);
  o.Decimal("dwNumOnHoldPendCalls", s.dwNumOnHoldPendCalls);
  o.Number("dwLineFeatures", s.dwLineFeatures);
  o.Number("dwRoamMode", s.dwRoamMode);
  o.Number("dwDevStatusFlags", s.dwDevStatusFlags);
  o.Text("DevSpecific", r.Octets(s.dwDevSpecificSize, s.dwDevSpecificOffset));
  o.Flags("dwAvailableMediaModes", ConstantGroup::kLineMediaMode, s.dwAvailableMediaModes);
  return o.fields;
}

Fields AddressStatusFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto s = r.Fixed<LINEADDRESSSTATUS>();
  Out o;
  o.Sizes(s.dwTotalSize, s.dwNeededSize, s.dwUsedSize);
  o.Decimal("dwNumInUse", s.dwNumInUse);
  o.Decimal("dwNumActiveCalls", s.dwNumActiveCalls);
  o.Decimal("dwNumOnHoldCalls", s.dwNumOnHoldCalls);
  o.Decimal("dwNumOnHoldPendCalls", s.dwNumOnHoldPendCalls);
  o.Number("dwAddressFeatures", s.dwAddressFeatures);
  o.Decimal("dwForwardNumEntries", s.dwForwardNumEntries);
  std::string forward = "(none)";
  // Decodes the first forwarding entry only; dwForwardNumEntries shows whether there are more. An
  // entry that does not fit leaves "(none)".
  if (s.dwForwardNumEntries != 0 && r.Inside(s.dwForwardOffset, sizeof(LINEFORWARD))) {
    LINEFORWARD e;
    std::memcpy(&e, r.At(s.dwForwardOffset), sizeof e);
    // The destination's offset also counts from the start of the address status.
    forward = "mode " + Hex(e.dwForwardMode) + " to " +
              r.Wide(e.dwDestAddressSize, e.dwDestAddressOffset);
  }
  o.Text("Forward", forward);
  o.Text("DevSpecific", r.Octets(s.dwDevSpecificSize, s.dwDevSpecificOffset));
  return o.fields;
}

Fields CallStatusFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto s = r.Fixed<LINECALLSTATUS>();
  Out o;
  o.Sizes(s.dwTotalSize, s.dwNeededSize, s.dwUsedSize);
  o.Flags("dwCallState", ConstantGroup::kLineCallState, s.dwCallState);
  // Stays in hex because its meaning depends on the call state: a disconnect mode for one state, a
  // connected mode for another.
  o.Number("dwCallStateMode", s.dwCallStateMode);
  o.Number("dwCallFeatures", s.dwCallFeatures);
  o.Number("dwCallFeatures2", s.dwCallFeatures2);
  return o.fields;
}

Fields CallInfoFields(const std::vector<BYTE>& bytes) {
  const Reader r(bytes);
  const auto c = r.Fixed<LINECALLINFO>();
  Out o;
  o.Sizes(c.dwTotalSize, c.dwNeededSize, c.dwUsedSize);
  o.Decimal("dwLineDeviceID", c.dwLineDeviceID);
  o.Decimal("dwAddressID", c.dwAddressID);
  o.Number("dwBearerMode", c.dwBearerMode);
  o.Flags("dwMediaMode", ConstantGroup::kLineMediaMode, c.dwMediaMode);
  o.Number("dwAppSpecific", c.dwAppSpecific);
  o.Number("dwCallID", c.dwCallID);
  o.Number("dwRelatedCallID", c.dwRelatedCallID);
  o.Number("dwCallParamFlags", c.dwCallParamFlags);
  o.Number("dwOrigin", c.dwOrigin);
  o.Number("dwReason", c.dwReason);
  o.Number("dwTrunk", c.dwTrunk);
  // Each party's text has its own size and offset, so an absent one reads "(none)" while the flags
  // printed before it still show what the provider reported.
  o.Text("DisplayableAddress", r.Wide(c.dwDisplayableAddressSize, c.dwDisplayableAddressOffset));
  o.Number("dwCalledIDFlags", c.dwCalledIDFlags);
  o.Text("CalledID", r.Wide(c.dwCalledIDSize, c.dwCalledIDOffset));
  o.Number("dwCallerIDFlags", c.dwCallerIDFlags);
  o.Text("CallerID", r.Wide(c.dwCallerIDSize, c.dwCallerIDOffset));
  o.Number("dwConnectedIDFlags", c.dwConnectedIDFlags);
  o.Text("ConnectedID", r.Wide(c.dwConnectedIDSize, c.dwConnectedIDOffset));
  o.Text("RedirectionID", r.Wide(c.dwRedirectionIDSize, c.dwRedirectionIDOffset));
  o.Text("RedirectingID", r.Wide(c.dwRedirectingIDSize, c.dwRedirectingIDOffset));
  o.Text("ChargingInfo", r.Ansi(c.dwChargingInfoSize, c.dwChargingInfoOffset));
  o.Number("dwCallTreatment", c.dwCallTreatment);
  o.Text("CallData", r.Octets(c.dwCallDataSize, c.dwCallDataOffset));
  return o.fields;
}

// Takes the first match. A field whose value is empty cannot be told from a missing one by the
// result.
std::string FieldValue(const Fields& fields, const std::string& name) {
  for (const Field& f : fields) {
    if (f.name == name) return f.value;
  }
  return {};
}

std::string FieldLines(const Fields& fields) {
  std::string out;
  for (const Field& f : fields) out += f.name + " = " + f.value + "\n";
  return out;
}

// The structure must begin with dwTotalSize and dwNeededSize, so fixedSize has to be at least two
// DWORDs. With fixedSize 200 and a needed size of 260, the second pass runs with 260 bytes; a
// needed size of 200 or less ends after the first.
Queried QueryStructure(DWORD fixedSize, const std::function<LONG(void*)>& query) {
  Queried q;
  DWORD size = fixedSize;
  for (int pass = 0; pass < 2; ++pass) {
    // Clears the whole buffer on each pass, so nothing from the first answer remains in the
    // second.
    q.bytes.assign(size, 0);
    // Writes dwTotalSize, by which the provider knows how much it may fill.
    std::memcpy(q.bytes.data(), &size, sizeof size);
    q.result = query(q.bytes.data());
    // Any result other than zero ends the query at once, with the bytes as the provider left them.
    if (q.result != 0) return q;
    DWORD needed = 0;
    std::memcpy(&needed, q.bytes.data() + sizeof(DWORD), sizeof needed);
    if (needed <= size) return q;
    size = needed;
  }
  // Reached when the second answer asks for still more. The caller gets that second buffer, whose
  // dwNeededSize is larger than its dwTotalSize.
  return q;
}

}  // namespace zudazad::testing
