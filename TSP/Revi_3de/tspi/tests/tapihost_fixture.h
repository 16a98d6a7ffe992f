#pragma once
// What the tests of the provider in the TAPI host against the simulated PBX share: the messages
// they build (the answer to the association, a makeCall result, an event report), the invoke ID
// of what the PBX received, a wait for a condition, the record of the messages the PBX
// received, the provider loaded and started by the host, the waits for a line's and a phone's
// state, and the fixture of one simulated PBX and the provider (with what a case sends to the
// provider, and the call states and new calls TAPI received).
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace tapihost_test {

using pbxsim::Bytes;
using zudazad::testing::InstallLinkServer;
using zudazad::testing::InstallProvider;
using zudazad::testing::TapiEvent;
using zudazad::testing::TapiHost;
using zudazad::testing::WriteProviderConfiguration;
using namespace std::chrono_literals;

inline Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Whether the message is an association request (AARQ).
inline bool IsAarq(const Bytes& message) { return !message.empty() && message[0] == 0x60; }

// The PBX's answer to an AARQ: the AARE that accepts it, then the system status "normal".
inline std::vector<Bytes> AssociationAccepted() {
  return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))), pbxsim::SystemStatusInvoke(2, 1)};
}

// A station's connection of a call: the call ID of one octet, the device by its dialling number.
inline CSTA3V6::ConnectionID* ConnectionAt(unsigned char call, const std::string& device) {
  auto* connection = new CSTA3V6::ConnectionID;
  CSTA3V6::ConnectionIDSeq& both = connection->set_both();
  const unsigned char id[1] = {call};
  both.callID.Assign(id, 1);
  auto* d = new CSTA3V6::DeviceID;
  d->deviceIdentifier = new CSTA3V6::DeviceIDChoice;
  d->deviceIdentifier->set_dialingNumber().Assign(device.c_str());
  both.deviceID = new CSTA3V6::LocalDeviceID;
  both.deviceID->choiceId = CSTA3V6::LocalDeviceID::staticIDCid;
  both.deviceID->value = d;
  return connection;
}

// The result of a makeCall (operation 10): the calling device's connection of the new call.
inline Bytes MakeCallResult(int32_t invokeId, unsigned char call, const std::string& device) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = invokeId;
  result.rORSapduSeq = new CSTA3V6::RORSapduSeq;
  result.rORSapduSeq->operation_value = 10;
  auto* made = new CSTA3V6::MakeCallResult;
  made->callingDevice = ConnectionAt(call, device);
  result.rORSapduSeq->result = made;
  return Encode(msg);
}

// The event report of the call event written as text, under the invoke ID.
inline Bytes Event(const std::string& text, int32_t invokeId) {
  const auto event = pbxsim::ParseCallEvent(text);
  EXPECT_TRUE(event.has_value()) << text;
  return pbxsim::EventReportInvoke(*event, invokeId);
}

// The invoke ID of a received invoke; -1 for any other message.
inline int32_t InvokeIdOf(const Bytes& message) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size())) return -1;
  const CSTA3V6::ROSEapdus* rose = msg.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  return invoke != nullptr ? static_cast<int32_t>(invoke->invokeID) : -1;
}

// Waits for done(), up to `timeout` (which only ends a failing wait).
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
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

// The call and device of the connection a clearConnection (operation 5) names.
inline std::optional<std::pair<std::string, std::string>> ClearedConnection(const Bytes& m) {
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, m.data(), m.size())) return std::nullopt;
  const CSTA3V6::ROSEapdus* rose = msg.get_rOSE();
  const CSTA3V6::ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  const auto* argument =
      invoke != nullptr && invoke->argument != nullptr
          ? dynamic_cast<const CSTA3V6::ClearConnectionArgument*>(invoke->argument)
          : nullptr;
  if (argument == nullptr || argument->connectionToBeCleared == nullptr) return std::nullopt;
  const CSTA3V6::ConnectionIDSeq* both = argument->connectionToBeCleared->get_both();
  if (both == nullptr || both->deviceID == nullptr) return std::nullopt;
  const auto* device = static_cast<const CSTA3V6::DeviceID*>(both->deviceID->value);
  const CSTA3V6::AsnOcts* number = device != nullptr && device->deviceIdentifier != nullptr
                                       ? device->deviceIdentifier->get_dialingNumber()
                                       : nullptr;
  if (number == nullptr) return std::nullopt;
  std::string call;
  for (std::size_t i = 0; i < both->callID.length; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(both->callID.data[i]));
    call += hex;
  }
  return std::make_pair(call, std::string(number->Text(), number->length));
}

