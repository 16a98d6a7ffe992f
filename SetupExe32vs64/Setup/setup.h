#pragma once
// The launcher that starts the installer fitting the system: the 64-bit one for a 32-bit
// launcher on a 64-bit kernel, the 32-bit one otherwise, named in "Setup.ini" beside it.
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace setup {

// What the launcher asks of the system; tests replace it.
class Host {
 public:
  virtual ~Host() = default;
  // ERROR_SUCCESS with *wow64 set, or the error of the test.
  virtual DWORD TestWow64(bool* wow64) = 0;
  virtual void Print(const std::string& text) = 0;
  virtual void ReadCharacter() = 0;
  // The directory of the launcher's own executable.
  virtual std::string OwnDirectory() = 0;
  // Starts the program at path with the argument vector {path}, the launcher's environment and
  // current directory, no shell and no search path, and does not wait for it. 0 or the errno.
  virtual int Start(const std::string& path) = 0;
};

class SystemHost : public Host {
 public:
  DWORD TestWow64(bool* wow64) override;
  void Print(const std::string& text) override;
  void ReadCharacter() override;
  std::string OwnDirectory() override;
  int Start(const std::string& path) override;
};

// A value of an ini file, as the profile functions read it: sections and names without regard
// to case, blanks around them and around the value dropped, a value in double quotes without
// them, at most 259 characters; fallback when the file, the section or the name is missing.
std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& name, const std::string& fallback);

// The installer path of a value: "\" is a directory separator, and a relative path lies in
// base_dir. An empty value stays empty.
std::string ResolveInstallerPath(const std::string& value, const std::string& base_dir);

// Runs the launcher on its arguments (without the program name); returns the exit code: 0, or
// 1 when the installer cannot be started.
int Run(const std::vector<std::string>& args, Host& host);

}  // namespace setup
