// The provider's receive path under arbitrary messages from a switch. Before each input a few
// lines and phones are open, with calls in their slots, a conference and a consultation, and
// requests of every answered operation wait in the invoke table (receive_fuzz_plan.h). Each
// message goes to the link's receive event as the link server delivers it: decoded, routed and
// handled, or rejected. After each message every record must still hold together (slot indexes
// within the slot table, octets within their buffers, texts terminated within their fields,
// call handles the ones TAPI gave), and every TAPI callback must carry a handle TAPI gave: a
// line or phone it opened, a call it was offered, a request it made and that is still open. A
// slot that a pending request prepared for the call it asked for is that call's alone: no new
// call is announced in it, no call of another kind reports its state there, and it stays the
// request's while TAPI's request is open and its call has not come. Once a result has named
// the request's call, only a call of that call ID reports its state in the slot.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "TSP/Revi_3de/engine/crossref_map.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/tspi/fuzz/receive_fuzz_plan.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/tspi/line_open.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/diagnostics/no_coverage.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/tspi/tests/startup_services_stub.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/state_root.h"
#include "platform/tapi/tspi.h"
#include "platform/threads.h"
#include "testing/support/fuzz_state_root.h"

// The harness's own bookkeeping and checks are left out of the coverage that guides the
// fuzzer, which is the provider's (the fuzz build compiles this file without coverage; the mark
// says the same).
#define HARNESS REVI3DE_NO_COVERAGE

// The checks after every message read every field of every open record. Their reads lie within
// the records by their construction and do no arithmetic that could overflow, so the sanitizers
// leave them out: AddressSanitizer checks each record once as a whole (a record freed but still
// in its table is found) instead of every read of its fields.
#define HARNESS_CHECK HARNESS __attribute__((no_sanitize("address", "undefined")))
#if defined(__SANITIZE_ADDRESS__)
#define HARNESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNESS_ASAN 1
#endif
#endif
#ifdef HARNESS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using namespace revi3de;
using namespace revi3de::receive_fuzz;

[[noreturn]] void Finding(const char* what) { zudazad::testing::FuzzFinding(what); }
HARNESS_CHECK void Expect(bool ok, const char* what) {
  if (!ok) Finding(what);
}

// The record lies in memory the program may read: allocated, not freed.
template <class Record>
HARNESS void ExpectReadable(const Record* record, const char* what) {
#ifdef HARNESS_ASAN
  Expect(__asan_region_is_poisoned(const_cast<Record*>(record), sizeof(Record)) == nullptr, what);
#else
  (void)record;
  (void)what;
#endif
}

// Every reading is an hour after the last, so each wait with a time-out that a handler starts
// (the pause before a lost link is closed) ends at once.
class LeapingClock : public platform::Clock {
 public:
  std::uint64_t NowMs() override { return now_ += 3600u * 1000u; }

 private:
  std::uint64_t now_ = 0;
};

// Start-up services without the rest of the system: nothing to load, no pause.
using QuietServices = revi3de::testing::StubStartupServices;

// The calls TAPI was offered, with the line of each. TAPI's call handles are drawn one after
// the other from kFirstCall, so each is found by its number: the checks look up every slot's
// handle after every message.
class CallBook {
 public:
  static constexpr std::uintptr_t kFirstCall = 0x700000;
  HARNESS HTAPICALL Next() const { return ToHandle(kFirstCall + lines_.size()); }
  HARNESS void Offer(HTAPICALL call, HTAPILINE line) {
    const std::uintptr_t n = Number(call);
    if (n >= lines_.size()) lines_.resize(n + 1, nullptr);
    lines_[n] = line;
  }
  // The line the call was offered on; none for a handle TAPI never gave.
  HARNESS HTAPILINE LineOf(HTAPICALL call) const {
    const std::uintptr_t n = Number(call);
    return n < lines_.size() ? lines_[n] : nullptr;
  }
  HARNESS void ForgetLine(HTAPILINE line) {
    for (HTAPILINE& l : lines_) l = l == line ? nullptr : l;
  }

 private:
  static HTAPICALL ToHandle(std::uintptr_t n) { return reinterpret_cast<HTAPICALL>(n); }
  static std::uintptr_t Number(HTAPICALL call) {
    return reinterpret_cast<std::uintptr_t>(call) - kFirstCall;  // wraps below kFirstCall
  }
  std::vector<HTAPILINE> lines_;  // by call handle, from kFirstCall on
};

// The kind of call a request that prepares a slot asks for, as its export marks the slot.
HARNESS PreparedFor AskedBy(std::int32_t operation) {
  switch (operation) {
    case 220:  // directedPickupCall
    case 221:  // groupPickupCall
      return PreparedFor::kPickup;
    case 6:  // conferenceCall (a consultation completed into a conference)
      return PreparedFor::kConference;
    default:  // makeCall, consultationCall
      return PreparedFor::kOutgoing;
  }
}

// A slot that a pending request prepared for its call (kPreparingRequests): the line and slot,
// TAPI's handle of the call, the request's invoke and TAPI request IDs and the kind of call it
// asked for. `waiting`: the engine held the slot for the pending request's call when the last
// message was done (SlotRequest and IsSlotWaiting), and no call has reported a state there
// since. `named`: the slot was prepared, free, and a result had named its call (IsSlotCallNamed)
// when the last message was done, with that call's ID, and no call has reported a state there
// since.
struct PreparedSlot {
  HTAPILINE line;
  DWORD slot;
  HTAPICALL call;
  DWORD invoke;
  DWORD request;
  PreparedFor asked;
  bool waiting;
  bool named;
  bool offeredFirst;  // its first state, while it waited, was OFFERING (judged once it is done)
  DWORD namedLength;
  BYTE namedCallID[CALLID_SIZE];
};

