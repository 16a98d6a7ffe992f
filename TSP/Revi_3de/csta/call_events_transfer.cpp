// The events of calls transferred or joined into a conference. The station is told which part
// it plays: the device that transferred or controls the conference, the device the call went to
// or that was added, or the far party whose partner changed; the call identity moves to the
// slots TAPI already knows and the conference bookkeeping of the line follows.
#include <cstring>

#include "TSP/Revi_3de/csta/call_events.h"
#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/csta/call_slot_helpers.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/transfer_rules.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "csta/asn1/csta_conferenced_event.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_transferred_event.h"

namespace revi3de {

namespace {

using CSTA3V6::AsnOcts;
using CSTA3V6::CallLinkageDataList;
using CSTA3V6::ConnectionID;
using CSTA3V6::ConnectionListSeq;

constexpr int kSilentParticipation = 31;
constexpr int kSingleStepTransfer = 52;

struct Text {
  char s[kNumberSize] = "";
  bool empty() const { return s[0] == '\0'; }
};

bool Equal(LPCSTR a, LPCSTR b) { return std::strcmp(a, b) == 0; }

AsnOcts OctsOf(const OCTETS& octets) {
  AsnOcts value;
  if (octets.length != 0) value.Set(octets.data, octets.length);
  return value;
}

Text Subject(const LINE_STRUCTURE* line, const CSTA3V6::SubjectDeviceID* device) {
  Text t;
  C3_strcpy_SubjectDeviceID(t.s, kNumberSize, device);
  NormaliseDevice(line, t.s);
  return t;
}

using Party = ListParty;

Party PartyOf(const LINE_STRUCTURE* line, const ConnectionListSeq* element) {
  Party p;
  p.element = element;
  p.endpointNotKnown = C3_Is_ConnectionListSeqChoice_notKnown(element->endpoint) != FALSE;
  p.associated = element->associatedNID != nullptr;
  C3_strcpy_ConnectionListSeqChoice(p.e, kNumberSize, element->endpoint);
  NormaliseDevice(line, p.e);
  C3_strcpy_Connection_Device(p.N, kNumberSize, element->newConnection);
  std::memcpy(p.n, p.N, kNumberSize);
  NormaliseDevice(line, p.n);
  return p;
}

// The call ID of the element's new connection into the slot; true when it changed.
bool TakeCallID(LINE_STRUCTURE* line, DWORD iCall, const ConnectionID* connection) {
  const AsnOcts stored = OctsOf(line->localCallID[iCall]);
  if (C3_compare_Connection_Call(&stored, connection)) return false;
  C3_copy_Connection_Call(line->localCallIDBuffer[iCall], &line->localCallID[iCall].length,
                          CALLID_SIZE, connection);
  NoteCallKey(line, iCall);
  return true;
}

// A changed call ID is reported, with the related call ID where that shows the call ID too.
void ReportCallID(LINE_STRUCTURE* line, DWORD iCall) {
  CallInfo(line, iCall, LINECALLINFOSTATE_CALLID);
  if (!IsMultiNodeSystemConfigured()) CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
}

// Call linkage and thread of the list's new linkage data, each copied when it differs; a
// changed linkage is reported on a multi-node system when it is not empty.
void ListLinkage(LINE_STRUCTURE* line, DWORD iCall, const CallLinkageDataList* list) {
  const AsnOcts linkage = OctsOf(line->globalCallLinkageID[iCall]);
  if (!C3_compare_globallyUniqueCallLinkageID_List_new(&linkage, list)) {
    C3_copy_globallyUniqueCallLinkageID_List_new(line->globalCallLinkageIDBuffer[iCall],
                                                 &line->globalCallLinkageID[iCall].length,
                                                 CALLLINKAGEID_SIZE, list);
    NoteCallKey(line, iCall);
    if (IsMultiNodeSystemConfigured() && line->globalCallLinkageID[iCall].length != 0) {
      CallInfo(line, iCall, LINECALLINFOSTATE_RELATEDCALLID);
    }
  }
  const AsnOcts thread = OctsOf(line->ThreadID[iCall]);
  if (!C3_compare_globallyUniqueThreadID_List_new(&thread, list)) {
    C3_copy_globallyUniqueThreadID_List_new(line->ThreadIDBuffer[iCall], &line->ThreadID[iCall].length,
                                            THREADID_SIZE, list);
  }
}

// The same without comparing.
void CopyListLinkage(LINE_STRUCTURE* line, DWORD iCall, const CallLinkageDataList* list) {
  C3_copy_globallyUniqueCallLinkageID_List_new(line->globalCallLinkageIDBuffer[iCall],
                                               &line->globalCallLinkageID[iCall].length,
                                               CALLLINKAGEID_SIZE, list);
  NoteCallKey(line, iCall);
  C3_copy_globallyUniqueThreadID_List_new(line->ThreadIDBuffer[iCall], &line->ThreadID[iCall].length,
                                          THREADID_SIZE, list);
}

// A number field written from an endpoint: cleared first, normalised; reported when it holds a
// number.
void EndpointInto(LINE_STRUCTURE* line, DWORD iCall, char (&field)[kNumberSize],
                  const ConnectionListSeq* element, DWORD infoState) {
  field[0] = '\0';
  C3_strcpy_ConnectionListSeqChoice(field, kNumberSize, element->endpoint);
  NormaliseDevice(line, field);
  if (field[0] != '\0') CallInfo(line, iCall, infoState);
}

void TrunkInto(LINE_STRUCTURE* line, DWORD iCall, LPCSTR value, bool message = true) {
  CutCopy(line->szTrunk[iCall], value);
  if (line->szTrunk[iCall][0] == '\0') return;
  NormaliseDevice(line, line->szTrunk[iCall]);
  if (message) CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
}

void HxgTrunkInto(LINE_STRUCTURE* line, DWORD iCall, LPCSTR value) {
  CutCopy(line->szHXGTrunk[iCall], value);
  NormaliseDevice(line, line->szHXGTrunk[iCall]);
}

}  // namespace

// The trunk rule of a partner reached by the station: which trunk field learns the partner's
// connection. knownRow applies the row of a known endpoint whatever the endpoint is.
void ApplyTrunkRuleOut(LINE_STRUCTURE* line, DWORD iCall, const ListParty& p, bool knownRow) {
  if (!IsMultiNodeSystemConfigured()) {
    if (p.endpointNotKnown && !knownRow) {
      TrunkInto(line, iCall, p.N);
    } else if (p.associated) {
      TrunkInto(line, iCall, p.N);
    }
    return;
  }
  if (p.endpointNotKnown && !knownRow) {
    if (IsTrunkOfTransport(p.n, 2)) {
      TrunkInto(line, iCall, p.N);
    } else if (IsTrunkOfTransport(p.n, 1)) {
      HxgTrunkInto(line, iCall, p.N);
    }
    return;
  }
  if (!IsTrunkNumber(p.n)) return;
  if (IsKnownNumber(p.e)) {
    if (IsTrunkOfTransport(p.n, 1)) HxgTrunkInto(line, iCall, p.n);
  } else if (IsTrunkOfTransport(p.n, 2)) {
    TrunkInto(line, iCall, p.N);
  } else if (IsTrunkOfTransport(p.n, 1)) {
    HxgTrunkInto(line, iCall, p.N);
  }
}

// The origin and trunk rule of a partner that reached the station.
void ApplyTrunkRuleIn(LINE_STRUCTURE* line, DWORD iCall, const ListParty& p) {
  const bool multiNode = IsMultiNodeSystemConfigured();
  if (p.endpointNotKnown) {
    SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
    if (!multiNode || IsTrunkOfTransport(p.n, 2)) {
      TrunkInto(line, iCall, p.N);
    } else if (IsTrunkOfTransport(p.n, 1)) {
      HxgTrunkInto(line, iCall, p.N);
    }
    return;
  }
  const bool same = Equal(p.e, p.n);
  if (!multiNode) {
    if (same && !p.associated) {
      SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
    } else {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
      TrunkInto(line, iCall, p.N);
    }
    return;
  }
  const bool known = IsKnownNumber(p.e);
  if (same && !known) {
    SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
    if (IsTrunkOfTransport(p.e, 2)) {
      TrunkInto(line, iCall, p.N, false);
    } else if (IsTrunkOfTransport(p.e, 1)) {
      HxgTrunkInto(line, iCall, p.N);
    }
  } else if (same) {
    SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
    if (IsTrunkOfTransport(p.e, 1)) HxgTrunkInto(line, iCall, p.N);
  } else if (known) {
    SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
    if (IsTrunkOfTransport(p.n, 1)) HxgTrunkInto(line, iCall, p.n);
  } else {
    SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
    if (IsTrunkOfTransport(p.n, 1)) {
      HxgTrunkInto(line, iCall, p.N);
    } else {
      TrunkInto(line, iCall, p.N);
    }
  }
}

namespace {

// Takes a free slot for the call of an old connection where the station has no slot of it in
// use (P or S still MAX_CALLS); never one a pending request prepared (an old call is none of
// its), nor `besides`, the slot the event took for its other old call. False when the event
// ends: no free slot.
bool TakeFreeSlot(LPCSTR handler, DWORD iLine, const ConnectionID* call, DWORD* slot,
                  DWORD besides = MAX_CALLS) {
  if (*slot < MAX_CALLS) return true;
  *slot = TakeFreeCallSlot(handler, iLine, call, PreparedFor::kNone, besides);
  return *slot < MAX_CALLS;
}

void Finish(DWORD iLine, DWORD P, DWORD S) {
  DumpCallSlot(iLine, P);
  if (S < MAX_CALLS) DumpCallSlot(iLine, S);
}

void Redirection(LINE_STRUCTURE* line, DWORD iCall, const CSTA3V6::TransferredEvent& e,
                 bool normaliseRedirecting) {
  line->RGPN[iCall][0] = '\0';
  C3_strcpy_SubjectDeviceID(line->RGPN[iCall], kNumberSize, e.transferringDevice);
  if (line->RGPN[iCall][0] != '\0') {
    if (normaliseRedirecting) NormaliseDevice(line, line->RGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
  }
  line->RDPN[iCall][0] = '\0';
  C3_strcpy_SubjectDeviceID(line->RDPN[iCall], kNumberSize, e.transferredToDevice);
  if (line->RDPN[iCall][0] != '\0') {
    NormaliseDevice(line, line->RDPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
  }
}

enum class Role { D1, D2, D3 };

}  // namespace

void C3_OnROSE_invoke_Transferred_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Transferred_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::TransferredEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_transferred(); }, &target);
  if (e == nullptr) return;
  const DWORD iLine = target.iLine;
  LINE_STRUCTURE* line = target.line;
  if (e->primaryOldCall == nullptr) return;

