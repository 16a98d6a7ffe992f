// The Line devices page as a user works with it, on the database store over a real database file
// and on the registry store; its orders, its ACD check and text rules, and the block's limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de/store/tests/store_db_fixture.h"
#include "TSP/Revi_3de_UI/dlg_add_lines.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/ui_messages.h"
#include "platform/mfc/afx_file_dialog.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui {
namespace {

using ::testing::ElementsAre;
using zudazad::testing::CFakeMessageBoxes;
using zudazad::testing::DeliverPostedEvents;
using zudazad::testing::EnsureOffscreenApplication;

// The page with its dialogs answered by the test.
class TestLinePage : public CTspUiPage2 {
 public:
  using CTspUiPage2::CTspUiPage2;
  std::function<INT_PTR(ui::CDialog&)> answer;

 protected:
  INT_PTR RunModal(ui::CDialog& dialog) override { return answer ? answer(dialog) : IDCANCEL; }
};

// "label|name|ACD state" of every row in display order.
std::vector<std::string> Rows(CTspUiPage2& page) {
  std::vector<std::string> out;
  CExtList& grid = page.Grid();
  for (int r = 0; r < grid.GetItemCount(); ++r) {
    const CItemInfo* info = grid.ItemInfoOf(grid.TreeItemAt(r));
    out.push_back(info->GetLabelText() + "|" + info->GetSubItemText(0) + "|" +
                  std::to_string(info->GetColumnCheck(CTspUiPage2::kAcdColumn)));
  }
  return out;
}

int RowOf(CTspUiPage2& page, const std::string& label) {
  CExtList& grid = page.Grid();
  for (int r = 0; r < grid.GetItemCount(); ++r) {
    if (grid.ItemInfoOf(grid.TreeItemAt(r))->GetLabelText() == label) return r;
  }
  return -1;
}

CItemInfo* InfoOf(CTspUiPage2& page, const std::string& label) {
  const int row = RowOf(page, label);
  return row < 0 ? nullptr : page.Grid().ItemInfoOf(page.Grid().TreeItemAt(row));
}

std::string Counter(CTspUiPage2& page) {
  return static_cast<QLabel*>(page.GetDlgItem(CTspUiPage2::IDC_COUNT))->text().toStdString();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// "id|name|flags" of the store's stations in store order.
std::vector<std::string> Stations(revi3de::CZevoReg& store) {
  std::vector<std::string> out;
  for (int i = 0; i < store.StationCount(); ++i) {
    const revi3de::CStation* s = store.GetStation(i);
    out.push_back(s->StationID + "|" + s->StationName + "|" + std::to_string(s->dwFlag));
  }
  return out;
}

enum class StoreKind { kDatabase, kRegistry };

// A store of either kind with the neutral line and one extension "1000" that the provider made
// an ACD line (flag 4) together with a bit of its own (0x10); the page in a sheet of its own.
class LinePageTest : public revi3de::testing::StoreDbTest,
                     public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    StoreDbTest::SetUp();
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EnsureOffscreenApplication();
    language_ = std::make_unique<zudazad::testing::ScopedLanguage>(kLangEnglish);
    boxes_.answer = ui::IDYES;
    if (GetParam() == StoreKind::kDatabase) {
      const int64_t tsp = AddProviderRow("iSystem", "2");
      const int64_t box = AddBox(11, "eleven");
      const int64_t ext = Insert(
          "INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('1000', 'Anna', " +
          std::to_string(box) + ")");
      AddLink(tsp, 0, 0);
      AddLink(tsp, ext, 0, 0x14);
      auto loaded = std::make_unique<revi3de::testing::TestStore>();
      ASSERT_TRUE(loaded->Load());
      store_ = std::move(loaded);
    } else {
      store_ = std::make_unique<revi3de::COLMReg>();
      store_->m_settings.System = 2;
      auto* neutral = new revi3de::CStation;
      neutral->cntLink = 0;
      store_->AddStation(neutral);
      auto* anna = new revi3de::CStation;
      anna->StationID = "1000";
      anna->StationName = "Anna";
      anna->dwFlag = 0x14;
      store_->AddStation(anna);
    }
    ASSERT_EQ(store_->StationCount(), 2);
    ASSERT_EQ(store_->m_settings.System, 2u);
    settings_ = std::make_unique<CSettings>(store_.get());
    page_ = std::make_unique<TestLinePage>(settings_.get());
    sheet_ = std::make_unique<ui::CPropertySheet>("TSP");
    sheet_->AddPage(page_.get());
    sheet_->show();
    DeliverPostedEvents();
    path_ = std::string(std::getenv("ZUDAZAD_ROOT")) + "/lines.txt";
  }
  void TearDown() override {
    CFileDialog::SetPresenter({});
    sheet_.reset();
    page_.reset();
    unsetenv("LC_ALL");
    language_.reset();
    StoreDbTest::TearDown();
  }

