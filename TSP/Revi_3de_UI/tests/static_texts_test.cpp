// Every static text of the provider UI's pages, of its single dialog and of the sheet's dialogs
// shows its whole text at the size the window takes, in German and in English; the sheet keeps
// the size it was opened with on every page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui::testing {
namespace {

using zudazad::testing::CutTexts;
using zudazad::testing::CutTextsAsShown;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::ScopedLanguage;

struct Language {
  LANGID id;
  const char* name;
};
const Language kLanguages[] = {{kLangGerman, "German"}, {kLangEnglish, "English"}};

// The sheet of the whole provider opened on each of its pages, then taken through every page
// as the user clicks its tabs, on both multi-node system types (the node page heads its grid
// by the type) and a single-node one: the sheet has one size, whichever page it was opened on,
// and keeps it on every page, where every text is whole.
TEST_F(DatabasePagesTest, EveryStaticTextOfEveryPageFitsInBothLanguages) {
  for (const Language& language : kLanguages) {
    language_ = std::make_unique<ScopedLanguage>(language.id);
    for (DWORD system : {2u, 3u, 5u}) {
      Stored().System = system;
      QSize first;
      for (int opened = 0; opened < 6; ++opened) {
        CMainSheet& sheet = Open(opened);
        const std::string on = std::string(language.name) + ", System " + std::to_string(system) +
                               ", opened on " + sheet.GetPage(opened)->Caption().toStdString();
        if (opened == 0) first = sheet.size();
        // The Node assignment tab is disabled on the single-node type.
        if (sheet.GetActiveIndex() == opened) {
          EXPECT_EQ(sheet.size(), first) << on;
        }
        const QSize size = sheet.size();
        for (int step = 0; step < sheet.GetPageCount(); ++step) {
          const int i = (opened + step) % sheet.GetPageCount();
          SCOPED_TRACE(on + ", " + sheet.GetPage(i)->Caption().toStdString());
          if (!Select(i)) continue;
          EXPECT_EQ(sheet.size(), size);
          EXPECT_EQ(CutTextsAsShown(&sheet), std::vector<std::string>{});
        }
      }
    }
  }
}

// The sheet opened for one line: its Linedevices page and its Version page at one size.
TEST_F(DatabasePagesTest, EveryStaticTextOfTheSheetOfOneLineFitsInBothLanguages) {
  zudazad::testing::FillLineStore(*store_);
  for (const Language& language : kLanguages) {
    language_ = std::make_unique<ScopedLanguage>(language.id);
    CMainSheet& sheet = OpenLine(1);
    const QSize size = sheet.size();
    for (int i : {0, 1, 0}) {
      SCOPED_TRACE(std::string(language.name) + ", " + sheet.GetPage(i)->Caption().toStdString());
      ASSERT_TRUE(sheet.SetActivePage(i));
      DeliverPostedEvents();
      EXPECT_EQ(sheet.size(), size);
      EXPECT_EQ(CutTextsAsShown(&sheet), std::vector<std::string>{});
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

// The sheet's dialogs, as their pictures show them.
TEST(ProviderDialogTexts, EveryStaticTextOfTheDialogsFitsInBothLanguages) {
  zudazad::testing::EnsureOffscreenApplication();
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const std::pair<const char*, Make> dialogs[] = {
      {"Info", [] { return std::unique_ptr<QWidget>(zudazad::testing::MakeAbout()); }},
      {"progress", [] { return std::unique_ptr<QWidget>(zudazad::testing::MakeProgress()); }},
      {"password", [] { return std::unique_ptr<QWidget>(zudazad::testing::MakeChangePwd()); }},
      {"lines", [] { return std::unique_ptr<QWidget>(zudazad::testing::MakeDlgLines()); }},
      {"separator", [] { return std::unique_ptr<QWidget>(zudazad::testing::MakeDlgSep()); }},
      {"node", [] { return std::unique_ptr<QWidget>(std::make_unique<CDlgIDs>()); }},
  };
  for (const Language& language : kLanguages) {
    ScopedLanguage scoped(language.id);
    for (const auto& [name, make] : dialogs) {
      SCOPED_TRACE(std::string(language.name) + ", " + name);
      std::unique_ptr<QWidget> dialog = make();
      EXPECT_EQ(CutTexts(dialog.get()), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace revi3de_ui::testing
