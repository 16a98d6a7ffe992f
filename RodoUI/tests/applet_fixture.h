#pragma once
// The applet against a fresh configuration database, the fake service manager, English texts
// and recorded message boxes; the sheet opened through the Control Panel host.
#include <functional>
#include <memory>

#include <QPointer>
#include <QTimer>

#include "RodoUI/rodo_app.h"
#include "RodoUI/rodo_sheet.h"
#include "config/tests/rodo_config_fixture.h"
#include "testing/support/fake_service_manager.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {

// Message boxes answered in turn from a list, then with `answer`.
class ScriptedBoxes : public zudazad::testing::CFakeMessageBoxes {
 public:
  int Show(QWidget* parent, const QString& text, const QString& caption, UINT type) override {
    const int fallback = CFakeMessageBoxes::Show(parent, text, caption, type);
    if (answers.empty()) return fallback;
    const int next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
  std::vector<int> answers;
};

class AppletTest : public config::testing::RodoConfigTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A configuration of this PC loaded from the database. firstRun: as the first load on this
  // PC left it (its own row just created); else as later loads find it.
  std::unique_ptr<config::testing::HostConfig> LoadConfig(bool firstRun = false);
  // Opens the applet through the host with CPL_DBLCLK; `whileOpen` runs once the sheet is up
  // and closes it (or leaves it to close itself). Returns CPL_DBLCLK's result.
  LONG OpenThroughHost(CRodoConfig* config, const std::function<void(CRodoSheet&)>& whileOpen,
                       QWidget* owner = nullptr);
  // The texts of the message boxes shown so far.
  std::vector<QString> Shown() const;
  // A user's selection in a list of the General page, as a click would make it.
  static void Choose(CRodoSheet& sheet, int comboId, DWORD value);
  // Presses a button of the sheet by its id.
  static void Press(CRodoSheet& sheet, int id);

  std::unique_ptr<zudazad::testing::ScopedLanguage> language_;
  std::unique_ptr<ScriptedBoxes> boxes_;
  zudazad::testing::FakeServiceManager services_;
  std::unique_ptr<platform::ScopedServiceManager> scopedServices_;
  bool sheetSeen_ = false;
};

// Runs action on the next modal window that opens.
// Runs action on the next modal window that opens; the timer that waits for it.
QTimer* OnNextModal(const std::function<void(QWidget*)>& action);

}  // namespace rodo_ui::testing