// What TAPI handed to the provider, and what it was told to close.
struct Host {
  std::map<HTAPILINE, void*> lines;  // htLine -> the line record (station or extended services)
  CallBook calls;
  std::set<HTAPIPHONE> phones;
  std::vector<bool> requests = std::vector<bool>(4 * kRequestBase, false);  // open requests
  std::vector<HTAPILINE> linesToClose;
  std::vector<HTAPIPHONE> phonesToClose;
  std::vector<PreparedSlot> prepared;
  bool refuseNewCalls = false;
};
Host g_host;

// The one test of "prepared" that the checks use: the slot still waits for its request's call
// while the engine holds it for that pending request (as of the last message done: a message's
// handler writes the state of the call it puts into a slot before TAPI hears of it), no call has
// reported a state there since, and TAPI has not had the request completed. (Once the request
// is complete, its call may still come; unless a result named it, the harness cannot tell it
// from another, and leaves the slot to the provider.)
HARNESS bool Waits(const PreparedSlot& p) { return p.waiting && g_host.requests[p.request]; }

// The prepared slot at slot k of the line whose call a result has named; none when there is no
// such slot.
HARNESS PreparedSlot* NamedSlot(HTAPILINE htLine, DWORD k) {
  for (PreparedSlot& p : g_host.prepared) {
    if (p.line == htLine && p.slot == k && p.named) return &p;
  }
  return nullptr;
}

// The prepared slot that waits for its call at slot k of the line, or for the call TAPI knows
// by htCall; none when no request waits there.
HARNESS PreparedSlot* WaitingSlot(HTAPILINE htLine, DWORD k) {
  for (PreparedSlot& p : g_host.prepared) {
    if (p.line == htLine && p.slot == k && Waits(p)) return &p;
  }
  return nullptr;
}
HARNESS PreparedSlot* WaitingSlotOf(HTAPICALL htCall) {
  for (PreparedSlot& p : g_host.prepared) {
    if (p.call == htCall && Waits(p)) return &p;
  }
  return nullptr;
}

// The states the call a request asked for may report first in its prepared slot: never those
// of a call offered to the station or joined to a conference; a pickup's or a conference's call
// is no outgoing call either. The harness states the rule itself rather than calling the
// engine's, which it checks: a fault there would otherwise pass its own check.
HARNESS bool MayBeFirstState(PreparedFor asked, DWORD state) {
  switch (state) {
    case LINECALLSTATE_OFFERING:
    case LINECALLSTATE_ACCEPTED:
    case LINECALLSTATE_CONFERENCED:
      return false;
    case LINECALLSTATE_DIALTONE:
    case LINECALLSTATE_DIALING:
    case LINECALLSTATE_PROCEEDING:
    case LINECALLSTATE_RINGBACK:
      return asked == PreparedFor::kOutgoing;
    default:
      return true;
  }
}

HTAPILINE LineHandle(DWORD i) { return reinterpret_cast<HTAPILINE>(std::uintptr_t{0x1000 + i}); }
HTAPIPHONE PhoneHandle(DWORD i) {
  return reinterpret_cast<HTAPIPHONE>(std::uintptr_t{0x2000 + i});
}
const HTAPILINE kExtLine = reinterpret_cast<HTAPILINE>(std::uintptr_t{0x3000});
const HTAPIPHONE kExtPhone = reinterpret_cast<HTAPIPHONE>(std::uintptr_t{0x3001});

HARNESS_CHECK bool IsCallState(DWORD state) {
  return state != 0 && state <= LINECALLSTATE_UNKNOWN && (state & (state - 1)) == 0;
}

// The messages about one call, which TAPI delivers to that call's application.
bool IsCallMessage(DWORD msg) {
  switch (msg) {
    case LINE_CALLINFO:
    case LINE_CALLSTATE:
    case LINE_GATHERDIGITS:
    case LINE_GENERATE:
    case LINE_MONITORDIGITS:
    case LINE_MONITORMEDIA:
    case LINE_MONITORTONE:
    case LINE_CALLDEVSPECIFIC:
    case LINE_CALLDEVSPECIFICFEATURE:
      return true;
    default:
      return false;
  }
}

// Every message that names a call, and every message about a call, names one that TAPI offered
// on that line: never a null handle, never one of another line or one TAPI did not give.
HARNESS void CheckCallHandle(HTAPILINE htLine, HTAPICALL htCall, DWORD msg) {
  if (htCall == nullptr && !IsCallMessage(msg)) return;
  Expect(htCall != nullptr && g_host.calls.LineOf(htCall) == htLine,
         "a call message names a call TAPI was offered on that line");
}

// The slot of the line that holds TAPI's call of p holds the call whose ID the result named.
HARNESS bool NamedCallReports(void* record, const PreparedSlot& p) {
  const auto* line = static_cast<const LINE_STRUCTURE*>(record);
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    if (line->htCall[k] != p.call) continue;
    const OCTETS& id = line->localCallID[k];
    return id.length == p.namedLength && id.length <= CALLID_SIZE &&
           std::memcmp(line->localCallIDBuffer[k], p.namedCallID, id.length) == 0;
  }
  return false;
}

