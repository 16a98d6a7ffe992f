// The TSPI exports that make and control single calls on a station line. Each checks its
// handles, the call state and its own arguments, then the switch, its send queue and the
// establish mode, in that order, answers a refusal at once, and otherwise sends one CSTA invoke
// and records it in the invoke table; its answer completes the request later. The call states
// are moved only by the switch's results and events, never here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "TSP/Revi_3de/csta/dial_helpers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/line_info.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/runtime/asn_prim.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/text.h"

namespace revi3de {

namespace {

// Passed to ReportTspEvent by ReportMaxCalls as the event number for a line with no open slot.
constexpr DWORD kEventMaxCalls = 1041;
constexpr DWORD kEventPartnerLinkDown = 2004;
constexpr DWORD kEstablishModeLineDevState = 2;
// Each wait in TSPI_lineMakeCall runs at most 200 passes of 50 ms, about 10 seconds. It makes two
// such waits one after the other, so an export can take about 20 seconds before it refuses or
// sends.
constexpr DWORD kWaitPasses = 200;
constexpr DWORD kWaitPassMs = 50;
constexpr DWORD kDialPumpMs = 250;
// Room for 79 characters and the terminator. This matches the address check, which refuses a text
// of 80 characters or more before CopyDialDigits fills a buffer of this size.
constexpr std::size_t kAddressBuffer = 80;
// Mask of the accepted dwCallParamFlags. A set bit outside it refuses the request: 0x10 & ~0x0E
// leaves 0x10, while 0x06 leaves 0.
constexpr DWORD kCallParamFlagsAllowed = 0x0000000E;
// Compared with the whole country code and not tested as a bit, so 0x80000001 does not set the
// flag that is handed to the deflect and single-step transfer builders.
constexpr DWORD kCountryCodeDeflectFlag = 0x80000000;
// The same bits as kCallParamFlagsAllowed plus 0x80, which is LINECALLPARAMFLAGS_ONESTEPTRANSFER.
// TSPI_lineSetupTransfer is the export here that handles that flag, so the conference exports keep
// the narrower mask.
constexpr DWORD kTransferParamFlagsAllowed = 0x0000008E;
constexpr DWORD kMaxConferenceParties = 5;

// In these systems a call may have to be controlled through a partner node's switch. Redirect,
// blind transfer and call treatment branch on this; the other exports get their switch from
// Frame::Switch.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
// Guards the sending of an invoke. Both multi-node systems, 3 and 5, pass this test, so code that
// runs only under MultiNode() may send without asking again.
bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }

void Trace(const std::string& text) { DebugTrace(text.c_str()); }

bool StateIn(DWORD state, std::initializer_list<DWORD> states) {
  for (DWORD s : states) {
    if (state == s) return true;
  }
  return false;
}

// The address as the ANSI text the checks and the digits are taken from. The whole text is
// kept, so that one of 80 characters or more is refused by the check and never cut into a
// shorter number that would be dialled.
std::string AnsiAddress(LPCWSTR address) {
  // A null pointer and an empty string both give an empty text. Exports for which null has its own
  // meaning, such as TSPI_lineMakeCall and TSPI_lineGenerateDigits, test the pointer themselves.
  if (address == nullptr) return {};
  return platform::WideToAnsi(std::u16string_view(address));
}

// The frame every export runs in: its traces, the engine lock from entry to return, and the
// checks of the switch, the queue and the establish mode before it sends.
class Frame {
 public:
  // The name is traced before the lock is taken and the second trace follows once it is held. A
  // log with the first line but not the second therefore shows a thread still waiting for the
  // engine lock.
  explicit Frame(LPCSTR name) : name_(name) {
    Trace(std::string("Revi_3de: > ") + name_ + "\n");
    lock_.emplace();
    DebugTrace("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n");
  }
  // A request that does not reach Done is refused: what it wrote into the line goes back, so
  // the line is left as the export found it, under the lock still held.
  ~Frame() {
    // Undo runs newest first, so a field kept twice ends at its oldest value. If 0 is kept, 5
    // written, 5 kept and 7 written, the steps put back 5 and then 0.
    if (!accepted_) {
      for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
    }
    // Given up only after the undo steps, so no other thread holding the lock can see a
    // half-restored line.
    lock_.reset();
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  LPCSTR name() const { return name_; }

  // Keeps the value a field has now, to be put back when the request is refused.
  template <typename T>
  void Keep(T* field) {
    // Call this before writing the field, since the value is copied now. The pointer is kept until
    // the destructor runs, so the line must stay allocated while the frame lives; for that reason
    // nothing is kept before the waits in TSPI_lineMakeCall, which give up the lock.
    undo_.push_back([field, old = *field]() { *field = old; });
  }
  // Keeps the bytes of a buffer.
  void KeepBytes(void* buffer, std::size_t size) {
    // For arrays, which cannot be put back by assignment as Keep does. The old bytes live in the
    // undo step itself, so the buffer may be overwritten freely afterwards.
    auto* bytes = static_cast<BYTE*>(buffer);
    std::vector<BYTE> old(bytes, bytes + size);
    undo_.push_back([bytes, old]() { std::memcpy(bytes, old.data(), old.size()); });
  }
  // Keeps the octets of a call-ID buffer and its length.
  void KeepCallID(OCTETS* id) {
    // Length and octets are kept together, and all CALLID_SIZE bytes whatever the present length,
    // so a longer ID written later is fully replaced by the old contents.
    Keep(&id->length);
    KeepBytes(id->data, CALLID_SIZE);
  }

  // Only traces and passes the code through. The rollback comes from the destructor because
  // accepted_ stays false, so a plain return of an error code rolls back in the same way. The
  // trace number tells apart refusals that share one error code.
  LONG Refuse(LONG code, DWORD traceNumber) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de: ERROR,%s,%lu\n", name_, traceNumber);
    DebugTrace(text);
    return code;
  }
  // As Refuse, but the slot's entry is dumped first, so the trace shows the state that caused the
  // refusal. iLine and iCall must already be valid indexes.
  LONG RefuseState(LONG code, DWORD traceNumber, DWORD iLine, DWORD iCall) {
    char dump[DUMP_BUFFER_SIZE];
    DebugTrace(Dump_call_slot_entry(dump, iLine, iCall));
    return Refuse(code, traceNumber);
  }
  // Commits what was written into the line: after this the destructor undoes nothing. It must be
  // the last step of a successful export. The result is the request ID for an asynchronous
  // request, or 0 for one that has ended.
  LONG Done(LONG result) {
    accepted_ = true;
    Trace(std::string("Revi_3de: < ") + name_ + "\n");
    return result;
  }

  // F2: the line and slot of hdCall.
  bool FindCall(HDRVCALL hdCall, DWORD* iLine, DWORD* iCall) {
    // The line index is compared only after the lookup succeeds. A handle that resolves to an
    // index beyond the configured stations is refused as well, because the index is used for the
    // station table and provider.apLine.
    return FindCallSlot(hdCall, iLine, iCall) && *iLine < dadi32Config.dwNumStations;
  }

  // F4: the switch of the station; 0 outside the multi-node systems.
  LONG Switch(DWORD iLine, DWORD* dwSwitchID) {
    return CheckStationSwitch(name_, iLine, dwSwitchID, LINEERR_OPERATIONFAILED);
  }

  // F5: the switch's send queue.
  LONG Queue(DWORD dwSwitchID) { return CheckSendQueue(name_, dwSwitchID, LINEERR_REQUESTOVERRUN); }

  // F6: in establish mode 2 the link must be up and the device in service.
  LONG Establish(DWORD dwSwitchID, const LINE_STRUCTURE* line) {
    return CheckLineMaySend(name_, dwSwitchID, line);
  }

  // F4 to F6 in their order.
  LONG SwitchQueueEstablish(DWORD iLine, const LINE_STRUCTURE* line, DWORD* dwSwitchID) {
    // The switch comes first because the queue and establish checks need its index. A result other
    // than 0 is an error code and ends the chain, so the caller has only one value to test and
    // return.
    if (LONG r = Switch(iLine, dwSwitchID)) return r;
    if (LONG r = Queue(*dwSwitchID)) return r;
    return Establish(*dwSwitchID, line);
  }

