/*
 * Re-forms an address text after a typed character: the edit is applied to the text first, then
 * octets are cut from the front of rest and moved to result one by one, with the caret adjusted
 * wherever an octet was split or capped. Separate functions work out the text the editor delivers
 * and its width.
 */
#include "controls/ip_filter.h"

#include <algorithm>

namespace {

// The octet's value, saturated well above 255 for long digit runs.
int ValueOf(const std::string& octet) {
  int v = 0;
  for (char c : octet) {
    if (c < '0' || c > '9') break;
    // Clamping at every digit keeps v * 10 inside int however long the run is.
    v = std::min(v * 10 + (c - '0'), 100000);
  }
  return v;
}

std::string BeforeDot(const std::string& rest) { return rest.substr(0, rest.find('.')); }

}  // namespace

bool IpFilterTakes(char ch) { return ch == '\b' || ch == '.' || (ch >= '0' && ch <= '9'); }

IpEditState IpFilterChar(const IpEditState& state, char ch) {
  if (!IpFilterTakes(ch)) return state;
  std::string text = state.text;
  const int length = static_cast<int>(text.size());
  int from = std::clamp(std::min(state.selStart, state.selEnd), 0, length);
  int to = std::clamp(std::max(state.selStart, state.selEnd), 0, length);
  if (ch == '\b') {
    // With nothing selected the range grows one character to the left; at position 0 it stays
    // empty and nothing is erased.
    if (from == to && from > 0) --from;
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  } else {
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), 1, ch);
    ++from;
  }
  int caret = from;

  std::string rest = text, result;
  std::string octet = BeforeDot(rest);
  if (octet.size() > 3) {
    // The digits past the third open the next octet: "1234" becomes "123.4", with the caret behind
    // the 4 at 5.
    rest.insert(3, ".");
    octet = octet.substr(0, 3);
    caret = 5;
  }
  if (ValueOf(octet) > 255) {
    octet = "255";
    caret = 3;
  }
  // Octets 2 and 3 alike.
  for (int n = 2; n <= 3 && rest.size() > octet.size(); ++n) {
    const size_t taken = octet.size() + 1;
    result += octet + ".";
    rest.erase(0, std::min(taken, rest.size()));
    octet = BeforeDot(rest);
    if (octet.size() > 3) {
      rest.insert(3, ".");
      octet = octet.substr(0, 3);
      caret = static_cast<int>(result.size()) + 3 + 2;
    }
    if (ValueOf(octet) > 255) {
      octet = "255";
      caret = static_cast<int>(result.size()) + 3;
    }
    if (n == 3 && rest.size() > octet.size()) {
      const size_t taken3 = octet.size() + 1;
      result += octet + ".";
      rest.erase(0, std::min(taken3, rest.size()));
      octet = BeforeDot(rest);
      if (ValueOf(octet) > 255) {
        octet = "255";
        caret = static_cast<int>(result.size()) + 3;
      }
      // Only leading zeros get here, since larger values are already "255": "0012" keeps "012".
      if (octet.size() > 3) {
        octet = octet.substr(octet.size() - 3);
        caret = static_cast<int>(result.size()) + 3;
      }
    }
  }
  result += octet;
  caret = std::clamp(caret, 0, static_cast<int>(result.size()));
  return IpEditState{result, caret, caret};
}

std::string IpFinalText(std::string text) {
  if (text.empty()) return "0.0.0.0";
  while (std::count(text.begin(), text.end(), '.') < 3) text += ".0";
  return text;
}

int WidenedEditorWidth(int textWidth, int clientWidth, int left, int limitRight, int width) {
  const int wanted = textWidth + 5;
  if (wanted <= clientWidth) return width;
  return std::max(width, std::min(wanted, limitRight - left));
}
