// The results of the requested services: each completes the waiting TAPI request (or not, as
// its operation says), applies what the result reports to the line or phone record, raises the
// TAPI messages of the change, and frees the invoke table entry.
#include <initializer_list>
#include <string>

#include "TSP/Revi_3de/csta/request_slots.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/csta/result_entry.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_get_do_not_disturb.h"
#include "csta/asn1/csta_get_message_waiting_indicator.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/event_log.h"

namespace revi3de {

// Stays null until an extension function is stored here; the MonitorStop handler tests it before
// each call.
int (*pfn_pex_MonitorStop)(DWORD dwSwitchID, LPCSTR szStationNumber) = nullptr;

namespace {

constexpr DWORD kEventOutOfService = 2019;
// The value of dwEstablishCSTAMode with which a device of category 7 takes its line out of
// service. The snapshot handler compares with the same value to bring the line back, so both
// constants must stay equal.
constexpr DWORD kEstablishModeLineDevState = 2;

// Used by the handlers that need no open line and therefore do not go through FindPending; nullptr
// when the message is no ROSE result.
const CSTA3V6::RORSapdu* ResultOf(const CSTA3V6::CSTAMsg& message) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  return rose == nullptr ? nullptr : rose->get_rors_apdu();
}

void EntryTrace(LPCSTR handler) { DebugTrace((std::string("Revi_3de: > ") + handler + "\n").c_str()); }

// The call handle is last here, so that line and address messages can omit it, but second in the
// callback. A line without an event procedure gets no message. The callback runs while the calling
// handler holds the engine lock.
void LineMessage(LINE_STRUCTURE* line, DWORD message, DWORD_PTR p1, DWORD_PTR p2 = 0,
                 DWORD_PTR p3 = 0, HTAPICALL htCall = nullptr) {
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, htCall, message, p1, p2, p3);
}

void PhoneState(PHONE_STRUCTURE* phone, DWORD state) {
  if (phone->lpfnPhoneEventProc != nullptr) {
    phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, state, 0, 0);
  }
}

// Completes the request with 0 without reading the result value. Once FindPending has returned
// true, each path of the handlers ends the entry in one way: asyncCompletion when the application
// waits for an answer, reset_invokeIDtable when it does not. The two are not combined for one
// entry.
void PlainCompletion(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID, LPCSTR handler) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, handler, Record::kLine, &p)) return;
  asyncCompletion(p.invokeID, 0);
}

// Frees the entry whatever it holds (the result value is not read).
void FreeOnly(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID, LPCSTR handler) {
  EntryTrace(handler);
  const CSTA3V6::RORSapdu* result = ResultOf(message);
  if (result == nullptr) return;
  const int32_t id = result->invokeID;
  if (id < 0 || static_cast<DWORD>(id) > INVOKEID_MAX) return;
  // The steps above read only the message, so the lock is taken just before the shared table is
  // used.
  EngineLock lock;
  // The lookup includes the switch, so an entry of another switch under the same ID stays as it
  // is.
  if (FindInvokeIDtableEntry(static_cast<DWORD>(id), dwSwitchID) != nullptr) {
    reset_invokeIDtable(static_cast<DWORD>(id));
  }
}

// A request that sent two invokes completes once: with the first failure of either, or with
// this result once its partner - another invoke of the same request and station among
// `operations` - is no longer outstanding. True while the partner still waits.
bool PartnerOutstanding(const Pending& p, std::initializer_list<int32_t> operations) {
  const INVOKEIDTABLE_ENTRY& mine = *p.entry;
  // Entries without a request all hold 0 here; comparing them would make unrelated invokes look
  // like partners.
  if (mine.dwRequestID == 0) return false;
  for (DWORD id = 1; id < INVOKEIDTABLE_SIZE; ++id) {
    const INVOKEIDTABLE_ENTRY& other = provider.InvokeIDtable[id];
    // The request ID alone is not enough: the station and the line or phone side must agree too,
    // and the entry being answered must not find itself.
    if (id == p.invokeID || !other.bInUse || other.dwRequestID != mine.dwRequestID ||
        other.dwLinePhone != mine.dwLinePhone || other.bPhone != mine.bPhone) {
      continue;
    }
    // For example, the answer to invoke 7 of request 40 finds invoke 12 of request 40 still in
    // use. With {282} as the list it has to wait if the operation of invoke 12 is 282, and is free
    // to complete if it is any other.
    for (int32_t op : operations) {
      if (other.operation_value == op) return true;
    }
  }
  return false;
}

