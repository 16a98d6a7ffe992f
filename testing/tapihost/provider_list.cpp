/*
 * Keeps the host's list of installed providers in the registry, as a count with numbered pairs of
 * ID and file name, and lays it out as a LINEPROVIDERLIST on request. The functions open the key
 * anew and hold nothing in memory between calls, so the list outlasts the process. Adding and
 * removing read the whole list, change the copy and write it back without a lock, so changes must
 * be made one at a time. A stored fault setting makes the filled list deliberately wrong, to try
 * out how its readers cope.
 */
#include "testing/tapihost/provider_list.h"

#include <cstdio>
#include <cstring>

#include "platform/registry.h"

namespace zudazad::testing {
namespace {

constexpr const char* kKey = "Software\\Zudazad\\TapiHost\\Providers";

// Creates the key if it is absent, so a first read finds an empty list and not an error. The
// caller closes the key; null means it could not be opened.
HKEY OpenKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// The fallback covers a missing value, one longer than four octets and one that is not a
// REG_DWORD.
DWORD ReadDword(HKEY key, const char* name, DWORD fallback = 0) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    return fallback;
  }
  return value;
}

void WriteDword(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::string ReadText(HKEY key, const char* name) {
  char value[1024] = {};
  // One octet less than the zeroed buffer, so the text is terminated even if the stored value is
  // not. A value over 1023 octets fails the query and reads as empty.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return std::string(value);
}

// Builds the numbered value names: "ProviderID" and 2 give "ProviderID2".
std::string Name(const char* prefix, std::size_t k) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%zu", prefix, k);
  return name;
}

}  // namespace

std::vector<ProviderEntry> ReadProviderList() {
  std::vector<ProviderEntry> entries;
  HKEY key = OpenKey();
  if (key == nullptr) return entries;
  // A missing count reads as 0. A missing value within the count does not shorten the list but
  // gives ID 0 or an empty name.
  const DWORD count = ReadDword(key, "NumProviders");
  for (DWORD k = 0; k < count; ++k) {
    entries.push_back({ReadDword(key, Name("ProviderID", k).c_str()),
                       ReadText(key, Name("ProviderFilename", k).c_str())});
  }
  RegCloseKey(key);
  return entries;
}

void WriteProviderList(const std::vector<ProviderEntry>& entries) {
  HKEY key = OpenKey();
  if (key == nullptr) return;
  // The old values go first: when three entries become two, ProviderID2 and its file name would
  // otherwise remain.
  const DWORD before = ReadDword(key, "NumProviders");
  for (DWORD k = 0; k < before; ++k) {
    RegDeleteValueA(key, Name("ProviderID", k).c_str());
    RegDeleteValueA(key, Name("ProviderFilename", k).c_str());
  }
  // This number never falls, so a removed provider's ID is not given out again: with IDs 1 and 2
  // it is 3, and it stays 3 after 2 is removed.
  DWORD next = ReadDword(key, "NextProviderID", 1);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    WriteDword(key, Name("ProviderID", k).c_str(), entries[k].id);
    const std::string& file = entries[k].file;
    RegSetValueExA(key, Name("ProviderFilename", k).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(file.c_str()),
                   static_cast<DWORD>(file.size() + 1));
    if (entries[k].id >= next) next = entries[k].id + 1;
  }
  WriteDword(key, "NumProviders", static_cast<DWORD>(entries.size()));
  WriteDword(key, "NextProviderID", next);
  RegCloseKey(key);
}

// Reads the next free ID, which WriteProviderList then moves past the new entry. The same file
// added twice gets two entries with different IDs.
DWORD AddProviderEntry(const std::string& file) {
  std::vector<ProviderEntry> entries = ReadProviderList();
  HKEY key = OpenKey();
  const DWORD id = key != nullptr ? ReadDword(key, "NextProviderID", 1) : 1;
  if (key != nullptr) RegCloseKey(key);
  entries.push_back({id, file});
  WriteProviderList(entries);
  return id;
}