  // Adds a line through "Insert line" as the user types it, then OK.
  void AddByHand(const std::string& number, const std::string& name) {
    page_->answer = [&](ui::CDialog& dialog) {
      static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_CALL_NUMBER))
          ->setText(QString::fromStdString(number));
      static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_NAME))
          ->setText(QString::fromStdString(name));
      static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
      return static_cast<INT_PTR>(dialog.result());
    };
    page_->OnAdd();
    DeliverPostedEvents();
  }
  // The file dialog gives path_, the separator dialog sep.
  void ChooseFile(char separator) {
    CFileDialog::SetPresenter([this](const CFileDialog&, std::string& chosen) {
      chosen = path_;
      return true;
    });
    page_->answer = [separator](ui::CDialog& dialog) {
      static_cast<CDlgSep&>(dialog).m_cSeparator = separator;
      return static_cast<INT_PTR>(IDOK);
    };
  }
  void Edit(const std::string& label, int column, const std::string& text) {
    page_->Grid().OnEndLabelEdit(RowOf(*page_, label), column, text.c_str());
  }
  void ClickHeader(int column) {
    page_->Grid().OnColumnClick(column);
    DeliverPostedEvents();
  }
  std::vector<QString> Shown() const {
    std::vector<QString> out;
    for (const auto& s : boxes_.shown) out.push_back(s.text);
    return out;
  }

  std::unique_ptr<zudazad::testing::ScopedLanguage> language_;
  CFakeMessageBoxes boxes_;
  std::unique_ptr<revi3de::CZevoReg> store_;
  std::unique_ptr<CSettings> settings_;
  std::unique_ptr<TestLinePage> page_;
  std::unique_ptr<ui::CPropertySheet> sheet_;
  std::string path_;
};

