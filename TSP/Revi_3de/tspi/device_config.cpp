// A line's device configuration (its station number and name), the assignment and give-back of
// neutral stations through it, and the configuration block that the configuration UI hands
// over after a save.
//
// The device configuration record travels as the string part of a VARSTRING, in a long form
// (13 octets of number, 41 of name) or a short form (7 and 41); each text ends with a zero
// within its field.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/config_block_check.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/config_change.h"
#include "TSP/Revi_3de/tspi/export_frame.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/event_log.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

constexpr DWORD kVarStringSize = sizeof(VARSTRING);  // 24
constexpr DWORD kLongRecord = 54;
constexpr DWORD kShortRecord = 48;
// Each text field counts its closing zero, so the long form holds numbers of up to 12 characters
// (13 - 1), the short form up to 6 (7 - 1), and both hold names of up to 40.
constexpr DWORD kLongNumberField = 13;
constexpr DWORD kShortNumberField = 7;
constexpr DWORD kNameField = 41;
// Includes the closing zero: 39 octets is the longest class name that is still looked at.
constexpr std::size_t kDeviceClassBuffer = 40;

// These numbers go to frame.Refuse beside the TAPI error. They don't map one to one to causes: 91
// covers a null VARSTRING, one that is too small and a normal-class record of a wrong size.
constexpr DWORD kTraceNoDevice = 500;
constexpr DWORD kTraceClassText = 7;
constexpr DWORD kTraceClass = 8;
constexpr DWORD kTraceNormalSize = 91;
constexpr DWORD kTraceNeutralSize = 92;
constexpr DWORD kTraceGiveBackRecord = 93;

// Rejects the three reserved values that stand in for a device ID. Both lookups ask this first;
// otherwise a table slot holding such a value would match a caller who passes the same one.
bool IsDeviceID(DWORD id) {
  return id != DEVICEID_NONE && id != DEVICEID_PENDING && id != DEVICEID_TEMPORARY;
}

// A line device of the provider: a station's line or a switch's extended-services line.
struct LineTarget {
  // Decides which table index belongs to: a station slot when true, a switch when false. Station
  // arrays must not be read with the index until this has been checked.
  bool station = true;
  DWORD index = 0;
};

// Linear search, first through the station lines, then through the extended-services lines; the
// first match wins. Phone device IDs are not searched, so a phone's ID is not found here even with
// a phone class name.
std::optional<LineTarget> FindLine(DWORD dwDeviceID) {
  if (!IsDeviceID(dwDeviceID)) return std::nullopt;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (provider.adwDeviceIDLine[i] == dwDeviceID) return LineTarget{true, i};
  }
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    if (provider.adwDeviceIDExtServicesLine[s] == dwDeviceID) return LineTarget{false, s};
  }
  return std::nullopt;
}

// kNormal covers the plain line and phone classes, kFree and kAssigned the two states of a neutral
// station. kOther is a readable name that matches none of them; callers refuse it with
// LINEERR_INVALDEVICECLASS, unlike an unreadable name, which gives LINEERR_OPERATIONFAILED.
enum class DeviceClass { kNormal, kFree, kAssigned, kOther };

// The class named by an application, compared case-sensitively; nullopt when it cannot be
// converted into the 40-octet buffer.
std::optional<DeviceClass> ClassOf(LPCWSTR lpszDeviceClass) {
  if (lpszDeviceClass == nullptr) return std::nullopt;
  const std::string name = platform::WideToAnsi(std::u16string_view(lpszDeviceClass));
  // Measured after the conversion, in ANSI octets: 39 pass, 40 would leave no room for the closing
  // zero.
  if (name.size() >= kDeviceClassBuffer) return std::nullopt;
  if (name == "tapi/line" || name == "tapi/phone") return DeviceClass::kNormal;
  if (name == "tapi/line/neutral/free" || name == "tapi/phone/neutral/free") {
    return DeviceClass::kFree;
  }
  if (name == "tapi/line/neutral/assigned" || name == "tapi/phone/neutral/assigned") {
    return DeviceClass::kAssigned;
  }
  return DeviceClass::kOther;
}

