#pragma once
// The service's configuration against a fresh database and registry, on a host whose name and
// addresses the test chooses.
#include <string>
#include <vector>

#include "config/rodo_config.h"
#include "config/tests/config_db_fixture.h"

namespace config::testing {

class HostConfig : public CRodoConfig {
 public:
  std::vector<std::string> addresses{"192.168.1.10"};
  bool resolves = true;

 protected:
  bool QueryHostName(std::string& name) override {
    name = "testhost";
    return true;
  }
  bool QueryHostAddresses(const std::string&, std::vector<std::string>& out) override {
    if (!resolves) return false;
    out = addresses;
    return true;
  }
};

class RodoConfigTest : public ConfigDbTest {
 protected:
  // Also clears the registry values the configuration reads.
  void SetUp() override;

  static constexpr DWORD kOwn = 0xC0A8010A;  // 192.168.1.10
  static constexpr const char* kOwnColumn = "3232235786.0";

  // Every row of every table that a save writes, as text.
  std::string Dump() const;
  // Sets (or with nullptr deletes) a value of HKLM "Software\Zudazad\<product>".
  static void SetRegistryString(const char* product, const char* name, const char* text);
  static void SetRegistryDword(const char* product, const char* name, DWORD value);
  static void DeleteRegistryValue(const char* product, const char* name);
  // The debugger output since SetUp or the last ClearTraces, one entry per text.
  std::vector<std::string> Traces() const;
  std::string AllTraces() const;
  void ClearTraces() { traceStart_ = Trace().size(); }

  size_t traceStart_ = 0;
};

}  // namespace config::testing
