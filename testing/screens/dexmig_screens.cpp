/*
 * Puts the update tool's windows and message boxes into fixed states and hands each to save under
 * its picture name. No update is started here: the trace lines and the status text of a finished
 * run are fed in by hand. The windows come first, from one tool object, then the boxes from a
 * table.
 */
#include "testing/screens/dexmig_screens.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Dexmig/dexmig_windows.h"
#include "platform/state_root.h"
#include "platform/ui/ui_app.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

void DrawDexmig(const std::function<void(QWidget*, const std::string&)>& save) {
  {
    // The tool owns both windows, so save must be done with them before this block ends. The first
    // picture has to be taken before the lines below change the state.
    dexmig::Tool tool(dexmig::Options{}, platform::SystemDirectory());
    save(tool.main_window(), "dexmig_main");
    for (const char* line :
         {"Searching Windows systemdirectory", "Backup database", "Connect old database",
          "Connect new database", "Check Database Version", "",
          "********** Update database table: INI **********", "Copy table from INI to TMP_INI",
          "Delete table INI", "Create column cntIni", "Create column sTxt",
          "Table INI to database append", "Copy data from TMP_INI to INI", "Delete Table TMP_INI",
          "********** Table updated! **********", "", "Set database version to: 4.0.16",
          "Database updated!", ""}) {
      tool.TraceLine(line);
    }
    tool.SetStatus("Database updated!");
    // Start is greyed by hand, as part of the state after a run.
    tool.main_window()->start()->setEnabled(false);
    save(tool.main_window(), "dexmig_main_updated");
    save(tool.trace_window(), "dexmig_trace");
  }
  struct Box {
    const char* name;
    const char* text;
    const char* caption;
    UINT type;
  };
  const Box boxes[] = {
      {"dexmig_usage", dexmig::kUsageText, "Dexmig", ui::MB_OK | ui::MB_ICONINFORMATION},
      {"dexmig_backup_prompt",
       "2\nThe system cannot find the file specified.\n\nDatabase can not saved!\n"
       "Database update aborted!",
       "Error", ui::MB_ABORTRETRYIGNORE | ui::MB_ICONERROR},
      {"dexmig_update_prompt", "6\nOverflow\n\nin Dexmig.CheckDatabaseVersion", "Error",
       ui::MB_ABORTRETRYIGNORE | ui::MB_ICONERROR},
      {"dexmig_replace_question",
       "Replace existing database by new database?\n\nConfiguration data will be lost!", "Dexmig",
       ui::MB_YESNO | ui::MB_ICONQUESTION},
      {"dexmig_setup_again", "Plesae start Setup again!", "Dexmig",
       ui::MB_OK | ui::MB_ICONINFORMATION},
  };
  // Each box lives for one round of the loop only, so save must not keep the pointer.
  for (const Box& b : boxes) {
    auto box = ui::MakeMessageBox(nullptr, b.text, b.caption, b.type);
    save(box.get(), b.name);
  }
}

}  // namespace zudazad::testing
