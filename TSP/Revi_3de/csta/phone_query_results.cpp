// The initial queries of a phone and their results: hookswitch, microphone and speaker mute,
// speaker volume and the buttons, whose result drives the queries of single buttons one at a
// time. The phone is suspended towards TAPI while any of them is outstanding.
#include <algorithm>
#include <cstring>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/csta/phone_queries.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/result_entry.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_microphone_mute.h"
#include "csta/asn1/csta_get_speaker_mute.h"
#include "csta/asn1/csta_get_speaker_volume.h"
#include "csta/private/dozudez_private_data.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// Initial phone queries are sent under the engine lock and recorded in the invoke table, and that
// table decides how long a phone stays suspended. An answer's handler finds its entry with
// FindPending, updates the phone record, reports the changes to TAPI and ends in Done. Done frees
// the entry and then checks whether another initial query of that phone is outstanding. The button
// handler extends this into a chain: the first answer marks which buttons exist, and each further
// step asks for one of them. The following query must be recorded before the current entry is
// freed, or the phone would resume between two buttons.
constexpr DWORD kGainOn = 0x7FFF;
constexpr DWORD kVolumeStep = 656;  // one step of the switch's 0..100 in TAPI's 0..0xFFFF
constexpr DWORD kVolumeMax = 0xFFFF;
// These two are positions in byButtonState, not values stored there. A button with present set and
// queried clear is still waiting for its own query.
constexpr BYTE kQueried = 0;  // the button record's state bytes
constexpr BYTE kPresent = 1;

// An application without a phone callback gets no message, but the callers have updated the record
// by then, so its state stays current.
void PhoneState(PHONE_STRUCTURE* phone, DWORD state, DWORD_PTR p2 = 0) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, p2, 0);
  }
}

// A volume of the switch (0..100) in TAPI's range; what lies outside is held at its ends.
DWORD TapiVolume(long volume) {
  // Zero and negative values end here, which keeps the cast to unsigned below from turning a
  // negative volume into a huge one.
  if (volume <= 0) return 0;
  // A volume of 50 gives 50 * 656 = 32800 and 99 gives 64944. 100 would give 65600, just above the
  // range, and is held at 65535.
  return static_cast<DWORD>(std::min<unsigned long>(static_cast<unsigned long>(volume) * kVolumeStep,
                                                    kVolumeMax));
}

// The end of an answer: its entry freed, then the resume rule.
void Done(const Pending& p) {
  // The entry must be freed first. The resume rule scans the same table and would otherwise find
  // this answered query still in use and leave the phone suspended.
  reset_invokeIDtable(p.invokeID);
  ResumePhoneWhenQueriesDone(p.station);
}

