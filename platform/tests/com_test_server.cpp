// An in-process server with one class, registered by its DllRegisterServer.
#include <atomic>
#include <string>

#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tests/com_test_server.h"

namespace {

std::atomic<LONG> objects{0};
std::atomic<LONG> locks{0};

class Counter : public ICounter {
 public:
  Counter() { ++objects; }
  virtual ~Counter() { --objects; }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ICounter) {
      *object = static_cast<ICounter*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Add(LONG amount, LONG* total) override {
    total_ += amount;
    *total = total_;
    return S_OK;
  }
  HRESULT Objects(LONG* count) override {
    *count = objects;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
  LONG total_ = 0;
};

class Factory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // lives as long as the module
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* counter = new Counter;
    counter->AddRef();
    HRESULT hr = counter->QueryInterface(riid, object);
    counter->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory factory;

std::string ClassKey() { return "CLSID\\" + platform::GuidToString(CLSID_TestCounter); }

bool SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!(clsid == CLSID_TestCounter)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return objects == 0 && locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  char path[4096];
  if (GetModuleFileNameA(platform::ThisModule(), path, sizeof path) == 0) return SELFREG_E_CLASS;
  HKEY cls;
  HKEY inproc;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &cls, nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  bool ok = SetText(cls, nullptr, "TestCounter Class") &&
            RegCreateKeyExA(cls, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &inproc,
                            nullptr) == ERROR_SUCCESS;
  if (ok) {
    ok = SetText(inproc, nullptr, path) && SetText(inproc, "ThreadingModel", "Both");
    RegCloseKey(inproc);
  }
  RegCloseKey(cls);
  return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  const std::string key = ClassKey();
  RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
  RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  return S_OK;
}
