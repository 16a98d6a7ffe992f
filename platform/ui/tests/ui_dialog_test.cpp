// Dialogs, data exchange, posted messages and property sheets on the offscreen platform.
#include "platform/ui/ui_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QTest>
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

// A page whose controls (a row of wide buttons, or a single label) stand before it is filled.
class WidePage : public ui::CPropertyPage {
 public:
  WidePage(const QString& caption, int buttons, std::vector<std::string>* log)
      : CPropertyPage(caption), m_buttons(buttons), m_log(log) {}
  void CreateControls() override {
    m_log->push_back(Caption().toStdString() + " controls");
    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel("Label", this));
    for (int i = 0; i < m_buttons; ++i) {
      auto* button = new QPushButton(QString("A rather long button text %1").arg(i), this);
      ui::SetControlId(button, 200 + i);
      row->addWidget(button);
    }
  }
  BOOL OnInitDialog() override {
    m_log->push_back(Caption().toStdString() + " init");
    return TRUE;
  }

 private:
  int m_buttons;
  std::vector<std::string>* m_log;
};

// The sheet takes the size of its largest page when it is made, whichever page it opens on,
// and keeps it on every page, where no button is narrower than its text; the pages are still
// filled only when first shown.
TEST_F(DialogTest, ASheetTakesTheSizeOfItsLargestPageWhenItIsMade) {
  QSize first;
  for (int start : {0, 1}) {
    SCOPED_TRACE(start);
    std::vector<std::string> log;
    WidePage small("small", 0, &log), wide("wide", 4, &log);
    ui::CPropertySheet sheet("sheet", nullptr, start);
    sheet.AddPage(&small);
    sheet.AddPage(&wide);
    sheet.show();
    DeliverPostedEvents();
    EXPECT_THAT(log, ElementsAre("small controls", "wide controls",
                                 start == 0 ? "small init" : "wide init"));
    if (start == 0) first = sheet.size();
    EXPECT_EQ(sheet.size(), first);
    for (int i : {1, 0}) {
      ASSERT_TRUE(sheet.SetActivePage(i));
      DeliverPostedEvents();
      EXPECT_EQ(sheet.size(), first);
      EXPECT_EQ(CutTextsAsShown(&sheet), std::vector<std::string>{});
    }
  }
}

// A text written into a combo box selects the entry with exactly that text (not the first one
// it begins), else it stands in the edit field with no entry selected; leaving the field then
// reports no choice of the user's. A list without an edit field selects the entry or none.
TEST_F(DialogTest, AComboTextSelectsItsExactEntryAndLeavingTheFieldChoosesNothing) {
  class ComboDialog : public ui::CDialog {
   public:
    ComboDialog() {
      auto* layout = new QVBoxLayout(this);
      for (int id : {301, 302}) {
        auto* combo = new QComboBox(this);
        combo->setEditable(id == 301);
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const char* entry : {"5", "10", "240"}) combo->addItem(entry);
        ui::SetControlId(combo, id);
        layout->addWidget(combo);
        QObject::connect(combo, &QComboBox::activated, this, [this] { ++chosen; });
      }
      auto* other = new QLineEdit(this);
      ui::SetControlId(other, 303);
      layout->addWidget(other);
    }
    void DoDataExchange(ui::CDataExchange* pDX) override {
      ui::DDX_Text(pDX, 301, edited);
      ui::DDX_Text(pDX, 302, listed);
    }
    QComboBox* Combo(int id) { return static_cast<QComboBox*>(GetDlgItem(id)); }
    CString edited, listed;
    int chosen = 0;
  };
  struct Case {
    const char* text;
    int editedIndex;  // in the list with an edit field
    int listedIndex;  // in the list without one
  };
  const Case cases[] = {{"10", 1, 1}, {"24", -1, -1}, {"240", 2, 2}, {"", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ComboDialog dialog;
    dialog.edited = c.text;
    dialog.listed = c.text;
    dialog.show();  // the fields written
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    EXPECT_EQ(dialog.Combo(301)->currentIndex(), c.editedIndex);
    EXPECT_EQ(dialog.Combo(301)->currentText(), c.text);
    EXPECT_EQ(dialog.Combo(302)->currentIndex(), c.listedIndex);
    // Into the edit field and out of it again, without typing.
    QTest::mouseClick(dialog.Combo(301)->lineEdit(), Qt::LeftButton);
    QTest::mouseClick(dialog.GetDlgItem(303), Qt::LeftButton);
    DeliverPostedEvents();
    EXPECT_EQ(dialog.chosen, 0);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.edited, c.text);
  }
}

}  // namespace
