// BER buffer of the CSTA codec: the octet block that encoders fill backwards and decoders read
// forwards, the coding of tags and lengths, and the exit that abandons a failing decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

namespace CSTA3V6 {

class obgstream;
class AsnOcts;

// Identifier octets of a tag: first octet in bits 31-24, up to three further octets below it.
using AsnTag = std::uint32_t;
// A length or an octet count.
using AsnLen = std::uint64_t;
// What DecodeLength returns for the indefinite form (0x80). A four-octet length of 0xFFFFFFFF
// reads as the same value.
inline constexpr AsnLen AsnIndefiniteLength = 0xFFFFFFFFu;

// Called by the connection identifier decoder with each call identifier it decodes (may be
// null). Changes the hook makes to the octets stay in the decoded message.
using CallIdHook = void (*)(AsnOcts* callId);

// The codes with which the runtime's own checks abandon a decode. They write no error text,
// except the list length check, which writes the length discrepancy text of a SEQUENCE.
enum DecodeCode : int {
  kBitsContent = -1,        // BIT STRING content: bad unused-bits octet or too short
  kBitsSegmentUnused = -2,  // constructed BIT STRING: unused bits before the last segment
  kBitsSegmentShort = -3,   // constructed BIT STRING: segment data ends before its length
  kBitsSegmentTag = -4,     // constructed BIT STRING: segment tag not 0x03 / 0x23
  kBoolLength = -5,         // BOOLEAN: content length not 1
  kBoolShort = -6,          // BOOLEAN: read past the end
  kIntTooLong = -7,         // INTEGER: more than 4 content octets
  kIntShort = -8,           // INTEGER: no content or read past the end
  kLengthMissing = -9,      // length: no octet left
  kLengthTooLong = -10,     // length: more than 4 length octets
  kLengthShort = -11,       // length: read past the end within the length octets
  kEndOfContents = -12,     // end-of-contents: not two zero octets
  kNullLength = -13,        // NULL: content length not 0
  kOctsShort = -14,         // OCTET STRING: read past the end
  kOctsSegmentShort = -15,  // constructed OCTET STRING: segment data ends before its length
  kOctsSegmentTag = -16,    // constructed OCTET STRING: segment tag not 0x04 / 0x24
  kOidShort = -17,          // OBJECT IDENTIFIER: read past the end
  kTagShort = -22,          // tag: read past the end
  kBitsTag = -50,           // BIT STRING BDec: tag not 0x03 / 0x23
  kBoolTag = -51,           // BOOLEAN BDec: tag not 0x01
  kIntTag = -53,            // INTEGER BDec: tag not 0x02
  kListTag = -54,           // SEQUENCE OF BDec: tag not 0x30
  kNullTag = -55,           // NULL BDec: tag not 0x05
  kOctsTag = -56,           // OCTET STRING BDec: tag not 0x04 / 0x24
  kOidTag = -57,            // OBJECT IDENTIFIER BDec: tag not 0x06
  kListLength = -58,        // SEQUENCE OF: elements end past its definite length
};

// Deepest nesting of constructed string segments that a decoder follows; the outermost
// constructed string counts as level 1.
inline constexpr int kMaxStringNesting = 64;

// Segments of one constructed string, gathered as pointers into the received octets and copied
// out once the string is complete.
class DecStringStack {
 public:
  struct Entry {
    const unsigned char* octets;
    AsnLen length;
  };

  static constexpr std::size_t kInitialCapacity = 128;
  static constexpr std::size_t kGrowBy = 64;

  void Reset() {
    count_ = 0;
    total_ = 0;
  }
  void Push(const unsigned char* octets, AsnLen length);
  // Writes the pushed segments, concatenated in push order, to dst (room for Total() octets).
  void CopyOut(unsigned char* dst) const;

  std::size_t Count() const { return count_; }
  std::size_t Capacity() const { return capacity_; }
  AsnLen Total() const { return total_; }

 private:
  std::unique_ptr<Entry[]> items_;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  AsnLen total_ = 0;
};

// The exit point and the scratch state of one decode. Every decode operation takes it as its
// last argument; it is made by the decode entry point and lives as long as that one decode.
class DecodeEnv {
 public:
  DecodeEnv() = default;
  DecodeEnv(const DecodeEnv&) = delete;
  DecodeEnv& operator=(const DecodeEnv&) = delete;

  DecStringStack strings;        // segments of the constructed string being decoded
  std::uint16_t bitsUnused = 0;  // unused-bits count of the constructed BIT STRING being decoded
};

// What DecodeFail throws. Only the decode entry point catches it.
class DecodeError : public std::exception {
 public:
  explicit DecodeError(int code) : code_(code) {}
  int Code() const { return code_; }
  const char* what() const noexcept override { return "BER decode failed"; }

