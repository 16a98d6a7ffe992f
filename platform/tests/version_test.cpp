#include "platform/version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/state_root.h"
#include "platform/tests/plugin_files.h"

namespace {

std::vector<char> Block(const std::string& file) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<char> block(size);
  if (size > 0) {
    EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
  }
  return block;
}

std::string Text(const std::vector<char>& block, const std::string& key) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), key.c_str(), &value, &length)) return "<none>";
  EXPECT_EQ(length, std::strlen(static_cast<char*>(value)) + 1);
  return static_cast<char*>(value);
}

std::string Program() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n);
}

TEST(Version, TheProgramsRecordGivesFixedInformationAndTexts) {
  const auto block = Block(Program());
  ASSERT_FALSE(block.empty());
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x01030004u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
  EXPECT_EQ(fixed->dwFileType, VFT_APP);

  // The way the service reads its version text: the first translation, then its FileVersion.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const WORD* translation = static_cast<WORD*>(value);
  char key[64];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\FileVersion", translation[0],
                translation[1]);
  EXPECT_EQ(std::string(key), "\\StringFileInfo\\040904b0\\FileVersion");
  EXPECT_EQ(Text(block, key), "1.2.259.4");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904B0\\FILEDESCRIPTION"), "Platform \"layer\" tests");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\ProductVersion"), "5.6.0.0");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904b0\\Missing"), "<none>");
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040704b0\\FileVersion"), "<none>");
}

TEST(Version, ALibraryCarriesItsOwnRecordAndBareNamesAreFound) {
  platform::testing::InstallPlugin(PLATFORM_TEST_COM_SERVER, "Versioned.so");
  const auto block = Block("Versioned.so");
  ASSERT_FALSE(block.empty());
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00070008u);
  EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(value)->dwFileType, VFT_DLL);

  const std::string program = std::filesystem::path(Program()).filename().string();
  EXPECT_GT(GetFileVersionInfoSizeA((program + ".exe").c_str(), nullptr), 0u);
}

TEST(Version, FilesWithoutARecordSayWhy) {
  const std::string text = platform::StateRoot() + "/plain.txt";
  std::ofstream(text) << "not a program";
  // A bare name in the plug-in directory that is a link to a versioned file elsewhere.
  const std::string outside = platform::StateRoot() + "/Outside.so";
  std::filesystem::copy_file(PLATFORM_TEST_COM_SERVER, outside,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string link = platform::PluginDirectory() + "/Linked.so";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(outside, link);
  ASSERT_GT(GetFileVersionInfoSizeA(outside.c_str(), nullptr), 0u) << "by its own path it has one";
  struct Case {
    std::string file;
    DWORD error;
  };
  const Case cases[] = {
      {PLATFORM_TEST_PLUGIN, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {text, ERROR_BAD_FORMAT},
      {"/no/such/file", ERROR_FILE_NOT_FOUND},
      {"NoSuchProgram.exe", ERROR_FILE_NOT_FOUND},
      {"Linked.so", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(c.file.c_str(), nullptr), 0u) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  char small[8];
  EXPECT_FALSE(GetFileVersionInfoA(Program().c_str(), 0, sizeof small, small));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// A small ELF file: a null section, the section name table `names` (named at offset 1) and a
// section named at `nameOffset` of `names` that holds `content`.
std::string ElfFile(const std::string& name, const std::string& names, std::uint32_t nameOffset,
                    const std::string& content) {
  std::string file(64 + 3 * 64, '\0');
  auto put = [&](std::size_t at, auto value) { std::memcpy(&file[at], &value, sizeof value); };
  std::memcpy(&file[0], "\x7F" "ELF\x02\x01\x01", 7);
  put(0x28, std::uint64_t{64});  // section table
  put(0x3A, std::uint16_t{64});  // entry size
  put(0x3C, std::uint16_t{3});   // entries
  put(0x3E, std::uint16_t{1});   // the name table's index
  const std::uint64_t namesAt = file.size();
  const std::uint64_t contentAt = namesAt + names.size();
  put(64 + 64 + 0, std::uint32_t{1});
  put(64 + 64 + 24, namesAt);
  put(64 + 64 + 32, std::uint64_t{names.size()});
  put(64 + 128 + 0, nameOffset);
  put(64 + 128 + 24, contentAt);
  put(64 + 128 + 32, std::uint64_t{content.size()});
  file += names;
  file += content;
  const std::string path = platform::StateRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

// A damaged file is refused without taking memory for what it claims, and a section name that
// the name table cuts off is not the record's.
TEST(Version, DamagedFilesAreRefused) {
  const std::string record = std::string("ZUDAZAD-VERSION-RECORD\nFileVersion=1.0.0.1\n") + '\0';
  const std::string whole =
      ElfFile("whole.so", std::string("\0.shstrtab\0.zudazad_version\0", 28), 11, record);
  ASSERT_GT(GetFileVersionInfoSizeA(whole.c_str(), nullptr), 0u) << "the file as it should be";
  const std::string cut = ElfFile("cut.so", std::string("\0.shstrtab\0.zud", 15), 11, record);
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeA(cut.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

  // A header whose section table (65535 entries of 65535 octets) lies far beyond the file.
  std::string header(64, '\0');
  std::memcpy(&header[0], "\x7F" "ELF\x02\x01\x01", 7);
  const std::uint64_t shoff = 64;
  const std::uint16_t most = 0xFFFF, index = 1;
  std::memcpy(&header[0x28], &shoff, sizeof shoff);
  std::memcpy(&header[0x3A], &most, sizeof most);
  std::memcpy(&header[0x3C], &most, sizeof most);
  std::memcpy(&header[0x3E], &index, sizeof index);
  const std::string huge = platform::StateRoot() + "/huge.so";
  std::ofstream(huge, std::ios::binary) << header;
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeA(huge.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}

}  // namespace