 private:
  LPCSTR name_;
  // Optional, so that the constructor can trace before it locks and the destructor can unlock at a
  // chosen point after the undo steps.
  std::optional<EngineLock> lock_;
  std::vector<std::function<void()>> undo_;
  // False until Done, so each early return counts as a refusal without further code.
  bool accepted_ = false;
};

// The call ID of a slot as the builders take it.
struct SlotCallID {
  // Takes the slot's ID as it stands, including length 0. Exports that must not send without an
  // ID, TSPI_lineDrop and TSPI_lineRemoveFromConference, test the length before they build this.
  SlotCallID(const LINE_STRUCTURE* line, DWORD iCall) {
    octets.Set(line->localCallID[iCall].data, line->localCallID[iCall].length);
  }
  CSTA3V6::AsnOcts octets;
};

// Ties the invoke to the TAPI request that its answer completes. The requested feature separates
// requests that share an operation: make call and dial both use 10 but pass 0x2000 and 0x4000, and
// the consultations all use 7 with 0x20, 0x8000, 0x40 or 0x80.
void Record(DWORD invokeID, DWORD dwSwitchID, int32_t operation, DWORD dwRequestID, DWORD iLine,
            DWORD dwRequestedFeature = 0) {
  RecordInvokeIDtable(invokeID, dwSwitchID, operation, dwRequestID, iLine, dwRequestedFeature, 0);
}

LPCSTR StationText(DWORD iLine) { return dadi32Config.szStationID[iLine]; }

// Records the invoke of a request and names it as the request that the slots it prepared
// belong to.
void RecordPreparing(DWORD invokeID, DWORD dwSwitchID, int32_t operation, DWORD dwRequestID,
                     DWORD iLine, DWORD dwRequestedFeature, LINE_STRUCTURE* line,
                     std::initializer_list<DWORD> slots) {
  Record(invokeID, dwSwitchID, operation, dwRequestID, iLine, dwRequestedFeature);
  // The slots are tied to the request only when the builder returned a usable invoke ID; otherwise
  // there is no invoke they could belong to.
  if (!IsInvokeReqId(invokeID)) return;
  for (DWORD k : slots) NoteSlotRequest(line, k, invokeID);
}

// The common end of the exports that open a consultation: the switch's queue is checked, the
// consultationCall from the held slot goes out (Phase 3 only) and the request stays pending.
LONG SendConsultation(Frame& frame, DRV_REQUESTID dwRequestID, DWORD iLine, LINE_STRUCTURE* line,
                      DWORD held, DWORD feature, std::initializer_list<DWORD> prepared) {
  // Called after the export has prepared its slots. The frame is the caller's, so when a check
  // refuses here, the caller's return of that code lets its destructor take the prepared slots
  // back.
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // The consultation starts from the held slot's call ID. The prepared slots are those the new
    // call, and for a conference also the conference call, will occupy.
    SlotCallID callID(line, held);
    RecordPreparing(C3_Send_CSTA_Consultation_call(StationText(iLine), &callID.octets, sw), sw, 7,
                    dwRequestID, iLine, feature, line, prepared);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// The MAX_CALLS report of a line whose slots are all taken.
void ReportMaxCalls(Frame& frame, DWORD iLine, LINE_STRUCTURE* line) {
  DWORD sw = 0;
  if (MultiNode()) {
    sw = provider.adwSwitchID[iLine];
    // The index is looked at only to report a bad configuration; the MAX_CALLS report below is
    // written either way.
    if (sw >= NumberOfSwitches()) {
      ReportSwitchIndexOutOfRange((std::string("in ") + frame.name()).c_str(), iLine, sw);
    }
  }
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: ERROR, TSPI_lineMakeCall, MAX_CALLS exceeded for DeviceID = "
              "\"%s\", dwDevice = %08lxH (%ld) \n\n",
              StationText(iLine), provider.adwDeviceIDLine[iLine], provider.adwDeviceIDLine[iLine]);
  DebugTrace(text);
  wsprintf_PS(text, "in TSPI_lineMakeCall for DeviceID = \"%s\"", StationText(iLine));
  // The whole dwCallState array goes along as the event's binary data, so the state of each slot
  // can be read from the log.
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_RESOURCE_UNAVAILABLE,
                 kEventMaxCalls, text, sizeof line->dwCallState, line->dwCallState);
}

// The lowest free slot, or MAX_CALLS. A slot that another pending request prepared is not free
// for this one: that request's call reports its states there.
DWORD LowestFreeSlot(const LINE_STRUCTURE* line) { return LowestOpenSlot(line); }

// True when a slot other than k is in one of the states.
bool OtherSlotIn(const LINE_STRUCTURE* line, DWORD k, std::initializer_list<DWORD> states) {
  for (DWORD j = 0; j < MAX_CALLS; ++j) {
    // Slot k is the one about to be used and is left out, as are free slots. The remaining ones
    // count only when their state is in the caller's list, which is how each export decides what
    // may coexist with its new call.
    if (j != k && line->dwCallState[j] != CALLSTATE_FREE && StateIn(line->dwCallState[j], states)) {
      return true;
    }
  }
  return false;
}

// Gives slot k the application's call; a refused request takes it back, so that a free slot
// never holds a handle TAPI has already given up. The slot belongs to this request: `kind` is
// the kind of call it waits for (RecordPreparing names the request's invoke once it is
// recorded).
void PrepareSlot(Frame& frame, LINE_STRUCTURE* line, DWORD k, HTAPICALL htCall,
                 LPHDRVCALL lphdCall, std::optional<DWORD> origin, PreparedFor kind) {
  // These fields are kept before the first write below. aPrepared is among them because a mark
  // left behind by a refused request would keep the slot from being found as open again.
  frame.Keep(&line->htCall[k]);
  frame.Keep(&line->dwNewCallTickCount[k]);
  frame.Keep(&line->dwOrigin[k]);
  frame.Keep(&line->aPrepared[k]);
  line->htCall[k] = htCall;
  GetSystemTime(&line->tStateEntryTime[k]);  // the slot is taken now
  // The handle names this line and slot, so a later export given it finds the same slot through
  // FindCallSlot, before the switch has named the call.
  if (lphdCall != nullptr) *lphdCall = CallHandleOf(line, k);
  line->dwNewCallTickCount[k] = GetTickCount();
  // Without an origin the slot's present value stays, and that value is what MarkSlotPrepared
  // receives on the next line. The consultation exports rely on this by passing nullopt.
  if (origin) line->dwOrigin[k] = *origin;
  MarkSlotPrepared(line, k, kind, line->dwOrigin[k]);
}

bool IsOpenExtServicesLine(HDRVLINE hdLine) {
  // Without extended services no handle can belong to such a line. In the loop, entries that are
  // null are skipped, so an unused switch position matches nothing.
  if (!ProviderStartup().bExtendedServicesAvailable) return false;
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    if (provider.apExtServicesLine[s] != nullptr &&
        static_cast<const void*>(provider.apExtServicesLine[s]) == hdLine) {
      return true;
    }
  }
  return false;
}

// Steps 1 and 2 of make call and pickup: the station index of hdLine, or a refusal.
LONG FindLine(Frame& frame, HDRVLINE hdLine, DWORD* iLine) {
  const std::string notFound = std::string("Revi_3de: ERROR, ") + frame.name() +
                               ", hdLine not found,";
  // A null handle is refused before the lookup; its trace ends in 2 and that of an unknown handle
  // in 1.
  if (hdLine == nullptr) {
    Trace(notFound + "2\n");
    return LINEERR_INVALLINEHANDLE;
  }
  *iLine = FindLineIndex(hdLine);
  // An index at or above the number of stations means the handle is no station line. It may still
  // be an open extended-services line, which is a valid handle that cannot carry calls, so that
  // case gets LINEERR_OPERATIONUNAVAIL and not an invalid-handle error.
  if (*iLine < dadi32Config.dwNumStations) return 0;
  if (IsOpenExtServicesLine(hdLine)) return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 501);
  Trace(notFound + "1\n");
  return LINEERR_INVALLINEHANDLE;
}

// One pass of a wait: the lock is given up completely while the thread's messages are handled.
void WaitPass() {
  // The lock comes back when this object leaves scope. Anything read from the engine before the
  // call may have changed by then, so callers look at provider.apLine again after each pass.
  EngineLockReleased released;
  GetStartupServices().PumpMessagesFor(kWaitPassMs);
}

bool LineStillOpen(HDRVLINE hdLine, DWORD iLine) {
  // The line's handle is the address of its structure. The index alone is not enough after a wait,
  // because the entry may have been emptied or given to another line in the meantime.
  return provider.apLine[iLine] != nullptr && provider.apLine[iLine] == static_cast<void*>(hdLine);
}