  const bool singleStep = static_cast<int>(e->cause) == kSingleStepTransfer;
  LPCSTR own = StationNumber(iLine);
  const Text d1 = Subject(line, e->transferringDevice);
  const Text d3 = Subject(line, e->transferredToDevice);
  const auto& list = e->transferredConnections;
  Role role = Role::D2;
  if (Equal(own, d1.s)) {
    role = Role::D1;
  } else if (singleStep) {
    if (Equal(own, d3.s)) role = Role::D3;
  } else if (list.Count() >= 2 && list.At(1) != nullptr &&
             Equal(PartyOf(line, list.At(1)).n, own)) {
    role = Role::D3;
  }

  // The slots: P of the primary old call, S of the secondary one, each the station's slot of
  // that call in use, else a free one with the call ID written (both looked up before either
  // gets a state). Only the station that transferred the call has two calls in it; the others
  // take part with one call of their own and take no slot for S. A switch that names the
  // transferring station's held call as the primary old call to every party names the
  // transferred-to station's own call, its consultation call, as the secondary: that call
  // becomes the transferred call, and no free slot is taken.
  DWORD P = FindUsedCallSlot(iLine, e->primaryOldCall);
  DWORD S = MAX_CALLS;
  if (e->secondaryOldCall != nullptr) {
    const DWORD used = FindUsedCallSlot(iLine, e->secondaryOldCall);
    if (role == Role::D1) {
      S = used;
    } else if (role == Role::D3 && !singleStep && P >= MAX_CALLS) {
      P = used;
    }
  }
  if (!TakeFreeSlot(kName, iLine, e->primaryOldCall, &P)) return;
  if (role == Role::D1 && e->secondaryOldCall != nullptr &&
      !TakeFreeSlot(kName, iLine, e->secondaryOldCall, &S, P)) {
    return;
  }