// Completes the request of the entry with 0, or only frees the entry while its partner waits.
// True when it completed.
bool CompletePairHalf(const Pending& p, std::initializer_list<int32_t> operations) {
  // The search must come before the reset, since it reads the request, station and side from the
  // entry. Freeing the first half is what lets the second one complete: with invokes 7 and 12, the
  // answer to 7 finds 12 and only frees 7; the answer to 12 finds no partner and completes the
  // request. The order of the two answers does not matter.
  if (PartnerOutstanding(p, operations)) {
    reset_invokeIDtable(p.invokeID);
    return false;
  }
  asyncCompletion(p.invokeID, 0);
  return true;
}

}  // namespace

// This handler and the other callers of PlainCompletion leave the line record alone; they only
// tell the application that the switch accepted the service.
void C3_OnROSE_result_AlternateCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_AlternateCall");
}
void C3_OnROSE_result_AnswerCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_AnswerCall");
}
void C3_OnROSE_result_ClearConnection(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_ClearConnection");
}
void C3_OnROSE_result_ConferenceCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_ConferenceCall");
}
void C3_OnROSE_result_HoldCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_HoldCall");
}
void C3_OnROSE_result_ReconnectCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_ReconnectCall");
}
void C3_OnROSE_result_RetrieveCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_RetrieveCall");
}
void C3_OnROSE_result_TransferCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_TransferCall");
}
void C3_OnROSE_result_deflectCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_deflectCall");
}
// A pickup's result names the picked call when it carries it: the call of the request's slot.
template <class Result>
void PickupCompletion(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID, LPCSTR handler) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, handler, Record::kLine, &p)) return;
  // The value is null when the answer carries none or one of another type. The pickup is completed
  // all the same, only without naming the call.
  if (const auto* r = ResultValue<Result>(message)) {
    // Named before the completion, so that the slot has its call when the application learns that
    // the request is done.
    RequestNamesCall(p.station, p.invokeID, r->pickedCall);
  }
  asyncCompletion(p.invokeID, 0);
}

void C3_OnROSE_result_directedPickupCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PickupCompletion<CSTA3V6::DirectedPickupCallResult>(m, s, "C3_OnROSE_result_directedPickupCall");
}
void C3_OnROSE_result_groupPickupCall(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PickupCompletion<CSTA3V6::GroupPickupCallResult>(m, s, "C3_OnROSE_result_groupPickupCall");
}
// Completes the request only. The lamp state in the line record is not touched here; it follows
// from the result of getMessageWaitingIndicator.
void C3_OnROSE_result_setMessageWaitingIndicator(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_setMessageWaitingIndicator");
}
void C3_OnROSE_result_PlayMessage(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_PlayMessage");
}
void C3_OnROSE_result_Stop(const CSTA3V6::CSTAMsg& m, DWORD s) {
  PlainCompletion(m, s, "C3_OnROSE_result_Stop");
}

void C3_OnROSE_result_getSwitchingFunctionCapabilities(const CSTA3V6::CSTAMsg& m, DWORD s) {
  FreeOnly(m, s, "C3_OnROSE_result_getSwitchingFunctionCapabilities");
}
void C3_OnROSE_result_changeMonitorFilter(const CSTA3V6::CSTAMsg& m, DWORD s) {
  FreeOnly(m, s, "C3_OnROSE_result_changeMonitorFilter");
}

