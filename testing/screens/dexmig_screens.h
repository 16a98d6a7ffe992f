#pragma once
// The windows and boxes of the database update tool, for the screens program.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zudazad::testing {

// Calls save(window, name) for each: the main window in its first state and after a run, the
// trace window with a run's lines, the usage box, the two prompts, the replacement question
// and the information box.
void DrawDexmig(const std::function<void(QWidget*, const std::string&)>& save);

}  // namespace zudazad::testing