 private:
  int code_;
};

// Abandons every decode operation in progress; the decode entry point receives code.
[[noreturn]] void DecodeFail(DecodeEnv& env, int code);

// Copies n <= kAsnShortCopy octets with fixed-size moves (two overlapping ones), not a call:
// most strings of the codec are this short.
inline constexpr std::size_t kAsnShortCopy = 16;
inline void AsnCopyShort(unsigned char* dst, const unsigned char* src, std::size_t n) {
  if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n != 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

class AsnBuf {
 public:
  // Lays the buffer over the caller's block with both error flags set; ResetForWrite then
  // makes it ready for encoding.
  void Init(void* block, std::size_t size);
  void ResetForWrite();
  // Lays the buffer over received octets for decoding. Nothing is ever written into them.
  void InitForRead(const void* data, std::size_t len);
  void ResetForRead();

  unsigned char* DataStart() const { return dataStart; }
  AsnLen DataLength() const { return static_cast<AsnLen>(dataEnd - dataStart); }
  const unsigned char* ReadPos() const { return readPos; }
  bool AtEnd() const { return readPos >= dataEnd; }
  // Octets left to read.
  AsnLen Remaining() const { return AtEnd() ? 0 : static_cast<AsnLen>(dataEnd - readPos); }
  bool ReadError() const { return readError; }
  bool WriteError() const { return writeError; }

  // Reading.
  // Inline: the tag, length and content decoders read most octets through these.
  unsigned char GetByte() {
    if (readPos >= dataEnd) {
      readError = true;
      return 0;
    }
    return *readPos++;
  }
  unsigned char PeekByte() {
    if (readPos >= dataEnd) {
      readError = true;
      return 0;
    }
    return *readPos;
  }
  AsnLen CopyOut(void* dst, AsnLen n);
  // The next n octets in place (n is cut to the octets left), read past.
  const unsigned char* GetSegment(AsnLen& n) {
    if (n > Remaining()) n = Remaining();
    const unsigned char* segment = readPos;
    readPos += n;
    return segment;
  }

  // Writing, always in front of the data.
  // Inline: the tag, length and content encoders write most octets through it.
  void PutByteReverse(unsigned char b) {
    if (dataStart > blockStart) {
      *--dataStart = b;
    } else {
      writeError = true;
    }
  }
  // Inline: short segments are copied here without a call.
  void PutSegmentReverse(const void* src, AsnLen n) {
    if (n <= kAsnShortCopy && n <= static_cast<AsnLen>(dataStart - blockStart)) {
      dataStart -= n;
      AsnCopyShort(dataStart, static_cast<const unsigned char*>(src), n);
      return;
    }
    PutLongSegmentReverse(src, n);
  }

  // Tags, lengths and end-of-contents.
  // Inline: most tags and lengths are one octet and are read here without a call. A read
  // error leaves readPos at dataEnd (every setter of readError keeps it so), so readPos below
  // dataEnd also says that no read has failed.
  AsnTag DecodeTag(AsnLen& bytesDecoded, DecodeEnv& env) {
    if (readPos < dataEnd && (*readPos & 0x1F) != 0x1F) {
      ++bytesDecoded;
      return static_cast<AsnTag>(*readPos++) << 24;
    }
    return DecodeLongTag(bytesDecoded, env);
  }
  AsnLen EncodeLength(AsnLen len) {
    // Most lengths are below 0x80: one octet, written here without the call.
    if (len < 0x80) {
      PutByteReverse(static_cast<unsigned char>(len));
      return 1;
    }
    return EncodeLongLength(len);
  }
  AsnLen DecodeLength(AsnLen& bytesDecoded, DecodeEnv& env) {
    if (readPos < dataEnd && *readPos < 0x80) {
      ++bytesDecoded;
      return *readPos++;
    }
    return DecodeLongLength(bytesDecoded, env);
  }
  AsnLen EncodeEndOfContents();
  void DecodeEndOfContents(AsnLen& bytesDecoded, DecodeEnv& env);
  // A content decoder of indefinite length has just read a tag of 0: reads the marker's second
  // octet, warns on standard error when it is not zero, and counts it. The content is complete
  // either way.
  void FinishEndOfContents(AsnLen& bytesDecoded);

 private:
  // PutSegmentReverse of what the inline path leaves: long segments, no room.
  void PutLongSegmentReverse(const void* src, AsnLen n);
  // EncodeLength of a length of 0x80 or more.
  AsnLen EncodeLongLength(AsnLen len);
  // DecodeTag and DecodeLength of what the inline paths leave: tags of several octets,
  // lengths of 0x80 and more, and reads at the end.
  AsnTag DecodeLongTag(AsnLen& bytesDecoded, DecodeEnv& env);
  AsnLen DecodeLongLength(AsnLen& bytesDecoded, DecodeEnv& env);

  unsigned char* dataStart = nullptr;
  unsigned char* dataEnd = nullptr;
  unsigned char* blockStart = nullptr;
  unsigned char* blockEnd = nullptr;
  unsigned char* readPos = nullptr;
  bool writeError = true;
  bool readError = true;

 public:
  obgstream* errStream = nullptr;   // receives the generated decoders' error texts
  CallIdHook callIdHook = nullptr;  // see CallIdHook
};

}  // namespace CSTA3V6
