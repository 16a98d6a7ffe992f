// Encode, decode and print of the messages that every association and every invoke carries:
// the AARQ with its login, the AARE, a ROSE invoke of an operation without a bound argument
// type, a ROSE reject, the event report of a delivered event as a PBX sends it, the makeCall
// invoke with its result and the switching function's full capability report of the simulated
// PBX. Each reports messages per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "csta_codec_messages.h"

namespace CSTA3V6 {
namespace {

using bench::kMessageNames;
using bench::Message;

class NullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_Encode(benchmark::State& state) {
  const CSTAMsg msg = Message(static_cast<int>(state.range(0)));
  unsigned char out[3000];
  for (auto _ : state) {
    benchmark::DoNotOptimize(msg.Encode(out, sizeof out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kMessageNames[state.range(0)]);
}

void BM_Decode(benchmark::State& state) {
  const CSTAMsg msg = Message(static_cast<int>(state.range(0)));
  unsigned char octets[3000];
  const std::size_t n = msg.Encode(octets, sizeof octets);
  for (auto _ : state) {
    CSTAMsg decoded;
    benchmark::DoNotOptimize(CSTAMsg::Decode(decoded, octets, n, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kMessageNames[state.range(0)]);
}

void BM_Print(benchmark::State& state) {
  const CSTAMsg msg = Message(static_cast<int>(state.range(0)));
  NullBuf sink;
  std::ostream out(&sink);
  for (auto _ : state) msg.PrintText(out, false, 4);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kMessageNames[state.range(0)]);
}

BENCHMARK(BM_Encode)->DenseRange(0, 7);
BENCHMARK(BM_Decode)->DenseRange(0, 7);
BENCHMARK(BM_Print)->DenseRange(0, 7);

}  // namespace
}  // namespace CSTA3V6
