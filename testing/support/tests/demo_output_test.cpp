// The demos' output: which lines reach the terminal and which only the log, what tracing shows,
// and how a message reads in one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "testing/pbxsim/block.h"
#include "testing/support/pbx_messages.h"
#include "testing/support/demo_log.h"
#include "testing/support/wire_line.h"

namespace zudazad::testing {
namespace {

// A file that cannot be opened gives an empty string: nothing is inserted from its buffer, and no
// error is raised here.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs one demo's output with the arguments given: steps, a detail, the system's trace and the
// end. The terminal's text and the log's.
struct Shown {
  std::string terminal;
  std::string log;
  std::string path;
};

Shown RunDemo(std::vector<const char*> args) {
  // A program name goes in front, as in main's argv. The vector is a copy, so the caller's
  // arguments stay as they were.
  args.insert(args.begin(), "demo");
  ::testing::internal::CaptureStdout();
  Shown run;
  {
    // The block ends the log's life before the capture is taken and the file is read, so lines
    // written by the destructor count too. Unlike main's argv, this array has no null pointer
    // after its last argument; only the count bounds it.
    DemoLog log("demo", static_cast<int>(args.size()), const_cast<char**>(args.data()));
    EXPECT_EQ("", log.Problem());
    run.path = log.Path();
    log.Step("first step");
    log.Detail("S_to_N: A1 03 02 01 05\n  decoded text");
    // This line goes through the system's debug output and not through `log`. Placed between the
    // two steps, it shows whether both routes end up in one file in the order they were written.
    OutputDebugStringA("Revi_3de: the system's trace\n");
    log.Step("second step");
    log.Finish("done; shown: 2 steps");
  }
  run.terminal = ::testing::internal::GetCapturedStdout();
  run.log = FileText(run.path);
  ::unsetenv("ZUDAZAD_DEBUG_OUTPUT");
  return run;
}

TEST(DemoLog, TheTerminalGetsTheStepsAndTheLogEverythingInOrder) {
  ::unsetenv("ZUDAZAD_TRACE");
  const Shown run = RunDemo({});
  EXPECT_EQ("demo: log " + run.path + "\ndemo: first step\ndemo: second step\n" +
                "demo: done; shown: 2 steps\ndemo: log " + run.path + "\n",
            run.terminal);
  // Steps carry the "demo: " prefix; the detail and the system's trace appear as they were passed,
  // the detail with its line break and indentation.
  EXPECT_EQ("demo: log " + run.path + "\ndemo: first step\nS_to_N: A1 03 02 01 05\n" +
                "  decoded text\nRevi_3de: the system's trace\ndemo: second step\n" +
                "demo: done; shown: 2 steps\ndemo: log " + run.path + "\n",
            run.log);
}

TEST(DemoLog, TracingShowsTheWholeLogOnTheTerminal) {
  struct Case {
    const char* env;  // ZUDAZAD_TRACE, or null for unset
    std::vector<const char*> args;
    bool tracing;
  };
  // A non-empty value other than "0" turns tracing on here ("1" and "yes" do), while "0" and an
  // empty value count as off. The --trace argument works with the variable unset.
  const Case cases[] = {
      {nullptr, {"--trace"}, true},
      {"1", {}, true},
      {"yes", {}, true},
      {"0", {}, false},
      {"", {}, false},
      {nullptr, {"--quiet"}, false},
  };
  for (const Case& c : cases) {
    // The variable is set or removed on every pass, or a case that wants it unset would run with
    // the value of the case before it.
    if (c.env != nullptr) {
      ::setenv("ZUDAZAD_TRACE", c.env, 1);
    } else {
      ::unsetenv("ZUDAZAD_TRACE");
    }
    const Shown run = RunDemo(c.args);
    const std::string which = c.env != nullptr ? c.env : c.args.empty() ? "" : c.args[0];
    // The trace is in the log whether tracing is on or off; the setting decides only about the
    // terminal.
    EXPECT_NE(std::string::npos, run.log.find("Revi_3de: the system's trace")) << which;
    if (c.tracing) {
      // Comparing the whole texts also catches a line that is doubled or out of order on the
      // terminal, which a search for single lines would miss.
      EXPECT_EQ(run.log, run.terminal) << which;
    } else {
      EXPECT_EQ(std::string::npos, run.terminal.find("system's trace")) << which;
      EXPECT_EQ(std::string::npos, run.terminal.find("decoded text")) << which;
    }
  }
  ::unsetenv("ZUDAZAD_TRACE");
}

TEST(DemoLog, EachRunStartsItsLogAfreshAndEndsWithItsPath) {
  ::unsetenv("ZUDAZAD_TRACE");
  // This run leaves "first step" behind in its log. The second log never writes those words, so
  // finding them below would mean that old text survived.
  RunDemo({});
  ::testing::internal::CaptureStdout();
  std::string path;
  {
    // With a count of zero and a null array there is not even a program name to read.
    DemoLog log("demo", 0, nullptr);
    path = log.Path();
    log.Step("only step");
    // No Finish: the demo returned early.
  }
  const std::string terminal = ::testing::internal::GetCapturedStdout();
  ::unsetenv("ZUDAZAD_DEBUG_OUTPUT");
  const std::string text = FileText(path);
  EXPECT_EQ(std::string::npos, text.find("first step"));
  // Without Finish, "demo: stopped" stands where the closing summary would be, and the log's path
  // still comes last.
  EXPECT_EQ("demo: log " + path + "\ndemo: only step\ndemo: stopped\ndemo: log " + path + "\n",
            text);
  // This run writes no detail and no trace, so the two texts agree although tracing is off.
  EXPECT_EQ(text, terminal);
}

using pbxsim::Bytes;

// The text has to be valid hex, since the parsed result is dereferenced without a check.
Bytes Octets(const char* hex) { return *pbxsim::ParseHex(hex); }

// kFromPbx ends in a space and WireLine adds another, hence the two spaces after "PBX" in the
// expected lines.
std::string LineOf(const Bytes& m) { return WireLine(kFromPbx, m.data(), m.size()); }

TEST(WireLine, NamesTheApduTheInvokeIdAndTheOperationOrEvent) {
  struct Case {
    const char* what;
    Bytes message;
    const char* line;
  };
  Bytes aarq(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  const std::string user = "CSTAHOST", password = "secret";
  // Encode runs first, into the full-sized buffer, and returns the length used; resize then cuts
  // the unused rest, so that the expected 54 octets are the message alone.
  aarq.resize(
      CSTA3V6::Aarq(Bytes(user.begin(), user.end()), Bytes(password.begin(), password.end()))
          .Encode(aarq.data(), aarq.size()));
  const Case cases[] = {
      {"association request", aarq, "<- PBX  AARQ association request (54 octets)"},
      {"association response",
       Octets("61 39 A1 07 06 05 2B 0C 00 81 5A A2 03 02 01 00 A3 05 A1 03 02 01 00 88 02 06 80 "
              "AA 11 A2 0F A0 0D A1 0B 04 05 41 50 53 2D 31 04 02 56 33 BE 0B 28 09 A0 07 A0 05 "
              "03 03 00 10 00"),
       "<- PBX  AARE association response (59 octets)"},
      {"abort", Octets("64 06 80 01 00 81 01 01"), "<- PBX  ABRT abort (8 octets)"},
      {"invoke",
       Octets("A1 1A 02 01 03 02 01 0A 30 12 30 05 80 03 31 30 30 30 06 80 04 32 30 30 "
              "31 83 01 00"),
       "<- PBX  invoke 3 makeCall (28 octets)"},
      {"result", Octets("A2 0B 02 01 01 30 06 02 02 00 D3 05 00"),
       "<- PBX  result 1 systemStatus (13 octets)"},
      {"event report",
       Octets("A1 3A 02 01 01 02 01 15 30 32 55 02 00 01 A0 2C AD 2A 6B 0F 30 0D 80 02 00 01 A1 "
              "07 30 05 80 03 31 30 30 63 07 30 05 80 03 31 30 30 62 08 30 06 80 04 32 30 30 31 "
              "4E 01 03 0A 01 16"),
       "<- PBX  invoke 1 event originated (60 octets)"},
      {"invoke whose argument does not decode",
       Octets("A1 0E 02 01 02 02 01 47 30 06 80 04 31 30 30 30"),
       "<- PBX  invoke 2 monitorStart (16 octets, not all of them decode)"},
      {"no CSTA message", Octets("01 02 03"),
       "<- PBX  message that does not decode (3 octets, "
       "not all of them decode)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, LineOf(c.message)) << c.what;
  // The password of the association request never shows.
  EXPECT_EQ(std::string::npos, LineOf(aarq).find(password));
}

// The messages the demo and the tests of the whole link path exchange decode whole.
TEST(WireLine, TheLinkPathsOwnMessagesAllDecode) {
  const struct {
    const Bytes& message;
    const char* line;
  } cases[] = {
      {kSystemStatus, "<- PBX  invoke 1 systemStatus (14 octets)"},
      {kSystemStatusResult, "<- PBX  result 1 systemStatus (13 octets)"},
      {kMonitorStart, "<- PBX  invoke 2 monitorStart (18 octets)"},
      {kMonitorStartResult, "<- PBX  result 2 monitorStart (16 octets)"},
  };
  for (const auto& c : cases) {
    CSTA3V6::CSTAMsg msg;
    // Decoding is checked apart from the line, so that a failure tells a message the codec rejects
    // from one that is only named differently.
    EXPECT_TRUE(CSTA3V6::CSTAMsg::Decode(msg, c.message.data(), c.message.size())) << c.line;
    EXPECT_EQ(c.line, LineOf(c.message));
  }
}

}  // namespace
}  // namespace zudazad::testing
