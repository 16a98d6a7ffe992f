#include "testing/fakeacd/fake_acd_server.h"

#include <string>

#include "platform/modules.h"
#include "platform/registry.h"

namespace zudazad::testing {
namespace {

constexpr const char* kModule = "fakeacd.dll";

FakeAcdServer* g_server = nullptr;

std::string ClassKey() {
  return "CLSID\\" + platform::GuidToString(revi3de_ui::CLSID_AcdServer) + "\\InprocServer32";
}

class AcdObject final : public revi3de_ui::IAcdServer {
 public:
  AcdObject() {
    ++g_server->created;
    ++g_server->alive;
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == revi3de_ui::IID_IAcdServer) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) {
      if (g_server != nullptr) --g_server->alive;
      delete this;
    }
    return left;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT GetGroupCount(LONG* count) override { return Report(g_server->groups, count); }
  HRESULT Reserved1(LONG*) override { return E_NOTIMPL; }
  HRESULT GetAgentCount(LONG* count) override { return Report(g_server->agents, count); }
  HRESULT Reserved2(LONG*) override { return E_NOTIMPL; }
  HRESULT GetTapiEstablished(LONG* established) override {
    return Report(g_server->tapiEstablished, established);
  }

 private:
  static HRESULT Report(LONG value, LONG* out) {
    if (g_server == nullptr) return E_UNEXPECTED;
    if (FAILED(g_server->failure)) return g_server->failure;
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  ULONG m_refs = 1;
};

class Factory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (g_server == nullptr) return E_UNEXPECTED;
    auto* made = new AcdObject;
    const HRESULT result = made->QueryInterface(riid, object);
    made->Release();
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  static Factory factory;
  if (!(clsid == revi3de_ui::CLSID_AcdServer)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, object);
}

}  // namespace

FakeAcdServer::FakeAcdServer() {
  g_server = this;
  platform::RegisterBuiltinModule(
      kModule, {{"DllGetClassObject", reinterpret_cast<FARPROC>(&GetClassObject)}});
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kModule),
                 static_cast<DWORD>(std::char_traits<char>::length(kModule) + 1));
  RegCloseKey(key);
}

FakeAcdServer::~FakeAcdServer() {
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ClassKey().c_str());
  platform::UnregisterBuiltinModule(kModule);
  g_server = nullptr;
}

}  // namespace zudazad::testing
