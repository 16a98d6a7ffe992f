#include "TSP/Revi_3de/diagnostics/checked_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

template <class... Args>
concept Formats = requires(LPSTR out, Args... args) {
  wsprintf_PS(out, "", args...);
};

// A list outside the family, or an argument of another kind, does not compile.
static_assert(Formats<>);
static_assert(Formats<DWORD>);
static_assert(Formats<LPCSTR, DWORD>);
static_assert(Formats<LPCWSTR>);
static_assert(!Formats<int>);  // int is not DWORD
static_assert(!Formats<long>);
static_assert(!Formats<double>);
static_assert(!Formats<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>);  // 7 DWORDs: no member
static_assert(!Formats<void*>);
static_assert(!Formats<LPCWSTR, LPCWSTR>);

std::string Fmt(auto... args) {
  char out[kFormatMaxChars + 1];
  const int n = wsprintf_PS(out, args...);
  EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
  return out;
}

TEST(CheckedFormat, FormatsLikeWsprintfWhenTheCountFits) {
  EXPECT_EQ(Fmt("no conversions"), "no conversions");
  EXPECT_EQ(Fmt("%d", DWORD{42}), "42");
  EXPECT_EQ(Fmt("%d", DWORD{0xFFFFFFFF}), "-1");
  EXPECT_EQ(Fmt("%u", DWORD{0xFFFFFFFF}), "4294967295");
  EXPECT_EQ(Fmt("Vuziro3.dll: %08lxH", DWORD{0xAB12}), "Vuziro3.dll: 0000ab12H");
  EXPECT_EQ(Fmt("%lX", DWORD{0xBEEF}), "BEEF");
  EXPECT_EQ(Fmt("[%s]", "text"), "[text]");
  EXPECT_EQ(Fmt("[%-6s]", "ab"), "[ab    ]");
  EXPECT_EQ(Fmt("%ls", u"wide \u00e9"), "wide \xe9");
  EXPECT_EQ(Fmt("%s=%d", "n", DWORD{7}), "n=7");
  EXPECT_EQ(Fmt("%d %d %d %d %d %d %s %s", DWORD{1}, DWORD{2}, DWORD{3}, DWORD{4}, DWORD{5},
                DWORD{6}, "a", "b"),
            "1 2 3 4 5 6 a b");
  // A kind that does not fit its conversion shows as the argument's own value.
  EXPECT_EQ(Fmt("%s", DWORD{5}), "5");
  EXPECT_EQ(Fmt("%d", "x"), "x");
}

TEST(CheckedFormat, OutputIsCutAt1023Characters) {
  const std::string longText(5000, 'y');
  EXPECT_EQ(Fmt("%s", longText.c_str()), std::string(kFormatMaxChars, 'y'));
}

TEST(CheckedFormat, ACountThatDiffersGivesAnEmptyTextTheEventAndTheTrace) {
  struct Case {
    const char* format;
    std::string (*call)(char*, const char*);
    const char* errorText;
  };
  const Case cases[] = {
      // One decimal conversion and an escaped percent sign: three %-signs for one argument.
      {"%d%%", [](char* o, const char* f) { return std::to_string(wsprintf_PS(o, f, DWORD{1})); },
       "\n\nRevi_3de: ERROR, wsprintf_PS(LPTSTR, LPCTSTR, DWORD)\n"},
      {"50%", [](char* o, const char* f) { return std::to_string(wsprintf_PS(o, f)); },
       "\n\nRevi_3de: ERROR, wsprintf_PS(LPTSTR, LPCTSTR)\n"},
      {"%s",
       [](char* o, const char* f) { return std::to_string(wsprintf_PS(o, f, "a", DWORD{2})); },
       "\n\nRevi_3de: ERROR, wsprintf_PS(LPTSTR, LPCTSTR, LPCTSTR, DWORD)\n"},
  };
  for (const Case& c : cases) {
    platform::EventLogCapture events;
    platform::DebugOutputCapture debug;
    char out[kFormatMaxChars + 1] = "stale";
    SetLastError(0);
    EXPECT_EQ(c.call(out, c.format), "0") << c.format;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_STREQ(out, "");
    const auto records = events.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, "Revi_3de.TSP");
    EXPECT_EQ(records[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(records[0].category, 22);
    EXPECT_EQ(records[0].category_text, "wsprintf");
    EXPECT_EQ(records[0].id, 1026u);
    EXPECT_EQ(records[0].text,
              std::string("wsprintf: additional argument list count doesn't match with "
                          "FormatString: ") +
                  c.format);
    EXPECT_EQ(debug.Joined(), std::string(c.errorText) + "FormatString: \"" + c.format + "\"\n");
  }
}

TEST(CheckedFormat, WithTheTraceSwitchOffOnlyTheEventIsWritten) {
  SetTraceSwitch(false);
  platform::EventLogCapture events;
  platform::DebugOutputCapture debug;
  char out[kFormatMaxChars + 1];
  EXPECT_EQ(wsprintf_PS(out, "%d %d", DWORD{1}), 0);
  SetTraceSwitch(true);
  EXPECT_EQ(events.Records().size(), 1u);
  EXPECT_TRUE(debug.Texts().empty());
}

// A trace text is made only while the trace is on; with it off a faulty format still writes its
// event, and nothing reaches the debugger output.
TEST(CheckedFormat, ATraceTextIsMadeOnlyWithTheTraceOn) {
  const struct {
    bool on;
    const char* format;
    const char* written;
    std::size_t events;
  } cases[] = {
      {true, "line %lu\n", "line 7\n", 0},
      {false, "line %lu\n", nullptr, 0},
      {false, "line %lu %lu\n", nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    SetTraceSwitch(c.on);
    platform::EventLogCapture events;
    platform::DebugOutputCapture debug;
    DebugTraceFormatted(c.format, DWORD{7});
    SetTraceSwitch(true);
    EXPECT_EQ(events.Records().size(), c.events);
    if (c.events == 1) {
      EXPECT_EQ(events.Records()[0].id, 1026u);
    }
    if (c.written != nullptr) {
      EXPECT_EQ(debug.Joined(), c.written);
    } else {
      EXPECT_TRUE(debug.Texts().empty());
    }
  }
}

TEST(CheckedFormat, TheLongestMemberSpellsItsListOut) {
  EXPECT_EQ(MemberErrorText("DDDDDDDDDDSDDDDDDIIIIIIDDDDSSSSSSSII"),
            "\n\nRevi_3de: ERROR, wsprintf_PS(LPTSTR, LPCTSTR, DWORD, DWORD, DWORD, DWORD, DWORD, "
            "DWORD, DWORD, DWORD, DWORD, DWORD, LPCTSTR, DWORD, DWORD, DWORD, DWORD, DWORD, "
            "DWORD, int, int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, LPCTSTR, LPCTSTR, "
            "LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, int, int)\n");
  EXPECT_EQ(MemberErrorText("SDDS"), "");  // not a member
}

TEST(CheckedFormat, CountCharInTextCountsEveryOccurrence) {
  EXPECT_EQ(CountCharInText("%d%%x%", '%'), 4);
  EXPECT_EQ(CountCharInText("", '%'), 0);
  EXPECT_EQ(CountCharInText(nullptr, '%'), 0);
}

}  // namespace
}  // namespace revi3de
