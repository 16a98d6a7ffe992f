// Every static text of the applet's pages and dialogs shows its whole text at the size the
// window takes, in German and in English; the sheet keeps the size it was opened with on every
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RodoUI/dlg_add_node.h"
#include "RodoUI/dlg_change_pwd.h"
#include "RodoUI/firewall_page.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "testing/screens/rodo_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::CutTexts;
using zudazad::testing::CutTextsAsShown;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::ScopedLanguage;

// Each page on a multi-node and a single-node system type, over TCP/IP and over a COM port
// (which the General page shows with fields of its own).
TEST_F(AppletTest, EveryStaticTextOfEveryPageFitsInBothLanguages) {
  const struct {
    int system;
    int link;
  } cases[] = {{5, 9}, {6, 9}, {6, 3}};
  for (LANGID language : {kLangGerman, kLangEnglish}) {
    language_ = std::make_unique<ScopedLanguage>(language);
    for (const auto& c : cases) {
      auto config = LoadConfig();
      zudazad::testing::AddRodoScreenData(*config);
      config->iSystem = c.system;
      config->iLineUsage = c.link;
      auto sheet = zudazad::testing::MakeRodoSheet(config.get());
      const QSize size = sheet->size();
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        SCOPED_TRACE((language == kLangGerman ? "German, " : "English, ") +
                     std::to_string(c.system) + "/" + std::to_string(c.link) + ", " +
                     sheet->GetPage(i)->Caption().toStdString());
        // A click on the tab, as the user goes to the page.
        ui::CTabCtrl* tabs = sheet->GetTabControl();
        zudazad::testing::ClickAt(tabs, tabs->tabRect(i).center());
        // The Nodes tab is disabled on a COM link.
        if (sheet->GetActiveIndex() != i) continue;
        EXPECT_EQ(sheet->size(), size);
        EXPECT_EQ(CutTextsAsShown(sheet.get()), std::vector<std::string>{});
      }
    }
  }
}

// The dialogs of the Nodes and Firewall pages and the password dialog.
TEST_F(AppletTest, EveryStaticTextOfTheDialogsFitsInBothLanguages) {
  auto config = LoadConfig();
  zudazad::testing::AddRodoScreenData(*config);
  config->iSystem = 6;
  zudazad::testing::AddBoxRows();
  for (LANGID language : {kLangGerman, kLangEnglish}) {
    SCOPED_TRACE(language == kLangGerman ? "German" : "English");
    language_ = std::make_unique<ScopedLanguage>(language);
    auto sheet = zudazad::testing::MakeRodoSheet(config.get());
    CDlgAddNode add(config->iSystem, config->GetNextListenerPort(), &sheet->Nodes());
    EXPECT_EQ(CutTexts(&add), std::vector<std::string>{});
    CDlgAddNodes addBox(config.get(), &sheet->Nodes());
    EXPECT_EQ(CutTexts(&addBox), std::vector<std::string>{});
    CDlgAddIP addIp(&sheet->Firewall());
    EXPECT_EQ(CutTexts(&addIp), std::vector<std::string>{});
    CDlgChangePwd password;
    EXPECT_EQ(CutTexts(&password), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace rodo_ui::testing
