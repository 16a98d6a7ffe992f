// Latency the link adds on loopback, against the simulated PBX: from the PBX writing a block to
// the Receive event on the sink thread, and from a send request to the block arriving at the
// PBX, each beside the same path with a plain blocking socket against the same simulated PBX,
// and beside bare socket pairs. Each reports the median and the 90th percentile of its
// iterations and the thread sleeps (wake-ups) per message. And the pacing cap: with every block
// confirmed at once, exactly the budget leaves within a second. And throughput: a flood of small
// blocks from the simulated PBX to the sink, beside a plain reader of the same stream in the
// same run, with the link's receive limit and without it. And a client that does not keep up: a
// flood of 2,000,000 numbered blocks into a sink that takes 5 microseconds a message, every
// message checked to arrive in order, with the process's resident memory sampled meanwhile.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Asn1/asn1_impl.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Voluntary context switches of every thread of the process so far: each is one sleep, so the
// difference over a run counts the thread wake-ups a message costs, whatever the machine's load.
long long ProcessSleeps() {
  long long total = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char path[300];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/status", entry->d_name);
    if (FILE* f = std::fopen(path, "r")) {
      char line[128];
      while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) total += std::atoll(line + 24);
      }
      std::fclose(f);
    }
  }
  ::closedir(dir);
  return total;
}

// Per-iteration times: the benchmark's own figure is their mean, which a few descheduled
// iterations dominate; the median and the 90th percentile say what the path costs.
class Samples {
 public:
  explicit Samples(size_t n) : sleeps_(ProcessSleeps()) { ns_.reserve(n); }
  void Add(benchmark::State& state, Clock::duration d) {
    const double ns =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    ns_.push_back(ns);
    state.SetIterationTime(ns / 1e9);
  }
  void Report(benchmark::State& state) {
    if (ns_.empty()) return;
    std::sort(ns_.begin(), ns_.end());
    state.counters["median_us"] = ns_[ns_.size() / 2] / 1000.0;
    state.counters["p90_us"] = ns_[ns_.size() * 9 / 10] / 1000.0;
    state.counters["sleeps_per_msg"] =
        static_cast<double>(ProcessSleeps() - sleeps_) / static_cast<double>(ns_.size());
  }

 private:
  long long sleeps_;
  std::vector<double> ns_;
};

class BenchCore : public CCstaAsn1Impl {
 public:
  ~BenchCore() override { CloseConnection(); }
  void FireConnect() override { connected = true; }
  void FireDisconnect(DWORD) override { connected = false; }
  void FireSend(HRESULT, DWORD) override { ++sent; }
  void FireReceive(HRESULT, const BYTE* data, LONG length) override {
    if (work_ns > 0) {
      // A sink that takes its time over each message and checks that each is the next one.
      const auto until = Clock::now() + std::chrono::nanoseconds(work_ns);
      if (length >= 4) {
        const uint32_t number = static_cast<uint32_t>(data[length - 4]) << 24 |
                                static_cast<uint32_t>(data[length - 3]) << 16 |
                                static_cast<uint32_t>(data[length - 2]) << 8 | data[length - 1];
        if (number != next_number) out_of_order.fetch_add(1, std::memory_order_relaxed);
        next_number = number + 1;
      }
      while (Clock::now() < until) {
      }
    }
    // A sink that only counts; the time is taken for the message that was waited for.
    const int n = received.load(std::memory_order_relaxed) + 1;
    if (n >= stamp_from) received_ns = Clock::now().time_since_epoch().count();
    received.store(n, std::memory_order_release);
  }
  void FirePhase2Login(const char*, const char*, double, double) override {}
  void FireError(HRESULT) override {}
  void FireRawTxBuffer(const BYTE*, LONG) override {}
  void FireRawRxBuffer(const BYTE*, LONG) override {}
  void PumpOnce() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  Clock::time_point ReceivedAt() const {
    return Clock::time_point(Clock::duration(received_ns.load()));
  }
  std::atomic<bool> connected{false};
  std::atomic<int> sent{0};
  std::atomic<int> received{0};
  std::atomic<int64_t> received_ns{0};
  std::atomic<int> stamp_from{0};  // set before a flood: only its last message is timed
  int64_t work_ns = 0;             // the time the sink takes per message
  uint32_t next_number = 0;        // the number the next message of a numbered flood carries
  std::atomic<long> out_of_order{0};
};

