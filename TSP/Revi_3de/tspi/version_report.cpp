/*
 * Collects version texts from three kinds of source and sends them to two places. DumpVersionInfo
 * reads the version records of the companion files, asks the codec library for its own version and
 * adds two built-in constants, passing each text through Report to the trace and the event log.
 * WriteVersionsToRegistry takes no file versions: it stores the codec text and the two constants.
 * The two functions share no state and can run in either order.
 */
#include "TSP/Revi_3de/tspi/version_report.h"

#include <cstring>
#include <vector>

#include "Asn1/asn1_file.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/registry.h"
#include "platform/version.h"

namespace revi3de {
namespace {

// The eight hexadecimal digits name the language and code page of the string block. A file whose
// record lacks that block counts as having no version, so each table row must carry the key that
// matches its file.
constexpr const char* kGerman = "\\StringFileInfo\\040704B0\\FileVersion";
constexpr const char* kEnglish = "\\StringFileInfo\\040904B0\\FileVersion";

// The FileVersion text of a file's version record in the given language block; empty when the
// file is missing or has no such record.
std::string FileVersion(const char* file, const char* key) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(file, &handle);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfo(file, handle, size, block.data())) return {};
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), key, &value, &length) || value == nullptr || length == 0) {
    return {};
  }
  // The value points into block, so the text is copied out before block is freed. The length
  // counts the terminator: "1.2.3" comes with length 6, and strnlen cuts it to 5 characters.
  return std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
}

void Report(const char* item, DWORD eventId, const std::string& version) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "\nRevi_3de.TSP: %20s Version: %s", item, version.c_str());
  DebugTrace(text);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_VERSION, eventId,
                 version.c_str(), 0, nullptr);
}

}  // namespace

std::string GetAsn1ModuleVersion() {
  char version[24] = {};
  char date[64] = {};
  char time[64] = {};
  CSTA3V6::GetLibraryVersion(version, date, time);
  // The last byte is forced to zero, so the returned text has at most 23 characters. The date and
  // time are requested because the call takes all three buffers, then dropped.
  version[sizeof version - 1] = '\0';
  return version;
}

void DumpVersionInfo() {
  struct FileRow {
    const char* file;
    const char* key;
    DWORD eventId;
  };
  // The files are split into two tables so that the codec's event 4018, which comes from a call
  // and not from a file, falls between 4016 and 4020.
  static constexpr FileRow kFirstFiles[] = {
      {"Revi_3de.tsp", kGerman, 4011},
      {"Vad3orIR.dll", kGerman, 4012},
      {kAsn1ServerFile, kEnglish, 4013},
      {"Zaduru3.dll", kGerman, 4015},
      {"ReveroV.dll", kGerman, 4016},
  };
  static constexpr FileRow kLastFiles[] = {
      {"Vuziro3.dll", kGerman, 4020},
      {"Vizazu3Service.exe", kGerman, 4027},
      {"Zeve30_ZA.exe", kGerman, 4028},
  };
  for (const FileRow& row : kFirstFiles) {
    const std::string version = FileVersion(row.file, row.key);
    if (!version.empty()) Report(row.file, row.eventId, version);
  }
  Report("CSTA3.LIB", 4018, GetAsn1ModuleVersion());
  for (const FileRow& row : kLastFiles) {
    const std::string version = FileVersion(row.file, row.key);
    if (!version.empty()) Report(row.file, row.eventId, version);
  }
  Report("ConfigurationClass", 4039, kConfigurationClassVersion);
  Report("DaruduDaveru.mdb", 4040, kConfigurationDatabaseVersion);
  DebugTrace("\n\n");
}

bool WriteVersionsToRegistry() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     &disposition) != ERROR_SUCCESS) {
    return false;
  }
  const std::string codec = GetAsn1ModuleVersion();
  const std::pair<const char*, std::string> values[] = {
      {"CSTA3.LIB", codec},
      {"ConfigurationClass", kConfigurationClassVersion},
      {"DaruduDaveru.mdb", kConfigurationDatabaseVersion},
  };
  bool all = true;
  for (const auto& [name, text] : values) {
    // The size passed for REG_SZ includes the terminator, so "4.0.043" is written as 8 bytes. A
    // failed value clears the result but does not stop the loop, so the remaining values are still
    // tried and the key is closed afterwards.
    all &= RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return all;
}

}  // namespace revi3de
