// The provider's UI and the applet called by a host that has no Qt application, in a process
// whose display takes no client (an X server that refuses the connection set-up): each call that
// would show a window fails with its error, and the host goes on. No test here makes the
// application object, so every test of this program runs without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QCoreApplication>

#include "RodoUI/rodo_app.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/tuispi.h"
#include "platform/debug_output.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tapi.h"
#include "platform/ui/ui_app.h"
#include "testing/ui/fake_display.h"

namespace {

using zudazad::testing::FakeXServer;
using zudazad::testing::ServerMode;

class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const std::string dir = platform::StateRoot() + "/display";
    std::filesystem::create_directories(dir);
    server_ = std::make_unique<FakeXServer>(dir + "/X0", ServerMode::kRefuse);
    ASSERT_TRUE(server_->ok());
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", (dir + "/X0").c_str(), 1);
    setenv("XAUTHORITY", (dir + "/none").c_str(), 1);
  }
  void TearDown() override {
    // Nothing made the application object, whose platform would have ended the process.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    if (server_) {
      EXPECT_GE(server_->Clients(1), 1) << "the display was never asked";
    }
  }

  std::unique_ptr<FakeXServer> server_;
};

// The sheet and the single dialog of the registry-stored variant alike.
TEST_F(NoDisplay, TheProvidersConfigurationFailsWithoutEndingTheHost) {
  for (const bool registryVariant : {false, true}) {
    SCOPED_TRACE(registryVariant ? "registry variant" : "database variant");
    if (registryVariant) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "Vuzize460", 0, REG_SZ, reinterpret_cast<const BYTE*>("No"), 3);
      RegCloseKey(key);
    }
    platform::DebugOutputCapture traces;
    EXPECT_EQ(revi3de_ui::ProviderConfig(nullptr, nullptr, 3), LINEERR_OPERATIONFAILED);
    EXPECT_NE(traces.Joined().find(
                  "Revi_3de_UI: TUISPI_providerConfig: no display to show the configuration on\n"),
              std::string::npos)
        << traces.Joined();
    EXPECT_EQ(traces.Joined().find("Vad3orIR: Calling main sheet."), std::string::npos);
  }
}

// The client library's provider list, empty: the installation is the first.
LONG EmptyProviderList(DWORD, LPLINEPROVIDERLIST list) {
  list->dwNeededSize = sizeof(LINEPROVIDERLIST);
  list->dwUsedSize = sizeof(LINEPROVIDERLIST);
  list->dwNumProviders = 0;
  return 0;
}

// The installation saves its presets either way; only where it would show its UI does the
// missing display fail it.
TEST_F(NoDisplay, TheInstallationFailsOnlyWhereItsUiWouldShow) {
  platform::RegisterBuiltinModule(
      "tapi32.dll", {{"lineGetProviderList", reinterpret_cast<FARPROC>(&EmptyProviderList)}});
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const DWORD level : {DWORD{1}, DWORD{2}}) {
    SCOPED_TRACE(level);
    RegSetValueExA(key, "UILevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                   sizeof level);
    platform::DebugOutputCapture traces;
    EXPECT_EQ(revi3de_ui::ProviderInstallEntry(nullptr, nullptr, 3),
              level == 2 ? 0 : LINEERR_OPERATIONFAILED);
    EXPECT_NE(traces.Joined().find("Revi_3de_UI: < TUISPI_providerInstall\n"), std::string::npos);
    EXPECT_EQ(traces.Joined().find("no display") != std::string::npos, level != 2)
        << traces.Joined();
  }
  RegCloseKey(key);
  platform::UnregisterBuiltinModule("tapi32.dll");
}

// A failure that shows its hint first (here: no tapi32.dll) still returns its own error.
TEST_F(NoDisplay, AHintThatCannotShowIsLeftOutAndTheErrorReturned) {
  EXPECT_EQ(revi3de_ui::LineConfigDialog(nullptr, 0, nullptr, nullptr), LINEERR_OPERATIONFAILED);
  EXPECT_EQ(revi3de_ui::PhoneConfigDialog(nullptr, 0, nullptr, nullptr), PHONEERR_OPERATIONUNAVAIL);
  EXPECT_EQ(ui::MessageBox(nullptr, "text", "caption", ui::MB_YESNO), ui::IDNO);
  EXPECT_EQ(ui::MessageBox(nullptr, "text", "caption", ui::MB_OK), IDOK);
}

TEST_F(NoDisplay, TheAppletTellsTheControlPanelThatItCouldNotOpen) {
  platform::DebugOutputCapture traces;
  EXPECT_EQ(RodoCPlApplet(nullptr, CPL_DBLCLK, 0, 0), 1);
  EXPECT_EQ(RodoCPlApplet(nullptr, CPL_STARTWPARMS, 0, 0), 1);
  EXPECT_EQ(RodoCPlApplet(nullptr, CPL_EXIT, 0, 0), 0);
  EXPECT_NE(traces.Joined().find("CRodoUIApp::RunApplet(): no display to show the applet on\n"),
            std::string::npos)
      << traces.Joined();
}

}  // namespace
