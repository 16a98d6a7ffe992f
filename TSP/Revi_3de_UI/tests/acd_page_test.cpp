// The ACD page against the fake ACD server registered in-process, with a TAPI of fakes and a
// refresh timer that the test fires.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/acd_page.h"
#include "platform/modules.h"
#include "testing/fakeacd/fake_acd_server.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

using revi3de_ui::CDaviUIPage;
using ::testing::ElementsAre;

// Records the page's timer calls without running a clock; a test makes a tick by calling OnTimer
// itself.
class FakeTimer : public revi3de_ui::IRefreshTimer {
 public:
  UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds) override {
    started.push_back({id, milliseconds});
    // The returned ID differs from the requested one (85 becomes 1085), so a page that kept its
    // own number instead of the result would be noticed. 0 is how SetTimer reports failure.
    return refuse ? 0 : 1000 + id;
  }
  void KillTimer(UINT_PTR id) override { killed.push_back(id); }
  std::vector<std::pair<UINT_PTR, UINT>> started;
  std::vector<UINT_PTR> killed;
  bool refuse = false;
};

// The TAPI fakes are reached as plain function pointers and carry no object, so their state is
// global and SetUp resets it for each test.
LONG g_initResult = 0;
int g_initCalls = 0;
int g_shutdownCalls = 0;

LONG FakeLineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK callback, LPCSTR name,
                        DWORD* devices) {
  ++g_initCalls;
  EXPECT_NE(callback, nullptr);
  EXPECT_EQ(name, nullptr);
  // The page must pass a device count that it has set to zero.
  EXPECT_EQ(*devices, 0u);
  *app = reinterpret_cast<HLINEAPP>(0x1234);
  return g_initResult;
}
LONG FakeLineShutdown(HLINEAPP app) {
  // The handle must be the one FakeLineInitialize gave out.
  EXPECT_EQ(app, reinterpret_cast<HLINEAPP>(0x1234));
  ++g_shutdownCalls;
  return 0;
}

class AcdPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureOffscreenApplication();
    platform::RegisterBuiltinModule(
        "tapi32.dll", {{"lineInitialize", reinterpret_cast<FARPROC>(&FakeLineInitialize)},
                       {"lineShutdown", reinterpret_cast<FARPROC>(&FakeLineShutdown)}});
    g_initResult = 0;
    g_initCalls = 0;
    g_shutdownCalls = 0;
    boxes_.answer = ui::IDYES;
    // Set before the sheet is made, so the page is built on a store with the ACD function on.
    store_.m_bACDFunction = TRUE;
    sheet_ = MakeAcdSheet(&store_, &timer_);
  }
  void TearDown() override {
    // The page goes first, while the TAPI module is still registered.
    sheet_ = {};
    platform::UnregisterBuiltinModule("tapi32.dll");
  }
  CDaviUIPage& Page() { return *sheet_.page; }
  // Reads line edits and labels alike; an ID of any other control type must not be passed, because
  // the last cast is unchecked.
  std::string Text(int id) {
    QWidget* w = Page().GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    return static_cast<QLabel*>(w)->text().toStdString();
  }
  void Load() { static_cast<QPushButton*>(Page().GetDlgItem(CDaviUIPage::IDC_LOAD))->click(); }

  ScopedLanguage language_{kLangEnglish};
  CFakeMessageBoxes boxes_;
  revi3de::CZevoReg store_;
  FakeTimer timer_;
  // Declared last and so destroyed first: the page holds pointers to the store and the timer
  // above.
  AcdSheet sheet_;
};

TEST_F(AcdPageTest, IdleThePageShowsNoFiguresAndAStatusLineGreyed) {
  EXPECT_EQ(Text(CDaviUIPage::IDC_STATUS), "TAPI-Established");
  EXPECT_FALSE(Page().GetDlgItem(CDaviUIPage::IDC_STATUS)->isEnabled());
  EXPECT_EQ(Text(CDaviUIPage::IDC_GROUPS), "");
  EXPECT_TRUE(Page().GetDlgItem(CDaviUIPage::IDC_TAKE_OVER)->isHidden());
}

TEST_F(AcdPageTest, NoToTheQuestionQueriesNothing) {
  FakeAcdServer server;
  boxes_.answer = ui::IDNO;
  Load();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text,
            "This command starts the Vizazu3Service, if it has not been started. Do you want to "
            "continue?");
  // The low four bits of the box type hold its button set; icon and default button flags lie above
  // them.
  EXPECT_EQ(boxes_.shown[0].type & 0xF, ui::MB_YESNO);
  EXPECT_EQ(server.created, 0);
  EXPECT_TRUE(timer_.started.empty());
}

