// The phone exports of the provider: version negotiation, open and close, the status messages
// with the state queries they start, the phone's status, its device IDs, its icon and its
// configuration dialog. A station's phone has no monitor of its own: it rides on the monitor of
// the station's line, whose physical-device filter word it changes when an application asks for
// hookswitch or button messages. Every export holds the engine lock for its whole run.
#include "TSP/Revi_3de/tspi/phone_devices.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/runtime/asn_prim.h"
#include "platform/event_log.h"
#include "platform/text.h"

namespace revi3de {

namespace {

constexpr DWORD kEstablishModeLineDevState = 2;
// Index into the line's MonitorFilterWords, so this is the fourth word. A set bit in it holds an
// event back and a clear bit lets it through, which is why wanting messages clears bits.
constexpr DWORD kPhysicalFilterWord = 3;
constexpr DWORD kFilterHookswitch = 0x10;
constexpr DWORD kFilterButtons = 0xC0;  // buttonInformation and buttonPress
// 0x10 | 0xC0 = 0xD0, the bits this code changes on behalf of a phone; the rest of the word
// belongs to the line's monitor.
constexpr DWORD kFilterPhoneBits = kFilterHookswitch | kFilterButtons;
// The word's bits but the phone's three and bit 0x20 (a close restores the filter when any of
// them is set).
constexpr DWORD kFilterOtherThanPhone = 0xFFFFFF2F;
constexpr int32_t kOpChangeMonitorFilter = 72;
constexpr DWORD kEventSwitchNotFound = 1006;

constexpr DWORD kStatusFixedSize = sizeof(PHONESTATUS);  // 104
constexpr DWORD kDisplayRow = 24;
// 24 characters and the terminating zero: 25 bytes.
constexpr DWORD kDisplayPartSize = kDisplayRow + 1;
constexpr DWORD kLampPartSize = MAX_PHONE_BUTTONS * sizeof(DWORD);
constexpr DWORD kDevSpecificPartSize = sizeof(DWORD);
constexpr DWORD kFixedButtons = 18;  // keypad, local and display keys
constexpr DWORD kStatusFeaturesPhase3 = 0x00FEB9FF;
constexpr DWORD kStatusFeaturesPhase2 = 0x00018006;
// Bits 9 to 17 of a phone-state mask. If the application asked for one of them in establish mode
// 2, the status reads as suspended until the initial queries have completed.
constexpr DWORD kSuspendingStates = 0x0003FE00;

constexpr DWORD kVarStringFixedSize = sizeof(VARSTRING);  // 24
constexpr DWORD kDeviceIDNeededSize = kVarStringFixedSize + sizeof(DWORD);
// Size including the terminator, so the longest device class accepted has 39 characters.
constexpr std::size_t kDeviceClassBuffer = 40;

bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }
// In these systems a station's switch comes from adwSwitchID and an extended services phone's
// index is its switch number; in the others the status code uses switch 0.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
bool ModeTwo() { return dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState; }
// The range test comes first because the index may come from the station tables; a number outside
// the table counts as a link that is down.
bool LinkUp(DWORD dwSwitchID) {
  return dwSwitchID < MAX_SWITCHES && SwitchLinks().abSwitchConnected[dwSwitchID] != 0;
}
// A true result also proves that apLine[i] is not null. The filter code relies on that when it
// dereferences the line without a test of its own.
bool LineInService(DWORD i) {
  const LINE_STRUCTURE* line = provider.apLine[i];
  return line != nullptr && line->bInService != 0;
}

// The callback runs inside this call and may close the phone, which frees the structure. Callers
// therefore finish their writes to the phone first, and afterwards either leave it alone or read
// provider.apPhone again.
void PhoneState(const PHONE_STRUCTURE* phone, DWORD state) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, 0, 0);
  }
}

