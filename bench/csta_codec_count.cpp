// Runs the encode or the decode (with the destruction of the decoded message) of one message of
// the codec benchmarks a given number of times inside the functions below, so that callgrind,
// collecting in them only (tools/bench-instructions), counts the instructions per message
// whatever the machine's load.
//
//   bench_csta_codec_count encode|decode <message number> <repetitions>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "csta_codec_messages.h"

namespace {

using CSTA3V6::CSTAMsg;

unsigned char octets[4096];
std::size_t octetCount = 0;
unsigned char out[4096];

}  // namespace

// The measured loops; the names are what the script collects in.
extern "C" __attribute__((noinline)) std::size_t CountedEncode(const CSTAMsg* msg, long times) {
  std::size_t written = 0;
  for (long i = 0; i < times; ++i) {
    written += msg->Encode(out, sizeof out);
    asm volatile("" ::: "memory");
  }
  return written;
}

extern "C" __attribute__((noinline)) long CountedDecode(long times) {
  long decoded = 0;
  for (long i = 0; i < times; ++i) {
    CSTAMsg msg;
    decoded += CSTAMsg::Decode(msg, octets, octetCount, nullptr) ? 1 : 0;
    asm volatile("" ::: "memory");
  }
  return decoded;
}

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
    std::fprintf(stderr, "usage: %s encode|decode <message number> <repetitions>\n", argv[0]);
    return 2;
  }
  const int which = std::atoi(argv[2]);
  const long times = std::atol(argv[3]);
  if (which < 0 || which >= CSTA3V6::bench::kMessageCount || times <= 0) {
    std::fprintf(stderr, "message number 0..%d, repetitions > 0\n",
                 CSTA3V6::bench::kMessageCount - 1);
    return 2;
  }
  const CSTAMsg msg = CSTA3V6::bench::Message(which);
  octetCount = msg.Encode(octets, sizeof octets);
  if (octetCount == 0) return 1;
  // Warm-up outside the counted loops: the pool's lists fill, the code's first calls resolve.
  if (std::strcmp(argv[1], "encode") == 0) {
    CountedEncode(&msg, 0);
    for (int i = 0; i < 16; ++i) msg.Encode(out, sizeof out);
    return CountedEncode(&msg, times) == octetCount * static_cast<std::size_t>(times) ? 0 : 1;
  }
  for (int i = 0; i < 16; ++i) {
    CSTAMsg warm;
    CSTAMsg::Decode(warm, octets, octetCount, nullptr);
  }
  return CountedDecode(times) == times ? 0 : 1;
}
