// The combo box with item data, the address dialog and the grid's address editor on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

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

// Typed key by key as the user types into the address dialog (the keys go where the focus is, a
// "." or a full field moving it on): an octet above 255 shows as 255 the moment it is typed,
// never as typed, and OK stores what the fields show.
TEST(DlgEnterIP, AnOctetAbove255ShowsAs255AsItIsTypedAndIsStoredAsShown) {
  struct Case {
    const char* typed;
    std::vector<std::string> shown;
    DWORD stored;
  };
  const Case cases[] = {
      {"300.1.2.3", {"255", "1", "2", "3"}, 0xFF010203u},
      {"10.999.0.256", {"10", "255", "0", "255"}, 0x0AFF00FFu},
      {"3000", {"255", "0", "", ""}, 0xFF000000u},  // the full field moved on: 0 is octet 2
      {"192.168.0.10", {"192", "168", "0", "10"}, 0xC0A8000Au},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto dialog = MakeEnterIP();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    ASSERT_EQ(QApplication::focusWidget(), dialog->Address()->Field(0));
    // Every text a field shows on the way.
    std::vector<QString> seen;
    for (int i = 0; i < 4; ++i)
      QObject::connect(dialog->Address()->Field(i), &QLineEdit::textChanged,
                       [&seen](const QString& text) { seen.push_back(text); });
    QTest::keyClicks(nullptr, QString::fromLatin1(c.typed));
    for (const QString& text : seen) EXPECT_LE(text.toInt(), 255) << text.toStdString();
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(dialog->Address()->Field(i)->text().toStdString());
    EXPECT_EQ(shown, c.shown);
    qobject_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(dialog->m_dwIPAddress, c.stored);
  }
  // An octet set above 255 shows as 255 as well.
  auto dialog = MakeEnterIP();
  dialog->Address()->Field(0)->setText("300");
  EXPECT_EQ(dialog->Address()->Field(0)->text().toStdString(), "255");
}

// The address control is one Tab stop, as the system's control is: Tab enters it at its first
// field, and Tab or Shift+Tab from any of its fields leaves it.
TEST(DlgEnterIP, TheAddressIsOneTabStop) {
  auto dialog = MakeEnterIP();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  ui::CIPAddressCtrl* address = dialog->Address();
  const auto inAddress = [address] {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && address->isAncestorOf(focus);
  };
  ASSERT_EQ(QApplication::focusWidget(), address->Field(0));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* after = QApplication::focusWidget();
  ASSERT_FALSE(inAddress());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), address->Field(0));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QWidget* before = QApplication::focusWidget();
  ASSERT_FALSE(inAddress());
  for (int field = 1; field < 4; ++field) {
    SCOPED_TRACE(field);
    address->Field(field)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    address->Field(field)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
  }
}

// The grid's address editor, typed key by key: 300 shows as 255 as it is typed, and the grid
// stores what the editor shows.
TEST(GridAddressEditor, AnOctetAbove255ShowsAs255AsItIsTypedAndIsStoredAsShown) {
  auto sheet = MakeDemoSheet();
  CDemoGrid& grid = sheet->gridPage.grid;
  QWidget* client = sheet->gridPage.window->Client();
  const QPoint cell = CellCentre(grid, 1, kColAddress);
  ClickAt(client, cell);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(cell), QPointF(client->mapToGlobal(cell)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &twice);
  DeliverPostedEvents();
  QLineEdit* editor = sheet->gridPage.window->Editor();
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClicks(editor, "300");
  EXPECT_EQ(editor->text().toStdString(), "255");
  QTest::keyClicks(editor, ".1.2.3");
  const std::string shown = editor->text().toStdString();
  EXPECT_EQ(shown, "255.1.2.3");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(sheet->gridPage.window->Editor(), nullptr);
  EXPECT_EQ(grid.GetItemText(1, kColAddress), shown);
}

}  // namespace
}  // namespace zudazad::testing
