#pragma once
// What the tests of the provider in the TAPI host against the simulated PBX share: the message
// texts they build, the answer to the association, the invoke ID of what the PBX received, a
// wait for a condition and the record of the messages the PBX received.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace tapihost_test {

using pbxsim::Bytes;

inline Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The PBX's answer to an AARQ: the AARE that accepts it, then the system status "normal".
inline std::vector<Bytes> AssociationAccepted() {
  return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))), pbxsim::SystemStatusInvoke(2, 1)};
}

// The invoke ID of a received invoke; -1 for any other message.
inline int32_t InvokeIdOf(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return -1;
  const CSTA3V6::ROSEapdus* rose = msg.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  return invoke != nullptr ? static_cast<int32_t>(invoke->invokeID) : -1;
}

// Waits up to ten seconds for done().
template <class Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The messages the PBX received, in order.
class Received {
 public:
  void Note(const Bytes& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  std::vector<Bytes> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<pbxsim::InvokeHeader> Invokes() const {
    std::vector<pbxsim::InvokeHeader> out;
    for (const Bytes& m : Messages()) {
      if (auto invoke = pbxsim::ParseInvoke(m)) out.push_back(*invoke);
    }
    return out;
  }
  std::vector<int32_t> Operations() const {
    std::vector<int32_t> out;
    for (const auto& invoke : Invokes()) out.push_back(invoke.operation);
    return out;
  }
  int Count(int32_t operation) const {
    int n = 0;
    for (int32_t op : Operations()) n += op == operation;
    return n;
  }
  // Waits until `count` invokes of the operation arrived.
  bool WaitFor(int32_t operation, int count = 1) const {
    return WaitUntil([&] { return Count(operation) >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Bytes> messages_;
};

// The injected clock keeps pace with real time, so that the waits, pauses and timers of the
// provider and of its link run as they would; the test moves it on further to let time pass.
class PacedClock {
 public:
  explicit PacedClock(platform::ManualClock& clock)
      : clock_(clock), pacer_([this] {
          auto last = std::chrono::steady_clock::now();
          while (!stop_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto now = std::chrono::steady_clock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
            if (ms.count() == 0) continue;
            clock_.Advance(static_cast<std::uint64_t>(ms.count()));
            last += ms;
          }
        }) {}
  ~PacedClock() {
    stop_ = true;
    pacer_.join();
  }

 private:
  platform::ManualClock& clock_;
  std::atomic<bool> stop_{false};
  std::thread pacer_;
};

}  // namespace tapihost_test
