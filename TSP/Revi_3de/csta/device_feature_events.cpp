// The feature reports of a monitored device: the charge of a call, the handset hookswitch,
// do-not-disturb and forwarding, the start and end of an announcement played into a call, and
// the switch's escape invokes, of which the heartbeat keeps the link supervision quiet.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/device_feature_events.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/csta/receive_handler_trace.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_charging_event.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_do_not_disturb_event.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_forwarding_event.h"
#include "csta/asn1/csta_hookswitch_event.h"
#include "csta/asn1/csta_play_event.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_stop_event.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/private/acl2.h"
#include "csta/private/dozudez_private_data.h"
#include "csta/private/maint.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// An escape is taken as a heartbeat only with this action and the application below, whose value
// is also the index of "MAINT" in the name table of the escape handler.
constexpr int kAclMaintAction = 0xC4;
constexpr int kMaintApplication = 6;
// The field of one call slot.
constexpr DWORD kChargeInfoSize = sizeof(LINE_STRUCTURE::szChargeInfo[0]);

// The event's family as `get` picks it, with the station and line of its monitor.
template <class Event, class Get>
const Event* DeviceEventOf(const CSTAMsg& message, DWORD dwSwitchID, Get get, DWORD* iLine,
                           LINE_STRUCTURE** line) {
  // Each step may find nothing, and then the result is null. The handlers may use iLine and line
  // only after a non-null result, since iLine is also written when the station turns out to be
  // unknown.
  const CSTAEventReportArgument* report = EventReportOf(message);
  if (report == nullptr || report->eventSpecificInfo == nullptr) return nullptr;
  const Event* e = get(*report->eventSpecificInfo);
  if (e == nullptr) return nullptr;
  *iLine = StationOfEvent(message, dwSwitchID);
  // Guards the index into apLine: a value of MAX_STATIONS or above means that no station belongs
  // to the event.
  if (*iLine >= MAX_STATIONS) return nullptr;
  *line = provider.apLine[*iLine];
  // The event is dropped when the station has no line record, so a handler that gets an event can
  // write to the line without testing it again.
  return *line != nullptr ? e : nullptr;
}

// Do-not-disturb and forwarding both report through this one address state, so the application has
// to query the address to learn which of them changed. The message concerns address 0 and no call,
// hence the null call.
void AddressForward(LINE_STRUCTURE* line) {
  SendLineMessage(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_FORWARD, 0);
}

// p2 carries the detail that some states need, such as the new mode for the hookswitch; for the
// others it stays 0. Without a callback the change is kept in the phone record but not reported.
void PhoneState(PHONE_STRUCTURE* phone, DWORD state, DWORD_PTR p2 = 0) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, p2, 0);
  }
}

// LINE_CALLINFO with the treatment state for the call of a voice-unit event.
void TreatmentChanged(DWORD iLine, LINE_STRUCTURE* line, const ConnectionID* connection) {
  // Start and end of an announcement both come here and send the same message, so the message
  // alone does not tell them apart. Nothing is stored in the slot.
  if (connection == nullptr) return;
  const DWORD k = FindUsedCallSlot(iLine, connection);
  // No slot in use carries the call, so there is nothing to report, and k must not be used as an
  // index.
  if (k >= MAX_CALLS) return;
  CallInfo(line, k, LINECALLINFOSTATE_TREATMENT);
}

}  // namespace

// The multiplier is a code for a power of ten, with code 1 standing for hundredths, the unit of
// the result. An amount of 5 with code 2 (tenths) gives 50, and with code 3 (whole units) gives
// 500.
std::int64_t ChargeInHundredths(std::int32_t amount, std::int32_t multiplier) {
  // Widened before the multiplication: the largest 32-bit amount times 100000 is about 2.1e14,
  // which overflows 32 bits but fits 64.
  const std::int64_t a = amount;
  switch (multiplier) {
    case 0:  // oneThousandth
      // The division drops the remainder, so 19 thousandths become 1 hundredth and 9 become 0.
      return a / 10;
    case 2:  // oneTenth
      return a * 10;
    case 3:  // one
      return a * 100;
    case 4:  // ten
      return a * 1000;
    case 5:  // hundred
      return a * 10000;
    case 6:  // thousand
      return a * 100000;
    default:  // oneHundredth and any other
      return a;
  }
}

// Writes the hundredths as plain digits without a decimal separator and pads short amounts with
// zeros, so that a units digit stands before the two decimals: 5 becomes "005", 42 becomes "042"
// and 1234 stays "1234". The size must be at least 1, because one byte is kept for the terminator.
bool FormatChargeInfo(std::int64_t hundredths, char* text, std::size_t size) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%" PRId64, hundredths);
  const std::size_t n = std::strlen(digits);
  const char* pad = n == 1 ? "00" : n == 2 ? "0" : "";
  char whole[40];
  std::snprintf(whole, sizeof whole, "%s%s", pad, digits);
  const std::size_t length = std::strlen(whole);
  // On overflow the leading digits are kept and the result is false. With a size of 4, "1234" is
  // stored as "123", which reads as a different amount, so the caller has to look at the result.
  const std::size_t kept = length < size ? length : size - 1;
  std::memcpy(text, whole, kept);
  text[kept] = '\0';
  return kept == length;
}

