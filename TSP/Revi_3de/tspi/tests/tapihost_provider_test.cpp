// The provider module as the telephony service drives it: loaded by the TAPI host from the
// plug-in directory, its start-up exports called through their TSPI names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using ::testing::HasSubstr;
using zudazad::testing::InstallProvider;
using zudazad::testing::TapiHost;

// The provider key of a registry-only configuration (which runs in one-line mode) with these
// stations.
void WriteRegistryConfiguration(DWORD system, DWORD port,
                                const std::vector<std::pair<std::string, std::string>>& stations) {
  ASSERT_EQ("", zudazad::testing::WriteProviderConfiguration(
                    {.system = system, .port = port, .stations = stations}));
}

// The provider starts once per process, as under the telephony service: its store, its
// initialised mark and the module itself stay for the process. CTest runs every case in a
// process of its own; a run of the whole executable runs the first case and skips the others.
class ProviderThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded_before = false;
    if (loaded_before) GTEST_SKIP() << "needs a process of its own";
    loaded_before = true;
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

// A registry-only configuration starts the provider in one-line mode: exactly one line and one
// phone (its first station), no extended services, no neutral line.
TEST_F(ProviderThroughHost, StartsFromARegistryConfigurationAndShutsDown) {
  WriteRegistryConfiguration(2, 9, {{"201", "Anna"}, {"202", "Bert"}, {"203", "Cleo"}});
  platform::EventLogCapture log;
  ASSERT_EQ(0, host_->EnumDevices(3));
  EXPECT_EQ(1u, host_->NumLines());
  EXPECT_EQ(1u, host_->NumPhones());
  DWORD version = 0;
  ASSERT_EQ(0, host_->NegotiateTSPIVersion(40, 0x20000, 0x20002, &version));
  EXPECT_EQ(LINEERR_INCOMPATIBLEAPIVERSION, host_->Init(0x20003, 40, 60));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->InitWithCounts(0x20002, 40, 60, 2, 1));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->InitWithCounts(0x20002, 40, 60, 1, 0));
  ASSERT_EQ(0, host_->Init(0x20002, 40, 60));
  EXPECT_EQ(LINEERR_NOMULTIPLEINSTANCE, host_->Init(0x20002, 40, 60));
  bool one_line = false;
  for (const auto& record : log.Records()) {
    if (record.id == 4024) one_line = record.strings.at(0) == "activated";
    EXPECT_NE(2001u, record.id) << "one-line mode loads no extension library";
  }
  EXPECT_TRUE(one_line);
  EXPECT_EQ(0, host_->Shutdown());
  // Nothing was created, no line was open: the provider reported nothing to TAPI.
  EXPECT_TRUE(host_->Events().empty());
}

// At its start the provider reports the version of each deliverable it finds, under the name
// the file is installed by: itself, its UI module and the link server, read from the records of
// the built files; then the codec's and the two fixed versions.
TEST_F(ProviderThroughHost, ReportsTheVersionsOfTheInstalledFiles) {
  InstallProvider(UI_MODULE_FILE, "Vad3orIR.dll");
  InstallProvider(ASN1_SERVER_FILE, "libAsn1.so");
  WriteRegistryConfiguration(2, 9, {{"201", "Anna"}});
  platform::EventLogCapture log;
  platform::DebugOutputCapture trace;
  ASSERT_EQ(0, host_->EnumDevices(3));
  struct Row {
    std::string item;
    DWORD id;
    std::string version;
  };
  const Row rows[] = {{"Revi_3de.tsp", 4011, REVI3DE_FILE_VERSION},
                      {"Vad3orIR.dll", 4012, UI_FILE_VERSION},
                      {"libAsn1.so", 4013, ASN1_FILE_VERSION}};
  std::vector<DWORD> ids;
  std::vector<std::string> versions;
  for (const auto& record : log.Records()) {
    if (record.source != "Revi_3de.TSP" || record.category != 9) continue;
    ids.push_back(record.id);
    versions.push_back(record.strings.empty() ? "" : record.strings[0]);
  }
  ASSERT_EQ((std::vector<DWORD>{4011, 4012, 4013, 4018, 4039, 4040}), ids);
  const std::string traced = trace.Joined();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].item);
    EXPECT_EQ(rows[i].version, versions[i]);
    const std::string line = "\nRevi_3de.TSP: " + std::string(20 - rows[i].item.size(), ' ') +
                             rows[i].item + " Version: " + rows[i].version;
    EXPECT_THAT(traced, HasSubstr(line));
  }
}

TEST_F(ProviderThroughHost, ASystemThePortCannotServeDoesNotStart) {
  WriteRegistryConfiguration(3, 1, {{"201", "Anna"}});
  ASSERT_EQ(0, host_->EnumDevices(3));
  EXPECT_EQ(LINEERR_RESOURCEUNAVAIL, host_->Init(0x20002, 0, 0));
  EXPECT_EQ(0, host_->Shutdown());
}

TEST_F(ProviderThroughHost, EveryExportTakesTheEngineLock) {
  platform::DebugOutputCapture trace;
  DWORD version = 0;
  host_->NegotiateTSPIVersion(0, 0x20000, 0x20002, &version);
  EXPECT_THAT(trace.Joined(), HasSubstr("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n"));
}

}  // namespace
