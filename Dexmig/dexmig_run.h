#pragma once
// The update run of the database update tool, without its windows: the start-up with the
// backup and the two connections, the version check, the rebuild of each table, the version
// write and the error prompts. The windows (or a test) give it the Ui below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dexmig/command_line.h"
#include "Dexmig/version_check.h"

class CDatabase;

namespace dexmig {

enum class Answer { Abort, Retry, Ignore };

// What the run needs of its windows.
class Ui {
 public:
  virtual ~Ui() = default;
  // The status label of the main window.
  virtual void SetStatus(const std::string& text) = 0;
  // One line of the trace; the windows repaint.
  virtual void TraceLine(const std::string& text) = 0;
  // A box with the critical-stop icon, the caption "Error" and Abort, Retry and Ignore.
  virtual Answer AbortRetryIgnore(const std::string& text) = 0;
  // A question box with Yes and No, caption "Dexmig"; true for Yes.
  virtual bool YesNo(const std::string& text) = 0;
  // An information box, caption "Dexmig".
  virtual void Information(const std::string& text) = 0;
  // Processes pending window messages.
  virtual void ProcessEvents() = 0;
  // Whether the user closed the main window meanwhile.
  virtual bool CloseRequested() = 0;
};

// Abort on a prompt, or the main window closed during a run: the tool ends at once. The table
// being rebuilt has been rolled back by then.
struct AbortRequested {};

// One failure as the prompts show it.
struct Failure {
  int32_t number = 0;
  std::string description;
  std::string source;
};

// The tool's exit status: what became of the update, for an installer that runs it.
enum ExitStatus : int {
  kExitDone = 0,         // the database has the newer layout: rebuilt, replaced, or already so
  kExitAborted = 1,      // Abort on a prompt, or the main window closed during a run
  kExitIgnored = 2,      // the run went on past a failed step answered Ignore
  kExitNotReplaced = 3,  // the database cannot be updated and was not replaced
  kExitNotRun = 4,       // no update ran (the main window closed before Start)
};

inline constexpr const char* kDatabaseFile = "DaruduDaveru.mdb";
inline constexpr const char* kBackupFile = "DaruduDaveru.bak";
inline constexpr const char* kUpdateFile = "DaruduDaveru_Update.mdb";

class Run {
 public:
  // system_dir: the system directory, with or without the closing "/".
  Run(Ui& ui, Options options, std::string system_dir);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  const Options& options() const { return options_; }

  // Start-up steps from the search of the system directory to the second connection, each
  // under the start-up prompt. False when the backup failed: nothing is connected then.
  // Raises AbortRequested.
  bool StartUp();
  // The update run under its prompt. Raises AbortRequested.
  void UpdateDatabase();
  // Closes both connections (a transaction still open rolls back).
  void Release();
  // What became of the update so far (ExitStatus).
  int Status() const;

  // Copies one file over another, owner-only and atomically, under its own prompt; the error
  // number, 0 on success (or on Ignore).
  uint16_t CopyDatabaseFile(const std::string& source, const std::string& destination);
  VersionResult CheckDatabaseVersion();
  // Rebuilds one table of the existing database from the new database's definition, in one
  // transaction, under its own prompt.
  void UpdateTable(const std::string& name);
  // Writes the version row; an empty version becomes the new database's or a dated text.
  void SetDatabaseVersion(std::string& version);

  CDatabase& old_db() { return *old_; }
  CDatabase& new_db() { return *new_; }
  std::string PathOf(const char* file) const { return dir_ + file; }

 private:
  void Trace(const std::string& text);
  void Report(const std::string& text);
  void Connect(CDatabase& db, const std::string& path);
  // Runs step until it succeeds (Retry repeats it); false on Ignore; AbortRequested on Abort.
  template <typename Step>
  bool Prompted(bool with_source, const char* source, Step step);
  Answer Ask(const Failure& f, bool with_source);
  // Shows the Abort, Retry and Ignore box and notes the answer for the exit status.
  Answer Prompt(const std::string& text);
  void RebuildOnce(const std::string& name);

  Ui& ui_;
  Options options_;
  std::string dir_;
  std::unique_ptr<CDatabase> old_;
  std::unique_ptr<CDatabase> new_;
  bool ran_ = false;           // an update run began
  bool aborted_ = false;       // Abort answered, or the window closed during a run
  bool ignored_ = false;       // a failed step answered Ignore
  bool not_replaced_ = false;  // could not be updated, and not replaced
};

}  // namespace dexmig
