// Decodes arbitrary octets as one CSTA message, prints whatever was decoded, and checks that a
// message that decodes encodes to octets that decode again and encode to the same octets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "csta/msg/csta_msg.h"

namespace {

// Swallows the printed text; the print is exercised, not kept.
class NullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using CSTA3V6::CSTAMsg;
  NullBuf sink;
  std::ostream out(&sink);

  CSTAMsg msg;
  std::ostringstream err;
  std::size_t consumed = 0;
  const bool ok = CSTAMsg::Decode(msg, data, size, nullptr, &err, &consumed);
  if (!ok && consumed > size) std::abort();
  if (err.str().size() > CSTAMsg::kErrorTextSize) std::abort();
  msg.PrintText(out, false, 4);
  msg.PrintText(out, true, 2);
  if (!ok) return 0;

  const CSTAMsg copy(msg);
  unsigned char first[CSTAMsg::kEncodeBlockSize];
  const std::size_t n = msg.Encode(first, sizeof first);
  if (n == 0) return 0;
  unsigned char copied[CSTAMsg::kEncodeBlockSize];
  if (copy.Encode(copied, sizeof copied) != n || std::memcmp(first, copied, n) != 0) std::abort();

  CSTAMsg again;
  if (!CSTAMsg::Decode(again, first, n)) std::abort();
  unsigned char second[CSTAMsg::kEncodeBlockSize];
  if (again.Encode(second, sizeof second) != n || std::memcmp(first, second, n) != 0) {
    std::abort();
  }
  return 0;
}
