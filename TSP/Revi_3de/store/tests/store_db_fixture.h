/*
 * Gives the store tests a store with reachable lists and a text form of its loaded state, and a
 * fixture that supplies what a load reads from outside. SetUp builds on the base class's database,
 * clears the provider's registry key, and then routes host address lookups and service manager
 * calls to the fixture's own members. A test changes host_ or services_ and inserts its rows
 * before it calls Load. The insert helpers return row keys, which the test hands on to the link
 * rows that tie boxes, stations and nodes to a provider.
 */
#pragma once
// The database form of the provider's store against a fresh configuration database, a fresh
// provider key, a host whose addresses the test chooses and the fake service manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "TSP/Revi_3de/store/zevo_db.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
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

  // Everything a load fills, as text, so that two stores compare as a whole.
  std::string Dump() {
    std::ostringstream out;
    // A table entry reaches its setting through a member pointer of the matching type; null
    // pointers are skipped, so the value printed comes from whichever pointer is set.
    for (const RegistrySetting& r : kRegistrySettings) {
      out << r.name << "=";
      if (r.dword != nullptr) out << m_settings.*(r.dword);
      if (r.integer != nullptr) out << m_settings.*(r.integer);
      if (r.text != nullptr) out << m_settings.*(r.text);
      out << "\n";
    }
    out << "cntTSP=" << m_cntTSP << " address=" << m_dwTSPIPAddress << " sync=" << m_iTSPSyncPort
        << " acd=" << m_bACDFunction << m_bACDSignal << " txt=" << m_sTxt << " queue="
        << m_dwAsn1QueueMaxInvokePercentage << "," << m_dwAsn1QueueMaxEstablishPercentage << ","
        << m_dwAsn1QueueMaxGarbagePercentage << "," << m_dwAsn1QueueMaxQueryPercentage << ","
        << m_dwInitialPhoneQueryTimeoutTickcountMulti << " valid=" << m_bDatabaseContentValid
        << "\n";
    // Row keys and bModified are part of the text, so two stores with the same visible stations
    // still differ when their link rows or their unsaved state differ.
    for (const CStation* st : m_stations) {
      out << "station " << st->StationID << "|" << st->StationName << "|" << st->dwFlag << "|"
          << st->iType << "|" << st->cntLink << "|" << st->cntTSPLink << "|" << st->cntBox << "|"
          << st->bModified << "\n";
    }
    auto node = [&out](const char* what, const CNodeIDInfo* n) {
      out << what << n->nVNodeID << "|" << n->dwIPAddress << "|" << n->dwIPPort << "|" << n->cntBox
          << "|" << n->sBoxName << "|" << n->sCountryCode << "|" << n->sLocalAreaCode << "|"
          << n->sPBXNumber << "|" << n->bLCRFlag << "|" << n->sCurrencyType << "|" << n->cntRodo
          << "|" << n->cntTSPRodoLink << "|" << n->bModified << "\n";
    };
    for (const CNodeIDInfo* n : m_nodes) node("node ", n);
    for (const CNodeIDInfo* n : m_boxNodes) node("box ", n);
    // Copying into a std::map puts the lines in key order, so the text does not depend on the
    // order in which the store's own container walks its entries.
    auto sorted = [&out](const char* what, const auto& map, auto value) {
      std::map<std::string, std::string> ordered;
      for (const auto& [key, v] : map) ordered[key] = value(v);
      for (const auto& [key, v] : ordered) out << what << key << "=" << v << "\n";
    };
    auto number = [](int v) { return std::to_string(v); };
    sorted("ext ", m_extensions, number);
    sorted("group ", m_groups, number);
    sorted("acd ", m_acdGroups, number);
    // A trunk needs both parts of its value: V-node 3 with transport 2 prints as 3/2.
    sorted("trunk ", m_trunks,
           [](const TrunkInfo& t) { return std::to_string(t.nVNodeID) + "/" + std::to_string(t.iTransport); });
    sorted("member ", m_virtualGroupMembers, [](const std::string& v) { return v; });
    for (const _CAPS_DEVSPECIFIC& r : m_devSpecific) {
      out << "dev " << r.nVNodeID << "|" << r.szName << "|" << r.szIP << "|" << r.szCountryCode
          << "|" << r.szLocalAreaCode << "|" << r.szPBXNumber << "|" << r.szExtensionId << "|"
          << r.szVuveNumber << "|" << r.bLCRFlag << "|" << r.szCurrencyType << "\n";
    }
    for (const ANNOUCEMENT& a : m_announcements) {
      out << "announcement " << a.nVNodeID << "|" << a.szCallNumber << "|" << a.iType << "|"
          << a.iObject << "|" << a.iIndex << "\n";
    }
    return out.str();
  }
};

