// The phone exports that read and drive a station telephone's parts: its display row, the
// hookswitch devices, volume and microphone gain, the lamps, the button descriptions and the
// phone's data blocks. Reads answer from the phone record; writes become physical-device
// invokes to the station's switch, and the switch's answers complete them. Extended-services
// phones support none of them. Every export holds the engine lock for its whole run.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/phone_control.h"
#include "TSP/Revi_3de/tspi/phone_devices.h"
#include "csta/runtime/asn_prim.h"
#include "platform/event_log.h"
#include "platform/text.h"

namespace revi3de {

namespace {

// Serves the reads and writes of a station phone around one shared record, PHONE_STRUCTURE. A
// write runs a chain of checks in which the first refusal ends the call, and the record is changed
// only after all of them have passed. It then sends its invokes through SendForPhone, which ties
// each invoke ID to the application's request, and returns the request ID. The record therefore
// shows the new display, volume or gain before the switch has answered. Data blocks, and the
// display on a Phase 2 switch, stay local and complete their request at once.
constexpr int32_t kOpSetDisplay = 274;
constexpr int32_t kOpSetLampMode = 276;
constexpr int32_t kOpSetMicrophoneMute = 279;
constexpr int32_t kOpSetSpeakerMute = 281;
constexpr int32_t kOpSetSpeakerVolume = 282;
constexpr DWORD kEventDisplayLimit = 2005;
constexpr DWORD kDisplayRow = 24;
constexpr DWORD kVarStringFixedSize = sizeof(VARSTRING);  // 24
// 24 + 24 + 1 = 49 bytes: the fixed part, the row and its NUL.
constexpr DWORD kDisplayNeededSize = kVarStringFixedSize + kDisplayRow + 1;
constexpr DWORD kButtonInfoFixedSize = sizeof(PHONEBUTTONINFO);  // 40
constexpr DWORD kFixedButtons = 18;
constexpr DWORD kDataBlocks = 8;
constexpr DWORD kDataBlockSize = 256;
// The gain is only ever on or off here, and this is the value kept for on.
constexpr DWORD kFullGain = 0x7FFF;
// Sent as the only byte of the text when the application clears the display.
constexpr BYTE kClearDisplay = 0x7F;

// Systems 1 and 4 are Phase 2, every other value Phase 3, as in phone_caps.cpp, which advertises
// the features refused here.
bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }

void Trace(const std::string& text) { DebugTrace(text.c_str()); }

// The station phone of a handle, or the refusal: a null or unknown handle fails with
// PHONEERR_OPERATIONFAILED, an extended-services phone with PHONEERR_OPERATIONUNAVAIL.
LONG StationPhone(PhoneFrame& frame, HDRVPHONE hdPhone, DWORD* i) {
  // Filled in by the classification and passed on as the text of the refusal.
  std::string notFound;
  const PhoneTarget target = ClassifyPhoneHandle(hdPhone, &notFound);
  if (target.kind == PhoneTarget::Kind::kNone) {
    return frame.Refuse(PHONEERR_OPERATIONFAILED, notFound);
  }
  if (target.kind == PhoneTarget::Kind::kExtServices) {
    return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, "501");
  }
  *i = target.index;
  return 0;
}

// The preconditions of the writing exports, in their order.
LONG WritePreconditions(PhoneFrame& frame, DWORD i, bool notSuspended) {
  // Lines and phones share the station index, so the phone's line is found under the same i.
  const LINE_STRUCTURE* line = provider.apLine[i];
  // A missing line and one out of service give the same error code; the number at the end of the
  // text tells them apart in a trace.
  if (line == nullptr) return frame.Refuse(PHONEERR_RESOURCEUNAVAIL, "Line not open,24");
  if (line->bInService == 0) return frame.Refuse(PHONEERR_RESOURCEUNAVAIL, "Line not open,23");
  const PHONE_STRUCTURE* phone = provider.apPhone[i];
  if ((phone->dwStatusFlags & PHONESTATUSFLAGS_CONNECTED) == 0) {
    return frame.Refuse(PHONEERR_INVALPHONESTATE, "Line not open,22");
  }
  // Only the hookswitch, volume and gain setters ask for this. The display and the lamps can still
  // be written while the phone is suspended.
  if (notSuspended && (phone->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED) != 0) {
    return frame.Refuse(PHONEERR_INVALPHONESTATE, "Line not open,25");
  }
  return 0;
}

