// A station's phone through the TAPI host against the simulated PBX over TCP, as an
// application sees it: opened on a station whose line is in service, its status messages with
// the one filter change and the state queries (behind a suspension in establish mode 2), its
// status with what the queries learnt, its IDs and capabilities, and its close while a query is
// still out. The switch lists the handset's volume second. Each case starts the provider once, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/phone_queries.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using pbxsim::Bytes;
using zudazad::testing::InstallLinkServer;
using zudazad::testing::InstallProvider;
using zudazad::testing::TapiEvent;
using zudazad::testing::TapiHost;
using zudazad::testing::WriteProviderConfiguration;
using namespace std::chrono_literals;

constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;
constexpr DWORD kHookswitchAndVolume = PHONESTATE_HANDSETHOOKSWITCH | PHONESTATE_HANDSETVOLUME;

Bytes Encode(const CSTA3V6::CSTAMsg& msg) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(msg.Encode(out.data(), out.size()));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The first octet of the physical-device filter of a changeMonitorFilter invoke; nothing for
// another message.
std::optional<int> PhysicalFilterOctet(const Bytes& message) {
  CSTA3V6::CSTAMsg decoded;
  if (!CSTA3V6::CSTAMsg::Decode(decoded, message.data(), message.size())) return std::nullopt;
  const auto* rose = decoded.get_rOSE();
  const auto* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  if (invoke == nullptr || invoke->operation_value != 72) return std::nullopt;
  const auto* argument = dynamic_cast<const CSTA3V6::ChangeMonitorFilterArgument*>(invoke->argument);
  if (argument == nullptr || argument->requestedFilterList == nullptr ||
      argument->requestedFilterList->physicalDeviceFeature == nullptr ||
      argument->requestedFilterList->physicalDeviceFeature->data == nullptr) {
    return std::nullopt;
  }
  return argument->requestedFilterList->physicalDeviceFeature->data[0];
}

// What the PBX received, in order.
class Received {
 public:
  void Note(const Bytes& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  std::vector<int32_t> Operations() const {
    std::vector<int32_t> out;
    for (const Bytes& m : Messages()) {
      if (auto invoke = pbxsim::ParseInvoke(m)) out.push_back(invoke->operation);
    }
    return out;
  }
  std::vector<Bytes> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Waits until `count` invokes of the operation arrived.
  bool WaitFor(int32_t operation, int count = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      int seen = 0;
      for (int32_t op : Operations()) seen += op == operation;
      if (seen >= count) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Bytes> messages_;
};

class PhoneThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool started_before = false;
    if (started_before) GTEST_SKIP() << "needs a process of its own";
    started_before = true;
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    for (const char* element : {"3101 hookswitch 01 onhook=no",
                                "3101 apparatus 00 type=2 volume=10",
                                "3101 apparatus 01 hookswitch=01 volume=50",
                                "3101 button 03 label=Anna function=1"}) {
      std::string error;
      ASSERT_TRUE(phones_.Add(element, &error)) << error;
    }
    pbxsim::Script script;  // monitoring and the phone's queries are answered below
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    sim_->SetMessageObserver([this](const Bytes& m) { received_.Note(m); });
    auto answer = devices_.Responder([this](const Bytes& m) -> std::vector<Bytes> {
      if (!m.empty() && m[0] == 0x60) {  // AARQ
        return {Encode(CSTA3V6::Aare(0, 0, Text("APS-1"), Text("V3"))),
                pbxsim::SystemStatusInvoke(2, 1)};
      }
      return {};
    });
    sim_->SetResponder([this, answer](const Bytes& m) -> std::vector<Bytes> {
      const auto invoke = pbxsim::ParseInvoke(m);
      if (invoke && invoke->operation == heldOperation_.load()) return {};
      if (auto monitor = pbxsim::AnswerMonitorService(m, &xref_)) return {*monitor};
      if (auto phone = phones_.Answer(m)) return {*phone};
      return answer(m);
    });
    ASSERT_TRUE(sim_->Start());
    InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
    host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  void TearDown() override {
    host_.reset();
    if (sim_) sim_->Stop();
  }
  void Start(DWORD mode) {
    ASSERT_EQ("", WriteProviderConfiguration({.pbx_port = sim_->Port(),
                                              .establish_mode = mode,
                                              .stations = {{"3101", "Anna"}}}));
    ASSERT_EQ(0, host_->EnumDevices(3));
    ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
  }
  TapiHost::OpenedLine OpenLineInService() {
    const auto line = host_->OpenLine(kLineBase);
    EXPECT_EQ(0, line.result);
    EXPECT_TRUE(host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.message == LINE_LINEDEVSTATE &&
                 e.param1 == LINEDEVSTATE_INSERVICE;
        },
        10s));
    return line;
  }
  std::optional<TapiEvent> PhoneState(HTAPIPHONE phone, DWORD state, std::size_t from = 0) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kPhone && e.htPhone == phone &&
                 e.message == PHONE_STATE && e.param1 == state;
        },
        10s, from);
  }
  // The phone's states as the application received them, by name.
  std::vector<std::string> PhoneStates(HTAPIPHONE phone) const {
    std::vector<std::string> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.kind != TapiEvent::Kind::kPhone || e.htPhone != phone || e.message != PHONE_STATE) {
        continue;
      }
      out.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                              static_cast<DWORD>(e.param1)));
    }
    return out;
  }
  // The operations received from the first changeMonitorFilter on.
  std::vector<int32_t> OperationsFromTheFilterChange() const {
    std::vector<int32_t> out;
    for (int32_t op : received_.Operations()) {
      if (op == 72 || !out.empty()) out.push_back(op);
    }
    return out;
  }
  std::vector<int> PhysicalFilters() const {
    std::vector<int> out;
    for (const Bytes& m : received_.Messages()) {
      if (auto octet = PhysicalFilterOctet(m)) out.push_back(*octet);
    }
    return out;
  }
  // Waits until the phone's initial queries count as completed (the device-specific part of
  // its status); the last status read.
  PHONESTATUS StatusOnceQueried(HDRVPHONE phone) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const TapiHost::Filled filled = host_->GetPhoneStatus(phone, 2000);
      EXPECT_EQ(0, filled.result);
      const auto& status = filled.As<PHONESTATUS>();
      DWORD completed = 0;
      if (status.dwDevSpecificSize == 4) {
        std::memcpy(&completed, filled.bytes.data() + status.dwDevSpecificOffset, 4);
      }
      if (completed == 1 || std::chrono::steady_clock::now() > deadline) return status;
      std::this_thread::sleep_for(5ms);
    }
  }

  std::atomic<int32_t> heldOperation_{-1};  // the PBX leaves this operation unanswered
  uint32_t xref_ = 1;
  pbxsim::PhoneBook phones_;
  pbxsim::DeviceBook devices_;
  Received received_;
  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  std::unique_ptr<TapiHost> host_;
};

