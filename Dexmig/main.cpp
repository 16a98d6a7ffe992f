// Dexmig [-A] [-T] [-V<version>] | -? | -Help: brings the configuration database in the system
// directory to the layout of the newer database file beside it, keeping its data. The exit
// status tells what became of the update (dexmig::ExitStatus).
#include <cstdio>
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
  const bool headless = (options.autostart || options.usage) && !dexmig::HasDisplay();
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!ui::EnsureApplication()) {
    // An interactive run needs its window; without a display it changes nothing.
    std::fprintf(stderr, "Dexmig: no display to show the window on; -A updates without one\n");
    return dexmig::kExitNotRun;
  }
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
