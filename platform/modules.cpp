#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>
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
  std::vector<void*> handles;  // one per LoadLibraryA that is not yet freed
};

struct ModuleRegistry {
  std::mutex mutex;
  bool defaults_registered = false;
  std::unordered_map<std::u16string, Builtin*> builtins;  // by folded name
  std::vector<std::unique_ptr<Builtin>> all_builtins;     // kept: handles stay valid
  std::unordered_map<std::uintptr_t, Loaded> loaded;      // by module base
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

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

}  // namespace

namespace detail {

std::optional<std::string> ResolvePluginPath(const std::string& name, DWORD* error) {
  // A plug-in directory that another account could fill is never loaded from.
  if (const std::string problem = StateFolderTrustProblem("plugins"); !problem.empty()) {
    OutputDebugStringA(("LoadLibrary " + name + ": " + problem + "\n").c_str());
    *error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  auto dir = RealPath(PluginDirectory());
  if (!dir) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  std::string candidate;
  if (name.find('/') != std::string::npos) {
    candidate = name;
  } else {
    candidate = *dir + "/" + name;
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) {
      const std::u16string key = ModuleKey(name);
      for (const auto& entry : std::filesystem::directory_iterator(*dir, ec)) {
        if (ModuleKey(entry.path().filename().string()) == key) {
          candidate = entry.path().string();
          break;
        }
      }
    }
  }
  auto real = RealPath(candidate);
  if (!real) {
    *error = ERROR_MOD_NOT_FOUND;
    return std::nullopt;
  }
  if (real->compare(0, dir->size() + 1, *dir + "/") != 0) {
    *error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  return real;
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
    if (it != registry.builtins.end()) return reinterpret_cast<HMODULE>(it->second);
  }
  DWORD error = 0;
  auto path = platform::detail::ResolvePluginPath(name, &error);
  if (!path) {
    SetLastError(error);
    return nullptr;
  }
  void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  HMODULE base = platform::BaseOfHandle(handle);
  if (base == nullptr) {
    dlclose(handle);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  std::lock_guard lock(registry.mutex);
  registry.loaded[reinterpret_cast<std::uintptr_t>(base)].handles.push_back(handle);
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
      handle = it->second.handles.front();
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
  void* handle = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    if (platform::FindBuiltinHandleLocked(registry, module) != nullptr) return TRUE;
    auto it = registry.loaded.find(reinterpret_cast<std::uintptr_t>(module));
    if (it == registry.loaded.end() || it->second.handles.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    handle = it->second.handles.back();
    it->second.handles.pop_back();
    if (it->second.handles.empty()) registry.loaded.erase(it);
  }
  dlclose(handle);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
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
    }
    if (path.empty()) {
      Dl_info info{};
      if (dladdr(module, &info) == 0 || info.dli_fbase != module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      if (info.dli_fname != nullptr && info.dli_fname[0] == '/') {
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