// The decimal value of a button function text (digits up to the first other character).
DWORD FunctionValue(const AsnOcts& text) {
  DWORD value = 0;
  for (AsnLen i = 0; i < text.length && i < 10; ++i) {
    const unsigned char c = text.data[i];
    // "12x4" gives 12, and a text that is empty or starts with another character gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The lowest button that the switch reported and that was not queried on its own yet;
// MAX_PHONE_BUTTONS when none is left.
DWORD NextButtonToQuery(const PHONE_STRUCTURE* phone) {
  for (DWORD b = 0; b < MAX_PHONE_BUTTONS; ++b) {
    const BYTE* state = phone->Buttons[b].byButtonState;
    // The scan starts from button 0 each time and needs no stored position: marking a button as
    // queried is what moves the chain on. With buttons 3 and 7 present and 3 already queried, the
    // result is 7.
    if (state[kPresent] != 0 && state[kQueried] == 0) return b;
  }
  return MAX_PHONE_BUTTONS;
}

void MarkPresent(PHONE_STRUCTURE* phone, DWORD first, DWORD last) {
  // Both ends are included, and the range is cut off at the size of the button array. Marking a
  // button again leaves its queried byte alone, so a finished button is not asked for twice.
  for (DWORD b = first; b <= last && b < MAX_PHONE_BUTTONS; ++b) {
    phone->Buttons[b].byButtonState[kPresent] = 1;
  }
}

}  // namespace

bool IsInitialPhoneQuery(int32_t operation) {
  switch (operation) {
    // Queries for a single button are recorded under this operation too, so the whole button chain
    // counts as initial queries and holds back the resume.
    case kOpGetButtonInformation:
    case kOpGetHookswitchStatus:
    case kOpGetMicrophoneMute:
    case kOpGetSpeakerMute:
    case kOpGetSpeakerVolume:
      return true;
    default:
      return false;
  }
}

void SuspendPhone(PHONE_STRUCTURE* phone) {
  // The first query of a series suspends the phone; the later ones find the flag set and send no
  // second PHONESTATE_SUSPEND.
  if (phone == nullptr || (phone->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED) != 0) return;
  phone->bInitialPhoneQueryCompleted = FALSE;
  // Set before the callback, so that a query started from inside it does not suspend the phone
  // again.
  phone->dwStatusFlags |= PHONESTATUSFLAGS_SUSPENDED;
  PhoneState(phone, PHONESTATE_SUSPEND);
}

void ResumePhoneWhenQueriesDone(DWORD iPhone) {
  if (iPhone >= MAX_STATIONS) return;
  // Done calls this with the engine lock already held, so the lock has to allow nesting within one
  // thread.
  EngineLock lock;
  PHONE_STRUCTURE* phone = provider.apPhone[iPhone];
  if (phone == nullptr) return;
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    // An entry holds the phone back only if it meets these conditions together. Line queries of
    // the same station, or phone queries of another one, do not delay the resume.
    if (e.bInUse && e.bPhone && e.dwLinePhone == iPhone && IsInitialPhoneQuery(e.operation_value)) {
      return;
    }
  }
  // Set before the suspended flag is tested, because queries sent without suspension also wait for
  // this mark. Such a phone gets no PHONESTATE_RESUME, having never been told of a suspension.
  phone->bInitialPhoneQueryCompleted = TRUE;
  if ((phone->dwStatusFlags & PHONESTATUSFLAGS_SUSPENDED) == 0) return;
  phone->dwStatusFlags &= ~PHONESTATUSFLAGS_SUSPENDED;
  PhoneState(phone, PHONESTATE_RESUME);
}

void SendPhoneQuery(DWORD (*builder)(LPCSTR, DWORD), int32_t operation, DWORD iPhone,
                    DWORD dwSwitchID, bool suspend) {
  EngineLock lock;
  // The index is not checked here, so the caller must pass a station below MAX_STATIONS. A station
  // without a phone record sends nothing.
  PHONE_STRUCTURE* phone = provider.apPhone[iPhone];
  if (phone == nullptr) return;
  if (suspend) {
    SuspendPhone(phone);
  } else {
    phone->bInitialPhoneQueryCompleted = FALSE;
  }
  const DWORD invokeID = builder(dadi32Config.szStationID[iPhone], dwSwitchID);
  // The final 1 records the query for the phone, which is what the resume rule looks for. Sending
  // and recording happen under one lock, so a handler that takes the lock cannot look for the
  // entry before it exists.
  RecordInvokeIDtable(invokeID, dwSwitchID, operation, 0, iPhone, 0, 1);
}

void SendInitialPhoneQueries(DWORD iPhone, DWORD dwSwitchID) {
  EngineLock lock;
  struct Query {
    DWORD states;  // 0: asked by the button modes
    DWORD (*builder)(LPCSTR, DWORD);
    int32_t operation;
  };
  // The order matters to the results: the microphone handler acts on hookswitch modes that the
  // hookswitch and speaker mute answers set, so those two are asked first.
  static constexpr Query kQueries[] = {
      {kPhoneStatesHookswitch, &C3_Send_CSTA_getHookswitchStatus, kOpGetHookswitchStatus},
      {kPhoneStatesSpeakerMute, &C3_Send_CSTA_getSpeakerMute, kOpGetSpeakerMute},
      {kPhoneStatesMicrophoneMute, &C3_Send_CSTA_getMicrophoneMute, kOpGetMicrophoneMute},
      {kPhoneStatesSpeakerVolume, &C3_Send_CSTA_getSpeakerVolume, kOpGetSpeakerVolume},
      {0, &C3_Send_CSTA_getButtonInformation_allButtons, kOpGetButtonInformation},
  };
  for (const Query& q : kQueries) {
    // A TAPI callback of an earlier query may have closed the phone or its line.
    const PHONE_STRUCTURE* phone = provider.apPhone[iPhone];
    if (phone == nullptr || provider.apLine[iPhone] == nullptr) return;
    // One state can ask for several queries. A mask of 0x200 meets 0x0A00 and 0x2DA00 and so sends
    // the hookswitch and microphone queries, but not speaker mute (0x9000) or speaker volume
    // (0x12400).
    const bool asked = q.states != 0 ? (phone->dwPhoneStates & q.states) != 0
                                     : phone->dwButtonModes != 0;
    if (asked) SendPhoneQuery(q.builder, q.operation, iPhone, dwSwitchID);
  }
  // Queries recorded in the loop are still in the table, so the phone normally stays suspended
  // here. The call takes effect when nothing was asked, for example for a phone suspended by an
  // out-of-service event.
  ResumePhoneWhenQueriesDone(iPhone);
}

