// What the devices of a switch are told when its link comes up or is lost, the restart of their
// monitoring, and the heartbeat of the link.
#include <cstring>
#include <mutex>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/link_tapi.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/runtime/asn_prim.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

// Tells the lines and phones of a switch that its link is up or lost, fails the requests still
// open at a loss, and gets monitoring going again afterwards. SwitchDevicesLost empties each
// line's cross reference, and that empty value later makes Reestablish_All_Monitoring start a new
// monitor. One run of the latter takes a limited number of steps per connected switch, so a large
// installation is restored over several runs. Requests sent here are recorded in the invoke table,
// which also shows whether a monitor start or a heartbeat is still outstanding. The public
// functions take the engine lock, and the helpers rely on it being held.
constexpr int32_t kOpEscape = 51;
constexpr int32_t kOpMonitorStart = 71;
constexpr int32_t kOpChangeMonitorFilter = 72;
constexpr int32_t kOpSnapshotDevice = 74;
constexpr int32_t kOpGetPhysicalDeviceInformation = 202;
constexpr int32_t kOpGetSwitchingFunctionCaps = 203;
constexpr int32_t kOpGenerateDigits = 232;
constexpr int32_t kOpGetMessageWaitingIndicator = 267;
constexpr int32_t kOpGetDoNotDisturb = 308;
constexpr int32_t kOpGetForwarding = 309;
// Sets the heartbeat apart from other escape invokes in the invoke table; in such an entry
// dwLinePhone holds the switch ID, not a station.
constexpr DWORD kFeatureHeartbeat = 0x10000;
constexpr DWORD kFeatureSnapshotReestablish = 0x100;
constexpr DWORD kMaxMonitoringSteps = 100;  // counter values 0..100: 101 steps a run
constexpr DWORD kPhysicalFilterWord = 3;    // physical device feature events
constexpr DWORD kLogicalFilterWord = 4;     // logical device feature events

// A station whose switch is still unknown counts as belonging to whichever switch is asked about,
// so it gets the events of each of them.
bool OfSwitch(DWORD iLine, DWORD dwSwitchID) {
  const DWORD sw = provider.adwSwitchID[iLine];
  return sw == dwSwitchID || sw == SWITCHID_UNKNOWN;
}

void LineEvent(LINE_STRUCTURE* line, DWORD msg, DWORD_PTR p1, DWORD_PTR p2 = 0,
               DWORD_PTR p3 = 0) {
  // The nullptr in the call position marks the event as one of the line itself, not of a call.
  if (line->lpfnEventProc) line->lpfnEventProc(line->htLine, nullptr, msg, p1, p2, p3);
}
void PhoneEvent(PHONE_STRUCTURE* phone, DWORD msg, DWORD_PTR p1) {
  if (phone->lpfnPhoneEventProc) phone->lpfnPhoneEventProc(phone->htPhone, msg, p1, 0, 0);
}

// The in-use invoke with this operation, feature and line or phone index.
bool Pending(int32_t operation, DWORD feature, DWORD linePhone) {
  // Walks the whole ID range, and the caller must hold the engine lock so that entries do not
  // change during the scan.
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    const INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    if (e.bInUse && e.operation_value == operation && e.dwRequestedFeature == feature &&
        e.dwLinePhone == linePhone) {
      return true;
    }
  }
  return false;
}