// Sends the line's filter words to the switch and records the invoke for the station (not as a
// phone request: its answer completes nothing).
void SendMonitorFilter(DWORD i, DWORD dwSwitchID) {
  // The station must have a line here. The filter words go out as they stand, so the caller
  // changes the word before calling.
  const LINE_STRUCTURE* line = provider.apLine[i];
  AsnOcts crossRef;
  crossRef.Set(line->CrossRefID.data, line->CrossRefID.length);
  const DWORD invokeID =
      C3_Send_CSTA_change_MonitorFilter(crossRef, line->MonitorFilterWords, dwSwitchID);
  RecordInvokeIDtable(invokeID, dwSwitchID, kOpChangeMonitorFilter, 0, i, 0, 0);
}

// Every request of the station's phone still waiting for the switch fails.
void FailPendingPhoneRequests(DWORD i) {
  // Each entry is read at its own turn, so whatever a completion callback changes in the table
  // already counts for the entries after it.
  for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    if (e.bInUse && e.bPhone && e.dwLinePhone == i) asyncCompletion(id, PHONEERR_OPERATIONFAILED);
  }
}

// The phone's connection as its open and its status see it outside establish mode 2: connected
// while the station's line is in service. The messages only on a change.
void RefreshConnectionByLine(DWORD i, PHONE_STRUCTURE* phone) {
  // Works on transitions: flags 0 become connected, and flags exactly equal to connected become 0.
  // Repeated calls with an unchanged line send nothing. The flags are written before the message
  // because the phone may be gone when the callback returns.
  if (LineInService(i)) {
    if (phone->dwStatusFlags == 0) {
      phone->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
      PhoneState(phone, PHONESTATE_CONNECTED);
    }
  } else if (phone->dwStatusFlags == PHONESTATUSFLAGS_CONNECTED) {
    phone->dwStatusFlags = 0;
    PhoneState(phone, PHONESTATE_DISCONNECTED);
  }
}

// Writes `size` bytes at the end of what is used of a structure, when its total size leaves
// room for all of them; the offset, or 0 when they did not fit.
DWORD Append(void* structure, DWORD* usedSize, DWORD totalSize, const void* bytes, DWORD size) {
  // The first comparison keeps the unsigned subtraction from wrapping. With total 120 and used
  // 104, 16 bytes are left: a part of 25 is refused and the used size stays 104, while a later
  // part of 4 can still go in at 104. Zero can mean failure because the used size starts after the
  // fixed part.
  if (totalSize < *usedSize || totalSize - *usedSize < size) return 0;
  const DWORD offset = *usedSize;
  std::memcpy(static_cast<BYTE*>(structure) + offset, bytes, size);
  *usedSize += size;
  return offset;
}

}  // namespace

// The lock is taken in the body and not in the initializer list, so the entry line is written
// before any wait. In a trace, an entry line without the lock line after it shows a call still
// waiting for the engine.
PhoneFrame::PhoneFrame(LPCSTR name, bool traced) : name_(name), traced_(traced) {
  if (traced_) Trace(std::string("Revi_3de: > ") + name_ + "\n");
  lock_.emplace();
  if (traced_) DebugTrace("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n");
}

// Writes its line even for exports that are otherwise untraced, for example "Revi_3de:
// ERROR,TSPI_phoneOpen,500". It hands the code back so that the caller can refuse and return in
// one statement; such a call gets no exit line.
LONG PhoneFrame::Refuse(LONG code, const std::string& reason) {
  Trace(std::string("Revi_3de: ERROR,") + name_ + "," + reason + "\n");
  return code;
}

LONG PhoneFrame::Done(LONG result) {
  if (traced_) Trace(std::string("Revi_3de: < ") + name_ + "\n");
  return result;
}

// Zero means the station's switch can be used and its number is in dwSwitchID; another value is
// the error to return to TAPI.
LONG PhoneFrame::Switch(DWORD i, DWORD* dwSwitchID) {
  return CheckStationSwitch(name_, i, dwSwitchID, PHONEERR_OPERATIONFAILED);
}

// Asks whether the switch's send queue takes another request; a refusal is reported as an overrun,
// not as a failed operation.
LONG PhoneFrame::Queue(DWORD dwSwitchID) {
  return CheckSendQueue(name_, dwSwitchID, PHONEERR_REQUESTOVERRUN);
}

void PhoneFrame::Trace(const std::string& text) { DebugTrace(text.c_str()); }