void CALLBACK LineEvent(HTAPILINE htLine, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
                        DWORD_PTR) {
  auto line = g_host.lines.find(htLine);
  Expect(line != g_host.lines.end(), "a line message names a line TAPI opened and has not closed");
  CheckCallHandle(htLine, htCall, msg);
  switch (msg) {
    case LINE_NEWCALL: {
      Expect(htCall == nullptr && p1 == p2, "LINE_NEWCALL carries the slot's handle twice");
      const auto* record = static_cast<LINE_STRUCTURE*>(line->second);
      const auto first = reinterpret_cast<std::uintptr_t>(&record->htCall[0]);
      const auto end = reinterpret_cast<std::uintptr_t>(&record->htCall[MAX_CALLS]);
      Expect(p1 >= first && p1 < end && (p1 - first) % sizeof(HTAPICALL) == 0,
             "LINE_NEWCALL hands the address of one of the line's call slots");
      const auto k = static_cast<DWORD>((p1 - first) / sizeof(HTAPICALL));
      Expect(WaitingSlot(htLine, k) == nullptr,
             "a new call is never announced in a slot a pending request prepared for its call");
      Expect(NamedSlot(htLine, k) == nullptr,
             "a new call is never announced in a prepared slot whose call a result named");
      auto* handle = reinterpret_cast<HTAPICALL*>(p2);
      Expect(*handle == nullptr, "a new call's slot has no TAPI handle yet");
      if (g_host.refuseNewCalls) return;
      const HTAPICALL call = g_host.calls.Next();
      g_host.calls.Offer(call, htLine);
      *handle = call;
      return;
    }
    case LINE_CALLSTATE:
      Expect(IsCallState(static_cast<DWORD>(p1)), "a call state is one LINECALLSTATE_ value");
      if (PreparedSlot* prepared = WaitingSlotOf(htCall)) {
        const auto state = static_cast<DWORD>(p1);
        if (state == LINECALLSTATE_OFFERING && (prepared->asked == PreparedFor::kOutgoing ||
                                                prepared->asked == PreparedFor::kPickup)) {
          // The switch may alert the calling station before the call goes out, so the call
          // may be offered first: only when the request's answer named it as its call.
          prepared->offeredFirst = true;
        } else {
          Expect(MayBeFirstState(prepared->asked, state),
                 "only the call a pending request asked for reports its state in the slot the "
                 "request prepared");
        }
        prepared->waiting = false;
      }
      for (PreparedSlot& p : g_host.prepared) {
        if (p.call != htCall || !p.named) continue;
        p.named = false;
        Expect(NamedCallReports(line->second, p),
               "only the call a result named reports its state in the slot prepared for it");
      }
      return;
    case LINE_CLOSE:
      g_host.linesToClose.push_back(htLine);
      return;
    default:
      return;
  }
}

void CALLBACK PhoneEvent(HTAPIPHONE htPhone, DWORD msg, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  Expect(g_host.phones.count(htPhone) == 1,
         "a phone message names a phone TAPI opened and has not closed");
  if (msg == PHONE_CLOSE) g_host.phonesToClose.push_back(htPhone);
}

void CALLBACK Completion(DRV_REQUESTID request, LONG) {
  Expect(request < g_host.requests.size() && g_host.requests[request],
         "a completion names a request TAPI made, and completes it once");
  g_host.requests[request] = false;
}

bool AcceptSend(const BYTE*, std::size_t, DWORD, ULONG) { return true; }

// Texts end within their fields (most are empty: their first octet tells).
// (A loop of its own: the sanitizer's memchr costs more than the few characters a number has.)
HARNESS_CHECK bool Terminated(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\0') return true;
  }
  return false;
}
template <std::size_t N>
HARNESS_CHECK void ExpectTerminated(const char (&text)[N], const char* what) {
  Expect(Terminated(text, N), what);
}

HARNESS_CHECK void ExpectOctets(const OCTETS& o, const BYTE* buffer, DWORD size, const char* what) {
  Expect(o.data == buffer && o.length <= size, what);
}

HARNESS_CHECK bool IsSlotIndexOrNone(int index) { return index == -1 || (index >= 0 && index < static_cast<int>(MAX_CALLS)); }

HARNESS_CHECK void CheckLine(const LINE_STRUCTURE& line, HTAPILINE htLine) {
  Expect(line.htLine == htLine, "the line keeps TAPI's handle");
  Expect(IsSlotIndexOrNone(line.ActiveCall), "ActiveCall names a slot or none");
  Expect(IsSlotIndexOrNone(line.ConsultCall), "ConsultCall names a slot or none");
  Expect(IsSlotIndexOrNone(line.ConfCall), "ConfCall names a slot or none");
  for (int member : line.aConfMemberCall) {
    Expect(IsSlotIndexOrNone(member), "a conference member names a slot or none");
  }
  ExpectOctets(line.CrossRefID, line.CrossRefIDBuffer, CROSSREFID_SIZE,
               "the cross-reference ID lies within its buffer");
  ExpectTerminated(line.szForwardDestination, "the forwarding destination ends in its field");
  for (const auto& member : line.aszMULAPgroupMembers) {
    ExpectTerminated(member, "a MULAP group member ends in its field");
  }
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    const DWORD state = line.dwCallState[k];
    Expect(state == CALLSTATE_FREE || IsCallState(state), "a slot's state is free or a call state");
    if (line.htCall[k] != nullptr) {
      Expect(g_host.calls.LineOf(line.htCall[k]) == htLine,
             "a slot holds a call handle TAPI gave for this line");
    }
    ExpectOctets(line.localCallID[k], line.localCallIDBuffer[k], CALLID_SIZE,
                 "a call ID lies within its buffer");
    ExpectOctets(line.globalCallLinkageID[k], line.globalCallLinkageIDBuffer[k],
                 CALLLINKAGEID_SIZE, "a call linkage ID lies within its buffer");
    ExpectOctets(line.ThreadID[k], line.ThreadIDBuffer[k], THREADID_SIZE,
                 "a thread ID lies within its buffer");
    ExpectOctets(line.PrivPartnerConnection_CallID[k], line.PrivPartnerConnection_CallIDBuffer[k],
                 CALLID_SIZE, "a partner call ID lies within its buffer");
    const char* const numbers[] = {
        line.CDPN[k], line.CGPN[k], line.ConnPN[k], line.RDPN[k], line.RGPN[k],
        line.szTrunk[k], line.szHXGTrunk[k], line.szOneStepTransferDestAddress[k],
        line.szPrivPartnerConnection_DeviceID[k], line.szPrivPartnerDevice_DeviceID[k],
        line.szFirstDestinationCallNumber[k]};
    for (const char* text : numbers) {
      Expect(Terminated(text, 80), "a number of a slot ends in its field");
    }
    ExpectTerminated(line.szChargeInfo[k], "the charge information ends in its field");
    for (const auto& entry : line.aszMULAPconnectionList[k]) {
      ExpectTerminated(entry, "a MULAP appearance ends in its field");
    }
  }
}

