// Opens the provider's configuration as the telephony control panel does, for tools/run config:
// the provider and its UI module are put into the plug-in directory, the provider is started
// through the TAPI host, and the UI module the provider names is called with
// TUISPI_providerConfig; what the UI saves reaches the running provider through the host's
// callback. Without a configuration of its own the provider gets the registry-only one of one
// station (the single dialog); with "Vuzize460" other than "No" the database's (the sheet).
#include <cstdio>
#include <string>

#include <QWidget>

#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_display.h"
#include "testing/support/demo_log.h"
#include "platform/tapi/tapi_names.h"
#include "testing/tapihost/tuispi_host.h"

namespace {

void PresetConfiguration() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    RegCloseKey(key);
    return;  // the configuration of an earlier run stays
  }
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const auto text = [&](const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  };
  const auto dword = [&](const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  };
  text("Vuzize460", "No");
  dword("System", 2);
  dword("Port", 9);
  dword("NumStations", 1);
  text("StationID00001", "201");
  text("StationName00001", "Demo");
  dword("StationFlag00001", 0);
  RegCloseKey(key);
}

}  // namespace

int main() {
  zudazad::testing::UseDemoStateRoot("configdemo");
  // Qt ends the program when its platform cannot use a display: say so instead. The
  // application object is made on the platform that was found to start.
  if (!ui::CanShowWindows() || !ui::EnsureApplication()) {
    std::fprintf(stderr, "configdemo: no display answers to show the configuration on (DISPLAY, "
                         "WAYLAND_DISPLAY, QT_QPA_PLATFORM)\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string problem = platform::StateRootProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "configdemo: %s\n", problem.c_str());
    return 1;
  }
  PresetConfiguration();
  zudazad::testing::InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  zudazad::testing::InstallProvider(UI_MODULE_FILE, "Vad3orIR.dll");
  zudazad::testing::TapiHost host("Revi_3de.tsp");
  if (!host.Loaded()) {
    std::fprintf(stderr, "configdemo: %s\n", host.LoadError().c_str());
    return 1;
  }
  std::printf("configdemo: TSPI_providerEnumDevices -> %s\n",
              platform::tapi::ResultName(host.EnumDevices(1)).c_str());
  std::printf("configdemo: TSPI_providerInit -> %s\n",
              platform::tapi::ResultName(host.Init()).c_str());
  zudazad::testing::HostedClientLibrary client;
  zudazad::testing::UiModule ui(host);
  if (!ui.Loaded()) {
    std::fprintf(stderr, "configdemo: %s\n", ui.LoadError().c_str());
    return 1;
  }
  std::printf("configdemo: loaded %s from %s\n", ui.Name().c_str(),
              platform::PluginDirectory().c_str());
  QWidget controlPanel;
  controlPanel.setWindowTitle("Telephony");
  std::printf("configdemo: TUISPI_providerConfig -> %s\n",
              platform::tapi::ResultName(ui.ProviderConfig(reinterpret_cast<HWND>(&controlPanel), 1))
                  .c_str());
  for (const auto& h : host.HandOvers()) {
    std::printf("configdemo: handed over to the provider: object %lu, type %lu, %lu octets -> %s\n",
                static_cast<unsigned long>(h.object_id), static_cast<unsigned long>(h.object_type),
                static_cast<unsigned long>(h.size), platform::tapi::ResultName(h.result).c_str());
  }
  std::printf("configdemo: TSPI_providerShutdown -> %s\n",
              platform::tapi::ResultName(host.Shutdown()).c_str());
  return 0;
}