PhoneTarget FindPhoneDevice(DWORD dwDeviceID) {
  // Refused before the search, so that a table entry holding this same value cannot be taken for a
  // device.
  if (dwDeviceID == DEVICEID_NONE) return {};
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (provider.adwDeviceIDPhone[i] == dwDeviceID) return {PhoneTarget::Kind::kStation, i};
  }
  for (DWORD j = 0; j < MAX_SWITCHES; ++j) {
    if (provider.adwDeviceIDExtServicesPhone[j] == dwDeviceID) {
      return {PhoneTarget::Kind::kExtServices, j};
    }
  }
  return {};
}

// A handle is the address of the phone structure. It is only compared with the tables and not
// dereferenced, so a handle already closed is turned down without touching freed memory. For a
// result other than kNone, the table entry at the index is not null.
PhoneTarget ClassifyPhoneHandle(HDRVPHONE hdPhone, std::string* notFound) {
  // Without this test a null handle would match the first empty slot, since closing a phone sets
  // its slot to null.
  if (hdPhone == nullptr) {
    *notFound = "hdPhone not found,2";
    return {};
  }
  // The configured count is capped by the table size, so a larger setting cannot take the loop
  // past the end of apPhone.
  const DWORD stations = std::min(dadi32Config.dwNumStations, MAX_STATIONS);
  for (DWORD i = 0; i < stations; ++i) {
    if (provider.apPhone[i] == static_cast<const void*>(hdPhone)) {
      return {PhoneTarget::Kind::kStation, i};
    }
  }
  // Without extended services these handles are not looked up and end as not found.
  if (ProviderStartup().bExtendedServicesAvailable) {
    for (DWORD j = 0; j < MAX_SWITCHES; ++j) {
      if (provider.apExtServicesPhone[j] == static_cast<const void*>(hdPhone)) {
        return {PhoneTarget::Kind::kExtServices, j};
      }
    }
  }
  *notFound = "hdPhone not found,1";
  return {};
}

}  // namespace revi3de

using namespace revi3de;

extern "C" {

LONG TSPI_phoneNegotiateTSPIVersion(DWORD, DWORD dwLowVersion, DWORD dwHighVersion,
                                    LPDWORD lpdwTSPIVersion) {
  PhoneFrame frame("TSPI_phoneNegotiateTSPIVersion", true);
  *lpdwTSPIVersion = TSPI_VERSION_HIGH;
  // Refused when the two version ranges do not overlap; the output then already holds the
  // provider's highest version. When they overlap, the lower of the two upper limits is the
  // result.
  if (dwLowVersion > TSPI_VERSION_HIGH || dwHighVersion < TSPI_VERSION_LOW) {
    return frame.Refuse(PHONEERR_INCOMPATIBLEAPIVERSION, "1");
  }
  *lpdwTSPIVersion = std::min(dwHighVersion, TSPI_VERSION_HIGH);
  return frame.Done();
}

LONG TSPI_phoneOpen(DWORD dwDeviceID, HTAPIPHONE htPhone, LPHDRVPHONE lphdPhone, DWORD,
                    PHONEEVENT lpfnEventProc) {
  PhoneFrame frame("TSPI_phoneOpen", true);
  const PhoneTarget target = FindPhoneDevice(dwDeviceID);
  if (target.kind == PhoneTarget::Kind::kNone) {
    return frame.Refuse(PHONEERR_OPERATIONFAILED, "500");
  }
  if (target.kind == PhoneTarget::Kind::kExtServices) {
    // Zeroed memory means the message masks start empty until TSPI_phoneSetStatusMessages fills
    // them.
    auto* ext = static_cast<EXT_SERVICES_PHONE*>(AllocZeroed(sizeof(EXT_SERVICES_PHONE)));
    if (ext == nullptr) return frame.Refuse(PHONEERR_NOMEM, "4");
    ext->htPhone = htPhone;
    ext->lpfnPhoneEventProc = lpfnEventProc;
    *lphdPhone = reinterpret_cast<HDRVPHONE>(ext);
    provider.apExtServicesPhone[target.index] = ext;
    return frame.Done();
  }
  const DWORD i = target.index;
  // A station with this flag set has a device ID but cannot be opened as a phone.
  if ((provider.adwStationFlags[i] & STATIONFLAG_NEUTRAL) != 0) {
    return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, "0815");
  }
  auto* phone = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
  if (phone == nullptr) return frame.Refuse(PHONEERR_NOMEM, "4");
  InitPhoneStructure(phone, i);
  phone->htPhone = htPhone;
  phone->lpfnPhoneEventProc = lpfnEventProc;
  DWORD sw = 0;
  // Checked before the handle is handed out and the table entry set, so on a refusal freeing the
  // structure undoes everything and the output handle stays untouched.
  if (const LONG refused = frame.Switch(i, &sw); refused != 0) {
    LocalFree(phone);
    return refused;
  }
  *lphdPhone = reinterpret_cast<HDRVPHONE>(phone);
  provider.apPhone[i] = phone;
  // In establish mode 2 the link to the switch decides; otherwise the station's line must be in
  // service. The phone opens in either case, and only the connected message depends on this.
  const bool connected = ModeTwo() ? LinkUp(sw) : LineInService(i);
  // Comes after the handle and the table entry are in place, because the callback may already use
  // the phone. Nothing touches the structure after it.
  if (connected) {
    phone->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
    PhoneState(phone, PHONESTATE_CONNECTED);
  }
  return frame.Done();
}