  if (role == Role::D1) {
    if (singleStep) {
      Redirection(line, P, *e, false);
      SetReason(line, P, LINECALLREASON_TRANSFER);
      ListLinkage(line, P, e->callLinkageDataList);
      SetSlotState(line, P, LINECALLSTATE_IDLE, 0);
      Finish(iLine, P, S);
      return;
    }
    if (S >= MAX_CALLS) {
      Finish(iLine, P, S);
      return;
    }
    for (DWORD slot : {P, S}) {
      Redirection(line, slot, *e, true);
      SetReason(line, slot, LINECALLREASON_TRANSFER);
      ListLinkage(line, slot, e->callLinkageDataList);
    }
    line->ConsultCall = -1;
    SetSlotState(line, P, LINECALLSTATE_IDLE, 0);
    SetSlotState(line, S, LINECALLSTATE_IDLE, 0);
    const DWORD C = C3_SearchExistingCall(iLine, e->primaryOldCall, LINECALLSTATE_ONHOLDPENDCONF);
    if (C < MAX_CALLS && C != P && line->dwCallState[C] == LINECALLSTATE_ONHOLDPENDCONF) {
      for (int& member : line->aConfMemberCall) member = -1;
      line->ConfCall = -1;
      SetSlotState(line, C, LINECALLSTATE_IDLE, 0);
    }
    Finish(iLine, P, S);
    return;
  }

