// Takes arbitrary text through the reader of X authority files. The entries it reads, written
// out again in the file's format, must be the text up to where the reader stopped, and what is
// left there must hold no whole entry; reading the written text again gives the same entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui_display.h"
#include "testing/support/fuzz_state_root.h"

namespace {

void Expect(bool ok, const char* what) {
  if (!ok) zudazad::testing::FuzzFinding(what);
}

std::string Write(const std::vector<ui::XAuthorityEntry>& entries) {
  std::string out;
  const auto u16 = [&](std::size_t value) {
    Expect(value <= 0xFFFF, "a field longer than its length can say");
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
  };
  const auto field = [&](const std::string& value) {
    u16(value.size());
    out += value;
  };
  for (const ui::XAuthorityEntry& e : entries) {
    u16(e.family);
    field(e.address);
    field(e.number);
    field(e.name);
    field(e.data);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<ui::XAuthorityEntry> entries = ui::ReadXAuthority(text);
  const std::string written = Write(entries);
  Expect(written.size() <= text.size() && text.compare(0, written.size(), written) == 0,
         "the entries are not the text they were read from");
  Expect(ui::ReadXAuthority(text.substr(written.size())).empty(),
         "the reader stopped before a whole entry");
  Expect(ui::ReadXAuthority(written) == entries, "the written entries read back otherwise");
  return 0;
}
