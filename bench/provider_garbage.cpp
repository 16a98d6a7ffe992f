// One run of the provider's garbage collection with 5000 open lines of 10 calls each and 20000
// call-data entries, where nothing has timed out: every line is busy, so each gets its snapshot
// (sent to a link that takes it at once). BM_GarbageCollection times the runs alone;
// BM_GarbageCollectionHolds measures every hold of the engine lock the runs take, whose longest
// bounds how long a TSPI export waits for the collection (its clock reads make those runs
// slower).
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

// The holds of one run, by the time that passed and by the collecting thread's processor time.
struct Holds {
  std::uint64_t count = 0;
  std::uint64_t maxElapsed = 0;
  std::uint64_t maxCpu = 0;
  std::uint64_t overElapsed = 0;  // holds above 500 microseconds
  std::uint64_t overCpu = 0;
  std::uint64_t maxCpuOf[4] = {};  // by GarbageHold
};
Holds g_run;

void NoteHold(GarbageHold step, std::uint64_t elapsed, std::uint64_t cpu) {
  if (elapsed > 500'000) ++g_run.overElapsed;
  if (cpu > 500'000) ++g_run.overCpu;
  g_run.maxElapsed = std::max(g_run.maxElapsed, elapsed);
  std::uint64_t& ofPart = g_run.maxCpuOf[static_cast<int>(step)];
  ofPart = std::max(ofPart, cpu);
  g_run.maxCpu = std::max(g_run.maxCpu, cpu);
  ++g_run.count;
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
  for (auto _ : state) {
    state.PauseTiming();
    Provider::Refresh();
    state.ResumeTiming();
    GarbageCollection();
  }
  if (globalcall_clist_all_nodes.size() != kCallData) state.SkipWithError("call data freed");
}
BENCHMARK(BM_GarbageCollection)->Unit(benchmark::kMillisecond);

void BM_GarbageCollectionHolds(benchmark::State& state) {
  Provider p;
  // A first run touches the lines' fresh memory, which the kernel maps (and zeroes) then, in
  // whichever hold comes to it first; a running provider's collection meets no such memory.
  Provider::Refresh();
  GarbageCollection();
  SetGarbageLockHoldObserver(&NoteHold);
  Holds worst;
  for (auto _ : state) {
    state.PauseTiming();
    Provider::Refresh();
    g_run = Holds{};
    state.ResumeTiming();
    GarbageCollection();
    state.PauseTiming();
    worst.count = g_run.count;
    worst.maxElapsed = std::max(worst.maxElapsed, g_run.maxElapsed);
    worst.maxCpu = std::max(worst.maxCpu, g_run.maxCpu);
    for (int i = 0; i < 4; ++i) worst.maxCpuOf[i] = std::max(worst.maxCpuOf[i], g_run.maxCpuOf[i]);
    worst.overElapsed += g_run.overElapsed;
    worst.overCpu += g_run.overCpu;
    if (globalcall_clist_all_nodes.size() != kCallData) state.SkipWithError("call data freed");
    state.ResumeTiming();
  }
  SetGarbageLockHoldObserver(nullptr);
  state.counters["holds_per_run"] = static_cast<double>(worst.count);
  // The longest hold of all runs by processor time (goal: under 500 us), the longest of each
  // step, and how many holds of all runs took above 500 us of it.
  state.counters["max_hold_cpu_us"] = static_cast<double>(worst.maxCpu) / 1000.0;
  state.counters["cpu_us_calldata"] = static_cast<double>(worst.maxCpuOf[0]) / 1000.0;
  state.counters["cpu_us_invokes"] = static_cast<double>(worst.maxCpuOf[1]) / 1000.0;
  state.counters["cpu_us_callslots"] = static_cast<double>(worst.maxCpuOf[2]) / 1000.0;
  state.counters["cpu_us_phones"] = static_cast<double>(worst.maxCpuOf[3]) / 1000.0;
  state.counters["holds_over_500us_cpu"] = static_cast<double>(worst.overCpu);
  // The same by the time that passed, which on a loaded machine includes the time the thread
  // waited for a processor while it held the lock.
  state.counters["max_hold_us"] = static_cast<double>(worst.maxElapsed) / 1000.0;
  state.counters["holds_over_500us"] = static_cast<double>(worst.overElapsed);
}
BENCHMARK(BM_GarbageCollectionHolds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace revi3de
