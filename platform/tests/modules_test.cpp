#include "platform/modules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/state_root.h"
#include "platform/tests/plugin_files.h"

namespace {

using platform::testing::InstallPlugin;

std::string FileNameOf(HMODULE module) {
  char buffer[4096];
  DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
  return std::string(buffer, n);
}

TEST(Modules, PluginsLoadFromThePluginDirectoryByNameInAnyCase) {
  const std::string installed = InstallPlugin(PLATFORM_TEST_PLUGIN, "Answer.so");
  for (const char* name : {"Answer.so", "ANSWER.SO", installed.c_str()}) {
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr) << name << " error " << GetLastError();
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "PluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(std::filesystem::canonical(FileNameOf(module)),
              std::filesystem::canonical(installed));
    EXPECT_TRUE(FreeLibrary(module));
  }
}

TEST(Modules, NothingOutsideThePluginDirectoryIsLoaded) {
  InstallPlugin(PLATFORM_TEST_PLUGIN, "Answer.so");
  const std::string plugins = platform::PluginDirectory();
  const std::string outside = std::string(platform::StateRoot()) + "/outside.so";
  std::filesystem::copy_file(PLATFORM_TEST_PLUGIN, outside,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(plugins + "/link.so");
  std::filesystem::create_symlink(outside, plugins + "/link.so");
  struct Case {
    std::string name;
    DWORD error;
  };
  const Case cases[] = {
      {PLATFORM_TEST_PLUGIN, ERROR_ACCESS_DENIED},  // where the build put it
      {outside, ERROR_ACCESS_DENIED},
      {plugins + "/../outside.so", ERROR_ACCESS_DENIED},  // a way out through ".."
      {"link.so", ERROR_ACCESS_DENIED},                   // a way out through a link
      {"Missing.so", ERROR_MOD_NOT_FOUND},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(Modules, ThisModuleIsTheProgramAndItsFileNameIsTheExecutable) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  const std::string program(exe, static_cast<std::size_t>(n));
  EXPECT_EQ(std::filesystem::canonical(FileNameOf(nullptr)), std::filesystem::canonical(program));
  EXPECT_EQ(std::filesystem::canonical(FileNameOf(platform::ThisModule())),
            std::filesystem::canonical(program));

  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), program.substr(0, 4));
}

int Seven() { return 7; }

TEST(Modules, BuiltinModulesCanBeRegisteredReplacedAndRemoved) {
  platform::RegisterBuiltinModule("Fake.DLL", {{"Seven", reinterpret_cast<FARPROC>(Seven)}});
  HMODULE module = LoadLibraryA("fake.dll");
  ASSERT_NE(module, nullptr);
  auto seven = reinterpret_cast<int (*)()>(GetProcAddress(module, "Seven"));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven(), 7);
  EXPECT_EQ(GetProcAddress(module, "seven"), nullptr);  // export names keep their case
  EXPECT_TRUE(FreeLibrary(module));
  platform::UnregisterBuiltinModule("FAKE.dll");
  EXPECT_EQ(LoadLibraryA("fake.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
