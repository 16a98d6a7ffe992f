// Creates an empty configuration database: at the path given, or as DaruduDaveru.mdb in the
// system directory under the state root (ZUDAZAD_ROOT).
#include <cstdio>
#include <string>

#include "config/config_database.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/state_root.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [database file]\n", argv[0]);
    return 2;
  }
  if (argc == 1) {
    if (const std::string problem = platform::StateRootProblem(); !problem.empty()) {
      std::fprintf(stderr, "%s: state root: %s\n", argv[0], problem.c_str());
      return 1;
    }
  }
  const std::string path = argc == 2 ? argv[1] : odbc::ConfigurationDatabasePath();
  try {
    config::CreateConfigDatabase(path);
  } catch (const CDBException& e) {
    std::fprintf(stderr, "%s\n", e.m_strError.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
