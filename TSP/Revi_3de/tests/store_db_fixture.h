#pragma once
// The database form of the provider's store against a fresh configuration database, a fresh
// provider key, a host whose addresses the test chooses and the fake service manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TSP/Revi_3de/zevo_db.h"
#include "TSP/Revi_3de/zevo_reg.h"
#include "config/tests/rodo_config_fixture.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "testing/support/fake_service_manager.h"

namespace revi3de::testing {

// The store with its protected lists in reach of the tests.
class TestStore : public CZevoReg {
 public:
  using CZevoReg::LoadStations;
  using CZevoReg::m_boxNodes;
  using CZevoReg::m_nodes;
  using CZevoReg::m_pDatabase;
  using CZevoReg::m_removedNodes;
  using CZevoReg::m_removedStations;
  using CZevoReg::m_stations;
};

class StoreDbTest : public config::testing::RodoConfigTest {
 protected:
  static constexpr DWORD kHost = 0xC0A80114;  // 192.168.1.20
  static constexpr const char* kHostColumn = "3232235796.0";

  void SetUp() override {
    RodoConfigTest::SetUp();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    host_.has_name = true;
    host_.resolved = true;
    host_.addresses = {kHost};
    SetHostAddressesForTesting([this] { return host_; });
    installed_ = std::make_unique<platform::ScopedServiceManager>(services_);
  }
  void TearDown() override {
    installed_.reset();
    SetHostAddressesForTesting({});
    RodoConfigTest::TearDown();
  }

  // Whether any trace so far contains text.
  bool Traced(const std::string& text) const { return AllTraces().find(text) != std::string::npos; }

  // The provider row of this host, with the columns given ("iSystem, byLink", "2, 1").
  int64_t AddProviderRow(const std::string& columns = "", const std::string& values = "") {
    return Insert("INSERT INTO TSP(biTSPIPAddress" + (columns.empty() ? "" : ", " + columns) +
                  ") VALUES (" + kHostColumn + (values.empty() ? "" : ", " + values) + ")");
  }
  int64_t AddBox(int vnode, const std::string& name, const std::string& ip = "10.0.0.1") {
    return Insert("INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort, sCountryCode, sLocalAreaCode, "
                  "sPBXNumber, bLCRFlag, sCurrencyType) VALUES (" +
                  std::to_string(vnode) + ", '" + name + "', '" + ip + "', 7001, '49', '89', '" +
                  name + "-pbx', 1, 'EUR')");
  }
  int64_t AddLink(int64_t tsp, int64_t link, int type, int flag = 0) {
    return Insert("INSERT INTO TSPLink(cntTsp, cntLink, iType, iFlag) VALUES (" +
                  std::to_string(tsp) + ", " + std::to_string(link) + ", " +
                  std::to_string(type) + ", " + std::to_string(flag) + ")");
  }

  HostAddresses host_;
  zudazad::testing::FakeServiceManager services_;
  std::unique_ptr<platform::ScopedServiceManager> installed_;
};

}  // namespace revi3de::testing
