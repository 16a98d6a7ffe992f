#pragma once
// The versions of the provider and its companion files, reported at every start: to the trace
// and the event log (DumpVersionInfo, events 4011 to 4040 in a fixed order, a file that is
// missing or has no version record left out) and as three values of the provider key
// (WriteVersionsToRegistry). Files are looked up in the program's directory and the plug-in
// directory only.
#include <string>

namespace revi3de {

void DumpVersionInfo();
// True when the key was opened and all three values were written.
bool WriteVersionsToRegistry();
// The CSTA codec's module version text.
std::string GetAsn1ModuleVersion();

inline constexpr const char* kConfigurationClassVersion = "4.0.043";
inline constexpr const char* kConfigurationDatabaseVersion = "1.00.27";

}  // namespace revi3de