class StoreDbTest : public config::testing::RodoConfigTest {
 protected:
  static constexpr DWORD kHost = 0xC0A80114;  // 192.168.1.20
  // kHost as a decimal literal for SQL: 0xC0A80114 is 3232235520 + 256 + 20 = 3232235796. The two
  // constants must change together, or the provider row no longer belongs to this host.
  static constexpr const char* kHostColumn = "3232235796.0";

  void SetUp() override {
    RodoConfigTest::SetUp();
    // A SelectedIP or IP_ADDRESS left by an earlier test would steer which address the load picks.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey);
    host_.has_name = true;
    host_.resolved = true;
    host_.addresses = {kHost};
    // The lambda reads host_ at the time of the lookup, so a test may still change host_ after
    // SetUp.
    SetHostAddressesForTesting([this] { return host_; });
    installed_ = std::make_unique<platform::ScopedServiceManager>(services_);
  }
  void TearDown() override {
    // Both hooks refer to this fixture, so they are taken out while it still exists, and before
    // the base class tears down the database.
    installed_.reset();
    SetHostAddressesForTesting({});
    RodoConfigTest::TearDown();
  }

  // Whether any trace so far contains text.
  bool Traced(const std::string& text) const { return AllTraces().find(text) != std::string::npos; }

  // The provider row of this host, with the columns given ("iSystem, byLink", "2, 1").
  int64_t AddProviderRow(const std::string& columns = "", const std::string& values = "") {
    // Both lists must have the same number of entries, and texts need their SQL quotes: "iSystem"
    // with "2" becomes TSP(biTSPIPAddress, iSystem) VALUES (3232235796.0, 2).
    return Insert("INSERT INTO TSP(biTSPIPAddress" + (columns.empty() ? "" : ", " + columns) +
                  ") VALUES (" + kHostColumn + (values.empty() ? "" : ", " + values) + ")");
  }
  // Returns the row key that other tables store as cntBox, which is not the V-node number. The PBX
  // number comes from the name, so box "one" has "one-pbx".
  int64_t AddBox(int vnode, const std::string& name, const std::string& ip = "10.0.0.1") {
    return Insert("INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort, sCountryCode, sLocalAreaCode, "
                  "sPBXNumber, bLCRFlag, sCurrencyType) VALUES (" +
                  std::to_string(vnode) + ", '" + name + "', '" + ip + "', 7001, '49', '89', '" +
                  name + "-pbx', 1, 'EUR')");
  }
  // The type says which table the link key belongs to: 0 Extension, 1 Trunk, 2 ACDGroup, 3
  // ExtensionGroup. Link 0 with type 0 is the neutral line.
  int64_t AddLink(int64_t tsp, int64_t link, int type, int flag = 0) {
    return Insert("INSERT INTO TSPLink(cntTsp, cntLink, iType, iFlag) VALUES (" +
                  std::to_string(tsp) + ", " + std::to_string(link) + ", " +
                  std::to_string(type) + ", " + std::to_string(flag) + ")");
  }

  HostAddresses host_;
  zudazad::testing::FakeServiceManager services_;
  // Declared after services_, so it is destroyed first even if TearDown did not reset it.
  std::unique_ptr<platform::ScopedServiceManager> installed_;
};

}  // namespace revi3de::testing