// False for the first case of a process, true for every later one: the provider starts once per
// process, as under the telephony service, so a later case is skipped.
inline bool StartedBefore() {
  static bool started = false;
  return std::exchange(started, true);
}

// The provider module (the test's built REVI3DE_MODULE_FILE) installed into the plug-in
// directory and loaded by a host; the caller checks Loaded().
inline std::unique_ptr<TapiHost> LoadProvider() {
  InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  return std::make_unique<TapiHost>("Revi_3de.tsp");
}

// The provider started from a registry-only configuration: the configuration written, the
// devices enumerated under the permanent provider ID, and the provider initialised with its
// lines from 40 and its phones from 60.
inline void StartFromRegistry(TapiHost& host, const zudazad::testing::ProviderConfiguration& config,
                              DWORD providerId = 3) {
  ASSERT_EQ("", WriteProviderConfiguration(config));
  ASSERT_EQ(0, host.EnumDevices(providerId));
  ASSERT_EQ(0, host.Init(TAPI_VERSION2_2, 40, 60));
}

// The line's first LINE_LINEDEVSTATE report of `state` at or after the event `from`.
inline std::optional<TapiEvent> LineState(const TapiHost& host, HTAPILINE line, DWORD state,
                                          std::size_t from = 0,
                                          std::chrono::milliseconds timeout = 10s) {
  return host.WaitFor(
      [&](const TapiEvent& e) {
        return e.kind == TapiEvent::Kind::kLine && e.htLine == line &&
               e.message == LINE_LINEDEVSTATE && e.param1 == state;
      },
      timeout, from);
}

// The phone's first PHONE_STATE report of `state` at or after the event `from`.
inline std::optional<TapiEvent> PhoneState(const TapiHost& host, HTAPIPHONE phone, DWORD state,
                                           std::size_t from = 0) {
  return host.WaitFor(
      [&](const TapiEvent& e) {
        return e.kind == TapiEvent::Kind::kPhone && e.htPhone == phone &&
               e.message == PHONE_STATE && e.param1 == state;
      },
      10s, from);
}

// The provider in the host against one simulated PBX: the PBX started with its responder (and a
// record of what it receives, where the case keeps one), then the provider loaded; TearDown
// unloads the provider and stops the PBX.
class PbxThroughHost : public ::testing::Test {
 protected:
  void TearDown() override {
    host_.reset();
    if (sim_) sim_->Stop();
  }
  // `answerMonitoring` lets the simulator answer the monitor services itself.
  void StartPbxAndLoad(bool answerMonitoring, pbxsim::Responder respond,
                       Received* received = nullptr) {
    pbxsim::Script script;
    script.answer_monitoring = answerMonitoring;
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    if (received != nullptr) {
      sim_->SetMessageObserver([received](const Bytes& m) { received->Note(m); });
    }
    sim_->SetResponder(std::move(respond));
    ASSERT_TRUE(sim_->Start());
    host_ = LoadProvider();
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }

  // The messages sent to the provider on the PBX's first connection, once it is there.
  bool SendToProvider(const std::vector<Bytes>& messages) {
    const auto connection = sim_->WaitForConnection(0, 10s);
    if (!connection) return false;
    for (const Bytes& m : messages) {
      if (!connection->SendMessage(m)) return false;
    }
    return true;
  }
  // The call states TAPI received for a call, in order.
  std::vector<DWORD> StatesOf(HTAPICALL call) const {
    std::vector<DWORD> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE && e.htCall == call) {
        out.push_back(static_cast<DWORD>(e.param1));
      }
    }
    return out;
  }
  bool WaitForState(HTAPICALL call, DWORD state) const {
    return host_
        ->WaitFor(
            [&](const TapiEvent& e) {
              return e.kind == TapiEvent::Kind::kLine && e.message == LINE_CALLSTATE &&
                     e.htCall == call && e.param1 == state;
            },
            20s)
        .has_value();
  }
  // The TAPI calls the provider announced with LINE_NEWCALL: TAPI's handle (which the host
  // wrote where the provider asked it to) and the provider's.
  std::vector<std::pair<HTAPICALL, HDRVCALL>> NewCalls() const {
    std::vector<std::pair<HTAPICALL, HDRVCALL>> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind != TapiEvent::Kind::kLine || e.message != LINE_NEWCALL) continue;
      out.emplace_back(*reinterpret_cast<const HTAPICALL*>(e.param2),
                       reinterpret_cast<HDRVCALL>(e.param1));
    }
    return out;
  }

  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  std::unique_ptr<TapiHost> host_;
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

