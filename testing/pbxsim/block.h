#pragma once
// CSTA blocks as the simulated PBX writes and reads them: a 3-byte header (0x26, then either
// 0x80 | high length byte and the low length byte of a single block, or the number of segments
// still to come and the segment's own length), then the data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pbxsim {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kBlockMark = 0x26;
constexpr size_t kHeaderSize = 3;
constexpr size_t kMaxSingleBlockData = 0x7FFF;
constexpr size_t kMaxSegments = 128;

// One single block around the message (at most 32767 bytes).
Bytes SingleBlock(const Bytes& message);

// The message as a run of segments of at most segment_size (1..255) data bytes each; at most
// 128 segments. An empty message becomes one empty segment.
std::vector<Bytes> Segments(const Bytes& message, size_t segment_size);

// count octets of a fixed pseudo-random sequence: the same seed gives the same octets.
Bytes Garbage(size_t count, uint32_t seed);

// Hex text to bytes: pairs of hex digits, blanks between bytes allowed.
std::optional<Bytes> ParseHex(std::string_view text, std::string* error = nullptr);
std::string ToHex(const Bytes& bytes);

// Pattern of hex bytes where "??" matches any byte; a message matches when it begins with the
// pattern.
struct Pattern {
  std::vector<int> bytes;  // -1 = any byte
  bool Matches(const Bytes& message) const;
};
std::optional<Pattern> ParsePattern(std::string_view text, std::string* error = nullptr);

// Cuts a byte stream into blocks and joins segments into messages.
class BlockReader {
 public:
  struct Result {
    std::vector<Bytes> messages;
    int bad_frames = 0;  // blocks without the mark, segments out of sequence
  };
  // Takes the next bytes of the stream and returns what they completed.
  Result Feed(const uint8_t* data, size_t length);

 private:
  Bytes pending_;        // bytes of a block not yet complete
  Bytes message_;        // segments joined so far
  size_t expected_ = 0;  // segments of the current message, 0 when none started
  size_t received_ = 0;
};

}  // namespace pbxsim

namespace pbxsim {

// How messages are framed on a connection: CSTA blocks (Phase 3), Phase 2 frames (0x20, kind,
// length), a two-byte length (Phase 3H), or a two-byte length for ACSE APDUs and 00 00 with the
// whole frame's length for the rest (Phase 3X).
enum class Framing { kPhase3, kPhase2, kPhase3H, kPhase3X };

// Phase 2 frame kinds.
constexpr uint8_t kPhase2Login = 0, kPhase2Response = 1, kPhase2Logoff = 2, kPhase2Data = 3;

// One message framed; Phase 2 uses the kind (data messages are kind 3).
Bytes FrameMessage(Framing framing, const Bytes& message, uint8_t kind = kPhase2Data);

// Cuts a stream in any framing into messages. Phase 3 joins segments; Phase 2 frames of a kind
// other than data are handed out as whole frames in `control`.
class MessageReader {
 public:
  explicit MessageReader(Framing framing) : framing_(framing) {}
  struct Result {
    std::vector<Bytes> messages;
    std::vector<Bytes> control;  // Phase 2 login, logoff and response frames, header included
    int bad_frames = 0;
  };
  Result Feed(const uint8_t* data, size_t length);

 private:
  Framing framing_;
  BlockReader blocks_;
  Bytes pending_;
};

}  // namespace pbxsim
