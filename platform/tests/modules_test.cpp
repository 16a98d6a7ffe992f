#include "platform/modules.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/debug_output.h"
#include "platform/state_root.h"
#include "platform/tests/plugin_files.h"
#include "testing/support/accounts_for_tests.h"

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

// A plug-in file that another account owns or can write holds whatever that account writes into
// it: it is refused, and the debugger output names the file and the reason.
TEST(Modules, APluginFileThatAnotherAccountOwnsOrCanWriteIsRefused) {
  struct Case {
    mode_t mode;
    uid_t owner;         // 0: this user; else given away (needs root)
    const char* reason;  // empty: loaded
  };
  const Case cases[] = {
      {0755, 0, ""},
      {0500, 0, ""},
      {0666, 0, "group or others can write it (mode 0666)"},
      {0775, 0, "group or others can write it (mode 0775)"},
      {0757, 0, "group or others can write it (mode 0757)"},
      {0755, 4242, "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
      {0700, 4242, "it belongs to uid 4242, neither to this user (uid 0) nor to root"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Owned" + std::to_string(n++) + ".so";
    if (c.owner != 0 && geteuid() != 0) continue;
    const std::string path = InstallPlugin(PLATFORM_TEST_PLUGIN, name);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    } else if ((c.mode & 022) == 020 && !zudazad::testing::GiveToOtherGroup(path)) {
      continue;  // giving a file to another group needs root
    }
    platform::DebugOutputCapture output;
    SetLastError(0);
    HMODULE module = LoadLibraryA(name.c_str());
    if (*c.reason == '\0') {
      EXPECT_NE(module, nullptr) << name << " error " << GetLastError();
      if (module != nullptr) FreeLibrary(module);
      continue;
    }
    EXPECT_EQ(module, nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << name;
    const std::string refusal =
        "refused " + platform::PluginDirectory() + "/" + name + ": " + c.reason + "; ";
    EXPECT_THAT(output.Joined(), ::testing::StartsWith("LoadLibrary " + name + ": " + refusal));
    EXPECT_THAT(platform::LastLoadProblem(), ::testing::StartsWith(refusal));
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << name;
  }
}

// A plug-in that the loader cannot load is refused with the loader's own reason, under the
// plug-in's path, and what to change. A plug-in is loaded through its descriptor, so a library
// it finds beside itself through RUNPATH $ORIGIN is not found: only files that were examined
// are loaded from the plug-in directory.
TEST(Modules, APluginTheLoaderRefusesFailsWithTheLoadersReason) {
  const std::string plugins = platform::PluginDirectory();
  InstallPlugin(PLATFORM_TEST_ORIGIN_PLUGIN, "Origin.so");
  const std::string beside = InstallPlugin(
      PLATFORM_TEST_ORIGIN_BESIDE,
      std::filesystem::path(PLATFORM_TEST_ORIGIN_BESIDE).filename().string());
  std::ofstream(plugins + "/Junk.so") << std::string(4096, 'x');  // no ELF header
  std::filesystem::permissions(plugins + "/Junk.so", static_cast<std::filesystem::perms>(0644));
  struct Case {
    const char* name;
    std::string reason;  // after "cannot load <path>: "
    const char* advice;
  };
  const Case cases[] = {
      {"Origin.so",
       std::filesystem::path(beside).filename().string() +
           ": cannot open shared object file: No such file or directory",
       "; install the libraries it needs in the system's library folders (a plug-in's "
       "libraries are not looked up beside it, $ORIGIN)"},
      {"Junk.so", "invalid ELF header",
       "; install a shared library built for this system in its place"},
  };
  for (const Case& c : cases) {
    platform::DebugOutputCapture output;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)) << c.name;
    const std::string expected =
        "cannot load " + plugins + "/" + c.name + ": " + c.reason + c.advice;
    EXPECT_EQ(platform::LastLoadProblem(), expected);
    EXPECT_EQ(output.Joined(), std::string("LoadLibrary ") + c.name + ": " + expected + "\n");
  }
  EXPECT_EQ(dlopen(beside.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Once loaded, a plug-in leaves no reason behind.
  InstallPlugin(PLATFORM_TEST_PLUGIN, "Answer.so");
  HMODULE module = LoadLibraryA("Answer.so");
  ASSERT_NE(module, nullptr) << platform::LastLoadProblem();
  EXPECT_EQ(platform::LastLoadProblem(), "");
  FreeLibrary(module);
}

// A plug-in is loaded through the file that was checked: replacing the file at its path after
// the load changes neither the loaded code nor the module's file name.
TEST(Modules, APluginLoadsFromTheFileThatWasCheckedAndKeepsItsName) {
  const std::string path = InstallPlugin(PLATFORM_TEST_PLUGIN, "Kept.so");
  HMODULE first = LoadLibraryA("Kept.so");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FileNameOf(first), path);
  // Loaded again, the same file is the same module.
  HMODULE again = LoadLibraryA("kept.so");
  EXPECT_EQ(again, first);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(first));
  // Another file loaded after the first was freed is that other file, not the first again
  // under a reused descriptor.
  InstallPlugin(PLATFORM_TEST_COM_SERVER, "Other.so");
  for (int i = 0; i < 3; ++i) {
    HMODULE plain = LoadLibraryA("Kept.so");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(GetProcAddress(plain, "PluginAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(plain));
    HMODULE other = LoadLibraryA("Other.so");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetProcAddress(other, "PluginAnswer"), nullptr);
    EXPECT_NE(GetProcAddress(other, "DllGetClassObject"), nullptr);
    EXPECT_EQ(FileNameOf(other), platform::PluginDirectory() + "/Other.so");
    EXPECT_TRUE(FreeLibrary(other));
  }
  // Loading and freeing a module again and again (one that stays mapped, too) holds no more
  // descriptors than the first time.
  auto open_descriptors = [] {
    std::error_code ec;
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd", ec);
    return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
  };
  const auto before = open_descriptors();
  for (int i = 0; i < 200; ++i) {
    for (const char* name : {"Kept.so", "Other.so"}) {
      HMODULE module = LoadLibraryA(name);
      ASSERT_NE(module, nullptr) << name;
      EXPECT_TRUE(FreeLibrary(module));
    }
  }
  EXPECT_EQ(open_descriptors(), before);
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