void C3_OnROSE_invoke_Charging_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  // Taken before the first access to the provider and held until return, because the line, its
  // call slots and the phone record are shared, and the call slot helpers expect their caller to
  // hold it. The other handlers here do the same.
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_Charging_Event", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<ChargingEvent>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const ChargingEvent* {
        const CallAssociatedEvents1* family = info.get_callAssociatedEvents();
        return family != nullptr ? family->get_charging() : nullptr;
      },
      &iLine, &line);
  // The charge is stored per call, so an event without a connection has no slot to go to.
  if (e == nullptr || e->connection == nullptr) return;
  const DWORD k = FindUsedCallSlot(iLine, e->connection);
  if (k >= MAX_CALLS) return;
  const NumberUnits* units = e->chargingInfo != nullptr ? e->chargingInfo->numberUnits : nullptr;
  const NumberOfCurrencyUnits* currency =
      units != nullptr ? units->get_numberOfCurrencyUnits() : nullptr;
  // Only a charge given in currency units is handled. For any other form the slot keeps its
  // earlier text and no message is sent.
  if (currency == nullptr) return;
  const std::int64_t charge =
      ChargeInHundredths(currency->currencyAmount, currency->currencyMultiplier);
  // The text is stored in the slot before the application is told, so a query made in answer to
  // the message finds the new charge. A charge that was cut is traced and still reported.
  if (!FormatChargeInfo(charge, line->szChargeInfo[k], kChargeInfoSize)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: WARNING, C3_OnROSE_invoke_Charging_Event, charge of DeviceID = "
                "\"%s\" does not fit, cut to \"%s\"\n",
                static_cast<LPCSTR>(dadi32Config.szStationID[iLine]),
                static_cast<LPCSTR>(line->szChargeInfo[k]));
    DebugTrace(text);
  }
  CallInfo(line, k, LINECALLINFOSTATE_CHARGINGINFO);
}

void C3_OnROSE_invoke_Hookswitch_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_Hookswitch_Event", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<HookswitchEvent>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const HookswitchEvent* {
        const PhysicalDeviceFeatureEvents1* family = info.get_physicalDevicFeatureeEvents();
        return family != nullptr ? family->get_hookswitch() : nullptr;
      },
      &iLine, &line);
  if (e == nullptr) return;
  // Phones are indexed by the same station number as lines. DeviceEventOf has already required a
  // line record, so the hookswitch is followed only for a station that has both.
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  if (phone == nullptr) return;
  // The event tells only on-hook or off-hook, so the gain is derived from it: 0 when the handset
  // is down and a fixed value when it is lifted.
  if (e->hookswitchOnHook) {
    phone->dwHandsetHookSwitchMode = PHONEHOOKSWITCHMODE_ONHOOK;
    phone->dwHandsetGain = 0;
  } else {
    phone->dwHandsetHookSwitchMode = PHONEHOOKSWITCHMODE_MICSPEAKER;
    phone->dwHandsetGain = 0x7FFF;
  }
  // Mode and gain are both stored before the first callback, so an application that queries the
  // phone from within it does not see the new mode with the old gain.
  PhoneState(phone, PHONESTATE_HANDSETHOOKSWITCH, phone->dwHandsetHookSwitchMode);
  PhoneState(phone, PHONESTATE_HANDSETGAIN);
}

void C3_OnROSE_invoke_DoNotDisturb_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_DoNotDisturb_Event", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<DoNotDisturbEvent>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const DoNotDisturbEvent* {
        const LogicalDeviceFeatureEvents1* family = info.get_logicalDeviceFeatureEvents();
        return family != nullptr ? family->get_doNotDisturb() : nullptr;
      },
      &iLine, &line);
  if (e == nullptr) return;
  // The flag is set before the message goes out, because the message itself does not carry it.
  line->bDoNotDisturb = e->doNotDisturbOn ? 1 : 0;
  AddressForward(line);
}

void C3_OnROSE_invoke_Forward_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_Forward_Event", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<ForwardingEvent>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const ForwardingEvent* {
        const LogicalDeviceFeatureEvents1* family = info.get_logicalDeviceFeatureEvents();
        return family != nullptr ? family->get_forwarding() : nullptr;
      },
      &iLine, &line);
  // Without a type the mode cannot be chosen, so the line keeps its old mode and destination and
  // nothing is reported.
  if (e == nullptr || e->forwardingType == nullptr) return;
  const bool on = e->forwardStatus;
  // A line holds one mode, and each event replaces it. Type 7 switched on gives
  // LINEFORWARDMODE_UNCONDINTERNAL and switched off gives 0; a type without a case of its own,
  // such as 1, gives LINEFORWARDMODE_UNKNOWN.
  switch (static_cast<int32_t>(*e->forwardingType)) {
    case 0:  // forwardImmediate
      line->dwForwardMode = on ? LINEFORWARDMODE_UNCOND : 0;
      break;
    case 7:  // forwardImmInt
      line->dwForwardMode = on ? LINEFORWARDMODE_UNCONDINTERNAL : 0;
      break;
    case 8:  // forwardImmExt
      line->dwForwardMode = on ? LINEFORWARDMODE_UNCONDEXTERNAL : 0;
      break;
    default:
      line->dwForwardMode = LINEFORWARDMODE_UNKNOWN;
      break;
  }
  // Cleared first, so that switching off, or an event without a target, does not leave the
  // previous destination standing beside the new mode.
  line->szForwardDestination[0] = '\0';
  if (on && e->forwardTo != nullptr) {
    C3_strcpy_DeviceID(line->szForwardDestination, sizeof line->szForwardDestination,
                       e->forwardTo);
  }
  // Sent last, when mode and destination belong to the same event.
  AddressForward(line);
}

