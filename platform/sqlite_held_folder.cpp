/*
 * Registers a SQLite VFS, a copy of the default one, that keeps database names under
 * /proc/self/fd/ as they are instead of resolving them, so an opened file is still reached through
 * the held descriptor. The copy is made and registered once, on first use, and every other name
 * goes to the VFS it was copied from.
 */
#include "platform/detail/sqlite_held_folder.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace platform::detail {
namespace {

constexpr const char kName[] = "zudazad-held-folder";
constexpr const char kHeldPrefix[] = "/proc/self/fd/";

sqlite3_vfs g_vfs;
sqlite3_vfs* g_base = nullptr;

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (std::strncmp(name, kHeldPrefix, sizeof kHeldPrefix - 1) == 0) {
    const std::size_t length = std::strlen(name);
    // A name of exactly size characters is refused too, as its terminating zero would not fit.
    if (length >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
  }
  return g_base->xFullPathname(g_base, name, size, out);
}

}  // namespace

const char* HeldFolderVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_base = sqlite3_vfs_find(nullptr);
    if (g_base == nullptr) return;
    g_vfs = *g_base;  // the same files and locks; only the path resolution differs
    g_vfs.pNext = nullptr;
    g_vfs.zName = kName;
    g_vfs.xFullPathname = FullPathname;
    sqlite3_vfs_register(&g_vfs, 0);
  });
  return g_base != nullptr ? kName : nullptr;
}

void MakeHeldFolderVfsTheDefault() {
  if (const char* name = HeldFolderVfs(); name != nullptr) {
    sqlite3_vfs_register(sqlite3_vfs_find(name), 1);
  }
}

}  // namespace platform::detail