long C3_get_PrivButtonInformationResult_NumBLFs(const CSTACommonArguments* extensions) {
  const DozudezPrivateDataElementList* elements = PrivateElementsOf(extensions);
  if (elements == nullptr) return 0;
  long count = 0;
  for (int i = 0; i < elements->Count(); ++i) {
    const DozudezPrivateDataElement* e = elements->At(i);
    const PrivButtonInformationResult* r = e != nullptr ? e->buttonInformationResult() : nullptr;
    if (r != nullptr) count = static_cast<long>(r->numberOfBLFS);
  }
  return count;
}

void C3_OnROSE_result_getHookswitchStatus(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  // Without a matching entry there is nothing to free, so the handler leaves without Done. Once an
  // entry is found, Done is reached even if the result value is missing; otherwise the phone would
  // stay suspended.
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getHookswitchStatus", Record::kPhone,
                   &p)) {
    return;
  }
  if (const auto* r = ResultValue<GetHookswitchStatusResult>(message)) {
    for (int i = 0; i < r->hookswitchStatusList.Count(); ++i) {
      const HookswitchStatusListSeq* entry = r->hookswitchStatusList.At(i);
      if (entry == nullptr) continue;
      const bool onHook = entry->hookswitchOnHook;
      // Off hook is recorded as microphone and speaker both on, with the gain up. A muted
      // microphone is corrected later by the microphone answer, which looks for exactly this mode.
      p.phone->dwHandsetHookSwitchMode =
          onHook ? PHONEHOOKSWITCHMODE_ONHOOK : PHONEHOOKSWITCHMODE_MICSPEAKER;
      p.phone->dwHandsetGain = onHook ? 0 : kGainOn;
      PhoneState(p.phone, PHONESTATE_HANDSETHOOKSWITCH, p.phone->dwHandsetHookSwitchMode);
      PhoneState(p.phone, PHONESTATE_HANDSETGAIN);
    }
  }
  Done(p);
}

void C3_OnROSE_result_getSpeakerMute(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getSpeakerMute", Record::kPhone, &p)) {
    return;
  }
  if (const auto* r = ResultValue<GetSpeakerMuteResult>(message)) {
    for (int i = 0; i < r->speakerMuteList.Count(); ++i) {
      const SpeakerMuteListSeq* entry = r->speakerMuteList.At(i);
      if (entry == nullptr) continue;
      const DWORD mode =
          entry->speakerMuteOn ? PHONEHOOKSWITCHMODE_ONHOOK : PHONEHOOKSWITCHMODE_MICSPEAKER;
      p.phone->dwSpeakerHookSwitchMode = mode;
      // The headset has no entry of its own in this answer and takes the speaker's mode.
      p.phone->dwHeadsetHookSwitchMode = mode;
      PhoneState(p.phone, PHONESTATE_SPEAKERHOOKSWITCH, p.phone->dwSpeakerHookSwitchMode);
      PhoneState(p.phone, PHONESTATE_HEADSETHOOKSWITCH, p.phone->dwHeadsetHookSwitchMode);
    }
  }
  Done(p);
}