// The request of a station's line through its builder.
DWORD BuildStationRequest(int32_t operation, DWORD iLine, DWORD dwSwitchID) {
  // One octet longer than the stored field and zero-filled, so a station ID that fills its field
  // completely still ends in a null.
  char device[sizeof dadi32Config.szStationID[0] + 1] = {};
  std::memcpy(device, dadi32Config.szStationID[iLine], sizeof dadi32Config.szStationID[0]);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  switch (operation) {
    case kOpMonitorStart:
      return C3_Send_CSTA_Monitor_start(device, line->MonitorFilterWords, dwSwitchID);
    case kOpChangeMonitorFilter: {
      CSTA3V6::AsnOcts crossRef;
      // A filter change names the running monitor by its cross reference, where the other requests
      // name the device.
      crossRef.Assign(line->CrossRefID.data, line->CrossRefID.length);
      return C3_Send_CSTA_change_MonitorFilter(crossRef, line->MonitorFilterWords, dwSwitchID);
    }
    case kOpSnapshotDevice:
      return C3_Send_CSTA_Snapshot_device(device, dwSwitchID);
    case kOpGetPhysicalDeviceInformation:
      return C3_Send_CSTA_getPhysicalDeviceInformation(device, dwSwitchID);
    case kOpGetDoNotDisturb:
      return C3_Send_CSTA_getDoNotDisturb(device, dwSwitchID);
    case kOpGetForwarding:
      return C3_Send_CSTA_getForwarding(device, dwSwitchID);
    case kOpGetMessageWaitingIndicator:
      return C3_Send_CSTA_getMessageWaitingIndicator(device, dwSwitchID);
    default:
      return 0;
  }
}

// Sends one monitoring request of a station's line and records it.
void StationRequest(int32_t operation, DWORD feature, DWORD iLine, DWORD dwSwitchID) {
  // Outside phase 3 nothing is sent or recorded.
  if (!IsPhase3()) return;
  const auto& send = EngineOps().sendStationRequest;
  // A sendStationRequest set in EngineOps takes the place of the builders. Sending and recording
  // happen under the caller's engine lock, so an answer handled under that lock finds the entry
  // filled.
  const DWORD id = send ? send(operation, iLine, dwSwitchID)
                        : BuildStationRequest(operation, iLine, dwSwitchID);
  // Request ID 0 means that no TAPI request waits for the answer; an ID of 0 from the sender
  // leaves no entry at all.
  if (id != 0) RecordInvokeIDtable(id, dwSwitchID, operation, 0, iLine, feature, 0);
}

// The filter works in reverse: a cleared bit lets an event through and a set bit suppresses it.
// Wanting 0x04 in a word of 0xFF gives 0xFB, and no longer wanting it gives 0xFF again.
void SetFilterBits(DWORD& word, DWORD bits, bool wanted) {
  if (wanted) {
    word &= ~bits;
  } else {
    word |= bits;
  }
}