// The simulated PBX and a core connected to it. The sink is the benchmark's thread, which polls
// its queue, or a thread of its own that sleeps in its message loop as a client's does.
struct Setup {
  pbxsim::PbxSimulator sim;
  BenchCore core;
  std::shared_ptr<pbxsim::SimConnection> peer;
  std::atomic<int64_t> arrived_ns{0};
  std::thread sink;
  std::atomic<DWORD> sink_thread{0};

  ~Setup() {
    if (sink.joinable()) {
      PostThreadMessageA(sink_thread, WM_QUIT, 0, 0);
      sink.join();
    }
  }
  bool Open(bool sleeping_sink = false) {
    sim.SetMessageObserver(
        [this](const pbxsim::Bytes&) { arrived_ns = Clock::now().time_since_epoch().count(); });
    if (!sim.Start()) return false;
    if (sleeping_sink) {
      std::atomic<int> created{0};
      sink = std::thread([this, &created] {
        const bool ok = core.CreateWindow();
        sink_thread = GetCurrentThreadId();
        created = ok ? 1 : -1;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
        core.DestroyWindowLocked();
      });
      while (created == 0) std::this_thread::yield();
      if (created < 0) return false;
    } else if (!core.CreateWindow()) {
      return false;
    }
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
    if (!core.ConnectTcp(sim.Port(), "127.0.0.1")) return false;
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!core.connected && Clock::now() < limit) Pump();
    peer = sim.WaitForConnection(0, pbxsim::Millis(10000));
    return core.connected && peer;
  }
  void Pump() {
    if (!sink.joinable()) core.PumpOnce();
  }
};

const pbxsim::Bytes kMessage = {0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x02,
                                0x00, 0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02};

void LinkReceive(benchmark::State& state, bool sleeping_sink) {
  Setup s;
  if (!s.Open(sleeping_sink)) {
    state.SkipWithError("no connection");
    return;
  }
  Samples samples(state.max_iterations);
  for (auto _ : state) {
    const int before = s.core.received;
    const auto start = Clock::now();
    s.peer->SendMessage(kMessage);
    while (s.core.received == before) s.Pump();
    samples.Add(state, s.core.ReceivedAt() - start);
  }
  samples.Report(state);
}

void BM_LinkReceive(benchmark::State& state) { LinkReceive(state, false); }
BENCHMARK(BM_LinkReceive)->UseManualTime()->Iterations(2000);

// With the sink asleep the event costs one wake-up more than the plain pair: the sink's.
void BM_LinkReceiveSleepingSink(benchmark::State& state) { LinkReceive(state, true); }
BENCHMARK(BM_LinkReceiveSleepingSink)->UseManualTime()->Iterations(2000);

void BM_LinkSend(benchmark::State& state) {
  Setup s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  Samples samples(state.max_iterations);
  for (auto _ : state) {
    s.arrived_ns = 0;
    const auto start = Clock::now();
    s.core.SendData(kMessage.data(), static_cast<LONG>(kMessage.size()), 1);
    while (s.arrived_ns == 0) {
    }
    samples.Add(state, Clock::time_point(Clock::duration(s.arrived_ns.load())) - start);
    const int before = s.core.sent;
    while (s.core.sent == before) s.Pump();  // confirmed before the next one
  }
  samples.Report(state);
}
BENCHMARK(BM_LinkSend)->UseManualTime()->Iterations(2000);

// The same block over a plain socket pair: one thread writes, the other, blocked in read,
// reads it whole. Over a local stream pair and over TCP on loopback like the link.
bool TcpPair(int fds[2]) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return false;
  }
  fds[0] = ::socket(AF_INET, SOCK_STREAM, 0);
  const bool ok = fds[0] >= 0 &&
                  ::connect(fds[0], reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  (fds[1] = ::accept(listener, nullptr, nullptr)) >= 0;
  ::close(listener);
  return ok;
}

