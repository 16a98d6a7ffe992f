/*
 * Runs a table of argument lists through ArgumentText and then ParseCommandLine, and compares the
 * resulting options with the expected ones.
 */
#include "Dexmig/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(DexmigCommandLine, OptionsByTheFirstLetterOfEachPiece) {
  struct Case {
    std::vector<std::string> args;
    bool usage, autostart, trace;
    const char* version;
  };
  // A piece runs from one "-" to the next, so "-V4.0.20-beta" gives the version "4.0.20" and a
  // piece "beta" that sets nothing. Usage is expected only where "-?" or "-Help" is the whole
  // text: with "-A" after "-?", autostart alone is set.
  const Case cases[] = {
      {{"-?"}, true, false, false, ""},
      {{"-Help"}, true, false, false, ""},
      {{"-help"}, false, false, false, ""},  // the piece "help" begins with "h"
      {{"-?", "-A"}, false, true, false, ""},
      {{"-AT"}, false, true, false, ""},    // only the first letter counts
      {{"-a"}, false, false, false, ""},    // letters are case-sensitive
      {{"-T"}, false, false, true, ""},
      {{"-V4.0.20", "-A"}, false, true, false, "4.0.20 "},  // up to the next "-", blank kept
      {{"-A", "-T", "-V4.0.20"}, false, true, true, "4.0.20"},
      {{"-V"}, false, false, false, ""},
      {{"-V", "4.1"}, false, false, false, " 4.1"},
      {{"-V4.0.20-beta"}, false, false, false, "4.0.20"},
      {{"--", "-", "-X"}, false, false, false, ""},
      {{"A", "-T"}, false, false, false, ""},  // no "-" first: nothing
      {{}, false, false, false, ""},
  };
  for (const Case& c : cases) {
    const std::string text = dexmig::ArgumentText(c.args);
    // The rows share the checks below, so the joined text tells which one failed.
    SCOPED_TRACE(text);
    const dexmig::Options o = dexmig::ParseCommandLine(text);
    EXPECT_EQ(o.usage, c.usage);
    EXPECT_EQ(o.autostart, c.autostart);
    EXPECT_EQ(o.trace, c.trace);
    EXPECT_EQ(o.version, c.version);
  }
}

}  // namespace
