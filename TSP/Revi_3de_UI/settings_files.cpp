// The configuration file and the line file of the settings facade.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/text_files.h"
#include "platform/debug_output.h"

namespace revi3de_ui {
namespace {

constexpr const char* kConfigHeader = "Derur CTI TAPI 3P configuration file";
constexpr const char* kConfigWarning =
    "The file is checksum protected; don't alter file contents directly: always use the "
    "UserInterface";
// One header, 23 common lines, 3 current lines, then DerurMille, checksum and warning make 30. The
// older layout lacks the 3 and has 27, or 29 with the two lines of the registry variant, so it
// stays below the limit in both cases.
constexpr int kCurrentLayoutLines = 30;  // a shorter file has the older layout
constexpr int kMaxImportStations = 5000;

// The values a configuration file carries.
struct ConfigValues {
  DWORD System = 0;
  DWORD Port = 0;
  CString USBSaddr;
  CString CAPI2032_DLL;
  DWORD CAPIcontroller = 0;
  DWORD BaudRate = 0;
  DWORD IPaddress00 = 0;
  DWORD IPport00 = 0;
  DWORD PassWordLength = 0;
  CString PassWord;
  CString AMHOSTpassword;
  DWORD CheckInterval = 0;
  DWORD CheckTimeOut = 0;
  DWORD Garbage = 0;
  DWORD EstablishCSTA = 0;
  DWORD MaxInvokeTimeOut = 0;
  DWORD TransmissionInterval = 0;
  DWORD Zuvovo = 0;
  CString TrunkLow;
  CString TrunkHigh;
  CString MOH_RCA_Low;
  CString MOH_RCA_High;
  DWORD RCAByIndex = 0;
  DWORD ListenerPort = 0;
  CString CSTAUser;
  DWORD Trace = 0;
  CString LineCallNumber;  // registry-only variant
  CString LineName;        // registry-only variant
  DWORD DerurMille = 0;
};

// One value line of the file.
struct ConfigLine {
  // Exactly one of the two member pointers is set, and the code that reads or writes a line
  // branches on this one being null. The order of the tables below is the order of the lines in
  // the file.
  DWORD ConfigValues::*number;  // else a text
  CString ConfigValues::*text;
  // Whether the value enters the checksum. Changing it for a line of the common or registry-only
  // table makes files already exported fail their import.
  bool summed;
};
#define REVI3DE_NUMBER(field, summed) \
  { &ConfigValues::field, nullptr, summed }
#define REVI3DE_TEXT(field, summed) \
  { nullptr, &ConfigValues::field, summed }

// Lines 2 to 24, in both layouts.
constexpr ConfigLine kCommonLines[] = {
    REVI3DE_NUMBER(System, true),
    REVI3DE_NUMBER(Port, true),
    REVI3DE_TEXT(USBSaddr, true),
    REVI3DE_TEXT(CAPI2032_DLL, false),
    REVI3DE_NUMBER(CAPIcontroller, true),
    REVI3DE_NUMBER(BaudRate, true),
    REVI3DE_NUMBER(IPaddress00, true),
    REVI3DE_NUMBER(IPport00, true),
    REVI3DE_NUMBER(PassWordLength, true),
    REVI3DE_TEXT(PassWord, false),
    REVI3DE_TEXT(AMHOSTpassword, true),
    REVI3DE_NUMBER(CheckInterval, true),
    REVI3DE_NUMBER(CheckTimeOut, true),
    REVI3DE_NUMBER(Garbage, true),
    REVI3DE_NUMBER(EstablishCSTA, true),
    REVI3DE_NUMBER(MaxInvokeTimeOut, true),
    REVI3DE_NUMBER(TransmissionInterval, true),
    REVI3DE_NUMBER(Zuvovo, true),
    REVI3DE_TEXT(TrunkLow, true),
    REVI3DE_TEXT(TrunkHigh, true),
    REVI3DE_TEXT(MOH_RCA_Low, true),
    REVI3DE_TEXT(MOH_RCA_High, true),
    REVI3DE_NUMBER(RCAByIndex, true),
};
// Lines 25 to 27 of the current layout.
constexpr ConfigLine kCurrentLines[] = {
    REVI3DE_NUMBER(ListenerPort, false),
    REVI3DE_TEXT(CSTAUser, false),
    REVI3DE_NUMBER(Trace, false),
};
// The single line of the registry-only variant.
constexpr ConfigLine kSingleLineLines[] = {
    REVI3DE_TEXT(LineCallNumber, true),
    REVI3DE_TEXT(LineName, true),
};
#undef REVI3DE_NUMBER
#undef REVI3DE_TEXT

// Builds the line order that export, import and checksum share, so the three can't drift apart.
// The pointers lead into the constant tables and stay valid after the return.
std::vector<const ConfigLine*> ValueLines(bool oldLayout, bool registryVariant) {
  std::vector<const ConfigLine*> lines;
  for (const ConfigLine& l : kCommonLines) lines.push_back(&l);
  if (!oldLayout) {
    for (const ConfigLine& l : kCurrentLines) lines.push_back(&l);
  }
  if (registryVariant) {
    for (const ConfigLine& l : kSingleLineLines) lines.push_back(&l);
  }
  return lines;
}

// Sums the old layout's lines in either case, so ListenerPort, CSTAUser and Trace never count, and
// neither does DerurMille, which is in no table. Text lines add the number Strtoul32 reads from
// them. The sum wraps at 32 bits: 0xFFFFFFFF plus 2 gives 1.
DWORD Checksum(const ConfigValues& values, bool registryVariant) {
  DWORD sum = 0;
  for (const ConfigLine* line : ValueLines(true, registryVariant)) {
    if (!line->summed) continue;
    sum += line->number != nullptr ? values.*(line->number) : Strtoul32(values.*(line->text));
  }
  return sum;
}

// Takes a copy of the values, so the lines and the checksum of an export come from the same state.
// The sync port and the two single-line texts live in the store itself, not in its settings.
ConfigValues FromStore(const revi3de::CZevoReg& store) {
  const revi3de::ZevoSettings& s = store.m_settings;
  ConfigValues v;
  v.System = s.System;
  v.Port = s.Port;
  v.USBSaddr = s.USBSaddr;
  v.CAPI2032_DLL = s.CAPI2032_DLL;
  v.CAPIcontroller = s.CAPIcontroller;
  v.BaudRate = s.BaudRate;
  v.IPaddress00 = s.IPaddress00;
  v.IPport00 = s.IPport00;
  v.PassWordLength = s.PassWordLength;
  v.PassWord = s.PassWord;
  v.AMHOSTpassword = s.AMHOSTpassword;
  v.CheckInterval = s.CheckInterval;
  v.CheckTimeOut = s.CheckTimeOut;
  v.Garbage = s.Garbage;
  v.EstablishCSTA = s.EstablishCSTA;
  v.MaxInvokeTimeOut = s.MaxInvokeTimeOut;
  v.TransmissionInterval = s.TransmissionInterval;
  v.Zuvovo = s.Zuvovo;
  v.TrunkLow = s.TrunkLow;
  v.TrunkHigh = s.TrunkHigh;
  v.MOH_RCA_Low = s.MOH_RCA_Low;
  v.MOH_RCA_High = s.MOH_RCA_High;
  v.RCAByIndex = s.RCAByIndex;
  v.ListenerPort = static_cast<DWORD>(store.m_iTSPSyncPort);
  v.CSTAUser = s.CSTAUser;
  v.Trace = s.Trace;
  v.LineCallNumber = store.m_sOLMStationID;
  v.LineName = store.m_sOLMStationName;
  v.DerurMille = s.DerurMille;
  return v;
}

void ToStore(const ConfigValues& v, bool registryVariant, revi3de::CZevoReg& store) {
  revi3de::ZevoSettings& s = store.m_settings;
  s.DerurMille = v.DerurMille;
  s.System = v.System;
  s.Port = v.Port;
  s.USBSaddr = v.USBSaddr;
  s.CAPI2032_DLL = v.CAPI2032_DLL;
  s.CAPIcontroller = v.CAPIcontroller;
  s.BaudRate = v.BaudRate;
  s.IPaddress00 = v.IPaddress00;
  s.IPport00 = v.IPport00;
  s.PassWordLength = v.PassWordLength;
  s.PassWord = v.PassWord;
  s.AMHOSTpassword = v.AMHOSTpassword;
  s.CheckInterval = v.CheckInterval;
  s.CheckTimeOut = v.CheckTimeOut;
  s.Garbage = v.Garbage;
  s.EstablishCSTA = v.EstablishCSTA;
  s.MaxInvokeTimeOut = v.MaxInvokeTimeOut;
  s.TransmissionInterval = v.TransmissionInterval;
  s.Zuvovo = v.Zuvovo;
  s.TrunkLow = v.TrunkLow;
  s.TrunkHigh = v.TrunkHigh;
  s.MOH_RCA_Low = v.MOH_RCA_Low;
  s.MOH_RCA_High = v.MOH_RCA_High;
  s.RCAByIndex = v.RCAByIndex;
  s.CSTAUser = v.CSTAUser;
  store.m_iTSPSyncPort = static_cast<int>(v.ListenerPort);
  s.Trace = v.Trace;
  // Without the registry variant the file has no lines for these two, and v holds empty texts that
  // would wipe the store's own.
  if (registryVariant) {
    store.m_sOLMStationID = v.LineCallNumber;
    store.m_sOLMStationName = v.LineName;
  }
}

// A line without its last character (the line break, where there is one).
CString WithoutLastCharacter(const std::string& line) {
  // The test for an empty line keeps size() - 1 from wrapping around.
  return CString(line.substr(0, line.empty() ? 0 : line.size() - 1));
}

}  // namespace

// Writes the current layout only, in the order ImportConfigLines reads it: header, value lines,
// DerurMille, checksum, warning. A change here needs the same change there.
int CSettings::ExportConfig(LPCSTR path) {
  const bool registryVariant = CGenFuncs::IsRegistryVariant();
  const ConfigValues v = FromStore(*m_pStore);
  std::string text;
  auto put = [&text](const std::string& line) { text += line + "\r\n"; };
  put(kConfigHeader);
  for (const ConfigLine* line : ValueLines(false, registryVariant)) {
    if (line->number != nullptr) {
      put(std::to_string(v.*(line->number)));
    } else if (line->text == &ConfigValues::PassWord) {
      // At most 12 characters of this text reach the file. The checksum does not cover PassWord,
      // so the cut can't make it differ on import.
      put(v.PassWord.substr(0, 12));
    } else {
      put(v.*(line->text));
    }
  }
  put(std::to_string(v.DerurMille));
  put(std::to_string(Checksum(v, registryVariant)));
  put(kConfigWarning);
  // The file carries the passwords: only its owner may read it.
  return WriteOwnerOnlyFile(path, text) ? 1 : kFileNotOpened;
}

int CSettings::ImportConfig(LPCSTR path) { return ImportConfigLines(path, false); }

int CSettings::ImportConfigShort(LPCSTR path) { return ImportConfigLines(path, true); }

// Fills a local ConfigValues and hands it to the store only after every check has passed, which is
// why each early return leaves the store as it was.
int CSettings::ImportConfigLines(LPCSTR path, bool oldLayout) {
  std::vector<std::string> lines;
  if (!ReadTextPieces(path, lines)) return kFileNotOpened;
  const int count = static_cast<int>(lines.size());
  // A file under 30 lines is read again from the start as the older layout. The oldLayout test
  // ends this after one step, since the second call never gets here again.
  if (!oldLayout && count < kCurrentLayoutLines) return ImportConfigShort(path);

  const bool registryVariant = CGenFuncs::IsRegistryVariant();
  size_t next = 0;
  // Yields nothing once the lines run out, so a file that stops early ends in kFormatError at
  // whichever read comes up short.
  auto read = [&]() -> std::optional<std::string> {
    if (next >= lines.size()) return std::nullopt;
    return lines[next++];
  };
  auto header = read();
  if (!header || WithoutLastCharacter(*header) != kConfigHeader) return kFormatError;
  ConfigValues v;
  for (const ConfigLine* line : ValueLines(oldLayout, registryVariant)) {
    auto text = read();
    if (!text) return kFormatError;
    if (line->number != nullptr) {
      v.*(line->number) = Strtoul32(*text);
    } else {
      v.*(line->text) = WithoutLastCharacter(*text);
    }
  }
  // Only the low byte counts, and it is cut before the checksum is computed: a line of 264 enters
  // the sum as 8.
  v.PassWordLength &= 0xFF;
  auto derurMille = read();
  if (!derurMille) return kFormatError;
  v.DerurMille = Strtoul32(*derurMille);
  auto checksum = read();
  if (!checksum || Strtoul32(*checksum) != Checksum(v, registryVariant)) return kFormatError;
  auto warning = read();
  if (!warning || WithoutLastCharacter(*warning) != kConfigWarning) return kFormatError;
  // Anything after the warning line makes the file invalid.
  if (read()) return kFormatError;

  if (registryVariant || count <= 26) v.DerurMille = 0;
  // The older layout has no lines for these three, so importing such a file resets the store's
  // user, port and trace instead of keeping them.
  if (oldLayout) {
    v.CSTAUser.Empty();
    v.ListenerPort = 0;
    v.Trace = 0;
  }
  ToStore(v, registryVariant, *m_pStore);
  OutputDebugString("Revi_3de_UI: bConfigChanged, importConfig\n");
  return 1;
}

int CSettings::ExportLines(LPCSTR path, char separator, ILineRows& rows) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return kFileNotOpened;
  const int last = m_pStore->m_settings.NumStations;
  int visited = 0;
  // Visits rows 0 to NumStations inclusive. The loop header counts, so rows skipped with "---" are
  // included in the result: with 3 stations it returns 4.
  for (int i = 0; i <= last; ++i, ++visited) {
    const CString number = rows.GetRowCallNumber(i);
    if (number == "---") continue;
    // The flags are written as a signed decimal, so a value with the top bit set appears negative.
    std::fprintf(file, "%s%c%s%c%d\r\n", number.c_str(), separator, rows.GetRowName(i).c_str(),
                 separator, static_cast<int>(rows.GetRowFlags(i)));
  }
  std::fclose(file);
  return visited;
}

int CSettings::ImportLines(LPCSTR path, char separator, int& line,
                           const std::function<void()>& beforeAppend) {
  std::vector<std::string> pieces;
  if (!ReadTextPieces(path, pieces)) return kFileNotOpened;
  // Set only after the file was read; when it can't be opened, the caller's line keeps its old
  // value.
  line = 0;
  const LineFileResult read = ParseLineFile(pieces, separator, kMaxImportStations);
  // A failedLine of 0 means that the whole file passed. Until then neither the callback nor the
  // store has been touched.
  if (read.failedLine != 0) {
    line = read.failedLine;
    return kFormatError;
  }
  // Calling an empty std::function would throw, and the default argument is an empty one.
  if (beforeAppend) beforeAppend();
  // New station objects of the store's list, on either store: the registry store would write
  // its registry values at once through SetStation.
  for (const LineFileStation& s : read.stations) {
    // The pointer goes to the store's list through AddStation and is not deleted here.
    auto* station = new revi3de::CStation;
    station->StationID = s.callNumber;
    station->StationName = s.name;
    station->dwFlag = s.flags;
    station->bModified = TRUE;
    m_pStore->AddStation(station);
  }
  return read.taken;
}

}  // namespace revi3de_ui
