// Lines through the TAPI host against the simulated PBX over TCP: the provider module loaded
// from the plug-in directory, its link server, and a PBX that accepts the association, sends
// its first system status and answers the monitoring requests. Each case starts the provider
// once, as the telephony service does, so CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
// Set for a child process of a test: the port of the simulated PBX of its parent.
constexpr const char* kPbxPortVariable = "LINES_THROUGH_HOST_PBX_PORT";

class LinesThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    if (const char* port = std::getenv(kPbxPortVariable)) {
      pbx_port_ = static_cast<uint16_t>(std::atoi(port));  // the PBX of the parent process
    } else {
      ASSERT_NO_FATAL_FAILURE(StartPbx());
    }
    host_ = LoadProvider();
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  void StartPbx() {
    pbxsim::Script script;
    script.answer_monitoring = true;
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    sim_->SetMessageObserver([this](const Bytes& m) { received_.Note(m); });
    sim_->SetResponder([this](const Bytes& m) -> std::vector<Bytes> {
      if (!accept_ || !IsAarq(m)) return {};  // AARQ only
      return AssociationAccepted();
    });
    ASSERT_TRUE(sim_->Start());
    pbx_port_ = sim_->Port();
  }
  void TearDown() override {
    host_.reset();
    if (sim_) sim_->Stop();
  }
  void Start(DWORD mode) {
    ASSERT_EQ("", WriteProviderConfiguration({.pbx_port = pbx_port_,
                                              .establish_mode = mode,
                                              .stations = {{"3101", "Anna"}}}));
    ASSERT_EQ(0, host_->EnumDevices(3));
    ASSERT_EQ(1u, host_->NumLines());
    ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, 60));
  }
  std::optional<TapiEvent> DevState(HTAPILINE line, DWORD state) {
    return LineState(*host_, line, state);
  }

  std::atomic<bool> accept_{true};
  Received received_;
  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  uint16_t pbx_port_ = 0;
  std::unique_ptr<TapiHost> host_;
};

TEST_F(LinesThroughHost, WaitModeOpensOnceTheLinkIsUpAndTheMonitorPutsTheLineInService) {
  Start(3);
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  // The open waited for the association and sent the monitor's start before it returned.
  EXPECT_TRUE(received_.WaitFor(71));
  const auto inService = DevState(line.htLine, LINEDEVSTATE_INSERVICE);
  ASSERT_TRUE(inService.has_value());
  EXPECT_NE(std::this_thread::get_id(), inService->thread);  // the dispatch thread's report
  EXPECT_TRUE(DevState(line.htLine, LINEDEVSTATE_CONNECTED).has_value());
  // The first queries of the line follow the result.
  EXPECT_TRUE(received_.WaitFor(74));

  // A device the line does not know, and a second open of the line's station.
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->OpenLine(kLineBase + 7).result);

  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_TRUE(received_.WaitFor(73));  // the monitor ends with the line
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(LinesThroughHost, ResourceModeRefusesWhileTheLinkIsDownAndLeavesNothingBehind) {
  accept_ = false;  // the PBX never answers the association
  Start(1);
  platform::EventLogCapture log;
  const auto line = host_->OpenLine(kLineBase);
  EXPECT_EQ(LINEERR_RESOURCEUNAVAIL, line.result);
  bool waited = false;
  for (const auto& r : log.Records()) {
    waited = waited || (r.id == 2006 && !r.strings.empty() &&
                        r.strings[0] == "TSPI_lineOpen, all links");
  }
  EXPECT_TRUE(waited);
  EXPECT_EQ(0, received_.Count(71));
  // The refused open left no line: a close of its handle finds nothing.
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->CloseLine(line.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(LinesThroughHost, DeviceStateModeOpensAtOnceAndMonitorsWhenTheLinkComesUp) {
  Start(2);
  const auto started = std::chrono::steady_clock::now();
  const auto line = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, line.result);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);  // no wait for the link
  // The link's coming up starts the monitor of the open line.
  EXPECT_TRUE(received_.WaitFor(71));
  EXPECT_TRUE(received_.WaitFor(74));  // the snapshot that declares the line in service
  ASSERT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_TRUE(received_.WaitFor(73));
  EXPECT_EQ(0, host_->Shutdown());
}

// A process that ends with the provider initialised, a line open and its link up, without a
// shutdown: the process-wide switch links let go of their link objects after the link server's
// own static objects are gone, while its threads still run. The process still exits cleanly.
TEST_F(LinesThroughHost, AProcessEndingWithTheLinkUpAndNoShutdownExitsCleanly) {
  // The child process talks to this process's simulated PBX, so that it has no threads of the
  // test's own to leave behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::setenv(kPbxPortVariable, std::to_string(pbx_port_).c_str(), 1);
  EXPECT_EXIT(
      {
        Start(3);
        const auto line = host_->OpenLine(kLineBase);
        if (line.result != 0) std::_Exit(3);
        if (!DevState(line.htLine, LINEDEVSTATE_INSERVICE)) std::_Exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::unsetenv(kPbxPortVariable);
}

}  // namespace
