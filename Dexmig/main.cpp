// Dexmig [-A] [-T] [-V<version>] | -? | -Help: brings the configuration database in the system
// directory to the layout of the newer database file beside it, keeping its data.
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "Dexmig/command_line.h"
#include "Dexmig/dexmig_windows.h"
#include "platform/state_root.h"
#include "platform/ui/ui_app.h"

int main(int argc, char** argv) {
  const dexmig::Options options =
      dexmig::ParseCommandLine(dexmig::ArgumentText(std::vector<std::string>(argv + 1, argv + argc)));
  // Without a display an unattended run (or the usage box) is drawn offscreen, and its boxes
  // go to standard error.
  const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  const bool headless = !display && std::getenv("QT_QPA_PLATFORM") == nullptr &&
                        (options.autostart || options.usage);
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::EnsureApplication();
  if (headless) dexmig::UseConsolePrompts();
  if (options.usage) {
    dexmig::ShowUsage();
    return 0;
  }
  dexmig::Tool tool(options, platform::SystemDirectory());
  tool.Begin();
  if (tool.Ended()) return 0;
  return QApplication::exec();
}
