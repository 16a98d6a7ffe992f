// Stands in for an installer: writes its argument vector and current directory, one per line,
// to the file named by FAKE_INSTALLER_RECORD (written aside and renamed, so a reader sees it
// whole).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("FAKE_INSTALLER_RECORD");
  if (record == nullptr) return 2;
  const std::string aside = std::string(record) + ".part";
  {
    std::ofstream out(aside);
    char cwd[4096] = "";
    if (getcwd(cwd, sizeof cwd) == nullptr) return 3;
    out << "cwd=" << cwd << "\n";
    for (int i = 0; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  }
  return std::rename(aside.c_str(), record) == 0 ? 0 : 4;
}
