// The CAPI 2.0 module over libcapi20, loaded from the plug-in directory as the link loads it.
// This machine may have no ISDN controller: the module then answers as CAPI does without one.
#include <gtest/gtest.h>

#include "Asn1/capi.h"
#include "platform/modules.h"
#include "platform/tests/plugin_files.h"

namespace {

class Capi : public CCstaCapi {
 public:
  ~Capi() override { Close(); }

 protected:
  void OnSignal(DWORD) override {}
  void OnConnected() override {}
  void OnDisconnected() override {}
  void OnData(const BYTE*, DWORD) override {}
  void OnSendConfirmed(WORD) override {}
  void OnFlowControl(bool) override {}
};

TEST(Capi2032, ExportsTheTenEntryPointsAndReportsAMissingControllerAsACapiError) {
  platform::testing::InstallPlugin(CAPI2032_FILE, "capi2032.dll");
  HMODULE module = LoadLibraryA("CAPI2032.DLL");
  ASSERT_NE(module, nullptr);
  for (const char* name : {"CAPI_INSTALLED", "CAPI_REGISTER", "CAPI_RELEASE", "CAPI_PUT_MESSAGE",
                           "CAPI_GET_MESSAGE", "CAPI_WAIT_FOR_SIGNAL", "CAPI_GET_MANUFACTURER",
                           "CAPI_GET_VERSION", "CAPI_GET_SERIAL_NUMBER", "CAPI_GET_PROFILE"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  auto installed = reinterpret_cast<PFN_CAPI_INSTALLED>(GetProcAddress(module, "CAPI_INSTALLED"));
  ASSERT_NE(installed, nullptr);
  const DWORD result = installed();
  FreeLibrary(module);
  if (result == 0) GTEST_SKIP() << "this machine has a CAPI controller";
  Capi capi;
  EXPECT_FALSE(capi.Open(1, "12", nullptr));  // the default name finds the module
  EXPECT_EQ(GetLastError(), result);
}

}  // namespace
