// A short run of the provider through the TAPI host, for tools/run: the provider module is put
// into the plug-in directory, given a registry-only configuration of one station, and started
// and shut down as the telephony service does it; every result and every report of the provider
// is printed.
#include <cstdio>
#include <string>

#include "platform/registry.h"
#include "platform/state_root.h"
#include "testing/tapihost/tapi_host.h"

namespace {

void Print(const char* step, LONG result) {
  std::printf("tapidemo: %s -> 0x%08X\n", step, static_cast<DWORD>(result));
}

bool WriteConfiguration() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const auto text = [&](const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  };
  const auto dword = [&](const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  };
  text("Vuzize460", "No");  // the registry-only configuration
  dword("System", 2);
  dword("Port", 9);
  dword("NumStations", 1);
  text("StationID00001", "201");
  text("StationName00001", "Demo");
  dword("StationFlag00001", 0);
  RegCloseKey(key);
  return true;
}

}  // namespace

int main() {
  const std::string problem = platform::StateRootProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "tapidemo: %s\n", problem.c_str());
    return 1;
  }
  if (!WriteConfiguration()) {
    std::fprintf(stderr, "tapidemo: cannot write the provider key\n");
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  zudazad::testing::TapiHost host("Revi_3de.tsp");
  if (!host.Loaded()) {
    std::fprintf(stderr, "tapidemo: %s\n", host.LoadError().c_str());
    return 1;
  }
  std::printf("tapidemo: loaded Revi_3de.tsp from %s\n", platform::PluginDirectory().c_str());
  const auto ui = host.UIIdentify();
  std::printf("tapidemo: UI module %s\n",
              ui ? std::string(ui->begin(), ui->end()).c_str() : "(none)");
  const LONG enumerated = host.EnumDevices(1);
  Print("TSPI_providerEnumDevices", enumerated);
  std::printf("tapidemo: %u line(s), %u phone(s)\n", host.NumLines(), host.NumPhones());
  DWORD version = 0;
  Print("TSPI_lineNegotiateTSPIVersion 0x00010004..0x00030000",
        host.NegotiateTSPIVersion(0, 0x10004, 0x30000, &version));
  std::printf("tapidemo: negotiated version 0x%08X\n", version);
  const LONG initialised = host.Init(version, 0, 0);
  Print("TSPI_providerInit", initialised);
  Print("TSPI_providerInit again", host.Init(version, 0, 0));
  Print("TSPI_providerShutdown", host.Shutdown());
  for (const auto& event : host.Events()) {
    std::printf("tapidemo: event %s\n", event.ToString().c_str());
  }
  const bool ok = enumerated == 0 && initialised == 0;
  std::printf("tapidemo: provider %s\n", ok ? "started and shut down" : "did not start");
  return ok ? 0 : 1;
}
