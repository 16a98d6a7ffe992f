// The TSPI exports that describe a line to TAPI: its device and address capabilities, its device
// IDs by device class, its address IDs, its icon and its media detection. Station lines and the
// extended-services lines of the switches are described; every value but the texts, the address,
// the permanent line ID, the call treatments and the device-specific record is fixed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/line_info.h"
#include "TSP/Revi_3de/tspi/line_info_parts.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/text.h"

namespace revi3de {

namespace {

constexpr DWORD kNoSwitch = 0xFFFFFFFF;
// Width of a name field with its terminator, so a name keeps at most 25 characters and longer ones
// are cut.
constexpr DWORD kTreatmentNameField = 26;
// Bytes one treatment takes in the list: a 12-byte entry of three DWORDs plus its 26-byte name
// field, 38 in all.
constexpr DWORD kTreatmentEntrySize = sizeof(LINECALLTREATMENTENTRY) + kTreatmentNameField;
// Longest class name TSPI_lineGetID compares, terminator counted: 39 characters pass, 40 are
// refused.
constexpr std::size_t kDeviceClassMax = 40;

bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }

// A line device: a station's line, or the extended-services line of a switch.
struct Device {
  // Tells which tables index belongs to. A switch index must never reach the station tables, so
  // callers test this first.
  bool extServices = false;
  DWORD index = 0;  // station index or switch index
};

// Turns a TAPI device ID into a station or switch index by scanning the stations first, then the
// switches. On false, *device is left as it was.
bool FindDevice(DWORD dwDeviceID, Device* device) {
  // Refused before the scan, as a table slot holding this value would otherwise match as if it
  // were a device.
  if (dwDeviceID == DEVICEID_NONE) return false;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (provider.adwDeviceIDLine[i] == dwDeviceID) {
      *device = {false, i};
      return true;
    }
  }
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    if (provider.adwDeviceIDExtServicesLine[s] == dwDeviceID) {
      *device = {true, s};
      return true;
    }
  }
  return false;
}

bool FreeNeutral(DWORD iLine) {
  return (provider.adwStationFlags[iLine] & STATIONFLAG_NEUTRAL) != 0;
}

// The station's switch is unknown in a multi-node system (the free neutral station has none).
bool SwitchMissing(DWORD iLine) {
  // The order matters: outside multi-node systems the answer is false without a look at the
  // switch, and a free neutral station is passed before its switch is asked for. A switch index at
  // or past NumberOfSwitches() counts as unknown.
  return MultiNode() && !FreeNeutral(iLine) && SwitchOfStation(iLine) >= NumberOfSwitches();
}

// One-line mode is tested first and overrides dwSystem. A system number not listed gives an empty
// text, not an error.
std::string SwitchInfo() {
  if (IsOneLineMode()) {
    return "Vuzize Duo / Vuzize Cento / Vuzize Mille / Vuzize Verudod EE / Rezuzeze Dozudez";
  }
  switch (dadi32Config.dwSystem) {
    case 1:
      return "Derur Alto";
    case 2:
      return "Vuzize Cento / Vuzize Mille / Vuzize Verudod EE / Rezuzeze Dozudez";
    case 3:
    case 5:
      return "Vuzize Multi (Multi node)";
    case 4:
      return "Derur Bravo";
    default:
      return "";
  }
}

constexpr char kProviderInfo[] = "Vuzize TAPI 410/460 V2.0 TAPI 2.2 Service Provider";