TEST_F(PhoneThroughHost, APhoneOnAStationInServiceAsAnApplicationSeesIt) {
  Start(3);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());

  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  ASSERT_TRUE(received_.WaitFor(262));
  const std::vector<int32_t> ops = OperationsFromTheFilterChange();
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(ops.begin(), ops.begin() + 5),
            (std::vector<int32_t>{72, 264, 269, 272, 262}));
  // Hookswitch, button press and button information reported; message waiting stays filtered.
  EXPECT_EQ(PhysicalFilters(), std::vector<int>{0x04});

  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  EXPECT_EQ(status.dwHandsetGain, 0x7FFFu);
  EXPECT_EQ(status.dwHandsetVolume, 50u * 656u);
  EXPECT_EQ(status.dwHeadsetVolume, 50u * 656u);
  EXPECT_EQ(status.dwNeededSize, 1129u);
  EXPECT_EQ(status.dwPhoneFeatures, 0xFEB9FFu);
  // Outside mode 2 nothing is suspended.
  for (const std::string& s : PhoneStates(phone.htPhone)) EXPECT_NE(s, "PHONESTATE_SUSPEND");
  EXPECT_TRUE(host_->WaitFor([&](const TapiEvent& e) {
    return e.kind == TapiEvent::Kind::kPhone && e.message == PHONE_STATE &&
           e.param1 == PHONESTATE_HANDSETHOOKSWITCH && e.param2 == PHONEHOOKSWITCHMODE_MICSPEAKER;
  }).has_value());

  // Its IDs and its capabilities.
  const TapiHost::Filled lineID = host_->GetPhoneID(phone.hdPhone, u"tapi/line", 28);
  ASSERT_EQ(0, lineID.result);
  DWORD id = 0;
  std::memcpy(&id, lineID.bytes.data() + 24, 4);
  EXPECT_EQ(id, kLineBase);
  EXPECT_EQ(PHONEERR_NODEVICE,
            host_->GetPhoneID(phone.hdPhone, u"tapi/phone/neutral/free", 28).result);
  const TapiHost::Filled caps = host_->GetPhoneDevCaps(kPhoneBase, 196);
  ASSERT_EQ(0, caps.result);
  EXPECT_EQ(caps.As<PHONECAPS>().dwNeededSize, 156u + 3248u);  // "Anna", System 2
  EXPECT_EQ(caps.As<PHONECAPS>().dwUsedSize, 196u);
  EXPECT_EQ(PHONEERR_STRUCTURETOOSMALL, host_->GetPhoneDevCaps(kPhoneBase, 100).result);

  // Closing filters the phone's events again.
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_TRUE(received_.WaitFor(72, 2));
  EXPECT_EQ(PhysicalFilters(), (std::vector<int>{0x04, 0xD4}));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(PhoneThroughHost, ModeTwoSuspendsThePhoneUntilItsQueriesAreAnswered) {
  Start(2);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_CONNECTED).has_value());
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  const auto suspend = PhoneState(phone.htPhone, PHONESTATE_SUSPEND);
  ASSERT_TRUE(suspend.has_value());
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_RESUME, suspend->sequence).has_value());
  const std::vector<std::string> states = PhoneStates(phone.htPhone);
  EXPECT_EQ(states.front(), "PHONESTATE_CONNECTED");
  EXPECT_EQ(states[1], "PHONESTATE_SUSPEND");
  EXPECT_EQ(std::count(states.begin(), states.end(), "PHONESTATE_SUSPEND"), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), "PHONESTATE_RESUME"), 1);
  const std::vector<int32_t> ops = received_.Operations();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 72), 1);
  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  EXPECT_EQ(status.dwHandsetVolume, 50u * 656u);
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(PhoneThroughHost, APhoneClosesWhileItsQueryIsStillOut) {
  heldOperation_ = 262;
  Start(2);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, 0, PHONEBUTTONMODE_CALL, 0));
  ASSERT_TRUE(received_.WaitFor(262));
  ASSERT_TRUE(PhoneState(phone.htPhone, PHONESTATE_SUSPEND).has_value());
  const TapiHost::Filled status = host_->GetPhoneStatus(phone.hdPhone, 104);
  EXPECT_EQ(status.As<PHONESTATUS>().dwStatusFlags,
            PHONESTATUSFLAGS_CONNECTED | PHONESTATUSFLAGS_SUSPENDED);

  const std::size_t before = host_->EventCount();
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  EXPECT_EQ(PHONEERR_OPERATIONFAILED, host_->ClosePhone(phone.hdPhone));
  ASSERT_TRUE(received_.WaitFor(72, 2));
  EXPECT_EQ(PhysicalFilters(), (std::vector<int>{0x14, 0xD4}));
  // The phone is gone: no resume comes for it, and it opens again as new.
  for (const TapiEvent& e : host_->Events()) {
    if (e.sequence >= before) {
      EXPECT_NE(e.kind, TapiEvent::Kind::kPhone) << e.ToString();
    }
  }
  const auto again = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, again.result);
  EXPECT_EQ(host_->GetPhoneStatus(again.hdPhone, 104).As<PHONESTATUS>().dwStatusFlags,
            PHONESTATUSFLAGS_CONNECTED);
  ASSERT_EQ(0, host_->ClosePhone(again.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The phone is open with its status messages before its line: the line's monitor start brings
// the line and the phone into service and sends the phone's queries behind one suspension.
TEST_F(PhoneThroughHost, ALineOpenedInModeOneWithItsPhoneOpenAsAnApplicationSeesIt) {
  Start(1);
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, 0x0003FE00, PHONEBUTTONMODE_CALL, 0));
  EXPECT_TRUE(PhoneStates(phone.htPhone).empty());  // not connected while the line is closed
  const auto line = OpenLineInService();
  const auto resume = PhoneState(phone.htPhone, PHONESTATE_RESUME);
  ASSERT_TRUE(resume.has_value());
  std::vector<std::string> seen;
  for (const TapiEvent& e : host_->Events()) {
    if (e.sequence > resume->sequence) break;
    if (e.kind == TapiEvent::Kind::kLine && e.message == LINE_LINEDEVSTATE &&
        (e.param1 == LINEDEVSTATE_CONNECTED || e.param1 == LINEDEVSTATE_INSERVICE)) {
      seen.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kLineDevState,
                                               static_cast<DWORD>(e.param1)));
    } else if (e.kind == TapiEvent::Kind::kPhone && e.message == PHONE_STATE &&
               (e.param1 == PHONESTATE_CONNECTED || e.param1 == PHONESTATE_SUSPEND ||
                e.param1 == PHONESTATE_RESUME)) {
      seen.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                               static_cast<DWORD>(e.param1)));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"LINEDEVSTATE_CONNECTED", "LINEDEVSTATE_INSERVICE",
                                            "PHONESTATE_CONNECTED", "PHONESTATE_SUSPEND",
                                            "PHONESTATE_RESUME"}));
  std::vector<int32_t> chain;
  for (int32_t op : received_.Operations()) {
    if (op == 201 || op == 202 || op == 74 || op == 72 || (op >= 262 && op <= 272)) {
      chain.push_back(op);
    }
  }
  ASSERT_GE(chain.size(), 9u);
  EXPECT_EQ(std::vector<int32_t>(chain.begin(), chain.begin() + 9),
            (std::vector<int32_t>{201, 202, 74, 72, 264, 271, 269, 272, 262}));
  const PHONESTATUS status = StatusOnceQueried(phone.hdPhone);
  EXPECT_EQ(status.dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  EXPECT_EQ(status.dwHandsetHookSwitchMode, PHONEHOOKSWITCHMODE_MICSPEAKER);
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The station leaves service and comes back, as the application sees its phone. In mode 2 the
// phone is suspended, a button pressed meanwhile is held back, and the phone resumes once its
// queries have been answered again; outside mode 2 the phone is disconnected and connected
// again, and its buttons are reported throughout.
struct PhoneOutageCase {
  DWORD mode;
  std::vector<std::string> seen;  // the phone's states and buttons, in order
};

class PhoneOutageThroughHost : public PhoneThroughHost,
                               public ::testing::WithParamInterface<PhoneOutageCase> {};

TEST_P(PhoneOutageThroughHost, AnOutageAndTheReturnAsTheApplicationSeesItsPhone) {
  const PhoneOutageCase& c = GetParam();
  Start(c.mode);
  const auto line = OpenLineInService();
  const auto phone = host_->OpenPhone(kPhoneBase);
  ASSERT_EQ(0, phone.result);
  ASSERT_EQ(0, host_->SetPhoneStatusMessages(phone.hdPhone, kHookswitchAndVolume,
                                             PHONEBUTTONMODE_CALL, 0));
  ASSERT_EQ(StatusOnceQueried(phone.hdPhone).dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  const auto connection = sim_->WaitForConnection(0, 10s);
  ASSERT_TRUE(connection);
  const std::size_t from = host_->EventCount();
  const std::vector<int32_t> opsBefore = received_.Operations();
  const auto queriesBefore = std::count(opsBefore.begin(), opsBefore.end(), 264);
  const auto seen = [&] {
    std::vector<std::string> out;
    for (const TapiEvent& e : host_->Events()) {
      if (e.sequence < from || e.kind != TapiEvent::Kind::kPhone || e.htPhone != phone.htPhone) {
        continue;
      }
      if (e.message == PHONE_BUTTON) out.push_back("button " + std::to_string(e.param1));
      if (e.message == PHONE_STATE &&
          (e.param1 & (PHONESTATE_CONNECTED | PHONESTATE_DISCONNECTED | PHONESTATE_SUSPEND |
                       PHONESTATE_RESUME)) != 0) {
        out.push_back(platform::tapi::FlagNames(platform::tapi::ConstantGroup::kPhoneState,
                                                static_cast<DWORD>(e.param1)));
      }
    }
    return out;
  };
  const auto until = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return seen();
  };
  ASSERT_TRUE(connection->SendEvents({{.kind = "outOfService", .device = "3101"},
                                      {.kind = "buttonPress", .device = "3101"},
                                      {.kind = "backInService", .device = "3101"}}));
  // Back in service, with the phone's queries answered where they were asked again.
  const std::size_t beforeLastPress = c.seen.size() - 1;
  const std::vector<std::string> back = until(beforeLastPress);
  ASSERT_EQ(std::vector<std::string>(c.seen.begin(), c.seen.begin() + beforeLastPress), back);
  EXPECT_EQ(StatusOnceQueried(phone.hdPhone).dwStatusFlags, PHONESTATUSFLAGS_CONNECTED);
  ASSERT_TRUE(connection->SendEvents({{.kind = "buttonPress", .device = "3101"}}));
  EXPECT_EQ(c.seen, until(c.seen.size()));
  const std::vector<int32_t> ops = received_.Operations();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), 264), queriesBefore + (c.mode == 2 ? 1 : 0));
  ASSERT_EQ(0, host_->ClosePhone(phone.hdPhone));
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The simulator's button press names button "1" (0x31).
INSTANTIATE_TEST_SUITE_P(
    EstablishModes, PhoneOutageThroughHost,
    ::testing::Values(PhoneOutageCase{2,
                                      {"PHONESTATE_SUSPEND", "PHONESTATE_RESUME", "button 49"}},
                      PhoneOutageCase{1,
                                      {"PHONESTATE_DISCONNECTED", "button 49",
                                       "PHONESTATE_CONNECTED", "button 49"}}),
    [](const ::testing::TestParamInfo<PhoneOutageCase>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

}  // namespace
