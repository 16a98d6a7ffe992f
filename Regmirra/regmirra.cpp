/*
 * Saves a registry key to a backup file or loads it back, and reports the outcome as texts and an
 * exit code. Run takes the direction from the first argument and hands over to Tool::Main, which
 * checks the platform, opens the key and asks for two privileges before Backup or Restore does the
 * copy. Backup removes the older file, reads the key into a tree and writes its text; Restore goes
 * the other way and then deletes the file. Platform test, privileges and console go through Host.
 */
#include "Regmirra/regmirra.h"

#include <errno.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>

#include "Regmirra/backup_file.h"
#include "platform/file_replace.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/system_info.h"

namespace regmirra {
namespace {

// A text with one or two "%s" filled.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  // The first call only measures the length. A format with a single "%s" ignores the surplus
  // argument.
  const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::snprintf(buf.data(), buf.size(), format, a.c_str(), b.c_str());
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string Hex8(DWORD code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lx", static_cast<unsigned long>(code));
  return buf;
}

class Tool {
 public:
  Tool(Host& host, bool pause) : host_(host), pause_(pause) {}
  ~Tool() {
    if (key_ != nullptr) RegCloseKey(key_);
  }

  void Print(const std::string& text) { host_.Print(text); }
  void SystemText(DWORD code) { Print(platform::SystemErrorText(code) + "\n"); }
  // After a failure in the state root: what stands in the way there, with the path and the
  // system's reason, since the system text names neither. Nothing when the root is sound.
  void StateRootCause(const std::string& registry_error = {}) {
    std::string problem = platform::StateRootProblem();
    if (problem.empty()) problem = registry_error;
    if (!problem.empty()) Print("state root: " + problem + "\n");
  }
  void Pause() {
    if (!pause_) return;
    Print("\nPress <CR> to quit\n");
    host_.ReadCharacter();
  }
  // Failure paths return through here. The key is closed before the prompt, so it is not held open
  // while the user takes time to answer.
  int Exit(int code) {
    CloseKey();
    Pause();
    return code;
  }
  void CloseKey() {
    if (key_ != nullptr) RegCloseKey(key_);
    // Nulling the handle keeps a second CloseKey, or the destructor, from closing it twice.
    key_ = nullptr;
  }

  // Enabling a privilege: the token holds it only when the process runs as root.
  bool SetPrivilege(const std::string& name) {
    if (host_.HoldsPrivilege(name)) return true;
    Print("The token does not have the specified privilege. \n");
    return false;
  }

  int Main(bool restore) {
    bool wow64 = false;
    if (const DWORD rc = host_.TestWow64(&wow64); rc != ERROR_SUCCESS) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s (%lu)\n", Hex8(rc).c_str(), static_cast<unsigned long>(rc));
      Print("IsWow64Process() failed with error code " + std::string(buf) +
            platform::SystemErrorText(rc) + "\n\n");
      // This prompt waits even without a second argument, since it does not go through Pause.
      Print("Press <CR> to continue\n");
      host_.ReadCharacter();
      wow64 = false;
    }
    if (wow64) {
      Print("Running on WOW64\n\n");
      Print("ERROR: You are using the 32-bit version of this tool on a 64-bit OS.\n\n");
      return Exit(1);
    }
    Print("Running on 32-bit Windows\n\n");

    char key_class[] = "";
    DWORD disposition = 0;
    // The call creates the key when it is absent, so a restore works on a system without it and a
    // backup then gives an empty tree.
    if (const LSTATUS rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSubKey, 0, key_class,
                                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                                           &disposition);
        rc != ERROR_SUCCESS) {
      // Nothing was opened, so neither Exit nor the destructor may close this handle.
      key_ = nullptr;
      Print(Format("\n\nERROR: no write access to registry: HKLM\\%s\n", kSubKey));
      SystemText(static_cast<DWORD>(rc));
      StateRootCause(rc == ERROR_CANTOPEN ? platform::RegistryOpenError() : std::string());
      return Exit(1001);
    }
    const std::string file = BackupFilePath();

    // Both directions ask for both privileges, so a restore without the backup privilege also ends
    // here, with 81001.
    if (!SetPrivilege("SeBackupPrivilege")) {
      Print("\n\nERROR: SetPrivilege(SE_BACKUP_NAME) failed\n");
      SystemText(platform::ERROR_NOT_ALL_ASSIGNED);
      return Exit(81001);
    }
    if (!SetPrivilege("SeRestorePrivilege")) {
      Print("\n\nERROR: SetPrivilege(SE_RESTORE_NAME) failed\n");
      SystemText(platform::ERROR_NOT_ALL_ASSIGNED);
      return Exit(91001);
    }
    return restore ? Restore(file) : Backup(file);
  }

