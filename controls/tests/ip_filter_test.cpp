#include "controls/ip_filter.h"

#include <gtest/gtest.h>

namespace {

// Types keys one after the other into an empty editor with the caret at the end each time
// (unless the sequence moves it with '<', which steps the caret one to the left).
IpEditState Type(const std::string& keys, IpEditState state = {}) {
  for (char k : keys) {
    if (k == '<') {
      state.selStart = state.selEnd = std::max(0, state.selStart - 1);
      continue;
    }
    state = IpFilterChar(state, k);
  }
  return state;
}

TEST(IpFilter, KeystrokeSequencesGiveTextAndCaret) {
  struct Case {
    const char* keys;
    const char* text;
    int caret;
  };
  const Case cases[] = {
      {"1921", "192.1", 5},
      {"300", "255", 3},
      {"192.168.0.10", "192.168.0.10", 12},
      {"1.2.3.4.", "1.2.3.4", 7},         // a fourth dot is dropped
      {"1.2.3.0045", "1.2.3.045", 9},     // a fourth octet keeps its last three digits
      {"1.2.3.999", "1.2.3.255", 9},
      {"1.3000", "1.255.0", 7},          // 300 becomes 255, the next digit starts octet 3
      {"1..2", "1..2", 4},               // empty octets stay for the sink to judge
      {"1a-b 2", "12", 2},               // letters, '-' and blanks are ignored
      {"12\b3", "13", 2},                // Backspace works
      {"1.2.700", "1.2.255", 7},
      {"10.1<<\b", "1.1", 1},            // Backspace inside the first octet
  };
  for (const Case& c : cases) {
    const IpEditState s = Type(c.keys);
    EXPECT_EQ(s.text, c.text) << c.keys;
    EXPECT_EQ(s.selStart, c.caret) << c.keys;
    EXPECT_EQ(s.selEnd, s.selStart) << c.keys;
  }
}

TEST(IpFilter, TypingReplacesTheSelection) {
  IpEditState s{"192.168.0.10", 4, 7};
  s = IpFilterChar(s, '2');
  EXPECT_EQ(s.text, "192.2.0.10");
  EXPECT_EQ(s.selStart, 5);
  s = IpFilterChar(IpEditState{"10.0.0.1", 0, 8}, '\b');
  EXPECT_EQ(s.text, "");
  EXPECT_EQ(IpFilterChar(IpEditState{"10", 2, 2}, 'x').text, "10");
}

TEST(IpFilter, TheDeliveredTextIsAlwaysAFullAddress) {
  EXPECT_EQ(IpFinalText(""), "0.0.0.0");
  EXPECT_EQ(IpFinalText("10"), "10.0.0.0");
  EXPECT_EQ(IpFinalText("10.1"), "10.1.0.0");
  EXPECT_EQ(IpFinalText("1.2.3.4"), "1.2.3.4");
}

TEST(EditorWidth, GrowsToTheTextUpToTheGridsEdgeAndNeverShrinks) {
  EXPECT_EQ(WidenedEditorWidth(50, 80, 10, 400, 84), 84);    // fits
  EXPECT_EQ(WidenedEditorWidth(100, 80, 10, 400, 84), 105);  // text + 5
  EXPECT_EQ(WidenedEditorWidth(500, 80, 10, 400, 84), 390);  // right edge at the grid's
  EXPECT_EQ(WidenedEditorWidth(500, 80, 350, 400, 84), 84);  // never narrower than before
}

}  // namespace