// The device text and call ID of a redirect, and its switch (the partner node's when the call
// has a partner connection there).
LONG PartnerRule(Frame& frame, DWORD iLine, LINE_STRUCTURE* line, DWORD iCall, DWORD ownSwitch,
                 DWORD* dwSwitchID, std::string* device, CSTA3V6::AsnOcts* callID,
                 bool* partnerLinkDown = nullptr) {
  // Both the call ID and the device of the partner connection are needed. With just one of them
  // the rule falls through to the station's own switch, text and slot ID.
  const OCTETS& partnerCall = line->PrivPartnerConnection_CallID[iCall];
  const char* partnerDevice = line->szPrivPartnerConnection_DeviceID[iCall];
  if (partnerCall.length > 0 && partnerDevice[0] != '\0') {
    // The lookup's -1 for an unknown number becomes 0xFFFFFFFF here.
    const DWORD partner = static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(partnerDevice));
    char text[kFormatMaxChars + 1];
    // Must come before the index is used for the queue and for abSwitchConnected. The refusal
    // writes a trace and an event with the unresolved device, and the index as binary data.
    if (partner == 0xFFFFFFFF || partner >= MAX_SWITCHES) {
      const std::string format = std::string("\n\nRevi_3de.TSP: ERROR, ") + frame.name() +
                                 ", dwPartnerSwitchID not found for DeviceID = \"%s\", "
                                 "dwPartnerSwitchID = %08lxH (%ld) \n\n";
      wsprintf_PS(text, format.c_str(), partnerDevice, partner, partner);
      DebugTrace(text);
      const std::string insertion = std::string("in ") + frame.name() + " for DeviceID = \"%s\"";
      wsprintf_PS(text, insertion.c_str(), partnerDevice);
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, text,
                     sizeof partner, &partner);
      return LINEERR_OPERATIONFAILED;
    }
    // The queue that counts is that of the switch the invoke goes to, here the partner's. The
    // callers have already put the own switch through Establish.
    if (LONG r = frame.Queue(partner)) return r;
    // The partner link has to be up whatever the establish mode is, unlike the own link, which
    // Frame::Establish checks in mode 2.
    if (SwitchLinks().abSwitchConnected[partner] == 0) {
      const std::string format = std::string("\n\nRevi_3de.TSP: ") + frame.name() +
                                 ", CSTA-Link could not be established, dwPartnerSwitchID: "
                                 "%08lxH (%ld) \n\n";
      wsprintf_PS(text, format.c_str(), partner, partner);
      DebugTrace(text);
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_CSTA,
                     kEventPartnerLinkDown, "", sizeof partner, &partner);
      // Lets a caller tell this refusal from the others, which return the same error code or a
      // queue error. TSPI_lineBlindTransfer adds a trace of its own for it.
      if (partnerLinkDown != nullptr) *partnerLinkDown = true;
      return LINEERR_OPERATIONFAILED;
    }
    *dwSwitchID = partner;
    *device = partnerDevice;
    callID->Set(partnerCall.data, partnerCall.length);
    return 0;
  }
  // No partner connection: the call is addressed as the station knows it, on its own switch.
  if (LONG r = frame.Queue(ownSwitch)) return r;
  *dwSwitchID = ownSwitch;
  *device = StationText(iLine);
  callID->Set(line->localCallID[iCall].data, line->localCallID[iCall].length);
  return 0;
}

// The checks of an export's call parameters: bearer and media mode, the flags outside mask;
// then the dial parameters into the line.
LONG CheckCallParams(Frame& frame, const LINECALLPARAMS* params, DWORD mask,
                     LINE_STRUCTURE* line) {
  // The order decides which error an application sees when several parameters are wrong: bearer
  // mode, then media mode, then flags. The dial parameters reach the line only when all three have
  // passed.
  if (params->dwBearerMode != LINEBEARERMODE_VOICE) {
    return frame.Refuse(LINEERR_INVALBEARERMODE, 61);
  }
  if (params->dwMediaMode != LINEMEDIAMODE_INTERACTIVEVOICE) {
    return frame.Refuse(LINEERR_INVALMEDIAMODE, 62);
  }
  // The caller's mask decides: flag 0x80 is refused with the conference mask 0x0E but passes with
  // the transfer mask 0x8E.
  if ((params->dwCallParamFlags & ~mask) != 0) return frame.Refuse(LINEERR_INVALCALLPARAMS, 63);
  AdjustDialParams(&params->DialParams, &line->DialParams);
  return 0;
}

// The target address of the call parameters as ANSI text, read only when it lies inside the
// structure the application passed; nothing when it does not or is not given.
std::optional<std::string> TargetAddress(const LINECALLPARAMS* params) {
  const DWORD size = params->dwTargetAddressSize;
  const DWORD offset = params->dwTargetAddressOffset;
  // A size or offset of 0 is how LINECALLPARAMS says that a variable part is absent.
  if (size == 0 || offset == 0) return std::nullopt;
  // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
  // could overflow. With a total of 200 and an offset of 180, a size of 20 fits and a size of 24
  // is refused.
  if (offset > params->dwTotalSize || size > params->dwTotalSize - offset) return std::nullopt;
  const auto* bytes = reinterpret_cast<const BYTE*>(params) + offset;
  std::u16string text;
  // Takes whole two-byte characters only. A size of 5 reads bytes 0 to 3 and ignores the last,
  // because 4 + 1 is not below 5.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c = 0;
    // Copied byte by byte because the application's offset need not be aligned for a char16_t.
    std::memcpy(&c, bytes + i, sizeof c);
    // The size may include a terminator or bytes after it; the text ends at the first zero
    // character.
    if (c == 0) break;
    text.push_back(c);
  }
  return platform::WideToAnsi(text);
}

// The lowest free slot above `after` that no pending request prepared, or MAX_CALLS.
DWORD NextFreeSlot(const LINE_STRUCTURE* line, DWORD after) { return LowestOpenSlot(line, after); }

// Steps 2 and 3 of the set-up exports: slot j CONNECTED and confirmed.
LONG CheckConfirmed(Frame& frame, const LINE_STRUCTURE* line, DWORD iLine, DWORD j) {
  // A wrong state and a wrong mode give different errors: a call that is not connected is in an
  // invalid state, while one that is connected but not confirmed makes the operation unavailable.
  if (line->dwCallState[j] != LINECALLSTATE_CONNECTED) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 3, iLine, j);
  }
  if (line->dwCallStateMode[j] != LINECONNECTEDMODE_CONFIRMED) {
    return frame.RefuseState(LINEERR_OPERATIONUNAVAIL, 4, iLine, j);
  }
  return 0;
}

// The slot fields of a line hold -1 when they name no call. Comparing as int means that -1 equals
// none of the slots 0 to MAX_CALLS - 1.
bool Is(int slot, DWORD k) { return slot == static_cast<int>(k); }

}  // namespace

}  // namespace revi3de

using namespace revi3de;  // NOLINT: the exports below are TAPI's global names