LONG TSPI_phoneClose(HDRVPHONE hdPhone) {
  PhoneFrame frame("TSPI_phoneClose", true);
  std::string notFound;
  const PhoneTarget target = ClassifyPhoneHandle(hdPhone, &notFound);
  if (target.kind == PhoneTarget::Kind::kNone) {
    return frame.Refuse(PHONEERR_OPERATIONFAILED, notFound);
  }
  if (target.kind == PhoneTarget::Kind::kExtServices) {
    EXT_SERVICES_PHONE* ext = provider.apExtServicesPhone[target.index];
    // The slot is emptied before the memory is freed, so the table holds no pointer to a freed
    // structure.
    provider.apExtServicesPhone[target.index] = nullptr;
    LocalFree(ext);
    return frame.Done();
  }
  const DWORD i = target.index;
  // Runs while the phone is still in the table, so the completions reach an application whose
  // phone still exists.
  FailPendingPhoneRequests(i);
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  // A completion callback may have closed the phone meanwhile.
  if (phone == nullptr) return frame.Done();
  // True when the application had asked for hookswitch or button messages, the requests for which
  // TSPI_phoneSetStatusMessages clears filter bits.
  const bool filtered = (phone->dwPhoneStates & kPhoneStatesHookswitch) != 0 ||
                        phone->dwButtonModes != 0;
  if (SpeaksPhase3() && filtered && provider.apLine[i] != nullptr) {
    // TAPI no longer holds the phone once it asked to close it: a refused check skips only
    // the filter's restore, and the phone is closed all the same.
    DWORD sw = 0;
    // The queue check needs the switch number that the first check fills in, so the order matters.
    if (frame.Switch(i, &sw) != 0 || frame.Queue(sw) != 0) {
      DebugTrace("Revi_3de: TSPI_phoneClose, monitor filter not restored\n");
    } else if (LineInService(i)) {
      DWORD& word = provider.apLine[i]->MonitorFilterWords[kPhysicalFilterWord];
      // Other events must be filtered too before the phone's bits are put back: 0x01 becomes 0xD1
      // and is sent, while a word of just 0x10 is left as it is and nothing is sent.
      if ((word & kFilterOtherThanPhone) != 0) {
        word |= kFilterPhoneBits;
        SendMonitorFilter(i, sw);
      }
    }
  }
  // Read now because the structure is freed before the value is used.
  const DWORD removed = phone->bRemoved;
  provider.apPhone[i] = nullptr;
  LocalFree(phone);
  // The entry of a removed station is cleared only when its line is gone as well; while the line
  // structure exists, the entry stays.
  if (removed != 0 && provider.apLine[i] == nullptr) ClearStationEntry(i);
  return frame.Done();
}