// Does not use FindPending, which would return false for a closed line and so keep the extension
// from learning that the monitor has ended.
void C3_OnROSE_result_MonitorStop(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EntryTrace("C3_OnROSE_result_MonitorStop");
  const CSTA3V6::RORSapdu* result = ResultOf(message);
  if (result == nullptr) return;
  const int32_t id = result->invokeID;
  if (id < 0 || static_cast<DWORD>(id) > INVOKEID_MAX) return;
  EngineLock lock;
  INVOKEIDTABLE_ENTRY* entry = FindInvokeIDtableEntry(static_cast<DWORD>(id), dwSwitchID);
  if (entry == nullptr) return;
  // Copied out first, because the entry is given back in the next step and must not be read
  // afterwards.
  const DWORD station = entry->dwLinePhone;
  // Freed before the station is checked, so that an entry with a station out of range does not
  // stay in the table.
  reset_invokeIDtable(static_cast<DWORD>(id));
  // The monitor ends in the extension too, whether or not the line is still open.
  if (station >= dadi32Config.dwNumStations || station >= MAX_STATIONS) return;
  if (pfn_pex_MonitorStop != nullptr) {
    // The return value is traced and has no other effect.
    const int r = pfn_pex_MonitorStop(dwSwitchID, dadi32Config.szStationID[station]);
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de: C3_OnROSE_result_MonitorStop, fn_pex_MonitorStop returned %ld\n",
                static_cast<DWORD>(r));
    DebugTrace(text);
  }
}

void C3_OnROSE_result_setSpeakerMute(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setSpeakerMute", Record::kPhone, &p)) {
    return;
  }
  // Whichever of the two answers comes last completes the request; no PHONE_STATE message is
  // raised here.
  CompletePairHalf(p, {279});
}

void C3_OnROSE_result_MakeCall(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_MakeCall", Record::kLine, &p)) return;
  // The same service serves several TAPI requests, and the feature noted in the entry when it was
  // sent decides what the answer means.
  switch (p.entry->dwRequestedFeature) {
    case REQUESTED_FEATURE_MAKECALL:
      // The result names the made call: the call of the request's slot.
      if (const auto* r = ResultValue<CSTA3V6::MakeCallResult>(message)) {
        RequestNamesCall(p.station, p.invokeID, r->callingDevice);
      }
      asyncCompletion(p.invokeID, 0);
      // The messages follow the completion. LINE_ADDRESSSTATE carries the address ID, here 0,
      // before the state, whereas LINE_LINEDEVSTATE carries the state first; that is why the
      // argument positions differ.
      LineMessage(p.line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_OTHER);
      LineMessage(p.line, LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER);
      LineMessage(p.line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_NUMCALLS);
      LineMessage(p.line, LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS);
      break;
    case REQUESTED_FEATURE_DIAL:
    case REQUESTED_FEATURE_CONSULTATION_MAKECALL:
      // The request is completed, but no call is named and no state message is raised.
      asyncCompletion(p.invokeID, 0);
      break;
    default:
      // No request waits for any other feature, so the entry is freed without a completion.
      reset_invokeIDtable(p.invokeID);
  }
}

void C3_OnROSE_result_buttonPress(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_buttonPress", Record::kLine, &p)) return;
  if (p.entry->dwRequestedFeature == REQUESTED_FEATURE_BUTTONPRESS_MANY) {
    // The last of the presses sent for one request completes it.
    for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
      // With presses 5, 6 and 7 sent for one request, the answer to 5 finds 6 and frees only its
      // own entry, the answer to 6 finds 7, and the answer to 7 finds none and completes the
      // request. Each answer must free its own entry, or the last one would still find a press
      // outstanding.
      const INVOKEIDTABLE_ENTRY& other = provider.InvokeIDtable[id];
      if (id != p.invokeID && other.bInUse && other.operation_value == 260 &&
          other.dwRequestID == p.entry->dwRequestID && other.dwLinePhone == p.entry->dwLinePhone) {
        reset_invokeIDtable(p.invokeID);
        return;
      }
    }
    asyncCompletion(p.invokeID, 0);
  } else if (p.entry->dwRequestedFeature == REQUESTED_FEATURE_BUTTONPRESS_ONE) {
    // A single press has no others to wait for, so the table is not searched.
    asyncCompletion(p.invokeID, 0);
  } else {
    reset_invokeIDtable(p.invokeID);
  }
}

void C3_OnROSE_result_generateDigits(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_generateDigits", Record::kLine, &p)) {
    return;
  }
  // dwRequestID holds the application's end-to-end ID: it is reported by LINE_GENERATE and
  // never completes a request.
  ReportGenerateEnd(p.line, p.entry->dwRequestID, LINEGENERATETERM_DONE,
                    "C3_OnROSE_result_generateDigits");
  // Freed only after the report, which takes the end-to-end ID from the entry.
  reset_invokeIDtable(p.invokeID);
}