extern "C" {

// Waits until the line is ready, checks the line, its slots and the arguments, then prepares the
// lowest open slot as an outbound call and sends the make call. A refusal after the slot was
// prepared is undone by the frame, so the same slot is open for the next attempt.
LONG TSPI_lineMakeCall(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, HTAPICALL htCall,
                       LPHDRVCALL lphdCall, LPCWSTR lpszDestAddress, DWORD /*dwCountryCode*/,
                       LPLINECALLPARAMS const lpCallParams) {
  Frame frame("TSPI_lineMakeCall");
  DWORD iLine = 0;
  if (LONG r = FindLine(frame, hdLine, &iLine)) return r;
  // Wait for the monitor, then for the initial query; the dispatch thread handles their answers
  // meanwhile.
  for (DWORD pass = 0; pass < kWaitPasses && LineStillOpen(hdLine, iLine) &&
                       provider.apLine[iLine]->CrossRefID.length == 0;
       ++pass) {
    // The lock is free during this pass, so the line may be closed. The loop condition therefore
    // tests LineStillOpen before it follows the pointer again, and stops early once the monitor's
    // cross-reference ID has arrived.
    WaitPass();
  }
  // This wait has its own 200 passes. Running out of them is not refused below: the export goes on
  // without a finished initial query, but not without a cross-reference ID.
  for (DWORD pass = 0; pass < kWaitPasses && LineStillOpen(hdLine, iLine) &&
                       provider.apLine[iLine]->bInitialQueryDone == 0;
       ++pass) {
    WaitPass();
  }
  // Has to stand before the pointer is fetched, since either wait may have ended because the line
  // was closed.
  if (!LineStillOpen(hdLine, iLine)) return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 43);
  // Fetched after the last wait. From here on the frame's lock is held without a break, so the
  // pointer stays good to the end of the export.
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line->CrossRefID.length == 0) return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 42);
  const std::string address = AnsiAddress(lpszDestAddress);
  const DWORD k = LowestFreeSlot(line);
  if (k == MAX_CALLS) {
    ReportMaxCalls(frame, iLine, line);
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 5);
  }
  // Calls in these states block a new one. A call on plain hold is not in the list, nor is one in
  // ringback or dialing, so a station with a held call can still call out.
  if (OtherSlotIn(line, k,
                  {LINECALLSTATE_OFFERING, LINECALLSTATE_DIALTONE, LINECALLSTATE_BUSY,
                   LINECALLSTATE_SPECIALINFO, LINECALLSTATE_CONNECTED, LINECALLSTATE_PROCEEDING,
                   LINECALLSTATE_CONFERENCED, LINECALLSTATE_ONHOLDPENDCONF,
                   LINECALLSTATE_ONHOLDPENDTRANSFER, LINECALLSTATE_DISCONNECTED})) {
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 4);
  }
  // A null address is allowed and leaves the digits empty; the number can then follow through
  // TSPI_lineDial. An address that is given must pass the check, whose own error code is returned.
  if (lpszDestAddress != nullptr) {
    if (LONG r = CheckDialableAddress(address.c_str())) return frame.Refuse(r, 6);
  }
  if (lpCallParams != nullptr) {
    if (lpCallParams->dwBearerMode != LINEBEARERMODE_VOICE) {
      return frame.Refuse(LINEERR_INVALBEARERMODE, 61);
    }
    if (lpCallParams->dwMediaMode != LINEMEDIAMODE_INTERACTIVEVOICE) {
      return frame.Refuse(LINEERR_INVALMEDIAMODE, 62);
    }
    if ((lpCallParams->dwCallParamFlags & ~kCallParamFlagsAllowed) != 0) {
      return frame.Refuse(LINEERR_INVALCALLPARAMS, 63);
    }
    AdjustDialParams(&lpCallParams->DialParams, &line->DialParams);
  }
  // Done after the argument checks and before the switch checks. The handle is in the
  // application's variable and the slot is marked before the invoke goes out.
  PrepareSlot(frame, line, k, htCall, lphdCall, LINECALLORIGIN_OUTBOUND, PreparedFor::kOutgoing);
  char digits[kAddressBuffer] = "";
  if (lpszDestAddress != nullptr) {
    CopyDialDigits(digits, address.c_str());
    // A trailing semicolon is TAPI's sign that more digits will follow: "5551;" sets the flag and
    // "5551" clears it. The raw address is examined, not the reduced digits.
    line->bPartialDial = (!address.empty() && address.back() == ';') ? 1 : 0;
  } else {
    line->bPartialDial = 0;
  }
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // Slot k is named as belonging to this invoke. Feature 0x2000 marks the record as a make call,
    // where TSPI_lineDial records the same operation with 0x4000.
    RecordPreparing(C3_Send_CSTA_Make_call(StationText(iLine), digits, sw), sw, 10, dwRequestID,
                    iLine, 0x2000, line, {k});
  }
  // The request ID as the return value tells TAPI that the request is pending; the completion
  // comes with the switch's answer.
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineDial(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCWSTR lpszDestAddress,
                   DWORD /*dwCountryCode*/) {
  Frame frame("TSPI_lineDial");
  // Runs before the handle is looked up, so the slot and its state are read after whatever the
  // messages handled in these 250 ms have changed.
  GetStartupServices().PumpMessagesFor(kDialPumpMs);
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const std::string address = AnsiAddress(lpszDestAddress);
  if (!StateIn(line->dwCallState[k],
               {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_RINGBACK,
                LINECALLSTATE_BUSY, LINECALLSTATE_SPECIALINFO, LINECALLSTATE_CONNECTED,
                LINECALLSTATE_PROCEEDING})) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 1, iLine, k);
  }
  // Digits go only to the call the line regards as active. Another slot may be in one of the
  // states above and is still refused here.
  if (line->ActiveCall != static_cast<int>(k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 4);
  if (LONG r = CheckDialableAddress(address.c_str())) return frame.Refuse(r, 2);
  char digits[kAddressBuffer] = "";
  CopyDialDigits(digits, address.c_str());
  line->bPartialDial = (!address.empty() && address.back() == ';') ? 1 : 0;
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // Dialling is sent as a make call from the station with the new digits. The call already has
    // its slot, so none is prepared and plain Record is enough.
    Record(C3_Send_CSTA_Make_call(StationText(iLine), digits, sw), sw, 10, dwRequestID, iLine,
           0x4000);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineDrop(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCSTR /*lpsUserUserInfo*/,
                   DWORD /*dwSize*/) {
  Frame frame("TSPI_lineDrop");
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 3);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const DWORD state = line->dwCallState[k];
  // Held and conferenced calls cannot be dropped here. A member of a conference is taken out with
  // TSPI_lineRemoveFromConference.
  if (StateIn(state, {LINECALLSTATE_IDLE, LINECALLSTATE_ONHOLD, LINECALLSTATE_CONFERENCED,
                      LINECALLSTATE_ONHOLDPENDCONF, LINECALLSTATE_ONHOLDPENDTRANSFER})) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 2, iLine, k);
  }
  bool consultation = false;
  // Looks at all slots for a call held for a transfer or a conference. Slot k is never the one
  // found, because those states were refused above.
  for (DWORD j = 0; j < MAX_CALLS; ++j) {
    if (StateIn(line->dwCallState[j],
                {LINECALLSTATE_ONHOLDPENDCONF, LINECALLSTATE_ONHOLDPENDTRANSFER})) {
      consultation = true;
    }
  }
  // A call is held for a consultation but the line does not name it in ConsultCall, so there is no
  // known call to go back to.
  if (consultation && line->ConsultCall == -1) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 4, iLine, k);
  }
  // A call the switch has not named (a request's call that has not come yet, or one reported
  // without a call ID) has no connection that could be cleared: nothing is sent for it.
  if (line->localCallID[k].length == 0) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 2, iLine, k);
  }
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    SlotCallID callID(line, k);
    if (state == LINECALLSTATE_OFFERING) {
      // An offered call is refused at the party that offers it.
      LPCSTR device = line->szTrunk[k][0] != '\0'      ? line->szTrunk[k]
                      : line->szHXGTrunk[k][0] != '\0' ? line->szHXGTrunk[k]
                                                       : line->CDPN[k];
      Record(C3_Send_CSTA_Clear_connection(device, &callID.octets, sw), sw, 5, dwRequestID,
             iLine);
    } else if (consultation && line->ConfCall != static_cast<int>(k)) {
      // With a call held for a consultation, Reconnect is sent in place of Clear connection: in
      // CSTA it clears the active call and retrieves the held one in one service. The conference
      // call is excluded by the condition and is cleared in the normal way.
      Record(C3_Send_CSTA_Reconnect_call(StationText(iLine), &callID.octets, sw), sw, 13,
             dwRequestID, iLine);
    } else {
      Record(C3_Send_CSTA_Clear_connection(StationText(iLine), &callID.octets, sw), sw, 5,
             dwRequestID, iLine);
    }
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

namespace {

// Answer, hold and retrieve: one required set of states and one builder each.
using CallBuilder = DWORD (*)(LPCSTR, const CSTA3V6::AsnOcts*, DWORD);
// The shared body of the three exports below. The caller gives the allowed states, the builder and
// the operation number it is recorded under; builder and operation must match, since the record is
// what the answer is matched to.
LONG SimpleCallRequest(LPCSTR name, DRV_REQUESTID dwRequestID, HDRVCALL hdCall,
                       std::initializer_list<DWORD> states, CallBuilder builder,
                       int32_t operation) {
  Frame frame(name);
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (!StateIn(line->dwCallState[k], states)) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 2, iLine, k);
  }
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    SlotCallID callID(line, k);
    Record(builder(StationText(iLine), &callID.octets, sw), sw, operation, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

}  // namespace

// Only a call that is still offered can be answered; in any other state the shared body refuses
// it.
LONG TSPI_lineAnswer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCSTR /*lpsUserUserInfo*/,
                     DWORD /*dwSize*/) {
  return SimpleCallRequest("TSPI_lineAnswer", dwRequestID, hdCall, {LINECALLSTATE_OFFERING},
                           C3_Send_CSTA_Answer_call, 2);
}

LONG TSPI_lineHold(DRV_REQUESTID dwRequestID, HDRVCALL hdCall) {
  return SimpleCallRequest("TSPI_lineHold", dwRequestID, hdCall, {LINECALLSTATE_CONNECTED},
                           C3_Send_CSTA_Hold_call, 9);
}

// A call held for a conference is not accepted, only one on plain hold or held for a transfer.
LONG TSPI_lineUnhold(DRV_REQUESTID dwRequestID, HDRVCALL hdCall) {
  return SimpleCallRequest("TSPI_lineUnhold", dwRequestID, hdCall,
                           {LINECALLSTATE_ONHOLD, LINECALLSTATE_ONHOLDPENDTRANSFER},
                           C3_Send_CSTA_Retrieve_call, 14);
}

