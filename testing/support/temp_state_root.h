#pragma once
#include <string>

namespace zudazad::testing {

// The state root (ZUDAZAD_ROOT) that the test process runs under: a fresh temporary
// directory made before the first test and removed after the last one. A death test's child
// that runs the program anew gets one inside the root of its parent.
const std::string& TempStateRoot();

}  // namespace zudazad::testing
