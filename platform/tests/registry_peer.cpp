// A second process for the registry tests: registry_peer <state root> <action> [count].
//   write   writes the typed sample values under HKLM\Software\Zudazad\Peer
//   check   exits 0 when the sample values are there with their types and bytes
//   hammer  writes <count> values under HKLM\Software\Zudazad\Hammer\Peer (or the key named
//           after the count), one call each
//   read    exits 0 when the values written by "write" are there (reads only)
//   first   waits until file descriptor <count> reaches its end, then writes the sample values
//           under HKLM\Software\Zudazad\First<pid>: many of them started at once make their
//           first registry calls together
//   noproc  in a mount namespace of its own, with an empty file system over /proc, tries to
//           create a key and to load the plug-in named after it, and prints the result, the
//           registry's error, the state root's problem and what the loader wrote to the
//           debugger output, one a line; exits 77 where no such namespace can be made
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tests/registry_samples.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  setenv("ZUDAZAD_ROOT", argv[1], 1);
  const std::string action = argv[2];
  if (action == "write") return platform::testing::WriteSamples("Software\\Zudazad\\Peer") ? 0 : 1;
  if (action == "check")
    return platform::testing::CheckSamples("Software\\Zudazad\\Parent") ? 0 : 1;
  if (action == "read") return platform::testing::CheckSamples("Software\\Zudazad\\Peer") ? 0 : 1;
  if (action == "first" && argc == 4) {
    const int fd = std::atoi(argv[3]);
    char byte;
    while (read(fd, &byte, 1) > 0) {
    }
    const std::string path = "Software\\Zudazad\\First" + std::to_string(getpid());
    return platform::testing::WriteSamples(path.c_str()) ? 0 : 1;
  }
  if (action == "noproc") {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, "size=16k") != 0) {
      return 77;
    }
    HKEY key = nullptr;
    const LSTATUS rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\NoProc", 0, nullptr,
                                       0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::string error = platform::RegistryOpenError();
    const std::string root = platform::StateRootProblem();
    std::string loader;
    if (argc == 4) {
      platform::DebugOutputCapture capture;
      if (LoadLibraryA(argv[3]) == nullptr) loader = capture.Joined();
    }
    umount2("/proc", MNT_DETACH);  // the sanitizers read it as the process ends
    std::printf("%d\n%s\n%s\n%s", static_cast<int>(rc), error.c_str(), root.c_str(),
                loader.c_str());
    return 0;
  }
  if (action == "hammer" && (argc == 4 || argc == 5)) {
    const std::string path =
        std::string("Software\\Zudazad\\Hammer\\") + (argc == 5 ? argv[4] : "Peer");
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
      return 1;
    }
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      const DWORD value = static_cast<DWORD>(i);
      const std::string name = "v" + std::to_string(i);
      if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof value) != ERROR_SUCCESS) {
        return 1;
      }
    }
    RegCloseKey(key);
    return 0;
  }
  return 2;
}
