#pragma once
// Two database files in the system directory of the test's state root: an existing database at
// version 4.0.15 and a newer one at 4.0.16 whose Box table has a column added, one dropped, two
// moved, other defaults and two new indexes, and which has two tables the old one lacks.
#include <deque>
#include <string>
#include <vector>

#include "Dexmig/dexmig_run.h"

namespace dexmig::testing {

std::string OldScript();
std::string NewScript();
// The new layout with a table whose column type closes the definition and drops Box, and the
// text of the prompt that refuses it (without its "Error: " heading).
std::string CraftedTypeScript();
extern const char* const kCraftedTypePrompt;
// Writes both files (replacing what is there) and removes the backup file.
void WriteFixtureFiles(const std::string& old_script = OldScript(),
                       const std::string& new_script = NewScript());
std::string SystemDir();
std::string OldPath();
std::string NewPath();
std::string BackupPath();

// Records what the run shows and answers its prompts from a script (Abort once it is used up).
class ScriptedUi : public Ui {
 public:
  void SetStatus(const std::string& text) override { status.push_back(text); }
  void TraceLine(const std::string& text) override {
    trace.push_back(text);
    if (!close_at.empty() && text == close_at) close_requested = true;
  }
  Answer AbortRetryIgnore(const std::string& text) override {
    prompts.push_back(text);
    if (answers.empty()) return Answer::Abort;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  bool YesNo(const std::string& text) override {
    questions.push_back(text);
    return yes;
  }
  void Information(const std::string& text) override { infos.push_back(text); }
  void ProcessEvents() override {}
  bool CloseRequested() override { return close_requested; }

  bool Traced(const std::string& line) const;

  std::vector<std::string> status, trace, prompts, questions, infos;
  std::deque<Answer> answers;
  bool yes = false;
  std::string close_at;  // the window is closed when this line is traced
  bool close_requested = false;
};

}  // namespace dexmig::testing