  if (role == Role::D3 && singleStep) {
    if (!AnnounceNewCall(line, P)) {
      Finish(iLine, P, S);
      return;
    }
    if (!SetSlotState(line, P, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE)) {
      Finish(iLine, P, S);
      return;
    }
  }

  // The list: the station's own element gives the new call ID, every other the new partner.
  for (int i = 0; i < list.Count(); ++i) {
    const ConnectionListSeq* element = list.At(i);
    if (element == nullptr) continue;
    const Party p = PartyOf(line, element);
    const bool isOwn = singleStep ? Equal(p.e, own) : Equal(p.n, own);
    if (isOwn) {
      C3_copy_Connection_Call(line->localCallIDBuffer[P], &line->localCallID[P].length,
                              CALLID_SIZE, element->newConnection);
      NoteCallKey(line, P);
      ReportCallID(line, P);
    } else if (role == Role::D2) {
      EndpointInto(line, P, line->CDPN[P], element, LINECALLINFOSTATE_CALLEDID);
      EndpointInto(line, P, line->ConnPN[P], element, LINECALLINFOSTATE_CONNECTEDID);
      ApplyTrunkRuleOut(line, P, p, false);
    } else {
      EndpointInto(line, P, line->CGPN[P], element, LINECALLINFOSTATE_CALLERID);
      EndpointInto(line, P, line->ConnPN[P], element, LINECALLINFOSTATE_CONNECTEDID);
      ApplyTrunkRuleIn(line, P, p);
    }
  }

