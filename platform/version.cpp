#include "platform/version.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules.h"
#include "platform/state_root.h"

namespace platform {
namespace {

constexpr const char* kSection = ".zudazad_version";
constexpr const char* kHeader = "ZUDAZAD-VERSION-RECORD";
constexpr std::uint32_t kMagic = 0x5245565A;  // "ZVER"
constexpr std::uint64_t kMaxRecord = 64 * 1024;

// The block that GetFileVersionInfo fills and VerQueryValue reads:
//   magic, total size, VS_FIXEDFILEINFO, language and code page, text count,
//   then each text as name, zero, value, zero.
struct BlockHeader {
  std::uint32_t magic;
  std::uint32_t size;
  VS_FIXEDFILEINFO fixed;
  WORD language;
  WORD code_page;
  std::uint32_t count;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file a name stands for: a path as given; a bare name in the program's directory or the
// plug-in directory (the directory's own file, not one a link there leads to), "X.exe" also
// as "X".
std::optional<std::string> Locate(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (name.find('/') != std::string::npos) {
    if (fs::is_regular_file(name, ec)) return name;
    return std::nullopt;
  }
  std::vector<std::string> names = {name};
  if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".exe") {
    names.push_back(name.substr(0, name.size() - 4));
  }
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::vector<fs::path> dirs;
  if (n > 0 && n < sizeof exe) dirs.push_back(fs::path(std::string(exe, n)).parent_path());
  dirs.push_back(PluginDirectory());
  for (const fs::path& dir : dirs) {
    const fs::path real_dir = fs::canonical(dir, ec);
    if (ec) continue;
    for (const std::string& candidate : names) {
      // A file of the directory only: a link that leads out of it is not the directory's file.
      const fs::path real = fs::canonical(dir / candidate, ec);
      if (ec || real.parent_path() != real_dir || !fs::is_regular_file(real, ec)) continue;
      return real.string();
    }
  }
  return std::nullopt;
}

template <class T>
T Get(const std::vector<char>& bytes, std::uint64_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Reads the record text out of an ELF file; false with the last error set.
bool ReadRecord(const std::string& path, std::string* record) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto end = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  // Nothing is read (nor room made for it) that does not lie within the file.
  auto read_at = [&](std::uint64_t offset, std::uint64_t size, std::vector<char>* out) {
    if (offset > end || size > end - offset) return false;
    out->assign(size, 0);
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(out->data(), static_cast<std::streamsize>(size)));
  };
  std::vector<char> header;
  if (!read_at(0, 64, &header) ||
      std::memcmp(header.data(),
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 || header[5] != 1) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  const auto shoff = Get<std::uint64_t>(header, 0x28);
  const auto shentsize = Get<std::uint16_t>(header, 0x3A);
  const auto shnum = Get<std::uint16_t>(header, 0x3C);
  const auto shstrndx = Get<std::uint16_t>(header, 0x3E);
  std::vector<char> sections;
  if (shentsize < 64 || shstrndx >= shnum ||
      !read_at(shoff, static_cast<std::uint64_t>(shentsize) * shnum, &sections)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  auto section = [&](std::uint16_t i, std::uint64_t field) {
    return Get<std::uint64_t>(sections, static_cast<std::uint64_t>(i) * shentsize + field);
  };
  std::vector<char> names;
  if (section(shstrndx, 32) > (1u << 20) ||
      !read_at(section(shstrndx, 24), section(shstrndx, 32), &names)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const auto name_offset =
        Get<std::uint32_t>(sections, static_cast<std::uint64_t>(i) * shentsize);
    if (name_offset >= names.size()) continue;
    // The whole name, ended within the table: a name cut off by the table's end is another one.
    const std::size_t room = names.size() - name_offset;
    const std::size_t length = strnlen(names.data() + name_offset, room);
    if (length == room || std::string_view(names.data() + name_offset, length) != kSection) {
      continue;
    }
    std::vector<char> content;
    const std::uint64_t size = section(i, 32);
    if (size == 0 || size > kMaxRecord || !read_at(section(i, 24), size, &content)) break;
    // Several records (one per object that carries one) follow each other; the first counts.
    *record = std::string(content.data(), strnlen(content.data(), content.size()));
    if (record->compare(0, std::strlen(kHeader), kHeader) == 0) return true;
    break;
  }
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return false;
}

bool ParseVersion(const std::string& text, DWORD* ms, DWORD* ls) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  *ms = (a & 0xFFFF) << 16 | (b & 0xFFFF);
  *ls = (c & 0xFFFF) << 16 | (d & 0xFFFF);
  return true;
}

// Builds the block out of the record text.
std::vector<char> BuildBlock(const std::string& record) {
  BlockHeader head{};
  head.magic = kMagic;
  head.fixed.dwSignature = VS_FFI_SIGNATURE;
  head.fixed.dwStrucVersion = 0x00010000;
  head.fixed.dwFileFlagsMask = 0x3F;
  head.fixed.dwFileOS = 0x00040004;  // VOS_NT_WINDOWS32, the value programs expect
  head.language = 0x0409;
  head.code_page = 0x04B0;
  std::vector<std::pair<std::string, std::string>> texts;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    const std::string line = record.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "#FileVersion") {
      ParseVersion(value, &head.fixed.dwFileVersionMS, &head.fixed.dwFileVersionLS);
    } else if (key == "#ProductVersion") {
      ParseVersion(value, &head.fixed.dwProductVersionMS, &head.fixed.dwProductVersionLS);
    } else if (key == "#FileType") {
      head.fixed.dwFileType = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "#Translation" && value.size() == 8) {
      head.language = static_cast<WORD>(std::strtoul(value.substr(0, 4).c_str(), nullptr, 16));
      head.code_page = static_cast<WORD>(std::strtoul(value.substr(4).c_str(), nullptr, 16));
    } else if (!key.empty() && key[0] != '#') {
      texts.emplace_back(key, value);
    }
  }
  head.count = static_cast<std::uint32_t>(texts.size());
  std::vector<char> block(sizeof head);
  for (const auto& [key, value] : texts) {
    block.insert(block.end(), key.begin(), key.end());
    block.push_back('\0');
    block.insert(block.end(), value.begin(), value.end());
    block.push_back('\0');
  }
  head.size = static_cast<std::uint32_t>(block.size());
  std::memcpy(block.data(), &head, sizeof head);
  return block;
}