// Steps a to e of one station's line; each step taken yields and counts.
void ReestablishStation(DWORD iLine, DWORD dwSwitchID, DWORD& counter) {
  LINE_STRUCTURE* line = provider.apLine[iLine];
  PHONE_STRUCTURE* phone = provider.apPhone[iLine];
  // The counter is shared by all stations of a switch in one run. At 100 one more step is taken,
  // and at 101 the rest are passed over with their repeat flags still set, so the next run picks
  // them up. Sleep(0) gives up the time slice but not the engine lock.
  auto step = [&](bool take, auto action) {
    if (counter > kMaxMonitoringSteps || !take) return;
    action();
    Sleep(0);
    ++counter;
  };
  // The cross reference stays empty until the monitor is established, so without the Pending check
  // the next run would start a second monitor for the same line.
  step(line->CrossRefID.length == 0 && !Pending(kOpMonitorStart, 0, iLine),
       [&] { StationRequest(kOpMonitorStart, 0, iLine, dwSwitchID); });
  // The repeat flags work once: each is cleared before its request goes out, so later runs do not
  // send it again unless the flag is set anew.
  step(line->bRepeatGetPhysicalDeviceInformation != 0, [&] {
    line->bRepeatGetPhysicalDeviceInformation = 0;
    StationRequest(kOpGetPhysicalDeviceInformation, 0, iLine, dwSwitchID);
  });
  step(line->bRepeatSnapshotDevice != 0, [&] {
    line->bRepeatSnapshotDevice = 0;
    StationRequest(kOpSnapshotDevice, kFeatureSnapshotReestablish, iLine, dwSwitchID);
  });
  step(line->bRepeatChangeMonitorFilter != 0, [&] {
    line->bRepeatChangeMonitorFilter = 0;
    const bool messageWaiting = (line->dwLineStates & (LINEDEVSTATE_MSGWAITON |
                                                       LINEDEVSTATE_MSGWAITOFF)) != 0;
    const bool forwarding = (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) != 0;
    const bool hookswitch = phone && (phone->dwPhoneStates & 0xA00) != 0;
    const bool buttons = phone && phone->dwButtonModes != 0;
    // With no event wanted, the filter words stay as they are and nothing is sent, though the step
    // still counts towards the limit.
    if (!messageWaiting && !forwarding && !hookswitch && !buttons) return;
    // The words are changed in the line record itself, so a later monitor start sends the same
    // filter. With message waiting wanted and forwarding not, 0x04 is cleared in word 3 and 0x1800
    // is set in word 4.
    DWORD* words = line->MonitorFilterWords;
    SetFilterBits(words[kPhysicalFilterWord], 0x04, messageWaiting);
    SetFilterBits(words[kLogicalFilterWord], 0x1800, forwarding);
    // Without a phone record the hookswitch and button bits keep their earlier values.
    if (phone) {
      SetFilterBits(words[kPhysicalFilterWord], 0x10, hookswitch);
      SetFilterBits(words[kPhysicalFilterWord], 0xC0, buttons);
    }
    StationRequest(kOpChangeMonitorFilter, 0, iLine, dwSwitchID);
  });
  step(line->bRepeatGetDoNotDisturb != 0, [&] {
    line->bRepeatGetDoNotDisturb = 0;
    // Do-not-disturb is queried under the same address state as forwarding. If the application did
    // not ask for that state, the flag is dropped without a request.
    if (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) {
      StationRequest(kOpGetDoNotDisturb, 0, iLine, dwSwitchID);
    }
  });
  step(line->bRepeatGetForwarding != 0, [&] {
    line->bRepeatGetForwarding = 0;
    if (line->dwAddressStates & LINEADDRESSSTATE_FORWARD) {
      StationRequest(kOpGetForwarding, 0, iLine, dwSwitchID);
    }
  });
  step(line->bRepeatGetMessageWaitingIndicator != 0, [&] {
    line->bRepeatGetMessageWaitingIndicator = 0;
    if (line->dwLineStates & (LINEDEVSTATE_MSGWAITON | LINEDEVSTATE_MSGWAITOFF)) {
      StationRequest(kOpGetMessageWaitingIndicator, 0, iLine, dwSwitchID);
    }
  });
}

// Completes (or, for generateDigits, cancels) every pending request of one line or phone.
void FailPendingRequests(DWORD iStation, bool phone) {
  for (DWORD id = 1; id <= INVOKEID_MAX; ++id) {
    INVOKEIDTABLE_ENTRY& e = provider.InvokeIDtable[id];
    // A line and a phone of one station share the index, so bPhone has to match as well; otherwise
    // losing the phone would fail the line's requests.
    if (!e.bInUse || e.dwLinePhone != iStation || (e.bPhone != 0) != phone) continue;
    if (phone) {
      asyncCompletion(id, PHONEERR_OPERATIONFAILED);
    } else if (e.operation_value == kOpGenerateDigits) {
      LINE_STRUCTURE* line = provider.apLine[iStation];
      // dwRequestID is the end-to-end ID here, so the application learns of the end through a
      // generate event instead of a request completion. The entry is then freed by
      // reset_invokeIDtable, as there is no TAPI request to complete.
      if (e.dwRequestID != 0 && line != nullptr) {
        SendGenerateEnd(line, e.dwRequestID, LINEGENERATETERM_CANCEL);
      }
      reset_invokeIDtable(id);
    } else {
      asyncCompletion(id, LINEERR_OPERATIONFAILED);
    }
  }
}

}  // namespace

bool HeartbeatPending(DWORD dwSwitchID) {
  EngineLock lock;
  return Pending(kOpEscape, kFeatureHeartbeat, dwSwitchID);
}

void StartHeartbeat(DWORD dwSwitchID) {
  EngineLock lock;
  const auto& send = EngineOps().sendHeartbeatEscape;
  const WORD repetition = static_cast<WORD>(dadi32Config.dwCheckInterval);
  // The sender runs before the entry exists; the lock held across both steps keeps other threads
  // that take it from seeing the gap.
  const DWORD id = send ? send(dwSwitchID) : C3_Send_CSTA_Escape_MAINT(repetition, dwSwitchID);
  if (id != 0) {
    RecordInvokeIDtable(id, dwSwitchID, kOpEscape, 0, dwSwitchID, kFeatureHeartbeat, 0);
  }
}

