/*
 * Writes a registry tree as lines of printable text and reads it back. A header opens the text, V
 * lines hold values, K and E lines enclose a key's contents, and an END line carries a checksum
 * over what precedes it. The reader is strict: it accepts names, types and data just as the writer
 * spells them, and it hands over a tree only after the checksum matched.
 */
#include "Regmirra/backup_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/text.h"

namespace regmirra {
namespace {

constexpr std::string_view kHeader = "Regmirra registry backup 1\n";
// Counts the keys below the root. The limit bounds the nesting of a parsed tree, which AppendTree
// would walk by recursion.
constexpr int kMaxDepth = 512;
constexpr std::size_t kMaxKeyName = 255;

// The common reflected CRC-32, as zlib computes it: "123456789" gives CBF43926. The table is built
// on the first call and kept.
uint32_t Crc32(std::string_view data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Blanks separate fields and line breaks separate lines, so both are escaped, as is the percent
// sign itself: "My Key" becomes "My%20Key". A lone percent sign stands for the empty name, which
// would otherwise leave no field.
void AppendName(std::string& out, const std::string& name) {
  if (name.empty()) {
    out += '%';
    return;
  }
  for (unsigned char c : name) {
    if (c > 0x20 && c < 0x7F && c != '%') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not written, so it is not read
}

bool ReadName(std::string_view field, std::string* name) {
  name->clear();
  if (field == "%") return true;
  if (field.empty()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c == '%') {
      // Two digits must follow the percent sign, so "%4" at the end is refused before anything
      // past the field is read.
      if (i + 2 >= field.size()) return false;
      const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
      if (hi < 0 || lo < 0) return false;
      const unsigned char octet = static_cast<unsigned char>(hi * 16 + lo);
      // Only what the writer escapes may be escaped, so that each name has one spelling.
      if (octet > 0x20 && octet < 0x7F && octet != '%') return false;
      name->push_back(static_cast<char>(octet));
      i += 2;
    } else if (c > 0x20 && c < 0x7F) {
      name->push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  return true;
}

bool ReadHex(std::string_view field, std::vector<BYTE>* data) {
  // An empty field is valid and means a value without data; the writer then ends the line with the
  // blank after the type.
  if (field.size() % 2 != 0) return false;
  data->clear();
  data->reserve(field.size() / 2);
  for (std::size_t i = 0; i < field.size(); i += 2) {
    const int hi = HexDigit(field[i]), lo = HexDigit(field[i + 1]);
    if (hi < 0 || lo < 0) return false;
    data->push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

// A decimal DWORD without sign, leading zeros or blanks.
bool ReadType(std::string_view field, DWORD* type) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. "0" passes, "00" does
  // not.
  if (field.empty() || field.size() > 10 || (field.size() > 1 && field[0] == '0')) return false;
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  *type = static_cast<DWORD>(v);
  return true;
}

// Registry names ignore case, so the reader looks for repeats among folded names: "Abc" and "ABC"
// count as the same.
std::string Folded(const std::string& name) {
  return platform::WideToUtf8(platform::FoldCase(platform::AnsiToWide(name)));
}

// Writes the values of a key before its subkeys and calls itself for each subkey. The root has no
// K or E line of its own.
void AppendTree(std::string& out, const platform::RegTree& tree) {
  for (const auto& v : tree.values) {
    out += "V ";
    AppendName(out, v.name);
    out += ' ';
    out += std::to_string(v.type);
    out += ' ';
    for (BYTE b : v.data) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '\n';
  }
  for (const auto& k : tree.keys) {
    out += "K ";
    AppendName(out, k.name);
    out += '\n';
    AppendTree(out, k.tree);
    out += "E\n";
  }
}

// Always returns false, so a caller can report and leave in one statement; why may be null.
bool Fail(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
  return false;
}

}  // namespace

std::string FormatBackup(const platform::RegTree& tree) {
  std::string out(kHeader);
  AppendTree(out, tree);
  char end[32];
  // The checksum is taken before the END line is appended, so it covers the header and the tree
  // lines, the same span that ParseBackup checks.
  std::snprintf(end, sizeof end, "END %08X\n", Crc32(out));
  return out + end;
}

// Reads line by line with an explicit stack in place of recursion. The result grows in a local
// tree, so the caller's tree stays untouched when any check fails.
bool ParseBackup(std::string_view text, platform::RegTree* tree, std::string* why) {
  if (text.substr(0, kHeader.size()) != kHeader) return Fail(why, "not a registry backup file");
  platform::RegTree root;
  // The keys open from the root down; each with the folded names it holds so far.
  struct Open {
    platform::RegTree* tree;
    std::set<std::string> values;
    std::set<std::string> keys;
  };
  std::vector<Open> open;
  open.push_back({&root, {}, {}});
  std::size_t pos = kHeader.size();
  std::size_t line_no = 1;
  for (;;) {
    const std::size_t nl = text.find('\n', pos);
    // The last line needs its line break too, so a file that lost even its final byte is noticed.
    if (nl == std::string_view::npos) return Fail(why, "the file is cut short");
    const std::string_view line = text.substr(pos, nl - pos);
    ++line_no;
    const std::string where = " in line " + std::to_string(line_no);
    if (line.substr(0, 4) == "END ") {
      if (open.size() != 1) return Fail(why, "a key is not closed" + where);
      if (nl + 1 != text.size()) return Fail(why, "data after the end" + where);
      const std::string_view crc = line.substr(4);
      if (crc.size() != 8) return Fail(why, "malformed end" + where);
      uint32_t want = 0;
      for (char c : crc) {
        const int d = HexDigit(c);
        if (d < 0) return Fail(why, "malformed end" + where);
        want = want * 16 + static_cast<uint32_t>(d);
      }
      if (want != Crc32(text.substr(0, pos))) return Fail(why, "the checksum does not match");
      break;
    }
    if (line.substr(0, 2) == "V ") {
      const std::string_view rest = line.substr(2);
      const std::size_t a = rest.find(' ');
      // With no first blank, b is npos as well, so one test covers both missing separators.
      const std::size_t b = a == std::string_view::npos ? a : rest.find(' ', a + 1);
      if (b == std::string_view::npos) return Fail(why, "malformed value" + where);
      platform::RegTree::Value v;
      if (!ReadName(rest.substr(0, a), &v.name) || !ReadType(rest.substr(a + 1, b - a - 1), &v.type) ||
          !ReadHex(rest.substr(b + 1), &v.data)) {
        return Fail(why, "malformed value" + where);
      }
      // The folded name is recorded before the move below empties v.
      if (!open.back().values.insert(Folded(v.name)).second) {
        return Fail(why, "a value name repeats" + where);
      }
      open.back().tree->values.push_back(std::move(v));
    } else if (line.substr(0, 2) == "K ") {
      std::string name;
      // ReadName accepts the empty name, which is valid for a value but not for a key. A backslash
      // separates the keys of a path and cannot be part of a name.
      if (!ReadName(line.substr(2), &name) || name.empty() || name.size() > kMaxKeyName ||
          name.find('\\') != std::string::npos) {
        return Fail(why, "malformed key" + where);
      }
      // open also counts the root, so 512 nested keys pass and the next one is refused.
      if (open.size() > kMaxDepth) return Fail(why, "keys nested too deep" + where);
      if (!open.back().keys.insert(Folded(name)).second) {
        return Fail(why, "a key name repeats" + where);
      }
      platform::RegTree* parent = open.back().tree;
      parent->keys.push_back({std::move(name), {}});
      // The stored pointer stays valid because keys are added to the innermost open key alone: the
      // parent's vector cannot grow and move its elements until this key is closed.
      open.push_back({&parent->keys.back().tree, {}, {}});
    } else if (line == "E") {
      // One entry left means the root, which END closes and not E.
      if (open.size() == 1) return Fail(why, "a key is closed that is not open" + where);
      open.pop_back();
    } else {
      return Fail(why, "unknown line" + where);
    }
    pos = nl + 1;
  }
  *tree = std::move(root);
  return true;
}

}  // namespace regmirra
