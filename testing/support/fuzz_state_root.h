#pragma once
// The folders of a fuzz target's process: its state root, and a private folder for the files an
// input is written to. Each is made once with mkdtemp (in memory or in the temporary folder) and
// removed with everything in it however the process ends: at a normal exit (after the last seed
// of a replay, when libFuzzer's time or run limit is reached), before a finding of the target
// aborts, when a sanitizer reports a finding, and when libFuzzer ends the process on a crash, a
// time-out, running out of memory or a leak (the fuzz targets link with -Wl,--wrap=_Exit, the
// call all of these end in). Only a process killed outright (SIGKILL) leaves them behind.
#include <initializer_list>
#include <string>

namespace zudazad::testing {

// The temporary folder: TMPDIR, or /tmp.
std::string FuzzTempFolder();

// Makes "<folder>/<name>-XXXXXX" (mode 0700) in the first of `folders` that takes it and has it
// removed when the process ends. Empty when no folder takes it.
std::string MakeFuzzFolder(std::initializer_list<std::string> folders, const std::string& name);

// Has a folder the process made itself removed as MakeFuzzFolder's are (the state root of a
// test process). False when the process keeps as many as it can already.
bool RemoveWhenProcessEnds(const std::string& folder);

// A folder of MakeFuzzFolder made once for the process, that ZUDAZAD_ROOT then names. False
// when no folder takes it.
bool UseFuzzStateRoot(std::initializer_list<std::string> folders, const std::string& name);

// Removes every folder the process made; safe in a signal handler (system calls only).
void RemoveFuzzFolders();

// A finding of the target: says what was found (and in which input, when one was named),
// removes the folders and aborts.
[[noreturn]] void FuzzFinding(const char* what);

// Names the input that runs now (a seed of a replay), for a finding to name; nullptr for none.
void NameFuzzInput(const char* name);

}  // namespace zudazad::testing