LONG TSPI_lineSwapHold(DRV_REQUESTID dwRequestID, HDRVCALL hdActiveCall, HDRVCALL hdHeldCall) {
  Frame frame("TSPI_lineSwapHold");
  DWORD iLine = 0;
  DWORD a = 0;
  if (!frame.FindCall(hdActiveCall, &iLine, &a)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  DWORD heldLine = 0;
  DWORD h = 0;
  // Both calls must be on one station line. Equality with iLine also covers the range check that
  // FindCall made for the first handle.
  if (!FindCallSlot(hdHeldCall, &heldLine, &h) || heldLine != iLine) {
    return frame.Refuse(LINEERR_INVALCALLHANDLE, 13);
  }
  if (!StateIn(line->dwCallState[h],
               {LINECALLSTATE_ONHOLDPENDTRANSFER, LINECALLSTATE_ONHOLDPENDCONF})) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 22, iLine, h);
  }
  if (line->dwCallState[a] != LINECALLSTATE_CONNECTED) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 23, iLine, a);
  }
  // The states alone do not prove that the two calls belong together. The line must also name the
  // connected one as its active call and the held one in ConsultCall, which holds the slot of the
  // held call.
  if (line->ActiveCall != static_cast<int>(a)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 31);
  if (line->ConsultCall != static_cast<int>(h)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 32);
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // The held call is passed first and the active one second, as in the transfer and conference
    // invokes below. Both connections are at this station, so its text is given twice.
    SlotCallID held(line, h);
    SlotCallID active(line, a);
    Record(C3_Send_CSTA_AlternateCall(StationText(iLine), &held.octets, StationText(iLine),
                                      &active.octets, sw),
           sw, 1, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_linePickup(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD /*dwAddressID*/,
                     HTAPICALL htCall, LPHDRVCALL lphdCall, LPCWSTR lpszDestAddress,
                     LPCWSTR /*lpszGroupID*/) {
  Frame frame("TSPI_linePickup");
  DWORD iLine = 0;
  if (LONG r = FindLine(frame, hdLine, &iLine)) return r;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const DWORD k = LowestFreeSlot(line);
  if (k == MAX_CALLS) {
    ReportMaxCalls(frame, iLine, line);
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 5);
  }
  // Unlike in TSPI_lineMakeCall, dial tone is not in the list, so a slot in dial tone does not
  // prevent a pickup.
  if (OtherSlotIn(line, k,
                  {LINECALLSTATE_OFFERING, LINECALLSTATE_BUSY, LINECALLSTATE_SPECIALINFO,
                   LINECALLSTATE_CONNECTED, LINECALLSTATE_PROCEEDING, LINECALLSTATE_CONFERENCED,
                   LINECALLSTATE_ONHOLDPENDCONF, LINECALLSTATE_ONHOLDPENDTRANSFER,
                   LINECALLSTATE_DISCONNECTED})) {
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 4);
  }
  // The application starts the pickup, but the call was made by someone else, so the slot is
  // marked inbound and waits for a pickup call.
  PrepareSlot(frame, line, k, htCall, lphdCall, LINECALLORIGIN_INBOUND, PreparedFor::kPickup);
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // The digits of the address name the device whose call is picked up; the whole text is
    // reduced, so the digit buffer is sized by it.
    const std::string address = AnsiAddress(lpszDestAddress);
    // One byte more than the text for the terminator. A null or empty address gives a buffer
    // holding just that terminator.
    std::string digits(address.size() + 1, '\0');
    CopyDialDigits(digits.data(), address.c_str());
    // With digits the pickup is directed at that device. Without any, whether the address was
    // missing or reduced to nothing, the group pickup is sent.
    if (digits[0] != '\0') {
      RecordPreparing(
          C3_Send_CSTA_directedPickupCall(StationText(iLine), nullptr, digits.c_str(), sw), sw,
          220, dwRequestID, iLine, 0, line, {k});
    } else {
      RecordPreparing(C3_Send_CSTA_groupPickupCall(StationText(iLine), sw), sw, 221, dwRequestID,
                      iLine, 0, line, {k});
    }
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineRedirect(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCWSTR lpszDestAddress,
                       DWORD dwCountryCode) {
  Frame frame("TSPI_lineRedirect");
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const std::string address = AnsiAddress(lpszDestAddress);
  // The check's own error code is replaced by LINEERR_INVALADDRESS. The address is judged before
  // the call state, so a bad address is reported even for a call that is not offered.
  if (CheckDialableAddress(address.c_str()) != 0) return frame.Refuse(LINEERR_INVALADDRESS, 1);
  char digits[kAddressBuffer] = "";
  CopyDialDigits(digits, address.c_str());
  const BYTE flag = dwCountryCode == kCountryCodeDeflectFlag ? 1 : 0;
  if (line->dwCallState[k] != LINECALLSTATE_OFFERING) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 3, iLine, k);
  }
  if (MultiNode()) {
    DWORD own = 0;
    // The own switch and its establish check come first. The queue is checked inside PartnerRule,
    // because only there is it known which switch the invoke goes to.
    if (LONG r = frame.Switch(iLine, &own)) return r;
    if (LONG r = frame.Establish(own, line)) return r;
    DWORD sw = 0;
    std::string device;
    CSTA3V6::AsnOcts callID;
    if (LONG r = PartnerRule(frame, iLine, line, k, own, &sw, &device, &callID)) return r;
    if (SpeaksPhase3()) {
      // Device, call ID and switch come from PartnerRule as one set and must stay together. The
      // first destination number of the call goes along; the single-node invoke below passes an
      // empty text there.
      Record(C3_Send_CSTA_deflectCall(device.c_str(), &callID, digits, sw,
                                      line->szFirstDestinationCallNumber[k], flag),
             sw, 218, dwRequestID, iLine);
    }
    return frame.Done(static_cast<LONG>(dwRequestID));
  }
  // Outside the multi-node systems there is one switch, index 0, so Frame::Switch is not needed.
  if (LONG r = frame.Queue(0)) return r;
  if (LONG r = frame.Establish(0, line)) return r;
  if (SpeaksPhase3()) {
    SlotCallID callID(line, k);
    Record(C3_Send_CSTA_deflectCall(StationText(iLine), &callID.octets, digits, 0, "", flag), 0,
           218, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineGenerateDigits(HDRVCALL hdCall, DWORD dwEndToEndID, DWORD dwDigitMode,
                             LPCWSTR lpszDigits, DWORD /*dwDuration*/) {
  Frame frame("TSPI_lineGenerateDigits");
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const std::string text = AnsiAddress(lpszDigits);
  // Pulse is the one mode refused; all others go on to the state check, and the mode is not passed
  // to the switch.
  if (dwDigitMode == LINEDIGITMODE_PULSE) return frame.Refuse(LINEERR_INVALDIGITMODE, 5);
  if (line->dwCallState[k] != LINECALLSTATE_CONNECTED) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 1, iLine, k);
  }
  // No digits: the application cancels the generation; nothing is sent.
  if (lpszDigits == nullptr) return frame.Done(0);
  // Sized by the text and not by kAddressBuffer, so a digit string longer than an address is not
  // cut.
  std::string digits(text.size() + 1, '\0');
  CopyDialDigits(digits.data(), text.c_str());
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    SlotCallID callID(line, k);
    // The entry keeps the end-to-end ID for LINE_GENERATE; it is no request ID of TAPI.
    Record(C3_Send_CSTA_generateDigits(StationText(iLine), &callID.octets, digits.c_str(), sw), sw,
           232, dwEndToEndID, iLine);
  }
  // Returns 0 and not a request ID, since this TAPI function is not asynchronous. The application
  // learns of the end through LINE_GENERATE.
  return frame.Done(0);
}

