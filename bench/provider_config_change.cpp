// A changed configuration applied to a provider running 5000 stations. "Identical" evaluates a
// block equal to the running configuration; "HundredChanges" one with 60 renamed stations, 20
// removed and 20 new ones (the running table is put back between iterations, untimed). The goal
// is under 50 ms per evaluation in Release. Meanwhile a second thread takes the engine lock over
// and over, spinning for it; max_lock_wait_us is the longest it waited, which bounds how long the
// evaluation held the lock at a time (goal: under 1 ms); lock_waits_over_1ms counts the waits
// above 1 ms among lock_waits (on a loaded machine a preempted holder makes a few).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/config_change.h"
#include "TSP/Revi_3de/tspi/tests/startup_services_stub.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"

namespace revi3de {
namespace {

void Ignore(HTAPILINE, HTAPICALL, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}
void IgnorePhone(HTAPIPHONE, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// The station table's part that an evaluation changes.
struct Snapshot {
  ZEVO_CFG_t config;
  DWORD line[MAX_STATIONS];
  DWORD phone[MAX_STATIONS];
  DWORD switches[MAX_STATIONS];
  DWORD stn[MAX_STATIONS];
  DWORD flags[MAX_STATIONS];
  char groups[MAX_STATIONS][13];
  void Take() {
    config = dadi32Config;
    std::memcpy(line, provider.adwDeviceIDLine, sizeof line);
    std::memcpy(phone, provider.adwDeviceIDPhone, sizeof phone);
    std::memcpy(switches, provider.adwSwitchID, sizeof switches);
    std::memcpy(stn, provider.anStn, sizeof stn);
    std::memcpy(flags, provider.adwStationFlags, sizeof flags);
    std::memcpy(groups, provider.aszGroupCallNumber, sizeof groups);
  }
  void Restore() const {
    dadi32Config = config;
    std::memcpy(provider.adwDeviceIDLine, line, sizeof line);
    std::memcpy(provider.adwDeviceIDPhone, phone, sizeof phone);
    std::memcpy(provider.adwSwitchID, switches, sizeof switches);
    std::memcpy(provider.anStn, stn, sizeof stn);
    std::memcpy(provider.adwStationFlags, flags, sizeof flags);
    std::memcpy(provider.aszGroupCallNumber, groups, sizeof groups);
  }
};

// 4980 stations running, so that there is room for the 20 new ones.
void RunStations() {
  static testing::StubStartupServices lookups;
  SetStartupServices(&lookups);
  SetTraceSwitch(false);
  ProviderStartup().lpfnLineCreateProc = &Ignore;
  ProviderStartup().lpfnPhoneCreateProc = &IgnorePhone;
  std::memset(&dadi32Config, 0, sizeof dadi32Config);
  dadi32Config.dwSystem = 3;
  dadi32Config.dwNumStations = 4980;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    const bool used = i < 4980;
    if (used) {
      std::snprintf(dadi32Config.szStationID[i], 13, "%lu", 10000ul + i);
      std::snprintf(dadi32Config.szStationName[i], 41, "Station %lu", static_cast<unsigned long>(i));
    }
    provider.adwDeviceIDLine[i] = used ? i : DEVICEID_NONE;
    provider.adwDeviceIDPhone[i] = used ? i : DEVICEID_NONE;
    provider.adwSwitchID[i] = used ? 0 : DEVICEID_NONE;
    provider.anStn[i] = used ? i : MAX_STATIONS;
    provider.adwStationFlags[i] = 0;
    provider.aszGroupCallNumber[i][0] = '\0';
  }
}

// Another thread that takes the engine lock over and over and keeps its longest wait.
class LockProbe {
 public:
  LockProbe() : thread_([this] { Run(); }) {}
  ~LockProbe() {
    stop_.store(true);
    thread_.join();
  }
  double MaxWaitMicroseconds() const { return max_.load() / 1000.0; }
  // How many of the probe's waits there were, and how many of them took more than 1 ms.
  double Waits() const { return static_cast<double>(waits_.load()); }
  double WaitsOverOneMs() const { return static_cast<double>(over_.load()); }
  // Around work of the benchmark itself under the lock, which is not measured.
  void BeginUntimed() { generation_.fetch_add(1); }
  void EndUntimed() { generation_.fetch_add(1); }

 private:
  // Spins on the lock without sleeping, so that it takes the lock in the gaps between the
  // evaluation's holds; a sleeping waiter would measure how late the system woke it instead.
  void Run() {
    while (!stop_.load()) {
      const long before = generation_.load();
      const auto start = std::chrono::steady_clock::now();
      while (!TryEnterCriticalSection(&CRITICALSECTIONFORALLTSPIAPI)) {
        if (stop_.load()) return;
      }
      const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
      const bool timed = before % 2 == 0 && generation_.load() == before;
      if (timed && waited > max_.load()) max_.store(waited);
      if (timed) waits_.fetch_add(1);
      if (timed && waited > 1000000) over_.fetch_add(1);
      LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<long long> max_{0};
  std::atomic<long> generation_{0};
  std::atomic<long> waits_{0};
  std::atomic<long> over_{0};
  std::thread thread_;
};

void BM_Identical(benchmark::State& state) {
  RunStations();
  auto block = std::make_unique<ZEVO_CFG_t>(dadi32Config);
  LockProbe probe;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
  }
  state.counters["max_lock_wait_us"] = probe.MaxWaitMicroseconds();
  state.counters["lock_waits"] = probe.Waits();
  state.counters["lock_waits_over_1ms"] = probe.WaitsOverOneMs();
}
BENCHMARK(BM_Identical)->Unit(benchmark::kMillisecond);

void BM_HundredChanges(benchmark::State& state) {
  RunStations();
  auto block = std::make_unique<ZEVO_CFG_t>(dadi32Config);
  for (DWORD i = 0; i < 60; ++i) std::strcat(block->szStationName[i * 80], " (new)");
  // 20 stations removed: the block's last 20 stations are left out, 20 others come instead.
  for (DWORD k = 0; k < 20; ++k) {
    std::snprintf(block->szStationID[4960 + k], 13, "%lu", 90000ul + k);
    std::strcpy(block->szStationName[4960 + k], "New station");
  }
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->Take();
  LockProbe probe;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateChangedConfiguration(block.get(), kChangeFromStore));
    state.PauseTiming();
    probe.BeginUntimed();
    {
      EngineLock lock;
      snapshot->Restore();
    }
    probe.EndUntimed();
    state.ResumeTiming();
  }
  state.counters["max_lock_wait_us"] = probe.MaxWaitMicroseconds();
  state.counters["lock_waits"] = probe.Waits();
  state.counters["lock_waits_over_1ms"] = probe.WaitsOverOneMs();
}
BENCHMARK(BM_HundredChanges)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace revi3de
