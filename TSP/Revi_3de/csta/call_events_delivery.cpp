// The events of a call reaching a device: delivered (alerting), established (answered), failed
// and queued.
#include <cstring>

#include "TSP/Revi_3de/csta/call_events.h"
#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "csta/asn1/csta_delivered_event.h"
#include "csta/asn1/csta_established_event.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_failed_event.h"
#include "csta/asn1/csta_queued_event.h"
#include "csta/asn1/csta_status_reporting.h"

namespace revi3de {

namespace {

using CSTA3V6::AsnOcts;
using CSTA3V6::ConnectionID;
using CSTA3V6::CSTACommonArguments;

// The first, third and fourth of these are tested by the failed handler, the second by the queued
// handler. The causes shared with other handlers come from call_events_common.h.
constexpr int kDestNotObtainable = 13;
constexpr int kNoAvailableAgents = 23;
constexpr int kReorderTone = 29;
constexpr int kBlocked = 35;

// Handed to TakeCallSlot as the stateMask of its search among the slots in use. The failed and
// queued handlers pass 0 instead.
constexpr DWORD kDeliveredMask =
    LINECALLSTATE_CONNECTED | LINECALLSTATE_ONHOLDPENDCONF | LINECALLSTATE_ONHOLDPENDTRANSFER;
constexpr DWORD kEstablishedMask = LINECALLSTATE_OFFERING | LINECALLSTATE_RINGBACK;

// A scratch text of the size of a slot's number fields.
struct Text {
  // The initialiser zeroes the whole array, so a Text is a terminated, empty string before
  // anything is copied into it.
  char s[kNumberSize] = "";
  bool empty() const { return s[0] == '\0'; }
};

// An empty text leaves the value without a Set call, so a comparison sees an unset octet string
// and not one set to zero length.
AsnOcts OctsOf(LPCSTR text) {
  AsnOcts value;
  if (text[0] != '\0') value.Set(text);
  return value;
}

bool Equal(LPCSTR a, LPCSTR b) { return std::strcmp(a, b) == 0; }

// A slot text field written from a device copy: true when it holds a text afterwards.
template <class Device, class Copy>
bool Assign(char (&field)[kNumberSize], const Device* device, Copy copy) {
  // The result is read from the field and not from the copy function, so a caller sends its
  // LINE_CALLINFO message only when there is a number to show.
  copy(field, kNumberSize, device);
  return field[0] != '\0';
}

// The caller substitution: the number the call is shown from is replaced, with the calling and
// the subject device as the redirecting and redirection numbers. The station's own flag word
// (by the store index of the event's station) can keep the caller as it is.
bool SubstituteCaller(DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, LPCSTR replacement,
                      LPCSTR calling, LPCSTR subject) {
  // Only the one bit counts: a flag word of 12 (8 + 4) keeps the caller, one of 4 does not. False
  // means that no field was touched, so the caller of this function must not send the substitution
  // messages.
  if ((StationFlagWord(iLine) & FLAG_KEEP_CALLER) != 0) return false;
  // The caller field is overwritten first, so calling and subject must not point into it; the
  // callers pass scratch texts. With replacement 511, calling 700 and subject 230 the slot ends
  // with CGPN 511, RGPN 700 and RDPN 230.
  CutCopy(line->CGPN[iCall], replacement);
  CutCopy(line->RGPN[iCall], calling);
  CutCopy(line->RDPN[iCall], subject);
  return true;
}

// Kept apart from SubstituteCaller because a new call has its numbers substituted before TAPI
// knows it; those changes are reported by the information batch instead.
void SubstitutionMessages(LINE_STRUCTURE* line, DWORD iCall) {
  CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
  CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
}

// With messages false the trunk is stored silently, as for a new call whose batch is still to
// come.
void WriteTrunk(LINE_STRUCTURE* line, DWORD iCall, LPCSTR value, bool messages) {
  if (value[0] == '\0') return;  // an absent device never clears the stored trunk
  CutCopy(line->szTrunk[iCall], value);
  if (messages) CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
}

// Unlike szTrunk, this field is stored without any message. An empty value leaves the stored text
// alone here too.
void WriteHxgTrunk(LINE_STRUCTURE* line, DWORD iCall, LPCSTR value) {
  if (value[0] == '\0') return;
  CutCopy(line->szHXGTrunk[iCall], value);
}

// The partner-trunk rule: the trunk named by the private data replaces the stored one.
void PartnerTrunk(LINE_STRUCTURE* line, DWORD iCall, const CSTACommonArguments* extensions,
                  bool messages) {
  // An equal trunk ends the function early, so an unchanged trunk is not reported again. After a
  // copy the message still depends on the field holding a text.
  if (C3_compare_PrivPartnerTrunkInterface_trunkID(line->szTrunk[iCall], extensions)) return;
  C3_copy_PrivPartnerTrunkInterface_trunkID(line->szTrunk[iCall], kNumberSize, extensions);
  if (messages && line->szTrunk[iCall][0] != '\0') CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
}

// The members every delivery-like event carries.
struct Parties {
  // The pointers are borrowed from the decoded event and owned by nobody here, so a Parties must
  // not outlive the handler call that built it.
  const ConnectionID* connection;
  const CSTA3V6::SubjectDeviceID* subject;
  const CSTA3V6::CallingDeviceID* calling;
  const CSTA3V6::CalledDeviceID* called;
  const CSTA3V6::RedirectionDeviceID* lastRedirection;
  // May be null, as it is for a queued event; the caller substitution tests it first.
  const ConnectionID* originatingNID;
  // Tells only that the event carries an associated calling or called device; its content is not
  // looked at.
  bool associated;
  const CSTA3V6::CallLinkageData* linkage;
  const CSTACommonArguments* extensions;
};

template <class Event>
Parties PartiesOf(const Event& e, const ConnectionID* connection,
                  const CSTA3V6::SubjectDeviceID* subject) {
  // Connection and subject are passed in because the event types name them differently: alerting,
  // answering or failing device. The other members have the same names in the events this template
  // is used with.
  return Parties{connection,
                 subject,
                 e.callingDevice,
                 e.calledDevice,
                 e.lastRedirectionDevice,
                 e.originatingNIDConnection,
                 e.associatedCallingDevice != nullptr || e.associatedCalledDevice != nullptr,
                 e.callLinkageData,
                 e.extensions};
}

// The normalised device texts of an event, as scratch copies.
Text NormalisedCalling(const LINE_STRUCTURE* line, const Parties& p) {
  // Taken from the event and not from the slot, because the slot's CGPN may already hold a
  // substituted caller.
  Text t;
  C3_strcpy_CallingDeviceID(t.s, sizeof t.s, p.calling);
  NormaliseDevice(line, t.s);
  return t;
}

Text NormalisedSubject(const LINE_STRUCTURE* line, const Parties& p) {
  Text t;
  C3_strcpy_SubjectDeviceID(t.s, sizeof t.s, p.subject);
  NormaliseDevice(line, t.s);
  return t;
}

// The text is returned as the connection gives it. Callers that need the DN or EXT part call
// NormaliseDevice themselves.
Text ConnectionDevice(const ConnectionID* connection) {
  Text t;
  C3_strcpy_Connection_Device(t.s, sizeof t.s, connection);
  return t;
}

// The origin and trunk of a call towards the station; messages for a known slot only.
void OriginAndTrunk(LINE_STRUCTURE* line, DWORD iCall, const Parties& p, bool messages) {
  // Compares the calling device with the originating connection to decide between internal and
  // external, then picks the trunk field by transport: 2 goes to szTrunk, 1 to szHXGTrunk, the
  // latter followed by the partner-trunk rule when the call is external.
  const Text cg = NormalisedCalling(line, p);
  const Text o = ConnectionDevice(p.originatingNID);
  const AsnOcts cgOcts = OctsOf(cg.s);
  // A missing originating connection counts as not differing, so such a call falls through to the
  // branches that judge the calling number alone.
  const bool oDiffers =
      p.originatingNID != nullptr && !C3_compare_Connection_Device(&cgOcts, p.originatingNID);
  // The number kinds are all false on a system that is not multi-node, so the decision rests here
  // on the unknown caller and the associated device, and must return before the tests below.
  if (!IsMultiNodeSystemConfigured()) {
    if (C3_Is_CallingDeviceID_notKnown(p.calling) || p.associated) {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL, messages);
      WriteTrunk(line, iCall, o.s, messages);
    } else {
      SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL, messages);
    }
    return;
  }
  // An unknown caller is external whatever the trunk looks like; the transport only decides where
  // the trunk is stored.
  if (C3_Is_CallingDeviceID_notKnown(p.calling)) {
    SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL, messages);
    if (IsTrunkOfTransport(o.s, 2)) {
      WriteTrunk(line, iCall, o.s, messages);
    } else if (IsTrunkOfTransport(o.s, 1)) {
      WriteHxgTrunk(line, iCall, o.s);
      PartnerTrunk(line, iCall, p.extensions, messages);
    }
  } else if (oDiffers && !IsKnownNumber(cg.s) && !IsGroupNumber(cg.s)) {
    if (IsTrunkOfTransport(o.s, 2)) {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL, messages);
      WriteTrunk(line, iCall, o.s, messages);
    } else if (IsTrunkOfTransport(o.s, 1)) {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL, messages);
      WriteHxgTrunk(line, iCall, o.s);
      PartnerTrunk(line, iCall, p.extensions, messages);
    }
  } else if (oDiffers) {
    SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL, messages);
    if (IsTrunkOfTransport(o.s, 1)) WriteHxgTrunk(line, iCall, o.s);
  } else if (!IsKnownNumber(cg.s)) {
    SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL, messages);
    if (IsTrunkOfTransport(cg.s, 2)) {
      WriteTrunk(line, iCall, o.s, messages);
    } else if (IsTrunkOfTransport(cg.s, 1)) {
      WriteHxgTrunk(line, iCall, o.s);
      PartnerTrunk(line, iCall, p.extensions, messages);
    }
  } else {
    SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL, messages);
    if (IsTrunkOfTransport(cg.s, 1)) WriteHxgTrunk(line, iCall, o.s);
  }
}

