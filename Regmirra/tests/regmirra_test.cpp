/*
 * Runs the tool against the platform's registry and files and checks the exit code, the printed
 * text and what is left in the key and on disk. FakeHost answers for the console, the WOW64 test
 * and the privileges, so refusals can be staged whoever runs the tests. The fixture starts each
 * test with no backup file and the key set to Sample; KeyNow reads the key back for comparison.
 * Two tests start the built program, where SystemHost is at work and the exit status is cut to
 * eight bits.
 */
#include "Regmirra/regmirra.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Regmirra/backup_file.h"
#include "platform/file_replace.h"
#include "platform/registry.h"
#include "platform/state_root.h"

namespace {

using platform::RegTree;

// Prints and reads go into one string, the reads as "<read>", so a comparison of out_ also checks
// where the tool waited. By default the host reports no WOW64 and holds both privileges.
class FakeHost : public regmirra::Host {
 public:
  DWORD TestWow64(bool* wow64) override {
    *wow64 = wow64_;
    return wow64_error_;
  }
  bool HoldsPrivilege(const std::string& name) override { return missing_.count(name) == 0; }
  void Print(const std::string& text) override { out_ += text; }
  void ReadCharacter() override {
    ++reads_;
    out_ += "<read>";
  }

  bool wow64_ = false;
  DWORD wow64_error_ = ERROR_SUCCESS;
  std::set<std::string> missing_;
  std::string out_;
  int reads_ = 0;
};

std::vector<BYTE> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

RegTree Sample() {
  const DWORD dword = 0x12345678;
  RegTree t;
  t.values = {
      {"Vuzize460", REG_SZ, Bytes(std::string_view("No\0", 3))},
      {"Path", REG_EXPAND_SZ, Bytes(std::string_view("%ROOT%\\bin\0", 11))},
      {"Modus", REG_DWORD, Bytes({reinterpret_cast<const char*>(&dword), 4})},
      {"Password", REG_BINARY, Bytes(std::string_view("\x00\xFF\x10", 3))},
      {"Nodes", REG_MULTI_SZ, Bytes(std::string_view("one\0two\0\0", 9))},
      {"", REG_SZ, Bytes(std::string_view("default\0", 8))},
  };
  RegTree line;
  // DamagedFileIsRefusedAndChangesNothing looks for these digits as the hex 34373131 in the backup
  // text, so the two must stay in step.
  line.values = {{"Station", REG_SZ, Bytes(std::string_view("4711\0", 5))}};
  // Subkeys in the order the registry gives them: by name.
  t.keys = {{"Empty", {}}, {"Lines", {{}, {{"0", line}}}}};
  return t;
}

// Opens the key, creating it if absent; the caller closes it. EXPECT is used here and in KeyNow
// because ASSERT needs a function that returns void.
HKEY OpenKey() {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, regmirra::kSubKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

RegTree KeyNow() {
  HKEY key = OpenKey();
  RegTree t;
  EXPECT_EQ(platform::RegReadTree(key, &t), ERROR_SUCCESS);
  RegCloseKey(key);
  return t;
}

// Replaces the whole key. A failed ASSERT leaves only this function, and the caller goes on.
void SetKey(const RegTree& t) {
  HKEY key = OpenKey();
  ASSERT_EQ(platform::RegReplaceTree(key, t), ERROR_SUCCESS);
  RegCloseKey(key);
}

class Regmirra : public ::testing::Test {
 protected:
  void SetUp() override {
    // remove_all also clears a directory at this path, which one test puts there.
    std::filesystem::remove_all(regmirra::BackupFilePath());
    SetKey(Sample());
  }
  int Run(std::vector<std::string> args) { return regmirra::Run(args, host_); }
  // Lives for the whole test, so out_ collects the text of several runs unless it is cleared in
  // between.
  FakeHost host_;
};

const std::string kSuccess = "\nRegmirra has completed successfully.\n";
const std::string k32 = "Running on 32-bit Windows\n\n";

TEST_F(Regmirra, ArgumentsAndPlatformDecideTheExitCodeAndText) {
  struct Case {
    std::vector<std::string> args;
    bool wow64;
    std::set<std::string> missing;
    int code;
    std::string text;
  };
  const std::string wait = "\nPress <CR> to quit\n<read>";
  const std::string wow = "Running on WOW64\n\nERROR: You are using the 32-bit version of this "
                          "tool on a 64-bit OS.\n\n";
  const std::string usage = "ERROR: No argument specified. Usage: Regmirra backup|restore\n\n";
  const std::string unknown =
      "ERROR: Unknown argument specified. Usage: Regmirra backup|restore\n\n";
  const std::string no_backup = k32 + "The token does not have the specified privilege. \n" +
                                "\n\nERROR: SetPrivilege(SE_BACKUP_NAME) failed\n" +
                                "Not all privileges or groups referenced are assigned to the "
                                "caller.\n";
  const std::string no_restore = k32 + "The token does not have the specified privilege. \n" +
                                 "\n\nERROR: SetPrivilege(SE_RESTORE_NAME) failed\n" +
                                 "Not all privileges or groups referenced are assigned to the "
                                 "caller.\n";
  // The rows follow the order of the tool's checks: arguments, WOW64, backup privilege, restore
  // privilege. The second argument switches on the wait whatever it says, as "x" shows, and a
  // restore also needs the backup privilege.
  const Case cases[] = {
      {{}, false, {}, 11, usage},
      {{"backups"}, false, {}, 111, unknown},
      {{"copy", "wait"}, false, {}, 111, unknown + wait},
      {{"backup"}, true, {}, 1, wow},
      {{"RESTORE", "x"}, true, {}, 1, wow + wait},
      {{"backup"}, false, {"SeBackupPrivilege"}, 81001, no_backup},
      {{"restore"}, false, {"SeBackupPrivilege"}, 81001, no_backup},
      {{"Backup"}, false, {"SeRestorePrivilege"}, 91001, no_restore},
      {{"restore", "wait"}, false, {"SeRestorePrivilege"}, 91001, no_restore + wait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    FakeHost host;
    host.wow64_ = c.wow64;
    host.missing_ = c.missing;
    EXPECT_EQ(regmirra::Run(c.args, host), c.code);
    EXPECT_EQ(host.out_, c.text);
    EXPECT_FALSE(std::filesystem::exists(regmirra::BackupFilePath()));
  }
  EXPECT_TRUE(KeyNow() == Sample());
}

TEST_F(Regmirra, BackupThenRestoreBringsBackEveryValueKindOnce) {
  const std::string file = regmirra::BackupFilePath();
  ASSERT_EQ(Run({"BACKUP"}), 0);
  // First backup: no older file to delete, which is told and is no failure.
  EXPECT_EQ(host_.out_, k32 + "\n\nINFO: deleting file " + file + " failed\n" +
                            "The system cannot find the file specified.\n" + kSuccess);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the backup holds passwords";

  // Differs in three ways, so the restore must put back a changed value, bring back missing
  // entries and remove the key "Other".
  RegTree changed;
  changed.values = {{"Vuzize460", REG_SZ, Bytes(std::string_view("Yes\0", 4))}};
  changed.keys = {{"Other", {}}};
  SetKey(changed);

  host_.out_.clear();
  EXPECT_EQ(Run({"restore"}), 0);
  EXPECT_EQ(host_.out_, k32 + kSuccess);
  EXPECT_TRUE(KeyNow() == Sample());
  EXPECT_FALSE(std::filesystem::exists(file)) << "a backup is restored once";

  host_.out_.clear();
  // The first restore deleted the file, so reading it fails now, before the key is touched.
  EXPECT_EQ(Run({"restore"}), 41003);
  EXPECT_EQ(host_.out_, k32 + "\n\nERROR: copying file " + file +
                            " to HKLM\\SOFTWARE\\Zudazad\\Revi_3de failed\n" +
                            "The system cannot find the file specified.\n");
  EXPECT_TRUE(KeyNow() == Sample());
}

TEST_F(Regmirra, SecondBackupReplacesTheFirstQuietlyAndWaitsOnceWhenAsked) {
  ASSERT_EQ(Run({"backup"}), 0);
  // An emptied key makes the second backup differ from the first, so an old file left in place
  // would show.
  SetKey({});
  host_.out_.clear();
  EXPECT_EQ(Run({"backup", "wait"}), 0);
  EXPECT_EQ(host_.out_, k32 + kSuccess + "\nPress <CR> to quit\n<read>");
  std::string text;
  ASSERT_EQ(platform::ReadWholeFile(regmirra::BackupFilePath(), &text), 0);
  EXPECT_EQ(text, regmirra::FormatBackup({}));
  // Nothing is left beside the file by the atomic write.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(platform::SystemDirectory())) {
    // rfind with position 0 tests for a prefix, so a temporary file named after the backup would
    // be counted too.
    entries += e.path().filename().string().rfind("Revi_3de-RegistryBackup", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(Regmirra, DamagedFileIsRefusedAndChangesNothing) {
  const std::string file = regmirra::BackupFilePath();
  ASSERT_EQ(Run({"backup"}), 0);
  std::string good;
  ASSERT_EQ(platform::ReadWholeFile(file, &good), 0);
  RegTree now;
  now.values = {{"Kept", REG_DWORD, {7, 0, 0, 0}}};
  SetKey(now);
  // In order: cut in half, the last line feed missing, a digit changed to another valid one so
  // that only the CRC can tell, and an empty file.
  const std::string bad[] = {
      good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 1),
      // The station number 4711 made 5711, the file sealed as it was.
      std::string(good).replace(good.find("34373131"), 2, "35"),
      "",
  };
  for (const std::string& b : bad) {
    ASSERT_EQ(platform::WriteFileAtomically(file, b), 0);
    host_.out_.clear();
    EXPECT_EQ(Run({"restore"}), 41003);
    EXPECT_EQ(host_.out_, k32 + "\n\nERROR: copying file " + file +
                              " to HKLM\\SOFTWARE\\Zudazad\\Revi_3de failed\n" +
                              "The configuration registry database is corrupt.\n");
    EXPECT_TRUE(KeyNow() == now);
    EXPECT_TRUE(std::filesystem::exists(file)) << "kept for another try";
  }
}

TEST_F(Regmirra, OlderBackupThatCannotBeDeletedEndsWith41005) {
  const std::string file = regmirra::BackupFilePath();
  // unlink refuses a directory, and with an error other than file not found, so the backup stops
  // before writing.
  std::filesystem::create_directories(file + "/inside");
  EXPECT_EQ(Run({"backup", "wait"}), 41005);
  EXPECT_EQ(host_.out_, k32 + "\n\nINFO: deleting file " + file + " failed\n" +
                            "Access is denied.\n" + "\nPress <CR> to quit\n<read>");
  EXPECT_EQ(host_.reads_, 1);
  std::filesystem::remove_all(file);
}

TEST_F(Regmirra, FailedPlatformTestIsToldAndTakenAs32Bit) {
  host_.wow64_error_ = ERROR_ACCESS_DENIED;
  EXPECT_EQ(Run({"backup"}), 0);
  const std::string told =
      "IsWow64Process() failed with error code 0x00000005 (5)\nAccess is denied.\n\n"
      "Press <CR> to continue\n<read>";
  EXPECT_EQ(host_.out_.rfind(told + k32, 0), 0u) << host_.out_;
  // One read although no wait was asked for: the prompt after a failed test does not depend on the
  // argument.
  EXPECT_EQ(host_.reads_, 1);
}

// The state root as ZUDAZAD_ROOT names it for its lifetime.
class ScopedRoot {
 public:
  // The old value is copied because setenv may invalidate the pointer from getenv. The variable
  // must be set beforehand, since a string cannot be made from null.
  explicit ScopedRoot(const std::string& root) : previous_(std::getenv("ZUDAZAD_ROOT")) {
    setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  }
  ~ScopedRoot() { setenv("ZUDAZAD_ROOT", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

// A state root that cannot be reached is named with the reason, whichever step meets it.
TEST_F(Regmirra, AStateRootThatCannotBeReachedIsNamedWithThePathAndTheReason) {
  const std::string base = platform::StateRoot();
  const std::string file = base + "/a file";
  std::ofstream(file) << "x";
  // A root whose system folder is a file: the registry opens, the backup file cannot be reached.
  const std::string no_system = base + "/no system";
  std::filesystem::create_directory(no_system);
  std::ofstream(no_system + "/system") << "x";
  const std::string backup = no_system + "/system/Revi_3de-RegistryBackup";
  const std::string key = "HKLM\\SOFTWARE\\Zudazad\\Revi_3de";
  const std::string no_key = k32 + "\n\nERROR: no write access to registry: " + key + "\n" +
                             "The configuration registry key could not be opened.\n";
  const std::string no_path = "The system cannot find the path specified.\n";
  struct Case {
    std::string root;
    std::string arg;
    int code;
    std::string text;
  };
  // The first two roots cannot hold a registry, so the run ends with 1001 at the key. With the
  // third the key opens, but the backup path runs through a plain file; that is not the
  // file-not-found case, so the backup ends with 41005 instead of going on.
  const Case cases[] = {
      {file + "/root", "backup", 1001,
       no_key + "state root: cannot create " + file + "/root: Not a directory\n"},
      {file, "restore", 1001, no_key + "state root: cannot create " + file + ": File exists\n"},
      {no_system, "backup", 41005,
       k32 + "\n\nINFO: deleting file " + backup + " failed\n" + no_path +
           "state root: cannot create " + no_system + "/system: File exists\n"},
      {no_system, "restore", 41003,
       k32 + "\n\nERROR: copying file " + backup + " to " + key + " failed\n" + no_path +
           "state root: cannot create " + no_system + "/system: File exists\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " " + c.arg);
    ScopedRoot root(c.root);
    FakeHost host;
    EXPECT_EQ(regmirra::Run({c.arg}, host), c.code);
    EXPECT_EQ(host.out_, c.text);
  }
  // The program says the same, as a user running it sees it.
  const std::string out = base + "/out.txt";
  // The shell sets the variable for this command only. The quotes are needed as the path holds a
  // blank.
  const std::string command =
      "ZUDAZAD_ROOT='" + file + "/root' '" + REGMIRRA_PROGRAM + "' backup >'" + out + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // 1001 is 3 * 256 + 233, so the status is 233.
  EXPECT_EQ(WEXITSTATUS(raw), 1001 & 0xFF);
  std::string printed;
  ASSERT_EQ(platform::ReadWholeFile(out, &printed), 0);
  // This failure comes before the privilege checks, so the text is the same for root and for other
  // users.
  EXPECT_EQ(printed, cases[0].text);
  EXPECT_TRUE(KeyNow() == Sample()) << "the test's own state root is untouched";
}

TEST_F(Regmirra, ProgramExitStatusCarriesTheCodeLowBits) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Only root holds the two privileges.
  const bool root = geteuid() == 0;
  // The rows build on each other: as root the backup writes the file, the first restore uses it up
  // and the second finds none, giving 41003 & 0xFF = 43. Other users stop at the privilege check
  // each time, with 81001 & 0xFF = 105.
  const Case cases[] = {{{}, 11},
                        {{"nothing"}, 111},
                        {{"backup"}, root ? 0 : 81001 & 0xFF},
                        {{"restore"}, root ? 0 : 81001 & 0xFF},
                        {{"restore"}, root ? 41003 & 0xFF : 81001 & 0xFF}};
  for (const Case& c : cases) {
    // The program's path is quoted: a build folder whose path holds a space runs it too.
    std::string command = std::string("'") + REGMIRRA_PROGRAM + "'";
    for (const auto& a : c.args) command += " " + a;
    const int raw = std::system((command + " >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << command;
  }
  // As root the key has been replaced from its own backup; for other users its contents were never
  // written.
  EXPECT_TRUE(KeyNow() == Sample());
}

}  // namespace