// The device classes, each with its terminator, the list ended by one more.
std::u16string DeviceClasses(const Device& device) {
  // Each terminator is appended as a character of its own, because a zero inside a literal would
  // end the text there. A station with neither neutral flag gets 10 + 11 + 1 = 22 characters, 44
  // bytes.
  std::u16string list = u"tapi/line";
  list += u'\0';
  list += u"tapi/phone";
  list += u'\0';
  if (!device.extServices) {
    const DWORD flags = provider.adwStationFlags[device.index];
    // The two flags are tested apart, so a station with both lists both pairs. TSPI_lineGetID
    // accepts these names under the same flags; a class added here has to be added there too.
    if ((flags & STATIONFLAG_NEUTRAL) != 0) {
      list += u"tapi/line/neutral/free";
      list += u'\0';
      list += u"tapi/phone/neutral/free";
      list += u'\0';
    }
    if ((flags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0) {
      list += u"tapi/line/neutral/assigned";
      list += u'\0';
      list += u"tapi/phone/neutral/assigned";
      list += u'\0';
    }
  }
  list += u'\0';
  return list;
}

template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  // Text longer than the field is cut. strncpy writes no terminator when it fills its count, so
  // the last byte is set by hand.
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

// The device-specific record of a line (multi-node systems, not the free neutral station);
// false when the store has none.
bool DevSpecific(const Device& device, _CAPS_DEVSPECIFIC* record) {
  // The whole record is later copied to the caller byte by byte, so it is cleared first and
  // nothing left unset carries stack contents.
  std::memset(record, 0, sizeof *record);
  if (device.extServices) {
    const DWORD n = device.index;
    // Checked before node_id is indexed; only configured switches have an entry to describe.
    if (n >= NumberOfSwitches()) return false;
    const ZEVO_NODE_ID_t& node = dadi32Config.node_id[n];
    record->dwDeviceRef = n;
    record->nVNodeID = node.nVNodeID;
    CopyField(record->szName, node.szBoxName);
    // The highest byte comes first: 0x01020304 prints its fields as 1, 2, 3, 4.
    std::snprintf(record->szIP, sizeof record->szIP, "%u.%u.%u.%u", (node.dwIPAddress >> 24) & 0xFF,
                  (node.dwIPAddress >> 16) & 0xFF, (node.dwIPAddress >> 8) & 0xFF,
                  node.dwIPAddress & 0xFF);
    CopyField(record->szCountryCode, node.szCountryCode);
    CopyField(record->szLocalAreaCode, node.szLocalAreaCode);
    CopyField(record->szPBXNumber, node.szPBXNumber);
    CopyField(record->szCurrencyType, node.szCurrencyType);
    record->bLCRFlag = node.bLCRFlag;
    return true;
  }
  const DWORD i = device.index;
  StartupServices& services = GetStartupServices();
  // An assigned neutral station, or one whose stored number lies outside the station range, is
  // looked up by its station ID text. The others are looked up by number, where the cast to int
  // picks the other overload.
  const bool byNumber = (provider.adwStationFlags[i] & STATIONFLAG_NEUTRAL_ASSIGNED) != 0 ||
                        provider.anStn[i] >= MAX_STATIONS;
  const bool found =
      byNumber ? services.GetDevSpecificStruct(dadi32Config.szStationID[i], record)
               : services.GetDevSpecificStruct(static_cast<int>(provider.anStn[i]), record);
  if (!found) return false;
  // Set after the lookup, so that the reference is the station's switch index whatever the lookup
  // put in the record.
  record->dwDeviceRef = SwitchOfStation(i);
  return true;
}

bool WantsDevSpecific(const Device& device) {
  // extServices is tested before FreeNeutral, which would otherwise read the station flags with a
  // switch index.
  return MultiNode() && (device.extServices || !FreeNeutral(device.index));
}

// The station's address: its group number when that is a group, else its number.
std::string StationAddress(DWORD iLine) {
  const char* group = provider.aszGroupCallNumber[iLine];
  // The group lookup answers -1 for a number that is no group.
  if (fn_pex_GetDerurIDForGroup(group) != -1) {
    return group;
  }
  return dadi32Config.szStationID[iLine];
}

// The address capability flags of a station: a group, an ACD group or a trunk is told by the
// configuration in the multi-node systems, by what the switch reported of the open line else.
DWORD AddressCapFlags(DWORD iLine) {
  // The base every station has; the tests below only add bits to it.
  DWORD flags = 0x420460;
  const char* number = dadi32Config.szStationID[iLine];
  if (MultiNode()) {
    // The ACD test comes first, so a station that is both an ACD group and a plain group gets the
    // route point flag as well. The trunk test stands apart and can add its flag to either.
    if (fn_pex_GetDerurIDForACDGrp(number) != -1) {
      flags |= LINEADDRCAPFLAGS_QUEUE | LINEADDRCAPFLAGS_ROUTEPOINT;
    } else if (fn_pex_GetDerurIDForGroup(provider.aszGroupCallNumber[iLine]) != -1) {
      flags |= LINEADDRCAPFLAGS_QUEUE;
    }
    if (fn_pex_GetDerurIDForTrunk(number, 0, 0) != -1) {
      flags |= LINEADDRCAPFLAGS_NOINTERNALCALLS;
    }
    return flags;
  }
  // Without an open line there is nothing reported to go by and the base flags are returned, so
  // the answer for a station can change once its line is opened.
  const LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line != nullptr) {
    if (line->bGroupDevice != 0) flags |= LINEADDRCAPFLAGS_QUEUE | LINEADDRCAPFLAGS_ROUTEPOINT;
    if (line->bTrunkDevice != 0) flags |= LINEADDRCAPFLAGS_NOINTERNALCALLS;
  }
  return flags;
}

}  // namespace