HARNESS_CHECK void CheckPhone(const PHONE_STRUCTURE& phone, HTAPIPHONE htPhone) {
  Expect(phone.htPhone == htPhone, "the phone keeps TAPI's handle");
  for (const PHONE_BUTTON_RECORD& button : phone.Buttons) {
    ExpectTerminated(button.szButtonText, "a button text ends in its field");
  }
}

// The records in the tables are the ones the host opened, and each holds together.
HARNESS_CHECK void CheckRecords() {
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (LINE_STRUCTURE* line = provider.apLine[i]) {
      const HTAPILINE handle = LineHandle(i);
      auto open = g_host.lines.find(handle);
      Expect(i < kLines && open != g_host.lines.end() && open->second == line,
             "an open line is one TAPI opened");
      ExpectReadable(line, "an open line's record is allocated and not freed");
      CheckLine(*line, handle);
    }
    if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
      Expect(i < kStations && g_host.phones.count(PhoneHandle(i)) == 1,
             "an open phone is one TAPI opened");
      ExpectReadable(phone, "an open phone's record is allocated and not freed");
      CheckPhone(*phone, PhoneHandle(i));
    }
  }
  // The index of the slots by call-data key finds every slot in use under its key.
  const std::string unfiled = CallKeyIndexMismatches();
  if (!unfiled.empty()) std::fprintf(stderr, "not in the call key index: %s\n", unfiled.c_str());
  Expect(unfiled.empty(), "every slot in use is found under its call-data key");
  for (DWORD n = 0; n < MAX_SWITCHES; ++n) {
    if (EXT_SERVICES_LINE* ext = provider.apExtServicesLine[n]) {
      Expect(n == 0 && ext->htLine == kExtLine && g_host.lines.count(kExtLine) == 1,
             "an open extended-services line is one TAPI opened");
    }
    if (EXT_SERVICES_PHONE* ext = provider.apExtServicesPhone[n]) {
      Expect(n == 0 && ext->htPhone == kExtPhone && g_host.phones.count(kExtPhone) == 1,
             "an open extended-services phone is one TAPI opened");
    }
  }
}

// Closes what the provider told TAPI to close, as TAPI would: the line through its export
// (which stops the monitor), the phone by releasing its record.
HARNESS void CloseWhatWasClosed() {
  while (!g_host.linesToClose.empty()) {
    const HTAPILINE htLine = g_host.linesToClose.back();
    g_host.linesToClose.pop_back();
    auto open = g_host.lines.find(htLine);
    if (open == g_host.lines.end()) continue;
    void* record = open->second;
    Expect(TSPI_lineClose(reinterpret_cast<HDRVLINE>(record)) == 0, "a line TAPI opened closes");
    g_host.lines.erase(open);
    g_host.calls.ForgetLine(htLine);
  }
  while (!g_host.phonesToClose.empty()) {
    const HTAPIPHONE htPhone = g_host.phonesToClose.back();
    g_host.phonesToClose.pop_back();
    if (g_host.phones.erase(htPhone) == 0) continue;
    EngineLock lock;
    if (htPhone == kExtPhone) {
      LocalFree(provider.apExtServicesPhone[0]);
      provider.apExtServicesPhone[0] = nullptr;
      continue;
    }
    const DWORD i = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(htPhone) - 0x2000);
    LocalFree(provider.apPhone[i]);
    provider.apPhone[i] = nullptr;
  }
}

HARNESS void CloseEverything() {
  EngineLock lock;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (LINE_STRUCTURE* line = provider.apLine[i]) {
      provider.apLine[i] = nullptr;
      ForgetLineCrossRef(i);
      FreeLineStructure(line);
    }
    if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
      provider.apPhone[i] = nullptr;
      LocalFree(phone);
    }
  }
  LocalFree(provider.apExtServicesLine[0]);
  provider.apExtServicesLine[0] = nullptr;
  LocalFree(provider.apExtServicesPhone[0]);
  provider.apExtServicesPhone[0] = nullptr;
  g_host = Host{};
}

HARNESS HTAPICALL GiveCall(HTAPILINE htLine) {
  const HTAPICALL call = g_host.calls.Next();
  g_host.calls.Offer(call, htLine);
  return call;
}

HARNESS void PlaceCall(LINE_STRUCTURE* line, HTAPILINE htLine, DWORD k, DWORD state, BYTE first,
               BYTE second, DWORD mode = 0) {
  line->htCall[k] = GiveCall(htLine);
  line->dwCallState[k] = state;
  line->dwCallStateMode[k] = mode;
  line->localCallIDBuffer[k][0] = first;
  line->localCallIDBuffer[k][1] = second;
  line->localCallID[k].length = first == 0 && second == 0 ? 0 : 2;
  NoteCallKey(line, k);  // filed under its call ID, as the events would file it
  std::strcpy(line->CGPN[k], "900");
  std::strcpy(line->CDPN[k], "901");
  line->dwOrigin[k] = LINECALLORIGIN_INTERNAL;
}

