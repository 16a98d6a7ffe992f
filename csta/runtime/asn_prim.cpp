/*
 * Encodes and decodes the BER universal types that the rest of the codec is built from: integers,
 * flags, nulls, octet and bit strings and object identifiers. Encoding runs backwards: BEnc has
 * the content written first, then puts the length and the tag in front of it and returns the sum
 * of the octets. Decoding runs forwards: BDec checks the tag, reads the length and passes both to
 * BDecContent, which stores a value only once its octets have been read. Strings sent in segments
 * are gathered recursively on the string stack in DecodeEnv, which is reset before each such
 * string, and then copied into one block. The string classes own pool blocks that are freed by
 * size, so the old block has to go before the length that describes it changes.
 */
#include "csta/runtime/asn_prim.h"

#include <cstring>
#include <string>

namespace CSTA3V6 {

void AsnChoiceMismatch(const char* typeName) {
  throw ChoiceMismatch(std::string(typeName) +
                       ": the value is not of the alternative that choiceId names");
}
namespace {

// The identifier octet sits in the top byte of an AsnTag. A constructed OCTET STRING, 0x24 on the
// wire, is therefore 0x24000000, which is kTagOcts with kTagConstructed set.
constexpr AsnTag kTagConstructed = 0x20000000;
constexpr AsnTag kTagBool = 0x01000000;
constexpr AsnTag kTagInt = 0x02000000;
constexpr AsnTag kTagBits = 0x03000000;
constexpr AsnTag kTagOcts = 0x04000000;
constexpr AsnTag kTagNull = 0x05000000;
constexpr AsnTag kTagOid = 0x06000000;

// A length that runs past the octets left (or the indefinite form on a primitive value):
// consumes what is left, as a copy up to the end would, and fails before anything is
// allocated.
[[noreturn]] void FailShort(AsnBuf& b, DecodeEnv& env, int code) {
  AsnLen rest = b.Remaining();
  b.GetSegment(rest);
  DecodeFail(env, code);
}

// Asked before any block is sized from len: an AsnOcts that announces 1000 octets with 20 left
// fails here and never requests 1001 octets from the pool.
bool RunsPastEnd(const AsnBuf& b, AsnLen len) {
  return len == AsnIndefiniteLength || len > b.Remaining();
}

// The unused-bits octet that opens the content of a primitive BIT STRING (or segment) of len
// octets, len > 0: a count of 8 or more, or more than the octets after it hold, fails with
// kBitsContent; octets after it that are not all there fail with shortCode.
unsigned char ReadUnusedBits(AsnBuf& b, AsnLen len, DecodeEnv& env, int shortCode) {
  const unsigned char unused = b.GetByte();
  // With len 1 no data octet follows, so only a count of 0 passes: (1 - 1) * 8 = 0 is less than
  // any other count.
  if (unused >= 8 || (len - 1) * 8 < unused) DecodeFail(env, kBitsContent);
  // The count octet has already been read, so len - 1 octets must remain. For len 3 with one octet
  // left, 2 > 1 fails.
  if (b.ReadError() || len == AsnIndefiniteLength || len - 1 > b.Remaining()) {
    FailShort(b, env, shortCode);
  }
  return unused;
}

// The octets of the strings: blocks of the codec's pool, freed with the size they were made
// with (the length of the string plus its terminator, the octet count of the bits).
unsigned char* NewOctets(AsnLen n) { return static_cast<unsigned char*>(AsnAllocate(n)); }
void FreeOctets(unsigned char* p, AsnLen n) { AsnFree(p, n); }

// Copies n octets and appends extra zero octets. The result is null only when both are 0, so a
// caller that passes extra = 1 gets a block even for an empty string. src may be null when n is 0.
unsigned char* CopyOctets(const void* src, AsnLen n, AsnLen extra) {
  if (n + extra == 0) return nullptr;
  unsigned char* dst = NewOctets(n + extra);
  if (n != 0) std::memcpy(dst, src, n);
  if (extra != 0) std::memset(dst + n, 0, extra);
  return dst;
}

// Segments of a constructed OCTET STRING of length len, pushed on the string stack.
void GatherOcts(AsnBuf& b, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env, int depth) {
  // The outermost call passes depth 1 and each nested constructed segment adds one, so the input
  // can't drive the recursion deeper than kMaxStringNesting.
  if (depth > kMaxStringNesting) DecodeFail(env, kOctsSegmentTag);
  AsnLen local = 0;
  while (len == AsnIndefiniteLength || local < len) {
    const AsnTag tag = b.DecodeTag(local, env);
    // A zero tag ends the string only in the indefinite form. Inside a definite length it falls
    // through to the tag checks below and fails.
    if (len == AsnIndefiniteLength && tag == 0) {
      b.FinishEndOfContents(local);
      break;
    }
    const AsnLen segLen = b.DecodeLength(local, env);
    if (tag == kTagOcts) {
      if (RunsPastEnd(b, segLen)) FailShort(b, env, kOctsSegmentShort);
      AsnLen n = segLen;
      const unsigned char* octets = b.GetSegment(n);
      if (n != 0) env.strings.Push(octets, n);
      local += segLen;
    } else if (tag == (kTagOcts | kTagConstructed)) {
      // The nested call pushes on the same stack, so the octets stay in wire order whatever the
      // nesting, and it adds its own octets to local.
      GatherOcts(b, segLen, local, env, depth + 1);
    } else {
      DecodeFail(env, kOctsSegmentTag);
    }
  }
  bytesDecoded += local;
}

// Segments of a constructed BIT STRING of length len; only the last may have unused bits.
void GatherBits(AsnBuf& b, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env, int depth) {
  if (depth > kMaxStringNesting) DecodeFail(env, kBitsSegmentTag);
  AsnLen local = 0;
  while (len == AsnIndefiniteLength || local < len) {
    const AsnTag tag = b.DecodeTag(local, env);
    if (len == AsnIndefiniteLength && tag == 0) {
      b.FinishEndOfContents(local);
      break;
    }
    const AsnLen segLen = b.DecodeLength(local, env);
    if (tag == kTagBits) {
      // A non-zero count left by an earlier segment means that segment was not the last one. The
      // count lives in env, so the rule also holds across nesting levels.
      if (env.bitsUnused != 0) DecodeFail(env, kBitsSegmentUnused);
      // ReadUnusedBits needs at least the count octet. A segment of length 1 is valid and adds no
      // data.
      if (segLen == 0) DecodeFail(env, kBitsSegmentShort);
      env.bitsUnused = ReadUnusedBits(b, segLen, env, kBitsSegmentShort);
      AsnLen n = segLen - 1;
      const unsigned char* octets = b.GetSegment(n);
      if (n != 0) env.strings.Push(octets, n);
      local += segLen;
    } else if (tag == (kTagBits | kTagConstructed)) {
      GatherBits(b, segLen, local, env, depth + 1);
    } else {
      DecodeFail(env, kBitsSegmentTag);
    }
  }
  bytesDecoded += local;
}

}  // namespace

// ---- AsnInt ----------------------------------------------------------------------------------

AsnLen AsnInt::BEncContentLong(AsnBuf& b) const {
  // Shifts are done on the unsigned form, so negative numbers keep their two's complement pattern
  // without sign-dependent shifts.
  const auto u = static_cast<std::uint32_t>(value);
  int n = 4;
  // Drop a leading octet while it and the sign bit of the next one are all equal.
  while (n > 1) {
    // Takes the top octet of the n that are left plus the sign bit of the next one. For 200
    // (0x000000C8) the nine bits are 0 at n = 4 and n = 3 but 1 at n = 2, so 00 C8 is written; C8
    // alone would read back as -56. For -129 the result is FF 7F.
    const std::uint32_t top = (u >> (8 * n - 9)) & 0x1FF;
    if (top != 0 && top != 0x1FF) break;
    --n;
  }
  // Least significant octet first, because each put lands in front of the one before it.
  for (int i = 0; i < n; ++i) b.PutByteReverse(static_cast<unsigned char>(u >> (8 * i)));
  return static_cast<AsnLen>(n);
}

AsnLen AsnInt::BEnc(AsnBuf& b) const {
  const AsnLen len = BEncContent(b);
  // The content has at most 4 octets, so the length always fits the one-octet short form and
  // EncodeLength isn't needed.
  b.PutByteReverse(static_cast<unsigned char>(len));
  b.PutByteReverse(0x02);
  return len + 2;
}

void AsnInt::BDecContentSlow(AsnBuf& b, AsnTag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
  if (len > 4) DecodeFail(env, kIntTooLong);  // also the indefinite form
  if (len == 0) DecodeFail(env, kIntShort);
  // The first octet carries the sign.
  auto u =
      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b.GetByte())));
  // u starts out sign-extended, so short negative numbers come out right: FF 7F goes from
  // 0xFFFFFFFF to 0xFFFFFF7F, which is -129.
  for (AsnLen i = 1; i < len; ++i) u = (u << 8) | b.GetByte();
  bytesDecoded += len;
  // Tested before value is assigned, so a truncated number leaves the old value in place.
  if (b.ReadError()) DecodeFail(env, kIntShort);
  value = static_cast<std::int32_t>(u);
}

