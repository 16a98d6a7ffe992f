// Opens the Rodo applet as the Control Panel does, for tools/run applet: the module is put into
// the plug-in directory and sent CPL_INIT, CPL_GETCOUNT, CPL_INQUIRE, CPL_DBLCLK (the sheet
// opens; the run goes on when it is closed), CPL_STOP and CPL_EXIT.
#include <cstdio>
#include <string>

#include <QWidget>

#include "config/config_database.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/state_root.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_display.h"
#include "testing/support/demo_log.h"
#include "testing/cplhost/cpl_host.h"

#include <filesystem>

int main() {
  zudazad::testing::UseDemoStateRoot("appletdemo");
  // Qt ends the program when its platform cannot use a display: say so instead. The
  // application object is made on the platform that was found to start.
  if (!ui::CanShowWindows() || !ui::EnsureApplication()) {
    std::fprintf(stderr, "appletdemo: no display answers to show the applet on (DISPLAY, "
                         "WAYLAND_DISPLAY, QT_QPA_PLATFORM)\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string problem = platform::StateRootProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "appletdemo: %s\n", problem.c_str());
    return 1;
  }
  if (!std::filesystem::exists(odbc::ConfigurationDatabasePath())) {
    config::CreateConfigDatabase(odbc::ConfigurationDatabasePath());
    std::printf("appletdemo: created the configuration database %s\n",
                odbc::ConfigurationDatabasePath().c_str());
  }
  zudazad::testing::InstallApplet(RODOUI_MODULE_FILE, "RodoUI.cpl");
  zudazad::testing::CplHost host("RodoUI.cpl");
  if (!host.Loaded()) {
    std::fprintf(stderr, "appletdemo: %s\n", host.LoadError().c_str());
    return 1;
  }
  std::printf("appletdemo: loaded RodoUI.cpl from %s\n", platform::PluginDirectory().c_str());
  QWidget controlPanel;
  controlPanel.setWindowTitle("Control Panel");
  host.Init();
  const LONG count = host.GetCount();
  for (int i = 0; i < count; ++i) {
    CPLINFO info{};
    host.Inquire(i, &info);
    std::printf("appletdemo: applet %d: icon %d, name %d, description %d\n", i, info.idIcon,
                info.idName, info.idInfo);
  }
  host.DblClk(0, reinterpret_cast<HWND>(&controlPanel));
  for (int i = 0; i < count; ++i) host.Stop(i);
  host.Exit();
  for (const std::string& line : host.Log()) std::printf("appletdemo: %s\n", line.c_str());
  return 0;
}
