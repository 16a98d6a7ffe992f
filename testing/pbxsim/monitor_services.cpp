#include "testing/pbxsim/monitor_services.h"

#include <cstddef>
#include <initializer_list>

#include "testing/pbxsim/event_octets.h"

namespace pbxsim {
namespace {

// One element of a BER message read with definite lengths: where its content is.
struct Element {
  uint8_t tag = 0;
  size_t content = 0;  // offset of the content
  size_t length = 0;
  size_t End() const { return content + length; }
};

// Reads the element at offset inside [0, end); false when it does not fit.
bool ReadElement(const Bytes& m, size_t offset, size_t end, Element* out) {
  if (offset + 2 > end) return false;
  out->tag = m[offset];
  if ((out->tag & 0x1F) == 0x1F) return false;  // no high tag numbers in these messages
  size_t p = offset + 1;
  size_t length = m[p++];
  if (length & 0x80) {
    const size_t octets = length & 0x7F;
    if (octets == 0 || octets > 2 || p + octets > end) return false;
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = length << 8 | m[p++];
  }
  if (length > end - p) return false;
  out->content = p;
  out->length = length;
  return true;
}

bool ReadInteger(const Bytes& m, const Element& e, int32_t* value) {
  if (e.tag != 0x02 || e.length < 1 || e.length > 4) return false;
  int32_t v = static_cast<int8_t>(m[e.content]);
  for (size_t i = 1; i < e.length; ++i) {
    v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | m[e.content + i]);
  }
  *value = v;
  return true;
}

using octets::Tlv;

Bytes Integer(int32_t v) { return Tlv(0x02, {octets::IntegerContent(v)}); }

Bytes Slice(const Bytes& m, size_t from, size_t to) {
  return Bytes(m.begin() + static_cast<std::ptrdiff_t>(from),
               m.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Result(int32_t invoke_id, int32_t operation, const Bytes& result) {
  return Tlv(0xA2, {Integer(invoke_id), Tlv(0x30, {Integer(operation), result})});
}

}  // namespace

std::optional<Bytes> AnswerMonitorService(const Bytes& m, uint32_t* next_xref) {
  Element invoke, id, op, arg;
  if (!ReadElement(m, 0, m.size(), &invoke) || invoke.tag != 0xA1) return std::nullopt;
  if (!ReadElement(m, invoke.content, invoke.End(), &id)) return std::nullopt;
  if (!ReadElement(m, id.End(), invoke.End(), &op)) return std::nullopt;
  int32_t invoke_id = 0, operation = 0;
  if (!ReadInteger(m, id, &invoke_id) || !ReadInteger(m, op, &operation)) return std::nullopt;
  if (operation < 71 || operation > 73) return std::nullopt;
  if (!ReadElement(m, op.End(), invoke.End(), &arg) || arg.tag != 0x30) return std::nullopt;

  // The elements of the argument: the first one, then the one after it.
  Element first, second;
  if (!ReadElement(m, arg.content, arg.End(), &first)) return std::nullopt;
  const bool has_second = ReadElement(m, first.End(), arg.End(), &second);

  if (operation == 73) return Result(invoke_id, operation, Bytes{0x05, 0x00});
  if (operation == 72) {
    if (first.tag != 0x55 || !has_second || second.tag != 0x30) return std::nullopt;
    const Bytes filter = Tlv(0x30, {Slice(m, second.content, second.End())});
    return Result(invoke_id, operation, Tlv(0x30, {filter}));
  }
  // Monitor start: the object, then the requested filter when one was given.
  const uint32_t x = (*next_xref)++;
  const Bytes xref = Tlv(0x55, {Bytes{static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16),
                                      static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)}});
  Bytes filter;
  if (has_second && second.tag == 0xA0) {
    filter = Tlv(0xA0, {Slice(m, second.content, second.End())});
  }
  return Result(invoke_id, operation, Tlv(0x30, {xref, filter}));
}

Bytes SystemStatusInvoke(int status, int32_t invoke_id) {
  return Tlv(0xA1, {Integer(invoke_id), Integer(211),
                    Tlv(0x30, {Tlv(0x0A, {Bytes{static_cast<uint8_t>(status)}})})});
}

}  // namespace pbxsim