void C3_OnROSE_result_getMicrophoneMute(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getMicrophoneMute", Record::kPhone,
                   &p)) {
    return;
  }
  if (const auto* r = ResultValue<GetMicrophoneMuteResult>(message)) {
    PHONE_STRUCTURE* phone = p.phone;
    struct Apparatus {
      DWORD* mode;
      DWORD* gain;
      DWORD hookswitchState;
    };
    // The pointers lead into the phone record, so one loop can change the mode and gain of the
    // three apparatus in place.
    const Apparatus apparatus[] = {
        {&phone->dwHandsetHookSwitchMode, &phone->dwHandsetGain, PHONESTATE_HANDSETHOOKSWITCH},
        {&phone->dwSpeakerHookSwitchMode, &phone->dwSpeakerGain, PHONESTATE_SPEAKERHOOKSWITCH},
        {&phone->dwHeadsetHookSwitchMode, &phone->dwHeadsetGain, PHONESTATE_HEADSETHOOKSWITCH},
    };
    for (int i = 0; i < r->microphoneMuteList.Count(); ++i) {
      const MicrophoneMuteListSeq* entry = r->microphoneMuteList.At(i);
      if (entry == nullptr) continue;
      const bool muted = entry->microphoneMuteOn;
      for (const Apparatus& a : apparatus) {
        *a.gain = 0;
        // Only an apparatus whose microphone and speaker are both on is affected; the others just
        // get gain 0. With the handset in MICSPEAKER and the speaker on hook, a muted answer moves
        // the handset to SPEAKER with gain 0 and leaves the speaker on hook. An unmuted answer
        // keeps the handset's mode and sets its gain to 0x7FFF.
        if (*a.mode != PHONEHOOKSWITCHMODE_MICSPEAKER) continue;
        if (muted) {
          *a.mode = PHONEHOOKSWITCHMODE_SPEAKER;
          PhoneState(phone, a.hookswitchState, *a.mode);
        } else {
          *a.gain = kGainOn;
        }
      }
      PhoneState(phone, PHONESTATE_HANDSETGAIN);
      PhoneState(phone, PHONESTATE_SPEAKERGAIN);
      PhoneState(phone, PHONESTATE_HEADSETGAIN);
    }
  }
  Done(p);
}

void C3_OnROSE_result_getSpeakerVolume(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getSpeakerVolume", Record::kPhone,
                   &p)) {
    return;
  }
  if (const auto* r = ResultValue<GetSpeakerVolumeResult>(message)) {
    // The switch lists its apparatus in a fixed order: the second entry is the handset (and
    // headset), the fourth the loudspeaker.
    const SpeakerVolumeListSeq* handset =
        r->speakerVolumeList.Count() > 1 ? r->speakerVolumeList.At(1) : nullptr;
    // The absolute volume is optional. Without it the stored volumes stay as they were and no
    // message is sent.
    if (handset != nullptr && handset->speakerVolAbs != nullptr) {
      const DWORD volume = TapiVolume(static_cast<long>(*handset->speakerVolAbs));
      p.phone->dwHandsetVolume = volume;
      p.phone->dwHeadsetVolume = volume;
      PhoneState(p.phone, PHONESTATE_HANDSETVOLUME);
      PhoneState(p.phone, PHONESTATE_HEADSETVOLUME);
    }
    const SpeakerVolumeListSeq* speaker =
        r->speakerVolumeList.Count() > 3 ? r->speakerVolumeList.At(3) : nullptr;
    if (speaker != nullptr && speaker->speakerVolAbs != nullptr) {
      p.phone->dwSpeakerVolume = TapiVolume(static_cast<long>(*speaker->speakerVolAbs));
      PhoneState(p.phone, PHONESTATE_SPEAKERVOLUME);
    }
  }
  Done(p);
}

