/*
 * Checks the backup text format in both directions. Sample builds a tree of awkward names and data
 * that FormatBackup writes and ParseBackup must read back unchanged; damaged copies of that text
 * must be refused. For faults inside the body, Sealed wraps hand-written lines in a header and a
 * matching CRC, so that the checksum cannot be the cause of the refusal.
 */
#include "Regmirra/backup_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::RegTree;

// Takes a view and not a C string so that zero octets survive; literals holding them need their
// length spelled out, as 10 for "CSTA-Link" and its zero.
std::vector<BYTE> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Every value kind, the default value, names that need escaping and keys three deep.
RegTree Sample() {
  const DWORD dword = 0x12345678;
  RegTree t;
  t.values = {
      {"Text", REG_SZ, Bytes(std::string_view("CSTA-Link\0", 10))},
      {"Expand", REG_EXPAND_SZ, Bytes(std::string_view("%ROOT%\\bin\0", 11))},
      {"Number", REG_DWORD, Bytes({reinterpret_cast<const char*>(&dword), 4})},
      {"Blob", REG_BINARY, Bytes(std::string_view("\x00\xFF\x10\x0A", 4))},
      {"List", REG_MULTI_SZ, Bytes(std::string_view("one\0two\0\0", 9))},
      {"Empty", REG_BINARY, {}},
      {"None", REG_NONE, Bytes("x")},
      {"", REG_SZ, Bytes(std::string_view("default\0", 8))},
      {"with blank % and \xE4\n", 0xFFFFFFFFu, Bytes("\r\n")},
  };
  RegTree leaf;
  leaf.values = {{"Deep", REG_DWORD, {1, 0, 0, 0}}};
  RegTree mid;
  mid.keys = {{"Leaf", leaf}};
  // The same leaf hangs two levels down under "Lines" and directly under a key whose name is
  // written "%25%7F".
  t.keys = {{"Lines", mid}, {"Empty key", {}}, {"%\x7F", leaf}};
  return t;
}

TEST(BackupFile, EveryValueKindAndKeyRoundTripsByteExact) {
  const std::string text = regmirra::FormatBackup(Sample());
  RegTree back;
  std::string why;
  ASSERT_TRUE(regmirra::ParseBackup(text, &back, &why)) << why;
  EXPECT_TRUE(back == Sample());
  EXPECT_EQ(regmirra::FormatBackup(back), text);
  // Readable: the names are there as they are, only what needs it escaped.
  EXPECT_NE(text.find("\nV Text 1 435354412D4C696E6B00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nV % 1 "), std::string::npos);
  EXPECT_NE(text.find("\nV with%20blank%20%25%20and%20%E4%0A 4294967295 0D0A\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nK Empty%20key\nE\n"), std::string::npos);
}

TEST(BackupFile, EmptyTreeRoundTrips) {
  RegTree back;
  // The leftover value must vanish: parsing replaces what the tree held and does not add to it.
  back.values.push_back({"stale", REG_SZ, {}});
  ASSERT_TRUE(regmirra::ParseBackup(regmirra::FormatBackup({}), &back, nullptr));
  EXPECT_TRUE(back == RegTree{});
}

TEST(BackupFile, EveryTruncationAndEveryChangedOctetIsRefused) {
  const std::string text = regmirra::FormatBackup(Sample());
  RegTree back;
  // The bound leaves out the full length, the one prefix that is valid.
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_FALSE(regmirra::ParseBackup(text.substr(0, n), &back, nullptr)) << "cut at " << n;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    // Flipping the lowest bit changes the octet whatever it is, and can leave a plausible one: "0"
    // becomes "1".
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(regmirra::ParseBackup(changed, &back, nullptr)) << "octet " << i;
  }
  EXPECT_FALSE(regmirra::ParseBackup(text + "\n", &back, nullptr));
}

// A body with a correct end line, so that only the body's own fault is looked at.
std::string Sealed(const std::string& body) {
  // The end line of an empty tree seals its header; recompute over the whole body instead.
  const std::string header = "Regmirra registry backup 1\n";
  uint32_t crc = 0xFFFFFFFFu;
  // Unsigned octets keep values above 0x7F from being sign-extended into the CRC.
  for (unsigned char c : header + body) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  char end[32];
  std::snprintf(end, sizeof end, "END %08X\n", crc ^ 0xFFFFFFFFu);
  return header + body + end;
}

TEST(BackupFile, MalformedBodiesAreRefusedWithTheirReason) {
  struct Case {
    const char* body;
    const char* why;
  };
  // Several cases hold the format to one spelling per tree: lower-case hex, a type with a leading
  // zero and "%41" for a plain "A" are refused although their meaning is clear. 4294967296 is one
  // more than a 32-bit type can hold, and the carriage return counts as part of the data.
  const Case cases[] = {
      {"K A\n", "a key is not closed"},
      {"E\n", "a key is closed that is not open"},
      {"K A\nE\nK a\nE\n", "a key name repeats"},
      {"V Name 1 00\nV NAME 4 00\n", "a value name repeats"},
      {"K %\nE\n", "malformed key"},
      {"K A%5CB\nE\n", "malformed key"},
      {"V Name 1 0a\n", "malformed value"},
      {"V Name 1 0\n", "malformed value"},
      {"V Name 01 00\n", "malformed value"},
      {"V Name 4294967296 00\n", "malformed value"},
      {"V Name 1\n", "malformed value"},
      {"V N%41me 1 00\n", "malformed value"},
      {"V N%4 1 00\n", "malformed value"},
      {"V  1 00\n", "malformed value"},
      {"X\n", "unknown line"},
      {"V Name 1 00\r\n", "malformed value"},
  };
  for (const Case& c : cases) {
    RegTree back;
    std::string why;
    EXPECT_FALSE(regmirra::ParseBackup(Sealed(c.body), &back, &why)) << c.body;
    // Only the start is compared, which leaves room for detail after the reason.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.body << why;
  }
  // The same seal on a good body is accepted, so the cases above fail for their body alone.
  RegTree back;
  EXPECT_TRUE(regmirra::ParseBackup(Sealed("K A\nV Name 1 00\nE\n"), &back, nullptr));
  ASSERT_EQ(back.keys.size(), 1u);
  EXPECT_EQ(back.keys[0].tree.values[0].name, "Name");
}

TEST(BackupFile, KeyNamesOfMoreThan255CharactersAndDeepNestingAreRefused) {
  RegTree back;
  std::string why;
  const std::string k255 = std::string(255, 'k');
  EXPECT_TRUE(regmirra::ParseBackup(Sealed("K " + k255 + "\nE\n"), &back, &why)) << why;
  EXPECT_FALSE(regmirra::ParseBackup(Sealed("K " + k255 + "k\nE\n"), &back, &why));
  std::string deep;
  // The 513 openings have as many closings, so depth is the only fault: the limit is 512.
  for (int i = 0; i < 513; ++i) deep += "K k\n";
  for (int i = 0; i < 513; ++i) deep += "E\n";
  EXPECT_FALSE(regmirra::ParseBackup(Sealed(deep), &back, &why));
  EXPECT_EQ(why.substr(0, 21), "keys nested too deep ");
  // The CRC here is not computed for the text; the wrong header must be the reason given.
  EXPECT_FALSE(regmirra::ParseBackup("Regmirra registry backup 2\nEND 00000000\n", &back, &why));
  EXPECT_EQ(why, "not a registry backup file");
}

}  // namespace
