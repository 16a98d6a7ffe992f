#pragma once
// The address filter of the grid's IP editor, a pure function of the text, the selection and
// the character typed.
#include <string>

struct IpEditState {
  std::string text;
  int selStart = 0;  // the caret when nothing is selected
  int selEnd = 0;
};

// The characters the filter processes: the digits, "." and Backspace (0x08).
bool IpFilterTakes(char ch);
// Applies ch as the edit control does (replacing the selection, Backspace deleting it or the
// character before the caret), then re-forms the text into at most four octets of up to three
// digits and at most 255; the result has nothing selected. A character the filter does not take
// leaves the state unchanged.
IpEditState IpFilterChar(const IpEditState& state, char ch);
// The text the editor delivers: empty becomes "0.0.0.0", a partial address is padded with ".0".
std::string IpFinalText(std::string text);
// The editor's new width after typing: widened to the text's width plus 5 when that exceeds the
// client width, with the right edge at most at limitRight; never narrower than before.
int WidenedEditorWidth(int textWidth, int clientWidth, int left, int limitRight, int width);