void AsnInt::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagInt) DecodeFail(env, kIntTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

// ---- AsnBool ---------------------------------------------------------------------------------

AsnLen AsnBool::BEncContent(AsnBuf& b) const {
  b.PutByteReverse(value ? 0xFF : 0x00);
  return 1;
}

AsnLen AsnBool::BEnc(AsnBuf& b) const {
  BEncContent(b);
  b.PutByteReverse(0x01);
  b.PutByteReverse(0x01);
  return 3;
}

void AsnBool::BDecContent(AsnBuf& b, AsnTag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
  if (len != 1) DecodeFail(env, kBoolLength);
  const unsigned char octet = b.GetByte();
  if (b.ReadError()) DecodeFail(env, kBoolShort);
  // Any non-zero octet counts as true, although the encoder writes only 0xFF.
  value = octet != 0;
  bytesDecoded += 1;
}

void AsnBool::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagBool) DecodeFail(env, kBoolTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

// ---- AsnNull ---------------------------------------------------------------------------------

AsnLen AsnNull::BEncContent(AsnBuf&) const { return 0; }

AsnLen AsnNull::BEnc(AsnBuf& b) const {
  b.PutByteReverse(0x00);
  b.PutByteReverse(0x05);
  return 2;
}

// There is no content to read, so neither the buffer nor bytesDecoded is touched.
void AsnNull::BDecContent(AsnBuf&, AsnTag, AsnLen len, AsnLen&, DecodeEnv& env) {
  if (len != 0) DecodeFail(env, kNullLength);
}

void AsnNull::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagNull) DecodeFail(env, kNullTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

// ---- AsnOcts ---------------------------------------------------------------------------------

AsnOcts::AsnOcts(const AsnOcts& other) : AsnType(other) {
  // An unset source leaves the copy unset, with null data. Assignment differs: Assign turns a null
  // source into an empty string that has its own terminator block. Both compare equal, as their
  // length is 0.
  if (other.data) {
    data = CopyOctets(other.data, other.length, 1);
    length = other.length;
  }
}

AsnOcts& AsnOcts::operator=(const AsnOcts& other) {
  if (this != &other) Assign(other.data, other.length);
  return *this;
}

void AsnOcts::Set(const void* octets, AsnLen n, bool addTerminator) {
  Assign(octets, n, addTerminator);
}

void AsnOcts::Set(const AsnOcts& source) {
  if (this != &source) Assign(source.data, source.length);
}

void AsnOcts::Set(const char* text) { Assign(text); }

void AsnOcts::Assign(const void* octets, AsnLen n, bool /*addTerminator: always done*/) {
  if (octets != nullptr && octets == data) return;
  if (octets == nullptr) n = 0;
  // Copied before the old block is freed, so octets may point into the middle of data. If the
  // allocation throws, the old string is still intact.
  unsigned char* fresh = CopyOctets(octets, n, 1);
  if (data) FreeOctets(data, length + 1);
  data = fresh;
  length = n;
}

// A null text gives the empty string without reaching strlen.
void AsnOcts::Assign(const char* text) { Assign(text, text ? std::strlen(text) : 0); }

bool AsnOcts::operator==(const AsnOcts& other) const {
  // The test for length 0 keeps memcmp away from null data, so an unset string equals an empty
  // one.
  return length == other.length && (length == 0 || std::memcmp(data, other.data, length) == 0);
}

AsnLen AsnOcts::BEnc(AsnBuf& b) const {
  AsnLen len = BEncContent(b);
  len += b.EncodeLength(len);
  b.PutByteReverse(0x04);
  return len + 1;
}

void AsnOcts::BDecContentSlow(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
  if ((tag & kTagConstructed) == 0) {
    if (RunsPastEnd(b, len)) FailShort(b, env, kOctsShort);
    // One octet more than len for the terminator, so even an empty string gets a block. The
    // destructor frees length + 1 and relies on this.
    unsigned char* fresh = NewOctets(len + 1);
    AsnLen n = len;  // all there: checked above
    const unsigned char* octets = b.GetSegment(n);
    if (len != 0) std::memcpy(fresh, octets, len);
    fresh[len] = 0;
    if (data) FreeOctets(data, length + 1);
    data = fresh;
    length = len;
    bytesDecoded += len;
    return;
  }
  // The stack is shared by all strings decoded with this env, so segments of an earlier one must
  // be dropped first.
  env.strings.Reset();
  GatherOcts(b, len, bytesDecoded, env, 1);
  const AsnLen total = env.strings.Total();
  // Allocated only after every segment has been gathered, so a failure in GatherOcts leaks nothing
  // and keeps the old string. Segments of 3 and 2 octets give a total of 5 and a block of 6.
  unsigned char* fresh = NewOctets(total + 1);
  env.strings.CopyOut(fresh);
  fresh[total] = 0;
  if (data) FreeOctets(data, length + 1);
  data = fresh;
  length = total;
}

void AsnOcts::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagOcts && tag != (kTagOcts | kTagConstructed)) DecodeFail(env, kOctsTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

// ---- AsnBits ---------------------------------------------------------------------------------

AsnBits::AsnBits(AsnLen numBits) { Set(numBits); }

AsnBits::AsnBits(const void* octets, AsnLen numBits) { Set(octets, numBits); }

AsnBits::AsnBits(const AsnBits& other) : AsnType(other) { Set(other.data, other.bitLength); }

AsnBits::~AsnBits() {
  // OctetCount is derived from bitLength, so wherever a block is replaced, it must be freed before
  // bitLength is changed.
  if (data) FreeOctets(data, OctetCount());
}

AsnBits& AsnBits::operator=(const AsnBits& other) {
  if (this != &other) Assign(other.data, other.bitLength);
  return *this;
}

void AsnBits::Set(AsnLen numBits) { Assign(numBits); }
void AsnBits::Set(const void* octets, AsnLen numBits) { Assign(octets, numBits); }
void AsnBits::Set(const AsnBits& source) { Assign(source); }

void AsnBits::Assign(AsnLen numBits) {
  // Rounds up to whole octets: 12 bits take (12 + 7) / 8 = 2. For 0 bits data stays null.
  const AsnLen octets = (numBits + 7) / 8;
  unsigned char* fresh = nullptr;
  if (octets != 0) {
    fresh = NewOctets(octets);
    std::memset(fresh, 0, octets);
  }
  if (data) FreeOctets(data, OctetCount());
  data = fresh;
  bitLength = numBits;
}

void AsnBits::Assign(const void* octets, AsnLen numBits) {
  if (octets != nullptr && octets == data) return;
  if (octets == nullptr) {
    // Without source octets the result is numBits zero bits, not an empty string.
    Assign(numBits);
    return;
  }
  unsigned char* fresh = CopyOctets(octets, (numBits + 7) / 8, 0);
  if (data) FreeOctets(data, OctetCount());
  data = fresh;
  bitLength = numBits;
}

void AsnBits::Assign(const AsnBits& source) {
  if (this != &source) Assign(source.data, source.bitLength);
}

void AsnBits::SetBit(AsnLen i, bool on) {
  // Bits past the end are ignored; the string doesn't grow. This test also keeps an empty string's
  // null data from being touched.
  if (i >= bitLength) return;
  // Bit 0 is the top bit of octet 0, so bit 10 is in octet 1 under the mask 0x80 >> 2 = 0x20.
  const auto mask = static_cast<unsigned char>(0x80 >> (i % 8));
  if (on) {
    data[i / 8] |= mask;
  } else {
    data[i / 8] &= static_cast<unsigned char>(~mask);
  }
}

bool AsnBits::GetBit(AsnLen i) const {
  if (i >= bitLength) return false;
  return (data[i / 8] & (0x80 >> (i % 8))) != 0;
}

bool AsnBits::AllZero() const {
  const AsnLen whole = bitLength / 8;
  for (AsnLen i = 0; i < whole; ++i) {
    if (data[i] != 0) return false;
  }
  const unsigned rest = bitLength % 8;
  if (rest == 0) return true;
  // Keeps only the used high bits of the last octet, because the copying and decoding paths store
  // its unused bits as they came. For 12 bits, rest is 4 and 0xFF00 >> 4 = 0x0FF0 is cut to 0xF0.
  const auto mask = static_cast<unsigned char>(0xFF00 >> rest);
  return (data[whole] & mask) == 0;
}

AsnLen AsnBits::BEncContent(AsnBuf& b) const {
  const AsnLen octets = OctetCount();
  b.PutSegmentReverse(data, octets);
  const unsigned rest = bitLength % 8;
  // Put after the data so that it ends up in front of it. For 12 bits the count is 8 - 4 = 4 and
  // the content is 3 octets; an empty string is the single octet 0.
  b.PutByteReverse(static_cast<unsigned char>(rest ? 8 - rest : 0));
  return octets + 1;
}

AsnLen AsnBits::BEnc(AsnBuf& b) const {
  AsnLen len = BEncContent(b);
  len += b.EncodeLength(len);
  b.PutByteReverse(0x03);
  return len + 1;
}

void AsnBits::BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
  if ((tag & kTagConstructed) == 0) {
    if (len == 0) DecodeFail(env, kBitsContent);
    bytesDecoded += len;
    // Fails on a bad count or missing octets before the block below is allocated, so the old bits
    // survive and nothing leaks.
    const unsigned char unused = ReadUnusedBits(b, len, env, kBitsContent);
    const AsnLen octets = len - 1;
    unsigned char* fresh = octets ? NewOctets(octets) : nullptr;
    b.CopyOut(fresh, octets);
    if (data) FreeOctets(data, OctetCount());
    data = fresh;
    bitLength = octets * 8 - unused;
    return;
  }
  env.strings.Reset();
  // GatherBits takes a non-zero count as a sign that the last segment has passed, so a leftover
  // from an earlier string would reject the first segment of this one.
  env.bitsUnused = 0;
  GatherBits(b, len, bytesDecoded, env, 1);
  const AsnLen total = env.strings.Total();
  unsigned char* fresh = total ? NewOctets(total) : nullptr;
  env.strings.CopyOut(fresh);
  if (data) FreeOctets(data, OctetCount());
  data = fresh;
  // Only the last segment can have unused bits, so one subtraction is enough: 2 octets in all with
  // 4 unused give 12 bits.
  bitLength = total * 8 - env.bitsUnused;
}

