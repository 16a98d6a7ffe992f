// The events of a call's course at the station: its start (service initiated, originated), the
// network, hold and retrieval, diversion away from the station and the end of a connection,
// which also takes conferences apart.
#include <cstring>

#include "TSP/Revi_3de/csta/call_events.h"
#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "csta/asn1/csta_connection_cleared_event.h"
#include "csta/asn1/csta_diverted_event.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_held_event.h"
#include "csta/asn1/csta_network_reached_event.h"
#include "csta/asn1/csta_originated_event.h"
#include "csta/asn1/csta_retrieved_event.h"
#include "csta/asn1/csta_service_initiated_event.h"
#include "csta/asn1/csta_status_reporting.h"

namespace revi3de {

namespace {

using CSTA3V6::AsnOcts;
using CSTA3V6::CallLinkageData;
using CSTA3V6::ConnectionID;

constexpr int kAlternate = 2;
constexpr int kCallBack = 4;
constexpr int kCallForwardBusy = 7;
constexpr int kCallForwardNoAnswer = 8;
constexpr int kPark = 25;
constexpr int kConsultation = 37;

AsnOcts OctsOf(LPCSTR text) {
  AsnOcts value;
  if (text[0] != '\0') value.Set(text);
  return value;
}

AsnOcts OctsOf(const OCTETS& octets) {
  AsnOcts value;
  if (octets.length != 0) value.Set(octets.data, octets.length);
  return value;
}

// The conference call carries the connection's call.
bool ConferenceCarries(const LINE_STRUCTURE* line, const ConnectionID* connection) {
  if (!IsSlotIndex(line->ConfCall)) return false;
  const AsnOcts callID = OctsOf(line->localCallID[line->ConfCall]);
  return C3_compare_Connection_Call(&callID, connection) != FALSE;
}

// The slot of an event: the first slot in use with the connection's call (with conference
// refinement, passing over the members of a conference that carries the same call), else the
// lowest free slot; MAX_CALLS when none is free.
// claim names the request's call whose prepared slot the event may take (TakeFreeCallSlot).
DWORD SlotOfEvent(LPCSTR handler, DWORD iLine, const ConnectionID* connection,
                  bool conferenceRefinement, PreparedFor claim = PreparedFor::kNone) {
  const bool skip = conferenceRefinement && ConferenceCarries(provider.apLine[iLine], connection);
  const DWORD found = FindUsedCallSlot(iLine, connection, skip);
  if (found < MAX_CALLS) return found;
  return TakeFreeCallSlot(handler, iLine, connection, claim);
}

// The call linkage and thread of a slot from the event.
void LinkageOf(LINE_STRUCTURE* line, DWORD iCall, const CallLinkageData* linkage) {
  UpdateCallLinkage(line, iCall, linkage);
  UpdateThread(line, iCall, linkage);
}

void CopyNumber(char (&field)[kNumberSize], LPCSTR value) {
  CutCopy(field, value);
}

// The conference member that left: by its trunk when the releasing device is withheld, by its
// connected number otherwise. -1 when no member left.
int MemberThatLeft(DWORD iLine, const LINE_STRUCTURE* line,
                   const CSTA3V6::ConnectionClearedEvent& e) {
  const bool station = IsOwnDevice(iLine, e.droppedConnection);
  const bool withheld = C3_Is_SubjectDeviceID_notKnown(e.releasingDevice) != FALSE;
  for (DWORD k = 0; k < MAX_CONF_MEMBERS; ++k) {
    const int member = line->aConfMemberCall[k];
    if (!IsSlotIndex(member)) break;
    const AsnOcts trunk = OctsOf(line->szTrunk[member]);
    const bool byTrunk = C3_compare_Connection_Device(&trunk, e.droppedConnection) && !station;
    if (withheld) {
      const AsnOcts hxg = OctsOf(line->szHXGTrunk[member]);
      if ((byTrunk || C3_compare_Connection_Device(&hxg, e.droppedConnection)) && !station) {
        return static_cast<int>(k);
      }
    } else {
      const AsnOcts connected = OctsOf(line->ConnPN[member]);
      if (C3_compare_SubjectDeviceID(&connected, e.releasingDevice) || byTrunk) {
        return static_cast<int>(k);
      }
    }
  }
  return -1;
}

void ConferenceMemberLeft(LINE_STRUCTURE* line, int entry, const CallLinkageData* linkage) {
  const DWORD member = static_cast<DWORD>(line->aConfMemberCall[entry]);
  SetSlotState(line, member, LINECALLSTATE_IDLE, 0);
  LinkageOf(line, member, linkage);
  for (DWORD k = static_cast<DWORD>(entry); k + 1 < MAX_CONF_MEMBERS; ++k) {
    line->aConfMemberCall[k] = line->aConfMemberCall[k + 1];
  }
  line->aConfMemberCall[MAX_CONF_MEMBERS - 1] = -1;

  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  if (!IsSlotIndex(line->aConfMemberCall[0])) {
    // The conference was set up but nobody had been added.
    SetSlotState(line, conf, LINECALLSTATE_IDLE, 0);
    line->ConfCall = -1;
  } else if (!IsSlotIndex(line->aConfMemberCall[1])) {
    // One member remains: a two-party call again.
    const int remaining = line->aConfMemberCall[0];
    const DWORD r = static_cast<DWORD>(remaining);
    if (line->ConsultCall == line->ConfCall) {
      line->ConsultCall = remaining;
      SetSlotState(line, r, LINECALLSTATE_ONHOLDPENDTRANSFER, 0);
    } else if (line->ConsultCall != -1 || line->dwCallState[conf] == LINECALLSTATE_ONHOLD) {
      SetSlotState(line, r, LINECALLSTATE_ONHOLD, 0);
    } else {
      SetSlotState(line, r, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
      line->ActiveCall = remaining;
    }
    SetSlotState(line, conf, LINECALLSTATE_IDLE, 0);
    line->aConfMemberCall[0] = -1;
    line->ConfCall = -1;
  }
}

// The station's own party left the conference: every member and the conference call end.
void ConferenceEnded(LINE_STRUCTURE* line, const CallLinkageData* linkage) {
  for (int& entry : line->aConfMemberCall) {
    if (!IsSlotIndex(entry)) break;
    const DWORD member = static_cast<DWORD>(entry);
    SetSlotState(line, member, LINECALLSTATE_IDLE, 0);
    UpdateCallLinkageAlways(line, member, linkage);
    UpdateThread(line, member, linkage);
    entry = -1;
  }
  for (int& entry : line->aConfMemberCall) entry = -1;
  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  SetSlotState(line, conf, LINECALLSTATE_IDLE, 0);
  UpdateCallLinkageAlways(line, conf, linkage);
  UpdateThread(line, conf, linkage);
  line->ConfCall = -1;
}

// The redirecting and redirection numbers of a diverted call.
template <class Event>
void RedirectFields(LINE_STRUCTURE* line, DWORD iCall, const Event& e) {
  C3_strcpy_SubjectDeviceID(line->RGPN[iCall], kNumberSize, e.divertingDevice);
  if (line->RGPN[iCall][0] != '\0') {
    NormaliseDevice(line, line->RGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
  }
  C3_strcpy_SubjectDeviceID(line->RDPN[iCall], kNumberSize, e.newDestination);
  if (line->RDPN[iCall][0] != '\0') {
    NormaliseDevice(line, line->RDPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
  }
}

// The trunk rule of a call that reached the network: a gateway trunk is kept apart.
void NetworkTrunk(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::NetworkReachedEvent& e,
                  bool message) {
  char used[kNumberSize] = "";
  C3_strcpy_SubjectDeviceID(used, sizeof used, e.networkInterfaceUsed);
  if (IsTrunkOfTransport(used, 1)) {
    CopyNumber(line->szHXGTrunk[iCall], used);
    return;
  }
  C3_strcpy_SubjectDeviceID(line->szTrunk[iCall], kNumberSize, e.networkInterfaceUsed);
  if (message && line->szTrunk[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
}

void NetworkCaller(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::NetworkReachedEvent& e) {
  C3_strcpy_CallingDeviceID(line->CGPN[iCall], kNumberSize, e.callingDevice);
  if (line->CGPN[iCall][0] != '\0') {
    NormaliseDevice(line, line->CGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  }
  C3_strcpy_RedirectionDeviceID(line->RGPN[iCall], kNumberSize, e.lastRedirectionDevice);
  if (line->RGPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
}

}  // namespace

void C3_OnROSE_invoke_ConnectionCleared_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_ConnectionCleared_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::ConnectionClearedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_connectionCleared(); }, &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  DWORD iCall = FindUsedCallSlot(t.iLine, e->droppedConnection);
  if (iCall >= MAX_CALLS) {
    // A call that a request's answer named, cleared at the station before any other event of
    // it: the application's call ends.
    const AsnOcts* callID = C3_get_Connection_Call(e->droppedConnection);
    iCall = callID != nullptr ? NamedSlotOf(line, callID->data, callID->length) : MAX_CALLS;
    if (iCall < MAX_CALLS && IsOwnDevice(t.iLine, e->droppedConnection)) {
      SetSlotState(line, iCall, LINECALLSTATE_IDLE, 0);
      LinkageOf(line, iCall, e->callLinkageData);
      DumpCallSlot(t.iLine, iCall);
    }
    return;
  }

  if (ConferenceCarries(line, e->droppedConnection)) {
    const int entry = MemberThatLeft(t.iLine, line, *e);
    if (entry >= 0) {
      ConferenceMemberLeft(line, entry, e->callLinkageData);
    } else {
      ConferenceEnded(line, e->callLinkageData);
    }
    DumpCallSlot(t.iLine, iCall);
    return;
  }
  if (!RemoveMulapAppearance(kName, t.iLine, iCall, e->droppedConnection)) return;
  if (IsOwnDevice(t.iLine, e->droppedConnection)) {
    if (line->ConsultCall == static_cast<int>(iCall)) line->ConsultCall = -1;
    SetSlotState(line, iCall, LINECALLSTATE_IDLE, 0);
    LinkageOf(line, iCall, e->callLinkageData);
  }
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_Diverted_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Diverted_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::DivertedEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_diverted(); },
      &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  const bool own = IsOwnDevice(t.iLine, e->connection);
  // Another party's connection of a call the line does not know changes nothing, whatever the
  // cause: the line takes no slot for it and TAPI, never offered that call, hears nothing of it.
  if (!own && FindUsedCallSlot(t.iLine, e->connection) >= MAX_CALLS) return;
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->connection, false);
  if (iCall >= MAX_CALLS) return;
  if (!RemoveMulapAppearance(kName, t.iLine, iCall, e->connection)) return;
  const int cause = static_cast<int>(e->cause);

  DWORD reason = 0;
  DWORD mode = LINEDISCONNECTMODE_BUSY;
  bool redirect = true;
  switch (cause) {
    case kCallForwardBusy:
    case kCallForwardNoAnswer:
    case kPark:
    case kRedirected:
    case kDistributed:
      reason = LINECALLREASON_REDIRECT;
      break;
    case kCallPickup:
      reason = LINECALLREASON_PICKUP;
      mode = LINEDISCONNECTMODE_FORWARDED;
      redirect = own;
      break;
    case kRecall:
      if (!own) {
        DumpCallSlot(t.iLine, iCall);
        return;
      }
      reason = LINECALLREASON_REMINDER;
      break;
    default:
      // Nothing changes, and the slot is not dumped.
      ReleaseUnusedCallSlot(line, iCall);
      return;
  }
  // The call left the station: it is shown as disconnected and ends.
  if (own && !SetSlotState(line, iCall, LINECALLSTATE_DISCONNECTED, mode)) {
    DumpCallSlot(t.iLine, iCall);
    return;
  }
  if (redirect) RedirectFields(line, iCall, *e);
  SetReason(line, iCall, reason);
  LinkageOf(line, iCall, e->callLinkageData);
  if (own) SetSlotState(line, iCall, LINECALLSTATE_IDLE, 0);
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_Held_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Held_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::HeldEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_held(); }, &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->heldConnection, true);
  if (iCall >= MAX_CALLS) return;
  const int cause = static_cast<int>(e->cause);

  if (!IsOwnDevice(t.iLine, e->heldConnection)) {
    // The far end put the call on hold.
    line->ActiveCall = static_cast<int>(iCall);
    if (SetSlotState(line, iCall, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVEHELD)) {
      LinkageOf(line, iCall, e->callLinkageData);
    }
  } else if (cause == kAlternate || cause == kCampOn || cause == kConsultation) {
    bool stated = true;
    if (line->dwCallState[iCall] != LINECALLSTATE_ONHOLDPENDCONF) {
      for (DWORD other = 0; other < MAX_CALLS; ++other) {
        if (other != iCall && line->dwCallState[other] == LINECALLSTATE_ONHOLDPENDTRANSFER) {
          SetSlotState(line, other, LINECALLSTATE_ONHOLD, 0);
          break;
        }
      }
      line->ConsultCall = static_cast<int>(iCall);
      stated = SetSlotState(line, iCall, LINECALLSTATE_ONHOLDPENDTRANSFER, 0);
      if (!stated) line->ConsultCall = -1;
    }
    if (stated) LinkageOf(line, iCall, e->callLinkageData);
  } else if (SetSlotState(line, iCall, LINECALLSTATE_ONHOLD, 0)) {
    LinkageOf(line, iCall, e->callLinkageData);
  }
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_NetworkReached_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_NetworkReached_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::NetworkReachedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_networkReached(); }, &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  // At another party the station's own call has reached the network: it may be the call a
  // request of the station makes. At the station's own connection it is a call offered to the
  // station, never a request's.
  const bool own = IsOwnDevice(t.iLine, e->outboundConnection);
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->outboundConnection, false,
                                  own ? PreparedFor::kNone : PreparedFor::kOutgoing);
  if (iCall >= MAX_CALLS) return;
  const int cause = static_cast<int>(e->cause);

