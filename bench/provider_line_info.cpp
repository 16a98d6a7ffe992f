// What an application asks of a call most often - its status, its information, its
// application-specific value - with 10, 1000 and 5000 lines open, the call on the line opened
// last. A call handle is the address of its slot, so the cost must not grow with the lines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/tapi/tspi.h"

namespace revi3de {
namespace {

void Ignore(HTAPILINE, HTAPICALL, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// `count` open lines, each with a connected call in slot 5.
class OpenLines {
 public:
  explicit OpenLines(DWORD count) {
    SetTraceSwitch(false);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = count;
    for (DWORD i = 0; i < count; ++i) {
      auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
      InitLineStructure(line, i);
      line->lpfnEventProc = &Ignore;
      line->dwCallState[5] = LINECALLSTATE_CONNECTED;
      line->htCall[5] = reinterpret_cast<HTAPICALL>(0x1000 + i);
      line->localCallIDBuffer[5][0] = 0x12;
      line->localCallID[5].length = 1;
      std::strcpy(line->CGPN[5], "3002");
      provider.apLine[i] = line;
      std::snprintf(dadi32Config.szStationID[i], sizeof dadi32Config.szStationID[i], "%u",
                    3000 + i);
    }
  }
  ~OpenLines() {
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      if (provider.apLine[i] != nullptr) FreeLineStructure(provider.apLine[i]);
      provider.apLine[i] = nullptr;
    }
  }
  HDRVCALL LastCall() const {
    return CallHandleOf(provider.apLine[dadi32Config.dwNumStations - 1], 5);
  }
};

void BM_GetCallStatus(benchmark::State& state) {
  OpenLines lines(static_cast<DWORD>(state.range(0)));
  const HDRVCALL call = lines.LastCall();
  LINECALLSTATUS status{};
  for (auto _ : state) {
    status.dwTotalSize = sizeof status;
    benchmark::DoNotOptimize(TSPI_lineGetCallStatus(call, &status));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCallStatus)->Arg(10)->Arg(1000)->Arg(5000);

void BM_GetCallInfo(benchmark::State& state) {
  OpenLines lines(static_cast<DWORD>(state.range(0)));
  const HDRVCALL call = lines.LastCall();
  std::vector<BYTE> buffer(1024);
  auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
  for (auto _ : state) {
    info->dwTotalSize = static_cast<DWORD>(buffer.size());
    benchmark::DoNotOptimize(TSPI_lineGetCallInfo(call, info));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCallInfo)->Arg(10)->Arg(1000)->Arg(5000);

void BM_SetAppSpecific(benchmark::State& state) {
  OpenLines lines(static_cast<DWORD>(state.range(0)));
  const HDRVCALL call = lines.LastCall();
  DWORD value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TSPI_lineSetAppSpecific(call, ++value));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetAppSpecific)->Arg(10)->Arg(1000)->Arg(5000);

}  // namespace
}  // namespace revi3de
