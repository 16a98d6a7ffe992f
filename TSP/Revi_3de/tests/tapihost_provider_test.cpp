// The provider module as the telephony service drives it: loaded by the TAPI host from the
// plug-in directory, its start-up exports called through their TSPI names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using ::testing::HasSubstr;
using zudazad::testing::InstallProvider;
using zudazad::testing::TapiHost;

class ProviderThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
    host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  std::unique_ptr<TapiHost> host_;
};

TEST_F(ProviderThroughHost, NegotiatesTheVersionOfEveryDevice) {
  for (DWORD device : {0u, 1u, 4999u}) {
    DWORD version = 0;
    EXPECT_EQ(0, host_->NegotiateTSPIVersion(device, 0x10004, 0x30000, &version));
    EXPECT_EQ(0x20002u, version);
    EXPECT_EQ(LINEERR_INCOMPATIBLEAPIVERSION,
              host_->NegotiateTSPIVersion(device, 0x20003, 0x30000, &version));
  }
}

TEST_F(ProviderThroughHost, NamesItsUIModule) {
  EXPECT_EQ(u"Vad3orIR.dll", host_->UIIdentify().value_or(u"?"));
}

// Without a configuration to load the provider does not start, and says why in its event log.
TEST_F(ProviderThroughHost, EnumerationWithoutAConfigurationReportsTheResourceUnavailable) {
  platform::EventLogCapture log;
  EXPECT_EQ(LINEERR_RESOURCEUNAVAIL, host_->EnumDevices(3));
  bool startup = false;
  for (const auto& record : log.Records()) {
    if (record.id == 4000 && record.source == "Revi_3de.TSP") {
      startup = !record.strings.empty() && record.strings[0] == "StartUp";
    }
  }
  EXPECT_TRUE(startup);
  EXPECT_EQ(0, host_->Shutdown());
  EXPECT_TRUE(host_->Events().empty());
}

TEST_F(ProviderThroughHost, EveryExportTakesTheEngineLock) {
  platform::DebugOutputCapture trace;
  DWORD version = 0;
  host_->NegotiateTSPIVersion(0, 0x20000, 0x20002, &version);
  EXPECT_THAT(trace.Joined(), HasSubstr("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n"));
}

}  // namespace
