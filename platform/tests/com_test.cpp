/*
 * Tests COM object creation end to end, from a registered plug-in through its objects to its
 * unloading, and then the GUID text form and the HRESULT macros. The creation tests install and
 * register a real server library, create objects through CoCreateInstance, and ask the dynamic
 * loader whether the library is resident. Fixture tests run with COM initialized; the test of
 * initialization itself stays outside the fixture.
 */
#include "platform/com.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/modules.h"
#include "platform/oleauto.h"
#include "platform/registry.h"
#include "platform/tests/com_test_server.h"
#include "platform/tests/plugin_files.h"

namespace {

using platform::testing::InstallPlugin;

// Installs the test server in the plug-in directory and registers it through its own export.
std::string RegisterTestServer() {
  const std::string path = InstallPlugin(PLATFORM_TEST_COM_SERVER, "TestCounter.so");
  HMODULE module = LoadLibraryA("TestCounter.so");
  if (module == nullptr) {
    // The function returns a value, so the fatal ASSERT macros, which return nothing, can't be
    // used here; the failure is recorded and the caller goes on.
    ADD_FAILURE() << "error " << GetLastError() << ": " << platform::LastLoadProblem();
    return path;
  }
  auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  if (reg == nullptr) {
    ADD_FAILURE() << path << " exports no DllRegisterServer";
  } else {
    EXPECT_EQ(reg(), S_OK);
  }
  // Gives up this helper's own reference, so that Loaded afterwards reflects what COM holds.
  FreeLibrary(module);
  return path;
}

// RTLD_NOLOAD yields a handle only if the library is already resident, so asking doesn't load it.
// A successful dlopen still adds a reference, which dlclose must return or the library could not
// be unloaded later.
bool Loaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

class Com : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override {
    // Comes before CoUninitialize, while COM is still up on this thread, so a server without
    // objects doesn't linger into the next test.
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
};

TEST_F(Com, AnObjectIsCreatedByClsidFromTheServerItsRegistrationNames) {
  const std::string path = RegisterTestServer();
  ICounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter,
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  ASSERT_NE(counter, nullptr);
  LONG total = 0;
  EXPECT_EQ(counter->Add(5, &total), S_OK);
  EXPECT_EQ(counter->Add(2, &total), S_OK);
  EXPECT_EQ(total, 7);

  // One identity, counted references.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(counter));
  // A non-null start value shows that a failed QueryInterface writes null rather than leaving the
  // pointer alone.
  void* none = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(counter->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Creation left one reference and QueryInterface added a second, so AddRef gives 3; the two
  // releases go down to 2 and 1, through either pointer, as both share one count.
  EXPECT_EQ(counter->AddRef(), 3u);
  EXPECT_EQ(counter->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);

  // The server stays while an object lives and goes once none is left.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(Loaded(path));
  LONG objects = 0;
  counter->Objects(&objects);
  EXPECT_EQ(objects, 1);
  EXPECT_EQ(counter->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(Loaded(path));

  // And comes back for the next creation.
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            S_OK);
  unknown->Release();
}

TEST_F(Com, CreationFailsForwardTheReason) {
  RegisterTestServer();
  void* object = reinterpret_cast<void*>(0x1);
  // Differs from the registered class, so the lookup itself has to fail.
  const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object),
      E_NOINTERFACE);
  // A non-null outer pointer asks for aggregation. This one points to no real object, so the
  // refusal has to come without a call through it.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, reinterpret_cast<IUnknown*>(&object),
                             CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CLASS_E_NOAGGREGATION);
  // The class is registered only as an in-process server, which a request for a local server must
  // not fall back to.
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
      REGDB_E_CLASSNOTREG);
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
      E_POINTER);
}

TEST_F(Com, ARegistrationThatPointsOutsideThePluginDirectoryIsRefused) {
  RegisterTestServer();
  const std::string key =
      "CLSID\\" + platform::GuidToString(CLSID_TestCounter) + "\\InprocServer32";
  HKEY inproc;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &inproc),
            ERROR_SUCCESS);
  const std::string outside = PLATFORM_TEST_COM_SERVER;  // where the build left it
  // The null value name selects the key's default value, where the server's path is kept; the size
  // counts the terminating zero.
  ASSERT_EQ(
      RegSetValueExA(inproc, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(outside.c_str()),
                     static_cast<DWORD>(outside.size() + 1)),
      ERROR_SUCCESS);
  RegCloseKey(inproc);
  void* object = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
      E_ACCESSDENIED);
  // The error code alone isn't enough: loading a library runs its initializers, so the refusal
  // must come before the load.
  EXPECT_FALSE(Loaded(outside));
}

// A plain TEST, as the fixture would already have initialized COM. The second call returns
// S_FALSE, which is a success and counts, so two CoUninitialize calls are needed to balance.
TEST(ComInit, CreationNeedsCoInitializeOnTheThread) {
  void* object = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
      CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
}

TEST(Guids, TextFormRoundTrips) {
  const CLSID asn1 = {0x24ECA933, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};
  EXPECT_EQ(platform::GuidToString(asn1), "{24ECA933-8151-11D3-A392-00104B4DFB35}");
  GUID back{};
  ASSERT_TRUE(platform::GuidFromString("{24eca933-8151-11d3-a392-00104b4dfb35}", &back));
  EXPECT_TRUE(IsEqualCLSID(back, asn1));
  // In turn: no braces, one digit short, a plus sign for a hyphen, and a G among the hex digits.
  for (const char* bad :
       {"24ECA933-8151-11D3-A392-00104B4DFB35", "{24ECA933-8151-11D3-A392-00104B4DFB3}",
        "{24ECA933-8151-11D3-A392+00104B4DFB35}", "{24ECA93G-8151-11D3-A392-00104B4DFB35}"}) {
    EXPECT_FALSE(platform::GuidFromString(bad, &back)) << bad;
  }
  EXPECT_EQ(platform::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(HResults, SeverityRulesAndWin32Codes) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(0x80041002u)));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  // 10054 is 0x2746, placed under the Win32 prefix 0x8007.
  EXPECT_EQ(HRESULT_FROM_WIN32(10054), static_cast<HRESULT>(0x80072746u));
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  // A value that is already a failing HRESULT passes through unchanged instead of being wrapped
  // again.
  EXPECT_EQ(HRESULT_FROM_WIN32(static_cast<DWORD>(E_FAIL)), E_FAIL);
  // Severity 1 gives the top bit, facility 4 the 0x0004 in the upper half, and the code fills the
  // lower 16 bits.
  EXPECT_EQ(MAKE_HRESULT(1, FACILITY_ITF, 0x1002), static_cast<HRESULT>(0x80041002u));
  EXPECT_EQ(HRESULT_CODE(static_cast<HRESULT>(0x8004101Au)), 0x101Au);
  EXPECT_EQ(HRESULT_FACILITY(E_ACCESSDENIED), FACILITY_WIN32);
}

}  // namespace
