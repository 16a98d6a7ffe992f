// Takes arbitrary files through the version-record reader: the file is read as an ELF file whose
// section ".zudazad_version" holds the record, and the block built of it is asked for the keys
// the provider's start-up report asks for. A file the reader takes must give a block that
// GetFileVersionInfo fills exactly, and every answer of VerQueryValue must lie inside it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/version.h"
#include "testing/support/fuzz_state_root.h"

namespace {

void Expect(bool ok, const char* what) {
  if (!ok) zudazad::testing::FuzzFinding(what);
}

// The file the input is written to, in a folder of this process's own in the temporary folder,
// removed when the process ends.
const std::string& InputFile() {
  static const std::string path = [] {
    const std::string dir = zudazad::testing::MakeFuzzFolder({zudazad::testing::FuzzTempFolder()},
                                                             "fuzz-version-record");
    Expect(!dir.empty(), "cannot make the input directory");
    return dir + "/input.so";
  }();
  return path;
}

// The answer to `key` lies inside the block; a text ends with its zero there.
void CheckAnswer(const std::vector<char>& block, const char* key, bool text) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), key, &value, &length)) return;
  const char* begin = block.data();
  const char* end = begin + block.size();
  const char* p = static_cast<const char*>(value);
  Expect(p >= begin && p < end && length > 0 && length <= static_cast<UINT>(end - p),
         "answer outside the block");
  if (text) Expect(p[length - 1] == '\0', "text without its zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputFile();
  {
    FILE* out = std::fopen(path.c_str(), "wb");
    Expect(out != nullptr, "cannot write the input");
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  DWORD handle = 0;
  const DWORD needed = GetFileVersionInfoSize(path.c_str(), &handle);
  if (needed == 0) return 0;
  std::vector<char> block(needed);
  Expect(!GetFileVersionInfo(path.c_str(), handle, needed - 1, block.data()),
         "a buffer one octet short was filled");
  Expect(GetFileVersionInfo(path.c_str(), handle, needed, block.data()) != FALSE,
         "the size given does not take the block");

  CheckAnswer(block, "\\", false);
  LPVOID fixed = nullptr;
  UINT fixed_length = 0;
  Expect(VerQueryValue(block.data(), "\\", &fixed, &fixed_length) != FALSE, "no fixed part");
  Expect(fixed_length == sizeof(VS_FIXEDFILEINFO), "fixed part of another size");
  Expect(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwSignature == VS_FFI_SIGNATURE,
         "fixed part without its signature");
  CheckAnswer(block, "\\VarFileInfo\\Translation", false);
  LPVOID translation = nullptr;
  UINT translation_length = 0;
  Expect(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &translation,
                       &translation_length) != FALSE,
         "no translation");
  WORD pair[2];
  std::memcpy(pair, translation, sizeof pair);
  char own[64];
  std::snprintf(own, sizeof own, "\\StringFileInfo\\%04x%04x\\", pair[0], pair[1]);
  for (const char* name : {"FileVersion", "ProductVersion", "FileDescription", ""}) {
    CheckAnswer(block, (std::string(own) + name).c_str(), true);
  }
  for (const char* key : {"\\StringFileInfo\\040704B0\\FileVersion",
                          "\\StringFileInfo\\040904B0\\FileVersion", "\\StringFileInfo\\",
                          "\\StringFileInfo\\040904B0", "\\StringFileInfo\\040904B0\\"}) {
    CheckAnswer(block, key, true);
  }
  return 0;
}