void C3_OnROSE_result_getButtonInformation(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getButtonInformation", Record::kPhone,
                   &p)) {
    return;
  }
  PHONE_STRUCTURE* phone = p.phone;
  const ROSEapdus* rose = message.get_rOSE();
  const RORSapdu* rors = rose != nullptr ? rose->get_rors_apdu() : nullptr;
  if (rors == nullptr || rors->rORSapduSeq == nullptr) {
    DebugTrace("\n\nRevi_3de.TSP: C3_OnROSE_result_getButtonInformation, no rORSapduSeq\n\n");
    Done(p);
    return;
  }
  const auto* r = ResultValue<GetButtonInformationResult>(message);
  if (r == nullptr) {
    DebugTrace(
        "\n\nRevi_3de.TSP: C3_OnROSE_result_getButtonInformation, no "
        "getButtonInformationResult\n\n");
    Done(p);
    return;
  }
  // This tells the two kinds of answer apart. The query for all buttons was recorded with feature
  // 0, and the steps of the chain carry the single button mark.
  const bool single = p.entry->dwRequestedFeature == REQUESTED_FEATURE_SINGLE_BUTTON;
  // The button this step of the chain asked for: it counts as queried whatever the switch
  // answers, so that the chain always comes to its end.
  const DWORD asked = single ? NextButtonToQuery(phone) : MAX_PHONE_BUTTONS;
  bool filled = false;
  for (int i = 0; i < r->buttonList.Count(); ++i) {
    const ButtonListSeq* entry = r->buttonList.At(i);
    if (entry == nullptr || entry->button.length == 0) continue;
    const DWORD id = entry->button.data[0];
    // The first octet is the button's index in the record array. An index beyond the array ends
    // the reading of the list, and the entries after it are ignored.
    if (id >= MAX_PHONE_BUTTONS) break;
    PHONE_BUTTON_RECORD& button = phone->Buttons[id];
    if (!single) {
      // The answer for all buttons establishes only which buttons exist; function and text come
      // from the single queries that follow.
      button.byButtonState[kPresent] = 1;
      continue;
    }
    button.byButtonState[kQueried] = 1;
    // A button without a function counts as queried but keeps its earlier function, text and mode.
    if (entry->buttonFunction == nullptr) continue;
    button.dwButtonFunction = FunctionValue(*entry->buttonFunction);
    // Emptied first, so that a button without an associated number does not keep an old text and
    // get the call mode below.
    button.szButtonText[0] = '\0';
    if (entry->buttonAssociatedNumber != nullptr) {
      C3_strcpy_DeviceID(button.szButtonText, sizeof button.szButtonText,
                         entry->buttonAssociatedNumber);
    }
    button.dwButtonMode =
        button.szButtonText[0] != '\0' ? PHONEBUTTONMODE_CALL : PHONEBUTTONMODE_FEATURE;
    button.byButtonState[kPresent] = 1;
    filled = true;
  }
  if (asked < MAX_PHONE_BUTTONS) phone->Buttons[asked].byButtonState[kQueried] = 1;
  // One message covers the whole answer, however many buttons it filled.
  if (filled) PhoneState(phone, PHONESTATE_CAPSCHANGE);

  // Each BLF unit adds 90 buttons: one unit covers 62 to 151, and the second continues from 152 to
  // 241. Another count adds none. The marked buttons then join the chain like those the switch
  // listed.
  switch (C3_get_PrivButtonInformationResult_NumBLFs(r->extensions)) {
    case 1:
      MarkPresent(phone, 62, 151);
      break;
    case 2:
      MarkPresent(phone, 62, 151);
      MarkPresent(phone, 152, 241);
      break;
    default:
      break;
  }

  const DWORD next = NextButtonToQuery(phone);
  // MAX_PHONE_BUTTONS means that no present button is left to query. The chain also ends if button
  // 0 comes up.
  if (next == 0 || next >= MAX_PHONE_BUTTONS) {
    Done(p);
    return;
  }
  // Systems 3 and 5 look up the switch of the station itself; for the others the query goes to
  // switch 0.
  DWORD sw = 0;
  if (dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5) {
    sw = provider.adwSwitchID[p.station];
    if (sw >= NumberOfSwitches()) {
      // A station without a known switch: the query has nowhere to go; the chain ends here.
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\n\nRevi_3de.TSP: ERROR, C3_OnROSE_result_getButtonInformation, dwSwitchID not "
                  "found for DeviceID = \"%s\", dwSwitchID = %08lxH (%ld) \n\n",
                  static_cast<LPCSTR>(dadi32Config.szStationID[p.station]), sw, sw);
      DebugTrace(text);
      ReportSwitchIndexOutOfRange("in C3_OnROSE_result_getButtonInformation", p.station, sw);
      Done(p);
      return;
    }
  }
  // The chain goes on in the state its first query left the phone in: suspended where the
  // queries suspend it, not suspended where they do not.
  const BYTE octet = static_cast<BYTE>(next);
  AsnOcts button;
  button.Set(&octet, 1);
  const DWORD invokeID =
      C3_Send_CSTA_getButtonInformation_singleButton(dadi32Config.szStationID[p.station], button, sw);
  // The single button mark makes the next answer take the branch that fills in a button and moves
  // the chain on.
  RecordInvokeIDtable(invokeID, sw, kOpGetButtonInformation, 0, p.station,
                      REQUESTED_FEATURE_SINGLE_BUTTON, 1);
  // The next query is already in the table, so this frees the answered entry without resuming the
  // phone.
  Done(p);
}

}  // namespace revi3de
