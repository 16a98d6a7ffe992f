/*
 * Prepares a process in which the applet runs without a real Control Panel, service manager or
 * user. SetUp installs the replacements and registers the applet's entry point under its module
 * name; TearDown takes them away again. OpenThroughHost blocks while the sheet is open, so the
 * test's actions are handed over beforehand and run from a timer that OnNextModal starts. Choose
 * and Press are meant for use inside such an action.
 */
#include "RodoUI/tests/applet_fixture.h"

#include <QApplication>
#include <QTimer>

#include <QPushButton>

#include "RodoUI/rodo_strings.h"
#include "controls/data_combo_box.h"
#include "platform/modules.h"
#include "testing/cplhost/cpl_host.h"

namespace rodo_ui::testing {

// A timer with interval 0 fires on each pass of the event loop, including the inner loop of a
// modal window. It stops before running the action, because the action may open a further window
// whose loop would fire it again. It is deleted later, since this code runs inside its own signal.
QTimer* OnNextModal(const std::function<void(QWidget*)>& action) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
  return timer;
}

void AppletTest::SetUp() {
  RodoConfigTest::SetUp();
  zudazad::testing::EnsureOffscreenApplication();
  language_ = std::make_unique<zudazad::testing::ScopedLanguage>(kLangEnglish);
  boxes_ = std::make_unique<ScriptedBoxes>();
  scopedServices_ = std::make_unique<platform::ScopedServiceManager>(services_);
  CSheetResult::Instance().valid = 1;
  CSheetResult::Instance().modified = 0;
  // The applet's module as the host finds it, with the fakes of this process.
  static bool started = CRodoUIApp::Instance().InitInstance();
  ASSERT_TRUE(started);
  platform::RegisterBuiltinModule(
      "RodoUI.cpl", {{"CPlApplet", reinterpret_cast<FARPROC>(&RodoCPlApplet)}});
}

void AppletTest::TearDown() {
  // The application object outlives the test and must not keep a pointer to a configuration the
  // test owned.
  CRodoUIApp::Instance().SetConfig(nullptr);
  platform::UnregisterBuiltinModule("RodoUI.cpl");
  scopedServices_.reset();
  boxes_.reset();
  language_.reset();
  RodoConfigTest::TearDown();
}

std::unique_ptr<config::testing::HostConfig> AppletTest::LoadConfig(bool firstRun) {
  auto config = std::make_unique<config::testing::HostConfig>();
  config->Load();
  if (firstRun) return config;
  // A later start of the applet: the own row is there already.
  config = std::make_unique<config::testing::HostConfig>();
  config->Load();
  return config;
}

LONG AppletTest::OpenThroughHost(CRodoConfig* config,
                                 const std::function<void(CRodoSheet&)>& whileOpen,
                                 QWidget* owner) {
  CRodoUIApp::Instance().SetConfig(config);
  zudazad::testing::CplHost host("RodoUI.cpl");
  EXPECT_TRUE(host.Loaded()) << host.LoadError();
  EXPECT_EQ(host.Init(), 1);
  EXPECT_EQ(host.GetCount(), 1);
  sheetSeen_ = false;
  // A QPointer turns null when the timer has deleted itself, so the delete after DblClk then does
  // nothing.
  QPointer<QTimer> waiting = OnNextModal([this, whileOpen](QWidget* modal) {
    auto* sheet = dynamic_cast<CRodoSheet*>(modal);
    if (sheet == nullptr) {
      ADD_FAILURE() << "the modal window is no sheet";
      static_cast<QDialog*>(modal)->reject();
      return;
    }
    sheetSeen_ = true;
    whileOpen(*sheet);
    // Closes a sheet that the action left open; otherwise DblClk would not return.
    if (sheet->isVisible()) static_cast<QDialog*>(sheet)->reject();
  });
  const LONG result = host.DblClk(0, HwndOfWidget(owner));
  delete waiting.data();  // the sheet did not open
  host.Stop(0);
  host.Exit();
  return result;
}

std::vector<QString> AppletTest::Shown() const {
  std::vector<QString> texts;
  for (const auto& box : boxes_->shown) texts.push_back(box.text);
  return texts;
}

void AppletTest::Choose(CRodoSheet& sheet, int comboId, DWORD value) {
  auto* combo = dynamic_cast<CDataComboBox*>(sheet.General().GetDlgItem(comboId));
  ASSERT_NE(combo, nullptr);
  const int index = combo->FindByData(value);
  ASSERT_GE(index, 0);
  combo->setCurrentIndex(index);
  // Qt sends activated for a user's choice but not for setCurrentIndex, so it is sent by hand.
  emit combo->activated(index);
}

void AppletTest::Press(CRodoSheet& sheet, int id) {
  auto* button = qobject_cast<QPushButton*>(sheet.GetDlgItem(id));
  ASSERT_NE(button, nullptr);
  button->click();
}

}  // namespace rodo_ui::testing
