#include "testing/pbxsim/block.h"

#include <algorithm>

namespace pbxsim {

Bytes SingleBlock(const Bytes& message) {
  const size_t length = std::min(message.size(), kMaxSingleBlockData);
  Bytes block{kBlockMark, static_cast<uint8_t>(0x80 | (length >> 8)),
              static_cast<uint8_t>(length & 0xFF)};
  block.insert(block.end(), message.begin(), message.begin() + static_cast<long>(length));
  return block;
}

std::vector<Bytes> Segments(const Bytes& message, size_t segment_size) {
  segment_size = std::clamp<size_t>(segment_size, 1, 255);
  size_t count = (message.size() + segment_size - 1) / segment_size;
  count = std::clamp<size_t>(count, 1, kMaxSegments);
  std::vector<Bytes> out;
  size_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t take = std::min(segment_size, message.size() - offset);
    Bytes segment{kBlockMark, static_cast<uint8_t>(count - 1 - i), static_cast<uint8_t>(take)};
    segment.insert(segment.end(), message.begin() + static_cast<long>(offset),
                   message.begin() + static_cast<long>(offset + take));
    offset += take;
    out.push_back(std::move(segment));
  }
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses hex pairs; "??" gives -1 when wildcards are allowed.
bool ParseHexTokens(std::string_view text, bool wildcards, std::vector<int>* out,
                    std::string* error) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {
      if (error) *error = "odd number of hex digits";
      return false;
    }
    if (wildcards && c == '?' && text[i + 1] == '?') {
      out->push_back(-1);
      i += 2;
      continue;
    }
    const int hi = HexDigit(c);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) {
      if (error) *error = "not a hex byte: " + std::string(text.substr(i, 2));
      return false;
    }
    out->push_back(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace

std::optional<Bytes> ParseHex(std::string_view text, std::string* error) {
  std::vector<int> values;
  if (!ParseHexTokens(text, false, &values, error)) return std::nullopt;
  return Bytes(values.begin(), values.end());
}

std::string ToHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

bool Pattern::Matches(const Bytes& message) const {
  if (message.size() < bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] >= 0 && message[i] != bytes[i]) return false;
  }
  return true;
}

std::optional<Pattern> ParsePattern(std::string_view text, std::string* error) {
  Pattern p;
  if (text == "*") return p;
  if (!ParseHexTokens(text, true, &p.bytes, error)) return std::nullopt;
  return p;
}

BlockReader::Result BlockReader::Feed(const uint8_t* data, size_t length) {
  Result result;
  pending_.insert(pending_.end(), data, data + length);
  size_t offset = 0;
  while (pending_.size() - offset >= kHeaderSize) {
    const uint8_t* h = pending_.data() + offset;
    const bool single = (h[1] & 0x80) != 0;
    const size_t data_length = single ? (h[1] & 0x7F) * 256u + h[2] : h[2];
    if (pending_.size() - offset < kHeaderSize + data_length) break;
    const uint8_t* body = h + kHeaderSize;
    if (h[0] != kBlockMark) {
      ++result.bad_frames;
    } else {
      const size_t to_come = single ? 1 : (h[1] & 0x7F) + 1u;
      if (received_ == 0) {
        expected_ = to_come;
        message_.clear();
      }
      if (expected_ - to_come != received_) {
        ++result.bad_frames;
        expected_ = received_ = 0;
        message_.clear();
      } else {
        message_.insert(message_.end(), body, body + data_length);
        if (++received_ == expected_) {
          result.messages.push_back(std::move(message_));
          message_.clear();
          expected_ = received_ = 0;
        }
      }
    }
    offset += kHeaderSize + data_length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(offset));
  return result;
}

Bytes Garbage(size_t count, uint32_t seed) {
  Bytes out(count);
  uint32_t state = seed ? seed : 1;
  for (uint8_t& b : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state >> 24);
  }
  return out;
}

}  // namespace pbxsim

namespace pbxsim {

Bytes FrameMessage(Framing framing, const Bytes& message, uint8_t kind) {
  const size_t n = message.size();
  Bytes frame;
  switch (framing) {
    case Framing::kPhase3:
      return SingleBlock(message);
    case Framing::kPhase2:
      frame = {0x20, kind, static_cast<uint8_t>(n)};
      break;
    case Framing::kPhase3H:
      frame = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      break;
    case Framing::kPhase3X:
      if (!message.empty() && message[0] >= 0x60 && message[0] <= 0x64) {
        frame = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      } else {
        frame = {0, 0, static_cast<uint8_t>((n + 4) >> 8), static_cast<uint8_t>(n + 4)};
      }
      break;
  }
  frame.insert(frame.end(), message.begin(), message.end());
  return frame;
}

MessageReader::Result MessageReader::Feed(const uint8_t* data, size_t length) {
  Result result;
  if (framing_ == Framing::kPhase3) {
    BlockReader::Result r = blocks_.Feed(data, length);
    result.messages = std::move(r.messages);
    result.bad_frames = r.bad_frames;
    return result;
  }
  pending_.insert(pending_.end(), data, data + length);
  size_t offset = 0;
  while (true) {
    const size_t available = pending_.size() - offset;
    const uint8_t* h = pending_.data() + offset;
    size_t header = 0, total = 0;
    if (framing_ == Framing::kPhase2) {
      if (available < 3) break;
      header = 3;
      total = 3u + h[2];
    } else if (framing_ == Framing::kPhase3H) {
      if (available < 2) break;
      header = 2;
      total = 2u + h[0] * 256u + h[1];
    } else {
      if (available < 4) break;
      if (h[0] == 0 && h[1] == 0) {
        header = 4;
        total = h[2] * 256u + h[3];
        if (total < 4) total = 4;  // broken: skip the header
      } else {
        header = 2;
        total = 2u + h[0] * 256u + h[1];
      }
    }
    if (available < total) break;
    if (framing_ == Framing::kPhase2 && (h[0] != 0x20)) {
      ++result.bad_frames;
    } else if (framing_ == Framing::kPhase2 && h[1] != kPhase2Data) {
      result.control.emplace_back(h, h + total);
    } else {
      result.messages.emplace_back(h + header, h + total);
    }
    offset += total;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(offset));
  return result;
}

}  // namespace pbxsim