// Lists the station's call treatments, music first, then the announcements from the first source
// that applies: the configured range, the announcement records in multi-node systems, the by-index
// names, or a single entry "0". The list stops at limit while *count goes on to the full number,
// so a caller sees that entries were left out when *count exceeds the list's size.
std::vector<CallTreatment> CallTreatmentsOf(DWORD iLine, std::uint64_t limit,
                                            std::uint64_t* count) {
  std::vector<CallTreatment> list;
  // Drops whatever is past the limit without a sign, so each source has to raise *count itself.
  const auto add = [&](DWORD id, std::string name) {
    if (list.size() < limit) list.push_back({id, std::move(name)});
  };
  add(LINECALLTREATMENT_MUSIC, "int. MOH");
  *count = 1;
  const RcaRange range = ConfiguredRcaRange();
  // A free neutral station has no switch to play announcements, so music stays its only treatment,
  // even with a configured range.
  if (MultiNode() && FreeNeutral(iLine)) return list;
  if (range.both) {
    *count += range.count;
    // Also ends at the limit, so a very wide range costs no more than the caller has room for.
    // With low 100 and count 3 the names are "100", "101" and "102", the IDs run from the base up
    // by one, and *count is 4 with the music.
    for (std::uint64_t j = 0; j < range.count && list.size() < limit; ++j) {
      add(kTreatmentAnnouncementBase + static_cast<DWORD>(j),
          std::to_string(range.low + static_cast<std::int64_t>(j)));
    }
    return list;
  }
  if (MultiNode()) {
    StartupServices& services = GetStartupServices();
    const int records = services.GetNumAnnoucements();
    const DWORD sw = SwitchOfStation(iLine);
    // node_id is read only for a switch index inside the table; otherwise -1 is the node to
    // compare with.
    const int node = sw < MAX_SWITCHES ? dadi32Config.node_id[sw].nVNodeID : -1;
    for (int a = 0; a < records; ++a) {
      ANNOUCEMENT record{};
      if (!services.GetAnnoucement(a, &record)) continue;
      // Only records of the station's own node with a call number and a usable index are taken. A
      // negative index would give an ID below the announcement base.
      if (record.nVNodeID != node || record.szCallNumber[0] == '\0' || record.iIndex < 0) continue;
      ++*count;
      // The ID follows the record's own index, not its place in the list, so IDs can have gaps but
      // do not shift when other records are skipped.
      add(kTreatmentAnnouncementBase + static_cast<DWORD>(record.iIndex), record.szCallNumber);
    }
    return list;
  }
  if (dadi32Config.dwRCAByIndex != 0) {
    *count += kRcaByIndexCount;
    for (DWORD j = 1; j <= kRcaByIndexCount; ++j) {
      // Names count from 1 and IDs from the base: "RcaIdx1" has the base itself, "RcaIdx2" the
      // base plus 1.
      add(kTreatmentAnnouncementBase + j - 1, "RcaIdx" + std::to_string(j));
    }
    return list;
  }
  *count += 1;
  add(kTreatmentAnnouncementBase, "0");
  return list;
}

}  // namespace revi3de

