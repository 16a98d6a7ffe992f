// The backup file reader on any octets: it never crashes, and what it accepts writes back to
// the same octets (each tree has one spelling).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Regmirra/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::RegTree tree;
  std::string why;
  if (regmirra::ParseBackup(text, &tree, &why)) {
    if (regmirra::FormatBackup(tree) != text) std::abort();
  }
  return 0;
}
