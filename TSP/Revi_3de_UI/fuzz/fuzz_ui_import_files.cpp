// The configuration file and the line file as the UI imports them, over any bytes. The first
// byte chooses the importer (bit 0) and the line file's separator (the rest); the other bytes
// are the file. A configuration file taken is taken again after it is written back; a line file
// refused leaves the stations as they were.
#include <cstdint>
#include <cstdio>
#include <string>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "testing/support/fuzz_state_root.h"

namespace {

[[noreturn]] void Finding(const char* what) { zudazad::testing::FuzzFinding(what); }

// The store the importers write to keeps its registry under the state root: the process makes
// one of its own (never the machine's) and removes it when it ends.
void UseOwnRoot() {
  if (!zudazad::testing::UseFuzzStateRoot({zudazad::testing::FuzzTempFolder()},
                                          "fuzz-ui-import-files")) {
    Finding("cannot make the state root");
  }
}

// The files the importers read lie in a folder of the process's own in the temporary folder,
// removed when the process ends.
const std::string& PathOf(const char* what) {
  static const std::string folder = [] {
    std::string dir = zudazad::testing::MakeFuzzFolder({zudazad::testing::FuzzTempFolder()},
                                                       "fuzz-ui-import-files-input");
    if (dir.empty()) Finding("cannot make the input folder");
    return dir;
  }();
  static const std::string config = folder + "/config.txt";
  static const std::string lines = folder + "/lines.txt";
  return what[0] == 'c' ? config : lines;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Finding("cannot write the input file");
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseOwnRoot();
  if (size == 0) return 0;
  static const char kSeparators[] = {' ', '\t', ';', '|', '$', '%'};
  const uint8_t selector = data[0];
  revi3de::CZevoReg store;
  revi3de_ui::CSettings settings(&store);
  if ((selector & 1) == 0) {
    const std::string& path = PathOf("config");
    Write(path, data + 1, size - 1);
    const int result = settings.ImportConfig(path.c_str());
    if (result != 1 && result != -2) Finding("a configuration file is taken or refused");
    if (result == 1) {
      if (settings.ExportConfig(path.c_str()) != 1) Finding("a configuration taken is written");
      if (settings.ImportConfig(path.c_str()) != 1) {
        Finding("a configuration written back is taken again");
      }
    }
    std::remove(path.c_str());
  } else {
    const std::string& path = PathOf("lines");
    Write(path, data + 1, size - 1);
    store.SetStation(-1, "900", "Kept", 0);
    const int before = store.m_settings.NumStations;
    int line = 0;
    const char separator = kSeparators[(selector >> 1) % sizeof kSeparators];
    const int result = settings.ImportLines(path.c_str(), separator, line);
    if (result == -2) {
      if (line < 1 || store.m_settings.NumStations != before) {
        Finding("a line file refused names its line and leaves the stations as they were");
      }
    } else if (result < 0 || store.m_settings.NumStations > before + 5000) {
      Finding("a line file taken adds at most its lines");
    }
    std::remove(path.c_str());
  }
  return 0;
}