HARNESS void OpenLine(DWORD i) {
  auto* line = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
  InitLineStructure(line, i);
  const HTAPILINE htLine = LineHandle(i);
  line->htLine = htLine;
  line->lpfnEventProc = &LineEvent;
  std::memcpy(line->CrossRefIDBuffer, kCrossRefs[i].octets, kCrossRefs[i].length);
  line->CrossRefID.length = kCrossRefs[i].length;
  line->bInService = 1;
  line->bInitialQueryDone = 1;
  provider.apLine[i] = line;
  g_host.lines[htLine] = line;
  RememberLineCrossRef(i, SwitchOfStation(i));
  switch (i) {
    case 0:
      PlaceCall(line, htLine, 0, LINECALLSTATE_CONNECTED, 0, 0x01);
      PlaceCall(line, htLine, 1, LINECALLSTATE_ONHOLDPENDTRANSFER, 0, 0x02);
      PlaceCall(line, htLine, 2, LINECALLSTATE_DIALING, 0, 0x03);
      PlaceCall(line, htLine, 4, LINECALLSTATE_OFFERING, 0, 0x04, LINEOFFERINGMODE_ACTIVE);
      std::strcpy(line->szOneStepTransferDestAddress[4], "777");
      line->dwOneStepTransferRequestID[4] = 3 * kRequestBase;
      g_host.requests[3 * kRequestBase] = true;
      line->ActiveCall = 0;
      line->ConsultCall = 2;
      break;
    case 1:
      PlaceCall(line, htLine, 0, LINECALLSTATE_CONNECTED, 0, 0x05);
      PlaceCall(line, htLine, 1, LINECALLSTATE_CONFERENCED, 0, 0x06);
      PlaceCall(line, htLine, 2, LINECALLSTATE_CONFERENCED, 0, 0x07);
      PlaceCall(line, htLine, 3, LINECALLSTATE_ONHOLDPENDCONF, 0, 0x08);
      line->ActiveCall = 0;
      line->ConfCall = 0;
      line->aConfMemberCall[0] = 1;
      line->aConfMemberCall[1] = 2;
      break;
    case 2:
      line->bMULAP = 1;
      std::strcpy(line->aszMULAPgroupMembers[0], "301");
      std::strcpy(line->aszMULAPgroupMembers[1], "302");
      PlaceCall(line, htLine, 0, LINECALLSTATE_OFFERING, 0, 0x01, LINEOFFERINGMODE_ACTIVE);
      std::strcpy(line->aszMULAPconnectionList[0][0], "55");
      PlaceCall(line, htLine, MAX_CALLS - 1, LINECALLSTATE_ONHOLD, 0, 0x97);
      line->ActiveCall = static_cast<int>(MAX_CALLS - 1);
      break;
    default:
      for (DWORD k = 0; k < MAX_CALLS; ++k) {
        PlaceCall(line, htLine, k, LINECALLSTATE_CONNECTED, kFullLineCallPrefix,
                  static_cast<BYTE>(k));
      }
      line->ActiveCall = 0;
      break;
  }
  // The slots that pending requests prepared, as the exports prepare them: TAPI's handle of the
  // call, the time-out started, the origin, and the slot marked as the request's, for the kind
  // of call it asks for (in the order of the requests). The invoke is named once it is recorded
  // (RecordPendingRequests).
  for (std::size_t r = 0; r < kPreparingRequestCount; ++r) {
    const PreparingRequest& request = kPreparingRequests[r];
    if (request.line != i) continue;
    const HTAPICALL call = GiveCall(htLine);
    const PreparedFor kind = AskedBy(request.operation);
    line->htCall[request.slot] = call;
    line->dwNewCallTickCount[request.slot] = GetTickCount();
    if (request.origin != 0) line->dwOrigin[request.slot] = request.origin;
    MarkSlotPrepared(line, request.slot, kind, line->dwOrigin[request.slot]);
    PreparedSlot prepared{};
    prepared.line = htLine;
    prepared.slot = request.slot;
    prepared.call = call;
    prepared.invoke = PreparingInvokeID(r);
    prepared.request = PreparingInvokeID(r) + kRequestBase;
    prepared.asked = kind;
    g_host.prepared.push_back(prepared);
  }
}

HARNESS void OpenPhone(DWORD i) {
  auto* phone = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
  InitPhoneStructure(phone, i);
  phone->htPhone = PhoneHandle(i);
  phone->lpfnPhoneEventProc = &PhoneEvent;
  phone->dwStatusFlags = PHONESTATUSFLAGS_CONNECTED;
  provider.apPhone[i] = phone;
  g_host.phones.insert(phone->htPhone);
}

HARNESS void OpenExtServices() {
  auto* line = static_cast<EXT_SERVICES_LINE*>(AllocZeroed(sizeof(EXT_SERVICES_LINE)));
  line->htLine = kExtLine;
  line->lpfnEventProc = &LineEvent;
  provider.apExtServicesLine[0] = line;
  g_host.lines[kExtLine] = line;
  auto* phone = static_cast<EXT_SERVICES_PHONE*>(AllocZeroed(sizeof(EXT_SERVICES_PHONE)));
  phone->htPhone = kExtPhone;
  phone->lpfnPhoneEventProc = &PhoneEvent;
  provider.apExtServicesPhone[0] = phone;
  g_host.phones.insert(kExtPhone);
}

// The requests that wait for their answers.
HARNESS void RecordPendingRequests() {
  for (std::size_t op = 0; op < kAnsweredOperationCount; ++op) {
    for (std::size_t f = 0; f < kFeatureCount; ++f) {
      for (bool phone : {false, true}) {
        const DWORD id = PendingInvokeID(op, f, phone);
        const DWORD station = PendingStation(op, f);
        const DWORD request = id + kRequestBase;
        RecordInvokeIDtable(id, SwitchOfStation(station), kAnsweredOperations[op], request,
                            station, kFeatures[f], phone ? 1 : 0);
        g_host.requests[request] = true;
      }
    }
  }
  for (std::size_t r = 0; r < kPreparingRequestCount; ++r) {
    const PreparingRequest& p = kPreparingRequests[r];
    const DWORD id = PreparingInvokeID(r);
    RecordInvokeIDtable(id, SwitchOfStation(p.line), p.operation, id + kRequestBase, p.line,
                        p.feature, 0);
    NoteSlotRequest(provider.apLine[p.line], p.slot, id);
    g_host.requests[id + kRequestBase] = true;
  }
  SetInvokeIDCounter(kFirstOwnInvokeID);
}

