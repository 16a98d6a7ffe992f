#pragma once
// Backup and restore of the provider's registry key, with the tool's texts and exit codes.
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace regmirra {

inline constexpr const char* kSubKey = "SOFTWARE\\Zudazad\\Revi_3de";

// What the tool asks of the system; tests replace it.
class Host {
 public:
  virtual ~Host() = default;
  // ERROR_SUCCESS with *wow64 set, or the error of the test.
  virtual DWORD TestWow64(bool* wow64) = 0;
  // Whether the process may enable the privilege ("SeBackupPrivilege", "SeRestorePrivilege").
  virtual bool HoldsPrivilege(const std::string& name) = 0;
  virtual void Print(const std::string& text) = 0;
  // Reads one character from the console.
  virtual void ReadCharacter() = 0;
};

// The system itself: WOW64 as platform::RunsUnderWow64, both privileges held by root only,
// standard output and input.
class SystemHost : public Host {
 public:
  DWORD TestWow64(bool* wow64) override;
  bool HoldsPrivilege(const std::string& name) override;
  void Print(const std::string& text) override;
  void ReadCharacter() override;
};

// <system directory>/Revi_3de-RegistryBackup
std::string BackupFilePath();

// Runs the tool on its arguments (without the program name); returns the exit code.
int Run(const std::vector<std::string>& args, Host& host);

}  // namespace regmirra