std::optional<std::vector<char>> LoadBlock(LPCSTR file) {
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  auto path = Locate(file);
  if (!path) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::string record;
  if (!ReadRecord(*path, &record)) return std::nullopt;
  return BuildBlock(record);
}

}  // namespace
}  // namespace platform

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  auto block = platform::LoadBlock(file);
  return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto block = platform::LoadBlock(file);
  if (!block) return FALSE;
  if (size < block->size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block->data(), block->size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length) {
  if (length != nullptr) *length = 0;
  if (block == nullptr || sub_block == nullptr || buffer == nullptr) return FALSE;
  platform::BlockHeader head;
  std::memcpy(&head, block, sizeof head);
  if (head.magic != platform::kMagic) return FALSE;
  auto* base = static_cast<const char*>(block);
  const std::string path = platform::Lower(sub_block);
  if (path == "\\" || path.empty()) {
    *buffer = const_cast<char*>(base + offsetof(platform::BlockHeader, fixed));
    if (length != nullptr) *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (path == "\\varfileinfo\\translation") {
    *buffer = const_cast<char*>(base + offsetof(platform::BlockHeader, language));
    if (length != nullptr) *length = 4;
    return TRUE;
  }
  const std::string prefix = "\\stringfileinfo\\";
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + 10 ||
      path[prefix.size() + 8] != '\\') {
    return FALSE;
  }
  char pair[9];
  std::snprintf(pair, sizeof pair, "%04x%04x", head.language, head.code_page);
  if (path.compare(prefix.size(), 8, pair) != 0) return FALSE;
  const std::string name = path.substr(prefix.size() + 9);
  const char* p = base + sizeof head;
  const char* end = base + head.size;
  for (std::uint32_t i = 0; i < head.count && p < end; ++i) {
    const std::string key = p;
    const char* value = p + key.size() + 1;
    const std::size_t value_length = std::strlen(value);
    if (platform::Lower(key) == name) {
      *buffer = const_cast<char*>(value);
      if (length != nullptr) *length = static_cast<UINT>(value_length + 1);
      return TRUE;
    }
    p = value + value_length + 1;
  }
  return FALSE;
}