HARNESS void Configure(std::uint8_t variant) {
  ZEVO_CFG_t& c = dadi32Config;
  const bool multiNode = (variant & kVariantMultiNode) != 0;
  c.dwSystem = multiNode ? 3 : 2;
  c.dwNumNodes = multiNode ? 2 : 0;
  c.dwNumStations = kStations;
  c.dwEstablishCSTAMode = (variant & kVariantEstablishMode2) != 0 ? 2 : 3;
  const bool heartbeat = (variant & kVariantHeartbeat) != 0;
  c.dwCheckInterval = heartbeat ? 3 : 0;
  c.dwCheckTimeOut = heartbeat ? 3 : 0;
  c.dwGarbage = 0;
  c.dwMaxInvokeTimeOut = 120;
  c.dwTransmissionInterval = 50;
  c.dwAsn1QueueMaxInvokePercentage = 90;
  c.dwAsn1QueueMaxEstablishPercentage = 50;
  for (DWORD i = 0; i < kStations; ++i) {
    std::strcpy(c.szStationID[i], kStationNumbers[i]);
    provider.adwDeviceIDLine[i] = i;
    provider.adwDeviceIDPhone[i] = i;
    provider.adwSwitchID[i] = multiNode && i == 3 ? 1 : 0;
    provider.adwStationFlags[i] = 0;
    provider.anStn[i] = i;
  }
  g_host.refuseNewCalls = (variant & kVariantRefuseNewCalls) != 0;
}

// The line record of an open line of TAPI's; nullptr once it is closed.
HARNESS LINE_STRUCTURE* OpenLineRecord(HTAPILINE htLine) {
  auto open = g_host.lines.find(htLine);
  return open != g_host.lines.end() ? static_cast<LINE_STRUCTURE*>(open->second) : nullptr;
}

// What the engine holds each prepared slot for once a message is done (see PreparedSlot). A
// slot that waited for its call stays the pending request's while TAPI's request is open and
// no call has reported a state there: the engine neither frees it nor gives it to another
// request, nor counts a call as named that no result named.
HARNESS void NotePreparedSlots() {
  for (PreparedSlot& p : g_host.prepared) {
    const LINE_STRUCTURE* line = OpenLineRecord(p.line);
    const bool held = line != nullptr && line->htCall[p.slot] == p.call;
    if (p.offeredFirst) {
      p.offeredFirst = false;
      Expect(held && IsRequestedSlot(line, p.slot) && IsSlotCallNamed(line, p.slot),
             "only the call a pending request asked for reports its state in the slot the "
             "request prepared");
    }
    const bool waits = held && SlotRequest(line, p.slot) == p.invoke && IsSlotWaiting(line, p.slot);
    if (line != nullptr && Waits(p)) {
      Expect(waits, "a prepared slot stays its pending request's until the request ends or its "
                    "call comes");
    }
    p.waiting = waits;
    p.named = held && IsSlotPrepared(line, p.slot) && IsRequestedSlot(line, p.slot) &&
              IsSlotCallNamed(line, p.slot);
    p.namedLength = 0;
    if (p.named) {
      const OCTETS& id = line->localCallID[p.slot];
      Expect(id.length != 0 && id.length <= CALLID_SIZE,
             "the call a result named has a call ID in its prepared slot");
      p.namedLength = id.length;
      std::memcpy(p.namedCallID, line->localCallIDBuffer[p.slot], id.length);
    }
  }
}

// Builds the state an input starts from: the lines with their calls, the phones, the
// extended-services devices and the pending requests.
HARNESS void SetUpProvider(std::uint8_t variant) {
  EngineLock lock;
  CloseEverything();
  ResetWholeInvokeIDtable();
  ResetCrossRefMap();
  ResetSwitchLinkState();
  Configure(variant);
  SwitchLinks().abSwitchConnected[0] = 1;
  SwitchLinks().abSwitchConnected[1] = (variant & kVariantMultiNode) != 0 ? 1 : 0;
  for (DWORD i = 0; i < kLines; ++i) OpenLine(i);
  for (DWORD i = 0; i < kStations; ++i) {
    if (kPhoneOpen[i]) OpenPhone(i);
  }
  OpenExtServices();
  RecordPendingRequests();
  for (PreparedSlot& p : g_host.prepared) p.waiting = true;
  // Each slot is prepared as its export prepares it: the engine holds it for its request.
  NotePreparedSlots();
}

// The variant bits of the set-up octet; the others change nothing.
constexpr std::uint8_t kVariantBits = kVariantEstablishMode2 | kVariantRefuseNewCalls |
                                      kVariantMultiNode | kVariantSecondSwitch |
                                      kVariantHeartbeat;

// The call data of line 0's call in slot 0, made once for the process as lineSetCallData makes
// it; a snapshot that confirms the call marks it valid, which the restore undoes.
HARNESS GLOBALCALL_CLIST_ENTRY* CallData() {
  static GLOBALCALL_CLIST_ENTRY* const entry = [] {
    auto* e = new GLOBALCALL_CLIST_ENTRY{};
    auto* key = new BYTE[CALLLINKAGEID_SIZE]();
    std::memcpy(key, kCallDataCallID, sizeof kCallDataCallID);
    static const char kData[] = "order 4711";
    auto* data = new BYTE[sizeof kData];
    std::memcpy(data, kData, sizeof kData);
    e->CallLinkageID = {key, sizeof kCallDataCallID};
    e->lpCallData = data;
    e->dwCallDataSize = sizeof kData;
    EngineLock lock;
    globalcall_clist_all_nodes.push_front(e);
    return e;
  }();
  return entry;
}