// Needs a non-null name, so it may only run after ClassOf has accepted it. The neutral phone
// classes need no test here: the one caller asks for an extended-services line, and Accepts lets
// such a line through only with a plain class.
bool IsPhoneClass(LPCWSTR lpszDeviceClass) {
  return platform::WideToAnsi(std::u16string_view(lpszDeviceClass)) == "tapi/phone";
}

// Tells whether a line may be addressed under the class. The plain class fits every line; the
// neutral classes need a station whose current flags match, so an extended-services line never
// qualifies. kOther always ends in false.
bool Accepts(const LineTarget& target, DeviceClass c) {
  if (c == DeviceClass::kNormal) return true;
  if (!target.station) return false;
  const DWORD flags = provider.adwStationFlags[target.index];
  if (c == DeviceClass::kFree) return (flags & STATIONFLAG_NEUTRAL) != 0;
  if (c == DeviceClass::kAssigned) return (flags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0;
  return false;
}

// Copies up to the first zero or to the end of the field, whichever comes first, so a field
// without its zero is not read past its end.
std::string Text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// Takes the size from the array type, so the target must be a real array and not a pointer. Text
// that is too long is cut: an array of 7 keeps the first 6 characters. The closing zero is always
// written, also for empty text; octets after it keep their old content.
template <std::size_t N>
void CopyText(char (&to)[N], std::string_view from) {
  const std::size_t n = from.size() < N - 1 ? from.size() : N - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// The number and name of a record of either form, each taken within its field (a text without
// its zero ends one octet before the field does).
struct Record {
  std::string number;
  std::string name;
};

// Any size other than 54 is read as the short form, so RecordGiven must have passed first. The
// name starts right behind the number field: at octet 13 in the long form, at octet 7 in the short
// one.
Record ReadRecord(const void* config, DWORD size) {
  const auto* bytes = static_cast<const char*>(config);
  const DWORD numberField = size == kLongRecord ? kLongNumberField : kShortNumberField;
  return {Text(bytes, numberField - 1), Text(bytes + numberField, kNameField - 1)};
}

// The size alone tells the two forms apart, so only exactly 54 or 48 octets are taken.
bool RecordGiven(const void* config, DWORD size) {
  return config != nullptr && (size == kLongRecord || size == kShortRecord);
}

// A free neutral station becomes the station of the record; a new free one is made.
LONG Assign(const ExportFrame& frame, DWORD dwDeviceID, DWORD i, const Record& record) {
  const DWORD thread = GetCurrentThreadId();
  TraceFormatted(
      "\n\nRevi_3de.TSP: TSPI_lineSetDevConfig, GetCurrentThreadId() = %08lxH (%ld), assigning "
      "free neutral line, dwDeviceID = %08lxH (%ld), StationID: \"%s\", StationName: \"%s\"\n\n",
      thread, thread, dwDeviceID, dwDeviceID, record.number.c_str(), record.name.c_str());
  StartupServices& services = GetStartupServices();
  // Both flags change in one assignment and the other flags of the slot stay as they are. From
  // here on Accepts refuses this station as free and takes it as assigned.
  provider.adwStationFlags[i] =
      (provider.adwStationFlags[i] & ~STATIONFLAG_NEUTRAL) | STATIONFLAG_NEUTRAL_ASSIGNED;
  CopyText(dadi32Config.szStationID[i], record.number);
  CopyText(dadi32Config.szStationName[i], record.name);
  // A slot used before carries no former group's number.
  provider.aszGroupCallNumber[i][0] = '\0';
  // Looked up with the number as given, before a group number is replaced by a member's number
  // below.
  provider.adwSwitchID[i] =
      static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(dadi32Config.szStationID[i]));
  // The given number may be that of a group. The group number is then saved first and the slot's
  // station number replaced by a member of that group; in the reverse order the group number would
  // be lost.
  if (fn_pex_GetDerurIDForGroup(dadi32Config.szStationID[i]) != -1) {
    CopyText(provider.aszGroupCallNumber[i], dadi32Config.szStationID[i]);
    CopyText(dadi32Config.szStationID[i],
             services.FindVirtualGroupMember(provider.aszGroupCallNumber[i]));
  }
  // Reports the number from the record, which for a group differs from the member number now in
  // the slot.
  ReportLineEvent(CAT_NEUTRAL_LINE, 4035, provider.adwSwitchID[i],
                  "TSPI_lineSetDevConfig with dwDeviceID = %08lxH (%ld), StationID = \"%s\", "
                  "StationName = \"%s\",",
                  dwDeviceID, dwDeviceID, record.number.c_str(), record.name.c_str());
  LineFactory_Create_Free_Neutral_Line_And_Phone();
  return frame.Done();
}

// An assigned neutral station leaves TAPI; its slot is free at once, or when its last open
// device closes.
LONG GiveBack(const ExportFrame& frame, DWORD dwDeviceID, DWORD i) {
  const std::string number = Text(dadi32Config.szStationID[i], sizeof dadi32Config.szStationID[i]);
  const std::string name =
      Text(dadi32Config.szStationName[i], sizeof dadi32Config.szStationName[i]);
  const DWORD thread = GetCurrentThreadId();
  TraceFormatted(
      "\n\nRevi_3de.TSP: TSPI_lineSetDevConfig, GetCurrentThreadId() = %08lxH (%ld), "
      "de-assigning assigned neutral line, dwDeviceID = %08lxH (%ld), StationID: \"%s\", "
      "StationName: \"%s\"\n\n",
      thread, thread, dwDeviceID, dwDeviceID, number.c_str(), name.c_str());
  ReportLineEvent(CAT_NEUTRAL_LINE, 4036, provider.adwSwitchID[i],
                  "TSPI_lineSetDevConfig LINE_REMOVE / PHONE_REMOVE with dwDeviceID = %08lxH "
                  "(%ld), StationID = \"%s\", StationName = \"%s\",",
                  dwDeviceID, dwDeviceID, number.c_str(), name.c_str());
  const StartupState& state = ProviderStartup();
  // An open phone is marked as removed before its event goes out, and the device itself is
  // withdrawn through the create procedure after that. The line below follows the same order.
  if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
    phone->bRemoved = 1;
    if (phone->lpfnPhoneEventProc != nullptr) {
      phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_REMOVED, 0, 0);
    }
  }
  if (state.lpfnPhoneCreateProc != nullptr) {
    state.lpfnPhoneCreateProc(nullptr, PHONE_REMOVE, provider.adwDeviceIDPhone[i], 0, 0);
  }
  if (LINE_STRUCTURE* line = provider.apLine[i]) {
    line->bStationChanged = 1;
    if (line->lpfnEventProc != nullptr) {
      line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_REMOVED, 0, 0);
    }
  }
  if (state.lpfnLineCreateProc != nullptr) {
    state.lpfnLineCreateProc(nullptr, nullptr, LINE_REMOVE, dwDeviceID, 0, 0);
  }
  // The pointers are read again here instead of reusing the ones from above, so the decision rests
  // on what is open after the callbacks have run. The entry is cleared only when neither a line
  // nor a phone still refers to the slot.
  if (provider.apLine[i] == nullptr && provider.apPhone[i] == nullptr) {
    ClearStationEntry(i);
    provider.aszGroupCallNumber[i][0] = '\0';
  } else {
    // The slot waits for its close and is no assigned station any more: a second give-back
    // would announce the removal again.
    provider.adwStationFlags[i] &= ~STATIONFLAG_NEUTRAL_ASSIGNED;
  }
  return frame.Done();
}

