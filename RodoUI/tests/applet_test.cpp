// The applet module through the Control Panel host: its messages, the first-run presets and
// the start-up checks of the sheet.
#include <gtest/gtest.h>

#include <QApplication>

#include "RodoUI/rodo_strings.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "testing/cplhost/cpl_host.h"
#include "controls/dlg_enter_ip.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::CplHost;

// Uses no fixture: the built module is installed and loaded as a file, whereas the other tests
// reach the entry point registered within the process.
TEST(AppletModule, AnswersTheControlPanelFromThePluginDirectory) {
  zudazad::testing::InstallApplet(RODOUI_MODULE_FILE, "RodoUI.cpl");
  CplHost host("RodoUI.cpl");
  ASSERT_TRUE(host.Loaded()) << host.LoadError();
  EXPECT_EQ(host.Init(), 1);
  EXPECT_EQ(host.GetCount(), 1);
  CPLINFO info{0, 0, 0, 0x5A5A};
  EXPECT_EQ(host.Inquire(0, &info), 0);
  // Plain numbers on purpose of comparison: they equal IDI_APPLET, IDS_APPLET_NAME and
  // IDS_APPLET_INFO, so renumbering one of those constants shows up here.
  EXPECT_EQ(info.idIcon, 1000);
  EXPECT_EQ(info.idName, 102);
  EXPECT_EQ(info.idInfo, 103);
  EXPECT_EQ(info.lData, 0x5A5A);  // the applet's own data is left alone
  EXPECT_EQ(host.Send(CPL_NEWINQUIRE), 1);
  EXPECT_EQ(host.Send(CPL_SELECT), 1);
  EXPECT_EQ(host.Send(42), 1);
  EXPECT_EQ(host.Stop(0), 0);
  EXPECT_EQ(host.Exit(), 0);
}

TEST_F(AppletTest, TracesEveryMessageWithItsArguments) {
  CplHost host("RodoUI.cpl");
  ASSERT_TRUE(host.Loaded());
  // Drops what loading the module traced, so the text compared below holds just the one message.
  ClearTraces();
  // Sent directly and not through Stop, because this way both arguments can be chosen. They must
  // come back in hexadecimal, with CPL_STOP as 0x6.
  host.Send(CPL_STOP, 0x12, 0xAB);
  EXPECT_EQ(AllTraces(),
            "CRodoUIApp::CPlApplet(): hwndCPl=0x0, uMsg=0x6, lParam1=0x12, lParam2=0xAB\n"
            "CRodoUIApp::CPlApplet(): CPL_STOP \n");
}

TEST_F(AppletTest, TheSheetIsOwnedByTheControlPanelWindow) {
  auto config = LoadConfig();
  QWidget controlPanel;
  QWidget* parent = nullptr;
  QString caption;
  // The values are copied out while the sheet is open, as it may no longer exist once the call
  // returns.
  EXPECT_EQ(OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    parent = sheet.parentWidget();
    caption = sheet.windowTitle();
    ASSERT_EQ(sheet.GetPageCount(), 5);
    QStringList tabs;
    for (int i = 0; i < sheet.GetPageCount(); ++i) tabs << sheet.GetPage(i)->Caption();
    EXPECT_EQ(tabs.join(","), "General,Advanced,Assignment,CTI Firewall,Version");
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
  }, &controlPanel), 0);
  EXPECT_TRUE(sheetSeen_);
  EXPECT_EQ(parent, &controlPanel);
  EXPECT_EQ(caption, "Rodo - Configuration");
}

// The first run presets the system type from the edition that set-up recorded.
TEST_F(AppletTest, FirstRunPresetsTheSystemFromTheEdition) {
  struct Case {
    const char* modus;  // nullptr: no value
    int system;
  };
  // The comparison is exact: "Alone" gives 6, while "alone", an empty value and a missing one give
  // 5.
  const Case cases[] = {{"Alone", 6}, {"alone", 5}, {"Omnira", 5}, {"Quarra", 5}, {"", 5},
                        {nullptr, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modus != nullptr ? c.modus : "(none)");
    // Removes the row so that the next load creates it again, which is what marks a first run.
    Exec("DELETE FROM Rodo");
    if (c.modus != nullptr) {
      SetRegistryString("Revi_3de", "Modus", c.modus);
    } else {
      DeleteRegistryValue("Revi_3de", "Modus");
    }
    auto config = LoadConfig(true);
    ASSERT_TRUE(config->m_bOwnRowCreated);
    // A value other than the expected 9, so that the check below proves the preset wrote it.
    config->iLineUsage = 2;
    // The action does nothing and the sheet is then rejected; the presets are still expected in
    // the database, so they cannot depend on OK.
    OpenThroughHost(config.get(), [](CRodoSheet&) {});
    EXPECT_EQ(config->iSystem, c.system);
    EXPECT_EQ(config->iLineUsage, 9);
    EXPECT_EQ(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), std::to_string(c.system));
    EXPECT_EQ(Value("SELECT iLineUsage FROM Rodo WHERE cntBox = 0"), "9");
  }
}

TEST_F(AppletTest, ASecondOpeningPresetsNothing) {
  SetRegistryString("Revi_3de", "Modus", "Alone");
  auto config = LoadConfig(true);
  OpenThroughHost(config.get(), [](CRodoSheet&) {});
  ASSERT_EQ(config->iSystem, 6);
  // Differs from the preset 6. After the second opening memory must still hold 8 and the database
  // 6, which shows that nothing was preset or saved.
  config->iSystem = 8;
  config->iLineUsage = 9;
  OpenThroughHost(config.get(), [](CRodoSheet&) {});
  EXPECT_EQ(config->iSystem, 8);
  EXPECT_EQ(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), "6");
}

TEST_F(AppletTest, StartUpChecksCloseTheSheetWithTheirMessage) {
  struct Case {
    const char* name;
    bool ipUnknown, readOnly, loaded;
    std::vector<QString> shown;
    bool opens;
  };
  // The first case is also read-only and not loaded, yet expects no message: the address is asked
  // for first, and cancelling ends the start without going on to the other checks.
  const Case cases[] = {
      {"enter-IP cancelled", true, true, false, {}, false},
      {"read-only", false, true, true, {RodoString(IDS_DB_NOT_WRITABLE)}, false},
      {"not loaded", false, false, false, {RodoString(IDS_DB_NOT_READ)}, false},
      {"fine", false, false, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->shown.clear();
    auto config = LoadConfig();
    config->m_bIpUnknown = c.ipUnknown;
    config->m_bDbReadOnly = c.readOnly;
    config->m_bConfigLoaded = c.loaded;
    if (c.ipUnknown) {
      // Set up before OpenThroughHost starts its own timer, so this one meets the address dialog
      // first. The other would report a window that is no sheet as a failure.
      OnNextModal([](QWidget* modal) {
        EXPECT_NE(dynamic_cast<CDlgEnterIP*>(modal), nullptr);
        static_cast<QDialog*>(modal)->reject();
      });
    }
    OpenThroughHost(config.get(), [](CRodoSheet&) {});
    EXPECT_EQ(sheetSeen_, c.opens);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(AppletTest, TheEnteredAddressIsTakenAndTheConfigurationReloaded) {
  auto config = LoadConfig();
  config->m_bIpUnknown = TRUE;
  OnNextModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgEnterIP*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->Address()->SetAddress(0x0A000001);
    static_cast<QDialog*>(dialog)->accept();
  });
  OpenThroughHost(config.get(), [](CRodoSheet&) {});
  EXPECT_EQ(config->m_sExplicitIP, "10.0.0.1");
}

}  // namespace
}  // namespace rodo_ui::testing
