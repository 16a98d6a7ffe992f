// Dexmig [-A] [-T] [-V<version>] | -? | -Help: brings the configuration database in the system
// directory to the layout of the newer database file beside it, keeping its data. The exit
// status tells what became of the update (dexmig::ExitStatus).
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
  // Without a display an unattended run (or the usage box) is drawn offscreen, whatever
  // platform was asked for, and its boxes go to standard error: an installer that runs it
  // never waits on a box no one sees.
  const bool headless = !dexmig::HasDisplay() && (options.autostart || options.usage);
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::EnsureApplication();
  if (headless) dexmig::UseConsolePrompts();
  if (options.usage) {
    dexmig::ShowUsage();
    return 0;
  }
  dexmig::Tool tool(options, platform::SystemDirectory());
  tool.Begin();
  if (!tool.Ended()) QApplication::exec();
  return tool.ExitStatus();
}
