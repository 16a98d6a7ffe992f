// One run of the provider's garbage collection with 5000 open lines of 10 calls each and 20000
// call-data entries, where nothing has timed out: every line is busy, so each gets its snapshot
// (sent to a link that takes it at once). Every hold of the engine lock that the run takes is
// measured; "max_hold_us" is the longest of one run, which bounds how long a TSPI export waits
// for the collection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "TSP/Revi_3de/csta/garbage_collection.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/tapi/tspi.h"

namespace revi3de {
namespace {

constexpr DWORD kLines = 5000;
constexpr DWORD kCallsPerLine = 10;
constexpr DWORD kCallData = 20000;

std::uint64_t g_maxHold = 0;
std::uint64_t g_holds = 0;
std::uint64_t g_longest = 0;  // which hold of the run was the longest
std::uint64_t g_over = 0;     // holds above 500 microseconds
void NoteHold(std::uint64_t ns) {
  if (ns > 500'000) ++g_over;
  if (ns > g_maxHold) {
    g_maxHold = ns;
    g_longest = g_holds;
  }
  ++g_holds;
}

bool TakeAtOnce(const BYTE*, std::size_t, DWORD, ULONG) { return true; }
void NoLineEvent(HTAPILINE, HTAPICALL, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

struct Provider {
  testing::FakeSwitches switches;
  testing::FakeLink link;
  CstaInvokeSender previous = nullptr;

  Provider() {
    SetTraceSwitch(false);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = kLines;
    dadi32Config.dwEstablishCSTAMode = 1;
    dadi32Config.dwMaxInvokeTimeOut = 30;
    dadi32Config.dwTransmissionInterval = 100;
    dadi32Config.dwAsn1QueueMaxGarbagePercentage = 90;
    dadi32Config.dwAsn1QueueMaxQueryPercentage = 70;
    dadi32Config.dwInitialPhoneQueryTimeoutTickcountMulti = 2;
    switches.links[0] = &link;
    SetSwitchLinkAccess(&switches);
    previous = SetCstaInvokeSender(&TakeAtOnce);
    EngineLock lock;
    for (DWORD i = 0; i < kLines; ++i) {
      std::snprintf(dadi32Config.szStationID[i], sizeof dadi32Config.szStationID[i], "%lu",
                    static_cast<unsigned long>(10000 + i));
      auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
      InitLineStructure(line, i);
      line->lpfnEventProc = &NoLineEvent;
      line->htLine = reinterpret_cast<HTAPILINE>(static_cast<std::uintptr_t>(0x10000 + i));
      for (DWORD k = 0; k < kCallsPerLine; ++k) {
        line->dwCallState[k] = LINECALLSTATE_CONNECTED;
        line->htCall[k] = reinterpret_cast<HTAPICALL>(static_cast<std::uintptr_t>(i * 16 + k + 1));
        line->localCallID[k].data[0] = static_cast<BYTE>(k + 1);
        line->localCallID[k].length = 1;
      }
      provider.apLine[i] = line;
      provider.adwSwitchID[i] = 0;
    }
    for (DWORD n = 0; n < kCallData; ++n) {
      auto* e = new GLOBALCALL_CLIST_ENTRY{};
      e->CallLinkageID.data = new BYTE[CALLLINKAGEID_SIZE]();
      std::memcpy(e->CallLinkageID.data, &n, sizeof n);
      e->CallLinkageID.length = sizeof n;
      e->lpCallData = new BYTE[8]();
      e->dwCallDataSize = 8;
      globalcall_clist_all_nodes.push_back(e);
    }
  }
  ~Provider() {
    EngineLock lock;
    for (DWORD i = 0; i < kLines; ++i) {
      FreeLineStructure(provider.apLine[i]);
      provider.apLine[i] = nullptr;
    }
    for (GLOBALCALL_CLIST_ENTRY* e : globalcall_clist_all_nodes) {
      delete[] e->CallLinkageID.data;
      delete[] static_cast<BYTE*>(e->lpCallData);
      delete e;
    }
    globalcall_clist_all_nodes.clear();
    ResetWholeInvokeIDtable();
    SetCstaInvokeSender(previous);
    SetSwitchLinkAccess(nullptr);
  }
  // Between runs: the snapshots of the last run answered and every call's data confirmed again.
  static void Refresh() {
    ResetWholeInvokeIDtable();
    for (GLOBALCALL_CLIST_ENTRY* e : globalcall_clist_all_nodes) e->bValidCallData = 1;
  }
};

void BM_GarbageCollection(benchmark::State& state) {
  Provider p;
  SetGarbageLockHoldObserver(&NoteHold);
  std::uint64_t worst = 0;
  std::uint64_t holds = 0;
  std::uint64_t longest = 0;
  std::uint64_t over = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Provider::Refresh();
    g_maxHold = 0;
    g_holds = 0;
    state.ResumeTiming();
    GarbageCollection();
    state.PauseTiming();
    if (g_maxHold > worst) {
      worst = g_maxHold;
      longest = g_longest;
    }
    holds = g_holds;
    over += g_over;
    g_over = 0;
    if (globalcall_clist_all_nodes.size() != kCallData) state.SkipWithError("call data freed");
    state.ResumeTiming();
  }
  SetGarbageLockHoldObserver(nullptr);
  state.counters["max_hold_us"] = static_cast<double>(worst) / 1000.0;
  state.counters["holds_per_run"] = static_cast<double>(holds);
  // 0: the call-data list, 1: the invoke time-outs, then the stations' checks and retries.
  // Summed over the runs; on a quiet machine 0.
  state.counters["holds_over_500us"] = static_cast<double>(over);
  state.counters["longest_hold"] = static_cast<double>(longest);
}
BENCHMARK(BM_GarbageCollection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace revi3de
