// Latency the link adds on loopback, against the simulated PBX: from the PBX writing a block to
// the Receive event on the sink thread, and from a send request to the block arriving at the
// PBX, each beside the same path over a plain socket pair. And the pacing cap: with every block
// confirmed at once, exactly the budget leaves within a second.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Asn1/asn1_impl.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchCore : public CCstaAsn1Impl {
 public:
  ~BenchCore() override { CloseConnection(); }
  void FireConnect() override { connected = true; }
  void FireDisconnect(DWORD) override { connected = false; }
  void FireSend(HRESULT, DWORD) override { ++sent; }
  void FireReceive(HRESULT, const BYTE*, LONG) override {
    received_at = Clock::now();
    ++received;
  }
  void FirePhase2Login(const char*, const char*, double, double) override {}
  void FireError(HRESULT) override {}
  void FireRawTxBuffer(const BYTE*, LONG) override {}
  void FireRawRxBuffer(const BYTE*, LONG) override {}
  void PumpOnce() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  bool connected = false;
  int sent = 0;
  int received = 0;
  Clock::time_point received_at;
};

struct Setup {
  pbxsim::PbxSimulator sim;
  BenchCore core;
  std::shared_ptr<pbxsim::SimConnection> peer;
  std::atomic<int64_t> arrived_ns{0};
  bool Open() {
    sim.SetMessageObserver([this](const pbxsim::Bytes&) {
      arrived_ns = Clock::now().time_since_epoch().count();
    });
    if (!sim.Start() || !core.CreateWindow()) return false;
    core.SetOutputQueueSize(-1);
    core.SetTransmissionInterval(0);
    if (!core.ConnectTcp(sim.Port(), "127.0.0.1")) return false;
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!core.connected && Clock::now() < limit) core.PumpOnce();
    peer = sim.WaitForConnection(0, pbxsim::Millis(10000));
    return core.connected && peer;
  }
};

const pbxsim::Bytes kMessage = {0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00,
                                0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02};

void BM_LinkReceive(benchmark::State& state) {
  Setup s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const int before = s.core.received;
    const auto start = Clock::now();
    s.peer->SendMessage(kMessage);
    while (s.core.received == before) s.core.PumpOnce();
    state.SetIterationTime(std::chrono::duration<double>(s.core.received_at - start).count());
  }
}
BENCHMARK(BM_LinkReceive)->UseManualTime()->Iterations(2000);

void BM_LinkSend(benchmark::State& state) {
  Setup s;
  if (!s.Open()) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    s.arrived_ns = 0;
    const auto start = Clock::now();
    s.core.SendData(kMessage.data(), static_cast<LONG>(kMessage.size()), 1);
    while (s.arrived_ns == 0) {
    }
    const auto arrived = Clock::time_point(Clock::duration(s.arrived_ns.load()));
    state.SetIterationTime(std::chrono::duration<double>(arrived - start).count());
    const int before = s.core.sent;
    while (s.core.sent == before) s.core.PumpOnce();  // confirmed before the next one
  }
}
BENCHMARK(BM_LinkSend)->UseManualTime()->Iterations(2000);

// The same block over a plain socket pair: one thread writes, the other reads it whole.
void BM_PlainSocketPair(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair");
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
  for (auto _ : state) {
    got_ns = 0;
    const auto start = Clock::now();
    [[maybe_unused]] ssize_t n = ::write(fds[0], block.data(), block.size());
    while (got_ns == 0) {
    }
    const auto got = Clock::time_point(Clock::duration(got_ns.load()));
    state.SetIterationTime(std::chrono::duration<double>(got - start).count());
  }
  stop = true;
  ::close(fds[0]);
  reader.join();
  ::close(fds[1]);
}
BENCHMARK(BM_PlainSocketPair)->UseManualTime()->Iterations(2000);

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
    for (int i = 0; i < 40; ++i) s.core.SendData(kMessage.data(), static_cast<LONG>(kMessage.size()), 1);
    const int before = s.core.sent;
    while (GetTickCount() / 1000 == second) s.core.PumpOnce();
    state.counters["sent_in_one_second"] = s.core.sent - before;
    state.counters["budget"] = 10;
    s.core.CloseConnection();
  }
}
BENCHMARK(BM_PacingCap)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
