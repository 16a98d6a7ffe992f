// One registry call on a store that is open: a value read and a value written on an open key,
// with the state root one and eight folders below the temporary folder. Once the store is open
// the root's depth costs nothing: its path is only named. tools/bench-registry counts the
// system calls of the same calls and puts another build's figures beside these.
#include <benchmark/benchmark.h>

#include "platform_registry.h"

namespace {

void BM_RegistryRead(benchmark::State& state) {
  bench_registry::OpenStore store(static_cast<int>(state.range(0)));
  if (!store.ok()) {
    state.SkipWithError("the registry cannot be opened");
    return;
  }
  for (auto _ : state) {
    if (!store.Read()) {
      state.SkipWithError("a read failed");
      break;
    }
  }
}
BENCHMARK(BM_RegistryRead)->ArgName("depth")->Arg(1)->Arg(8);

void BM_RegistryWrite(benchmark::State& state) {
  bench_registry::OpenStore store(static_cast<int>(state.range(0)));
  if (!store.ok()) {
    state.SkipWithError("the registry cannot be opened");
    return;
  }
  DWORD value = 0;
  for (auto _ : state) {
    if (!store.Write(++value)) {
      state.SkipWithError("a write failed");
      break;
    }
  }
}
BENCHMARK(BM_RegistryWrite)->ArgName("depth")->Arg(1)->Arg(8);

}  // namespace
