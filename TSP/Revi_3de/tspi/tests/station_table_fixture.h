#pragma once
// The running provider's station table in the test process, for the tests of devices added and
// changed while it runs: a Phase III configuration of eight nodes, start-up services that answer
// group members from a table, the create and event procedures recorded, and stations, blocks and
// open lines and phones made the way the provider makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tests/startup_services_stub.h"
#include "TSP/Revi_3de/tspi/tests/tapi_reports_fixture.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/event_log.h"
#include "platform/tapi/tspi.h"

namespace revi3de::testing {

class StationTableTest : public ::testing::Test {
 protected:
  static constexpr DWORD kNone = 0xFFFFFFFF;
  static constexpr DWORD kLineBase = 100;
  static constexpr DWORD kPhoneBase = 300;
  static inline const HPROVIDER kProvider = reinterpret_cast<HPROVIDER>(0x77);
  using Stations = std::vector<std::pair<const char*, const char*>>;

  void SetUp() override {
    saved_ = std::make_unique<ZEVO_CFG_t>(dadi32Config);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = 3;
    dadi32Config.dwNumNodes = 8;
    FakeNumberDirectory::NameNodes();
    SetTraceSwitch(true);
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      ClearStationEntry(i);
      provider.aszGroupCallNumber[i][0] = '\0';
    }
    SetStartupServices(&lookups_);
    StartupState& state = ProviderStartup();
    state.lpfnLineCreateProc = &tapi_reports::LineCreate;
    state.lpfnPhoneCreateProc = &tapi_reports::PhoneCreate;
    state.hProvider = kProvider;
    tapi_reports::g_reports.clear();
    tapi_reports::g_onCreate = nullptr;
  }
  void TearDown() override {
    ClearStations();
    tapi_reports::g_onCreate = nullptr;
    SetStartupServices(nullptr);
    ResetStartupStateForTests();
    dadi32Config = *saved_;
  }

  // No open line or phone, every entry free.
  static void ClearStations() {
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      if (provider.apLine[i] != nullptr) FreeLineStructure(provider.apLine[i]);
      if (provider.apPhone[i] != nullptr) LocalFree(provider.apPhone[i]);
      provider.apLine[i] = nullptr;
      provider.apPhone[i] = nullptr;
      ClearStationEntry(i);
      provider.aszGroupCallNumber[i][0] = '\0';
    }
  }
  // The running stations at indexes 0, 1, ... with their device IDs from the bases.
  static void Run(const Stations& stations) {
    dadi32Config.dwNumStations = static_cast<DWORD>(stations.size());
    for (DWORD i = 0; i < stations.size(); ++i) {
      std::strcpy(dadi32Config.szStationID[i], stations[i].first);
      std::strcpy(dadi32Config.szStationName[i], stations[i].second);
      provider.adwDeviceIDLine[i] = kLineBase + i;
      provider.adwDeviceIDPhone[i] = kPhoneBase + i;
      provider.adwSwitchID[i] = 0;
    }
  }
  // A new block, as the store or the UI builds it: the running settings with these stations.
  static std::unique_ptr<ZEVO_CFG_t> Block(const Stations& s) {
    auto block = std::make_unique<ZEVO_CFG_t>(dadi32Config);
    std::memset(block->szStationID, 0, sizeof block->szStationID);
    std::memset(block->szStationName, 0, sizeof block->szStationName);
    block->dwNumStations = static_cast<DWORD>(s.size());
    for (DWORD j = 0; j < s.size(); ++j) {
      std::strcpy(block->szStationID[j], s[j].first);
      std::strcpy(block->szStationName[j], s[j].second);
    }
    return block;
  }
  static LINE_STRUCTURE* OpenLine(DWORD i) {
    auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line, i);
    line->htLine = reinterpret_cast<HTAPILINE>(0x1000 + i);
    line->lpfnEventProc = &tapi_reports::LineEvent;
    provider.apLine[i] = line;
    return line;
  }
  static PHONE_STRUCTURE* OpenPhone(DWORD i) {
    auto* phone = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
    InitPhoneStructure(phone, i);
    phone->htPhone = reinterpret_cast<HTAPIPHONE>(0x2000 + i);
    phone->lpfnPhoneEventProc = &tapi_reports::PhoneEvent;
    provider.apPhone[i] = phone;
    return phone;
  }
  // The handles OpenLine and OpenPhone give, as the reports carry them.
  static const void* kLine(DWORD i) { return reinterpret_cast<const void*>(0x1000 + i); }
  static const void* kPhone(DWORD i) { return reinterpret_cast<const void*>(0x2000 + i); }
  // The event IDs of the records, in their order.
  static std::vector<DWORD> Ids(const std::vector<platform::EventRecord>& records) {
    std::vector<DWORD> ids;
    for (const auto& r : records) ids.push_back(r.id);
    return ids;
  }

  LookupServices lookups_;
  FakeNumberDirectory directory_;
  std::unique_ptr<ZEVO_CFG_t> saved_;
};

}  // namespace revi3de::testing