// The station whose line (or phone) device ID is `id`.
std::optional<DWORD> StationOfDevice(const DWORD (&ids)[MAX_STATIONS], DWORD_PTR id) {
  // On 64-bit builds an object ID can be wider than a device ID. Without the range test the cast
  // would drop the upper half and judge a different value.
  if (id > 0xFFFFFFFFu || !IsDeviceID(static_cast<DWORD>(id))) return std::nullopt;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (ids[i] == id) return i;
  }
  return std::nullopt;
}

// Object types 1 and 2: the station takes its name from the block.
void Rename(LPCSTR what, DWORD i, DWORD deviceID, const ZEVO_CFG_t& block) {
  char* name = dadi32Config.szStationName[i];
  const char* fresh = block.szStationName[i];
  // An unchanged name ends here, so applications get no event for a save that did not touch this
  // station.
  if (std::strncmp(name, fresh, sizeof dadi32Config.szStationName[i]) == 0) return;
  // The text in what becomes part of a format string, so it must not contain a percent sign. Its
  // second letter picks the ending: "iLine" gives dwDeviceIDLine, "iPhone" gives dwDeviceIDPhone.
  const std::string format =
      std::string("\n\nRevi_3de.TSP: TSPI_providerGenericDialogData, ") + what +
      " = %08lxH (%ld), dwDeviceID" + (what[1] == 'L' ? "Line" : "Phone") +
      " = %08lxH (%ld), old StationName = \"%s\", new StationName = \"%s\"\n\n";
  const std::string old = Text(name, sizeof dadi32Config.szStationName[i]);
  TraceFormatted(format.c_str(), i, i, deviceID, deviceID, old.c_str(), fresh);
  CopyText(dadi32Config.szStationName[i], fresh);
  // Line and phone of a station share one name, so both open devices are told, whichever of the
  // two object types started the rename. The name is already stored by then, so a handler that
  // asks for the capabilities can find the new one.
  if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
    if (phone->lpfnPhoneEventProc != nullptr) {
      phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_CAPSCHANGE, 0, 0);
    }
  }
  if (LINE_STRUCTURE* line = provider.apLine[i]) {
    if (line->lpfnEventProc != nullptr) {
      line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_CAPSCHANGE, 0, 0);
    }
  }
}