// The reason of a delivered or queued call by its cause.
void ReasonByCause(LINE_STRUCTURE* line, DWORD iCall, int cause) {
  // The last test reads RDPN, so the redirection number must be written before this runs. Any
  // other cause with an empty RDPN leaves the reason unchanged; camp-on has no case here and is
  // tested beforehand where it matters.
  if (cause == kRedirected || cause == kDistributed) {
    SetReason(line, iCall, LINECALLREASON_REDIRECT);
  } else if (cause == kTransfer) {
    SetReason(line, iCall, LINECALLREASON_TRANSFER);
  } else if (line->RDPN[iCall][0] != '\0') {
    SetReason(line, iCall, LINECALLREASON_FWDUNCOND);
  }
}

// The redirection number of a known slot: the subject device when the call was redirected or
// reached another device than the one called.
void RedirectionOfKnownCall(LINE_STRUCTURE* line, DWORD iCall, const Parties& p, bool normalise) {
  // CDPN must already hold the event's called number, since it is compared below. Called 200 and
  // alerting 230 makes 230 the redirection number; called 230 and alerting 230, with no last
  // redirection device, leaves RDPN alone.
  const Text subject = NormalisedSubject(line, p);
  bool write = false;
  // A last redirection device is proof enough of a redirection, so the comparison with the called
  // number is made only without one.
  if (Assign(line->RGPN[iCall], p.lastRedirection, C3_strcpy_RedirectionDeviceID)) {
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
    write = true;
  } else {
    write = !Equal(line->CDPN[iCall], subject.s);
  }
  if (!write) return;
  C3_strcpy_SubjectDeviceID(line->RDPN[iCall], kNumberSize, p.subject);
  // Without a subject text there is nothing to normalise or to report.
  if (line->RDPN[iCall][0] == '\0') return;
  if (normalise) NormaliseDevice(line, line->RDPN[iCall]);
  CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
}