// Learns from the device category what kind of device the line stands for. The query has no
// waiting request, so the entry is freed at the end whether or not the answer held a category.
void C3_OnROSE_result_getPhysicalDeviceInformation(const CSTA3V6::CSTAMsg& message,
                                                   DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getPhysicalDeviceInformation",
                   Record::kLine, &p)) {
    return;
  }
  const auto* info = ResultValue<CSTA3V6::GetPhysicalDeviceInformationResult>(message);
  if (info != nullptr && info->deviceCategory != nullptr) {
    const int32_t category = *info->deviceCategory;
    // The flag is only ever raised here, and the message is tied to its change from 0 to 1: a
    // second answer with the same category does not announce changed capabilities again.
    if ((category == 0 || category == 1) && p.line->bGroupDevice == 0) {
      p.line->bGroupDevice = 1;
      LineMessage(p.line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE);
    } else if ((category == 2 || category == 4) && p.line->bTrunkDevice == 0) {
      p.line->bTrunkDevice = 1;
      LineMessage(p.line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE);
    }
    // Applies in one establish mode only; in the others category 7 changes nothing. The snapshot
    // handler is the counterpart that sets bInService to 1 again.
    if (dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState && category == 7) {
      const DWORD station = p.entry->dwLinePhone;
      // Cleared before the message goes out, so that an application callback already meets the new
      // state.
      p.line->bInService = 0;
      LineMessage(p.line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\n\nRevi_3de.TSP: WARNING, C3_OnROSE_result_getPhysicalDeviceInformation, "
                  "Out-Of-Service of DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n",
                  static_cast<LPCSTR>(dadi32Config.szStationID[station]),
                  provider.adwDeviceIDLine[station], provider.adwDeviceIDLine[station]);
      DebugTrace(text);
      // The buffer is used twice: the debug text has been written out by now and is replaced by
      // the shorter text for the event log.
      wsprintf_PS(text, "\"%s\" in C3_OnROSE_result_getPhysicalDeviceInformation",
                  static_cast<LPCSTR>(dadi32Config.szStationID[station]));
      // The switch ID goes along as the binary data of the event.
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_STATUS,
                     kEventOutOfService, text, sizeof dwSwitchID, &dwSwitchID);
    }
  }
  reset_invokeIDtable(p.invokeID);
}

void C3_OnROSE_result_getMessageWaitingIndicator(const CSTA3V6::CSTAMsg& message,
                                                 DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getMessageWaitingIndicator",
                   Record::kLine, &p)) {
    return;
  }
  if (const auto* mwi = ResultValue<CSTA3V6::GetMessageWaitingIndicatorResult>(message)) {
    const bool on = mwi->messageWaitingOn;
    // Only a change is announced. If bMessageWaiting is 1 and the answer says on, neither branch
    // runs and the application hears nothing.
    if (on && p.line->bMessageWaiting != 1) {
      p.line->bMessageWaiting = 1;
      LineMessage(p.line, LINE_LINEDEVSTATE, LINEDEVSTATE_MSGWAITON);
    } else if (!on && p.line->bMessageWaiting != 0) {
      p.line->bMessageWaiting = 0;
      LineMessage(p.line, LINE_LINEDEVSTATE, LINEDEVSTATE_MSGWAITOFF);
    }
    // Set whenever the answer carried a value, even an unchanged one. An answer without a value
    // leaves it as it was, so the indicator does not count as known because of it.
    p.line->bMessageWaitingKnown = 1;
  }
  reset_invokeIDtable(p.invokeID);
}

void C3_OnROSE_result_getDoNotDisturb(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getDoNotDisturb", Record::kLine, &p)) {
    return;
  }
  if (const auto* dnd = ResultValue<CSTA3V6::GetDoNotDisturbResult>(message)) {
    p.line->bDoNotDisturb = dnd->doNotDisturbOn ? 1 : 0;
    // Sent for each answer that carries a value, also when the setting is the same as before;
    // unlike for message waiting, the old state is not compared.
    LineMessage(p.line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_FORWARD);
  }
  reset_invokeIDtable(p.invokeID);
}

