#include "config/tests/rodo_config_fixture.h"

#include <algorithm>

#include "platform/registry.h"

namespace config::testing {

void RodoConfigTest::SetUp() {
  ConfigDbTest::SetUp();
  for (const char* name : {"IP_ADDRESS", "CSTAUser", "CSTAPassword"})
    DeleteRegistryValue("Rodo", name);
  DeleteRegistryValue("Revi_3de", "SelectedIP");
}

std::string RodoConfigTest::Dump() const {
  std::string out;
  for (const char* table :
       {"Rodo", "Box", "TSP1Line", "Extension", "TSPRodoLink", "VantorRodoLink"}) {
    out += std::string(table) + ":\n";
    for (const auto& row : Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
      for (const auto& v : row) out += v + "|";
      out += "\n";
    }
  }
  out += "seq:";
  for (const auto& row : Query("SELECT name, seq FROM sqlite_sequence ORDER BY name")) {
    out += row[0] + "=" + row[1] + " ";
  }
  return out;
}

namespace {

HKEY ProductKey(const char* product) {
  HKEY key = nullptr;
  const std::string path = std::string("Software\\Zudazad\\") + product;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  return key;
}

}  // namespace

void RodoConfigTest::SetRegistryString(const char* product, const char* name, const char* text) {
  HKEY key = ProductKey(product);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(std::string(text).size() + 1));
  RegCloseKey(key);
}

void RodoConfigTest::SetRegistryDword(const char* product, const char* name, DWORD value) {
  HKEY key = ProductKey(product);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void RodoConfigTest::DeleteRegistryValue(const char* product, const char* name) {
  HKEY key = ProductKey(product);
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

std::vector<std::string> RodoConfigTest::Traces() const {
  const std::vector<std::string> all = Trace();
  return {all.begin() + static_cast<long>(std::min(traceStart_, all.size())), all.end()};
}

std::string RodoConfigTest::AllTraces() const {
  std::string all;
  for (const auto& t : Traces()) all += t;
  return all;
}

}  // namespace config::testing
