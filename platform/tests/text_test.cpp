#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

struct AnsiCase {
  std::string ansi;
  std::u16string wide;
};

TEST(Text, AnsiAndWideConvertBothWays) {
  const AnsiCase cases[] = {
      {"", u""},
      {"CSTA-Link", u"CSTA-Link"},
      {"\x80", u"\u20AC"},                      // euro sign
      {"\x8A\x9A\x9F", u"\u0160\u0161\u0178"},  // S caron, s caron, Y diaeresis
      {"\x93quoted\x94", u"\u201Cquoted\u201D"},
      {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined bytes
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::AnsiToWide(c.ansi), c.wide);
    EXPECT_EQ(platform::WideToAnsi(c.wide), c.ansi);
  }
}

TEST(Text, WideTextOutsideTheCodePageBecomesQuestionMarks) {
  EXPECT_EQ(platform::WideToAnsi(u"\u0100x\u4E2D"), "?x?");
  EXPECT_EQ(platform::WideToAnsi(u"\U0001F600"), "?");                 // one character, two units
  EXPECT_EQ(platform::WideToAnsi(std::u16string(1, u'\xD800')), "?");  // lone surrogate
}

TEST(Text, Utf8RoundTripsAndRepairsMalformedInput) {
  const std::u16string wide = u"A\u00E9\u20AC\U0001F600";
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(platform::WideToUtf8(wide), utf8);
  EXPECT_EQ(platform::Utf8ToWide(utf8), wide);
  EXPECT_EQ(platform::Utf8ToWide("a\xFF"
                                 "b"),
            u"a\uFFFDb");
  EXPECT_EQ(platform::Utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(platform::Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(platform::AnsiToUtf8("\x80 5"), "\xE2\x82\xAC 5");
  EXPECT_EQ(platform::Utf8ToAnsi("\xE2\x82\xAC 5"), "\x80 5");
}

TEST(Text, FoldCaseIgnoresCaseOfEveryWindows1252Letter) {
  EXPECT_EQ(platform::FoldCase(u"Software\\Zudazad\u00C4"), u"software\\zudazad\u00E4");
  EXPECT_EQ(platform::FoldCase(u"\u00D7\u00DF"), u"\u00D7\u00DF");  // sign and sharp s stay
  // Every upper-case byte of the code page folds like its lower-case partner, and only the
  // pairs do: no two other bytes fold alike.
  for (int a = 0; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a));
      const std::string y(1, static_cast<char>(b));
      const bool pair = (a >= 'A' && a <= 'Z' && b == a + 32) ||
                        (a >= 0xC0 && a <= 0xDE && a != 0xD7 && b == a + 32) ||
                        (a == 0x8A && b == 0x9A) || (a == 0x8C && b == 0x9C) ||
                        (a == 0x8E && b == 0x9E) || (a == 0x9F && b == 0xFF);
      EXPECT_EQ(platform::FoldCase(platform::AnsiToWide(x)) ==
                    platform::FoldCase(platform::AnsiToWide(y)),
                pair)
          << std::hex << a << " " << b;
    }
  }
}

}  // namespace
