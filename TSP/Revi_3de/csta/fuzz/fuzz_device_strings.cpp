// Takes arbitrary texts as device strings from the PBX apart: the SFR parts and the MULAP
// connection list of a call slot. Every part that is copied lies within its destination, is
// one token of the text, and is the same when taken in place; the list's entries never exceed
// their 12 characters, and what is added is found and removed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"

namespace {

using namespace revi3de;

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

using Copier = LPSTR (*)(LPSTR, LPCSTR);
using Tester = BOOL (*)(LPCSTR);

void CheckPart(const std::string& text, Tester has, Copier copy) {
  // A destination of exactly the size the parts may need, on the heap, so any write past it
  // shows.
  std::unique_ptr<char[]> destination(new char[kSfrBufferSize]);
  std::strcpy(destination.get(), "?");
  Expect(copy(destination.get(), text.c_str()) == destination.get(), "returns its destination");
  const std::string part = destination.get();
  if (!has(text.c_str())) {
    Expect(part == "?", "a missing part leaves the destination unchanged");
    return;
  }
  if (part == "?") return;  // the part holds no token
  Expect(!part.empty() && part.size() < kSfrBufferSize, "a part is one non-empty token");
  Expect(part.find_first_of("N<!&/%>") == std::string::npos, "a part holds no separator");
  Expect(text.find(part) != std::string::npos, "a part is taken from the text");
  char inPlace[80] = {};
  std::strcpy(inPlace, text.c_str());
  copy(inPlace, inPlace);
  Expect(part == inPlace, "a part taken in place is the same");
}

struct OpenLine {
  OpenLine() {
    dadi32Config.dwNumStations = 1;
    line = std::make_unique<LINE_STRUCTURE>();
    provider.apLine[0] = line.get();
    SetTraceSwitch(false);
  }
  std::unique_ptr<LINE_STRUCTURE> line;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static OpenLine open;
  const std::string text(
      reinterpret_cast<const char*>(data),
      strnlen(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 75)));
  const bool sfr = C3_is_SFR_format(text.c_str()) != 0;
  Expect(sfr == (text.size() >= 2 && text.size() <= 64 && text[0] == 'N'), "the SFR test");
  CheckPart(text, C3_has_SFR_format_DN, C3_strcpy_SFR_format_DN);
  CheckPart(text, C3_has_SFR_format_NM, C3_strcpy_SFR_format_NM);
  CheckPart(text, C3_has_SFR_format_EXT, C3_strcpy_SFR_format_EXT);

  const DWORD slot = size % MAX_CALLS;
  const DWORD added = C3_add_SFR_format_EXT_to_aszMULAPconnectionList(0, slot, text.c_str());
  for (const auto& entry : open.line->aszMULAPconnectionList[slot]) {
    Expect(strnlen(entry, sizeof entry) <= MULAP_ENTRY_CHARS, "an entry holds 12 characters");
  }
  if (added < MAX_MULAP_MEMBERS) {
    Expect(C3_is_SFR_format_EXT_in_aszMULAPconnectionList(0, slot, text.c_str()) != 0,
           "an added part is found");
    Expect(C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(0, slot, text.c_str()) == added,
           "an added part is removed");
  }
  return 0;
}
