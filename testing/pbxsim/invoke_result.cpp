#include "testing/pbxsim/invoke_result.h"

namespace pbxsim {
namespace {

// Reads a tag octet and a definite length at *pos; false when they do not fit the message.
bool ReadHeader(const Bytes& m, size_t* pos, uint8_t* tag, size_t* length) {
  if (*pos + 2 > m.size()) return false;
  *tag = m[(*pos)++];
  size_t len = m[(*pos)++];
  if (len & 0x80) {
    const size_t count = len & 0x7F;
    if (count == 0 || count > 2 || *pos + count > m.size()) return false;
    len = 0;
    for (size_t i = 0; i < count; ++i) len = len << 8 | m[(*pos)++];
  }
  if (len > m.size() - *pos) return false;
  *length = len;
  return true;
}

void PutLength(Bytes* out, size_t length) {
  if (length < 0x80) {
    out->push_back(static_cast<uint8_t>(length));
  } else if (length <= 0xFF) {
    out->insert(out->end(), {0x81, static_cast<uint8_t>(length)});
  } else {
    out->insert(out->end(),
                {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  }
}

Bytes Element(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  PutLength(&out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes IntegerContent(int32_t value) {
  Bytes out;
  uint32_t v = static_cast<uint32_t>(value);
  for (int shift = 24; shift > 0; shift -= 8) {
    const uint8_t byte = static_cast<uint8_t>(v >> shift);
    const uint8_t next = static_cast<uint8_t>(v >> (shift - 8));
    // Leading octets that only repeat the sign are left out.
    if (out.empty() && ((byte == 0x00 && !(next & 0x80)) || (byte == 0xFF && (next & 0x80))))
      continue;
    out.push_back(byte);
  }
  out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace

std::optional<InvokeHeader> ParseInvoke(const Bytes& message) {
  size_t pos = 0;
  uint8_t tag = 0;
  size_t length = 0;
  if (!ReadHeader(message, &pos, &tag, &length) || tag != 0xA1) return std::nullopt;
  InvokeHeader invoke;
  if (!ReadHeader(message, &pos, &tag, &length) || tag != 0x02 || length == 0 || length > 4) {
    return std::nullopt;
  }
  invoke.invoke_id.assign(message.begin() + pos, message.begin() + pos + length);
  pos += length;
  if (!ReadHeader(message, &pos, &tag, &length)) return std::nullopt;
  if (tag == 0x80) {  // linked ID
    pos += length;
    if (!ReadHeader(message, &pos, &tag, &length)) return std::nullopt;
  }
  if (tag != 0x02 || length == 0 || length > 4) return std::nullopt;
  int32_t value = (message[pos] & 0x80) ? -1 : 0;
  for (size_t i = 0; i < length; ++i) {
    value = static_cast<int32_t>(static_cast<uint32_t>(value) << 8 | message[pos + i]);
  }
  invoke.operation = value;
  return invoke;
}

Bytes ReturnResult(const InvokeHeader& invoke, const Bytes& result) {
  Bytes content = Element(0x02, invoke.invoke_id);
  if (!result.empty()) {
    Bytes seq = Element(0x02, IntegerContent(invoke.operation));
    seq.insert(seq.end(), result.begin(), result.end());
    const Bytes wrapped = Element(0x30, seq);
    content.insert(content.end(), wrapped.begin(), wrapped.end());
  }
  return Element(0xA2, content);
}

Bytes OperationErrorOf(const InvokeHeader& invoke, uint8_t error) {
  Bytes content = Element(0x02, invoke.invoke_id);
  const Bytes code = Element(0x02, Bytes{0x01});
  content.insert(content.end(), code.begin(), code.end());
  const Bytes failure = Element(0xA0, Element(0x0A, Bytes{error}));
  content.insert(content.end(), failure.begin(), failure.end());
  return Element(0xA3, content);
}

}  // namespace pbxsim