// A copy of the state SetUpProvider built. Building it (four line records with their calls, the
// phones and 1,408 pending requests) costs many times what most inputs cost, so it is built once
// and each input starts from a copy of it. Of the variant bits only the multi-node one changes
// what is built (the switch of station 3 in its cross reference and its pending requests); the
// others change only what Configure writes, which the restore writes again. So there are two
// copies, and a leak check of libFuzzer, which reads the whole heap, has little to read.
struct Prepared {
  std::unique_ptr<PROVIDER> tables;  // the station table and the invoke table
  std::unique_ptr<LINE_STRUCTURE[]> lines = std::make_unique<LINE_STRUCTURE[]>(kLines);
  std::unique_ptr<PHONE_STRUCTURE[]> phones = std::make_unique<PHONE_STRUCTURE[]>(kStations);
  EXT_SERVICES_LINE extLine{};
  EXT_SERVICES_PHONE extPhone{};
  Host host;
};
std::unique_ptr<Prepared> g_prepared[2];  // single node, multi-node
int g_restored = -1;  // the variant whose prepared state stands now; -1 for none

// The prepared invoke table holds the pending requests below kFirstOwnInvokeID and free
// entries, all alike, from there on: the restore copies the first part and writes the free
// entry over the rest, which reads half the memory a copy of the whole table reads.
HARNESS void ExpectFreeTail(const PROVIDER& tables) {
  const INVOKEIDTABLE_ENTRY& free = tables.InvokeIDtable[kFirstOwnInvokeID];
  Expect(free.bInUse == 0, "the prepared invoke table is free from kFirstOwnInvokeID on");
  for (DWORD id = kFirstOwnInvokeID; id < INVOKEIDTABLE_SIZE; ++id) {
    Expect(std::memcmp(&tables.InvokeIDtable[id], &free, sizeof free) == 0,
           "the prepared invoke table is free from kFirstOwnInvokeID on");
  }
}
HARNESS_CHECK void RestoreTables(const PROVIDER& tables) {
  std::memcpy(static_cast<void*>(&provider), &tables, offsetof(PROVIDER, InvokeIDtable));
  std::memcpy(provider.InvokeIDtable, tables.InvokeIDtable,
              kFirstOwnInvokeID * sizeof(INVOKEIDTABLE_ENTRY));
  const INVOKEIDTABLE_ENTRY free = tables.InvokeIDtable[kFirstOwnInvokeID];
  for (DWORD id = kFirstOwnInvokeID; id < INVOKEIDTABLE_SIZE; ++id) {
    provider.InvokeIDtable[id] = free;
  }
}

HARNESS std::unique_ptr<Prepared> Prepare(std::uint8_t variant) {
  SetUpProvider(variant);
  EngineLock lock;
  auto prepared = std::make_unique<Prepared>();
  prepared->tables = std::make_unique<PROVIDER>(provider);
  ExpectFreeTail(*prepared->tables);
  for (DWORD i = 0; i < kLines; ++i) prepared->lines[i] = *provider.apLine[i];
  for (DWORD i = 0; i < kStations; ++i) {
    if (kPhoneOpen[i]) prepared->phones[i] = *provider.apPhone[i];
  }
  prepared->extLine = *provider.apExtServicesLine[0];
  prepared->extPhone = *provider.apExtServicesPhone[0];
  prepared->host = g_host;
  return prepared;
}

// A record the input left open, or a new one in place of one it closed.
template <class Record>
HARNESS Record* Reopened(Record* record) {
  return record != nullptr ? record : static_cast<Record*>(AllocZeroed(sizeof(Record)));
}

// The line's octets fields name its own buffers again (the copy named the snapshot's).
HARNESS void PointIntoItself(LINE_STRUCTURE* line) {
  line->CrossRefID.data = line->CrossRefIDBuffer;
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    line->localCallID[k].data = line->localCallIDBuffer[k];
    line->globalCallLinkageID[k].data = line->globalCallLinkageIDBuffer[k];
    line->ThreadID[k].data = line->ThreadIDBuffer[k];
    line->PrivPartnerConnection_CallID[k].data = line->PrivPartnerConnection_CallIDBuffer[k];
  }
}

// True when slot k of both records is filed under the same call-data key: both free, or both in
// use with the same call ID and linkage ID.
HARNESS bool SameCallKey(const LINE_STRUCTURE& a, const LINE_STRUCTURE& b, DWORD k) {
  if ((a.dwCallState[k] == CALLSTATE_FREE) != (b.dwCallState[k] == CALLSTATE_FREE)) return false;
  if (a.dwCallState[k] == CALLSTATE_FREE) return true;
  // The octets are read from each record's own buffers: a copy's pointers name the record it
  // was taken from.
  const auto same = [](DWORD lengthA, const BYTE* a, DWORD lengthB, const BYTE* b, DWORD size) {
    return lengthA == lengthB && lengthA <= size && std::memcmp(a, b, lengthA) == 0;
  };
  return same(a.localCallID[k].length, a.localCallIDBuffer[k], b.localCallID[k].length,
              b.localCallIDBuffer[k], CALLID_SIZE) &&
         same(a.globalCallLinkageID[k].length, a.globalCallLinkageIDBuffer[k],
              b.globalCallLinkageID[k].length, b.globalCallLinkageIDBuffer[k],
              CALLLINKAGEID_SIZE);
}