// The silent number fields of a new call at the station.
Text NumbersOfNewCall(LINE_STRUCTURE* line, DWORD iCall, const Parties& p) {
  // No message is sent from here because the call is not yet announced to TAPI.
  C3_strcpy_CallingDeviceID(line->CGPN[iCall], kNumberSize, p.calling);
  NormaliseDevice(line, line->CGPN[iCall]);
  // The calling number is returned as a scratch copy, since a later substitution overwrites CGPN
  // but still needs the original for RGPN.
  const Text cg = NormalisedCalling(line, p);
  C3_strcpy_CalledDeviceID(line->CDPN[iCall], kNumberSize, p.called);
  C3_strcpy_RedirectionDeviceID(line->RGPN[iCall], kNumberSize, p.lastRedirection);
  const Text subject = NormalisedSubject(line, p);
  // The same rule as for a known call: RDPN is written when the call was redirected or the subject
  // is not the number called. Otherwise the field is left as it is.
  if (line->RGPN[iCall][0] != '\0' || !Equal(line->CDPN[iCall], subject.s)) {
    C3_strcpy_SubjectDeviceID(line->RDPN[iCall], kNumberSize, p.subject);
    NormaliseDevice(line, line->RDPN[iCall]);
  }
  return cg;
}

void CopyCallData(LINE_STRUCTURE* line, DWORD iCall, const Parties& p) {
  // The false suppresses the RELATEDCALLID message, which would concern a call TAPI has not been
  // told of yet.
  UpdateCallLinkage(line, iCall, p.linkage, false);
  UpdateThread(line, iCall, p.linkage);
  UpdatePartner(line, iCall, p.extensions);
}

// The caller substitution of a call at the station when it came over another node.
bool SubstituteAtStation(DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, const Parties& p,
                         const Text& cg) {
  // Returns true only when SubstituteCaller changed the fields, which lets a known call report
  // them. A call without an originating connection, or whose connection device equals the calling
  // number, keeps its caller.
  if (p.originatingNID == nullptr) return false;
  const Text o = ConnectionDevice(p.originatingNID);
  if (Equal(o.s, cg.s)) return false;
  const Text subject = NormalisedSubject(line, p);
  // On a multi-node system only a group number is replaced: by the originating device if that is a
  // station, else by the partner device of the private data. With calling group 700 and
  // originating station 511 the call is shown from 511, redirected by 700.
  if (IsMultiNodeSystemConfigured()) {
    if (!IsGroupNumber(cg.s)) return false;
    if (IsStationNumber(o.s)) return SubstituteCaller(iLine, line, iCall, o.s, cg.s, subject.s);
    Text partner;
    C3_copy_PrivPartnerDevice_deviceID(partner.s, sizeof partner.s, p.extensions);
    if (partner.empty()) return false;
    return SubstituteCaller(iLine, line, iCall, partner.s, cg.s, subject.s);
  }
  // An associated device keeps the caller as it is; without one, the originating device takes its
  // place.
  if (p.associated) return false;
  return SubstituteCaller(iLine, line, iCall, o.s, cg.s, subject.s);
}

