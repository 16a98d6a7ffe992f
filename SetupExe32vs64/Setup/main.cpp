// Setup [anything]: starts the installer for this system that "Setup.ini" beside the launcher
// names; any argument shows each step and waits for the Enter key before the start.
#include <string>
#include <vector>

#include "SetupExe32vs64/Setup/setup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  setup::SystemHost host;
  return setup::Run(args, host);
}
