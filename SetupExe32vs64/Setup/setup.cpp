/*
 * Chooses between two installer paths by the result of the WOW64 test and starts the chosen one.
 * Run drives the work: it asks the Host for the platform and the launcher's directory, gets the
 * path through ReadProfileString and ResolveInstallerPath, and hands it to Host::Start. SystemHost
 * answers these requests on the real system. Text and pauses depend on an argument being given,
 * while the exit code reports a failed start either way.
 */
#include "SetupExe32vs64/Setup/setup.h"

#include <errno.h>
#include <spawn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <strings.h>

#include "platform/system_info.h"

extern char** environ;

namespace setup {
namespace {

constexpr std::size_t kMaxValue = 259;  // a buffer of 260 characters

std::string Trim(const std::string& s) {
  // The range [b, e) shrinks from both ends; for a string of blanks b meets e and the result is
  // empty. The casts matter because isspace is undefined for negative char values.
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string ErrorLine(const char* what, DWORD code) {
  char buf[96];
  // The code appears in hexadecimal and decimal: 5 gives "0x00000005 (5)".
  std::snprintf(buf, sizeof buf, "%s failed with error code 0x%08lx (%lu)\n", what,
                static_cast<unsigned long>(code), static_cast<unsigned long>(code));
  return buf + platform::SystemErrorText(code) + "\n\n";
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& name, const std::string& fallback) {
  std::ifstream in(file);
  if (!in) return fallback;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const std::size_t close = t.find(']');
      // Each header decides anew, and one without "]" leaves the section. A section that occurs
      // twice is therefore searched in both places.
      inside = close != std::string::npos &&
               strcasecmp(Trim(t.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    if (!inside) continue;
    // The first "=" separates name and value, so the value itself may contain more of them.
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos || strcasecmp(Trim(t.substr(0, eq)).c_str(), name.c_str()) != 0) {
      continue;
    }
    std::string value = Trim(t.substr(eq + 1));
    // Quotes go after the trimming, so blanks inside them survive. The size test keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // The first match wins, even when empty: "PathAndName64bit=" returns "" and not the fallback.
    return value.substr(0, kMaxValue);
  }
  return fallback;
}

std::string ResolveInstallerPath(const std::string& value, const std::string& base_dir) {
  std::string path = value;
  // Done before the test for a leading "/", so a value starting with a backslash counts as
  // absolute too. With base_dir "/media", "Win32\Setup.exe" becomes "/media/Win32/Setup.exe".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || path.front() == '/') return path;
  return base_dir + "/" + path;
}

int Run(const std::vector<std::string>& args, Host& host) {
  const bool verbose = !args.empty();
  auto say = [&](const std::string& text) {
    if (verbose) host.Print(text);
  };
  say("Setup Launcher for 32- and 64-bit Operating Systems\n\n");
  say("Corresponding Setup.ini must be located in the same directory as this Setup.exe\n\n");
  say("Corresponding Setup.ini must have a section [Setup]\n"
      "with values named PathAndName32bit and PathAndName64bit\n"
      "set to the paths and names of the executables to launch, e.g like this:\n"
      "[Setup]\nPathAndName32bit=Win32\\Setup.exe\nPathAndName64bit=x64\\Setup.exe\n\n");
  say("If values cannot be read from Setup.ini then the defaults above will be used\n\n\n");

  bool wow64 = false;
  if (const DWORD rc = host.TestWow64(&wow64); rc != ERROR_SUCCESS) {
    // The host may have written the flag before reporting its error; the reset makes a failed test
    // lead to the 32-bit branch.
    wow64 = false;
    if (verbose) {
      host.Print(ErrorLine("IsWow64Process()", rc) + "Press <CR> to continue\n");
      host.ReadCharacter();
    }
  }
  const std::string dir = host.OwnDirectory();
  const std::string ini = dir + "/Setup.ini";
  std::string value;
  if (wow64) {
    say("Running on WOW64\n");
    value = ReadProfileString(ini, "Setup", "PathAndName64bit", "x64\\Setup.exe");
  } else {
    say("Running on 32-bit Windows\n");
    value = ReadProfileString(ini, "Setup", "PathAndName32bit", "Win32\\Setup.exe");
  }
  const std::string path = ResolveInstallerPath(value, dir);
  if (verbose) {
    host.Print("\nRetrieved executable path\\name is: " + path + "\n");
    host.Print("\nPress <Ctrl-C> to abort or <CR> to continue execution\n");
    host.ReadCharacter();
  }
  if (const int error = host.Start(path); error != 0) {
    if (verbose) {
      // Start returns an errno, whereas ErrorLine looks its text up by Win32 code, hence the
      // conversion.
      host.Print(ErrorLine("CreateProcess()", platform::Win32ErrorFromErrno(error)) +
                 "Press <CR> to quit\n");
      host.ReadCharacter();
    }
    return 1;
  }
  return 0;
}

DWORD SystemHost::TestWow64(bool* wow64) {
  *wow64 = platform::RunsUnderWow64();
  return ERROR_SUCCESS;
}

void SystemHost::Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed so that a prompt is visible before ReadCharacter blocks.
  std::fflush(stdout);
}

void SystemHost::ReadCharacter() { std::getchar(); }

std::string SystemHost::OwnDirectory() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator; its return value is the length of the path.
  buf.resize(static_cast<std::size_t>(n));
  const std::size_t slash = buf.rfind('/');
  // An executable directly in the root has its only slash at 0, where substr would give an empty
  // directory.
  return slash == 0 ? "/" : buf.substr(0, slash);
}

int SystemHost::Start(const std::string& path) {
  if (path.empty()) return ENOENT;
  // posix_spawn takes non-const argument pointers but does not change the strings; the null entry
  // ends the vector.
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the path as it is, never looked up in PATH. It reports a
  // program that cannot be executed as its error.
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
}

}  // namespace setup
