#include "config/config_database.h"

#include "platform/odbc/database.h"

namespace config {

void CreateConfigDatabase(const std::string& path) { odbc::CreateDatabaseFile(path, SchemaSql()); }

}  // namespace config