using namespace revi3de;  // NOLINT: the exports below are TAPI's global names

namespace {

// Writes the call treatment list of a station behind the used part: the entries, then each name
// in its own field. Written only when the whole list fits; always counted.
void PutCallTreatments(VarParts& parts, LINEADDRESSCAPS* caps, DWORD iLine) {
  std::uint64_t count = 0;
  // At most as many entries as the caller's buffer could hold are ever made.
  const std::uint64_t room = caps->dwTotalSize / kTreatmentEntrySize + 1;
  // With a 1000-byte buffer, room is 1000 / 38 + 1 = 27, one more than could fit. A list cut at
  // that limit is therefore one that would not have fitted anyway.
  const std::vector<CallTreatment> list = CallTreatmentsOf(iLine, room, &count);
  // Kept in 64 bits, as a wide range times 38 could wrap a DWORD and then seem to fit.
  const std::uint64_t size = count * kTreatmentEntrySize;
  // Counted before the test below, so the caller learns the size to come back with even when
  // nothing is written.
  parts.Need(size);
  // The first test keeps the loop from reading past a list that was cut. Once the size fits a
  // buffer measured in a DWORD, the casts below lose nothing.
  if (count > list.size() || !parts.Fits(size)) return;
  const DWORD n = static_cast<DWORD>(count);
  const DWORD offset = parts.Take(n * kTreatmentEntrySize);
  auto* entries = reinterpret_cast<LINECALLTREATMENTENTRY*>(parts.At(offset));
  // All entries come first, then all name fields. With 3 entries the names start 36 bytes after
  // offset, then at 62 and 88, and the list ends at 114.
  const DWORD names = offset + n * static_cast<DWORD>(sizeof(LINECALLTREATMENTENTRY));
  for (DWORD j = 0; j < n; ++j) {
    const DWORD at = names + j * kTreatmentNameField;
    char* field = reinterpret_cast<char*>(parts.At(at));
    // Clears the field, which gives the shortened copy below its terminator and leaves no old
    // buffer contents behind the name.
    std::memset(field, 0, kTreatmentNameField);
    std::strncpy(field, list[j].name.c_str(), kTreatmentNameField - 1);
    // The size counts the terminator, so "RcaIdx1" gives 8, and the offset is taken from the start
    // of the capabilities structure, not of the list. strlen runs on the field, so a cut name
    // reports its cut length.
    LINECALLTREATMENTENTRY entry{list[j].id, static_cast<DWORD>(std::strlen(field) + 1), at};
    // Copied as bytes, since the place in the caller's buffer need not be aligned for the entry
    // type.
    std::memcpy(&entries[j], &entry, sizeof entry);
  }
  // Reached only when the list has been written, so the count, size and offset are never set for a
  // list that is not there.
  caps->dwNumCallTreatments = n;
  caps->dwCallTreatmentListSize = static_cast<DWORD>(size);
  caps->dwCallTreatmentListOffset = offset;
}

// The device classes and, where it is given, the device-specific record. False when the record
// is wanted and the store has none.
bool PutClassesAndDevSpecific(VarParts& parts, const Device& device, DWORD* classesSize,
                              DWORD* classesOffset, DWORD* specificSize, DWORD* specificOffset) {
  const std::u16string classes = DeviceClasses(device);
  // size() already includes the terminators that DeviceClasses appended, so none is added here.
  parts.Put(classes.data(), classes.size() * sizeof(char16_t), classesSize, classesOffset);
  if (!WantsDevSpecific(device)) return true;
  _CAPS_DEVSPECIFIC record;
  // The classes are already in the buffer at this point; both callers then fail the whole call and
  // do not reach Finish.
  if (!DevSpecific(device, &record)) return false;
  parts.Put(&record, sizeof record, specificSize, specificOffset);
  return true;
}

// The extended-services line of a handle, or MAX_SWITCHES.
DWORD FindExtServicesLine(HDRVLINE hdLine) {
  // A null handle must not be taken for a switch whose line is closed, and without extended
  // services no handle belongs to such a line.
  if (hdLine == nullptr || !ProviderStartup().bExtendedServicesAvailable) return MAX_SWITCHES;
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    if (provider.apExtServicesLine[s] != nullptr &&
        static_cast<const void*>(provider.apExtServicesLine[s]) == hdLine) {
      return s;
    }
  }
  return MAX_SWITCHES;
}