TEST_P(LinePageTest, ANewUsersSession) {
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna|2"));
  EXPECT_EQ(Counter(*page_), "1");

  // Two lines by hand: they arrive at the end, unsorted, as stations of the store.
  AddByHand("200", "Empfang");
  AddByHand("30", "Lager");
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna|2", "200|Empfang|0",
                                        "30|Lager|0"));
  EXPECT_EQ(Counter(*page_), "3");
  EXPECT_EQ(store_->StationCount(), 4);
  EXPECT_TRUE(boxes_.shown.empty());

  // A call number a row already has is refused; the configuration is marked modified anyway.
  settings_->m_bModified = FALSE;
  AddByHand("200", "Doppelt");
  EXPECT_THAT(Shown(), ElementsAre("A line with this ID already exists."));
  EXPECT_EQ(store_->StationCount(), 4);
  EXPECT_TRUE(settings_->m_bModified);

  // Editing one: the new call number reaches the station; refused texts are put back.
  boxes_.shown.clear();
  Edit("200", 0, "201");
  Edit("201", 0, "20-1");
  Edit("201", 0, "1234567890123");
  Edit("201", 0, "30");
  EXPECT_THAT(Shown(), ElementsAre(
                           "Plausibility error. The Call number must contain just numbers, '*' and '#'.",
                           "The Call number can have no more than 12 symbols.",
                           "A line with this ID already exists."));
  EXPECT_EQ(RowOf(*page_, "201"), 2);
  // A name edit of the provider's ACD line keeps every flag bit.
  Edit("1000", 1, "Anna Berg");
  EXPECT_THAT(Stations(*store_), ElementsAre("||0", "1000|Anna Berg|20", "201|Empfang|0",
                                             "30|Lager|0"));

  // Ticking the ACD check of "30", then ordering by ACD: the neutral line, the third state,
  // the ticked row, the clear one.
  InfoOf(*page_, "30")->SetColumnCheck(CTspUiPage2::kAcdColumn, 2);  // Space on a clear check
  ClickHeader(CTspUiPage2::kAcdColumn);
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna Berg|2", "30|Lager|1",
                                        "201|Empfang|0"));
  EXPECT_EQ(store_->GetStation(3)->dwFlag, 2u);

  // The export writes the rows in this order with the ACD mark of the check.
  ChooseFile(';');
  page_->OnExport();
  EXPECT_EQ(ReadFile(path_), "1000;Anna Berg;2\r\n30;Lager;2\r\n201;Empfang;0\r\n");

  // A file whose third line is bad changes nothing: rows, stations and counter stay.
  boxes_.shown.clear();
  WriteFile(path_, "500;Neu;0\r\n501;Neu2;0\r\n5x2;Falsch;0\r\n");
  page_->OnImport();
  ASSERT_EQ(boxes_.shown.size(), 2u);  // the question and the report
  EXPECT_THAT(boxes_.shown[1].text.toStdString(), ::testing::HasSubstr("line: 3"));
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna Berg|2", "30|Lager|1",
                                        "201|Empfang|0"));
  EXPECT_EQ(Counter(*page_), "3");
  EXPECT_EQ(store_->StationCount(), 4);

  // Delete with the neutral line selected too: the two other rows and their stations go.
  CExtList& grid = page_->Grid();
  for (int r = 0; r < 3; ++r) grid.SetItemSelected(r, true);
  page_->OnDelete();
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "201|Empfang|0"));
  EXPECT_FALSE(grid.IsSelected(0));
  EXPECT_EQ(Counter(*page_), "1");
  EXPECT_THAT(Stations(*store_), ElementsAre("||0", "201|Empfang|0"));

  // A good file replaces the stations.
  WriteFile(path_, "700;Sieben;2\r\n---;x;0\r\n701;Einhundert;0\r\n");
  page_->OnImport();
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "700|Sieben|1", "701|Einhundert|0"));
  EXPECT_EQ(Counter(*page_), "2");
}

// The database store only: the registry store saves its one line, not a list.
class LinePageDbTest : public LinePageTest {};

TEST_P(LinePageDbTest, TheEditsReachTheSavedStationsWithTheirFlags) {
  AddByHand("200", "Empfang");
  Edit("1000", 1, "Anna Berg");
  InfoOf(*page_, "200")->SetColumnCheck(CTspUiPage2::kAcdColumn, 2);
  ASSERT_TRUE(store_->Save(FALSE));
  revi3de::testing::TestStore reloaded;
  ASSERT_TRUE(reloaded.Load());
  // The store reads its stations back in an order of its own.
  EXPECT_THAT(Stations(reloaded),
              ::testing::UnorderedElementsAre("||0", "1000|Anna Berg|20", "200|Empfang|2"));
}

INSTANTIATE_TEST_SUITE_P(Stores, LinePageDbTest, ::testing::Values(StoreKind::kDatabase),
                         [](const auto&) { return "Database"; });