  Redirection(line, P, *e, true);
  if (role == Role::D2) SetOrigin(line, P, LINECALLORIGIN_OUTBOUND);
  SetReason(line, P, LINECALLREASON_TRANSFER);
  ListLinkage(line, P, e->callLinkageDataList);
  UpdatePartner(line, P, e->extensions);
  if (role == Role::D2) SetSlotState(line, P, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  Finish(iLine, P, S);
}

namespace {

// Slot k joins the conference call: CONFERENCED with the conference call's handle as mode. A
// slot the event has just taken is announced as a new call in that slot.
void Conferenced(LINE_STRUCTURE* line, DWORD k) {
  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  SetSlotState(line, k, LINECALLSTATE_CONFERENCED,
               reinterpret_cast<DWORD_PTR>(line->htCall[conf]));
}

// A new conference call; false when no slot is free for it. The controller's is the slot its
// conference request prepared, where there is one; otherwise the lowest open slot other than P
// (and S), which the event may have taken just now and which are still free: a call is never
// its own conference.
bool NewConferenceCall(LPCSTR handler, DWORD iLine, LINE_STRUCTURE* line, PreparedFor claim,
                       DWORD P, DWORD S = MAX_CALLS) {
  DWORD F = OldestWaitingSlot(line, claim);
  if (F >= MAX_CALLS) F = LowestOpenSlotBesides(line, P, S);
  if (F >= MAX_CALLS) {
    ReportNoFreeCallSlot(handler, iLine, provider.adwSwitchID[iLine]);
    return false;
  }
  line->ConfCall = static_cast<int>(F);
  if (!SetSlotState(line, F, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED)) {
    line->ConfCall = -1;
    return false;
  }
  // Reported even where the request marked the slot's origin beforehand.
  line->dwOrigin[F] = LINECALLORIGIN_CONFERENCE;
  CallInfo(line, F, LINECALLINFOSTATE_ORIGIN);
  return true;
}

// The members of the conference take the conference call's identity.
void AlignMembers(LINE_STRUCTURE* line, DWORD count) {
  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  for (DWORD k = 0; k < count && k < MAX_CONF_MEMBERS; ++k) {
    const int member = line->aConfMemberCall[k];
    if (!IsSlotIndex(member)) continue;
    const DWORD m = static_cast<DWORD>(member);
    auto differs = [](const OCTETS& a, const OCTETS& b) {
      return a.length != b.length || std::memcmp(a.data, b.data, a.length) != 0;
    };
    auto copy = [](OCTETS& to, const OCTETS& from) {
      to.length = from.length;
      std::memcpy(to.data, from.data, from.length);
    };
    if (differs(line->localCallID[m], line->localCallID[conf])) {
      copy(line->localCallID[m], line->localCallID[conf]);
      NoteCallKey(line, m);
      ReportCallID(line, m);
    }
    if (differs(line->globalCallLinkageID[m], line->globalCallLinkageID[conf])) {
      copy(line->globalCallLinkageID[m], line->globalCallLinkageID[conf]);
      NoteCallKey(line, m);
      if (IsMultiNodeSystemConfigured() && line->globalCallLinkageID[m].length != 0) {
        CallInfo(line, m, LINECALLINFOSTATE_RELATEDCALLID);
      }
    }
    if (differs(line->ThreadID[m], line->ThreadID[conf])) copy(line->ThreadID[m], line->ThreadID[conf]);
  }
}

bool IsAddedParty(const CSTA3V6::ConferencedEvent& e, const Party& p, bool last, const Text& added) {
  if (C3_Is_SubjectDeviceID_notKnown(e.addedParty)) return p.endpointNotKnown && last;
  return e.addedParty != nullptr && Equal(p.e, added.s);
}

void ConferenceController(DWORD iLine, LINE_STRUCTURE* line, const CSTA3V6::ConferencedEvent& e,
                          DWORD P, DWORD S, LPCSTR handler) {
  if (line->ConfCall == -1) {
    if (!NewConferenceCall(handler, iLine, line, PreparedFor::kConference, P, S)) return;
    ListLinkage(line, P, e.callLinkageDataList);
    line->aConfMemberCall[0] = static_cast<int>(P);
    Conferenced(line, P);
  }
  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  if (line->dwCallState[conf] != LINECALLSTATE_CONNECTED) {
    SetSlotState(line, conf, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED);
  }
  line->ActiveCall = line->ConfCall;
  line->ConsultCall = -1;
  const Text controller = Subject(line, e.conferencingDevice);
  const Text added = Subject(line, e.addedParty);
  const auto& list = e.conferenceConnections;
  DWORD m = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const ConnectionListSeq* element = list.At(i);
    if (element == nullptr) continue;
    const Party p = PartyOf(line, element);
    if (Equal(p.e, controller.s)) {
      if (TakeCallID(line, conf, element->newConnection)) ReportCallID(line, conf);
      ListLinkage(line, conf, e.callLinkageDataList);
      continue;
    }
    if (IsAddedParty(e, p, i == list.Count() - 1, added)) {
      if (TakeCallID(line, S, element->newConnection)) ReportCallID(line, S);
      if (!C3_Is_SubjectDeviceID_notKnown(e.addedParty) && line->ConnPN[S][0] == '\0') {
        EndpointInto(line, S, line->ConnPN[S], element, LINECALLINFOSTATE_CONNECTEDID);
      }
      ListLinkage(line, S, e.callLinkageDataList);
      // The list has room for four members; a larger conference is not recorded beyond them.
      if (m < MAX_CONF_MEMBERS) line->aConfMemberCall[m] = static_cast<int>(S);
      Conferenced(line, S);
    }
    ++m;
  }
  AlignMembers(line, m);
}

void ConferenceMember(DWORD iLine, LINE_STRUCTURE* line, const CSTA3V6::ConferencedEvent& e,
                      DWORD P, LPCSTR handler) {
  DWORD k = 0;
  if (line->ConfCall == -1) {
    if (!NewConferenceCall(handler, iLine, line, PreparedFor::kNone, P)) return;
    line->aConfMemberCall[0] = static_cast<int>(P);
    k = 1;
    Conferenced(line, P);
  }
  const DWORD conf = static_cast<DWORD>(line->ConfCall);
  line->ActiveCall = line->ConfCall;
  line->ConsultCall = -1;
  LPCSTR own = StationNumber(iLine);
  const Text controller = Subject(line, e.conferencingDevice);
  const Text added = Subject(line, e.addedParty);
  const auto& list = e.conferenceConnections;
  for (int i = 0; i < list.Count(); ++i) {
    const ConnectionListSeq* element = list.At(i);
    if (element == nullptr) continue;
    const Party p = PartyOf(line, element);
    if (Equal(p.e, controller.s)) {
      C3_copy_Connection_Call(line->localCallIDBuffer[conf], &line->localCallID[conf].length,
                              CALLID_SIZE, element->newConnection);
      NoteCallKey(line, conf);
      CopyListLinkage(line, conf, e.callLinkageDataList);
      CallInfo(line, conf, LINECALLINFOSTATE_CALLID);
      CallInfo(line, conf, LINECALLINFOSTATE_RELATEDCALLID);
    } else if (Equal(p.n, own)) {
      if (IsAddedParty(e, p, i == list.Count() - 1, added) &&
          TakeCallID(line, P, element->newConnection)) {
        CopyListLinkage(line, P, e.callLinkageDataList);
        CallInfo(line, P, LINECALLINFOSTATE_CALLID);
        CallInfo(line, P, LINECALLINFOSTATE_RELATEDCALLID);
      }
    } else {
      // The party's slot, used or free: a call already reported IDLE is over and stays so
      // until TAPI closes it, however its numbers match.
      DWORD Z = MAX_CALLS;
      for (DWORD z = 0; z < MAX_CALLS && Z == MAX_CALLS; ++z) {
        if (line->dwCallState[z] == LINECALLSTATE_IDLE) continue;
        LPCSTR key = p.endpointNotKnown ? line->szTrunk[z] : line->ConnPN[z];
        if (Equal(key, p.endpointNotKnown ? p.n : p.e) && key[0] != '\0') Z = z;
      }
      if (Z < MAX_CALLS) {
        k = 0;
        for (int member : line->aConfMemberCall) k += member != -1 ? 1 : 0;
      } else {
        // A new slot for the party: an open one (P and the conference call have their states
        // by now, and a slot a pending request prepared waits for that request's call).
        Z = LowestOpenSlot(line);
        if (Z >= MAX_CALLS) {
          ReportNoFreeCallSlot(handler, iLine, provider.adwSwitchID[iLine]);
          return;
        }
        if (k < MAX_CONF_MEMBERS) line->aConfMemberCall[k++] = static_cast<int>(Z);
      }
      Conferenced(line, Z);
      C3_copy_Connection_Call(line->localCallIDBuffer[Z], &line->localCallID[Z].length,
                              CALLID_SIZE, element->newConnection);
      NoteCallKey(line, Z);
      CopyListLinkage(line, Z, e.callLinkageDataList);
      CallInfo(line, Z, LINECALLINFOSTATE_CALLID);
      CallInfo(line, Z, LINECALLINFOSTATE_RELATEDCALLID);
      EndpointInto(line, Z, line->ConnPN[Z], element, LINECALLINFOSTATE_CONNECTEDID);
      ApplyTrunkRuleOut(line, Z, p, true);
    }
  }
  AlignMembers(line, k);
}

void SilentParticipation(LINE_STRUCTURE* line, const CSTA3V6::ConferencedEvent& e, DWORD P) {
  line->ActiveCall = static_cast<int>(P);
  if (!SetSlotState(line, P, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED)) return;
  SetOrigin(line, P, LINECALLORIGIN_OUTBOUND);
  SetReason(line, P, LINECALLREASON_INTRUDE);
  const auto& list = e.conferenceConnections;
  if (list.Count() > 0 && list.At(0) != nullptr) {
    EndpointInto(line, P, line->CDPN[P], list.At(0), LINECALLINFOSTATE_CALLEDID);
    EndpointInto(line, P, line->ConnPN[P], list.At(0), LINECALLINFOSTATE_CONNECTEDID);
  }
  const Text controller = Subject(line, e.conferencingDevice);
  for (int i = 0; i < list.Count(); ++i) {
    const ConnectionListSeq* element = list.At(i);
    if (element == nullptr) continue;
    const Party p = PartyOf(line, element);
    if (!Equal(p.e, controller.s)) continue;
    EndpointInto(line, P, line->CGPN[P], element, LINECALLINFOSTATE_CALLERID);
    C3_copy_Connection_Call(line->localCallIDBuffer[P], &line->localCallID[P].length, CALLID_SIZE,
                            element->newConnection);
    NoteCallKey(line, P);
    CallInfo(line, P, LINECALLINFOSTATE_CALLID);
  }
  CopyListLinkage(line, P, e.callLinkageDataList);
  CallInfo(line, P, LINECALLINFOSTATE_RELATEDCALLID);
}

}  // namespace

