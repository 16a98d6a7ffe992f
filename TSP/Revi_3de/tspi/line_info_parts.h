#pragma once
// The variable parts of the TAPI structures the line and call exports fill: each part is placed
// behind the parts before it only when it fits in what the caller allocated (dwTotalSize), and
// dwNeededSize counts every part, so nothing is ever written past the caller's buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/tapi/tapi.h"
#include "platform/text.h"

namespace revi3de {

class VarParts {
 public:
  // `structure` starts with dwTotalSize, dwNeededSize and dwUsedSize; the caller has checked that
  // dwTotalSize holds the fixed part of `fixedSize` bytes.
  VarParts(void* structure, DWORD fixedSize)
      : base_(static_cast<BYTE*>(structure)),
        total_(static_cast<const DWORD*>(structure)[0]),
        used_(fixedSize),
        needed_(fixedSize) {}

  // Counts `size` bytes and writes them at the used end when they fit; the offset written to,
  // or 0 when they did not fit.
  DWORD Put(const void* data, std::uint64_t size) {
    Need(size);
    if (!Fits(size)) return 0;
    const DWORD offset = used_;
    if (size > 0) std::memcpy(base_ + used_, data, static_cast<std::size_t>(size));
    used_ += static_cast<DWORD>(size);
    return offset;
  }
  // A part with its size and offset fields, both left 0 when it does not fit.
  bool Put(const void* data, std::uint64_t size, DWORD* sizeField, DWORD* offsetField) {
    const DWORD offset = Put(data, size);
    if (offset == 0) return false;
    *sizeField = static_cast<DWORD>(size);
    *offsetField = offset;
    return true;
  }
  // A text as wide characters with its terminator.
  bool PutWide(std::string_view ansi, DWORD* sizeField, DWORD* offsetField) {
    const std::u16string wide = platform::AnsiToWide(ansi);
    return Put(wide.c_str(), (wide.size() + 1) * sizeof(char16_t), sizeField, offsetField);
  }

  void Need(std::uint64_t size) {
    const std::uint64_t sum = needed_ + size;
    needed_ = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : sum;
  }
  bool Fits(std::uint64_t size) const { return used_ <= total_ && size <= total_ - used_; }
  BYTE* At(DWORD offset) { return base_ + offset; }
  DWORD Used() const { return used_; }
  // Reserves `size` bytes (which fit) for the caller to fill; their offset.
  DWORD Take(DWORD size) {
    const DWORD offset = used_;
    used_ += size;
    return offset;
  }

  // Writes dwNeededSize and dwUsedSize.
  void Finish() {
    reinterpret_cast<DWORD*>(base_)[1] = static_cast<DWORD>(needed_);
    reinterpret_cast<DWORD*>(base_)[2] = used_;
  }

 private:
  BYTE* base_;
  DWORD total_;
  DWORD used_;
  std::uint64_t needed_;
};

// Checks the caller's structure: LINEERR_INVALPOINTER for none, LINEERR_STRUCTURETOOSMALL when
// it cannot hold the fixed part (nothing is written then); else clears everything behind
// dwTotalSize up to the fixed part's end and returns 0.
template <typename T>
LONG StartStructure(T* structure) {
  if (structure == nullptr) return LINEERR_INVALPOINTER;
  if (structure->dwTotalSize < sizeof(T)) return LINEERR_STRUCTURETOOSMALL;
  std::memset(reinterpret_cast<BYTE*>(structure) + sizeof(DWORD), 0, sizeof(T) - sizeof(DWORD));
  return 0;
}

}  // namespace revi3de