// The queue check needs the switch index the first step finds, so the order is fixed. Zero means
// go on; any other value is what the export has to return.
LONG SwitchAndQueue(PhoneFrame& frame, DWORD i, DWORD* sw) {
  if (const LONG refused = frame.Switch(i, sw); refused != 0) return refused;
  return frame.Queue(*sw);
}

// What the hookswitch, volume and gain setters check before they write, in their order: the
// station phone, the write preconditions (not suspended), the switch and its queue, Phase 3.
LONG SettingPreconditions(PhoneFrame& frame, HDRVPHONE hdPhone, DWORD* i, DWORD* sw) {
  if (const LONG refused = StationPhone(frame, hdPhone, i); refused != 0) return refused;
  if (const LONG refused = WritePreconditions(frame, *i, true); refused != 0) return refused;
  if (const LONG refused = SwitchAndQueue(frame, *i, sw); refused != 0) return refused;
  // Checked last, so on a Phase 2 switch a closed line is reported as such before the missing
  // feature is.
  if (!SpeaksPhase3()) return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, "201");
  return 0;
}

// The volume and gain getters: the value the phone keeps for the hookswitch device, read from
// the given fields of its record.
LONG GetPerHookSwitchDev(LPCSTR name, HDRVPHONE hdPhone, DWORD dwHookSwitchDev, LPDWORD lpdwValue,
                         DWORD PHONE_STRUCTURE::*handset, DWORD PHONE_STRUCTURE::*speaker,
                         DWORD PHONE_STRUCTURE::*headset) {
  // The pointers to members let volume and gain share this code: the caller names the three
  // fields, and the device picks one of them.
  PhoneFrame frame(name, false);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (!SpeaksPhase3()) return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, "201");
  const PHONE_STRUCTURE* phone = provider.apPhone[i];
  // Exactly one device must be named. A combination such as handset with speaker, 1 + 2 = 3,
  // matches no case and is refused.
  switch (dwHookSwitchDev) {
    case PHONEHOOKSWITCHDEV_HANDSET:
      *lpdwValue = phone->*handset;
      return 0;
    case PHONEHOOKSWITCHDEV_SPEAKER:
      *lpdwValue = phone->*speaker;
      return 0;
    case PHONEHOOKSWITCHDEV_HEADSET:
      *lpdwValue = phone->*headset;
      return 0;
    default:
      Trace(std::string("DADI32: ERROR,") + name + ",2\n");
      return PHONEERR_INVALHOOKSWITCHDEV;
  }
}

// Sends one invoke and records it for the phone under one more hold of the lock, so that an
// answer that arrives at once finds its entry.
template <typename Send>
void SendForPhone(Send send, int32_t operation, DWORD dwRequestID, DWORD i, DWORD feature,
                  DWORD sw) {
  // The export already holds the lock on this thread, so the lock has to allow being taken again.
  EngineLock lock;
  const DWORD invokeID = send();
  // The invoke ID exists only once the send has returned, so the entry cannot be written first;
  // holding the lock over both steps closes the gap.
  RecordInvokeIDtable(invokeID, sw, operation, dwRequestID, i, feature, 1);
}

// How many open station phones have an application's text on their display.
DWORD DisplaysInUse() {
  // The configured number is capped at the table size, so the loop cannot run past apPhone.
  const DWORD stations = std::min(dadi32Config.dwNumStations, MAX_STATIONS);
  DWORD count = 0;
  for (DWORD k = 0; k < stations; ++k) {
    if (provider.apPhone[k] != nullptr && provider.apPhone[k]->bDisplayInUse != 0) ++count;
  }
  return count;
}

// Only warns, in the trace and the event log; the display is written all the same. The caller
// marks its phone as in use first, so the count includes it: over TCP 50 displays pass silently
// and the 51st brings the warning, as does each later text while the count stays above the limit.
void WarnDisplayLimit(DWORD i, LPCSTR text, DWORD dwSize) {
  const DWORD limit = CurrentLinkType() == LinkType::kTcp ? 50 : 25;
  const DWORD count = DisplaysInUse();
  if (count <= limit) return;
  // Room for the longest formatted text and its NUL.
  char insertion[kFormatMaxChars + 1];
  wsprintf_PS(insertion, "%ld devices allowed, %ld devices currently used, iPhone = %ld", limit,
              count, i);
  Trace(std::string("\n\nRevi_3de.TSP: WARNING, TSPI_phoneSetDisplay, Limit for SetDisplay "
                    "exceeded: ") +
        insertion + " \n\n");
  // The event carries the formatted counts as its insertion and the application's display text as
  // its data.
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_DISPLAY, kEventDisplayLimit,
                 insertion, dwSize, text);
}