// For trace output only: the 32-bit format fields cannot show the upper half of a 64-bit pointer.
DWORD Low32(const void* p) { return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(p)); }

}  // namespace
}  // namespace revi3de

using namespace revi3de;

extern "C" {

LONG TSPI_lineGetDevConfig(DWORD dwDeviceID, LPVARSTRING lpDeviceConfig, LPCWSTR lpszDeviceClass) {
  ExportFrame frame("TSPI_lineGetDevConfig");
  const std::optional<LineTarget> target = FindLine(dwDeviceID);
  if (!target) return frame.Refuse(LINEERR_OPERATIONFAILED, kTraceNoDevice);
  const std::optional<DeviceClass> deviceClass = ClassOf(lpszDeviceClass);
  if (!deviceClass) return frame.Refuse(LINEERR_OPERATIONFAILED, kTraceClassText, ';');
  // Nothing is written into a structure smaller than its fixed part.
  if (lpDeviceConfig == nullptr) return frame.Refuse(LINEERR_INVALPOINTER, kTraceNormalSize, ';');
  if (lpDeviceConfig->dwTotalSize < kVarStringSize) {
    return frame.Refuse(LINEERR_STRUCTURETOOSMALL, kTraceNormalSize, ';');
  }
  // Set before the remaining checks, so a caller refused further down still finds a valid used
  // size that covers only the fixed part.
  lpDeviceConfig->dwUsedSize = kVarStringSize;
  const DWORD k = target->index;
  // The short form is chosen when the number fits its field with the zero: 6 digits give strnlen 6
  // and the short form, 7 digits give 7 and the long one. Extended-services lines always use the
  // short form.
  const bool shortForm =
      !target->station || strnlen(dadi32Config.szStationID[k], kShortNumberField) < 7;
  if (!Accepts(*target, *deviceClass)) {
    return frame.Refuse(LINEERR_INVALDEVICECLASS, kTraceClass, ';');
  }
  const DWORD recordSize = shortForm ? kShortRecord : kLongRecord;
  // 24 + 48 = 72 octets for the short form, 24 + 54 = 78 for the long one. It is stored before the
  // size test, so a caller with 72 octets and a 7-digit number is refused but learns that 78 are
  // needed.
  lpDeviceConfig->dwNeededSize = kVarStringSize + recordSize;
  if (lpDeviceConfig->dwTotalSize < lpDeviceConfig->dwNeededSize) {
    return frame.Refuse(LINEERR_STRUCTURETOOSMALL,
                        *deviceClass == DeviceClass::kNormal ? kTraceNormalSize : kTraceNeutralSize,
                        ';');
  }
  char* record = reinterpret_cast<char*>(lpDeviceConfig) + kVarStringSize;
  // Supplies the closing zeros, as the two copies below bring none, and keeps old content of the
  // caller's buffer out of the unused octets.
  std::memset(record, 0, recordSize);
  const DWORD numberField = shortForm ? kShortNumberField : kLongNumberField;
  std::string number;
  std::string name;
  if (target->station) {
    number = Text(dadi32Config.szStationID[k], numberField - 1);
    name = Text(dadi32Config.szStationName[k], kNameField - 1);
  } else {
    number = std::to_string(k);
    // Each of these names is exactly 40 characters long and so fills the 41-octet field up to its
    // zero; a longer text would run past the record.
    name = IsPhoneClass(lpszDeviceClass) ? "Derur CTI TAPI 3P Extended Service Phone"
                                         : "Derur CTI TAPI 3P Extended Services Line";
  }
  std::memcpy(record, number.data(), number.size());
  std::memcpy(record + numberField, name.data(), name.size());
  lpDeviceConfig->dwUsedSize = lpDeviceConfig->dwNeededSize;
  lpDeviceConfig->dwStringFormat = STRINGFORMAT_BINARY;
  lpDeviceConfig->dwStringSize = recordSize;
  // Counted from the start of the VARSTRING, so the record begins directly behind the fixed part.
  lpDeviceConfig->dwStringOffset = kVarStringSize;
  return frame.Done();
}

LONG TSPI_lineSetDevConfig(DWORD dwDeviceID, LPVOID const lpDeviceConfig, DWORD dwSize,
                           LPCWSTR lpszDeviceClass) {
  ExportFrame frame("TSPI_lineSetDevConfig");
  const std::optional<LineTarget> target = FindLine(dwDeviceID);
  if (!target) return frame.Refuse(LINEERR_OPERATIONFAILED, kTraceNoDevice);
  const std::optional<DeviceClass> deviceClass = ClassOf(lpszDeviceClass);
  if (!deviceClass) return frame.Refuse(LINEERR_OPERATIONFAILED, kTraceClassText, ';');
  // For an extended-services line this is a switch index. Assign and GiveBack use it as a station
  // slot, which holds because Accepts has refused such lines before either is called.
  const DWORD i = target->index;
  switch (*deviceClass) {
    case DeviceClass::kNormal: {
      if (!RecordGiven(lpDeviceConfig, dwSize)) {
        return frame.Refuse(LINEERR_INVALPARAM, kTraceNormalSize, ';');
      }
      // For the plain class the record is only checked for its size and traced; the station's
      // number and name stay unchanged. An extended-services line gets success without a trace.
      if (target->station) {
        const Record record = ReadRecord(lpDeviceConfig, dwSize);
        const DWORD thread = GetCurrentThreadId();
        TraceFormatted(
            "\n\nRevi_3de.TSP: TSPI_lineSetDevConfig, GetCurrentThreadId() = %08lxH (%ld), "
            "re-assigning normal line, dwDeviceID = %08lxH (%ld), StationID: \"%s\", "
            "StationName: \"%s\"\n\n",
            thread, thread, dwDeviceID, dwDeviceID, record.number.c_str(), record.name.c_str());
      }
      return frame.Done();
    }
    case DeviceClass::kFree:
      // The class is tested before the record, so a station that is not free is reported as a
      // wrong class even when the record is malformed too.
      if (!Accepts(*target, DeviceClass::kFree)) {
        return frame.Refuse(LINEERR_INVALDEVICECLASS, kTraceClass, ';');
      }
      if (!RecordGiven(lpDeviceConfig, dwSize)) {
        return frame.Refuse(LINEERR_INVALPARAM, kTraceNeutralSize, ';');
      }
      return Assign(frame, dwDeviceID, i, ReadRecord(lpDeviceConfig, dwSize));
    case DeviceClass::kAssigned:
      if (!Accepts(*target, DeviceClass::kAssigned)) {
        return frame.Refuse(LINEERR_INVALDEVICECLASS, kTraceClass, ';');
      }
      // Giving back is expressed by the absence of a record: a null pointer and size 0 are both
      // required, and a valid record is refused as well.
      if (lpDeviceConfig != nullptr || dwSize != 0) {
        return frame.Refuse(LINEERR_INVALPARAM, kTraceGiveBackRecord, ';');
      }
      return GiveBack(frame, dwDeviceID, i);
    case DeviceClass::kOther:
      break;
  }
  return frame.Refuse(LINEERR_INVALDEVICECLASS, kTraceClass, ';');
}

LONG TSPI_providerGenericDialogData(DWORD_PTR dwObjectID, DWORD dwObjectType, LPVOID lpParams,
                                    DWORD dwSize) {
  ExportFrame frame("TSPI_providerGenericDialogData");
  const DWORD thread = GetCurrentThreadId();
  TraceFormatted(
      "\n\nRevi_3de.TSP: TSPI_providerGenericDialogData, GetCurrentThreadId() = %08lxH (%ld), "
      "dwObjectID = %08lxH, dwObjectType = %08lxH, lpParams = %08lxH, dwSize = %08lxH\n\n",
      thread, thread, static_cast<DWORD>(dwObjectID), dwObjectType, Low32(lpParams), dwSize);
  // The exact size is required because the copy below reads sizeof(ZEVO_CFG_t) octets from the
  // caller's memory.
  if (dwSize != sizeof(ZEVO_CFG_t)) {
    TraceFormatted(
        "\n\nRevi_3de.TSP: TSPI_providerGenericDialogData, LINEERR_INVALPARAM, "
        "sizeof(DADI32Config) = %08lxH is not equal to dwSize = %08lxH\n\n",
        static_cast<DWORD>(sizeof(ZEVO_CFG_t)), dwSize);
    return frame.Refuse(LINEERR_INVALPARAM, 0);
  }
  // The block comes from outside the provider: it is checked whole before anything of it is
  // applied, and taken as a copy of its own.
  std::string fault = "no block";
  std::unique_ptr<ZEVO_CFG_t> block;
  if (lpParams != nullptr) {
    block = std::make_unique<ZEVO_CFG_t>();
    std::memcpy(block.get(), lpParams, sizeof(ZEVO_CFG_t));
  }
  // A null lpParams leaves the block empty and keeps the preset text "no block" as the reason;
  // otherwise the check fills in the fault that is traced.
  if (block == nullptr || !CheckConfigBlock(*block, &fault)) {
    TraceFormatted(
        "\n\nRevi_3de.TSP: TSPI_providerGenericDialogData, LINEERR_INVALPARAM, the configuration "
        "block is not applied: %s\n\n",
        fault.c_str());
    return frame.Refuse(LINEERR_INVALPARAM, 1);
  }
  // Before the provider is initialised a valid block is acknowledged with success and nothing of
  // it is applied.
  if (!ProviderStartup().bInitialised) return frame.Done();
  if (dwObjectType == TUISPIDLL_OBJECT_LINEID) {
    // An ID that belongs to no station skips the rename without an error; the settings below are
    // still applied.
    if (const auto i = StationOfDevice(provider.adwDeviceIDLine, dwObjectID)) {
      Rename("iLine", *i, provider.adwDeviceIDLine[*i], *block);
    }
  } else if (dwObjectType == TUISPIDLL_OBJECT_PHONEID) {
    if (const auto i = StationOfDevice(provider.adwDeviceIDPhone, dwObjectID)) {
      Rename("iPhone", *i, provider.adwDeviceIDPhone[*i], *block);
    }
  } else if (dwObjectType == TUISPIDLL_OBJECT_PROVIDERID) {
    // Only the provider object compares all stations. The two parts are called separately here,
    // since a line or phone object needs the second part without the first, and the block has
    // already been checked.
    EvaluateChangedConfiguration_Station_Part(block.get(), kChangeFromUI);
  }
  // Runs for every object type, including ones not named above, so a save from a single line's
  // dialog also brings the provider-wide settings into effect.
  EvaluateChangedConfiguration_NonStation_Part(block.get(), kChangeFromUI);
  return frame.Done();
}

}  // extern "C"