void PlainPair(benchmark::State& state, bool tcp) {
  int fds[2] = {-1, -1};
  if (tcp ? !TcpPair(fds) : ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socket pair");
    return;
  }
  const pbxsim::Bytes block = pbxsim::SingleBlock(kMessage);
  std::atomic<int64_t> got_ns{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    uint8_t buffer[64];
    while (!stop) {
      size_t have = 0;
      while (have < block.size()) {
        const ssize_t n = ::read(fds[1], buffer + have, block.size() - have);
        if (n <= 0) return;
        have += static_cast<size_t>(n);
      }
      got_ns = Clock::now().time_since_epoch().count();
    }
  });
  Samples samples(state.max_iterations);
  for (auto _ : state) {
    got_ns = 0;
    const auto start = Clock::now();
    [[maybe_unused]] ssize_t n = ::write(fds[0], block.data(), block.size());
    while (got_ns == 0) {
    }
    samples.Add(state, Clock::time_point(Clock::duration(got_ns.load())) - start);
  }
  samples.Report(state);
  stop = true;
  ::close(fds[0]);
  reader.join();
  ::close(fds[1]);
}

void BM_PlainSocketPair(benchmark::State& state) { PlainPair(state, false); }
BENCHMARK(BM_PlainSocketPair)->UseManualTime()->Iterations(2000);

void BM_PlainTcpPair(benchmark::State& state) { PlainPair(state, true); }
BENCHMARK(BM_PlainTcpPair)->UseManualTime()->Iterations(2000);

// The link's own paths again, with a plain blocking socket in place of the link: the same
// simulated PBX writes and reads on the other side, so what the link adds is the difference.
struct PlainToSimulator {
  pbxsim::PbxSimulator sim;
  std::shared_ptr<pbxsim::SimConnection> peer;
  std::atomic<int64_t> arrived_ns{0};
  int fd = -1;
  bool Open() {
    sim.SetMessageObserver(
        [this](const pbxsim::Bytes&) { arrived_ns = Clock::now().time_since_epoch().count(); });
    if (!sim.Start()) return false;
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(sim.Port());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    peer = sim.WaitForConnection(0, pbxsim::Millis(10000));
    return peer != nullptr;
  }
  ~PlainToSimulator() {
    if (fd >= 0) ::close(fd);
  }
};

void BM_PlainReceiveFromSimulator(benchmark::State& state) {
  PlainToSimulator s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  const size_t block = pbxsim::SingleBlock(kMessage).size();
  std::atomic<int64_t> got_ns{0};
  std::thread reader([&] {
    uint8_t buffer[64];
    for (;;) {
      size_t have = 0;
      while (have < block) {
        const ssize_t n = ::read(s.fd, buffer + have, block - have);
        if (n <= 0) return;
        have += static_cast<size_t>(n);
      }
      got_ns = Clock::now().time_since_epoch().count();
    }
  });
  Samples samples(state.max_iterations);
  for (auto _ : state) {
    got_ns = 0;
    const auto start = Clock::now();
    s.peer->SendMessage(kMessage);
    while (got_ns == 0) {
    }
    samples.Add(state, Clock::time_point(Clock::duration(got_ns.load())) - start);
  }
  samples.Report(state);
  ::shutdown(s.fd, SHUT_RDWR);
  reader.join();
}
BENCHMARK(BM_PlainReceiveFromSimulator)->UseManualTime()->Iterations(2000);

void BM_PlainSendToSimulator(benchmark::State& state) {
  PlainToSimulator s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  const pbxsim::Bytes block = pbxsim::SingleBlock(kMessage);
  Samples samples(state.max_iterations);
  for (auto _ : state) {
    s.arrived_ns = 0;
    const auto start = Clock::now();
    [[maybe_unused]] ssize_t n = ::write(s.fd, block.data(), block.size());
    while (s.arrived_ns == 0) {
    }
    samples.Add(state, Clock::time_point(Clock::duration(s.arrived_ns.load())) - start);
  }
  samples.Report(state);
}
BENCHMARK(BM_PlainSendToSimulator)->UseManualTime()->Iterations(2000);