void RequestSwitchingFunctionCaps(DWORD dwSwitchID) {
  EngineLock lock;
  const auto& send = EngineOps().sendGetSwitchingFunctionCaps;
  const DWORD id = send ? send(dwSwitchID) : C3_Send_CSTA_getSwitchingFunctionCapabilities(dwSwitchID);
  if (id != 0) {
    // The request belongs to the switch and to no station, so the switch is kept in dwSwitchID and
    // the line is INVOKE_NONE_LINEPHONE.
    RecordInvokeIDtable(id, dwSwitchID, kOpGetSwitchingFunctionCaps, 0, INVOKE_NONE_LINEPHONE, 0,
                        0);
  }
}

void Fire_STATE_CONNECTED(DWORD dwSwitchID) {
  // In the other modes SwitchDevicesLost has closed the devices, so only this mode has open ones
  // to inform.
  if (EstablishMode() != ESTABLISHCSTAMODE_LINE_LINEDEVSTATE || dwSwitchID >= MAX_SWITCHES) return;
  EngineLock lock;
  if (EXT_SERVICES_LINE* ext = provider.apExtServicesLine[dwSwitchID]) {
    if (ext->lpfnEventProc) {
      ext->lpfnEventProc(ext->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED, 0, 0);
      ext->lpfnEventProc(ext->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, 0, 0);
      ext->lpfnEventProc(ext->htLine, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_INUSEZERO,
                         0);
    }
    // The services phone is informed only when the services line of the switch exists too.
    if (EXT_SERVICES_PHONE* extPhone = provider.apExtServicesPhone[dwSwitchID]) {
      if (extPhone->lpfnPhoneEventProc) {
        extPhone->lpfnPhoneEventProc(extPhone->htPhone, PHONE_STATE, PHONESTATE_CONNECTED, 0, 0);
      }
    }
  }
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (!OfSwitch(i, dwSwitchID)) continue;
    if (LINE_STRUCTURE* line = provider.apLine[i]) {
      // Only the connection is reported for a station's line; bInService is not touched and no
      // in-service event is sent here.
      LineEvent(line, LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED);
    }
    if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
      // Set before the event, so that a callback that reads the phone's status already finds it
      // connected.
      phone->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
      PhoneEvent(phone, PHONE_STATE, PHONESTATE_CONNECTED);
    }
  }
}

void Reestablish_All_Monitoring() {
  if (EstablishMode() != ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) return;
  EngineLock lock;
  SwitchLinkState& links = SwitchLinks();
  // Every node in both multi-node systems, as the links themselves are made and supervised.
  const DWORD count = ConfiguredSwitchCount();
  for (DWORD n = 0; n < count; ++n) {
    if (links.abSwitchConnected[n] == 0) continue;
    const bool checking = dadi32Config.dwCheckInterval != 0 || dadi32Config.dwCheckTimeOut != 0;
    // A heartbeat is started only with a reference of 0xFFFFFFFF, with checking configured and
    // with no earlier heartbeat still unanswered, so repeated runs do not pile them up.
    if (links.adwHeartbeatRef[n] == 0xFFFFFFFF && checking && !HeartbeatPending(n)) {
      if (IsPhase3()) StartHeartbeat(n);
      // Each switch has its own timer, TIMERMSG_HEARTBEAT + n. A time-out of 10 and an interval of
      // 60 give 70000.
      SetThreadTimer(TIMERMSG_HEARTBEAT + n,
                     (dadi32Config.dwCheckTimeOut + dadi32Config.dwCheckInterval) * 1000);
    }
    const DWORD percentage = GetQueueCurrentStatusPercentage(n);
    const DWORD threshold = dadi32Config.dwAsn1QueueMaxEstablishPercentage;
    // With a threshold of 50, a queue at 49 percent is served and one at 50 is skipped. A
    // threshold of 0 skips the switch in every run, because the values are unsigned.
    if (percentage < threshold) {
      // Counted per switch, so one with many stations does not use up the steps of the next. Each
      // run starts at station 0 again, where stations with nothing left to do take no steps.
      DWORD counter = 0;
      for (DWORD i = 0; i < MAX_STATIONS && counter <= kMaxMonitoringSteps; ++i) {
        if (OfSwitch(i, n) && provider.apLine[i] != nullptr) ReestablishStation(i, n, counter);
      }
      continue;
    }
    // The skipped switch keeps its repeat flags and empty cross references, so a later run with a
    // shorter queue catches up. The same text goes to the trace and, as a warning, to the event
    // log.
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "Reestablish_All_Monitoring, dwSwitchID = %08lxH (%ld), "
                "QueueCurrentStatusPercentage = %lu >= %lu, skipping reestablishments for this "
                "dwSwitchID ",
                n, n, percentage, threshold);
    char line[kFormatMaxChars + 1];
    wsprintf_PS(line, "\n\nRevi_3de.TSP: %hs\n\n", static_cast<const char*>(text));
    DebugTrace(line);
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_ASN1, 2016, text, 0,
                   nullptr);
  }
}