// Puts the state of the variant back by copying it over what the last input left: the records
// keep their addresses where they are still open, the engine's indexes of them are brought up
// to date, and what the last input added (call handles, completions, cross references) is gone.
HARNESS void RestoreProvider(std::uint8_t variant) {
  std::unique_ptr<Prepared>& slot = g_prepared[(variant & kVariantMultiNode) != 0 ? 1 : 0];
  if (!slot) slot = Prepare(variant);
  const Prepared& prepared = *slot;
  EngineLock lock;
  LINE_STRUCTURE* lines[kLines];
  // Per line the slots whose call-data key the input changed (every slot of a new record):
  // only they are filed anew in the engine's index once the copy is back.
  std::vector<DWORD> refile[kLines];
  for (DWORD i = 0; i < kLines; ++i) {
    LINE_STRUCTURE* open = provider.apLine[i];
    lines[i] = open != nullptr ? open : static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof *open));
    if (open == nullptr) InitLineStructure(lines[i], i);  // its connection list
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      if (open == nullptr || !SameCallKey(*open, prepared.lines[i], k)) refile[i].push_back(k);
    }
  }
  PHONE_STRUCTURE* phones[kStations] = {};
  for (DWORD i = 0; i < kStations; ++i) {
    if (kPhoneOpen[i]) phones[i] = Reopened(provider.apPhone[i]);
  }
  EXT_SERVICES_LINE* extLine = Reopened(provider.apExtServicesLine[0]);
  EXT_SERVICES_PHONE* extPhone = Reopened(provider.apExtServicesPhone[0]);

  RestoreTables(*prepared.tables);
  g_host = prepared.host;
  for (DWORD i = 0; i < kLines; ++i) {
    LINE_STRUCTURE* line = lines[i];
    CONNECTION_CLIST_t* list = line->CONNECTION_CLIST;
    while (!list->empty()) {
      delete list->back();
      list->pop_back();
    }
    *line = prepared.lines[i];
    line->CONNECTION_CLIST = list;
    PointIntoItself(line);
    provider.apLine[i] = line;
    g_host.lines[LineHandle(i)] = line;
    for (DWORD k : refile[i]) NoteCallKey(line, k);
  }
  for (DWORD i = 0; i < kStations; ++i) {
    if (!kPhoneOpen[i]) continue;
    *phones[i] = prepared.phones[i];
    provider.apPhone[i] = phones[i];
  }
  *extLine = prepared.extLine;
  *extPhone = prepared.extPhone;
  provider.apExtServicesLine[0] = extLine;
  provider.apExtServicesPhone[0] = extPhone;
  g_host.lines[kExtLine] = extLine;

  Configure(variant);
  ResetTapiRequestCompletions();
  ResetCrossRefMap();
  for (DWORD i = 0; i < kLines; ++i) RememberLineCrossRef(i, SwitchOfStation(i));
  ResetSwitchLinkState();
  SwitchLinks().abSwitchConnected[0] = 1;
  SwitchLinks().abSwitchConnected[1] = (variant & kVariantMultiNode) != 0 ? 1 : 0;
  SetInvokeIDCounter(kFirstOwnInvokeID);
  CallData()->bValidCallData = FALSE;
  g_restored = variant & kVariantBits;
}

struct Process {
  Process() {
    // A state root of the process's own, for the event log's file that every record is
    // written to: in memory where the machine has a file system there. It is removed when the
    // process ends.
    if (!zudazad::testing::UseFuzzStateRoot({"/dev/shm", zudazad::testing::FuzzTempFolder()},
                                            "fuzz-provider-receive")) {
      Finding("cannot make the state root");
    }
    platform::SetClock(&clock);
    SetTraceSwitch(false);
    SetStartupServices(&services);
    SetCstaInvokeSender(&AcceptSend);
    SetAsyncCompletionProc(&Completion);
    InstallLinkEngineOps();
    // The store's flags of the stations: station 0 keeps its caller and answers its group's
    // calls itself.
    pfnStoreStationFlag = [](DWORD nStn) -> DWORD {
      return nStn == 0 ? FLAG_KEEP_CALLER | FLAG_ACD_AUTO : 0;
    };
    SwitchLinkState& links = SwitchLinks();
    for (DWORD n = 0; n < MAX_SWITCHES; ++n) {
      links.apSwitchConnector[n] = links.aSwitchConnector[n].ReturnThis();
      links.ahSwitchConnected[n] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      provider.adwDeviceIDExtServicesLine[n] = DEVICEID_NONE;
      provider.adwDeviceIDExtServicesPhone[n] = DEVICEID_NONE;
    }
    for (DWORD i = 0; i < MAX_STATIONS; ++i) {
      provider.adwDeviceIDLine[i] = DEVICEID_NONE;
      provider.adwDeviceIDPhone[i] = DEVICEID_NONE;
      provider.adwSwitchID[i] = SWITCHID_UNKNOWN;
      provider.anStn[i] = MAX_STATIONS;
    }
  }
  LeapingClock clock;
  QuietServices services;
};

// The messages of one input, each handed to the link's receive event and followed by the checks;
// then the variant's prepared state is put back.
void RunInput(const std::uint8_t* data, std::size_t size) {
  platform::EventLogCapture records;
  platform::DebugOutputCapture output;
  const std::uint8_t variant = data[0];
  // The last input left its variant's prepared state behind; another variant's is put in place.
  if (g_restored != (variant & kVariantBits)) RestoreProvider(variant);
  const DWORD sw = (variant & kVariantSecondSwitch) != 0 ? 1 : 0;
  CKv3_ASN1Connector& connector = SwitchLinks().aSwitchConnector[sw];
  std::size_t at = 1;
  while (at + 2 <= size) {
    std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    // An exactly sized copy, so a read past the message shows.
    std::vector<BYTE> message(data + at, data + at + length);
    at += length;
    connector.OnReceive(S_OK, message.data(), static_cast<LONG>(message.size()));
    CheckRecords();
    CloseWhatWasClosed();
    NotePreparedSlots();
  }
  // What the input changed is undone before it ends, so that what it allocated is freed within
  // it: an input that ends holding more blocks than it began with makes libFuzzer look for a
  // leak, which scans the whole heap.
  RestoreProvider(variant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Process* process = new Process;  // lives as long as the engine's globals
  (void)process;
  if (size == 0) return 0;
  // The event records of one input are kept in memory only while it runs. The log file they
  // are also written to stays open across inputs (opening it again costs more than the input's
  // own records) and is emptied once it has grown (its name, in the state root of the process,
  // is taken once).
  static const std::string logFile = platform::EventLogFile("Revi_3de.TSP");
  struct stat st {};
  if (::stat(logFile.c_str(), &st) == 0 && st.st_size > (1 << 20)) {
    (void)::truncate(logFile.c_str(), 0);
  }
  RunInput(data, size);
  // Its debugger texts go too: a capture made while none is active empties what the last kept.
  { platform::DebugOutputCapture none; }
  return 0;
}