TEST_P(LinePageTest, APresetStationShowsOnlyItsRowAndOffersNoButtons) {
  CSettings settings(store_.get());
  TestLinePage page(&settings);
  page.SetPresetLine(1);
  ui::CPropertySheet sheet("TSP");
  sheet.AddPage(&page);
  sheet.show();
  DeliverPostedEvents();
  EXPECT_THAT(Rows(page), ElementsAre("1000|Anna|2"));
  for (int id : {CTspUiPage2::IDC_ADD, CTspUiPage2::IDC_DELETE, CTspUiPage2::IDC_IMPORT,
                 CTspUiPage2::IDC_EXPORT}) {
    EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
  }
  EXPECT_TRUE(page.GetDlgItem(CTspUiPage2::IDC_COUNT)->isHidden());
  EXPECT_TRUE(page.GetDlgItem(CTspUiPage2::IDC_COUNT_LABEL)->isHidden());
  // The Delete key keeps the row.
  page.Grid().SetItemSelected(0, true);
  page.Grid().OnKeyDownNotify(VK_DELETE);
  EXPECT_EQ(page.Grid().GetItemCount(), 1);
  EXPECT_EQ(store_->StationCount(), 2);
}

TEST_P(LinePageTest, TheMultiNodeSystemsPickFromTheDatabaseAndHaveNoLineFiles) {
  store_->m_settings.System = 3;
  page_->OnSetActive();
  EXPECT_FALSE(page_->GetDlgItem(CTspUiPage2::IDC_IMPORT)->isEnabled());
  EXPECT_FALSE(page_->GetDlgItem(CTspUiPage2::IDC_EXPORT)->isEnabled());
  EXPECT_TRUE(page_->GetDlgItem(CTspUiPage2::IDC_ADD)->isEnabled());
  bool picker = false;
  page_->answer = [&picker](ui::CDialog& dialog) {
    picker = dynamic_cast<CDlgAddLines*>(&dialog) != nullptr;
    return static_cast<INT_PTR>(IDCANCEL);
  };
  page_->OnAdd();
  EXPECT_TRUE(picker);
  store_->m_settings.System = 2;
  page_->OnSetActive();
  EXPECT_TRUE(page_->GetDlgItem(CTspUiPage2::IDC_IMPORT)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Stores, LinePageTest,
                         ::testing::Values(StoreKind::kDatabase, StoreKind::kRegistry),
                         [](const auto& info) {
                           return info.param == StoreKind::kDatabase ? "Database" : "Registry";
                         });

TEST_P(LinePageTest, TheAcdCheckChangesOnlyTheUsersBitAndTheProvidersBit) {
  const struct {
    DWORD flags;
    int newState;
    int shown;
    DWORD stored;
  } cases[] = {
      {0x00, 2, 1, 0x02},  // Space on a clear check ticks it
      {0x02, 0, 0, 0x00},  // and on a ticked one clears it
      {0x06, 0, 0, 0x00},  // clearing drops the provider's bit as well
      {0x04, 1, 1, 0x06},  // the third state becomes ticked
      {0x14, 0, 0, 0x10},  // other bits stay
      {0x11, 1, 1, 0x13},
  };
  revi3de::CStation* anna = store_->GetStation(1);
  CItemInfo* info = InfoOf(*page_, "1000");
  for (const auto& c : cases) {
    anna->dwFlag = c.flags;
    anna->bModified = FALSE;
    info->SetColumnCheck(CTspUiPage2::kAcdColumn, c.newState);
    EXPECT_EQ(info->GetColumnCheck(CTspUiPage2::kAcdColumn), c.shown) << c.flags;
    EXPECT_EQ(anna->dwFlag, c.stored) << c.flags;
    EXPECT_TRUE(anna->bModified);
  }
  // A text edit leaves the flags alone whatever the check shows.
  anna->dwFlag = 0x14;
  Edit("1000", 0, "1001");
  EXPECT_EQ(anna->dwFlag, 0x14u);
  EXPECT_EQ(anna->StationID, "1001");
}

// An in-place editor left without typing ends with the cell's own text: nothing is stored,
// and neither the page nor the configuration counts as changed.
TEST_P(LinePageTest, AnEditEndingWithTheCellsOwnTextChangesNothing) {
  revi3de::CStation* anna = store_->GetStation(1);
  ASSERT_NE(anna, nullptr);
  anna->bModified = FALSE;
  settings_->m_bModified = FALSE;
  Edit("1000", 0, "1000");
  Edit("1000", 1, "Anna");
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna|2"));
  EXPECT_EQ(Shown(), std::vector<QString>{});
  EXPECT_FALSE(anna->bModified);
  EXPECT_FALSE(settings_->m_bModified);
  EXPECT_FALSE(page_->IsModified());
  EXPECT_FALSE(sheet_->ApplyButton()->isEnabled());
  // A changed text is taken.
  Edit("1000", 1, "Anna Berg");
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna Berg|2"));
  EXPECT_TRUE(settings_->m_bModified);
}

TEST_P(LinePageTest, EmptyTextsAreRefusedWithTheirOwnMessages) {
  Edit("1000", 0, "");
  Edit("1000", 1, "");
  Edit("1000", 0, "12*");
  EXPECT_THAT(Shown(), ElementsAre("The field Call Number cannot be empty",
                                   "The field Name cannot be empty"));
  EXPECT_EQ(store_->GetStation(1)->StationID, "12*");
  EXPECT_EQ(store_->GetStation(1)->StationName, "Anna");
}

TEST_P(LinePageTest, TheBlocksLimitRefusesTheStationsBeyondIt) {
  // 5000 stations with the neutral line: the block is full.
  for (int i = store_->StationCount(); i < kMaxBlockStations; ++i) {
    auto* s = new revi3de::CStation;
    s->StationID = std::to_string(10000 + i);
    store_->AddStation(s);
  }
  const int rows = page_->Grid().GetItemCount();
  auto one = std::make_unique<revi3de::CStation>();
  one->StationID = "42";
  ui::PostRecord(page_.get(), WM_ADDLINE, std::move(one));
  auto batch = std::make_unique<StationArray>();
  batch->push_back(std::make_unique<CStationExt>("43", "x", 0));
  ui::PostRecord(page_.get(), WM_ADDLINES, std::move(batch), 1);
  DeliverPostedEvents();
  EXPECT_THAT(Shown(), ElementsAre("Too many lines..", "Too many lines.."));
  EXPECT_EQ(store_->StationCount(), kMaxBlockStations);
  EXPECT_EQ(page_->Grid().GetItemCount(), rows);
}

TEST_P(LinePageTest, NameOrderKeepsCallNumberOrderForEqualNamesAndTheNeutralLineFirst) {
  for (const char* n : {"30", "4", "1234567890123"}) {
    auto* s = new revi3de::CStation;
    s->StationID = n;
    s->StationName = "Zentrale";
    ui::PostRecord(page_.get(), WM_ADDLINE, std::unique_ptr<revi3de::CStation>(s));
  }
  DeliverPostedEvents();
  ClickHeader(1);
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "1000|Anna|2", "4|Zentrale|0",
                                        "30|Zentrale|0", "1234567890123|Zentrale|0"));
  ClickHeader(0);
  EXPECT_THAT(Rows(*page_), ElementsAre("---|neutral line|0", "4|Zentrale|0", "30|Zentrale|0",
                                        "1000|Anna|2", "1234567890123|Zentrale|0"));
}

