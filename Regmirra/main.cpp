// Regmirra backup|restore [wait]: saves the provider's registry key to its backup file in the
// system directory, or loads the file back into the key. The process exit status carries the
// low eight bits of the tool's exit code, which keeps every code distinct.
#include <string>
#include <vector>

#include "Regmirra/regmirra.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  regmirra::SystemHost host;
  return regmirra::Run(args, host);
}