LONG TSPI_phoneSetStatusMessages(HDRVPHONE hdPhone, DWORD dwPhoneStates, DWORD dwButtonModes,
                                 DWORD dwButtonStates) {
  PhoneFrame frame("TSPI_phoneSetStatusMessages", true);
  std::string notFound;
  const PhoneTarget target = ClassifyPhoneHandle(hdPhone, &notFound);
  if (target.kind == PhoneTarget::Kind::kNone) {
    return frame.Refuse(PHONEERR_OPERATIONFAILED, notFound);
  }
  // These phones just keep the masks; no filter is changed and no query is sent.
  if (target.kind == PhoneTarget::Kind::kExtServices) {
    EXT_SERVICES_PHONE* ext = provider.apExtServicesPhone[target.index];
    ext->dwPhoneStates = dwPhoneStates;
    ext->dwButtonModes = dwButtonModes;
    ext->dwButtonStates = dwButtonStates;
    return frame.Done();
  }
  const DWORD i = target.index;
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  // Kept as a step of its own because the time of storing matters: the old masks are needed for
  // the comparison, and the two checks below must be able to refuse with the old masks still in
  // force.
  auto store = [&] {
    phone->dwPhoneStates = dwPhoneStates;
    phone->dwButtonModes = dwButtonModes;
    phone->dwButtonStates = dwButtonStates;
  };
  if (!SpeaksPhase3()) {
    store();
    return frame.Done();
  }
  DWORD sw = 0;
  if (const LONG refused = frame.Switch(i, &sw); refused != 0) return refused;
  if (const LONG refused = frame.Queue(sw); refused != 0) return refused;

  // Copies, since store() overwrites the fields before the query loop compares against them.
  const DWORD oldStates = phone->dwPhoneStates;
  const DWORD oldButtons = phone->dwButtonModes;
  const bool hookswitch = (dwPhoneStates & kPhoneStatesHookswitch) != 0;
  const bool buttons = dwButtonModes != 0;
  // Compares whether messages are wanted at all, not which ones. Button modes going from 1 to 3
  // change nothing; going from 0 to 1 opens the filter for buttons.
  const bool filterChange = hookswitch != ((oldStates & kPhoneStatesHookswitch) != 0) ||
                            buttons != (oldButtons != 0);
  const bool modeTwoLinkDown = ModeTwo() && !LinkUp(sw);
  if (filterChange && LineInService(i)) {
    if (const LONG refused = frame.Switch(i, &sw); refused != 0) return refused;
    DWORD& word = provider.apLine[i]->MonitorFilterWords[kPhysicalFilterWord];
    // Wanted events have their bits cleared, unwanted ones have them set. From 0xFF, hookswitch
    // without buttons gives 0xEF; adding buttons later gives 0x2F. Bits outside 0xD0 keep their
    // value.
    word = hookswitch ? (word & ~kFilterHookswitch) : (word | kFilterHookswitch);
    word = buttons ? (word & ~kFilterButtons) : (word | kFilterButtons);
    // In establish mode 2 with the link down, the new word is only kept in the line; the next
    // filter sent for that line carries it.
    if (!modeTwoLinkDown) SendMonitorFilter(i, sw);
  }

  // The queries of the groups the new masks add, in their order. The masks are stored first:
  // the resume rule and the answers read them.
  struct Query {
    DWORD states;  // 0: asked by the button modes
    DWORD (*builder)(LPCSTR, DWORD);
    int32_t operation;
  };
  // The array order is the sending order. The last entry has no state mask and goes by the button
  // modes.
  static constexpr Query kQueries[] = {
      {kPhoneStatesHookswitch, &C3_Send_CSTA_getHookswitchStatus, kOpGetHookswitchStatus},
      {kPhoneStatesSpeakerMute, &C3_Send_CSTA_getSpeakerMute, kOpGetSpeakerMute},
      {kPhoneStatesMicrophoneMute, &C3_Send_CSTA_getMicrophoneMute, kOpGetMicrophoneMute},
      {kPhoneStatesSpeakerVolume, &C3_Send_CSTA_getSpeakerVolume, kOpGetSpeakerVolume},
      {0, &C3_Send_CSTA_getButtonInformation_allButtons, kOpGetButtonInformation},
  };
  store();
  bool queried = false;
  for (const Query& q : kQueries) {
    // A group counts as added only if none of its bits was set before. Going from hookswitch
    // states to hookswitch and speaker volume sends just getSpeakerVolume; repeating the same
    // masks sends nothing.
    const bool added = q.states != 0
                           ? (dwPhoneStates & q.states) != 0 && (oldStates & q.states) == 0
                           : dwButtonModes != 0 && oldButtons == 0;
    // A TAPI callback of an earlier query may have closed the phone or its line.
    if (!added || provider.apPhone[i] != phone || !LineInService(i)) continue;
    if (const LONG refused = frame.Switch(i, &sw); refused != 0) return refused;
    if (modeTwoLinkDown) continue;
    SendPhoneQuery(q.builder, q.operation, i, sw, ModeTwo());
    queried = true;
  }
  // Called once after the loop, so that the whole set of queries is out before their completion is
  // judged. Without a query there is nothing to wait for.
  if (queried) ResumePhoneWhenQueriesDone(i);
  return frame.Done();
}

