#include "platform/modules.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/debug_output.h"
#include "platform/detail/modules.h"
#include "platform/state_root.h"
#include "platform/text.h"
#include "platform/winsock.h"

namespace platform {
namespace {

struct Builtin {
  std::string name;
  std::vector<ModuleExport> exports;
};

struct Loaded {
  struct Handle {
    void* handle;
    int fd;  // the checked file it was loaded from, kept open while it may be mapped
  };
  std::vector<Handle> handles;  // one per LoadLibraryA that is not yet freed
  std::string file;             // the file the module came from
};

struct ModuleRegistry {
  std::mutex mutex;
  bool defaults_registered = false;
  std::unordered_map<std::u16string, Builtin*> builtins;  // by folded name
  std::vector<std::unique_ptr<Builtin>> all_builtins;     // kept: handles stay valid
  std::unordered_map<std::uintptr_t, Loaded> loaded;      // by module base
  std::vector<int> held_after_free;  // descriptors of freed modules that may still be mapped
};

ModuleRegistry& Modules() {
  static auto* registry = new ModuleRegistry;
  return *registry;
}

std::u16string ModuleKey(const std::string& name) { return FoldCase(AnsiToWide(name)); }

void RegisterDefaultsLocked(ModuleRegistry& registry) {
  if (registry.defaults_registered) return;
  registry.defaults_registered = true;
  auto builtin = std::make_unique<Builtin>(Builtin{"wsock32.dll", WinsockExports()});
  registry.builtins[ModuleKey(builtin->name)] = builtin.get();
  registry.all_builtins.push_back(std::move(builtin));
}

Builtin* FindBuiltinHandleLocked(ModuleRegistry& registry, HMODULE module) {
  for (auto& builtin : registry.all_builtins) {
    if (reinterpret_cast<HMODULE>(builtin.get()) == module) return builtin.get();
  }
  return nullptr;
}

HMODULE BaseOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(map->l_ld, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

thread_local std::string t_load_problem;

// Keeps the reason a load failed for LastLoadProblem and writes it to the debugger output.
void LoadFailed(const std::string& name, const std::string& problem) {
  t_load_problem = problem;
  OutputDebugStringA(("LoadLibrary " + name + ": " + problem + "\n").c_str());
}

// The loader's name for a file held open: the file itself, whatever its path now leads to.
std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether the loader still has a module mapped under the name of this descriptor. While it
// has, the descriptor stays open: a later file opened under the same number would otherwise be
// taken for that module by its name.
bool NameStillMapped(int fd) {
  void* handle = dlopen(FdPath(fd).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Keeps the descriptor of a module that is freed or failed to load while the loader may still
// have a module mapped under its name; closes it otherwise. Takes the registry's lock itself:
// the loader's own calls are never made under it (a library's constructor may call in here).
void Retire(ModuleRegistry& registry, int fd) {
  if (!NameStillMapped(fd)) {
    close(fd);
    return;
  }
  std::lock_guard lock(registry.mutex);
  registry.held_after_free.push_back(fd);
}

// The loader's reason a plug-in did not load, under the plug-in's own path. A library that the
// plug-in needs is looked up in the system's library folders only: the plug-in is loaded through
// its descriptor, so $ORIGIN in its RUNPATH names no folder of files that were examined.
std::string LoaderProblem(const std::string& path, const std::string& loaded_as,
                          const char* why) {
  std::string reason = why != nullptr ? why : "it is no shared library";
  for (std::size_t at = reason.find(loaded_as); at != std::string::npos;
       at = reason.find(loaded_as, at + path.size())) {
    reason.replace(at, loaded_as.size(), path);
  }
  if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
  std::string text = "cannot load " + path + ": " + reason;
  if (reason.find("cannot open shared object file") != std::string::npos) {
    text += "; install the libraries it needs in the system's library folders (a plug-in's "
            "libraries are not looked up beside it, $ORIGIN)";
  } else {
    text += "; install a shared library built for this system in its place";
  }
  return text;
}

// A kept descriptor of the file that `fd` has open, taken out of the kept ones, or -1. Loaded
// through that one, a module that is still mapped is found by its name again instead of taking
// yet another name (and descriptor) each time it is loaded.
int TakeKeptDescriptor(ModuleRegistry& registry, int fd) {
  struct stat wanted {};
  if (fstat(fd, &wanted) != 0) return -1;
  std::lock_guard lock(registry.mutex);
  auto& held = registry.held_after_free;
  for (auto it = held.begin(); it != held.end(); ++it) {
    struct stat st {};
    if (fstat(*it, &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) {
      const int kept = *it;
      held.erase(it);
      return kept;
    }
  }
  return -1;
}

}  // namespace

namespace detail {

PluginFile OpenPluginFile(const std::string& name, DWORD* error) {
  // The plug-in directory is opened once and checked on the open handle, every folder above it
  // too: the file is then looked up in the folder that was checked, never by its path again.
  std::string problem;
  StateFolder dir = OpenStateFolder("plugins", &problem);
  if (!dir.IsOpen()) {
    LoadFailed(name, problem);
    *error = problem.compare(0, 8, "refused ") == 0 ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    return PluginFile();
  }
  std::string file = name;
  if (name.find('/') != std::string::npos) {
    // A path names a file of the plug-in directory itself, by the directory's path as given
    // or as the system resolves it.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path given = fs::absolute(name, ec).lexically_normal();
    const fs::path parent = given.parent_path();
    const bool inside =
        !ec && !given.filename().empty() &&
        (parent == fs::path(dir.Path()).lexically_normal() ||
         parent == fs::canonical(dir.Path(), ec));
    if (!inside) {
      LoadFailed(name, "refused " + name + ": it is not a file of the plug-in directory " +
                           dir.Path() + "; install it there");
      *error = ERROR_ACCESS_DENIED;
      return PluginFile();
    }
    file = given.filename().string();
  }
  auto open_file = [&](const std::string& leaf) {
    return openat(dir.Fd(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  };
  int fd = open_file(file);
  if (fd < 0 && errno == ENOENT && name.find('/') == std::string::npos) {
    // Names are looked up without regard to case, as on Windows.
    const int list_fd = openat(dir.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = list_fd >= 0 ? fdopendir(list_fd) : nullptr;
    if (listing == nullptr && list_fd >= 0) close(list_fd);
    const std::u16string key = ModuleKey(name);
    while (listing != nullptr) {
      const dirent* entry = readdir(listing);
      if (entry == nullptr) break;
      if (ModuleKey(entry->d_name) == key) {
        file = entry->d_name;
        fd = open_file(file);
        break;
      }
    }
    if (listing != nullptr) closedir(listing);
  }
  const std::string path = dir.Path() + "/" + file;
  if (fd < 0) {
    const int cause = errno;
    if (cause == ELOOP) {
      // A link, even where it leads, is not the directory's own file.
      LoadFailed(name, "refused " + path +
                           ": it is a symbolic link; put the file itself in its place");
      *error = ERROR_ACCESS_DENIED;
    } else {
      // Not written out: a program may look for a module that is optional.
      t_load_problem = "cannot load " + path + ": " + std::strerror(cause) +
                       "; install it in the plug-in directory " + dir.Path();
      *error = ERROR_MOD_NOT_FOUND;
    }
    return PluginFile();
  }
  // A file that another account owns or can write holds whatever that account puts into it.
  if (problem = TrustedFileProblem(fd, path); !problem.empty()) {
    LoadFailed(name, problem);
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return PluginFile();
  }
  return PluginFile{fd, path};
}

}  // namespace detail

void RegisterBuiltinModule(const std::string& name, std::vector<ModuleExport> exports) {
  ModuleRegistry& registry = Modules();
  std::lock_guard lock(registry.mutex);
  RegisterDefaultsLocked(registry);
  auto builtin = std::make_unique<Builtin>(Builtin{name, std::move(exports)});
  registry.builtins[ModuleKey(name)] = builtin.get();
  registry.all_builtins.push_back(std::move(builtin));
}

void UnregisterBuiltinModule(const std::string& name) {
  ModuleRegistry& registry = Modules();
  std::lock_guard lock(registry.mutex);
  RegisterDefaultsLocked(registry);
  registry.builtins.erase(ModuleKey(name));
}

std::string LastLoadProblem() { return t_load_problem; }

HMODULE ModuleFromAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

}  // namespace platform

using platform::ModuleRegistry;
using platform::Modules;

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ModuleRegistry& registry = Modules();
  {
    std::lock_guard lock(registry.mutex);
    platform::RegisterDefaultsLocked(registry);
    auto it = registry.builtins.find(platform::ModuleKey(name));
    if (it != registry.builtins.end()) {
      platform::t_load_problem.clear();
      return reinterpret_cast<HMODULE>(it->second);
    }
  }
  DWORD error = 0;
  platform::detail::PluginFile file = platform::detail::OpenPluginFile(name, &error);
  if (file.fd < 0) {
    SetLastError(error);
    return nullptr;
  }
  // Loaded through the descriptor of the file that was checked, not by its path again. A kept
  // descriptor of the same file stands for it.
  if (const int kept = platform::TakeKeptDescriptor(registry, file.fd); kept >= 0) {
    close(file.fd);
    file.fd = kept;
  }
  const std::string loaded_as = platform::FdPath(file.fd);
  void* handle = dlopen(loaded_as.c_str(), RTLD_NOW | RTLD_LOCAL);
  HMODULE base = handle != nullptr ? platform::BaseOfHandle(handle) : nullptr;
  if (base == nullptr) {
    const char* why = handle == nullptr ? dlerror() : nullptr;
    if (handle != nullptr) dlclose(handle);
    // Without /proc no module loads, whatever the file holds: that is the reason then.
    const std::string no_proc = platform::ProcProblem();
    platform::LoadFailed(name, !no_proc.empty()
                                   ? no_proc
                                   : platform::LoaderProblem(file.path, loaded_as, why));
    platform::Retire(registry, file.fd);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  platform::t_load_problem.clear();
  const auto key = reinterpret_cast<std::uintptr_t>(base);
  std::lock_guard lock(registry.mutex);
  platform::Loaded& loaded = registry.loaded[key];
  loaded.handles.push_back({handle, file.fd});
  loaded.file = file.path;
  return base;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Lookup by ordinal (a small number in place of the name) is not supported.
  if (module == nullptr || reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
    SetLastError(module == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ModuleRegistry& registry = Modules();
  void* handle = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    if (platform::Builtin* builtin = platform::FindBuiltinHandleLocked(registry, module)) {
      for (const auto& e : builtin->exports) {
        if (e.name == name) return e.proc;
      }
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    auto it = registry.loaded.find(reinterpret_cast<std::uintptr_t>(module));
    if (it != registry.loaded.end() && !it->second.handles.empty()) {
      handle = it->second.handles.front().handle;
    }
  }
  void* symbol = nullptr;
  if (handle != nullptr) {
    symbol = dlsym(handle, name);
  } else {
    // A module loaded some other way (the program, or a library it links against).
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fbase != module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    void* self = (info.dli_fname != nullptr && info.dli_fname[0] == '/')
                     ? dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)
                     : dlopen(nullptr, RTLD_LAZY);
    if (self != nullptr) {
      symbol = dlsym(self, name);
      dlclose(self);
    }
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  ModuleRegistry& registry = Modules();
  platform::Loaded::Handle freed{};
  {
    std::lock_guard lock(registry.mutex);
    if (platform::FindBuiltinHandleLocked(registry, module) != nullptr) return TRUE;
    auto it = registry.loaded.find(reinterpret_cast<std::uintptr_t>(module));
    if (it == registry.loaded.end() || it->second.handles.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    freed = it->second.handles.back();
    it->second.handles.pop_back();
    if (it->second.handles.empty()) registry.loaded.erase(it);
  }
  dlclose(freed.handle);
  // A module that cannot be unloaded stays mapped under its descriptor's name.
  platform::Retire(registry, freed.fd);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  std::string loaded_from;
  if (module == nullptr) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path.assign(exe, static_cast<std::size_t>(n));
  } else {
    {
      ModuleRegistry& registry = Modules();
      std::lock_guard lock(registry.mutex);
      if (platform::Builtin* builtin = platform::FindBuiltinHandleLocked(registry, module)) {
        path = builtin->name;
      }
      if (auto it = registry.loaded.find(reinterpret_cast<std::uintptr_t>(module));
          it != registry.loaded.end()) {
        loaded_from = it->second.file;
      }
    }
    if (path.empty()) {
      Dl_info info{};
      if (dladdr(module, &info) == 0 || info.dli_fbase != module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      if (info.dli_fname != nullptr && !loaded_from.empty() &&
          std::strncmp(info.dli_fname, "/proc/self/fd/", 14) == 0) {
        // A plug-in is loaded through its descriptor; its name is that of the file it came from.
        path = loaded_from;
      } else if (info.dli_fname != nullptr && info.dli_fname[0] == '/') {
        path = info.dli_fname;
      } else {
        return GetModuleFileNameA(nullptr, buffer, size);  // the program itself
      }
    }
  }
  if (size == 0 || buffer == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