// Later entries move up, so the numbering stays without gaps. An unknown ID leaves the registry
// untouched.
bool RemoveProviderEntry(DWORD id) {
  std::vector<ProviderEntry> entries = ReadProviderList();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->id == id) {
      entries.erase(it);
      WriteProviderList(entries);
      return true;
    }
  }
  return false;
}

// The setting stays in the registry until it is set again; rewriting the list does not clear it.
void SetProviderListFault(ProviderListFault fault) {
  HKEY key = OpenKey();
  if (key == nullptr) return;
  WriteDword(key, "ListFault", static_cast<DWORD>(fault));
  RegCloseKey(key);
}

ProviderListFault GetProviderListFault() {
  HKEY key = OpenKey();
  if (key == nullptr) return ProviderListFault::kNone;
  const DWORD fault = ReadDword(key, "ListFault");
  RegCloseKey(key);
  return static_cast<ProviderListFault>(fault);
}

LONG FillProviderList(LPLINEPROVIDERLIST list) {
  if (list == nullptr) return LINEERR_INVALPOINTER;
  if (list->dwTotalSize < sizeof(LINEPROVIDERLIST)) return LINEERR_STRUCTURETOOSMALL;
  const std::vector<ProviderEntry> entries = ReadProviderList();
  const DWORD total = list->dwTotalSize;
  const DWORD fixed = sizeof(LINEPROVIDERLIST);
  const DWORD table = static_cast<DWORD>(entries.size() * sizeof(LINEPROVIDERENTRY));
  // Fixed part, entry table, then the names with their closing zeros: "a.tsp" and "bc.tsp" need 24
  // + 2 * 12 + 6 + 7 = 61 octets.
  DWORD needed = fixed + table;
  for (const ProviderEntry& e : entries) needed += static_cast<DWORD>(e.file.size() + 1);
  // Clears the fixed part except dwTotalSize, which belongs to the caller.
  std::memset(reinterpret_cast<BYTE*>(list) + sizeof(DWORD), 0, fixed - sizeof(DWORD));
  list->dwNeededSize = needed;
  list->dwUsedSize = fixed;
  // Too small a buffer still counts as success: the caller sees no providers, compares the needed
  // size with its own and asks again.
  if (needed > total) return 0;
  auto* bytes = reinterpret_cast<BYTE*>(list);
  list->dwNumProviders = static_cast<DWORD>(entries.size());
  list->dwProviderListSize = table;
  list->dwProviderListOffset = fixed;
  // Offsets count from the start of the structure; in the example the names begin at 48 and 54.
  DWORD at = fixed + table;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const DWORD size = static_cast<DWORD>(entries[k].file.size() + 1);
    LINEPROVIDERENTRY entry{entries[k].id, size, at};
    std::memcpy(bytes + at, entries[k].file.c_str(), size);
    at += size;
    // The name itself is already in place; just the entry's offset is made to point 16 octets past
    // the buffer.
    if (k == 0 && GetProviderListFault() == ProviderListFault::kNameOutside) {
      entry.dwProviderFilenameOffset = total + 16;
    }
    if (k == 0 && GetProviderListFault() == ProviderListFault::kNameTooLong) {
      // Added to an offset in 32 bits this size wraps round: with offset 48 the sum is 32, which
      // looks as if it fitted.
      entry.dwProviderFilenameSize = 0xFFFFFFF0u;
    }
    std::memcpy(bytes + fixed + k * sizeof entry, &entry, sizeof entry);
  }
  if (GetProviderListFault() == ProviderListFault::kEntriesOutside) {
    // The table now starts inside the buffer, but its first entry of 12 octets would end 8 past
    // it.
    list->dwProviderListOffset = total - 4;
  }
  list->dwUsedSize = needed;
  return 0;
}

}  // namespace zudazad::testing