 private:
  // The whole file is read and checked before the key is touched; the key is then replaced in
  // one transaction, so a file that fails changes nothing.
  int Restore(const std::string& file) {
    std::string text;
    DWORD error = ERROR_SUCCESS;
    platform::RegTree tree;
    // Each step runs only if the one before it succeeded, and a failure of reading, parsing or
    // replacing becomes one system error code for the common report below.
    if (const int e = platform::ReadWholeFile(file, &text); e != 0) {
      error = platform::Win32ErrorFromErrno(e);
    } else if (std::string why; !ParseBackup(text, &tree, &why)) {
      error = ERROR_BADDB;
    } else if (const LSTATUS rc = platform::RegReplaceTree(key_, tree); rc != ERROR_SUCCESS) {
      error = static_cast<DWORD>(rc);
    }
    if (error != ERROR_SUCCESS) {
      Print(Format("\n\nERROR: copying file %s to HKLM\\%s failed\n", file, kSubKey));
      SystemText(error);
      StateRootCause();
      return Exit(41003);
    }
    // By now the key holds the restored data, so 41004 means that the restore took effect and only
    // the file is left over.
    if (unlink(file.c_str()) != 0) {
      const DWORD e = platform::Win32ErrorFromErrno(errno);
      Print(Format("\n\nERROR: deleting file %s failed\n", file));
      SystemText(e);
      StateRootCause();
      return Exit(41004);
    }
    return Done();
  }

  int Backup(const std::string& file) {
    if (unlink(file.c_str()) != 0) {
      // errno is copied first because printing may change it.
      const int cause = errno;
      const DWORD e = platform::Win32ErrorFromErrno(cause);
      Print(Format("\n\nINFO: deleting file %s failed\n", file));
      SystemText(e);
      // A missing file is normal on a first backup: it is told as INFO and the run goes on. A
      // different error ends with 41005 before the key is read.
      if (e != ERROR_FILE_NOT_FOUND) {
        StateRootCause();
        return Exit(41005);
      }
      // With the pause on, a first backup therefore stops twice, here and in Done.
      Pause();
    }
    platform::RegTree tree;
    DWORD error = ERROR_SUCCESS;
    if (const LSTATUS rc = platform::RegReadTree(key_, &tree); rc != ERROR_SUCCESS) {
      error = static_cast<DWORD>(rc);
    } else if (const int e = platform::WriteFileAtomically(file, FormatBackup(tree)); e != 0) {
      error = platform::Win32ErrorFromErrno(e);
    }
    if (error != ERROR_SUCCESS) {
      Print(Format("\n\nERROR: copying registry HKLM\\%s to file %s failed\n", kSubKey, file));
      SystemText(error);
      StateRootCause();
      return Exit(41002);
    }
    return Done();
  }

  int Done() {
    CloseKey();
    Print("\nRegmirra has completed successfully.\n");
    Pause();
    return 0;
  }

  Host& host_;
  bool pause_;
  HKEY key_ = nullptr;
};

}  // namespace

DWORD SystemHost::TestWow64(bool* wow64) {
  *wow64 = platform::RunsUnderWow64();
  return ERROR_SUCCESS;
}

bool SystemHost::HoldsPrivilege(const std::string&) { return geteuid() == 0; }

void SystemHost::Print(const std::string& text) {
  // Writing by size keeps percent signs as they are; the flush brings a prompt out before the read
  // that follows it.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// At end of input getchar returns at once, so a run with no input left does not hang.
void SystemHost::ReadCharacter() { std::getchar(); }

std::string BackupFilePath() { return platform::SystemDirectory() + "/Revi_3de-RegistryBackup"; }

int Run(const std::vector<std::string>& args, Host& host) {
  if (args.empty()) {
    host.Print("ERROR: No argument specified. Usage: Regmirra backup|restore\n\n");
    return 11;
  }
  Tool tool(host, args.size() > 1);
  // Case does not matter but the whole word must match: "RESTORE" is taken, "backups" ends with
  // 111.
  if (strcasecmp(args[0].c_str(), "restore") == 0) return tool.Main(true);
  if (strcasecmp(args[0].c_str(), "backup") == 0) return tool.Main(false);
  tool.Print("ERROR: Unknown argument specified. Usage: Regmirra backup|restore\n\n");
  return tool.Exit(111);
}

}  // namespace regmirra
