/*
 * Tests the launcher at two levels. Some tests call setup::Run or ReadProfileString directly, with
 * a FakeHost that supplies the platform and records output, pauses and started paths. The last two
 * run the built launcher as a child process from another directory, with a fake installer that
 * writes what it received to a record file. The directories come from FreshDir, and the Setup.ini
 * written there, or its absence, determines the expected path.
 */
#include "SetupExe32vs64/Setup/setup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/state_root.h"

namespace {

namespace fs = std::filesystem;

// Answers from preset fields and logs what Run does. Prints and pauses go into the same string, so
// a comparison with out_ also checks where the launcher waits.
class FakeHost : public setup::Host {
 public:
  explicit FakeHost(std::string dir) : dir_(std::move(dir)) {}
  DWORD TestWow64(bool* wow64) override {
    *wow64 = wow64_;
    return wow64_error_;
  }
  void Print(const std::string& text) override { out_ += text; }
  void ReadCharacter() override { out_ += "<read>"; }
  std::string OwnDirectory() override { return dir_; }
  int Start(const std::string& path) override {
    // Recorded before the result is given, so a failed start also leaves the attempted path.
    started_.push_back(path);
    return start_error_;
  }

  std::string dir_;
  bool wow64_ = false;
  DWORD wow64_error_ = ERROR_SUCCESS;
  int start_error_ = 0;
  std::string out_;
  std::vector<std::string> started_;
};

fs::path FreshDir(const std::string& name) {
  // Leftovers of an earlier run must go: copy_file fails on an existing target, and an old record
  // would end WaitForRecord at once.
  const fs::path dir = fs::path(platform::StateRoot()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The temporary stream closes at the end of the statement, so the text is in the file when the
// function returns.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Repeats the opening text of Run word for word; the two have to change together.
const std::string kBanner =
    "Setup Launcher for 32- and 64-bit Operating Systems\n\n"
    "Corresponding Setup.ini must be located in the same directory as this Setup.exe\n\n"
    "Corresponding Setup.ini must have a section [Setup]\n"
    "with values named PathAndName32bit and PathAndName64bit\n"
    "set to the paths and names of the executables to launch, e.g like this:\n"
    "[Setup]\nPathAndName32bit=Win32\\Setup.exe\nPathAndName64bit=x64\\Setup.exe\n\n"
    "If values cannot be read from Setup.ini then the defaults above will be used\n\n\n";

TEST(SetupLauncher, IniPlatformAndArgumentsDecideWhatStartsAndWhatIsPrinted) {
  const fs::path dir = FreshDir("launcher");
  const std::string d = dir.string();
  struct Case {
    const char* what;
    const char* ini;  // nullptr: no file
    bool wow64;
    bool verbose;
    int start_error;
    std::string started;
    int code;
    std::string out;
  };
  const std::string go = "\nPress <Ctrl-C> to abort or <CR> to continue execution\n<read>";
  // The expected path is the ini value, or the default, after resolution. In the case-insensitive
  // entry the "no" under [other] must be passed over; then "[ setup ]" matches, and the quoted
  // "Disk 1\setup" loses its quotes and becomes "Disk 1/setup" below the directory. The empty
  // value reaches Start as an empty path, and start_error 2 makes Run return 1.
  const Case cases[] = {
      {"no ini, 32-bit", nullptr, false, false, 0, d + "/Win32/Setup.exe", 0, ""},
      {"no ini, WOW64", nullptr, true, false, 0, d + "/x64/Setup.exe", 0, ""},
      {"no ini, verbose", nullptr, false, true, 0, d + "/Win32/Setup.exe", 0,
       kBanner + "Running on 32-bit Windows\n" + "\nRetrieved executable path\\name is: " + d +
           "/Win32/Setup.exe\n" + go},
      {"ini, WOW64, verbose", "[Setup]\nPathAndName64bit=bin64\\inst\\go\n", true, true, 0,
       d + "/bin64/inst/go", 0,
       kBanner + "Running on WOW64\n" + "\nRetrieved executable path\\name is: " + d +
           "/bin64/inst/go\n" + go},
      {"names and sections without regard to case", "; comment\n[other]\npathandname32bit=no\n"
       "[ setup ]\r\n  PATHANDNAME32BIT = \"Disk 1\\setup\"  \r\n", false, false, 0,
       d + "/Disk 1/setup", 0, ""},
      {"absolute path", "[Setup]\nPathAndName32bit=/opt/inst/setup\n", false, false, 0,
       "/opt/inst/setup", 0, ""},
      {"empty value, quiet", "[Setup]\nPathAndName64bit=\n", true, false, 2, "", 1, ""},
      {"cannot start, verbose", nullptr, false, true, 2, d + "/Win32/Setup.exe", 1,
       kBanner + "Running on 32-bit Windows\n" + "\nRetrieved executable path\\name is: " + d +
           "/Win32/Setup.exe\n" + go +
           "CreateProcess() failed with error code 0x00000002 (2)\n"
           "The system cannot find the file specified.\n\nPress <CR> to quit\n<read>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so the ini file of the previous case would otherwise serve a
    // case that expects none.
    fs::remove(dir / "Setup.ini");
    if (c.ini != nullptr) WriteText(dir / "Setup.ini", c.ini);
    FakeHost host(d);
    host.wow64_ = c.wow64;
    host.start_error_ = c.start_error;
    EXPECT_EQ(setup::Run(c.verbose ? std::vector<std::string>{"/v"} : std::vector<std::string>{},
                         host),
              c.code);
    // Comparing the whole vector also proves that there was exactly one start.
    EXPECT_EQ(host.started_, std::vector<std::string>{c.started});
    EXPECT_EQ(host.out_, c.out);
  }
}

TEST(SetupLauncher, FailedPlatformTestIsToldWhenVerboseAndTakenAs32Bit) {
  const fs::path dir = FreshDir("launcher-test");
  FakeHost host(dir.string());
  // True together with an error: the 32-bit path expected below shows that the flag is not used
  // after a failed test.
  host.wow64_ = true;
  host.wow64_error_ = 5;
  EXPECT_EQ(setup::Run({"x"}, host), 0);
  EXPECT_EQ(host.started_, std::vector<std::string>{dir.string() + "/Win32/Setup.exe"});
  EXPECT_NE(host.out_.find(kBanner + "IsWow64Process() failed with error code 0x00000005 (5)\n"
                                     "Access is denied.\n\nPress <CR> to continue\n<read>"
                                     "Running on 32-bit Windows\n"),
            std::string::npos)
      << host.out_;
}

TEST(SetupLauncher, LongValueIsCutTo259Characters) {
  const fs::path dir = FreshDir("launcher-long");
  // 300 characters exceed the limit of 259, so the last 41 must be dropped.
  WriteText(dir / "Setup.ini", "[Setup]\nPathAndName32bit=" + std::string(300, 'a') + "\n");
  EXPECT_EQ(setup::ReadProfileString((dir / "Setup.ini").string(), "Setup", "PathAndName32bit",
                                     "x"),
            std::string(259, 'a'));
}

// Runs the launcher program from cwd; its exit status.
int RunProgram(const fs::path& program, const fs::path& cwd, const fs::path& record) {
  // The environment and directory are changed after the fork, in the child, so the test process
  // keeps its own.
  const pid_t pid = fork();
  if (pid == 0) {
    // 120 and 121 differ from the launcher's own 0 and 1, so a failed set-up step can be told from
    // its result. _exit avoids running the exit handlers and flushing the buffers inherited from
    // the test process.
    if (chdir(cwd.c_str()) != 0) _exit(120);
    setenv("FAKE_INSTALLER_RECORD", record.c_str(), 1);
    // No search path for the installer, whatever PATH says.
    setenv("PATH", cwd.c_str(), 1);
    // Returns only on failure, so the next line is reached just when the program could not be
    // executed.
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The launcher exits without waiting for the installer, so the record can appear later. It is
// polled every 10 ms for up to 60 seconds; after a timeout the stream does not open and the result
// is empty, which fails the comparison.
std::string WaitForRecord(const fs::path& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SetupLauncher, StartedFromElsewhereLaunchesTheInstallerBesideItWithoutAShell) {
  const fs::path media = FreshDir("media");
  const fs::path elsewhere = FreshDir("elsewhere");
  fs::copy_file(SETUP_PROGRAM, media / "Setup");
  // A name that a shell would take apart.
  const fs::path installer = media / "Win32" / "Set up;$(false)'.exe";
  fs::create_directories(installer.parent_path());
  fs::copy_file(SETUP_FAKE_INSTALLER, installer);
  // Both names lead to the same file, so the result does not depend on the platform the test runs
  // on.
  WriteText(media / "Setup.ini", "[Setup]\nPathAndName32bit=Win32\\Set up;$(false)'.exe\n"
                                 "PathAndName64bit=Win32\\Set up;$(false)'.exe\n");
  // A Setup.ini in the current directory is not the launcher's.
  WriteText(elsewhere / "Setup.ini", "[Setup]\nPathAndName32bit=/bin/false\n");
  const fs::path record = elsewhere / "record";
  EXPECT_EQ(RunProgram(media / "Setup", elsewhere, record), 0);
  // The record shows that the installer kept the launcher's current directory and got its whole
  // path as a single argument.
  EXPECT_EQ(WaitForRecord(record),
            "cwd=" + elsewhere.string() + "\narg=" + installer.string() + "\n");
}

TEST(SetupLauncher, ProgramExitsWith1WhenTheInstallerCannotBeStarted) {
  const fs::path media = FreshDir("media-missing");
  fs::copy_file(SETUP_PROGRAM, media / "Setup");
  // Present beside the current directory only, where the launcher does not look.
  const fs::path elsewhere = FreshDir("elsewhere-missing");
  // Without a Setup.ini in media the defaults apply, so both default locations are filled here and
  // neither exists beside the launcher.
  fs::create_directories(elsewhere / "Win32");
  fs::copy_file(SETUP_FAKE_INSTALLER, elsewhere / "Win32" / "Setup.exe");
  fs::create_directories(elsewhere / "x64");
  fs::copy_file(SETUP_FAKE_INSTALLER, elsewhere / "x64" / "Setup.exe");
  const fs::path record = elsewhere / "record";
  EXPECT_EQ(RunProgram(media / "Setup", elsewhere, record), 1);
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