LONG TSPI_phoneGetStatus(HDRVPHONE hdPhone, LPPHONESTATUS lpPhoneStatus) {
  PhoneFrame frame("TSPI_phoneGetStatus", false);
  std::string notFound;
  const PhoneTarget target = ClassifyPhoneHandle(hdPhone, &notFound);
  if (target.kind == PhoneTarget::Kind::kNone) {
    return frame.Refuse(PHONEERR_OPERATIONFAILED, notFound);
  }
  const DWORD total = lpPhoneStatus->dwTotalSize;
  // Must precede the writes to the other fields, as a smaller buffer would not hold them.
  if (total < kStatusFixedSize) return frame.Refuse(PHONEERR_STRUCTURETOOSMALL, "size");
  lpPhoneStatus->dwUsedSize = kStatusFixedSize;

  if (target.kind == PhoneTarget::Kind::kExtServices) {
    const DWORD j = target.index;
    lpPhoneStatus->dwNeededSize = kStatusFixedSize;
    // Here the index doubles as the switch number, so an index at or beyond the number of switches
    // has no link to report on.
    if (MultiNode() && j >= NumberOfSwitches()) {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text, "in TSPI_phoneGetStatus for Extended Services Line = %lu", j);
      DebugTrace((std::string("\n\nRevi_3de.TSP: ERROR, ") + text + "\n\n").c_str());
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1,
                     kEventSwitchNotFound, text, sizeof j, &j);
      return PHONEERR_OPERATIONFAILED;
    }
    if (LinkUp(MultiNode() ? j : 0)) lpPhoneStatus->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
    return 0;
  }

  const DWORD i = target.index;
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  const bool phase3 = SpeaksPhase3();
  // Set whether or not the parts fit, so the caller can come back with a larger buffer: 104 + 25 =
  // 129 bytes without phase 3, with the lamps and 4 more bytes added for it.
  lpPhoneStatus->dwNeededSize =
      kStatusFixedSize + kDisplayPartSize +
      (phase3 ? kLampPartSize + kDevSpecificPartSize : 0);
  if (phase3) {
    if (MultiNode() && provider.adwSwitchID[i] >= NumberOfSwitches()) {
      DWORD sw = provider.adwSwitchID[i];
      DebugTrace("Revi_3de: ERROR, TSPI_phoneGetStatus, dwSwitchID not found\n");
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1,
                     kEventSwitchNotFound, "", sizeof sw, &sw);
      return PHONEERR_OPERATIONFAILED;
    }
    const DWORD sw = MultiNode() ? provider.adwSwitchID[i] : 0;
    // The two modes differ in side effects: by line, a change also sends a message to the
    // application; in establish mode 2 the flags are worked out anew on every call and no message
    // goes out.
    if (!ModeTwo()) {
      RefreshConnectionByLine(i, phone);
    } else if (LinkUp(sw)) {
      DWORD flags = PHONESTATUSFLAGS_CONNECTED;
      // Suspended is reported only to an application that asked for something the queries deliver;
      // with empty masks the phone is plainly connected even if no query has completed.
      const bool asking =
          phone->dwButtonModes != 0 || (phone->dwPhoneStates & kSuspendingStates) != 0;
      if (phone->bInitialPhoneQueryCompleted == 0 && asking) flags |= PHONESTATUSFLAGS_SUSPENDED;
      phone->dwStatusFlags = flags;
    } else {
      phone->dwStatusFlags = 0;
    }
    // A callback of the refresh may have closed the phone.
    phone = provider.apPhone[i];
    if (phone == nullptr) return PHONEERR_OPERATIONFAILED;
    lpPhoneStatus->dwStatusFlags = phone->dwStatusFlags;
    lpPhoneStatus->dwHandsetHookSwitchMode = phone->dwHandsetHookSwitchMode;
    lpPhoneStatus->dwHandsetVolume = phone->dwHandsetVolume;
    lpPhoneStatus->dwHandsetGain = phone->dwHandsetGain;
    lpPhoneStatus->dwSpeakerHookSwitchMode = phone->dwSpeakerHookSwitchMode;
    lpPhoneStatus->dwSpeakerVolume = phone->dwSpeakerVolume;
    lpPhoneStatus->dwSpeakerGain = phone->dwSpeakerGain;
    lpPhoneStatus->dwHeadsetHookSwitchMode = phone->dwHeadsetHookSwitchMode;
    lpPhoneStatus->dwHeadsetVolume = phone->dwHeadsetVolume;
    lpPhoneStatus->dwHeadsetGain = phone->dwHeadsetGain;
  } else {
    RefreshConnectionByLine(i, phone);
    phone = provider.apPhone[i];
    if (phone == nullptr) return PHONEERR_OPERATIONFAILED;
    lpPhoneStatus->dwStatusFlags = phone->dwStatusFlags;
  }

  char display[kDisplayPartSize];
  // Copies a fixed 24 characters and adds the terminator itself, so the row need not end with a
  // zero.
  std::memcpy(display, phone->szDisplay, kDisplayRow);
  display[kDisplayRow] = '\0';
  // If the part does not fit, its size and offset are left alone and the call still succeeds. The
  // lamp and device-specific parts below follow the same rule, each tested on its own.
  if (const DWORD at = Append(lpPhoneStatus, &lpPhoneStatus->dwUsedSize, total, display,
                              kDisplayPartSize)) {
    lpPhoneStatus->dwDisplaySize = kDisplayPartSize;
    lpPhoneStatus->dwDisplayOffset = at;
  }
  if (!phase3) {
    lpPhoneStatus->dwPhoneFeatures = kStatusFeaturesPhase2;
    return 0;
  }
  DWORD lamps[MAX_PHONE_BUTTONS];
  // The lamp modes are not read from the phone: entries 0 to 17 are reported as dummy, those from
  // 18 on as unknown.
  for (DWORD b = 0; b < MAX_PHONE_BUTTONS; ++b) {
    lamps[b] = b < kFixedButtons ? PHONELAMPMODE_DUMMY : PHONELAMPMODE_UNKNOWN;
  }
  if (const DWORD at =
          Append(lpPhoneStatus, &lpPhoneStatus->dwUsedSize, total, lamps, kLampPartSize)) {
    lpPhoneStatus->dwLampModesSize = kLampPartSize;
    lpPhoneStatus->dwLampModesOffset = at;
  }
  lpPhoneStatus->dwPhoneFeatures = kStatusFeaturesPhase3;
  // Goes out as the device-specific part, so an application can see whether the initial queries
  // are done.
  const DWORD completed = phone->bInitialPhoneQueryCompleted;
  if (const DWORD at = Append(lpPhoneStatus, &lpPhoneStatus->dwUsedSize, total, &completed,
                              kDevSpecificPartSize)) {
    lpPhoneStatus->dwDevSpecificSize = kDevSpecificPartSize;
    lpPhoneStatus->dwDevSpecificOffset = at;
  }
  return 0;
}