TEST(LineOrderTest, CallNumbersCompareByTheValueOfTheirLeadingDigitsOfAnyLength) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"9", "80", -1},
      {"007", "7", 0},
      {"12*", "12", 0},
      {"*5", "", 0},  // no leading digit counts 0
      {"#1", "0", 0},
      {"999999999999", "1000000000000", -1},  // beyond 32 and not overflowing
      {"99999999999999999999", "1", 1},
      {"2147483648", "2147483647", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareLeadingNumbers(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(CompareLeadingNumbers(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

class DlgLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureOffscreenApplication();
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  void TearDown() override { unsetenv("LC_ALL"); }

  // Takes every WM_ADDLINE, as the page does.
  class Receiver : public QObject {
   public:
    std::vector<std::unique_ptr<revi3de::CStation>> stations;

   protected:
    bool event(QEvent* e) override {
      if (e->type() != ui::CPostedMessage::EventType()) return QObject::event(e);
      auto& m = static_cast<ui::CPostedMessage&>(*e);
      m.Take();
      stations.emplace_back(reinterpret_cast<revi3de::CStation*>(m.wParam()));
      return true;
    }
  };
  zudazad::testing::ScopedLanguage language_{kLangEnglish};
  CFakeMessageBoxes boxes_;
  Receiver receiver_;
};

TEST_F(DlgLinesTest, ApplyPostsTheStationAndClearsTheFieldsAndBadEntriesStay) {
  CDlgLines dialog;
  dialog.SetTarget(&receiver_);
  dialog.show();
  DeliverPostedEvents();
  auto* number = static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_CALL_NUMBER));
  auto* name = static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_NAME));
  EXPECT_EQ(number->maxLength(), 12);
  const struct {
    const char* number;
    const char* name;
    const char* message;  // null: posted
  } cases[] = {
      {"12*#", "Empfang", nullptr},
      {"", "Empfang", "The field Call number cannot be empty."},
      {"200", "", "The field Call number cannot be empty."},
      {"2-0", "Empfang", "Plausibility error. The Call number must contain just numbers, '*' and '#'."},
  };
  for (const auto& c : cases) {
    boxes_.shown.clear();
    number->setText(c.number);
    name->setText(c.name);
    static_cast<QPushButton*>(dialog.GetDlgItem(CDlgLines::IDC_APPLY))->click();
    DeliverPostedEvents();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes_.shown.empty());
      EXPECT_EQ(number->text(), "");
      EXPECT_EQ(name->text(), "");
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.number;
      EXPECT_EQ(boxes_.shown[0].text, c.message);
      EXPECT_EQ(number->text(), c.number);
    }
    EXPECT_TRUE(dialog.isVisible());
  }
  ASSERT_EQ(receiver_.stations.size(), 1u);
  EXPECT_EQ(receiver_.stations[0]->StationID, "12*#");
  EXPECT_EQ(receiver_.stations[0]->StationName, "Empfang");
  EXPECT_EQ(receiver_.stations[0]->dwFlag, 0u);
  EXPECT_TRUE(receiver_.stations[0]->bModified);
}

