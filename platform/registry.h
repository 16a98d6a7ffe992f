#pragma once
// The registry: a typed, hierarchical store in one SQLite file under the state root
// (<root>/registry.db, mode 0600), shared safely by every process of the installation.
// HKEY_CLASSES_ROOT is the machine's class key, HKEY_LOCAL_MACHINE\SOFTWARE\Classes, as on
// Windows. Key and value names compare without regard to case and keep the case they were
// created with; every letter of Windows-1252 counts without its case, as on Windows, and a key
// name (one part of a path) longer than 255 characters is refused with ERROR_INVALID_PARAMETER.
// Names and REG_SZ texts are Windows-1252 (the "A" functions); data is stored as written and read
// back byte for byte with its type. A process that only reads never needs the write lock, and
// one that ends leaves what it wrote in the main file.
#include <string>
#include <vector>

#include "platform/win_types.h"

using REGSAM = DWORD;
using LSTATUS = LONG;
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u));
const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Each function returns ERROR_SUCCESS or a Win32 error number (ERROR_FILE_NOT_FOUND for a
// missing key or value, ERROR_MORE_DATA for a buffer too small, ERROR_ACCESS_DENIED for a handle
// opened without the right, ERROR_KEY_DELETED for a handle whose key is gone, ...).
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                        REGSAM access, void* security, PHKEY result, LPDWORD disposition);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD data_size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name);
// The key must have no subkeys.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);
// Subkeys come in the order of their names (without regard to case); `name_size` is in
// characters, the terminating zero included on the way in and excluded on the way out.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                      LPSTR key_class, LPDWORD class_size, PFILETIME last_write_time);
// Values come in the order they were first written.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_size,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegFlushKey(HKEY key);

inline constexpr auto& RegCreateKeyEx = RegCreateKeyExA;
inline constexpr auto& RegOpenKeyEx = RegOpenKeyExA;
inline constexpr auto& RegQueryValueEx = RegQueryValueExA;
inline constexpr auto& RegSetValueEx = RegSetValueExA;
inline constexpr auto& RegDeleteValue = RegDeleteValueA;
inline constexpr auto& RegDeleteKey = RegDeleteKeyA;
inline constexpr auto& RegEnumKeyEx = RegEnumKeyExA;
inline constexpr auto& RegEnumValue = RegEnumValueA;

namespace platform {

// The file that holds the registry of the current state root.
std::string RegistryFile();

// A key's contents: its values in the order they were first written, its subkeys in the order
// of their names.
struct RegTree {
  struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    friend bool operator==(const Value&, const Value&) = default;
  };
  struct Key;
  std::vector<Value> values;
  std::vector<Key> keys;
};
struct RegTree::Key {
  std::string name;
  RegTree tree;
};
bool operator==(const RegTree& a, const RegTree& b);

// Reads everything below the key in one snapshot. Needs KEY_QUERY_VALUE and
// KEY_ENUMERATE_SUB_KEYS on the handle.
LSTATUS RegReadTree(HKEY key, RegTree* tree);

// Replaces everything the key holds, values and subkeys, by tree, in one transaction: on any
// failure the key keeps what it held. Needs KEY_SET_VALUE and KEY_CREATE_SUB_KEY on the handle. Key names must be
// non-empty, without "\\", at most 255 characters; names that fold alike within one key are
// refused (ERROR_INVALID_PARAMETER). Handles to the replaced subkeys then report
// ERROR_KEY_DELETED.
LSTATUS RegReplaceTree(HKEY key, const RegTree& tree);

// Why the last call failed with ERROR_CANTOPEN, with the path and the system's reason ("cannot
// create /var/lib/zudazad: Permission denied"); empty while the store is open.
std::string RegistryOpenError();

}  // namespace platform
