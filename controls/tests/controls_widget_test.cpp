// The combo box with item data and the address dialog on the offscreen platform.
#include <gtest/gtest.h>

#include <QPushButton>

#include "platform/ui/ui_app.h"
#include "testing/screens/control_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

TEST(DataComboBox, EntriesAreFoundAndSelectedByTheirValue) {
  EnsureOffscreenApplication();
  static const ui::StringResource strings[] = {{9100, "Zweidraht", "Two-wire"}};
  ui::CResourceModule module("Test");
  module.AddStrings(strings, 1);
  ScopedLanguage english(kLangEnglish);
  CDataComboBox box;
  ui::SetWindowModule(&box, module);
  EXPECT_EQ(box.GetSelectedData(), static_cast<DWORD>(CB_ERR));
  box.AddStringData("first", 7);
  box.AddStringData("second", 7);
  const int known = box.AddResString(9100, 8);
  const int missing = box.AddResString(9199, 9);
  EXPECT_EQ(box.itemText(known), "Two-wire");
  EXPECT_EQ(box.itemText(missing), "");
  EXPECT_EQ(box.FindByData(7), 0);
  EXPECT_EQ(box.FindByData(9), missing);
  EXPECT_EQ(box.SelectByData(8), known);
  EXPECT_EQ(box.GetSelectedData(), 8u);
  EXPECT_EQ(box.SelectByData(42), CB_ERR);
  EXPECT_EQ(box.currentIndex(), known);
}

TEST(DlgEnterIP, OkGivesTheAddressWithTheFirstFieldOnTop) {
  auto dialog = MakeEnterIP();
  const char* fields[] = {"192", "168", "0", "10"};
  for (int i = 0; i < 4; ++i) dialog->Address()->Field(i)->setText(fields[i]);
  auto* ok = qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK));
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_EQ(dialog->result(), IDOK);
  EXPECT_EQ(dialog->m_dwIPAddress, 0xC0A8000Au);

  auto cancelled = MakeEnterIP();
  cancelled->Address()->Field(0)->setText("1");
  PressKey(cancelled.get(), Qt::Key_Escape);
  EXPECT_EQ(cancelled->result(), IDCANCEL);
  EXPECT_EQ(cancelled->m_dwIPAddress, 0u);
}

}  // namespace
}  // namespace zudazad::testing