// Resolves an open line's handle, not a device ID as FindDevice does. Stations are tried first,
// and an index at or past the station count means that the handle is none of theirs.
bool FindLine(HDRVLINE hdLine, Device* device) {
  const DWORD i = FindLineIndex(hdLine);
  if (i < dadi32Config.dwNumStations) {
    *device = {false, i};
    return true;
  }
  const DWORD s = FindExtServicesLine(hdLine);
  if (s == MAX_SWITCHES) return false;
  *device = {true, s};
  return true;
}

// The provider's icon.
struct ProviderIcon {
  DWORD resource = 103;
} g_icon;

}  // namespace

extern "C" {

// Fills the fixed fields and appends the texts through VarParts, under the lock for the whole call
// as the device tables are read throughout. An error return can leave the structure partly filled.
LONG TSPI_lineGetDevCaps(DWORD dwDeviceID, DWORD /*dwTSPIVersion*/, DWORD /*dwExtVersion*/,
                         LPLINEDEVCAPS lpLineDevCaps) {
  EngineLock lock;
  // Here the structure is checked before the device, while TSPI_lineGetAddressCaps checks the
  // device first, so a call wrong in both ways gets different errors from the two.
  if (LONG r = StartStructure(lpLineDevCaps)) return r;
  Device device;
  if (!FindDevice(dwDeviceID, &device)) return LINEERR_OPERATIONFAILED;
  LINEDEVCAPS& caps = *lpLineDevCaps;
  // The provider's ID fills the upper 16 bits of each permanent line ID, leaving the lower 16 to
  // tell its lines apart.
  const DWORD provider16 = ProviderStartup().dwPermanentProviderID << 16;
  if (!device.extServices && SwitchMissing(device.index)) return LINEERR_OPERATIONFAILED;
  // Only multi-node systems tie an extended-services line to a configured switch, so only there
  // can the index be past the end.
  if (device.extServices && MultiNode() && device.index >= NumberOfSwitches()) {
    return LINEERR_OPERATIONFAILED;
  }
  // The variable parts start right behind the fixed structure and follow each other in the order
  // of the Put calls.
  VarParts parts(&caps, sizeof caps);
  parts.PutWide(kProviderInfo, &caps.dwProviderInfoSize, &caps.dwProviderInfoOffset);
  parts.PutWide(SwitchInfo(), &caps.dwSwitchInfoSize, &caps.dwSwitchInfoOffset);
  caps.dwStringFormat = STRINGFORMAT_ASCII;
  caps.dwAddressModes = LINEADDRESSMODE_ADDRESSID;
  caps.dwNumAddresses = 1;
  caps.dwDevCapFlags = 0;
  if (device.extServices) {
    // Counts down from the top of the lower half: with provider ID 5, switch 0 gets 0x0005FFFF and
    // switch 1 gets 0x0005FFFE.
    caps.dwPermanentLineID = provider16 + 0xFFFF - device.index;
    parts.PutWide("Derur CTI TAPI 3P Extended Services Line", &caps.dwLineNameSize,
                  &caps.dwLineNameOffset);
    caps.dwLineFeatures = LINEFEATURE_DEVSPECIFIC | LINEFEATURE_DEVSPECIFICFEAT;
    caps.dwLineStates = 0x000400CC;
  } else {
    const DWORD i = device.index;
    caps.dwPermanentLineID = provider16 + PermanentLineIdFactory(i);
    parts.PutWide(dadi32Config.szStationName[i], &caps.dwLineNameSize, &caps.dwLineNameOffset);
    caps.dwBearerModes = LINEBEARERMODE_VOICE;
    caps.dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    caps.dwGenerateDigitModes = LINEDIGITMODE_DTMF;
    caps.dwMaxNumActiveCalls = 1;
    caps.dwAnswerMode = LINEANSWERMODE_HOLD;
    caps.dwRingModes = 1;
    caps.dwNumTerminals = 0;
    caps.dwLineStates = 0x001408FF;
    caps.dwLineFeatures = 0x1CC;
    caps.dwSettableDevStatus = LINEDEVSTATUSFLAGS_MSGWAIT;
  }
  if (!PutClassesAndDevSpecific(parts, device, &caps.dwDeviceClassesSize,
                                &caps.dwDeviceClassesOffset, &caps.dwDevSpecificSize,
                                &caps.dwDevSpecificOffset)) {
    return LINEERR_OPERATIONFAILED;
  }
  // Closes the structure, so it has to come after the last part.
  parts.Finish();
  return 0;
}

// Works like TSPI_lineGetDevCaps, but for the one address of the line. The order of the checks
// decides which error is seen: an unknown device comes before a wrong address ID, and both before
// a bad structure.
LONG TSPI_lineGetAddressCaps(DWORD dwDeviceID, DWORD dwAddressID, DWORD /*dwTSPIVersion*/,
                             DWORD /*dwExtVersion*/, LPLINEADDRESSCAPS lpAddressCaps) {
  EngineLock lock;
  Device device;
  if (!FindDevice(dwDeviceID, &device)) return LINEERR_OPERATIONFAILED;
  if (!device.extServices && SwitchMissing(device.index)) return LINEERR_OPERATIONFAILED;
  // Each line has a single address, and its ID is 0.
  if (dwAddressID != 0) return LINEERR_INVALADDRESSID;
  if (device.extServices && MultiNode() && device.index >= NumberOfSwitches()) {
    return LINEERR_OPERATIONFAILED;
  }
  if (LONG r = StartStructure(lpAddressCaps)) return r;
  LINEADDRESSCAPS& caps = *lpAddressCaps;
  VarParts parts(&caps, sizeof caps);
  caps.dwLineDeviceID = dwDeviceID;
  if (device.extServices) {
    // In a multi-node system the switch index tells the extended-services lines apart, so switch 2
    // has the address "2"; elsewhere it is "0".
    const std::string address = MultiNode() ? std::to_string(device.index) : "0";
    parts.PutWide(address, &caps.dwAddressSize, &caps.dwAddressOffset);
    caps.dwAddrCapFlags = LINEADDRCAPFLAGS_NOINTERNALCALLS | LINEADDRCAPFLAGS_NOEXTERNALCALLS;
    caps.dwAddressStates = LINEADDRESSSTATE_INUSEZERO;
  } else {
    const DWORD i = device.index;
    parts.PutWide(StationAddress(i), &caps.dwAddressSize, &caps.dwAddressOffset);
    // The list lies between the address and the device classes. If it does not fit, the call still
    // goes on and the size needed is reported.
    PutCallTreatments(parts, &caps, i);
    caps.dwAddressSharing = LINEADDRESSSHARING_PRIVATE;
    caps.dwAddressStates = 0x169;
    caps.dwCallInfoStates = 0x510FC3E1;
    caps.dwCallerIDFlags = caps.dwCalledIDFlags = caps.dwConnectedIDFlags = 0x68;
    caps.dwRedirectionIDFlags = caps.dwRedirectingIDFlags = 0x68;
    caps.dwCallStates = 0xFFFB;
    caps.dwDialToneModes = LINEDIALTONEMODE_UNAVAIL;
    caps.dwBusyModes = LINEBUSYMODE_UNAVAIL;
    caps.dwSpecialInfo = LINESPECIALINFO_UNAVAIL;
    caps.dwDisconnectModes = 0x19;
    caps.dwMaxNumActiveCalls = caps.dwMaxNumOnHoldCalls = 150;
    caps.dwMaxNumOnHoldPendingCalls = 1;
    caps.dwMaxNumConference = caps.dwMaxNumTransConf = 5;
    caps.dwAddrCapFlags = AddressCapFlags(i);
    caps.dwCallFeatures = 0xAF070AEE;
    caps.dwRemoveFromConfCaps = 3;
    caps.dwRemoveFromConfState = LINECALLSTATE_IDLE;
    caps.dwTransferModes = 3;
    caps.dwParkModes = 0;
    caps.dwForwardModes = 7;
    // Has to agree with TSPI_lineForward, which refuses a list of more than one entry.
    caps.dwMaxForwardEntries = 1;
    caps.dwAddressFeatures = 0x3E07;
    // 65536 bytes, the same as kMaxCallData, above which TSPI_lineSetCallData refuses the data.
    // Change the two together.
    caps.dwMaxCallDataSize = 0x10000;
    caps.dwCallFeatures2 = 0xC2;
    caps.dwConnectedModes = 0x14;
    caps.dwOfferingModes = 3;
    caps.dwAvailableMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
  }
  if (!PutClassesAndDevSpecific(parts, device, &caps.dwDeviceClassesSize,
                                &caps.dwDeviceClassesOffset, &caps.dwDevSpecificSize,
                                &caps.dwDevSpecificOffset)) {
    return LINEERR_OPERATIONFAILED;
  }
  parts.Finish();
  return 0;
}

LONG TSPI_lineGetID(HDRVLINE hdLine, DWORD dwAddressID, HDRVCALL hdCall, DWORD dwSelect,
                    LPVARSTRING lpDeviceID, LPCWSTR lpszDeviceClass, HANDLE /*hTargetProcess*/) {
  EngineLock lock;
  Device device;
  // For a call, the call handle alone decides and hdLine is not looked at. For any other selector
  // the line handle decides, and the address ID counts only when an address is selected.
  if (dwSelect == LINECALLSELECT_CALL) {
    DWORD iLine = 0;
    DWORD iCall = 0;
    if (!FindCallSlot(hdCall, &iLine, &iCall) || iLine >= dadi32Config.dwNumStations) {
      return LINEERR_INVALCALLHANDLE;
    }
    device = {false, iLine};
  } else {
    if (!FindLine(hdLine, &device)) return LINEERR_INVALLINEHANDLE;
    if (dwSelect == LINECALLSELECT_ADDRESS && dwAddressID != 0) return LINEERR_INVALADDRESSID;
  }
  // Has to come before the view below, which reads the text up to its terminator.
  if (lpszDeviceClass == nullptr) return LINEERR_INVALPOINTER;
  const std::string wanted = platform::WideToAnsi(std::u16string_view(lpszDeviceClass));
  if (wanted.size() >= kDeviceClassMax) return LINEERR_OPERATIONFAILED;
  // An extended-services line has a switch index, which must not be used on the station flags.
  // With flags 0 the neutral classes never match for it.
  const DWORD flags = device.extServices ? 0 : provider.adwStationFlags[device.index];
  const DWORD lineID = device.extServices ? provider.adwDeviceIDExtServicesLine[device.index]
                                          : provider.adwDeviceIDLine[device.index];
  const DWORD phoneID = device.extServices ? provider.adwDeviceIDExtServicesPhone[device.index]
                                           : provider.adwDeviceIDPhone[device.index];
  const bool free = (flags & STATIONFLAG_NEUTRAL) != 0;
  const bool assigned = (flags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0;
  DWORD id = 0;
  // The neutral names give the same ID as the plain ones but are accepted only while the station
  // has the matching flag; otherwise they end in LINEERR_NODEVICE like an unknown class.
  if (wanted == "tapi/line" || (free && wanted == "tapi/line/neutral/free") ||
      (assigned && wanted == "tapi/line/neutral/assigned")) {
    id = lineID;
  } else if (wanted == "tapi/phone" || (free && wanted == "tapi/phone/neutral/free") ||
             (assigned && wanted == "tapi/phone/neutral/assigned")) {
    id = phoneID;
  } else {
    return LINEERR_NODEVICE;
  }
  // Done only once the class is known, so a refused class leaves the caller's structure untouched.
  if (LONG r = StartStructure(lpDeviceID)) return r;
  VarParts parts(lpDeviceID, sizeof(VARSTRING));
  // The ID is handed over as a binary DWORD, not as digits.
  parts.Put(&id, sizeof id, &lpDeviceID->dwStringSize, &lpDeviceID->dwStringOffset);
  // A size of zero means that the ID was not stored, and then no format is claimed for it.
  if (lpDeviceID->dwStringSize != 0) lpDeviceID->dwStringFormat = STRINGFORMAT_BINARY;
  parts.Finish();
  return 0;
}

// The handle is checked before the pointer, so a stale handle is reported even when the pointer is
// null as well.
LONG TSPI_lineGetNumAddressIDs(HDRVLINE hdLine, LPDWORD lpdwNumAddressIDs) {
  EngineLock lock;
  Device device;
  if (!FindLine(hdLine, &device)) return LINEERR_INVALLINEHANDLE;
  if (lpdwNumAddressIDs == nullptr) return LINEERR_INVALPOINTER;
  *lpdwNumAddressIDs = 1;
  return 0;
}

// The address text is not compared: with one address to a line, any dialable address gives ID 0.
LONG TSPI_lineGetAddressID(HDRVLINE hdLine, LPDWORD lpdwAddressID, DWORD dwAddressMode,
                           LPCWSTR /*lpsAddress*/, DWORD /*dwSize*/) {
  EngineLock lock;
  Device device;
  if (!FindLine(hdLine, &device)) return LINEERR_INVALLINEHANDLE;
  if (dwAddressMode != LINEADDRESSMODE_DIALABLEADDR) return LINEERR_INVALADDRESSMODE;
  if (lpdwAddressID == nullptr) return LINEERR_INVALPOINTER;
  *lpdwAddressID = 0;
  return 0;
}

LONG TSPI_lineGetIcon(DWORD /*dwDeviceID*/, LPCWSTR /*lpszDeviceClass*/, LPHICON lphIcon) {
  // Gives out the address of a static object, so the handle stays the same for each call and
  // device. A null pointer is passed over and the call still succeeds.
  if (lphIcon != nullptr) *lphIcon = reinterpret_cast<HICON>(&g_icon);
  return 0;
}

LONG TSPI_lineConditionalMediaDetection(HDRVLINE hdLine, DWORD dwMediaModes,
                                        LPLINECALLPARAMS const /*lpCallParams*/) {
  EngineLock lock;
  Device device;
  if (!FindLine(hdLine, &device)) return LINEERR_INVALLINEHANDLE;
  // The mode must be exactly interactive voice; a mask that adds another mode to it is refused.
  return dwMediaModes == LINEMEDIAMODE_INTERACTIVEVOICE ? 0 : LINEERR_INVALMEDIAMODE;
}

LONG TSPI_lineSetDefaultMediaDetection(HDRVLINE hdLine, DWORD dwMediaModes) {
  EngineLock lock;
  Device device;
  if (!FindLine(hdLine, &device)) return LINEERR_INVALLINEHANDLE;
  // Accepted without effect, and before the mode is checked, so any mode succeeds on an
  // extended-services line.
  if (device.extServices) return 0;
  // Unlike the conditional check above, 0 is allowed here and stored as no default media mode.
  if (dwMediaModes != 0 && dwMediaModes != LINEMEDIAMODE_INTERACTIVEVOICE) {
    return LINEERR_INVALMEDIAMODE;
  }
  // Written after the check, so a refused mode leaves the earlier setting in force.
  provider.apLine[device.index]->dwDefaultMediaModes = dwMediaModes;
  return 0;
}

}  // extern "C"
