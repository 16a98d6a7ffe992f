#pragma once
#include <string>

namespace zudazad::testing {

// The state root (ZUDAZAD_ROOT) that the test process runs under: a fresh temporary
// directory made before the first test and removed after the last one.
const std::string& TempStateRoot();

}  // namespace zudazad::testing
