// The in-process server's module: its class factory and the four exports by which COM finds,
// creates, registers and unloads it.
#include <atomic>
#include <string>
#include <vector>

#include "Asn1/asn1_connection.h"
#include "Asn1/wnd_msg_target.h"
#include "platform/modules.h"
#include "platform/registry.h"

namespace {

std::atomic<LONG> g_nServerLocks{0};

class CAsn1ConnectionFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the module.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return CAsn1Connection::CreateInstance(riid, ppv);
  }
  HRESULT LockServer(BOOL fLock) override {
    if (fLock) {
      ++g_nServerLocks;
    } else {
      --g_nServerLocks;
    }
    return S_OK;
  }
};

CAsn1ConnectionFactory g_Factory;

// ---------------------------------------------------------------------------------------------
// The registry script. Keys are written in order; "%MODULE%" stands for the module's full path.
// Removal takes away every key that is not kept, deepest first, with whatever is below it.

constexpr char kClsid[] = "{24ECA933-8151-11D3-A392-00104B4DFB35}";
constexpr char kClsidKey[] = "CLSID\\{24ECA933-8151-11D3-A392-00104B4DFB35}";
constexpr char kLibid[] = "{24ECA921-8151-11D3-A392-00104B4DFB35}";

struct ScriptValue {
  const char* pszName;  // none: the key's default value
  DWORD dwType;         // REG_SZ or REG_DWORD
  const char* pszText;
  DWORD dwNumber;
};

struct ScriptKey {
  HKEY hRoot;
  std::string path;
  bool bKeep;     // kept on removal (and never replaced)
  bool bReplace;  // removed whole before it is written
  std::vector<ScriptValue> values;
};

ScriptValue Text(const char* pszName, const char* pszText) { return {pszName, REG_SZ, pszText, 0}; }
ScriptValue Number(const char* pszName, DWORD dwNumber) {
  return {pszName, REG_DWORD, nullptr, dwNumber};
}

std::vector<ScriptKey> Script() {
  const HKEY cr = HKEY_CLASSES_ROOT;
  const HKEY lm = HKEY_LOCAL_MACHINE;
  const std::string clsid = kClsidKey;
  const std::string eventlog = "SYSTEM\\CurrentControlSet\\Services\\EventLog";
  return {
      {cr, "Asn1.Asn1Connection.1", false, false, {Text(nullptr, "Asn1Connection Class")}},
      {cr, "Asn1.Asn1Connection.1\\CLSID", false, false, {Text(nullptr, kClsid)}},
      {cr, "Asn1.Asn1Connection", false, false, {Text(nullptr, "Asn1Connection Class")}},
      {cr, "Asn1.Asn1Connection\\CLSID", false, false, {Text(nullptr, kClsid)}},
      {cr, "Asn1.Asn1Connection\\CurVer", false, false, {Text(nullptr, "Asn1.Asn1Connection.1")}},
      {cr, "CLSID", true, false, {}},
      {cr, clsid, false, true, {Text(nullptr, "Asn1Connection Class")}},
      {cr, clsid + "\\ProgID", false, false, {Text(nullptr, "Asn1.Asn1Connection.1")}},
      {cr,
       clsid + "\\VersionIndependentProgID",
       false,
       false,
       {Text(nullptr, "Asn1.Asn1Connection")}},
      {cr, clsid + "\\Programmable", false, false, {}},
      {cr,
       clsid + "\\InprocServer32",
       false,
       false,
       {Text(nullptr, "%MODULE%"), Text("ThreadingModel", "Both")}},
      {lm, "SYSTEM", true, false, {}},
      {lm, "SYSTEM\\CurrentControlSet", true, false, {}},
      {lm, "SYSTEM\\CurrentControlSet\\Services", true, false, {}},
      {lm, eventlog, true, false, {}},
      {lm, eventlog + "\\Application", true, false, {}},
      {lm,
       eventlog + "\\Application\\Asn1",
       false,
       false,
       {Text("EventMessageFile", "%MODULE%"), Text("CategoryMessageFile", "%MODULE%"),
        Number("TypesSupported", 7), Number("CategoryCount", 1)}},
  };
}

