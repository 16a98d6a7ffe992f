// Every static text of the provider UI's pages and of its single dialog shows its whole text at
// the size the window is shown in, in German and in English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {
namespace {

using zudazad::testing::CutTexts;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::ScopedLanguage;

struct Language {
  LANGID id;
  const char* name;
};
const Language kLanguages[] = {{kLangGerman, "German"}, {kLangEnglish, "English"}};

// Each page of the sheet of the whole provider, on both multi-node system types (the node page
// heads its grid by the type) and a single-node one.
TEST_F(DatabasePagesTest, EveryStaticTextOfEveryPageFitsInBothLanguages) {
  for (const Language& language : kLanguages) {
    language_ = std::make_unique<ScopedLanguage>(language.id);
    for (DWORD system : {2u, 3u, 5u}) {
      Stored().System = system;
      CMainSheet& sheet = Open();
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        SCOPED_TRACE(std::string(language.name) + ", System " + std::to_string(system) + ", " +
                     sheet.GetPage(i)->Caption().toStdString());
        ASSERT_TRUE(sheet.SetActivePage(i));
        DeliverPostedEvents();
        EXPECT_EQ(CutTexts(&sheet), std::vector<std::string>{});
      }
    }
  }
}

class SingleDialogTextsTest : public PagesTest {
 protected:
  StoreKind Kind() const override { return StoreKind::kRegistry; }
};

TEST_F(SingleDialogTextsTest, EveryStaticTextFitsInBothLanguages) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    language_ = std::make_unique<ScopedLanguage>(language.id);
    CDlgMain0L dialog(nullptr, settings_.get());
    dialog.SetStationIndex(1);
    dialog.show();
    DeliverPostedEvents();
    EXPECT_EQ(CutTexts(&dialog), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace revi3de_ui::testing
