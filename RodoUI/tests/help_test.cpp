// Help while its browser runs: the launcher is started and left to run, and the sheet goes on
// taking the user's input.
#include <gtest/gtest.h>


#include "RodoUI/tests/applet_fixture.h"
#include "platform/ui/ui_app.h"
#include "testing/support/temp_state_root.h"
#include "testing/ui/held_launcher.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::CHeldLauncher;
using zudazad::testing::PostClick;

// The launcher runs the browser and ends only when it is closed: Help returns while it runs,
// and a click on the Advanced tab changes the page then, not when the browser closes.
TEST_F(AppletTest, TheSheetTakesInputWhileTheBrowserOfHelpRuns) {
  CHeldLauncher held(zudazad::testing::TempStateRoot());
  ASSERT_TRUE(held.Ok());
  ui::CFixedLauncher launcher(held.Program());
  ui::SetHelpLauncher(&launcher);
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  auto config = LoadConfig();
  config->iSystem = 6;
  config->iLineUsage = 9;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    ASSERT_EQ(sheet.GetActiveIndex(), 0);
    Press(sheet, ID_HELP);
    const CHeldLauncher::Start start = held.WaitForStart();
    ASSERT_GT(start.pid, 0);
    ASSERT_EQ(start.args.size(), 1u);
    EXPECT_TRUE(start.args[0].ends_with("&topic=IDD_GENERAL")) << start.args[0];
    ui::CTabCtrl* tabs = sheet.GetTabControl();
    PostClick(tabs, tabs->tabRect(1).center());
    zudazad::testing::DeliverPostedEvents();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(CHeldLauncher::Running(start.pid));
    EXPECT_TRUE(held.Release(start.pid));
  });
  ui::SetHelpLauncher(nullptr);
  EXPECT_TRUE(boxes_->shown.empty());
}

}  // namespace
}  // namespace rodo_ui::testing
