// The Version page, the Info dialog's text and the progress dialog, on the offscreen platform.
#include "TSP/Revi_3de_UI/version_dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using namespace revi3de_ui::testing;

// The text "(none)" marks a control that is missing or no QLabel, so it can't be taken for a label
// that is there but empty, which some tests expect.
QString LabelText(QWidget* page, int id) {
  auto* label = qobject_cast<QLabel*>(ui::FindControl(page, id));
  return label != nullptr ? label->text() : QString("(none)");
}

// The tests read and write the provider's registry key, so it is deleted before and after each of
// them and no value of one test reaches the next.
class VersionPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is built, so this comes before any
    // sheet is made.
    EnsureOffscreenApplication();
    DeleteProviderKey();
  }
  void TearDown() override { DeleteProviderKey(); }
  revi3de::CZevoReg store;
};

TEST_F(VersionPageTest, TheProductsOwnVersionAndTheCodecVersionWhereTheyAreSet) {
  // The two versions come from different places: the product's from a text under the provider key,
  // the codec's from the store's settings. Both are set before the sheet is made.
  SetProviderText("ITILVersion", "ITIL 7.1 SP2");
  store.m_settings.CSTA3_LIB = "3, 1, 0, 12";
  auto sheet = MakeVersionSheet(&store);
  QWidget* page = sheet->GetPage(0);
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_PRODUCT_VERSION), "ITIL 7.1 SP2");
  EXPECT_TRUE(ui::FindControl(page, CVersionInfoPage::IDC_PRODUCT_VERSION)->font().bold());
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_LIB3_VERSION), "3, 1, 0, 12");
  EXPECT_FALSE(ui::FindControl(page, CVersionInfoPage::IDC_LIB3_LABEL)->isHidden());
  // A module that is not installed shows an empty version.
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_XTZ_VERSION), "");
}

TEST_F(VersionPageTest, WithoutThemTheProviderModulesVersionAndNoCodecRow) {
  auto sheet = MakeVersionSheet(&store);
  QWidget* page = sheet->GetPage(0);
  // The expected text is read from the module itself, so the test holds when the module's version
  // changes.
  const QString provider = ui::FromAnsi(revi3de_ui::CGenFuncs::GetFileVersion("Revi_3de.tsp"));
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_PRODUCT_VERSION), provider);
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_TSP_VERSION), provider);
  EXPECT_EQ(LabelText(page, CVersionInfoPage::IDC_LIB3_VERSION), "");
  EXPECT_TRUE(ui::FindControl(page, CVersionInfoPage::IDC_LIB3_LABEL)->isHidden());
}

TEST(AboutDlgTest, TheLastTwoLinesCarryTheExtensionVersionsAndIDs) {
  EnsureOffscreenApplication();
  // The opening words differ with the language, while the last two lines must be the same in both.
  for (LANGID language : {kLangGerman, kLangEnglish}) {
    // The language has to be in force when the dialog is made, as its text is checked right after.
    ScopedLanguage scoped(language);
    auto dialog = MakeAbout();
    const QString text = ui::FromAnsi(dialog->m_strInfo);
    const QStringList lines = text.split("\r\n");
    // An assertion that stops the test, because the index size() - 2 below would be negative for a
    // single line.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2],
              "Extension Versions: 0x00018000, 0x00020000, 0x00030000, 0x00040000");
    EXPECT_EQ(lines.back(),
              "Extension IDs 0,1,2,3: 0x3ab39627, 0x9fa111d3, 0xbd250050, 0x046786eb");
    EXPECT_EQ(text.count("\r\n"), text.count("\n"));  // every line break is CR LF
    auto* edit = qobject_cast<QPlainTextEdit*>(ui::FindControl(dialog.get(), 2026));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    // Qt hands the text back with plain LF line breaks, so only its start and end are compared
    // here, not the whole of m_strInfo.
    EXPECT_TRUE(edit->toPlainText().endsWith("0x046786eb"));
    EXPECT_TRUE(edit->toPlainText().startsWith(
        language == kLangGerman ? "Folgende Leistungsmerkmale" : "The following features"));
  }
}

TEST(ProgressDialogTest, ShowsItsStatusAndMovesItsBar) {
  EnsureOffscreenApplication();
  ScopedLanguage english(kLangEnglish);
  auto dialog = MakeProgress();
  EXPECT_EQ(dialog->m_strStatus, "Initialising. Please wait...");
  EXPECT_EQ(LabelText(dialog.get(), CProgressDialog::IDC_STATUS), "Initialising. Please wait...");
  // With the maximum of 100 checked below, the position 40 puts the bar at 40 percent.
  dialog->SetPos(40);
  auto* bar = qobject_cast<QProgressBar*>(ui::FindControl(dialog.get(), 2036));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), 40);
  EXPECT_EQ(bar->maximum(), 100);
}

}  // namespace
}  // namespace zudazad::testing