void AsnBits::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagBits && tag != (kTagBits | kTagConstructed)) DecodeFail(env, kBitsTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

// ---- AsnOid ----------------------------------------------------------------------------------

AsnOid::AsnOid(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10,
               int a11) {
  SetArcs(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

AsnOid::AsnOid(const AsnOid& other) : AsnType(other) { Adopt(other.data, other.length); }

AsnOid::~AsnOid() {
  if (data) FreeOctets(data, length);
}

AsnOid& AsnOid::operator=(const AsnOid& other) {
  if (this != &other) Adopt(other.data, other.length);
  return *this;
}

void AsnOid::Adopt(const unsigned char* octets, AsnLen n) {
  unsigned char* fresh = octets ? CopyOctets(octets, n, 0) : nullptr;
  if (data) FreeOctets(data, length);
  data = fresh;
  // CopyOctets also returns null for n = 0, so length is tied to fresh, and null data goes with
  // length 0.
  length = fresh ? n : 0;
}

void AsnOid::SetArcs(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9,
                     int a10, int a11) {
  // Ten subidentifiers: the first (a1 * 40 + a2) needs at most 6 octets, the others 5 each.
  unsigned char scratch[56];
  std::size_t n = 0;
  // Splits a number into groups of 7 bits, lowest first, then writes them highest first with the
  // top bit set on all but the last. 1107 is 8 * 128 + 83 and becomes 88 53. The do loop makes 0
  // yield one octet.
  auto put = [&](std::uint64_t sub) {
    unsigned char groups[10];
    int count = 0;
    do {
      groups[count++] = static_cast<unsigned char>(sub & 0x7F);
      sub >>= 7;
    } while (sub != 0);
    while (count > 1) scratch[n++] = static_cast<unsigned char>(groups[--count] | 0x80);
    scratch[n++] = groups[0];
  };
  // The first two arcs share one subidentifier: 1 and 3 give 43, or 2B. It is computed in 64 bits
  // because a1 * 40 can exceed 32.
  put(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a1)) * 40 +
      static_cast<std::uint32_t>(a2));
  for (int arc : {a3, a4, a5, a6, a7, a8, a9, a10, a11}) {
    if (arc < 0) break;
    put(static_cast<std::uint32_t>(arc));
  }
  Adopt(scratch, n);
}

void AsnOid::AssignArcs(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9,
                        int a10, int a11) {
  SetArcs(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

bool AsnOid::operator==(const AsnOid& other) const {
  // Compares encoded octets, not arcs. Decoding keeps the octets as they came.
  return length == other.length && (length == 0 || std::memcmp(data, other.data, length) == 0);
}

AsnLen AsnOid::BEncContent(AsnBuf& b) const {
  b.PutSegmentReverse(data, length);
  return length;
}

AsnLen AsnOid::BEnc(AsnBuf& b) const {
  AsnLen len = BEncContent(b);
  len += b.EncodeLength(len);
  b.PutByteReverse(0x06);
  return len + 1;
}

void AsnOid::BDecContent(AsnBuf& b, AsnTag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env) {
  // The tag isn't checked here but in BDec, so a containing type can use this under a tag of its
  // own.
  if (RunsPastEnd(b, len)) FailShort(b, env, kOidShort);
  unsigned char* fresh = len ? NewOctets(len) : nullptr;
  b.CopyOut(fresh, len);
  if (data) FreeOctets(data, length);
  data = fresh;
  length = len;
  bytesDecoded += len;
}

void AsnOid::BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  const AsnTag tag = b.DecodeTag(bytesDecoded, env);
  if (tag != kTagOid) DecodeFail(env, kOidTag);
  const AsnLen len = b.DecodeLength(bytesDecoded, env);
  BDecContent(b, tag, len, bytesDecoded, env);
}

const AsnOid& CstaApplicationContextOid() {
  // Built on the first call and shared by all later ones. The arcs encode to the 5 octets 2B 0C 00
  // 81 5A.
  static const AsnOid oid(1, 3, 12, 0, 218);
  return oid;
}

const AsnOid& CstaPrivateOid() {
  static const AsnOid oid(1, 3, 12, 2, 1107, 15);
  return oid;
}

}  // namespace CSTA3V6