TEST_F(DlgLinesTest, WithoutATargetNothingIsPosted) {
  CDlgLines dialog;
  dialog.show();
  DeliverPostedEvents();
  static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_CALL_NUMBER))->setText("200");
  static_cast<QLineEdit*>(dialog.GetDlgItem(CDlgLines::IDC_NAME))->setText("Empfang");
  EXPECT_FALSE(dialog.PostEntry());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "The field Call number cannot be empty.");
}

TEST_F(DlgLinesTest, TheSeparatorListOffersSixCharactersAndCancelKeepsTheBlank) {
  const char expected[] = {' ', '\t', ';', '|', '$', '%'};
  for (int i = 0; i < 6; ++i) {
    CDlgSep dialog;
    dialog.show();
    DeliverPostedEvents();
    ASSERT_EQ(dialog.List()->count(), 6);
    EXPECT_EQ(dialog.List()->currentIndex(), 0);
    dialog.List()->setCurrentIndex(i);
    static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dialog.m_cSeparator, expected[i]);
    EXPECT_EQ(dialog.result(), IDOK);
  }
  CDlgSep dialog;
  dialog.show();
  DeliverPostedEvents();
  EXPECT_EQ(dialog.List()->itemText(5), "Prozent (%)");
  dialog.List()->setCurrentIndex(2);
  static_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->click();
  EXPECT_EQ(dialog.m_cSeparator, ' ');
}

}  // namespace
}  // namespace revi3de_ui
