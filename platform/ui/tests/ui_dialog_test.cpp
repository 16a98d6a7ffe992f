// Dialogs, data exchange, posted messages and property sheets on the offscreen platform.
#include "platform/ui/ui_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/ui_sheet.h"
#include "testing/ui/ui_testing.h"

namespace {

using namespace zudazad::testing;
using ::testing::ElementsAre;

// Three number fields; records whether a change notification came while the exchange ran.
class NumbersDialog : public ui::CDialog {
 public:
  NumbersDialog() {
    auto* layout = new QVBoxLayout(this);
    for (int id : {101, 102, 103}) {
      auto* edit = new QLineEdit(this);
      ui::SetControlId(edit, id);
      layout->addWidget(edit);
      QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
        if (!NotificationsLocked()) ++changesActedOn;
      });
    }
    layout->addWidget(AddButton(IDOK, "OK", true));
  }
  void DoDataExchange(ui::CDataExchange* pDX) override {
    order.push_back(101);
    ui::DDX_Text(pDX, 101, a);
    order.push_back(102);
    ui::DDX_Text(pDX, 102, b);
    ui::DDV_MinMaxInt(pDX, b, 1, 10);
    order.push_back(103);
    ui::DDX_Text(pDX, 103, c);
  }
  QLineEdit* Field(int id) { return static_cast<QLineEdit*>(GetDlgItem(id)); }
  int a = 1, b = 2;
  CString c = "x";
  std::vector<int> order;
  int changesActedOn = 0;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureOffscreenApplication(); }
  CFakeMessageBoxes boxes;
  ScopedLanguage english{kLangEnglish};
};

TEST_F(DialogTest, DataExchangeStopsAtTheFirstFailingFieldWithItsPromptAndFocus) {
  NumbersDialog d;
  d.show();
  DeliverPostedEvents();
  EXPECT_EQ(d.Field(101)->text(), "1");  // the fields were filled when the dialog opened
  EXPECT_EQ(d.changesActedOn, 0);
  d.activateWindow();
  d.order.clear();
  d.Field(101)->setText("7");
  d.Field(102)->setText("12x");
  d.Field(103)->setText("new");
  qobject_cast<QPushButton*>(d.GetDlgItem(IDOK))->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_THAT(d.order, ElementsAre(101, 102));
  EXPECT_EQ(d.a, 7);
  EXPECT_EQ(d.c, "x");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Please enter an integer.");
  EXPECT_EQ(QApplication::focusWidget(), d.Field(102));

  d.Field(102)->setText("11");
  ASSERT_FALSE(d.UpdateData(true));
  EXPECT_EQ(boxes.shown.back().text, "Please enter an integer between 1 and 10.");
  d.Field(102)->setText("5");
  qobject_cast<QPushButton*>(d.GetDlgItem(IDOK))->click();
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_EQ(d.c, "new");
  EXPECT_EQ(d.changesActedOn, 5);  // the five edits of the test, none of the exchange
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancel) {
  NumbersDialog d;
  d.show();
  PressKey(&d, Qt::Key_Escape);
  EXPECT_EQ(d.result(), IDCANCEL);
  NumbersDialog e;
  e.show();
  e.close();
  EXPECT_EQ(e.result(), IDCANCEL);
  NumbersDialog f;
  f.show();
  f.EndDialog(0);
  EXPECT_EQ(f.result(), 0);
}

struct Counted {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() { --*alive; }
  int* alive;
};

class Receiver : public QObject {
 public:
  bool take = true;
  std::vector<UINT> messages;
  std::vector<std::unique_ptr<Counted>> kept;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
    auto& m = static_cast<ui::CPostedMessage&>(*e);
    messages.push_back(m.message());
    if (take) {
      m.Take();
      kept.emplace_back(reinterpret_cast<Counted*>(m.wParam()));
    }
    return true;
  }
};

TEST_F(DialogTest, APostedRecordBelongsToWhoTakesItAndIsFreedOtherwise) {
  int alive = 0;
  Receiver receiver;
  EXPECT_TRUE(ui::PostRecord(&receiver, 0x0C02, std::make_unique<Counted>(&alive)));
  receiver.take = true;
  DeliverPostedEvents();
  EXPECT_THAT(receiver.messages, ElementsAre(0x0C02u));
  EXPECT_EQ(alive, 1);
  receiver.kept.clear();
  EXPECT_EQ(alive, 0);

  // A failed post frees the record at once.
  EXPECT_FALSE(ui::PostRecord<Counted>(nullptr, 0x0C02, std::make_unique<Counted>(&alive)));
  EXPECT_EQ(alive, 0);
  // A receiver that does not take it, or that goes before it is delivered, leaks nothing.
  receiver.take = false;
  ui::PostRecord(&receiver, 0x0C02, std::make_unique<Counted>(&alive));
  DeliverPostedEvents();
  EXPECT_EQ(alive, 0);
  {
    Receiver gone;
    ui::PostRecord(&gone, 0x0C02, std::make_unique<Counted>(&alive));
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// A page that counts its calls and validates while valid is set.
class CountingPage : public ui::CPropertyPage {
 public:
  CountingPage(const QString& caption, std::vector<std::string>* log)
      : CPropertyPage(caption), m_log(log) {}
  BOOL OnInitDialog() override {
    Log("init");
    new QLineEdit(this);
    return TRUE;
  }
  BOOL OnSetActive() override {
    Log("active");
    return TRUE;
  }
  BOOL OnKillActive() override {
    Log("kill");
    return valid;
  }
  BOOL OnApply() override {
    Log("apply");
    return TRUE;
  }
  BOOL valid = TRUE;

 private:
  void Log(const char* what) { m_log->push_back(Caption().toStdString() + " " + what); }
  std::vector<std::string>* m_log;
};

TEST_F(DialogTest, ASheetCreatesPagesWhenFirstShownAndAppliesTheCreatedOnes) {
  std::vector<std::string> log;
  CountingPage one("one", &log), two("two", &log), three("three", &log);
  ui::CPropertySheet sheet("sheet");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  sheet.AddPage(&three);
  sheet.show();
  DeliverPostedEvents();
  EXPECT_THAT(log, ElementsAre("one init", "one active"));
  EXPECT_FALSE(two.IsCreated());

  ClickAt(sheet.GetTabControl(), sheet.GetTabControl()->tabRect(1).center());
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  two.valid = FALSE;
  EXPECT_FALSE(sheet.SetActivePage(2));  // the page does not validate
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  log.clear();
  qobject_cast<QPushButton*>(sheet.GetDlgItem(IDOK))->click();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_THAT(log, ElementsAre("two kill"));

  two.valid = TRUE;
  one.SetModified();
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  log.clear();
  qobject_cast<QPushButton*>(sheet.GetDlgItem(IDOK))->click();
  EXPECT_THAT(log, ElementsAre("two kill", "one apply", "two apply"));
  EXPECT_EQ(sheet.result(), IDOK);
  EXPECT_FALSE(three.IsCreated());
}

}  // namespace