// What a type library's registration writes: its key, and the automation interfaces it
// describes. The module carries no type library (its dispatch interface answers names only), so
// none of it is written; registration takes away what an older registration may have left.
std::vector<ScriptKey> TypeLibScript() {
  const HKEY cr = HKEY_CLASSES_ROOT;
  const std::string lib = std::string("TypeLib\\") + kLibid + "\\1.0";
  std::vector<ScriptKey> script = {
      {cr, "TypeLib", true, false, {}},
      {cr, std::string("TypeLib\\") + kLibid, false, true, {}},
      {cr, lib, false, false, {Text(nullptr, "Asn1 1.0 Type Library")}},
      {cr, lib + "\\0", false, false, {}},
      {cr, lib + "\\0\\win32", false, false, {Text(nullptr, "%MODULE%")}},
      {cr, lib + "\\FLAGS", false, false, {Text(nullptr, "0")}},
      {cr, lib + "\\HELPDIR", false, false, {Text(nullptr, "%MODULEDIR%")}},
      {cr, "Interface", true, false, {}},
  };
  struct Itf {
    const char* pszIid;
    const char* pszName;
    const char* pszProxy;  // the automation marshalers of dual and dispatch interfaces
  };
  static constexpr Itf itfs[] = {
      {"{24ECA932-8151-11D3-A392-00104B4DFB35}", "IAsn1Connection",
       "{00020424-0000-0000-C000-000000000046}"},
      {"{860AE3C1-F8AF-44A9-BEBE-C49D83675C4F}", "IQueueInfo",
       "{00020424-0000-0000-C000-000000000046}"},
      {"{24ECA939-8151-11D3-A392-00104B4DFB35}", "IAsn1ConnectionEventDisp",
       "{00020420-0000-0000-C000-000000000046}"},
  };
  for (const Itf& itf : itfs) {
    const std::string key = std::string("Interface\\") + itf.pszIid;
    script.push_back({cr, key, false, true, {Text(nullptr, itf.pszName)}});
    script.push_back({cr, key + "\\ProxyStubClsid32", false, false, {Text(nullptr, itf.pszProxy)}});
    script.push_back(
        {cr, key + "\\TypeLib", false, false, {Text(nullptr, kLibid), Text("Version", "1.0")}});
  }
  return script;
}

std::string ModulePath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(platform::ThisModule(), path, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string Expand(const char* pszText, const std::string& module) {
  std::string text = pszText;
  const std::string dir = module.substr(0, module.find_last_of('/') + 1);
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%MODULEDIR%", dir},
                                    std::pair<std::string, std::string>{"%MODULE%", module}}) {
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// Removes a key with everything below it; a key that is not there is no failure.
LSTATUS DeleteTree(HKEY hRoot, const std::string& path) {
  HKEY key;
  LSTATUS status = RegOpenKeyExA(hRoot, path.c_str(), 0, KEY_READ, &key);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    children.emplace_back(name, size);
  }
  RegCloseKey(key);
  for (const std::string& child : children) {
    status = DeleteTree(hRoot, path + "\\" + child);
    if (status != ERROR_SUCCESS) return status;
  }
  status = RegDeleteKeyA(hRoot, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS Apply(const std::vector<ScriptKey>& script, const std::string& module) {
  for (const ScriptKey& entry : script) {
    if (entry.bReplace) {
      const LSTATUS status = DeleteTree(entry.hRoot, entry.path);
      if (status != ERROR_SUCCESS) return status;
    }
    HKEY key;
    LSTATUS status =
        RegCreateKeyExA(entry.hRoot, entry.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    for (const ScriptValue& value : entry.values) {
      if (value.dwType == REG_DWORD) {
        status = RegSetValueExA(key, value.pszName, 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&value.dwNumber), sizeof(DWORD));
      } else {
        const std::string text = Expand(value.pszText, module);
        status = RegSetValueExA(key, value.pszName, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
      }
      if (status != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

LSTATUS Remove(const std::vector<ScriptKey>& script) {
  LSTATUS result = ERROR_SUCCESS;
  for (auto it = script.rbegin(); it != script.rend(); ++it) {
    if (it->bKeep) continue;
    const LSTATUS status = DeleteTree(it->hRoot, it->path);
    if (status != ERROR_SUCCESS) result = status;
  }
  return result;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_Asn1Connection) return CLASS_E_CLASSNOTAVAILABLE;
  return g_Factory.QueryInterface(riid, ppv);
}

// A window that is still open keeps the module too: its procedure lives here.
STDAPI DllCanUnloadNow() {
  return CAsn1Connection::LiveObjects() == 0 && g_nServerLocks == 0 &&
                 CCstaWndMsgTarget::LiveWindows() == 0
             ? S_OK
             : S_FALSE;
}

STDAPI DllRegisterServer() {
  const std::string module = ModulePath();
  if (module.empty()) return SELFREG_E_CLASS;
  if (Remove(TypeLibScript()) != ERROR_SUCCESS) return SELFREG_E_TYPELIB;
  if (Apply(Script(), module) != ERROR_SUCCESS) return SELFREG_E_CLASS;
  return S_OK;
}

STDAPI DllUnregisterServer() {
  const LSTATUS classes = Remove(Script());
  const LSTATUS typelib = Remove(TypeLibScript());
  if (classes != ERROR_SUCCESS) return SELFREG_E_CLASS;
  if (typelib != ERROR_SUCCESS) return SELFREG_E_TYPELIB;
  return S_OK;
}