// ---------------------------------------------------------------------------------------------
// Flood: the simulated PBX writes 200,000 small event blocks as fast as the line takes them.

constexpr int kFloodMessages = 200000;

pbxsim::Bytes FloodStream() {
  pbxsim::Bytes stream;
  const pbxsim::Bytes block = pbxsim::SingleBlock(kMessage);
  stream.reserve(block.size() * kFloodMessages);
  for (int i = 0; i < kFloodMessages; ++i) stream.insert(stream.end(), block.begin(), block.end());
  return stream;
}

double PerSecond(int messages, Clock::duration d) {
  const double s = std::chrono::duration<double>(d).count();
  return s > 0 ? messages / s : 0;
}

// A plain reader of the same stream: a blocking socket read 64 KiB at a time, every whole block
// cut out and counted; what any reader needs to do with the stream, and nothing more.
double PlainFlood(const pbxsim::Bytes& stream) {
  PlainToSimulator s;
  if (!s.Open()) return 0;
  Clock::time_point last;
  int counted = 0;
  std::thread reader([&] {
    std::vector<uint8_t> buffer(65536);
    size_t have = 0;
    while (counted < kFloodMessages) {
      const ssize_t n = ::read(s.fd, buffer.data() + have, buffer.size() - have);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      size_t pos = 0;
      while (have - pos >= 3) {
        const uint8_t b1 = buffer[pos + 1];
        const size_t length = 3 + buffer[pos + 2] + ((b1 & 0x80) ? (b1 & 0x7Fu) * 256u : 0u);
        if (have - pos < length) break;
        ++counted;
        pos += length;
      }
      std::memmove(buffer.data(), buffer.data() + pos, have - pos);
      have -= pos;
    }
    last = Clock::now();
  });
  const auto start = Clock::now();
  s.peer->SendRaw(stream);
  reader.join();
  return counted == kFloodMessages ? PerSecond(counted, last - start) : 0;
}