void C3_OnROSE_invoke_Play(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_Play", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<PlayEvent>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const PlayEvent* {
        const VoiceUnitEvents1* family = info.get_voiceUnitEvents();
        return family != nullptr ? family->get_play() : nullptr;
      },
      &iLine, &line);
  // A null event means that line was not set to a usable record, so the test must come before the
  // call.
  if (e != nullptr) TreatmentChanged(iLine, line, e->connection);
}

void C3_OnROSE_invoke_Stop(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  TraceEventReached("C3_OnROSE_invoke_Stop", message, dwSwitchID);
  DWORD iLine = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  const auto* e = DeviceEventOf<StopEvent1>(
      message, dwSwitchID,
      [](const EventSpecificInfo& info) -> const StopEvent1* {
        const VoiceUnitEvents1* family = info.get_voiceUnitEvents();
        return family != nullptr ? family->get_stop() : nullptr;
      },
      &iLine, &line);
  // Takes the same path as the start of an announcement, and the call is looked up afresh because
  // no announcement state is kept between the two.
  if (e != nullptr) TreatmentChanged(iLine, line, e->connection);
}

void C3_OnROSE_invoke_Escape(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  // An escape is an invoke of its own and not an event report, so DeviceEventOf cannot unpack it.
  // Each step below hands a null on to the next, and one test at the end covers the whole chain.
  const ROSEapdus* rose = message.get_rOSE();
  const ROIVapdu* invoke = rose != nullptr ? rose->get_roiv_apdu() : nullptr;
  const auto* escape =
      invoke != nullptr ? dynamic_cast<const EscapeArgument*>(invoke->argument) : nullptr;
  const CSTAPrivateData* data = escape != nullptr ? escape->privateData : nullptr;
  const PrivateDataChoice* choice = data != nullptr ? data->get_private() : nullptr;
  const PrivateDataChoiceSeq* item = choice != nullptr ? choice->get_comPrivateData() : nullptr;
  // The choice is tested before aclMessage is read, as the private data can hold other kinds of
  // content.
  if (item == nullptr || item->pnPrivateData.choiceId != DozudezPrivateData::ACLCid) return;
  const ACL2* acl = item->pnPrivateData.aclMessage.get();
  if (acl == nullptr) return;
  static constexpr const char* kNames[] = {"other", "Vivo", "GWIYWO", "MR", "other", "other",
                                           "MAINT", "CPSTREQ"};
  const int application = acl->application;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "Revi_3de: INFO, C3_OnROSE_invoke_Escape, application %s (%lu), action %lu\n",
              kNames[application >= 0 && application <= 7 ? application : 0],
              static_cast<DWORD>(application), static_cast<DWORD>(acl->action));
  // Traced before the heartbeat filter, so ACL escapes that are otherwise ignored still show up.
  DebugTrace(text);
  // Gives null both for a missing payload and for one of another type, and the test below rejects
  // either.
  const auto* maint = dynamic_cast<const MAINT*>(acl->payload.get());
  // The switch number is checked here as well, because it indexes the link arrays from here on.
  if (application != kMaintApplication || acl->action != kAclMaintAction || maint == nullptr ||
      maint->messageType != MAINT::HeartbeatMessage || dwSwitchID >= MAX_SWITCHES) {
    return;
  }
  SwitchLinkState& links = SwitchLinks();
  // Only the heartbeat whose reference is stored for this switch counts, so one with another
  // reference does not set the timer. The casts compare the 32-bit pattern: a crossRef of -1
  // equals a stored 0xFFFFFFFF.
  if (static_cast<DWORD>(static_cast<int32_t>(maint->crossRef)) != links.adwHeartbeatRef[dwSwitchID]) {
    return;
  }
  // An interval of 0 sets no timer here, and neither does a heartbeat for a switch not marked as
  // connected.
  if (dadi32Config.dwCheckInterval != 0 && links.abSwitchConnected[dwSwitchID]) {
    // Each switch has its own timer number, so one link's heartbeat does not touch another's
    // timer. The time allowed is the interval plus the timeout: 60 and 10 give 70000.
    SetThreadTimer(TIMERMSG_HEARTBEAT + dwSwitchID,
                   (dadi32Config.dwCheckInterval + dadi32Config.dwCheckTimeOut) * 1000);
  }
}

}  // namespace revi3de
