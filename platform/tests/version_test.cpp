#include "platform/version.h"

#include <gtest/gtest.h>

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

}  // namespace
