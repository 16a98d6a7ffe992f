// Call data set on a call that two lines show - the first and the last opened - with 10, 1000
// and 5000 lines open: the export replaces the call's entry and tells every slot that shows the
// call. The slots are found through the index of the slots in use that the call states keep,
// so the cost must not grow with the open lines; the second series gives every other line a
// call of its own as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/tapi/tspi.h"

namespace revi3de {
namespace {

int g_callInfos = 0;

void Count(HTAPILINE, HTAPICALL, DWORD message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  g_callInfos += message == LINE_CALLINFO;
}
void Accept(HTAPILINE, HTAPICALL, DWORD message, DWORD_PTR, DWORD_PTR p2, DWORD_PTR) {
  // LINE_NEWCALL: TAPI's handle of the new call goes where dwParam2 points.
  if (message == LINE_NEWCALL) *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(p2);
}

// `count` open lines; the first and the last show the call with linkage ID 0A0B0C0D in slot
// 5, and with `busy` every other line has a connected call of its own there.
class OpenLines {
 public:
  OpenLines(DWORD count, bool busy) {
    SetTraceSwitch(false);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = count;
    for (DWORD i = 0; i < count; ++i) {
      auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
      InitLineStructure(line, i);
      provider.apLine[i] = line;
      std::snprintf(dadi32Config.szStationID[i], sizeof dadi32Config.szStationID[i], "%u",
                    3000 + i);
      const bool shows = i == 0 || i == count - 1;
      if (!shows && !busy) continue;
      line->lpfnEventProc = &Accept;
      line->htCall[5] = reinterpret_cast<HTAPICALL>(0x1000 + i);
      const BYTE linkage[4] = {0x0A, 0x0B, 0x0C, 0x0D};
      const BYTE own[4] = {0x01, static_cast<BYTE>(i >> 16), static_cast<BYTE>(i >> 8),
                           static_cast<BYTE>(i)};
      std::memcpy(line->globalCallLinkageID[5].data, shows ? linkage : own, 4);
      line->globalCallLinkageID[5].length = 4;
      line->localCallID[5].data[0] = static_cast<BYTE>(0x20 + i);
      line->localCallID[5].length = 1;
      SetCallState(line, LINECALLSTATE_CONNECTED, 0, line->htCall[5]);
      line->lpfnEventProc = &Count;
    }
  }
  ~OpenLines() {
    for (GLOBALCALL_CLIST_ENTRY* e : globalcall_clist_all_nodes) {
      delete[] e->CallLinkageID.data;
      delete[] static_cast<BYTE*>(e->lpCallData);
      delete e;
    }
    globalcall_clist_all_nodes.clear();
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      if (provider.apLine[i] != nullptr) FreeLineStructure(provider.apLine[i]);
      provider.apLine[i] = nullptr;
    }
  }
  HDRVCALL FirstCall() const { return CallHandleOf(provider.apLine[0], 5); }
};

void Run(benchmark::State& state, bool busy) {
  OpenLines lines(static_cast<DWORD>(state.range(0)), busy);
  const HDRVCALL call = lines.FirstCall();
  char data[16] = "order 4711";
  DWORD request = 0;
  g_callInfos = 0;
  for (auto _ : state) {
    ++data[15];
    benchmark::DoNotOptimize(TSPI_lineSetCallData(++request, call, data, sizeof data));
  }
  if (g_callInfos != 2 * static_cast<int>(state.iterations())) {
    state.SkipWithError("the call's two slots were not both told");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SetCallData(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_SetCallData)->Arg(10)->Arg(1000)->Arg(5000);

void BM_SetCallDataEveryLineBusy(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_SetCallDataEveryLineBusy)->Arg(10)->Arg(1000)->Arg(5000);

}  // namespace
}  // namespace revi3de