// The runs of the garbage collection on the injected clock, as the provider's trace tells of
// them (the trace must be on): each run ends with a line on the send queue of every switch.
// A step moves the clock a second on and waits for the run it starts, however slowly the
// provider's timer thread gets to it.
class GarbageRuns {
 public:
  static constexpr const char* kRunEnd = "ASN1Connector, HighWaterMark, dwSwitchID = ";

  explicit GarbageRuns(platform::ManualClock& clock) : clock_(clock) {}
  // The runs that have ended since the object was made.
  int Count() const { return CountOf(kRunEnd); }
  // The provider's trace since the object was made, one entry per line written.
  std::vector<std::string> Texts() const { return trace_.Texts(); }
  // The lines of the trace since the object was made that hold `part`.
  int CountOf(const std::string& part) const {
    int n = 0;
    for (const std::string& text : trace_.Texts()) n += text.find(part) != std::string::npos;
    return n;
  }
  // The invokes of the operation in the trace of what the provider sent: the first piece of
  // each sent message's octets, where an invoke shows its invoke ID and its operation.
  int InvokesSent(int32_t operation) const {
    const std::string sent = "SendOutCstaData: SwitchID: ";
    const std::string stream = "ASN1Stream: ";
    int n = 0;
    for (const std::string& text : trace_.Texts()) {
      const std::size_t line = text.find(sent);
      const std::size_t at = line == std::string::npos ? line : text.find(stream, line);
      if (at == std::string::npos) continue;
      Bytes octets;
      for (std::size_t i = at + stream.size();
           i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
           std::isxdigit(static_cast<unsigned char>(text[i + 1])) && octets.size() < 12;
           i += 3) {
        octets.push_back(static_cast<std::uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
      }
      n += OperationOf(octets) == operation;
    }
    return n;
  }
  // Every snapshot the provider asked for (at a line's start and in each run) has come back
  // from the simulated PBX, which answers each at once, and its handler has taken it up.
  bool SnapshotsBack() const {
    return CountOf("Revi_3de: > C3_OnROSE_result_SnapshotDevice\n") >= InvokesSent(74);
  }
  // Moves the clock a second on beyond its pace and waits until a run has ended after it. The
  // timer thread runs one expiry after the other, so a run that was under way when the clock
  // moved may be the one that ends; the next step's run began after this step. False when no
  // run ends within a minute (the timer thread is stuck).
  bool Step() {
    const int before = Count();
    clock_.Advance(1000);
    return WaitUntil([&] { return Count() > before; }, std::chrono::seconds(60));
  }
  // Steps until `done` holds, at most `runs` steps; `settled` (when given) is waited for after
  // each step: what the step's run started that `done` looks at.
  template <class Done>
  bool StepUntil(Done done, int runs = 60) {
    return StepUntil(done, [] { return true; }, runs);
  }
  template <class Done, class Settled>
  bool StepUntil(Done done, Settled settled, int runs = 60) {
    for (int run = 0; run < runs; ++run) {
      if (done()) return true;
      if (!Step() || !WaitUntil(settled, std::chrono::seconds(60))) return false;
    }
    return done();
  }

 private:
  // The operation of an invoke's first octets (its tag, length, invoke ID and operation
  // value); -1 for anything else.
  static int32_t OperationOf(const Bytes& o) {
    if (o.size() < 2 || o[0] != 0xA1) return -1;
    std::size_t at = (o[1] & 0x80) != 0 ? 2 + (o[1] & 0x7F) : 2;
    if (at + 2 > o.size() || o[at] != 0x02) return -1;
    at += 2 + o[at + 1];
    if (at + 3 > o.size() || o[at] != 0x02 || o[at + 1] != 0x01) return -1;
    return o[at + 2];
  }

  platform::ManualClock& clock_;
  platform::DebugOutputCapture trace_;
};

}  // namespace tapihost_test
