#include "csta/runtime/asn_buf.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace CSTA3V6 {

void DecStringStack::Push(const unsigned char* octets, AsnLen length) {
  if (count_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? kInitialCapacity : capacity_ + kGrowBy;
    auto bigger = std::make_unique<Entry[]>(grown);
    std::copy(items_.get(), items_.get() + count_, bigger.get());
    items_ = std::move(bigger);
    capacity_ = grown;
  }
  items_[count_++] = Entry{octets, length};
  total_ += length;
}

void DecStringStack::CopyOut(unsigned char* dst) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (items_[i].length != 0) {
      std::memcpy(dst, items_[i].octets, items_[i].length);
      dst += items_[i].length;
    }
  }
}

void DecodeFail(DecodeEnv& /*env*/, int code) { throw DecodeError(code); }

void AsnBuf::Init(void* block, std::size_t size) {
  blockStart = static_cast<unsigned char*>(block);
  blockEnd = dataStart = dataEnd = readPos = blockStart + size;
  writeError = true;
  readError = true;
}

void AsnBuf::ResetForWrite() {
  // readPos at dataEnd: nothing to read while readError is set.
  dataStart = dataEnd = readPos = blockEnd;
  writeError = false;
  readError = true;
}

void AsnBuf::InitForRead(const void* data, std::size_t len) {
  // The octets are only read: writes need room below dataStart, and there is none.
  blockStart = dataStart = readPos = static_cast<unsigned char*>(const_cast<void*>(data));
  blockEnd = dataEnd = blockStart + len;
  readError = false;
  writeError = true;
}

void AsnBuf::ResetForRead() {
  readPos = dataStart;
  readError = false;
  writeError = true;
}

AsnLen AsnBuf::CopyOut(void* dst, AsnLen n) {
  const AsnLen left = Remaining();
  const AsnLen copied = std::min(n, left);
  if (copied != 0) {
    std::memcpy(dst, readPos, copied);
    readPos += copied;
  }
  if (copied < n) readError = true;
  return copied;
}

void AsnBuf::PutLongSegmentReverse(const void* src, AsnLen n) {
  if (n <= static_cast<AsnLen>(dataStart - blockStart)) {
    dataStart -= n;
    if (n != 0) std::memcpy(dataStart, src, n);
  } else {
    writeError = true;
  }
}

AsnTag AsnBuf::DecodeLongTag(AsnLen& bytesDecoded, DecodeEnv& env) {
  unsigned char octet = GetByte();
  ++bytesDecoded;
  AsnTag tag = static_cast<AsnTag>(octet) << 24;
  if ((octet & 0x1F) == 0x1F) {
    int shift = 16;
    do {
      octet = GetByte();
      ++bytesDecoded;
      tag |= static_cast<AsnTag>(octet) << shift;
      shift -= 8;
    } while ((octet & 0x80) && shift >= 0);
  }
  if (readError) DecodeFail(env, kTagShort);
  return tag;
}

AsnLen AsnBuf::EncodeLongLength(AsnLen len) {
  int octets = len <= 0xFF ? 1 : len <= 0xFFFF ? 2 : len <= 0xFFFFFF ? 3 : 4;
  for (int i = 0; i < octets; ++i) PutByteReverse(static_cast<unsigned char>(len >> (8 * i)));
  PutByteReverse(static_cast<unsigned char>(0x80 | octets));
  return static_cast<AsnLen>(octets) + 1;
}

AsnLen AsnBuf::DecodeLongLength(AsnLen& bytesDecoded, DecodeEnv& env) {
  const unsigned char first = GetByte();
  if (readError) DecodeFail(env, kLengthMissing);
  ++bytesDecoded;
  if (first < 0x80) return first;
  if (first == 0x80) return AsnIndefiniteLength;
  const int n = first & 0x7F;
  if (n > 4) DecodeFail(env, kLengthTooLong);
  bytesDecoded += static_cast<AsnLen>(n);
  AsnLen len = 0;
  for (int i = 0; i < n; ++i) len = (len << 8) | GetByte();
  if (readError) DecodeFail(env, kLengthShort);
  return len;
}

AsnLen AsnBuf::EncodeEndOfContents() {
  PutByteReverse(0);
  PutByteReverse(0);
  return 2;
}

void AsnBuf::DecodeEndOfContents(AsnLen& bytesDecoded, DecodeEnv& env) {
  const unsigned char first = GetByte();
  const unsigned char second = GetByte();
  if (first != 0 || second != 0 || readError) DecodeFail(env, kEndOfContents);
  bytesDecoded += 2;
}

void AsnBuf::FinishEndOfContents(AsnLen& bytesDecoded) {
  const unsigned char second = GetByte();
  if (second != 0 || readError) std::cerr << "Warning - second octet of EOC not zero" << std::endl;
  ++bytesDecoded;
}

}  // namespace CSTA3V6
