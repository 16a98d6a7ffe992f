// A short run of the provider through the TAPI host, for tools/run: the provider module is put
// into the plug-in directory, given a registry-only configuration of one station, and started
// and shut down as the telephony service does it; every result and every report of the provider
// is shown by its TAPI name, the provider's trace goes to the log.
#include <cstdio>
#include <string>

#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tapi_names.h"
#include "testing/support/demo_log.h"
#include "testing/tapihost/tapi_host.h"

namespace {

std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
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

int main(int argc, char** argv) {
  zudazad::testing::UseDemoStateRoot("tapidemo");
  zudazad::testing::DemoLog log("tapidemo", argc, argv);
  if (!log.Problem().empty()) return 1;
  if (!WriteConfiguration()) {
    log.Fail("cannot write the provider key");
    return 1;
  }
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  zudazad::testing::TapiHost host("Revi_3de.tsp");
  if (!host.Loaded()) {
    log.Fail(host.LoadError());
    return 1;
  }
  int calls = 0;
  const auto print = [&](const std::string& step, LONG result) {
    ++calls;
    log.Step(step + " -> " + platform::tapi::ResultName(result));
  };
  host.SetObserver([&](const zudazad::testing::TapiEvent& e) { log.Step("TAPI " + e.ToString()); });
  log.Step("loaded Revi_3de.tsp from " + platform::PluginDirectory());
  const auto ui = host.UIIdentify();
  log.Step("UI module " + (ui ? std::string(ui->begin(), ui->end()) : std::string("(none)")));
  const LONG enumerated = host.EnumDevices(1);
  print("TSPI_providerEnumDevices", enumerated);
  log.Step(std::to_string(host.NumLines()) + " line(s), " + std::to_string(host.NumPhones()) +
           " phone(s)");
  DWORD version = 0;
  print("TSPI_lineNegotiateTSPIVersion 0x00010004..0x00030000",
        host.NegotiateTSPIVersion(0, 0x10004, 0x30000, &version));
  log.Step("negotiated version " + Hex32(version));
  const LONG initialised = host.Init(version, 0, 0);
  print("TSPI_providerInit", initialised);
  print("TSPI_providerInit again", host.Init(version, 0, 0));
  print("TSPI_providerShutdown", host.Shutdown());
  const bool ok = enumerated == 0 && initialised == 0;
  log.Finish(std::string("provider ") + (ok ? "started and shut down" : "did not start") +
             "; shown: " + std::to_string(calls) + " TSPI calls with their results, " +
             std::to_string(host.EventCount()) + " TAPI events");
  return ok ? 0 : 1;
}
