// The cost of one event-log record: ReportEventA on an open source, with and without the
// process user's identifier, and with a message table entry or without one. Every record is
// formatted, appended to the source's log file under a scratch state root and copied to syslog.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/accounts.h"
#include "platform/event_log.h"
#include "platform/state_root.h"

namespace {

constexpr DWORD kKnownEvent = 0xC0000064;
const platform::MessageTableEntry kMessages[] = {
    {kKnownEvent, "Line %1 is out of service.%n"},
    {3, "Line"},
};

class ScratchRoot {
 public:
  ScratchRoot() {
    path_ = std::filesystem::temp_directory_path() /
            ("zudazad-bench-eventlog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    setenv("ZUDAZAD_ROOT", path_.c_str(), 1);
  }
  ~ScratchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

std::vector<BYTE> ProcessUserSid() {
  char user[256];
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) return {};
  DWORD sid_size = 0;
  DWORD domain_size = 0;
  SID_NAME_USE use = SidTypeUnknown;
  LookupAccountNameA(nullptr, user, nullptr, &sid_size, nullptr, &domain_size, &use);
  std::vector<BYTE> sid(sid_size);
  std::string domain(domain_size + 1, '\0');
  if (sid_size == 0 ||
      !LookupAccountNameA(nullptr, user, sid.data(), &sid_size, domain.data(), &domain_size, &use))
    return {};
  return sid;
}

void BM_ReportEvent(benchmark::State& state) {
  ScratchRoot root;
  const bool with_user = state.range(0) != 0;
  const bool known = state.range(1) != 0;
  platform::RegisterMessageTable("BenchSource", kMessages);
  HANDLE log = RegisterEventSourceA(nullptr, "BenchSource");
  std::vector<BYTE> sid = with_user ? ProcessUserSid() : std::vector<BYTE>{};
  LPCSTR strings[1] = {"Line 4711 (Ext. 4711)"};
  const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    BOOL ok = ReportEventA(log, EVENTLOG_WARNING_TYPE, 3, known ? kKnownEvent : 0x40000777,
                           sid.empty() ? nullptr : sid.data(), 1, sizeof data, strings,
                           const_cast<BYTE*>(data));
    benchmark::DoNotOptimize(ok);
  }
  DeregisterEventSource(log);
}
BENCHMARK(BM_ReportEvent)->ArgNames({"user", "known"})->Args({0, 1})->Args({1, 1})->Args({1, 0});

// What a writer of the system pays per record: register the source, look up the process user's
// identifier, report, deregister.
void BM_ReportEventAsWriters(benchmark::State& state) {
  ScratchRoot root;
  platform::RegisterMessageTable("BenchSource", kMessages);
  LPCSTR strings[1] = {"Line 4711 (Ext. 4711)"};
  for (auto _ : state) {
    HANDLE log = RegisterEventSourceA(nullptr, "BenchSource");
    std::vector<BYTE> sid = ProcessUserSid();
    BOOL ok = ReportEventA(log, EVENTLOG_WARNING_TYPE, 3, kKnownEvent,
                           sid.empty() ? nullptr : sid.data(), 1, 0, strings, nullptr);
    DeregisterEventSource(log);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ReportEventAsWriters);

}  // namespace
