// Every static text of the applet's pages shows its whole text at the size the sheet is shown
// in, in German and in English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "testing/screens/rodo_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::CutTexts;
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
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        SCOPED_TRACE((language == kLangGerman ? "German, " : "English, ") + std::to_string(c.system) +
                     "/" + std::to_string(c.link) + ", " + sheet->GetPage(i)->Caption().toStdString());
        sheet->SetActivePage(i);
        DeliverPostedEvents();
        EXPECT_EQ(CutTexts(sheet.get()), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace rodo_ui::testing