// The call numbers of a group's members as the configuration store delivers them: as many as
// the smaller of the count it answers and the numbers it gave.
std::vector<std::string> StoreGroupMembers(LPCSTR szGroup) {
  std::vector<CString> numbers;
  const int count = g_configClient.FindAllGroupMembers(szGroup, &numbers);
  std::vector<std::string> out;
  // A count of zero or less ends the loop before the cast, where a negative number would turn into
  // a huge unsigned one.
  for (std::size_t k = 0; count > 0 && k < numbers.size() && k < static_cast<std::size_t>(count);
       ++k) {
    out.emplace_back(numbers[k].c_str());
  }
  return out;
}

// The group members of a station whose group maps to a switch; empty otherwise.
std::vector<std::string> DisplayGroupMembers(DWORD i) {
  LPCSTR group = provider.aszGroupCallNumber[i];
  // An empty group name is sorted out first, so the lookup runs only for stations that have a
  // group. Its answer -1 means the group belongs to no switch.
  if (group[0] == '\0' || fn_pex_GetDerurIDForGroup(group) == -1) return {};
  return pfnFindAllGroupMembers(group);
}

}  // namespace

// A pointer, so that the source of the members can be replaced. It is called without a check and
// must not be null.
std::vector<std::string> (*pfnFindAllGroupMembers)(LPCSTR szGroup) = StoreGroupMembers;

// Maps 0 to 0xFFFF onto 1 to 100 by whole-number division: 0 and 655 give 1, 656 gives 2, and
// 65535 / 656 = 99 gives 100. Silence is thus sent as 1, not 0.
DWORD PhoneVolumeToCsta(DWORD dwVolume) { return dwVolume / 656 + 1; }

// Takes exactly one mode. For a combination or an unknown value it returns false and leaves
// cstaMode untouched, and TSPI_phoneSetLamp then refuses the call.
bool PhoneLampModeToCsta(DWORD dwLampMode, int* cstaMode) {
  switch (dwLampMode) {
    case PHONELAMPMODE_OFF: *cstaMode = 2; return true;
    case PHONELAMPMODE_STEADY: *cstaMode = 3; return true;
    case PHONELAMPMODE_WINK: *cstaMode = 4; return true;
    case PHONELAMPMODE_FLUTTER: *cstaMode = 1; return true;
    case PHONELAMPMODE_BROKENFLUTTER: *cstaMode = 0; return true;
    default: return false;
  }
}

// Turns a hookswitch mode into mute invokes, where TRUE mutes. The speaker alone gets one invoke
// for the loudspeaker and one for the microphone; any other device set, including the speaker
// combined with another device, gets only the microphone one. An empty list means the mode is not
// available for these devices, and the caller must refuse it.
std::vector<HookswitchInvoke> HookswitchInvokes(DWORD dwHookSwitchDevs, DWORD dwHookSwitchMode) {
  const bool speakerAlone = dwHookSwitchDevs == PHONEHOOKSWITCHDEV_SPEAKER;
  switch (dwHookSwitchMode) {
    // On hook means both directions muted, which is offered for the speaker alone.
    case PHONEHOOKSWITCHMODE_ONHOOK:
      if (!speakerAlone) return {};
      return {{kOpSetSpeakerMute, TRUE}, {kOpSetMicrophoneMute, TRUE}};
    // Microphone only: the loudspeaker is muted and the microphone opened, again for the speaker
    // alone.
    case PHONEHOOKSWITCHMODE_MIC:
      if (!speakerAlone) return {};
      return {{kOpSetSpeakerMute, TRUE}, {kOpSetMicrophoneMute, FALSE}};
    // Listening only. For a handset or headset this comes down to muting the microphone: device 1
    // gives one invoke, device 2 gives two.
    case PHONEHOOKSWITCHMODE_SPEAKER:
      if (!speakerAlone) return {{kOpSetMicrophoneMute, TRUE}};
      return {{kOpSetSpeakerMute, FALSE}, {kOpSetMicrophoneMute, TRUE}};
    // Both directions open. A handset or headset needs only its microphone unmuted.
    case PHONEHOOKSWITCHMODE_MICSPEAKER:
      if (!speakerAlone) return {{kOpSetMicrophoneMute, FALSE}};
      return {{kOpSetSpeakerMute, FALSE}, {kOpSetMicrophoneMute, FALSE}};
    default:
      return {};
  }
}

}  // namespace revi3de