  if (!own) {
    // The station's call has left the switch for the network.
    line->ActiveCall = static_cast<int>(iCall);
    if (SetSlotState(line, iCall, LINECALLSTATE_DIALING, 0)) {
      LinkageOf(line, iCall, e->callLinkageData);
      NetworkCaller(line, iCall, *e);
      NetworkTrunk(line, iCall, *e, true);
      SetOrigin(line, iCall, LINECALLORIGIN_OUTBOUND);
    }
  } else if (!IsSlotFree(line, iCall)) {
    LinkageOf(line, iCall, e->callLinkageData);
    NetworkCaller(line, iCall, *e);
    NetworkTrunk(line, iCall, *e, true);
    SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
    OfferKnownCallByCause(line, iCall, cause, LINEOFFERINGMODE_INACTIVE);
  } else if (line->lpfnEventProc != nullptr) {
    // A new call at the station.
    UpdateCallLinkage(line, iCall, e->callLinkageData, false);
    UpdateThread(line, iCall, e->callLinkageData);
    C3_strcpy_CallingDeviceID(line->CGPN[iCall], kNumberSize, e->callingDevice);
    NormaliseDevice(line, line->CGPN[iCall]);
    C3_strcpy_RedirectionDeviceID(line->RGPN[iCall], kNumberSize, e->lastRedirectionDevice);
    if (AnnounceNewCall(line, iCall) &&
        SetSlotState(line, iCall, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_INACTIVE)) {
      NetworkTrunk(line, iCall, *e, false);
      line->dwOrigin[iCall] = LINECALLORIGIN_INTERNAL;
      CallInfo(line, iCall, LINECALLINFOSTATE_ORIGIN);
      if (line->CGPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
      if (line->RGPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
      if (line->szTrunk[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
      CallInfo(line, iCall, LINECALLINFOSTATE_CALLID);
      CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
      if (cause == kCampOn) {
        SetReason(line, iCall, LINECALLREASON_CAMPEDON);
      } else {
        OfferedCallCause(line, iCall, cause);
      }
    }
  }
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_Originated_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Originated_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::OriginatedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_originated(); }, &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  // Only the station's own connection tells of a call it places; another party's changes
  // nothing and takes no request's slot.
  const bool own = IsOwnDevice(t.iLine, e->originatedConnection);
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->originatedConnection, false,
                                  own ? PreparedFor::kOutgoing : PreparedFor::kNone);
  if (iCall >= MAX_CALLS) return;
  if (own) {
    line->ActiveCall = static_cast<int>(iCall);
    if (SetSlotState(line, iCall, LINECALLSTATE_PROCEEDING, 0)) {
      LinkageOf(line, iCall, e->callLinkageData);
      C3_strcpy_SubjectDeviceID(line->CGPN[iCall], kNumberSize, e->callingDevice);
      if (line->CGPN[iCall][0] != '\0') {
        NormaliseDevice(line, line->CGPN[iCall]);
        CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
      }
      C3_strcpy_CalledDeviceID(line->CDPN[iCall], kNumberSize, e->calledDevice);
      if (line->CDPN[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
      SetOrigin(line, iCall, LINECALLORIGIN_OUTBOUND);
    }
  }
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_Retrieved_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Retrieved_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::RetrievedEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_retrieved(); },
      &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->retrievedConnection, true);
  if (iCall >= MAX_CALLS) return;

  line->ActiveCall = static_cast<int>(iCall);
  if (line->ConsultCall == static_cast<int>(iCall)) line->ConsultCall = -1;
  bool stated;
  if (IsSlotIndex(line->ConfCall) && IsSlotIndex(line->aConfMemberCall[0]) &&
      !IsSlotIndex(line->aConfMemberCall[1])) {
    // A conference with one member left resolves into a two-party call.
    const int member = line->aConfMemberCall[0];
    SetSlotState(line, static_cast<DWORD>(member), LINECALLSTATE_CONNECTED,
                 LINECONNECTEDMODE_CONFIRMED);
    stated = SetSlotState(line, iCall, LINECALLSTATE_IDLE, 0);
    line->ActiveCall = member;
    line->aConfMemberCall[0] = -1;
    line->ConfCall = -1;
  } else {
    stated = SetSlotState(line, iCall, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  }
  if (stated) {
    LinkageOf(line, iCall, e->callLinkageData);
    if (static_cast<int>(e->cause) == kPark) SetReason(line, iCall, LINECALLREASON_UNPARK);
  }
  DumpCallSlot(t.iLine, iCall);
}

void C3_OnROSE_invoke_ServiceInitiated_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_ServiceInitiated_Event";
  EventTarget t;
  const auto* e = EventOf<CSTA3V6::ServiceInitiatedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_serviceInitiated(); }, &t);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = t.line;
  // The station going off-hook may be the start of a request's call; a call-back the switch
  // rings the station for is no request's.
  const bool callBack = static_cast<int>(e->cause) == kCallBack;
  const DWORD iCall = SlotOfEvent(kName, t.iLine, e->initiatedConnection, false,
                                  callBack ? PreparedFor::kNone : PreparedFor::kOutgoing);
  if (iCall >= MAX_CALLS) return;

  line->ActiveCall = static_cast<int>(iCall);
  if (callBack) {
    // The switch rings the station for a call-back.
    if (SetSlotState(line, iCall, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE)) {
      CallInfo(line, iCall, LINECALLINFOSTATE_CALLID);
      LinkageOf(line, iCall, e->callLinkageData);
      SetOrigin(line, iCall, LINECALLORIGIN_OUTBOUND);
      SetReason(line, iCall, LINECALLREASON_CALLCOMPLETION);
      C3_strcpy_Connection_Device(line->CDPN[iCall], kNumberSize, e->initiatedConnection);
      CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
      NormaliseDevice(line, line->CDPN[iCall]);
      C3_strcpy_Connection_Device(line->CGPN[iCall], kNumberSize, e->initiatedConnection);
      NormaliseDevice(line, line->CGPN[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
    }
  } else if (SetSlotState(line, iCall, LINECALLSTATE_DIALTONE, 0)) {
    // The station went off-hook.
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLID);
    LinkageOf(line, iCall, e->callLinkageData);
    SetOrigin(line, iCall, LINECALLORIGIN_OUTBOUND);
  }
  DumpCallSlot(t.iLine, iCall);
}

}  // namespace revi3de