LONG TSPI_lineSetupTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, HTAPICALL htConsultCall,
                            LPHDRVCALL lphdConsultCall, LPLINECALLPARAMS const lpCallParams) {
  Frame frame("TSPI_lineSetupTransfer");
  DWORD iLine = 0;
  DWORD j = 0;
  if (!frame.FindCall(hdCall, &iLine, &j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (LONG r = CheckConfirmed(frame, line, iLine, j)) return r;
  if (!Is(line->ActiveCall, j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 15);
  const DWORD x = LowestFreeSlot(line);
  if (x == MAX_CALLS) {
    ReportMaxCalls(frame, iLine, line);
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 17);
  }
  // The slot is taken before the call parameters are checked. A refusal below leaves through the
  // frame, which frees it again.
  PrepareSlot(frame, line, x, htConsultCall, lphdConsultCall, std::nullopt,
              PreparedFor::kOutgoing);
  if (lpCallParams != nullptr) {
    if (LONG r = CheckCallParams(frame, lpCallParams, kTransferParamFlagsAllowed, line)) return r;
    if ((lpCallParams->dwCallParamFlags & LINECALLPARAMFLAGS_ONESTEPTRANSFER) != 0) {
      // A one-step transfer stores its target and request ID in slot j for the steps that follow
      // the consultation. All fields are kept first, because the refusals below, for a missing or
      // undialable target, come after they were cleared.
      frame.KeepBytes(line->szOneStepTransferDestAddress[j],
                      sizeof line->szOneStepTransferDestAddress[j]);
      frame.Keep(&line->dwOneStepTransferRequestID[j]);
      frame.Keep(&line->bPartialDial);
      line->szOneStepTransferDestAddress[j][0] = '\0';
      line->dwOneStepTransferRequestID[j] = 0;
      const std::optional<std::string> target = TargetAddress(lpCallParams);
      if (!target) return frame.Refuse(LINEERR_INVALCALLPARAMS, 53);
      if (CheckDialableAddress(target->c_str()) != 0) {
        return frame.Refuse(LINEERR_INVALCALLPARAMS, 54);
      }
      std::memcpy(line->szOneStepTransferDestAddress[j], target->c_str(), target->size() + 1);
      // A value other than 0 marks slot j as part of a one-step transfer, and the choice of the
      // feature below reads it.
      line->dwOneStepTransferRequestID[j] = dwRequestID;
      line->bPartialDial = target->back() == ';' ? 1 : 0;
    }
  }
  // 0x8000 records the consultation of a one-step transfer and 0x20 that of a normal one.
  const DWORD feature = line->dwOneStepTransferRequestID[j] != 0 ? 0x8000 : 0x20;
  return SendConsultation(frame, dwRequestID, iLine, line, j, feature, {x});
}

LONG TSPI_lineCompleteTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall,
                               HDRVCALL hdConsultCall, HTAPICALL htConfCall,
                               LPHDRVCALL lphdConfCall, DWORD dwTransferMode) {
  Frame frame("TSPI_lineCompleteTransfer");
  DWORD iLine = 0;
  DWORD j = 0;
  if (!frame.FindCall(hdCall, &iLine, &j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  DWORD consultLine = 0;
  DWORD k = 0;
  if (!FindCallSlot(hdConsultCall, &consultLine, &k) || consultLine != iLine) {
    return frame.Refuse(LINEERR_INVALCALLHANDLE, 13);
  }
  if (line->dwCallState[j] != LINECALLSTATE_ONHOLDPENDTRANSFER) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 3, iLine, j);
  }
  // The consultation call need not be answered yet: ringback, busy and proceeding are accepted
  // too.
  if (!StateIn(line->dwCallState[k],
               {LINECALLSTATE_CONNECTED, LINECALLSTATE_PROCEEDING, LINECALLSTATE_RINGBACK,
                LINECALLSTATE_BUSY, LINECALLSTATE_SPECIALINFO})) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 4, iLine, k);
  }
  if (!Is(line->ActiveCall, k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 21);
  // ConsultCall names the held call j, while the consultation call k is the line's ActiveCall.
  // Both must agree with the handles given.
  if (!Is(line->ConsultCall, j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 22);
  const bool transfer = dwTransferMode == LINETRANSFERMODE_TRANSFER;
  DWORD c = MAX_CALLS;
  if (!transfer) {
    // Only the conference mode needs a third slot, for the new conference call. A plain transfer
    // leaves c at MAX_CALLS and does not use it.
    if (dwTransferMode == LINETRANSFERMODE_CONFERENCE) c = LowestFreeSlot(line);
    if (c == MAX_CALLS) {
      ReportMaxCalls(frame, iLine, line);
      return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 17);
    }
    // The conference may be formed only when, apart from the two calls and the new slot, no other
    // call is active, set up or already conferenced.
    for (DWORD other = 0; other < MAX_CALLS; ++other) {
      if (other != c && other != j && other != k &&
          StateIn(line->dwCallState[other],
                  {LINECALLSTATE_CONNECTED, LINECALLSTATE_BUSY, LINECALLSTATE_SPECIALINFO,
                   LINECALLSTATE_PROCEEDING, LINECALLSTATE_DISCONNECTED,
                   LINECALLSTATE_ONHOLDPENDTRANSFER, LINECALLSTATE_ONHOLDPENDCONF,
                   LINECALLSTATE_CONFERENCED, LINECALLSTATE_DIALING, LINECALLSTATE_DIALTONE})) {
        return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 5);
      }
    }
  }
  DWORD sw = 0;
  // Here the switch checks come before the slot is prepared, so a refusal by them has nothing to
  // take back.
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  // The conference call's slot is marked as such, so that only the Conferenced event of this
  // request takes it as the new conference call.
  if (!transfer) {
    PrepareSlot(frame, line, c, htConfCall, lphdConfCall, LINECALLORIGIN_CONFERENCE,
                PreparedFor::kConference);
  }
  if (SpeaksPhase3()) {
    SlotCallID held(line, j);
    SlotCallID active(line, k);
    if (transfer) {
      // No new slot is involved, so the transfer is recorded without one. The held call is given
      // first, the active one second.
      Record(C3_Send_CSTA_Transfer_call(StationText(iLine), &held.octets, StationText(iLine),
                                        &active.octets, sw),
             sw, 16, dwRequestID, iLine);
    } else {
      // Slot c is tied to the invoke, so the conference call that results can be matched to the
      // slot the application holds a handle for.
      RecordPreparing(C3_Send_CSTA_Conference_call(StationText(iLine), &held.octets,
                                                   StationText(iLine), &active.octets, sw),
                      sw, 6, dwRequestID, iLine, 0, line, {c});
    }
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineBlindTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCWSTR lpszDestAddress,
                            DWORD dwCountryCode) {
  Frame frame("TSPI_lineBlindTransfer");
  DWORD iLine = 0;
  DWORD j = 0;
  if (!frame.FindCall(hdCall, &iLine, &j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  // Tested before the call state, the reverse of TSPI_lineSetupTransfer, so a connected call that
  // is not the active one is refused as a wrong handle in both, but an unconnected inactive call
  // gets a different error.
  if (!Is(line->ActiveCall, j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 15);
  if (LONG r = CheckConfirmed(frame, line, iLine, j)) return r;
  const std::string address = AnsiAddress(lpszDestAddress);
  if (CheckDialableAddress(address.c_str()) != 0) return frame.Refuse(LINEERR_INVALADDRESS, 8);
  char digits[kAddressBuffer] = "";
  CopyDialDigits(digits, address.c_str());
  const BYTE flag = dwCountryCode == kCountryCodeDeflectFlag ? 1 : 0;
  if (MultiNode()) {
    DWORD own = 0;
    if (LONG r = frame.Switch(iLine, &own)) return r;
    if (LONG r = frame.Establish(own, line)) return r;
    DWORD sw = 0;
    std::string device;
    CSTA3V6::AsnOcts callID;
    bool partnerLinkDown = false;
    // PartnerRule has already traced and reported its own refusals. Only the link-down case gets
    // an extra trace here, and the error code is returned unchanged.
    if (LONG r = PartnerRule(frame, iLine, line, j, own, &sw, &device, &callID,
                             &partnerLinkDown)) {
      if (partnerLinkDown) DebugTrace("Revi_3de: ERROR, TSPI_lineBlindTransfer, 201\n");
      return r;
    }
    if (SpeaksPhase3()) {
      Record(C3_Send_CSTA_Single_step_transfer(device.c_str(), &callID, digits, sw, flag), sw, 50,
             dwRequestID, iLine);
    }
    return frame.Done(static_cast<LONG>(dwRequestID));
  }
  // The single-node path: queue and establish checks for switch 0, then the same invoke with the
  // station's own text and the slot's call ID.
  if (LONG r = frame.Queue(0)) return r;
  if (LONG r = frame.Establish(0, line)) return r;
  if (SpeaksPhase3()) {
    SlotCallID callID(line, j);
    Record(C3_Send_CSTA_Single_step_transfer(StationText(iLine), &callID.octets, digits, 0, flag),
           0, 50, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// Takes two slots in one request: one for the conference call, which at first shares the call ID
// of the existing call, and one for the consultation call to the next party. Each field set on the
// way, from ConfCall to the first member, is kept beforehand, so a late refusal leaves no
// conference behind.
LONG TSPI_lineSetupConference(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, HDRVLINE hdLine,
                              HTAPICALL htConfCall, LPHDRVCALL lphdConfCall,
                              HTAPICALL htConsultCall, LPHDRVCALL lphdConsultCall,
                              DWORD dwNumParties, LPLINECALLPARAMS const lpCallParams) {
  Frame frame("TSPI_lineSetupConference");
  // A conference is only set up from an existing call.
  if (hdCall == nullptr || hdLine != nullptr) return frame.Refuse(LINEERR_INVALCALLHANDLE, 0);
  DWORD iLine = 0;
  DWORD j = 0;
  if (!frame.FindCall(hdCall, &iLine, &j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  // The limit itself is allowed: 5 parties pass and 6 are refused. The number is not used further
  // here.
  if (dwNumParties > kMaxConferenceParties) return frame.Refuse(LINEERR_CONFERENCEFULL, 0);
  if (LONG r = CheckConfirmed(frame, line, iLine, j)) return r;
  if (!Is(line->ActiveCall, j)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 15);
  // -1 means that the line has no conference call and, in the next check, no call held for a
  // consultation. One line carries at most one of each.
  if (line->ConfCall != -1) return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 18);
  if (line->ConsultCall != -1) return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 19);
  const DWORD c = LowestFreeSlot(line);
  // The second slot is searched above the first, so the two always differ. With slot 0 taken and 1
  // and 2 free, c is 1 and x is 2; if no first slot exists, the second search is skipped.
  const DWORD x = c == MAX_CALLS ? MAX_CALLS : NextFreeSlot(line, c);
  if (x == MAX_CALLS) {
    ReportMaxCalls(frame, iLine, line);
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 17);
  }
  PrepareSlot(frame, line, x, htConsultCall, lphdConsultCall, std::nullopt,
              PreparedFor::kOutgoing);
  frame.Keep(&line->ConfCall);
  // Set before the invoke goes out. The later conference exports compare their handle's slot with
  // this field.
  line->ConfCall = static_cast<int>(c);
  // No event takes the conference call's slot: the consultation's result reports it.
  PrepareSlot(frame, line, c, htConfCall, lphdConfCall, std::nullopt, PreparedFor::kNone);
  frame.KeepCallID(&line->localCallID[c]);
  // The conference call starts with the ID of call j. The length is capped at CALLID_SIZE, so the
  // copy cannot run past the slot's buffer.
  line->localCallID[c].length = std::min<DWORD>(line->localCallID[j].length, CALLID_SIZE);
  std::memcpy(line->localCallID[c].data, line->localCallID[j].data, line->localCallID[c].length);
  // Follows the copy, because the ID must be in the slot before its key is noted.
  NoteCallKey(line, c);
  frame.Keep(&line->aConfMemberCall[0]);
  // The existing call becomes the first member of the conference.
  line->aConfMemberCall[0] = static_cast<int>(j);
  if (lpCallParams != nullptr) {
    if (LONG r = CheckCallParams(frame, lpCallParams, kCallParamFlagsAllowed, line)) return r;
  }
  // Both slots are tied to the one invoke, since its result concerns the consultation call and the
  // conference call alike.
  return SendConsultation(frame, dwRequestID, iLine, line, j, 0x40, {x, c});
}

LONG TSPI_linePrepareAddToConference(DRV_REQUESTID dwRequestID, HDRVCALL hdConfCall,
                                     HTAPICALL htConsultCall, LPHDRVCALL lphdConsultCall,
                                     LPLINECALLPARAMS const lpCallParams) {
  Frame frame("TSPI_linePrepareAddToConference");
  DWORD iLine = 0;
  DWORD f = 0;
  if (!frame.FindCall(hdConfCall, &iLine, &f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  if (LONG r = CheckConfirmed(frame, line, iLine, f)) return r;
  if (!Is(line->ActiveCall, f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 15);
  // The call must be the active one and also the line's conference call; a normal connected call
  // is refused here even though it passed the checks above.
  if (!Is(line->ConfCall, f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 18);
  if (line->ConsultCall != -1) return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 19);
  const DWORD x = LowestFreeSlot(line);
  if (x == MAX_CALLS) {
    ReportMaxCalls(frame, iLine, line);
    return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 17);
  }
  PrepareSlot(frame, line, x, htConsultCall, lphdConsultCall, std::nullopt,
              PreparedFor::kOutgoing);
  if (lpCallParams != nullptr) {
    if (LONG r = CheckCallParams(frame, lpCallParams, kCallParamFlagsAllowed, line)) return r;
  }
  // The conference call itself is the one put on hold for the consultation, so its slot is passed
  // as the held one.
  return SendConsultation(frame, dwRequestID, iLine, line, f, 0x80, {x});
}

LONG TSPI_lineAddToConference(DRV_REQUESTID dwRequestID, HDRVCALL hdConfCall,
                              HDRVCALL hdConsultCall) {
  Frame frame("TSPI_lineAddToConference");
  DWORD iLine = 0;
  DWORD f = 0;
  if (!frame.FindCall(hdConfCall, &iLine, &f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  DWORD consultLine = 0;
  DWORD k = 0;
  if (!FindCallSlot(hdConsultCall, &consultLine, &k) || consultLine != iLine) {
    return frame.Refuse(LINEERR_INVALCALLHANDLE, 13);
  }
  // After the consultation the conference call waits in this state while the new party's call is
  // connected. Both are required before they can be joined.
  if (line->dwCallState[f] != LINECALLSTATE_ONHOLDPENDCONF) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 3, iLine, f);
  }
  if (line->dwCallState[k] != LINECALLSTATE_CONNECTED) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 4, iLine, k);
  }
  if (!Is(line->ActiveCall, k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 21);
  if (!Is(line->ConfCall, f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 22);
  // During the consultation slot f has two roles: it is the conference call and also the held
  // call, so both fields must name it.
  if (!Is(line->ConsultCall, f)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 23);
  // Conferenced calls are not in this list, unlike in TSPI_lineCompleteTransfer: they are the
  // members already in the conference and must not stop another from being added.
  for (DWORD other = 0; other < MAX_CALLS; ++other) {
    if (other != f && other != k &&
        StateIn(line->dwCallState[other],
                {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING, LINECALLSTATE_BUSY,
                 LINECALLSTATE_SPECIALINFO, LINECALLSTATE_CONNECTED, LINECALLSTATE_PROCEEDING,
                 LINECALLSTATE_ONHOLDPENDCONF, LINECALLSTATE_ONHOLDPENDTRANSFER,
                 LINECALLSTATE_DISCONNECTED})) {
      return frame.Refuse(LINEERR_RESOURCEUNAVAIL, 5);
    }
  }
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    SlotCallID held(line, f);
    SlotCallID active(line, k);
    // The same operation as when a conference is formed, but the conference call already has its
    // slot, so none is prepared.
    Record(C3_Send_CSTA_Conference_call(StationText(iLine), &held.octets, StationText(iLine),
                                        &active.octets, sw),
           sw, 6, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineRemoveFromConference(DRV_REQUESTID dwRequestID, HDRVCALL hdCall) {
  Frame frame("TSPI_lineRemoveFromConference");
  DWORD iLine = 0;
  DWORD m = 0;
  if (!frame.FindCall(hdCall, &iLine, &m)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  // The handle is that of a member, not of the conference call; only members are in the
  // conferenced state.
  if (line->dwCallState[m] != LINECALLSTATE_CONFERENCED) {
    return frame.RefuseState(LINEERR_INVALCALLSTATE, 3, iLine, m);
  }
  DWORD sw = 0;
  if (LONG r = frame.SwitchQueueEstablish(iLine, line, &sw)) return r;
  if (SpeaksPhase3()) {
    // The member's own connection is cleared, named by the gateway trunk, the trunk or the
    // connected number in that order.
    LPCSTR device = line->szHXGTrunk[m][0] != '\0' ? line->szHXGTrunk[m]
                    : line->szTrunk[m][0] != '\0'  ? line->szTrunk[m]
                                                   : line->ConnPN[m];
    // Without a device, or without the call's ID, no connection is named: nothing is sent.
    if (device[0] == '\0' || line->localCallID[m].length == 0) {
      return frame.Refuse(LINEERR_INVALCALLHANDLE, 41);
    }
    SlotCallID callID(line, m);
    // The device is the member's side, not the station, so this clears that party's connection and
    // not the station's own.
    Record(C3_Send_CSTA_Clear_connection(device, &callID.octets, sw), sw, 5, dwRequestID, iLine);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

}  // extern "C"

namespace revi3de {

RcaRange ConfiguredRcaRange() {
  RcaRange range;
  const char* low = dadi32Config.szMOHRCALow;
  const char* high = dadi32Config.szMOHRCAHigh;
  range.both = low[0] != '\0' && high[0] != '\0';
  // strnlen bounds the text by the size of the field, so a value that fills it without a
  // terminator is still read correctly.
  range.low = std::strtoll(std::string(low, strnlen(low, sizeof dadi32Config.szMOHRCALow)).c_str(),
                           nullptr, 10);
  const std::int64_t top = std::strtoll(
      std::string(high, strnlen(high, sizeof dadi32Config.szMOHRCAHigh)).c_str(), nullptr, 10);
  // Both ends belong to the range: 7100 to 7109 gives 7109 - 7100 + 1 = 10 announcements.
  const std::int64_t n = top - range.low + 1;
  // A high end below the low one gives no announcements; without this test a negative difference
  // would become a huge unsigned count.
  range.count = n > 0 ? static_cast<std::uint64_t>(n) : 0;
  return range;
}

}  // namespace revi3de

namespace {

// The message text of an accepted treatment (none for music); false when the treatment is not
// one the station offers. An announcement asked for by the number of its record plays only
// when that record exists.
bool TreatmentMessage(DWORD iLine, DWORD dwTreatment, std::optional<std::string>* text) {
  // Cleared first, so that music, which returns true at once, leaves no text. The caller turns
  // that into a null message.
  text->reset();
  if (dwTreatment == LINECALLTREATMENT_MUSIC) return true;
  // Has to precede the subtraction, which would wrap for a smaller treatment value.
  if (dwTreatment < kTreatmentAnnouncementBase) return false;
  const std::uint64_t x = dwTreatment - kTreatmentAnnouncementBase;
  const RcaRange range = ConfiguredRcaRange();
  // Decides how an announcement is named: by its place counted from 1, or by its number. In a
  // range from 7100 to 7109, x = 3 gives "4" by index and "7103" otherwise.
  const bool byIndex = dadi32Config.dwRCAByIndex != 0;
  if (!MultiNode()) {
    const std::uint64_t n = (byIndex && !range.both) ? kRcaByIndexCount : range.count;
    // x counts from 0, so with 10 announcements 0 to 9 are accepted and 10 is refused.
    if (x >= n) return false;
  } else if (range.both && x >= range.count) {
    return false;
  }
  // Without a range (and, outside the multi-node systems, without numbering by index) the
  // message is the number of the announcement record of that index at the station's node; an
  // index without a record is no treatment.
  if (range.both || (byIndex && !MultiNode())) {
    *text =
        byIndex ? std::to_string(x + 1) : std::to_string(range.low + static_cast<std::int64_t>(x));
    return true;
  }
  const DWORD sw = SwitchOfStation(iLine);
  // The switch index is used for node_id in the search below.
  if (sw >= MAX_SWITCHES) return false;
  StartupServices& services = GetStartupServices();
  const int records = services.GetNumAnnoucements();
  for (int a = 0; a < records; ++a) {
    ANNOUCEMENT record{};
    if (!services.GetAnnoucement(a, &record)) continue;
    // The record must belong to the station's node, carry the index asked for and have a number.
    // The test for a negative index comes before the cast, which would turn it into a large
    // positive value.
    if (record.nVNodeID != dadi32Config.node_id[sw].nVNodeID || record.iIndex < 0 ||
        static_cast<std::uint64_t>(record.iIndex) != x || record.szCallNumber[0] == '\0') {
      continue;
    }
    *text = byIndex ? std::to_string(x + 1) : std::string(record.szCallNumber);
    return true;
  }
  return false;
}

// The device an offered call is reached at: its trunk, its gateway trunk, else its caller.
LPCSTR OfferingDevice(const LINE_STRUCTURE* line, DWORD k) {
  // The first text that is not empty wins. The caller's number is returned even when it is empty,
  // so the result is never null.
  if (line->szTrunk[k][0] != '\0') return line->szTrunk[k];
  if (line->szHXGTrunk[k][0] != '\0') return line->szHXGTrunk[k];
  return line->CGPN[k];
}

}  // namespace

extern "C" {

// Checks the treatment and turns it into a message, then sends one play message to whichever
// switch holds the call, a partner's or the own, and finally tells TAPI that the treatment
// changed. Multi-node offered calls take the partner path only when device, call ID and connection
// are all known.
LONG TSPI_lineSetCallTreatment(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, DWORD dwTreatment) {
  Frame frame("TSPI_lineSetCallTreatment");
  DWORD iLine = 0;
  DWORD k = 0;
  if (!frame.FindCall(hdCall, &iLine, &k)) return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const bool offering = line->dwCallState[k] == LINECALLSTATE_OFFERING;
  // The switch is not asked for these treatments; they are refused before any other check of the
  // treatment.
  if (dwTreatment == LINECALLTREATMENT_SILENCE || dwTreatment == LINECALLTREATMENT_RINGBACK ||
      dwTreatment == LINECALLTREATMENT_BUSY) {
    return frame.Refuse(LINEERR_INVALPARAM, 0);
  }
  DWORD own = 0;
  if (LONG r = frame.Switch(iLine, &own)) return r;
  // Comes after Switch, because own is used as an index here.
  if (dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState &&
      (SwitchLinks().abSwitchConnected[own] == 0 || line->bInService == 0)) {
    return LINEERR_RESOURCEUNAVAIL;
  }
  std::optional<std::string> message;
  if (!TreatmentMessage(iLine, dwTreatment, &message)) return frame.Refuse(LINEERR_INVALPARAM, 1);
  line->dwCallTreatment[k] = dwTreatment;
  // Points into message, which must therefore stay alive until the invoke has been built. Null
  // stands for music.
  const LPCSTR text = message ? message->c_str() : nullptr;
  const bool music = dwTreatment == LINECALLTREATMENT_MUSIC;
  // An offered call is handled at the partner node only for music or for announcements numbered by
  // index. An announcement named by its call number goes through the own switch in the branch
  // further down.
  if (MultiNode() && offering && (music || dadi32Config.dwRCAByIndex != 0)) {
    const char* partnerDevice = line->szPrivPartnerDevice_DeviceID[k];
    const char* calling = line->CGPN[k];
    // The partner device is preferred. Without it the calling number serves, provided it can be
    // resolved to a switch; if neither fits, d is null and the own switch is used.
    const bool fromPartner = partnerDevice[0] != '\0';
    const char* d =
        fromPartner ? partnerDevice
        : (calling[0] != '\0' && fn_pex_GetDerurIDForCallNumber(calling) != -1) ? calling
                                                                                          : nullptr;
    const OCTETS& partnerCall = line->PrivPartnerConnection_CallID[k];
    const char* partnerConnection = line->szPrivPartnerConnection_DeviceID[k];
    if (d != nullptr && partnerCall.length > 0 && partnerConnection[0] != '\0') {
      // As in PartnerRule, -1 becomes 0xFFFFFFFF, and the range is checked before the value is
      // used as an index.
      const DWORD s = static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(d));
      char buffer[kFormatMaxChars + 1];
      if (s == 0xFFFFFFFF || s >= MAX_SWITCHES) {
        wsprintf_PS(buffer,
                    "\n\nRevi_3de.TSP: ERROR, TSPI_lineSetCallTreatment, dwPartnerDeviceSwitchID "
                    "not found for DeviceID = \"%s\", dwPartnerDeviceSwitchID = %08lxH (%ld) \n\n",
                    d, s, s);
        DebugTrace(buffer);
        wsprintf_PS(buffer, "in TSPI_lineSetCallTreatment for DeviceID = \"%s\"", d);
        ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, buffer,
                       sizeof s, &s);
        return LINEERR_OPERATIONFAILED;
      }
      if (LONG r = frame.Queue(s)) return r;
      if (SwitchLinks().abSwitchConnected[s] == 0) {
        wsprintf_PS(buffer,
                    fromPartner ? "\n\nRevi_3de.TSP: TSPI_lineSetCallTreatment, CSTA-Link could "
                                  "not be established, dwPartnerDeviceSwitchID: %08lxH (%ld) \n\n"
                                : "\n\nRevi_3de.TSP: TSPI_lineSetCallTreatment, CSTA-Link could "
                                  "not be established, dwPartnerDeviceSwitchID (callingDevice): "
                                  "%08lxH (%ld) \n\n",
                    s, s);
        DebugTrace(buffer);
        ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_CSTA,
                       kEventPartnerLinkDown, "", sizeof s, &s);
        return LINEERR_OPERATIONFAILED;
      }
      // The call ID was given by the switch of the partner connection. It would mean nothing at
      // another one, so the request is refused when the device resolves to a different switch.
      if (s != static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(partnerConnection))) {
        ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_PRIV_PARTNER_DEVICE, 1035,
                       fromPartner
                           ? "dwSwitchID not matching with PrivPartnerConnection dwSwitchID"
                           : "callingDevice dwSwitchID not matching with PrivPartnerConnection "
                             "dwSwitchID",
                       0, nullptr);
        DebugTrace(fromPartner ? "\n\nRevi_3de.TSP: TSPI_lineSetCallTreatment, ERROR, "
                                 "PrivPartnerDevice dwSwitchID not matching with "
                                 "PrivPartnerConnection dwSwitchID\n\n"
                               : "\n\nRevi_3de.TSP: TSPI_lineSetCallTreatment, ERROR, "
                                 "callingDevice dwSwitchID not matching with PrivPartnerConnection "
                                 "dwSwitchID\n\n");
        return LINEERR_OPERATIONFAILED;
      }
      CSTA3V6::AsnOcts callID;
      callID.Set(partnerCall.data, partnerCall.length);
      // Sent without asking SpeaksPhase3, because both multi-node systems speak it.
      Record(C3_Send_CSTA_Play_message(d, &callID, text, s), s, 502, dwRequestID, iLine);
    } else {
      // Without a complete partner connection the offered call is treated through the station's
      // own switch, using the ID of the slot.
      if (LONG r = frame.Queue(own)) return r;
      SlotCallID callID(line, k);
      Record(C3_Send_CSTA_Play_message(OfferingDevice(line, k), &callID.octets, text, own), own,
             502, dwRequestID, iLine);
    }
  } else {
    if (LONG r = frame.Queue(own)) return r;
    if (SpeaksPhase3()) {
      SlotCallID callID(line, k);
      // An offered call has no connection at the station that could be played to, so the offering
      // side is named; for a call in another state the station itself is.
      const LPCSTR device = offering ? OfferingDevice(line, k) : StationText(iLine);
      Record(C3_Send_CSTA_Play_message(device, &callID.octets, text, own), own, 502, dwRequestID,
             iLine);
    } else {
      // Without Phase III nothing is played; the request ends at once.
      NoteTapiRequestPending(dwRequestID);
      // The request is noted as pending first and then completed with 0, so TAPI gets its
      // completion although no switch answer will come.
      CompleteTapiRequest(dwRequestID, 0, GetAsyncCompletionProc());
    }
  }
  if (line->lpfnEventProc != nullptr) {
    // Tells TAPI at once that the call's treatment information changed, without waiting for the
    // switch's answer to the play message.
    line->lpfnEventProc(line->htLine, line->htCall[k], LINE_CALLINFO, LINECALLINFOSTATE_TREATMENT,
                        0, 0);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

}  // extern "C"