void C3_OnROSE_result_setDoNotDisturb(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setDoNotDisturb", Record::kLine, &p)) {
    return;
  }
  if (p.entry->dwRequestedFeature == REQUESTED_FEATURE_DONOTDISTURB) {
    // A request for do-not-disturb alone consists of one invoke and completes at once.
    asyncCompletion(p.invokeID, 0);
  } else if (p.entry->dwRequestedFeature == 0) {
    // The first half of a forwarding reset.
    CompletePairHalf(p, {317});
  } else {
    reset_invokeIDtable(p.invokeID);
  }
}

// A forwarding reset consists of a setDoNotDisturb invoke with feature 0 and a setForwarding
// invoke with REQUESTED_FEATURE_FORWARD_CONSULT. Each handler looks for the operation value of the
// other, 317 or 316, so the reset completes with the answer that comes last.
void C3_OnROSE_result_setForwarding(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setForwarding", Record::kLine, &p)) {
    return;
  }
  // Copied because the entry may be freed below.
  const DWORD feature = p.entry->dwRequestedFeature;
  if (feature == REQUESTED_FEATURE_FORWARD) {
    asyncCompletion(p.invokeID, 0);
  } else if (feature == REQUESTED_FEATURE_FORWARD_CONSULT) {
    // The second half of a forwarding reset.
    CompletePairHalf(p, {316});
  } else {
    reset_invokeIDtable(p.invokeID);
  }
}

void C3_OnROSE_result_setDisplay(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  // Asks for neither record, so a closed phone is no failure in FindPending; the handler tests the
  // phone itself and frees the entry without a trace.
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setDisplay", Record::kNone, &p)) return;
  if (p.entry->dwRequestedFeature != REQUESTED_FEATURE_FASTDATA_PHONE || p.phone == nullptr) {
    reset_invokeIDtable(p.invokeID);
    return;
  }
  asyncCompletion(p.invokeID, 0);
  PhoneState(p.phone, PHONESTATE_DISPLAY);
}

void C3_OnROSE_result_setLampMode(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setLampMode", Record::kPhone, &p)) {
    return;
  }
  // The phone pointer was copied into p by FindPending, so the state message below does not depend
  // on the entry that this completion ends.
  asyncCompletion(p.invokeID, 0);
  PhoneState(p.phone, PHONESTATE_LAMP);
}

void C3_OnROSE_result_setMicrophoneMute(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setMicrophoneMute", Record::kPhone,
                   &p)) {
    return;
  }
  // The phone must be open, but the completion still depends on the partner: while an invoke of
  // operation 281 waits for the same request, only this entry is freed.
  CompletePairHalf(p, {281});
  PhoneState(p.phone, PHONESTATE_HANDSETGAIN);
  PhoneState(p.phone, PHONESTATE_SPEAKERGAIN);
  PhoneState(p.phone, PHONESTATE_HEADSETGAIN);
}

void C3_OnROSE_result_setSpeakerVolume(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_setSpeakerVolume", Record::kPhone,
                   &p)) {
    return;
  }
  const DWORD feature = p.entry->dwRequestedFeature;
  // Only the two volume features belong to a waiting request; for any other one the entry is freed
  // and no volume change is announced.
  if (feature != REQUESTED_FEATURE_PHONE_VOLUME && feature != REQUESTED_FEATURE_PHONE_VOLUME_FIRST) {
    reset_invokeIDtable(p.invokeID);
    return;
  }
  // The two invokes of one volume write: the one answered last completes it.
  if (!CompletePairHalf(p, {282})) return;
  // Reached once per volume write, because the half that is answered first has already returned
  // above.
  PhoneState(p.phone, PHONESTATE_HANDSETVOLUME);
  PhoneState(p.phone, PHONESTATE_SPEAKERVOLUME);
  PhoneState(p.phone, PHONESTATE_HEADSETVOLUME);
}

void ReportGenerateEnd(LINE_STRUCTURE* line, DWORD endToEndID, DWORD termination,
                       LPCSTR handler) {
  // An ID of 0 means that the application asked for no report, so nothing is sent or traced. For
  // any other ID the trace below is written only when SendGenerateEnd returns false.
  if (endToEndID == 0 || SendGenerateEnd(line, endToEndID, termination)) return;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "Revi_3de: %s, generateDigits without active call, LINE_GENERATE not sent\n",
              handler);
  DebugTrace(text);
}

}  // namespace revi3de