LONG TSPI_phoneGetID(HDRVPHONE hdPhone, LPVARSTRING lpDeviceID, LPCWSTR lpszDeviceClass,
                     HANDLE) {
  PhoneFrame frame("TSPI_phoneGetID", false);
  std::string notFound;
  const PhoneTarget target = ClassifyPhoneHandle(hdPhone, &notFound);
  if (target.kind == PhoneTarget::Kind::kNone) {
    // An unknown handle has its own error code here, unlike in the other exports that look up a
    // handle.
    return frame.Refuse(PHONEERR_INVALPHONEHANDLE, notFound);
  }
  if (lpDeviceID->dwTotalSize < kVarStringFixedSize) {
    return frame.Refuse(PHONEERR_STRUCTURETOOSMALL, "size");
  }
  const std::string deviceClass =
      lpszDeviceClass == nullptr ? std::string()
                                 : platform::WideToAnsi(std::u16string_view(lpszDeviceClass));
  // The null test is repeated because a null class was turned into an empty string above, which
  // the length test alone would let pass.
  if (lpszDeviceClass == nullptr || deviceClass.size() >= kDeviceClassBuffer) {
    DebugTrace("Revi_3de: ERROR;TSPI_phoneGetID,2\n");
    return PHONEERR_OPERATIONFAILED;
  }
  const bool station = target.kind == PhoneTarget::Kind::kStation;
  const DWORD k = target.index;
  const DWORD flags = station ? provider.adwStationFlags[k] : 0;
  // Empty means the class does not apply to this phone. A separate state is needed because the
  // table values are plain DWORDs with no value set aside here for that.
  std::optional<DWORD> id;
  if (deviceClass == "tapi/phone") {
    id = station ? provider.adwDeviceIDPhone[k] : provider.adwDeviceIDExtServicesPhone[k];
  } else if (deviceClass == "tapi/line") {
    id = station ? provider.adwDeviceIDLine[k] : provider.adwDeviceIDExtServicesLine[k];
  } else if (station) {
    // The neutral classes answer only while the station has the matching flag. Asking for
    // "tapi/phone/neutral/free" on a station without STATIONFLAG_NEUTRAL ends in
    // PHONEERR_NODEVICE, though "tapi/phone" still gives its ID.
    const bool free = (flags & STATIONFLAG_NEUTRAL) != 0;
    const bool assigned = (flags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0;
    if ((deviceClass == "tapi/line/neutral/free" && free) ||
        (deviceClass == "tapi/line/neutral/assigned" && assigned)) {
      id = provider.adwDeviceIDLine[k];
    } else if ((deviceClass == "tapi/phone/neutral/free" && free) ||
               (deviceClass == "tapi/phone/neutral/assigned" && assigned)) {
      id = provider.adwDeviceIDPhone[k];
    }
  }
  if (!id) {
    DebugTrace("Revi_3de: ERROR;TSPI_phoneGetID,3\n");
    return PHONEERR_NODEVICE;
  }
  lpDeviceID->dwNeededSize = kDeviceIDNeededSize;
  // With a total size of 24 to 27 the call succeeds but only the needed size, 28, is set; the
  // caller sees from it that it must ask again. From 28 on, the ID follows the fixed part at
  // offset 24.
  if (lpDeviceID->dwTotalSize >= kDeviceIDNeededSize) {
    lpDeviceID->dwUsedSize = kDeviceIDNeededSize;
    lpDeviceID->dwStringFormat = STRINGFORMAT_BINARY;
    lpDeviceID->dwStringSize = sizeof(DWORD);
    lpDeviceID->dwStringOffset = kVarStringFixedSize;
    std::memcpy(reinterpret_cast<BYTE*>(lpDeviceID) + kVarStringFixedSize, &*id, sizeof(DWORD));
  }
  return 0;
}

LONG TSPI_phoneGetIcon(DWORD, LPCWSTR, LPHICON lphIcon) {
  PhoneFrame frame("TSPI_phoneGetIcon", false);
  // The module carries no icon resources on this platform: the handle is null, and the call
  // succeeds, as it does wherever the icon cannot be loaded.
  if (lphIcon != nullptr) *lphIcon = nullptr;
  return 0;
}

LONG TSPI_phoneConfigDialog(DWORD, HWND, LPCWSTR) {
  // No window is opened: the call succeeds at once, whatever device, owner window or class is
  // passed.
  PhoneFrame frame("TSPI_phoneConfigDialog", true);
  return frame.Done();
}

}  // extern "C"