TEST_F(AcdPageTest, TheFiguresAreShownAndRefreshedEveryThreeSeconds) {
  FakeAcdServer server;
  server.groups = 3;
  server.agents = 17;
  Load();
  EXPECT_EQ(Text(CDaviUIPage::IDC_GROUPS), "3");
  EXPECT_EQ(Text(CDaviUIPage::IDC_AGENTS), "17");
  EXPECT_TRUE(Page().GetDlgItem(CDaviUIPage::IDC_STATUS)->isEnabled());
  EXPECT_EQ(Text(CDaviUIPage::IDC_STATUS), "TAPI-Established");
  // The server reports TAPI as established, so the page has no reason to probe it.
  EXPECT_EQ(g_initCalls, 0);
  ASSERT_THAT(timer_.started, ElementsAre(std::make_pair(UINT_PTR{85}, UINT{3000})));
  EXPECT_EQ(Page().TimerId(), 1085u);
  EXPECT_EQ(boxes_.shown.size(), 1u);  // the question only
  // The page keeps no server object between queries.
  EXPECT_EQ(server.alive, 0);

  // A tick reads the server again; a failing one keeps what is shown and says nothing.
  server.groups = 4;
  server.agents = 20;
  Page().OnTimer(Page().TimerId());
  EXPECT_EQ(Text(CDaviUIPage::IDC_GROUPS), "4");
  EXPECT_EQ(Text(CDaviUIPage::IDC_AGENTS), "20");
  server.failure = E_FAIL;
  Page().OnTimer(Page().TimerId());
  EXPECT_EQ(Text(CDaviUIPage::IDC_GROUPS), "4");
  EXPECT_EQ(boxes_.shown.size(), 1u);
  // One object for the load and one for each of the two ticks, the failing one included.
  EXPECT_EQ(server.created, 3);
  EXPECT_EQ(server.alive, 0);

  // The page's end stops its timer.
  sheet_ = {};
  // Stopped by the ID that SetTimer returned, not by the 85 that was asked for.
  EXPECT_THAT(timer_.killed, ElementsAre(1085u));
}

TEST_F(AcdPageTest, ATapiThatIsNotEstablishedIsProbed) {
  FakeAcdServer server;
  server.tapiEstablished = 0;
  const struct {
    LONG result;
    const char* status;
  } cases[] = {
      {LINEERR_OPERATIONFAILED, "Tapi not established. lineInitialize returns 0x80000048"},
      {0, "Tapi not established."},
  };
  for (const auto& c : cases) {
    g_initResult = c.result;
    g_shutdownCalls = 0;
    Load();
    EXPECT_EQ(Text(CDaviUIPage::IDC_STATUS), c.status);
    // The shutdown is expected once per load, even where lineInitialize reported an error.
    EXPECT_EQ(g_shutdownCalls, 1);
  }
  // Without TAPI the text stays as it was.
  platform::UnregisterBuiltinModule("tapi32.dll");
  // If the probe still ran, this result would bring the hexadecimal code back into the text, so
  // the unchanged text shows that it did not.
  g_initResult = LINEERR_OPERATIONFAILED;
  Load();
  EXPECT_EQ(Text(CDaviUIPage::IDC_STATUS), "Tapi not established.");
}

// The status line with the refused result shows all eight hexadecimal digits at the page's size,
// and every other static text of the page shows its whole text too, idle and loaded, in both
// languages.
TEST_F(AcdPageTest, TheStatusLineAndEveryStaticTextShowTheirWholeText) {
  FakeAcdServer server;
  server.tapiEstablished = 0;
  g_initResult = LINEERR_OPERATIONFAILED;
  for (LANGID language : {kLangGerman, kLangEnglish}) {
    SCOPED_TRACE(language);
    ScopedLanguage scoped(language);
    // The old page is destroyed before its successor is built under the new language.
    sheet_ = {};
    sheet_ = MakeAcdSheet(&store_, &timer_);
    EXPECT_EQ(CutTexts(sheet_.get()), std::vector<std::string>{});
    Load();
    // Lets pending layout work finish, so that the longer status text is measured at its final
    // size.
    DeliverPostedEvents();
    EXPECT_EQ(Text(CDaviUIPage::IDC_STATUS),
              "Tapi not established. lineInitialize returns 0x80000048");
    EXPECT_EQ(CutTexts(sheet_.get()), std::vector<std::string>{});
  }
}

TEST_F(AcdPageTest, AServerThatCannotBeReachedShowsItsMessageAndStartsNoTimer) {
  {
    FakeAcdServer server;
    server.groups = 2;
    Load();
  }
  // Drops what the successful load recorded, leaving only the two failing loads to be counted.
  timer_.started.clear();
  boxes_.shown.clear();
  Load();  // not registered any more
  {
    FakeAcdServer server;
    server.failure = E_FAIL;
    Load();  // registered but failing
  }
  // Each failing load shows the question and then the message, so the messages are at 1 and 3.
  ASSERT_EQ(boxes_.shown.size(), 4u);
  EXPECT_EQ(boxes_.shown[1].text, "Vizazu3Service not active");
  EXPECT_EQ(boxes_.shown[3].text, "Vizazu3Service not active");
  // The figure from the first load is still there: a failing load doesn't clear it.
  EXPECT_EQ(Text(CDaviUIPage::IDC_GROUPS), "2");
  EXPECT_TRUE(timer_.started.empty());
  // A timer that does not start is a failure as well.
  FakeAcdServer server;
  // The server answers this time, so the refused timer alone causes the message.
  timer_.refuse = true;
  boxes_.shown.clear();
  Load();
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].text, "Vizazu3Service not active");
}

TEST_F(AcdPageTest, ApplyStoresTheBusyOptionAndKeepsTheTakeOverOption) {
  auto* busy = static_cast<QCheckBox*>(Page().GetDlgItem(CDaviUIPage::IDC_ACD_BUSY));
  EXPECT_FALSE(busy->isChecked());
  busy->click();
  EXPECT_TRUE(Page().IsModified());
  EXPECT_TRUE(sheet_.settings->m_bModified);
  // Loading data does not undo the tick.
  FakeAcdServer server;
  // Sends the load through the TAPI probe as well, the longer of its two paths.
  server.tapiEstablished = 0;
  Load();
  EXPECT_TRUE(busy->isChecked());
  EXPECT_TRUE(sheet_.sheet->ApplyAll());
  EXPECT_TRUE(store_.m_bACDSignal);
  // Still the value from SetUp: applying the busy option must not reset it.
  EXPECT_TRUE(store_.m_bACDFunction);
}

}  // namespace
}  // namespace zudazad::testing