// The link: the same stream through the worker, the Phase 3 layer and the core to a sink that
// sleeps in its message loop as a client's does.
double LinkFlood(const pbxsim::Bytes& stream, double* sleeps_per_msg, int64_t receive_limit) {
  Setup s;
  s.core.SetReceiveLimit(receive_limit);
  if (!s.Open(true)) return 0;
  const int before = s.core.received;
  s.core.stamp_from = before + kFloodMessages;
  const long long sleeps = ProcessSleeps();
  const auto start = Clock::now();
  s.peer->SendRaw(stream);
  const auto limit = Clock::now() + std::chrono::seconds(60);
  while (s.core.received - before < kFloodMessages && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (s.core.received - before < kFloodMessages) return 0;
  *sleeps_per_msg = static_cast<double>(ProcessSleeps() - sleeps) / kFloodMessages;
  return PerSecond(kFloodMessages, s.core.ReceivedAt() - start);
}

// Goal: at least 1,000,000 messages a second at the sink, and at least a tenth of the plain
// reader's rate on the same machine in the same run. The link with its default receive limit
// keeps at least 90 % of its rate without a limit (limited_to_unlimited), measured side by side.
void BM_FloodToSink(benchmark::State& state) {
  const pbxsim::Bytes stream = FloodStream();
  double best_link = 0, best_unlimited = 0, best_plain = 0, sleeps = 0;
  for (auto _ : state) {
    const double plain = PlainFlood(stream);
    double link_sleeps = 0, unlimited_sleeps = 0;
    const double link = LinkFlood(stream, &link_sleeps, CSTA_DEFAULT_RECEIVE_LIMIT);
    const double unlimited = LinkFlood(stream, &unlimited_sleeps, 0);
    if (link == 0 || unlimited == 0 || plain == 0) {
      state.SkipWithError("flood not delivered");
      return;
    }
    if (link > best_link) {
      best_link = link;
      sleeps = link_sleeps;
    }
    best_unlimited = std::max(best_unlimited, unlimited);
    best_plain = std::max(best_plain, plain);
  }
  state.counters["link_msgs_per_s"] = best_link;
  state.counters["unlimited_link_msgs_per_s"] = best_unlimited;
  state.counters["limited_to_unlimited"] = best_link / best_unlimited;
  state.counters["plain_msgs_per_s"] = best_plain;
  state.counters["link_to_plain"] = best_link / best_plain;
  state.counters["sleeps_per_msg"] = sleeps;
}
BENCHMARK(BM_FloodToSink)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// A client that does not keep up: 2,000,000 numbered blocks written as fast as the line takes
// them, into a sink that spends 5 microseconds on each. With the receive limit (argument 1) the
// link holds the PBX back and the process stays small; without it (argument 0) everything the
// line brings waits in the link. Goal with the limit: every message in order, and the resident
// memory of the process below 64 MB throughout.

constexpr int kSlowFloodMessages = 2000000;
constexpr int kSlowFloodPiece = 20000;  // messages per write of the PBX

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_FloodToSlowSink(benchmark::State& state) {
  const bool limited = state.range(0) != 0;
  for (auto _ : state) {
    Setup s;
    s.core.SetReceiveLimit(limited ? CSTA_DEFAULT_RECEIVE_LIMIT : 0);
    s.core.work_ns = 5000;
    if (!s.Open(true)) {
      state.SkipWithError("no connection");
      return;
    }
    const long before_kib = ResidentKiB();
    long peak_kib = before_kib;
    const auto start = Clock::now();
    // The PBX writes the flood piece by piece, each write waiting while the line is full, so
    // the stream itself never lies whole in memory.
    std::thread pbx([&] {
      pbxsim::Bytes piece;
      for (int first = 0; first < kSlowFloodMessages; first += kSlowFloodPiece) {
        piece.clear();
        for (int i = first; i < first + kSlowFloodPiece; ++i) {
          pbxsim::Bytes message = kMessage;
          for (int shift : {24, 16, 8, 0}) message.push_back(static_cast<uint8_t>(i >> shift));
          const pbxsim::Bytes block = pbxsim::SingleBlock(message);
          piece.insert(piece.end(), block.begin(), block.end());
        }
        if (!s.peer->SendRaw(piece)) return;
      }
    });
    const auto limit = Clock::now() + std::chrono::seconds(120);
    while (s.core.received < kSlowFloodMessages && Clock::now() < limit) {
      peak_kib = std::max(peak_kib, ResidentKiB());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto elapsed = Clock::now() - start;
    pbx.join();
    if (s.core.received < kSlowFloodMessages) {
      state.SkipWithError("slow flood not delivered");
      return;
    }
    state.counters["messages"] = s.core.received.load();
    state.counters["out_of_order"] = static_cast<double>(s.core.out_of_order.load());
    state.counters["peak_rss_mb"] = peak_kib / 1024.0;
    state.counters["rss_growth_mb"] = (peak_kib - before_kib) / 1024.0;
    state.counters["msgs_per_s"] = PerSecond(kSlowFloodMessages, elapsed);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
}
BENCHMARK(BM_FloodToSlowSink)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Blocks handed to the link within one second at the default interval of 100 ms: the budget
// is 10, and the counter must show exactly that.
void BM_PacingCap(benchmark::State& state) {
  Setup s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  s.core.SetTransmissionInterval(100);
  for (auto _ : state) {
    // Count within one tick-count second, from its start to its end.
    const DWORD first = GetTickCount() / 1000;
    while (GetTickCount() / 1000 == first) s.core.PumpOnce();
    const DWORD second = GetTickCount() / 1000;
    for (int i = 0; i < 40; ++i)
      s.core.SendData(kMessage.data(), static_cast<LONG>(kMessage.size()), 1);
    const int before = s.core.sent;
    while (GetTickCount() / 1000 == second) s.core.PumpOnce();
    state.counters["sent_in_one_second"] = s.core.sent - before;
    state.counters["budget"] = 10;
    s.core.CloseConnection();
  }
}
BENCHMARK(BM_PacingCap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
