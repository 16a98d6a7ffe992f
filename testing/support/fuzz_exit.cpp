// Linked into every libFuzzer target, with -Wl,--wrap=_Exit: libFuzzer ends the process with
// _Exit on a crash, a time-out, out of memory and a leak (after it has saved the input), and the
// process's folders go first.
#include "testing/support/fuzz_state_root.h"

extern "C" [[noreturn]] void __real__Exit(int status);

extern "C" [[noreturn]] void __wrap__Exit(int status) {
  zudazad::testing::RemoveFuzzFolders();
  __real__Exit(status);
}
