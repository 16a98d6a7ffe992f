#pragma once
// The telephony service's list of installed providers, as the TAPI host keeps it: in our registry
// (HKLM "Software\Zudazad\TapiHost\Providers"), so that the host's client library "tapi32.dll",
// which a provider's installer entry points load, and the tests share it. Each entry is a
// permanent provider ID and the provider's file name as it was added.
#include <string>
#include <vector>

#include "platform/tapi/tapi.h"

namespace zudazad::testing {

struct ProviderEntry {
  DWORD id = 0;
  std::string file;
  bool operator==(const ProviderEntry&) const = default;
};

std::vector<ProviderEntry> ReadProviderList();
void WriteProviderList(const std::vector<ProviderEntry>& entries);
// Appends the file with the next permanent provider ID (1, 2, ...); the ID.
DWORD AddProviderEntry(const std::string& file);
// Removes the entry of that ID; false when there is none.
bool RemoveProviderEntry(DWORD id);

// Faults the client library can put into the lists it hands out, to show how a reader copes.
enum class ProviderListFault : DWORD {
  kNone = 0,
  kEntriesOutside = 1,  // dwProviderListOffset lies beyond the list
  kNameOutside = 2,     // the first entry's file name offset lies beyond the list
  kNameTooLong = 3,     // the first entry's file name size runs beyond the list
};
void SetProviderListFault(ProviderListFault fault);
ProviderListFault GetProviderListFault();

// lineGetProviderList over the kept list: the fixed part always; the entries and file names
// only when the caller's dwTotalSize holds all of them (dwNeededSize says how much that is).
LONG FillProviderList(LPLINEPROVIDERLIST list);

}  // namespace zudazad::testing