using namespace revi3de;

extern "C" {

// Answers from the row kept in the phone record, without asking the switch.
LONG TSPI_phoneGetDisplay(HDRVPHONE hdPhone, LPVARSTRING lpDisplay) {
  PhoneFrame frame("TSPI_phoneGetDisplay", false);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (lpDisplay == nullptr) return frame.Refuse(PHONEERR_INVALPARAM, "0");
  if (lpDisplay->dwTotalSize < kVarStringFixedSize) {
    return frame.Refuse(PHONEERR_STRUCTURETOOSMALL, "size");
  }
  // Written before the room is tested: a buffer of 24 to 48 bytes succeeds without the text and
  // learns here that it needs 49.
  lpDisplay->dwNeededSize = kDisplayNeededSize;
  if (lpDisplay->dwTotalSize >= kDisplayNeededSize) {
    lpDisplay->dwUsedSize = kDisplayNeededSize;
    lpDisplay->dwStringFormat = STRINGFORMAT_ASCII;
    lpDisplay->dwStringSize = kDisplayRow + 1;
    lpDisplay->dwStringOffset = kVarStringFixedSize;
    BYTE* text = reinterpret_cast<BYTE*>(lpDisplay) + kVarStringFixedSize;
    // Copies the full row whatever it holds; the kept row need not end in a NUL, so the next line
    // adds one.
    std::memcpy(text, provider.apPhone[i]->szDisplay, kDisplayRow);
    text[kDisplayRow] = 0;
  }
  return 0;
}

LONG TSPI_phoneSetDisplay(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD dwRow,
                          DWORD dwColumn, LPCSTR lpsDisplay, DWORD dwSize) {
  PhoneFrame frame("TSPI_phoneSetDisplay", true);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (const LONG refused = WritePreconditions(frame, i, false); refused != 0) return refused;
  // The display has a single row, so only row 0 exists; columns run from 0 to 23.
  if (dwRow != 0) return frame.Refuse(PHONEERR_INVALPARAM, "3");
  if (dwColumn >= kDisplayRow) return frame.Refuse(PHONEERR_INVALPARAM, "4");
  // Text and size have to agree. A null text with size 0 passes both tests and is the request to
  // clear the display.
  if (lpsDisplay != nullptr && dwSize == 0) return frame.Refuse(PHONEERR_INVALPARAM, "11");
  if (lpsDisplay == nullptr && dwSize != 0) return frame.Refuse(PHONEERR_INVALPARAM, "12");
  DWORD sw = 0;
  if (const LONG refused = SwitchAndQueue(frame, i, &sw); refused != 0) return refused;

  PHONE_STRUCTURE* phone = provider.apPhone[i];
  std::vector<BYTE> sent;
  if (lpsDisplay != nullptr) {
    // Set before the limit is checked, so that the count includes this phone.
    phone->bDisplayInUse = 1;
    WarnDisplayLimit(i, lpsDisplay, dwSize);
    // A longer text is cut to 24 characters. A shorter one replaces only the first n characters of
    // the kept row, and only those n are sent.
    const DWORD n = std::min(dwSize, kDisplayRow);
    std::memcpy(phone->szDisplay, lpsDisplay, n);
    sent.assign(lpsDisplay, lpsDisplay + n);
  } else {
    phone->bDisplayInUse = 0;
    // The kept row becomes 24 blanks, so a later read returns an empty line, while the switch is
    // sent the single clear byte.
    std::memset(phone->szDisplay, ' ', kDisplayRow);
    sent.assign(1, kClearDisplay);
  }
  if (!SpeaksPhase3()) {
    // A Phase 2 switch gets nothing, and no answer would come: the buffer has changed, so the
    // request is done.
    NoteTapiRequestPending(dwRequestID);
    CompleteTapiRequest(dwRequestID, 0, GetAsyncCompletionProc());
    return frame.Done(static_cast<LONG>(dwRequestID));
  }
  const DWORD count = static_cast<DWORD>(sent.size());
  // The members of the station's group get the same text, with request ID 0, so their invokes are
  // not tied to the application's request. With three members four invokes go out, and only the
  // last, the station's own, carries dwRequestID. The index i stays that of the station
  // throughout.
  for (const std::string& member : DisplayGroupMembers(i)) {
    SendForPhone([&] { return C3_Send_CSTA_setDisplay(member.c_str(), sent.data(), count, sw); },
                 kOpSetDisplay, 0, i, REQUESTED_FEATURE_FASTDATA_PHONE, sw);
  }
  SendForPhone(
      [&] {
        return C3_Send_CSTA_setDisplay(dadi32Config.szStationID[i], sent.data(), count, sw);
      },
      kOpSetDisplay, dwRequestID, i, REQUESTED_FEATURE_FASTDATA_PHONE, sw);
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// Derives the set of off-hook devices from the three modes kept in the phone record.
LONG TSPI_phoneGetHookSwitch(HDRVPHONE hdPhone, LPDWORD lpdwHookSwitchDevs) {
  PhoneFrame frame("TSPI_phoneGetHookSwitch", false);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (!SpeaksPhase3()) return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, "201");
  const PHONE_STRUCTURE* phone = provider.apPhone[i];
  // An unknown mode counts as not off hook, so a device whose state has not been learned is left
  // out of the answer.
  auto offHook = [](DWORD mode) {
    return mode != PHONEHOOKSWITCHMODE_ONHOOK && mode != PHONEHOOKSWITCHMODE_UNKNOWN;
  };
  DWORD devices = 0;
  // Each device is a bit of its own and is added at most once, so the sum equals the combined
  // flags: handset 1 and headset 4 give 5.
  if (offHook(phone->dwHandsetHookSwitchMode)) devices += PHONEHOOKSWITCHDEV_HANDSET;
  if (offHook(phone->dwHeadsetHookSwitchMode)) devices += PHONEHOOKSWITCHDEV_HEADSET;
  if (offHook(phone->dwSpeakerHookSwitchMode)) devices += PHONEHOOKSWITCHDEV_SPEAKER;
  *lpdwHookSwitchDevs = devices;
  return 0;
}

// Unlike the volume and gain setters, this one leaves the phone record alone, so
// TSPI_phoneGetHookSwitch does not show the new mode merely because it was requested.
LONG TSPI_phoneSetHookSwitch(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone,
                             DWORD dwHookSwitchDevs, DWORD dwHookSwitchMode) {
  PhoneFrame frame("TSPI_phoneSetHookSwitch", true);
  DWORD i = 0;
  DWORD sw = 0;
  if (const LONG refused = SettingPreconditions(frame, hdPhone, &i, &sw); refused != 0) {
    return refused;
  }
  // The three device bits make 1 to 7; zero names no device, and a higher value has an unknown
  // bit.
  if (dwHookSwitchDevs < 1 || dwHookSwitchDevs > 7) {
    return frame.Refuse(PHONEERR_INVALHOOKSWITCHDEV, "3");
  }
  const std::vector<HookswitchInvoke> invokes = HookswitchInvokes(dwHookSwitchDevs,
                                                                  dwHookSwitchMode);
  if (invokes.empty()) return frame.Refuse(PHONEERR_INVALHOOKSWITCHMODE, "2");
  // Every invoke carries the request: the first failure completes it, and a result completes
  // it only once its partner is answered.
  for (const HookswitchInvoke& invoke : invokes) {
    LPCSTR station = dadi32Config.szStationID[i];
    SendForPhone(
        [&] {
          // HookswitchInvokes yields only these two operations, so whatever is not a speaker mute
          // is sent as a microphone mute. A third operation would need its own branch here.
          return invoke.operation == kOpSetSpeakerMute
                     ? C3_Send_CSTA_setSpeakerMute(station, invoke.mute, sw)
                     : C3_Send_CSTA_setMicrophoneMute(station, invoke.mute, sw);
        },
        invoke.operation, dwRequestID, i, 0, sw);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// Returns the value last stored in the record for the one device named.
LONG TSPI_phoneGetVolume(HDRVPHONE hdPhone, DWORD dwHookSwitchDev, LPDWORD lpdwVolume) {
  return GetPerHookSwitchDev("TSPI_phoneGetVolume", hdPhone, dwHookSwitchDev, lpdwVolume,
                             &PHONE_STRUCTURE::dwHandsetVolume, &PHONE_STRUCTURE::dwSpeakerVolume,
                             &PHONE_STRUCTURE::dwHeadsetVolume);
}

LONG TSPI_phoneSetVolume(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD dwHookSwitchDev,
                         DWORD dwVolume) {
  PhoneFrame frame("TSPI_phoneSetVolume", true);
  DWORD i = 0;
  DWORD sw = 0;
  if (const LONG refused = SettingPreconditions(frame, hdPhone, &i, &sw); refused != 0) {
    return refused;
  }
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  BYTE apparatus[2];
  // Handset and headset share one setting: naming either stores the volume for both and addresses
  // apparatus 0 and 1. The speaker stands for 2 and 3.
  if (dwHookSwitchDev == PHONEHOOKSWITCHDEV_HANDSET ||
      dwHookSwitchDev == PHONEHOOKSWITCHDEV_HEADSET) {
    // The value is kept unscaled, so a read returns exactly what was set; scaling happens only for
    // the switch.
    phone->dwHandsetVolume = dwVolume;
    phone->dwHeadsetVolume = dwVolume;
    apparatus[0] = 0x00;
    apparatus[1] = 0x01;
  } else if (dwHookSwitchDev == PHONEHOOKSWITCHDEV_SPEAKER) {
    phone->dwSpeakerVolume = dwVolume;
    apparatus[0] = 0x02;
    apparatus[1] = 0x03;
  } else {
    // Device combinations end here as well, before anything has been stored or sent.
    return frame.Refuse(PHONEERR_INVALHOOKSWITCHDEV, "2");
  }
  const int volume = static_cast<int>(PhoneVolumeToCsta(dwVolume));
  // Both invokes carry the same request. The feature recorded with each tells the first from the
  // second when their answers come in.
  const DWORD features[2] = {REQUESTED_FEATURE_PHONE_VOLUME_FIRST, REQUESTED_FEATURE_PHONE_VOLUME};
  for (int k = 0; k < 2; ++k) {
    // Each pass sends a single octet, the apparatus it addresses, with the same volume.
    CSTA3V6::AsnOcts octet;
    octet.Set(&apparatus[k], 1);
    SendForPhone(
        [&] {
          return C3_Send_CSTA_setSpeakerVolume(dadi32Config.szStationID[i], octet, volume, sw);
        },
        kOpSetSpeakerVolume, dwRequestID, i, features[k], sw);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_phoneGetGain(HDRVPHONE hdPhone, DWORD dwHookSwitchDev, LPDWORD lpdwGain) {
  return GetPerHookSwitchDev("TSPI_phoneGetGain", hdPhone, dwHookSwitchDev, lpdwGain,
                             &PHONE_STRUCTURE::dwHandsetGain, &PHONE_STRUCTURE::dwSpeakerGain,
                             &PHONE_STRUCTURE::dwHeadsetGain);
}

// The device argument is ignored: the gain applies to handset, speaker and headset alike.
LONG TSPI_phoneSetGain(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD, DWORD dwGain) {
  PhoneFrame frame("TSPI_phoneSetGain", true);
  DWORD i = 0;
  DWORD sw = 0;
  if (const LONG refused = SettingPreconditions(frame, hdPhone, &i, &sw); refused != 0) {
    return refused;
  }
  PHONE_STRUCTURE* phone = provider.apPhone[i];
  // Any gain but zero becomes full gain, so setting 100 reads back as 32767.
  const DWORD gain = dwGain != 0 ? kFullGain : 0;
  phone->dwHandsetGain = gain;
  phone->dwSpeakerGain = gain;
  phone->dwHeadsetGain = gain;
  SendForPhone(
      [&] {
        // To the switch, gain is only a microphone mute: zero mutes, anything else unmutes.
        return C3_Send_CSTA_setMicrophoneMute(dadi32Config.szStationID[i], dwGain == 0, sw);
      },
      kOpSetMicrophoneMute, dwRequestID, i, 0, sw);
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// The kept record is not changed; the mode goes to the switch only.
LONG TSPI_phoneSetLamp(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD dwButtonLampID,
                       DWORD dwLampMode) {
  PhoneFrame frame("TSPI_phoneSetLamp", true);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (const LONG refused = WritePreconditions(frame, i, false); refused != 0) return refused;
  // Valid IDs are 0 to 248. This is tested before the switch is looked up, so a bad ID is reported
  // even when no switch can be used.
  if (dwButtonLampID >= MAX_PHONE_BUTTONS) {
    Trace("Revi_3de: ERROR;TSPI_phoneSetLamp,2\n");
    return PHONEERR_INVALBUTTONLAMPID;
  }
  DWORD sw = 0;
  if (const LONG refused = SwitchAndQueue(frame, i, &sw); refused != 0) return refused;
  if (!SpeaksPhase3()) {
    Trace("Revi_3de: TSPI_phoneSetLamp, unavailable for CSTA Phase 2\n");
    return PHONEERR_OPERATIONUNAVAIL;
  }
  int mode = 0;
  if (!PhoneLampModeToCsta(dwLampMode, &mode)) {
    Trace("Revi_3de: ERROR, TSPI_phoneSetLamp, PHONEERR_INVALLAMPMODE\n");
    return PHONEERR_INVALLAMPMODE;
  }
  // The ID goes out as four octets, lowest byte first: lamp 20 becomes 14 00 00 00 in hexadecimal.
  const BYTE id[4] = {static_cast<BYTE>(dwButtonLampID), static_cast<BYTE>(dwButtonLampID >> 8),
                      static_cast<BYTE>(dwButtonLampID >> 16),
                      static_cast<BYTE>(dwButtonLampID >> 24)};
  CSTA3V6::AsnOcts lamp;
  lamp.Set(id, sizeof id);
  SendForPhone(
      [&] { return C3_Send_CSTA_setLampMode(dadi32Config.szStationID[i], lamp, mode, sw); },
      kOpSetLampMode, dwRequestID, i, 0, sw);
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// Describes one button: the fixed ones from a built-in table, the others from the phone record.
// The label is optional and is left out when the buffer has no room for it.
LONG TSPI_phoneGetButtonInfo(HDRVPHONE hdPhone, DWORD dwButtonLampID,
                             LPPHONEBUTTONINFO lpButtonInfo) {
  PhoneFrame frame("TSPI_phoneGetButtonInfo", false);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (dwButtonLampID >= MAX_PHONE_BUTTONS) {
    return frame.Refuse(PHONEERR_INVALBUTTONLAMPID, "2");
  }
  if (!SpeaksPhase3()) {
    Trace("Revi_3de: TSPI_phoneGetButtonInfo, unavailable for CSTA Phase 2\n");
    return PHONEERR_OPERATIONUNAVAIL;
  }
  if (lpButtonInfo == nullptr) return frame.Refuse(PHONEERR_INVALPARAM, "0");
  if (lpButtonInfo->dwTotalSize < kButtonInfoFixedSize) {
    return frame.Refuse(PHONEERR_STRUCTURETOOSMALL, "size");
  }
  // Indexed by button ID, so the order matters: 0 and 10 are both labelled "0", 11 to 14 are *, #,
  // + and -, and the display keys follow from 15.
  static constexpr const char* kLabels[kFixedButtons] = {"0", "1", "2", "3", "4", "5",
                                                          "6", "7", "8", "9", "0", "*",
                                                          "#", "+", "-", "<", ">", "/"};
  DWORD mode = 0;
  DWORD function = PHONEBUTTONFUNCTION_UNKNOWN;
  std::string label;
  // These limits must match the ones StationCaps uses for its button lists, or the two calls would
  // describe the same button differently.
  if (dwButtonLampID < kFixedButtons) {
    label = kLabels[dwButtonLampID];
    if (dwButtonLampID <= 12) {
      mode = PHONEBUTTONMODE_KEYPAD;
    } else if (dwButtonLampID <= 14) {
      mode = PHONEBUTTONMODE_LOCAL;
      function = dwButtonLampID == 13 ? PHONEBUTTONFUNCTION_VOLUMEUP : PHONEBUTTONFUNCTION_VOLUMEDOWN;
    } else {
      mode = PHONEBUTTONMODE_DISPLAY;
    }
  } else {
    const PHONE_BUTTON_RECORD& b = provider.apPhone[i]->Buttons[dwButtonLampID];
    mode = b.dwButtonMode;
    // Takes off the same offset as the capabilities do, so a stored 0x40000005 is reported as 5.
    function = b.dwButtonFunction - 0x40000000u;
    // The length is bounded by the field, so a label that fills it without a NUL is still read
    // correctly.
    label.assign(b.szButtonText, strnlen(b.szButtonText, sizeof b.szButtonText));
  }
  const std::u16string wide = platform::AnsiToWide(label);
  // Counts the NUL: the label "#" takes 4 bytes, which makes the needed size 44.
  const DWORD labelSize = static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t));
  const DWORD total = lpButtonInfo->dwTotalSize;
  lpButtonInfo->dwUsedSize = kButtonInfoFixedSize;
  lpButtonInfo->dwNeededSize = kButtonInfoFixedSize + labelSize;
  lpButtonInfo->dwButtonMode = mode;
  lpButtonInfo->dwButtonFunction = function;
  // Stays zero when the label does not fit, which tells the caller there is no text to read.
  lpButtonInfo->dwButtonTextSize = 0;
  lpButtonInfo->dwButtonTextOffset = 0;
  // The size check above guarantees at least 40 bytes, so the subtraction cannot wrap. With 40 to
  // 43 bytes the "#" button still returns its mode and function, only without the label.
  if (total - kButtonInfoFixedSize >= labelSize) {
    BYTE* at = reinterpret_cast<BYTE*>(lpButtonInfo) + kButtonInfoFixedSize;
    std::memcpy(at, wide.c_str(), labelSize);
    lpButtonInfo->dwButtonTextSize = labelSize;
    lpButtonInfo->dwButtonTextOffset = kButtonInfoFixedSize;
    lpButtonInfo->dwUsedSize = kButtonInfoFixedSize + labelSize;
  }
  lpButtonInfo->dwDevSpecificSize = 0;
  lpButtonInfo->dwDevSpecificOffset = 0;
  // The state is reported as unavailable for every button, pressed or not.
  lpButtonInfo->dwButtonState = PHONEBUTTONSTATE_UNAVAIL;
  return 0;
}

// Works on Phase 2 switches too, since the blocks live in the phone record and the switch is not
// involved.
LONG TSPI_phoneGetData(HDRVPHONE hdPhone, DWORD dwDataID, LPVOID lpData, DWORD dwSize) {
  PhoneFrame frame("TSPI_phoneGetData", false);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (dwDataID >= kDataBlocks) {
    Trace("Revi_3de: ERROR, TSPI_phoneGetData, 2\n");
    return PHONEERR_INVALDATAID;
  }
  if (dwSize > kDataBlockSize) {
    Trace("Revi_3de: ERROR, TSPI_phoneGetData, 3\n");
    return PHONEERR_OPERATIONFAILED;
  }
  // A null buffer is accepted only with size 0, which succeeds and copies nothing.
  if (dwSize != 0 && lpData == nullptr) return frame.Refuse(PHONEERR_INVALPARAM, "0");
  if (dwSize != 0) {
    // The blocks lie one after another, 256 bytes each, so block 3 starts at offset 768. The two
    // limits above keep the copy within its own block.
    std::memcpy(lpData, provider.apPhone[i]->PhoneData + dwDataID * kDataBlockSize, dwSize);
  }
  return 0;
}

// Stores the block in the phone record and sends nothing, so it needs neither an open line nor a
// connected phone.
LONG TSPI_phoneSetData(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD dwDataID,
                       LPVOID const lpData, DWORD dwSize) {
  PhoneFrame frame("TSPI_phoneSetData", true);
  DWORD i = 0;
  if (const LONG refused = StationPhone(frame, hdPhone, &i); refused != 0) return refused;
  if (dwDataID >= kDataBlocks) return frame.Refuse(PHONEERR_INVALDATAID, "2");
  // An oversized write is refused with PHONEERR_NOMEM, whereas an oversized read gives
  // PHONEERR_OPERATIONFAILED.
  if (dwSize > kDataBlockSize) return frame.Refuse(PHONEERR_NOMEM, "3");
  if (dwSize != 0 && lpData == nullptr) return frame.Refuse(PHONEERR_INVALPARAM, "0");
  if (dwSize != 0) {
    // A write shorter than 256 bytes replaces only the start of the block; the rest keeps its
    // earlier content.
    std::memcpy(provider.apPhone[i]->PhoneData + dwDataID * kDataBlockSize, lpData, dwSize);
  }
  // No switch answer will ever complete this request, so it is noted as pending and completed with
  // result 0 right here, before the export returns its ID.
  NoteTapiRequestPending(dwRequestID);
  CompleteTapiRequest(dwRequestID, 0, GetAsyncCompletionProc());
  return frame.Done(static_cast<LONG>(dwRequestID));
}

}  // extern "C"
