#include "platform/com.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/modules.h"
#include "platform/registry.h"

namespace platform {
namespace {

thread_local int com_initialised = 0;

struct Server {
  HMODULE module;
  LPFNGETCLASSOBJECT get_class_object;
  LPFNCANUNLOADNOW can_unload_now;  // may be missing: the server then stays
};

// Servers loaded for CoCreateInstance, by the path in their registration.
struct Servers {
  std::mutex mutex;
  std::unordered_map<std::string, Server> loaded;
};

Servers& TheServers() {
  static auto* servers = new Servers;
  return *servers;
}

// The path registered for the class, or an HRESULT.
HRESULT ServerPath(REFCLSID clsid, std::string* path) {
  const std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  HKEY hkey;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) {
    return REGDB_E_CLASSNOTREG;
  }
  DWORD type = 0;
  DWORD size = 0;
  HRESULT result = REGDB_E_CLASSNOTREG;
  if (RegQueryValueExA(hkey, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    std::string value(size, '\0');
    if (RegQueryValueExA(hkey, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()),
                         &size) == ERROR_SUCCESS) {
      value.resize(value.find('\0') == std::string::npos ? size : value.find('\0'));
      if (!value.empty()) {
        *path = value;
        result = S_OK;
      }
    }
  }
  RegCloseKey(hkey);
  return result;
}

HRESULT LoadServer(const std::string& path, Server* server) {
  Servers& servers = TheServers();
  std::lock_guard lock(servers.mutex);
  auto it = servers.loaded.find(path);
  if (it != servers.loaded.end()) {
    *server = it->second;
    return S_OK;
  }
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (get == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  auto can_unload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  *server = Server{module, get, can_unload};
  servers.loaded.emplace(path, *server);
  return S_OK;
}

}  // namespace

std::string GuidToString(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

bool GuidFromString(std::string_view text, GUID* guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  auto hex = [&](std::size_t pos, std::size_t count, std::uint64_t* out) {
    *out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
      const char c = text[i];
      int v;
      if (c >= '0' && c <= '9') {
        v = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
      } else {
        return false;
      }
      *out = (*out << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
  };
  for (std::size_t dash : {9u, 14u, 19u, 24u}) {
    if (text[dash] != '-') return false;
  }
  std::uint64_t a, b, c, d, e;
  if (!hex(1, 8, &a) || !hex(10, 4, &b) || !hex(15, 4, &c) || !hex(20, 4, &d) || !hex(25, 12, &e)) {
    return false;
  }
  guid->Data1 = static_cast<DWORD>(a);
  guid->Data2 = static_cast<WORD>(b);
  guid->Data3 = static_cast<WORD>(c);
  guid->Data4[0] = static_cast<BYTE>(d >> 8);
  guid->Data4[1] = static_cast<BYTE>(d);
  for (int i = 0; i < 6; ++i) guid->Data4[2 + i] = static_cast<BYTE>(e >> (8 * (5 - i)));
  return true;
}

}  // namespace platform

HRESULT CoInitializeEx(LPVOID, DWORD) { return platform::com_initialised++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (platform::com_initialised > 0) --platform::com_initialised;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (platform::com_initialised == 0) return CO_E_NOTINITIALIZED;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (HRESULT hr = platform::ServerPath(clsid, &path); FAILED(hr)) return hr;
  platform::Server server{};
  if (HRESULT hr = platform::LoadServer(path, &server); FAILED(hr)) return hr;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      server.get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  platform::Servers& servers = platform::TheServers();
  std::lock_guard lock(servers.mutex);
  for (auto it = servers.loaded.begin(); it != servers.loaded.end();) {
    const platform::Server& server = it->second;
    if (server.can_unload_now != nullptr && server.can_unload_now() == S_OK) {
      FreeLibrary(server.module);
      it = servers.loaded.erase(it);
    } else {
      ++it;
    }
  }
}
