#pragma once
#include <string>

namespace config {

// The statements that create every table of the configuration database (schema.sql).
const char* SchemaSql();

// Creates an empty configuration database at path; fails (CDBException) when the file exists.
void CreateConfigDatabase(const std::string& path);

}  // namespace config
