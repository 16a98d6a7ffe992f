// The provider's per-request and per-event helpers: one invoke built, encoded and handed to
// the send step (trace off), and the search of the slot that carries a call over a line whose
// 152 call slots are all in use, the call in the last one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/runtime/asn_prim.h"

namespace revi3de {
namespace {

bool Discard(const BYTE*, std::size_t, DWORD, ULONG) { return true; }

void BM_MakeCallInvoke(benchmark::State& state) {
  SetTraceSwitch(false);
  const CstaInvokeSender previous = SetCstaInvokeSender(&Discard);
  for (auto _ : state) benchmark::DoNotOptimize(C3_Send_CSTA_Make_call("4711", "0891234", 0));
  SetCstaInvokeSender(previous);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeCallInvoke);

void BM_AnswerCallInvoke(benchmark::State& state) {
  SetTraceSwitch(false);
  const CstaInvokeSender previous = SetCstaInvokeSender(&Discard);
  CSTA3V6::AsnOcts call;
  call.Assign("\x00\x00\x12\x34", 4);
  for (auto _ : state) benchmark::DoNotOptimize(C3_Send_CSTA_Answer_call("4711", &call, 0));
  SetCstaInvokeSender(previous);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnswerCallInvoke);

void BM_SearchExistingCallFullLine(benchmark::State& state) {
  dadi32Config.dwNumStations = 1;
  auto line = std::make_unique<LINE_STRUCTURE>();
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    line->dwCallState[k] = 0x100;  // connected
    line->localCallID[k] = {line->localCallIDBuffer[k], 4};
    const DWORD id = 0x1000 + k;
    std::memcpy(line->localCallIDBuffer[k], &id, 4);
  }
  provider.apLine[0] = line.get();
  CSTA3V6::ConnectionID connection;
  connection.set_callID().Assign(line->localCallIDBuffer[MAX_CALLS - 1], 4);
  for (auto _ : state) benchmark::DoNotOptimize(C3_SearchExistingCall(0, &connection, 0x400));
  provider.apLine[0] = nullptr;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchExistingCallFullLine);

}  // namespace
}  // namespace revi3de