// n indexes the services tables directly and must be a valid switch index. In mode 2 the devices
// stay open and only hear of the lost connection; in the other modes each also gets a close event,
// after its state events.
void SwitchDevicesLost(DWORD n) {
  const bool mode2 = EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE;
  EngineLock lock;
  if (EXT_SERVICES_PHONE* extPhone = provider.apExtServicesPhone[n]) {
    if (extPhone->lpfnPhoneEventProc) {
      extPhone->lpfnPhoneEventProc(extPhone->htPhone, PHONE_STATE, PHONESTATE_DISCONNECTED, 0, 0);
      if (!mode2) extPhone->lpfnPhoneEventProc(extPhone->htPhone, PHONE_CLOSE, 0, 0, 0);
    }
  }
  { EngineLockReleased pause; }
  if (EXT_SERVICES_LINE* ext = provider.apExtServicesLine[n]) {
    if (ext->lpfnEventProc) {
      ext->lpfnEventProc(ext->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE, 0, 0);
      ext->lpfnEventProc(ext->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED, 0, 0);
      if (!mode2) ext->lpfnEventProc(ext->htLine, nullptr, LINE_CLOSE, 0, 0, 0);
    }
  }
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (!OfSwitch(i, n)) continue;
    if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
      // Cleared before the event, so that a callback reading the phone's status no longer finds it
      // connected.
      phone->dwStatusFlags = 0;
      phone->bDisplayInUse = 0;
      PhoneEvent(phone, PHONE_STATE, PHONESTATE_DISCONNECTED);
      // Open requests are failed before the close event, so their completions are issued while the
      // application still has the phone open.
      FailPendingRequests(i, true);
      if (!mode2) PhoneEvent(phone, PHONE_CLOSE, 0);
    }
    if (LINE_STRUCTURE* line = provider.apLine[i]) {
      // Out of service is reported only when the line was in service, while the disconnect below
      // is reported each time.
      if (line->bInService == 1) {
        line->bInService = 0;
        LineEvent(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
      }
      LineEvent(line, LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED);
      FailPendingRequests(i, false);
      // The monitor ended with the association. Its ID may belong to another device once the
      // link is back, so the line forgets it in every mode: a line that is closed before its
      // new monitor starts stops none. In mode 2 the line stays open and is monitored again
      // when the link is back.
      line->CrossRefID.length = 0;
      // The length of 0 set above is what ReestablishStation tests, so it is also what gets the
      // line a new monitor once the link is back.
      std::memset(line->CrossRefIDBuffer, 0, sizeof line->CrossRefIDBuffer);
      ForgetLineCrossRef(i);
      if (!mode2) LineEvent(line, LINE_CLOSE, 0);
    }
  }
  // Optional hook, called once per lost switch after its stations are done; its result is only
  // traced.
  if (EngineOps().monitorClear) {
    const BOOL cleared = EngineOps().monitorClear(n);
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "\n\nRevi_3de.TSP: fn_pex_MonitorClear, dwSwitchID: %lu, result: %lu\n\n", n,
                static_cast<DWORD>(cleared));
    DebugTrace(text);
  }
}

}  // namespace revi3de