void DeliveredOtherParty(DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, const Parties& p,
                         int cause) {
  line->ActiveCall = static_cast<int>(iCall);
  // The state comes before the numbers because a free slot is announced to TAPI inside
  // SetSlotState, and CallInfo sends nothing for a slot without a call handle. On refusal that
  // function has already cleared the slot's values.
  if (!SetSlotState(line, iCall, LINECALLSTATE_RINGBACK, 0)) return;
  UpdateCallLinkage(line, iCall, p.linkage);
  UpdateThread(line, iCall, p.linkage);
  UpdatePartner(line, iCall, p.extensions);
  if (Assign(line->CGPN[iCall], p.calling, C3_strcpy_CallingDeviceID)) {
    NormaliseDevice(line, line->CGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  }
  if (Assign(line->CDPN[iCall], p.called, C3_strcpy_CalledDeviceID)) {
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
  }
  // Must follow the CDPN update, against which the alerting device is compared.
  RedirectionOfKnownCall(line, iCall, p, true);
  // The caller shown is the station of another node that the call came from.
  if (p.originatingNID != nullptr) {
    // Built from the slot and not from the event, so it is the caller as just stored and
    // normalised that is compared with the originating connection.
    const AsnOcts cgpn = OctsOf(line->CGPN[iCall]);
    const Text o = ConnectionDevice(p.originatingNID);
    // On a multi-node system a station must stand behind a group number; elsewhere the absence of
    // an associated device is enough.
    const bool condition = IsMultiNodeSystemConfigured()
                               ? IsStationNumber(o.s) && IsGroupNumber(line->CGPN[iCall])
                               : !p.associated;
    if (!C3_compare_Connection_Device(&cgpn, p.originatingNID) && condition && !o.empty()) {
      // A copy separate from CGPN is needed because SubstituteCaller overwrites CGPN before it
      // writes the redirecting number.
      Text calling;
      C3_strcpy_CallingDeviceID(calling.s, sizeof calling.s, p.calling);
      const Text subject = NormalisedSubject(line, p);
      if (SubstituteCaller(iLine, line, iCall, o.s, calling.s, subject.s)) {
        SubstitutionMessages(line, iCall);
      }
    }
  }
  // The trunk the call left by.
  Text t = ConnectionDevice(p.connection);
  NormaliseDevice(line, t.s);
  if (!IsMultiNodeSystemConfigured()) {
    if (p.associated && Assign(line->szTrunk[iCall], p.connection, C3_strcpy_Connection_Device)) {
      NormaliseDevice(line, line->szTrunk[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
    }
  } else if (IsTrunkNumber(t.s)) {
    // A redirection number outranks the called one. A known RDPN makes the target internal; a
    // known CDPN counts only while RDPN is empty, so a call to a known number that was redirected
    // to an unknown one is treated as leaving the system.
    const bool internalTarget = IsKnownNumber(line->RDPN[iCall]) ||
                                (IsKnownNumber(line->CDPN[iCall]) && line->RDPN[iCall][0] == '\0');
    if (internalTarget) {
      if (IsTrunkOfTransport(t.s, 1)) WriteHxgTrunk(line, iCall, t.s);
    } else if (IsTrunkOfTransport(t.s, 2)) {
      if (Assign(line->szTrunk[iCall], p.connection, C3_strcpy_Connection_Device)) {
        NormaliseDevice(line, line->szTrunk[iCall]);
        CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
      }
    } else if (IsTrunkOfTransport(t.s, 1)) {
      WriteHxgTrunk(line, iCall, t.s);
      PartnerTrunk(line, iCall, p.extensions, true);
    }
  }
  // Last, because the fallback reason depends on the RDPN written above.
  ReasonByCause(line, iCall, cause);
}

void DeliveredKnownCall(DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, const Parties& p,
                        int cause) {
  // The slot's data and numbers are brought up to date first, and the offering state follows at
  // the end in OfferKnownCallByCause.
  UpdateCallLinkage(line, iCall, p.linkage);
  UpdateThread(line, iCall, p.linkage);
  UpdatePartner(line, iCall, p.extensions);
  if (Assign(line->CGPN[iCall], p.calling, C3_strcpy_CallingDeviceID)) {
    NormaliseDevice(line, line->CGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  }
  const Text cg = NormalisedCalling(line, p);
  if (Assign(line->CDPN[iCall], p.called, C3_strcpy_CalledDeviceID)) {
    NormaliseDevice(line, line->CDPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
  }
  RedirectionOfKnownCall(line, iCall, p, true);
  // Comes after the redirection step so that the substituted RGPN and RDPN replace the ones
  // written there; the messages then report the three fields as they finally stand.
  if (SubstituteAtStation(iLine, line, iCall, p, cg)) SubstitutionMessages(line, iCall);
  OriginAndTrunk(line, iCall, p, true);
  OfferKnownCallByCause(line, iCall, cause, LINEOFFERINGMODE_ACTIVE);
}

void DeliveredNewCall(DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, const Parties& p, int cause) {
  // The order matters: fields are filled silently, the call is announced, its state set, and only
  // then does the batch report what was stored.
  CopyCallData(line, iCall, p);
  const Text cg = NumbersOfNewCall(line, iCall, p);
  SubstituteAtStation(iLine, line, iCall, p, cg);
  // A refused call leaves the slot cleared and free, so nothing further may be written to it.
  if (!AnnounceNewCall(line, iCall)) return;
  SetSlotState(line, iCall, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
  // Silent, because the batch in the next step is told to include the trunk.
  OriginAndTrunk(line, iCall, p, false);
  CallInfoBatch(line, iCall, true);
  // An offered call does not displace an active one: ActiveCall changes only if it names no slot.
  // A call alerting at another party does take it over.
  if (!IsSlotIndex(line->ActiveCall)) line->ActiveCall = static_cast<int>(iCall);
  if (cause == kCampOn) {
    SetReason(line, iCall, LINECALLREASON_CAMPEDON);
  } else if (cause == kRedirected || cause == kDistributed) {
    SetReason(line, iCall, LINECALLREASON_REDIRECT);
  } else if (cause == kTransfer) {
    SetReason(line, iCall, LINECALLREASON_TRANSFER);
  } else {
    // Entering a distribution marks the call as one that cannot be answered but gives no reason
    // itself, so the redirection number can still supply one.
    if (cause == kEnteringDistribution) {
      line->bEnteringDistributionOnUCD[iCall] = 1;
      line->bAnswerNotPossible[iCall] = 1;
    }
    if (line->RDPN[iCall][0] != '\0') SetReason(line, iCall, LINECALLREASON_FWDUNCOND);
  }
  // Ringing is a state of the line device and not of one call, hence the null call handle.
  SendLineMessage(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 1, 1);
}

// An event at the station's own connection is of a call that comes to the station; at another
// party's connection, of a call the station makes.
PreparedFor OutgoingUnlessOwn(DWORD iLine, const CSTA3V6::ConnectionID* connection) {
  return IsOwnDevice(iLine, connection) ? PreparedFor::kNone : PreparedFor::kOutgoing;
}

}  // namespace

// Chooses among three paths: another party's device is alerting, the station is alerted for a call
// it already has, or for a new one. The ownership test comes first because a free slot can occur
// in the first case too, where SetSlotState announces it.
void C3_OnROSE_invoke_Delivered_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Delivered_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::DeliveredEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_delivered(); },
      &target);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = target.line;
  // A call alerting at the station is offered to it; one alerting elsewhere may be the call a
  // request of the station is making.
  const DWORD iCall = TakeCallSlot(kName, target.iLine, e->connection, kDeliveredMask, nullptr,
                                   OutgoingUnlessOwn(target.iLine, e->connection));
  // TakeCallSlot has already reported the shortage, and there is no slot to dump.
  if (iCall >= MAX_CALLS) return;
  if (!RecordMulapAppearance(kName, target.iLine, iCall, e->connection, false)) return;
  const Parties p = PartiesOf(*e, e->connection, e->alertingDevice);
  const int cause = static_cast<int>(e->cause);
  if (!IsOwnDevice(target.iLine, e->connection)) {
    DeliveredOtherParty(target.iLine, line, iCall, p, cause);
  } else if (!IsSlotFree(line, iCall)) {
    DeliveredKnownCall(target.iLine, line, iCall, p, cause);
  } else if (line->lpfnEventProc != nullptr) {
    // Without an event procedure the call cannot be announced; the slot stays free, and the
    // closing dump clears it unless a request prepared it.
    DeliveredNewCall(target.iLine, line, iCall, p, cause);
  }
  DumpCallSlot(target.iLine, iCall);
}

// Makes the call active and connected, refreshes its numbers, then works out the connected party
// and trunk by whether the station was called or is calling. That direction comes from the origin
// stored in the slot, not from the event.
void C3_OnROSE_invoke_Established_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Established_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::EstablishedEvent>(
      message, dwSwitchID,
      [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_established(); }, &target);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = target.line;
  // A call the station itself answers without having had it is the call of a pickup.
  const PreparedFor claim = IsOwnDevice(target.iLine, e->establishedConnection)
                                ? PreparedFor::kPickup
                                : PreparedFor::kOutgoing;
  const DWORD iCall = TakeCallSlot(kName, target.iLine, e->establishedConnection,
                                   kEstablishedMask, nullptr, claim);
  if (iCall >= MAX_CALLS) return;
  const Parties p = PartiesOf(*e, e->establishedConnection, e->answeringDevice);

  line->ActiveCall = static_cast<int>(iCall);
  // A free slot is announced within this call. If it is still free afterwards, the handler ends
  // with the dump and sends none of the messages below.
  if (!SetSlotState(line, iCall, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED)) {
    DumpCallSlot(target.iLine, iCall);
    return;
  }
  UpdateCallLinkage(line, iCall, p.linkage);
  UpdateThread(line, iCall, p.linkage);
  // With the keep-caller flag a number already stored is reported again but not overwritten, so a
  // caller shown while ringing stays. If CGPN is empty, the event's calling device is used despite
  // the flag.
  if ((StationFlagWord(target.iLine) & FLAG_KEEP_CALLER) != 0 && line->CGPN[iCall][0] != '\0') {
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  } else if (Assign(line->CGPN[iCall], p.calling, C3_strcpy_CallingDeviceID)) {
    NormaliseDevice(line, line->CGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLERID);
  }
  if (Assign(line->CDPN[iCall], p.called, C3_strcpy_CalledDeviceID)) {
    NormaliseDevice(line, line->CDPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
  }
  // RDPN is rewritten only together with a redirecting number; without one the slot keeps the
  // redirection it got earlier.
  if (Assign(line->RGPN[iCall], p.lastRedirection, C3_strcpy_RedirectionDeviceID)) {
    NormaliseDevice(line, line->RGPN[iCall]);
    CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
    if (Assign(line->RDPN[iCall], p.subject, C3_strcpy_SubjectDeviceID)) {
      NormaliseDevice(line, line->RDPN[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
    }
  }
  UpdatePartner(line, iCall, p.extensions);

  // Compared as whole values, not as bits. An outbound origin, or one still 0, takes the other
  // branch, where the station counts as the caller.
  const DWORD origin = line->dwOrigin[iCall];
  const bool called = origin == LINECALLORIGIN_INTERNAL || origin == LINECALLORIGIN_EXTERNAL ||
                      origin == LINECALLORIGIN_UNKNOWN || origin == LINECALLORIGIN_INBOUND;
  if (called) {
    // For a call that came to the station, the connected party is the caller.
    if (Assign(line->ConnPN[iCall], p.calling, C3_strcpy_CallingDeviceID)) {
      NormaliseDevice(line, line->ConnPN[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_CONNECTEDID);
    }
    const Text cg = NormalisedCalling(line, p);
    const Text o = ConnectionDevice(p.originatingNID);
    const AsnOcts cgOcts = OctsOf(cg.s);
    const bool oDiffers =
        p.originatingNID != nullptr && !C3_compare_Connection_Device(&cgOcts, p.originatingNID);
    const bool multiNode = IsMultiNodeSystemConfigured();
    if (C3_Is_CallingDeviceID_notKnown(p.calling)) {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
      // The transport tests are false on a system that is not multi-node, so that case must be
      // named here for its trunk to be stored.
      if (!multiNode || IsTrunkOfTransport(o.s, 2)) {
        WriteTrunk(line, iCall, o.s, true);
      } else if (IsTrunkOfTransport(o.s, 1)) {
        WriteHxgTrunk(line, iCall, o.s);
      }
    } else if (oDiffers && IsKnownNumber(cg.s)) {
      SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
      if (IsTrunkOfTransport(o.s, 1)) WriteHxgTrunk(line, iCall, o.s);
    } else if (oDiffers) {
      // A device other than an unknown calling number brought the call in. When the transport
      // matches neither value, as it must on a system that is not multi-node, an associated device
      // decides whether the trunk is stored.
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
      if (IsTrunkOfTransport(o.s, 2)) {
        WriteTrunk(line, iCall, o.s, true);
      } else if (IsTrunkOfTransport(o.s, 1)) {
        WriteHxgTrunk(line, iCall, o.s);
      } else if (p.associated) {
        WriteTrunk(line, iCall, o.s, true);
      }
    } else if (!multiNode) {
      if (p.associated) {
        SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
        WriteTrunk(line, iCall, o.s, true);
      } else {
        SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
      }
    } else if (!IsKnownNumber(cg.s)) {
      SetOrigin(line, iCall, LINECALLORIGIN_EXTERNAL);
      if (IsTrunkOfTransport(cg.s, 2)) {
        WriteTrunk(line, iCall, o.s, false);
      } else if (IsTrunkOfTransport(cg.s, 1)) {
        WriteHxgTrunk(line, iCall, o.s);
      }
    } else {
      SetOrigin(line, iCall, LINECALLORIGIN_INTERNAL);
      if (IsTrunkOfTransport(cg.s, 1)) WriteHxgTrunk(line, iCall, o.s);
    }
  } else {
    // For a call the station made, the connected party is the device that answered.
    if (Assign(line->ConnPN[iCall], p.subject, C3_strcpy_SubjectDeviceID)) {
      NormaliseDevice(line, line->ConnPN[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_CONNECTEDID);
    }
    Text t = ConnectionDevice(p.connection);
    NormaliseDevice(line, t.s);
    if (!IsMultiNodeSystemConfigured()) {
      if (p.associated && Assign(line->szTrunk[iCall], p.connection, C3_strcpy_Connection_Device)) {
        NormaliseDevice(line, line->szTrunk[iCall]);
        CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
      }
    } else if (IsTrunkNumber(t.s)) {
      // ConnPN was written just above and decides here: towards a known number only a trunk of
      // transport 1 is kept, otherwise transport 2 goes to szTrunk with its message.
      if (!IsKnownNumber(line->ConnPN[iCall])) {
        if (IsTrunkOfTransport(t.s, 2)) {
          if (Assign(line->szTrunk[iCall], p.connection, C3_strcpy_Connection_Device)) {
            NormaliseDevice(line, line->szTrunk[iCall]);
            CallInfo(line, iCall, LINECALLINFOSTATE_TRUNK);
          }
        } else if (IsTrunkOfTransport(t.s, 1)) {
          WriteHxgTrunk(line, iCall, t.s);
        }
      } else if (IsTrunkOfTransport(t.s, 1)) {
        WriteHxgTrunk(line, iCall, t.s);
      }
    }
  }
  // Runs for both directions and after the trunk steps, so a trunk named by the private data has
  // the last word over szTrunk.
  PartnerTrunk(line, iCall, p.extensions, true);
  if (static_cast<int>(e->cause) == kCallPickup) SetReason(line, iCall, LINECALLREASON_PICKUP);
  DumpCallSlot(target.iLine, iCall);
}

// The cause decides first, then whose connection failed. At another party the call becomes busy;
// at the station itself it turns into an inactive offering with the camped-on reason.
void C3_OnROSE_invoke_Failed_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Failed_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::FailedEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_failed(); },
      &target);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = target.line;
  bool known = false;
  const DWORD iCall = TakeCallSlot(kName, target.iLine, e->failedConnection, 0, &known,
                                   OutgoingUnlessOwn(target.iLine, e->failedConnection));
  if (iCall >= MAX_CALLS) return;
  if (!RecordMulapAppearance(kName, target.iLine, iCall, e->failedConnection, true)) return;
  const Parties p = PartiesOf(*e, e->failedConnection, e->failingDevice);
  const bool own = IsOwnDevice(target.iLine, e->failedConnection);
  const int cause = static_cast<int>(e->cause);

  // These two causes set the special-information state for either side and leave the numbers and
  // call data of the slot unchanged.
  if (cause == kDestNotObtainable || cause == kReorderTone) {
    line->ActiveCall = static_cast<int>(iCall);
    SetSlotState(line, iCall, LINECALLSTATE_SPECIALINFO, 0);
  } else if (cause == kBlocked) {
    if (own) {
      line->ActiveCall = static_cast<int>(iCall);
      SetSlotState(line, iCall, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    }
  } else if (!own) {
    line->ActiveCall = static_cast<int>(iCall);
    if (!SetSlotState(line, iCall, LINECALLSTATE_BUSY, 0)) {
      DumpCallSlot(target.iLine, iCall);
      return;
    }
    UpdateCallLinkage(line, iCall, p.linkage);
    UpdateThread(line, iCall, p.linkage);
    UpdatePartner(line, iCall, p.extensions);
    if (Assign(line->CDPN[iCall], p.called, C3_strcpy_CalledDeviceID)) {
      CallInfo(line, iCall, LINECALLINFOSTATE_CALLEDID);
    }
    // The called number must be in CDPN by now: failing at 230 after calling 200 stores 230 as the
    // redirection number, while failing at the called number itself stores none unless a last
    // redirection device is given.
    const Text subject = NormalisedSubject(line, p);
    bool write;
    if (Assign(line->RGPN[iCall], p.lastRedirection, C3_strcpy_RedirectionDeviceID)) {
      CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
      write = true;
    } else {
      write = !Equal(line->CDPN[iCall], subject.s);
    }
    if (write && Assign(line->RDPN[iCall], p.subject, C3_strcpy_SubjectDeviceID)) {
      NormaliseDevice(line, line->RDPN[iCall]);
      CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
    }
    // Only a call without a reason gets this one; a reason set by an earlier event is kept.
    if (line->RDPN[iCall][0] != '\0' && line->dwReason[iCall] == 0) {
      SetReason(line, iCall, LINECALLREASON_FWDUNCOND);
    }
  } else {
    // The call could not be put through to the station: a waiting call it cannot answer.
    line->bAnswerNotPossible[iCall] = 1;
    if (line->lpfnEventProc != nullptr) {
      // The call ID is written for a known slot as well, and its length goes straight into the
      // slot's localCallID. NoteCallKey follows so that it works on the new ID.
      C3_copy_Connection_Call(line->localCallIDBuffer[iCall], &line->localCallID[iCall].length,
                              CALLID_SIZE, e->failedConnection);
      NoteCallKey(line, iCall);
      CopyCallData(line, iCall, p);
      const Text cg = NumbersOfNewCall(line, iCall, p);
      // True on a multi-node system only. The group is replaced by the partner device of the
      // private data, if there is one, before the announcement, so no separate messages are
      // needed.
      if (IsGroupNumber(cg.s)) {
        Text partner;
        C3_copy_PrivPartnerDevice_deviceID(partner.s, sizeof partner.s, p.extensions);
        const Text subject = NormalisedSubject(line, p);
        if (!partner.empty())
          SubstituteCaller(target.iLine, line, iCall, partner.s, cg.s, subject.s);
      }
      // Three cases: a newly taken slot is announced, a known one with a call handle is announced
      // again, and a known one without a handle goes on to SetSlotState unannounced.
      bool announced = true;
      if (!known) {
        announced = AnnounceNewCall(line, iCall);
      } else if (line->htCall[iCall] != nullptr) {
        ReannounceCall(line, iCall);
      }
      if (announced) {
        // Inactive mode, in contrast to the delivered and queued handlers, matching the call that
        // cannot be answered.
        SetSlotState(line, iCall, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_INACTIVE);
        const DWORD origin = line->dwOrigin[iCall];
        // An origin already known as internal or external is kept; anything else becomes inbound.
        // The field is written directly, without a message, ahead of the batch.
        if (origin != LINECALLORIGIN_INTERNAL && origin != LINECALLORIGIN_EXTERNAL) {
          line->dwOrigin[iCall] = LINECALLORIGIN_INBOUND;
        }
        CallInfoBatch(line, iCall, false);
        SetReason(line, iCall, LINECALLREASON_CAMPEDON);
      }
    }
  }
  DumpCallSlot(target.iLine, iCall);
}

// A call queued for another party rings back at the station; one queued at the station itself is
// offered in active mode and, depending on the cause, marked as not answerable.
void C3_OnROSE_invoke_Queued_Event(const CSTAMsg& message, DWORD dwSwitchID) {
  static constexpr const char* kName = "C3_OnROSE_invoke_Queued_Event";
  EventTarget target;
  const auto* e = EventOf<CSTA3V6::QueuedEvent>(
      message, dwSwitchID, [](const CSTA3V6::CallControlEvents1& ev) { return ev.get_queued(); },
      &target);
  if (e == nullptr) return;
  LINE_STRUCTURE* line = target.line;
  bool known = false;
  const DWORD iCall = TakeCallSlot(kName, target.iLine, e->queuedConnection, 0, &known,
                                   OutgoingUnlessOwn(target.iLine, e->queuedConnection));
  if (iCall >= MAX_CALLS) return;
  // Filled by hand, since the event is used without an originating connection or associated
  // devices. The queue takes the place of the subject device.
  const Parties p{e->queuedConnection,
                  e->queue,
                  e->callingDevice,
                  e->calledDevice,
                  e->lastRedirectionDevice,
                  nullptr,
                  false,
                  e->callLinkageData,
                  e->extensions};
  const int cause = static_cast<int>(e->cause);
  // Taken before any field is rewritten: the queue is compared with the called number the slot
  // held before this event, and the other-party branch relies on that.
  const AsnOcts cdpn = OctsOf(line->CDPN[iCall]);
  const bool queueDiffers = !C3_compare_SubjectDeviceID(&cdpn, e->queue);

  if (!IsOwnDevice(target.iLine, e->queuedConnection)) {
    line->ActiveCall = static_cast<int>(iCall);
    if (!SetSlotState(line, iCall, LINECALLSTATE_RINGBACK, 0)) {
      DumpCallSlot(target.iLine, iCall);
      return;
    }
    UpdateCallLinkage(line, iCall, p.linkage);
    UpdateThread(line, iCall, p.linkage);
    bool write;
    if (Assign(line->RGPN[iCall], p.lastRedirection, C3_strcpy_RedirectionDeviceID)) {
      CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTINGID);
      write = true;
    } else {
      // Without a last redirection device, the queue becomes the redirection number only if it
      // differs from the number called before.
      write = queueDiffers;
    }
    if (write && Assign(line->RDPN[iCall], e->queue, C3_strcpy_SubjectDeviceID)) {
      CallInfo(line, iCall, LINECALLINFOSTATE_REDIRECTIONID);
    }
    // Tested here because ReasonByCause has no case for camp-on and would fall back to the
    // redirection number.
    if (cause == kCampOn) {
      SetReason(line, iCall, LINECALLREASON_CAMPEDON);
    } else {
      ReasonByCause(line, iCall, cause);
    }
  } else {
    // Cleared first, so a call marked earlier can be answered again; the cause for no available
    // agents sets it once more further down.
    line->bAnswerNotPossible[iCall] = 0;
    if (line->lpfnEventProc != nullptr) {
      C3_copy_Connection_Call(line->localCallIDBuffer[iCall], &line->localCallID[iCall].length,
                              CALLID_SIZE, e->queuedConnection);
      NoteCallKey(line, iCall);
      UpdateCallLinkage(line, iCall, p.linkage, false);
      UpdateThread(line, iCall, p.linkage);
      C3_strcpy_CallingDeviceID(line->CGPN[iCall], kNumberSize, p.calling);
      NormaliseDevice(line, line->CGPN[iCall]);
      C3_strcpy_CalledDeviceID(line->CDPN[iCall], kNumberSize, p.called);
      NormaliseDevice(line, line->CDPN[iCall]);
      C3_strcpy_RedirectionDeviceID(line->RGPN[iCall], kNumberSize, p.lastRedirection);
      // Compared anew, because CDPN has just been overwritten and queueDiffers refers to the old
      // number.
      const AsnOcts called = OctsOf(line->CDPN[iCall]);
      if (line->RGPN[iCall][0] != '\0' || !C3_compare_SubjectDeviceID(&called, e->queue)) {
        C3_strcpy_SubjectDeviceID(line->RDPN[iCall], kNumberSize, e->queue);
      }
      UpdatePartner(line, iCall, p.extensions);
      bool announced = true;
      // A known slot is not announced as new. It is announced again if it has a call handle, and
      // passes on to the state change in either case.
      if (!known) {
        announced = AnnounceNewCall(line, iCall);
      } else if (line->htCall[iCall] != nullptr) {
        ReannounceCall(line, iCall);
      }
      if (announced) {
        SetSlotState(line, iCall, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE);
        const DWORD origin = line->dwOrigin[iCall];
        if (origin != LINECALLORIGIN_INTERNAL && origin != LINECALLORIGIN_EXTERNAL) {
          line->dwOrigin[iCall] = LINECALLORIGIN_INBOUND;
        }
        CallInfoBatch(line, iCall, false);
        if (cause == kCampOn) {
          SetReason(line, iCall, LINECALLREASON_CAMPEDON);
        } else if (cause == kNoAvailableAgents) {
          line->bEnteringDistributionOnUCD[iCall] = 0;
          line->bAnswerNotPossible[iCall] = 1;
          SetReason(line, iCall, LINECALLREASON_ROUTEREQUEST);
        } else {
          ReasonByCause(line, iCall, cause);
        }
        // The batch above was sent without the trunk, so a changed partner trunk is reported here
        // by its own message.
        PartnerTrunk(line, iCall, p.extensions, true);
        SendLineMessage(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 1, 1);
      }
    }
  }
  // Also reached when the call was refused or there is no event procedure; a slot that is still
  // free and not prepared by a request is cleared here.
  DumpCallSlot(target.iLine, iCall);
}

}  // namespace revi3de