void C3_OnROSE_invoke_Conferenced_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Conferenced_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::ConferencedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_conferenced(); }, &target);
  if (e == nullptr) return;
  const DWORD iLine = target.iLine;
  LINE_STRUCTURE* line = target.line;
  if (e->primaryOldCall == nullptr) return;
  const bool silent = static_cast<int>(e->cause) == kSilentParticipation;
  // The slots: P of the primary old call (passing over the conference's members), S of the
  // secondary one, each the station's slot of that call in use, else a free one with the call
  // ID written (both looked up before either gets a state). The station controls the conference
  // when it has both calls. A switch that names the controller's held and consultation calls
  // to every party names only one call of any other party: the added party's own call as the
  // secondary, none of a held party's. That party takes part with its one call, as a member,
  // and takes no slot for a call it does not have. An intruder's call is P alone.
  DWORD P = FindUsedCallSlot(iLine, e->primaryOldCall, true);
  DWORD S = MAX_CALLS;
  bool controller = e->secondaryOldCall != nullptr && !silent;
  // A station that has neither old call controls nothing of this conference: it takes part as a
  // member, with one new slot for its own call, one for the conference call and one per other
  // party the event lists.
  if (controller) {
    S = FindUsedCallSlot(iLine, e->secondaryOldCall);
    if (P >= MAX_CALLS || S >= MAX_CALLS) {
      if (P >= MAX_CALLS) P = S;
      S = MAX_CALLS;
      controller = false;
    }
  }
  if (!TakeFreeSlot(kName, iLine, e->primaryOldCall, &P)) return;
  if (silent) {
    SilentParticipation(line, *e, P);
  } else if (controller) {
    ConferenceController(iLine, line, *e, P, S, kName);
  } else {
    ConferenceMember(iLine, line, *e, P, kName);
  }
  Finish(iLine, P, S);
}

}  // namespace revi3de
