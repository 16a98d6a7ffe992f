/*
 * Runs two worker threads, one with a message loop that creates and releases the switch
 * connectors, the other ticking once a second through a table of timers. An expired timer is
 * handed to TimeOut, which sends it to garbage collection, to link establishment or to the
 * supervision of one switch. Establishment requests each configured link that is down and arms the
 * timer that supervises it; when that timer runs out, the link is closed and marked as not
 * connected, so the next establishment round opens it again. The timer table is changed under the
 * engine lock, but expiries start without it because they may wait. Connection flags and events in
 * SwitchLinks() tie the parts together: the flag says whether to request a link, the event ends
 * the wait for it.
 */
#include "TSP/Revi_3de/engine/engine_threads.h"

#include <mutex>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/event_log.h"
#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/oleauto.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

constexpr DWORD kTickMs = 1000;
constexpr DWORD kV24AckTimeout = 4000;
// Time between the logoff or abort and the closing of the connection in SupervisionTimeOut.
constexpr DWORD kCloseGraceMs = 300;

template <class... Args>
void TraceF(const char* format, Args... args) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, args...);
  DebugTrace(text);
}

void Event(WORD type, WORD category, DWORD id, const char* text) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, 0, nullptr);
}

// The switch number goes along as the event's binary data, so entries with the same text can still
// be told apart by switch.
void SwitchEvent(WORD type, WORD category, DWORD id, const char* text, DWORD dwSwitchID) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, sizeof dwSwitchID,
                 &dwSwitchID);
}

void CoInitFailed(const char* where, HRESULT hr) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "%hs, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED and returned: %lxH",
              where, static_cast<DWORD>(hr));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_COM, 1011, text, sizeof hr,
                 &hr);
}

// A call on a link object: event 1010 without the object, 1016 when it fails; TRUE when it ran.
template <class Call>
bool OnLink(IAsn1Connection* link, DWORD dwSwitchID, const char* what, Call call) {
  if (link == nullptr) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1010, what, dwSwitchID);
    return false;
  }
  // A failure is logged here and returned as false; the caller decides what it means. The steps of
  // RequestLink stop at it, while the closing calls ignore it and carry on.
  if (FAILED(call(link))) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1016, what, dwSwitchID);
    return false;
  }
  return true;
}

// Supervision is on when either value is set. With both at 0 no supervision timer is armed for a
// new link.
bool CheckTimedOut() {
  return dadi32Config.dwCheckInterval != 0 || dadi32Config.dwCheckTimeOut != 0;
}

DWORD SupervisionMs() {
  // Both settings are in seconds: an interval of 30 and a timeout of 10 give 40000 ms, which
  // SetThreadTimer stores as 40 ticks.
  return (dadi32Config.dwCheckInterval + dadi32Config.dwCheckTimeOut) * 1000;
}

// The garbage timer is started once, by the first link that comes up.
void StartGarbageTimerOnce() {
  if (dadi32Config.dwGarbage == 0) return;
  // The lock makes the test and the setting of the flag one step, so two links coming up at once
  // cannot both start the timer and restart its count.
  EngineLock lock;
  EngineThreads& t = Threads();
  if (t.bGarbageTimerStarted) return;
  t.bGarbageTimerStarted = true;
  SetThreadTimer(TIMERMSG_GARBAGE, dadi32Config.dwGarbage * 1000);
}

// Also serves a half-built thread record, as null handles are skipped. Clearing hThread afterwards
// makes a second ReleaseThread return at once.
void CloseThread(ENGINE_THREAD& thread) {
  if (thread.hStartEvent) CloseHandle(thread.hStartEvent);
  if (thread.hStopEvent) CloseHandle(thread.hStopEvent);
  if (thread.hThread) CloseHandle(thread.hThread);
  thread.hStartEvent = thread.hStopEvent = thread.hThread = nullptr;
  thread.dwThreadID = 0;
  thread.bRunning = 0;
}

// Ends one of the threads: a thread that does not end in time is reported and left to end on
// its own (it cannot be ended from outside); its handles then stay open for it.
void ReleaseThread(ENGINE_THREAD& thread, DWORD timeoutMs, const char* name, WORD category) {
  if (thread.hThread == nullptr) return;
  // The stop event is manual reset and stays signalled, so a thread that is busy now still finds
  // it at its next wait.
  SetEvent(thread.hStopEvent);
  const DWORD result = WaitForSingleObject(thread.hThread, timeoutMs);
  if (result == WAIT_TIMEOUT) {
    TraceF("\n\nRevi_3de.TSP: %hs, WAIT_TIMEOUT\n\n", name);
    Event(EVENTLOG_WARNING_TYPE, category, 2006, name);
    return;
  }
  // A failed wait does not tell whether the thread has ended, so it gets another second, with
  // messages still handled, before its handles are closed.
  if (result == WAIT_FAILED) {
    TraceF("\n\nRevi_3de.TSP: %hs, WAIT_FAILED, error: %lu\n\n", name, GetLastError());
    PumpMessagesFor(1000);
  }
  CloseThread(thread);
}

void GarbageTimeOut() {
  DeleteThreadTimer(TIMERMSG_GARBAGE);
  if (EngineOps().garbageCollection) EngineOps().garbageCollection();
  // A garbage interval of 0 switches the collection off; it never runs every second by itself.
  if (dadi32Config.dwGarbage != 0) SetThreadTimer(TIMERMSG_GARBAGE, dadi32Config.dwGarbage * 1000);
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "TimeOut, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED and returned: %lxH",
                static_cast<DWORD>(hr));
    Event(EVENTLOG_ERROR_TYPE, CAT_COM, 1011, text);
    return;
  }
  // The highest queue level is read before it is reset, so each trace shows the peak since the
  // previous reset and not since the start. RequestLink resets it too when a link is requested.
  const DWORD count = ConfiguredSwitchCount();
  for (DWORD n = 0; n < count; ++n) {
    const int level = ASN1Connector_GetQueueCurrentStatus(n);
    const int mark = ASN1Connector_GetQueueHighWaterMark(n);
    ASN1Connector_ResetQueueHighWaterMark(n);
    TraceF(
        "\n\nRevi_3de.TSP: ASN1Connector, HighWaterMark, dwSwitchID = %08lxH (%ld), "
        "GetQueueCurrentStatus = %08lxH (%ld), GetQueueHighWaterMark = %08lxH (%ld) resetting it "
        "to 0\n\n",
        n, n, static_cast<DWORD>(level), static_cast<DWORD>(level), static_cast<DWORD>(mark),
        static_cast<DWORD>(mark));
  }
  CoUninitialize();
}

void EstablishTimeOut() {
  // The timer is armed again only at the end, so the interval counts from the end of one round to
  // the start of the next, and a slow round cannot overlap with another.
  DeleteThreadTimer(TIMERMSG_ESTABLISH);
  if (EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    {
      // In this mode a link request does not wait for its connection, so the round can run under
      // the lock. Between links and monitoring the lock is given up for a moment, which lets
      // threads blocked on it get in before monitoring is set up again.
      EngineLock lock;
      Reestablish_All_CSTA_Links();
      { EngineLockReleased pause; }
      Reestablish_All_Monitoring();
    }
    StartGarbageTimerOnce();
  } else {
    // No lock is taken here: in these modes Establish_CSTA_Link may block for the whole establish
    // timeout per switch, and holding the lock would stall the other users of the engine tables.
    Reestablish_All_CSTA_Links();
  }
  SetThreadTimer(TIMERMSG_ESTABLISH, dadi32Config.dwEstablishCSTA * 1000);
}

void SupervisionTimeOut(DWORD n) {
  // With dwSystem 3 or 5, switch n is entry n of node_id and must lie below dwNumNodes. With other
  // values only switch 0 exists.
  const bool multiNode = dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5;
  if (multiNode && n >= dadi32Config.dwNumNodes) {
    TraceF(
        "\n\nRevi_3de.TSP: ERROR, TimeOut, dwSwitchID not found, dwSwitchID >= "
        "dadi32Config.dwNumNodes, dwSwitchID = %08lxH (%ld) \n\n",
        n, n);
    Event(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, "in TimeOut, dwSwitchID >= dadi32Config.dwNumNodes");
    return;
  }
  if (!multiNode && n != 0) {
    TraceF(
        "\n\nRevi_3de.TSP: ERROR, TimeOut, dwSwitchID not found, dwSwitchID != 0, dwSwitchID = "
        "%08lxH (%ld) \n\n",
        n, n);
    Event(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, "in TimeOut, dwSwitchID != 0");
    return;
  }
  SwitchLinkState& links = SwitchLinks();
  DeleteThreadTimer(TIMERMSG_HEARTBEAT + n);
  DebugTrace("\n\nRevi_3de.TSP: Heartbeat TIMEOUT expired\n\n");
  // The flag is set once a failed re-establishment has been logged and cleared on success, so an
  // outage already reported is not logged again here.
  if (links.abLinkFailureReported[n] == 0) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_CSTA, 1001, "", n);
  }
  // Marked before the logoff and the close, so that whatever handles the disconnect already finds
  // the link given up.
  links.abSwitchLinkLost[n] = 1;
  IAsn1Connection* link = links.aSwitchConnector[n].Link();
  // Only a connected link is logged off. Phase 3 sends an abort message, phase 2 asks the link
  // object to log off.
  if (links.abSwitchConnected[n] != 0) {
    if (IsPhase3()) {
      C3_Send_CSTA_ABRT_apdu(n);
    } else {
      OnLink(link, n, "TimeOut, ReqPhase2Logoff",
             [](IAsn1Connection* l) { return l->ReqPhase2Logoff(ASN1_REQID_PHASE2LOGOFF_TIMEOUT); });
    }
  }
  // Flag and event must be cleared together. With the flag left set, Establish_CSTA_Link would
  // return TRUE without a request; with the event left signalled, its wait would end before the
  // new link is up.
  links.abSwitchConnected[n] = 0;
  ResetEvent(links.ahSwitchConnected[n]);
  // Gives the logoff time to go out before the connection is closed under it. Messages for this
  // thread are handled meanwhile.
  PumpMessagesFor(kCloseGraceMs);
  OnLink(link, n, "TimeOut, CloseConnection",
         [](IAsn1Connection* l) { return l->CloseConnection(); });
  links.adwHeartbeatRef[n] = 0xFFFFFFFF;
  SwitchDevicesLost(n);
}

// The most significant byte comes first: 0x01020304 gives the parts 1, 2, 3 and 4 in that order.
std::string DottedAddress(DWORD address) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "%d.%d.%d.%d", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
              (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

// Steps 4 to 6 of opening a link: properties and the connection request.
bool RequestLink(DWORD n, IAsn1Connection* link) {
  SwitchLinkState& links = SwitchLinks();
  if (!OnLink(link, n, "Establish_CSTA_Link, put_OutputQueueSize",
              [](IAsn1Connection* l) { return l->put_OutputQueueSize(-1); })) {
    return false;
  }
  ASN1Connector_ResetQueueHighWaterMark(n);
  // A new attempt starts without the lost mark. Mode 2 sets it again just below because it closes
  // the link first, and Establish_CSTA_Link clears it when the link is found connected.
  links.abSwitchLinkLost[n] = 0;
  const bool mode2 = EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE;
  if (mode2) {
    // A link still half open is closed before it is requested anew; its disconnect is expected.
    links.abSwitchLinkLost[n] = 1;
    OnLink(link, n, "Establish_CSTA_Link, CloseConnection",
           [](IAsn1Connection* l) { return l->CloseConnection(); });
  }
  const LONG interval = static_cast<LONG>(dadi32Config.dwTransmissionInterval);
  const SHORT phase = IsPhase3() ? 3 : 2;
  if (!OnLink(link, n, "Establish_CSTA_Link, put_TransmissionInterval",
              [&](IAsn1Connection* l) { return l->put_TransmissionInterval(interval); })) {
    return false;
  }
  const LinkType type = CurrentLinkType();
  // The acknowledge timeout applies to the serial link type alone; the && skips the call for the
  // others, so they do not fail on it.
  if (type == LinkType::kV24 &&
      !OnLink(link, n, "Establish_CSTA_Link, put_V24AckTimeout",
              [](IAsn1Connection* l) { return l->put_V24AckTimeout(kV24AckTimeout); })) {
    return false;
  }
  if (!OnLink(link, n, "Establish_CSTA_Link, put_CstaPhase",
              [&](IAsn1Connection* l) { return l->put_CstaPhase(phase); })) {
    return false;
  }
  if (type == LinkType::kV24) {
    char port[8];
    wsprintf_PS(port, "COM%lu", dadi32Config.dwPort);
    // The string belongs to this function and is freed after the request whether that succeeded or
    // not. The result is therefore kept in ok instead of being returned directly. The other link
    // types below follow the same pattern.
    BSTR name = platform::AnsiToBstr(port);
    const LONG baud = static_cast<LONG>(dadi32Config.dwBaudRate);
    const bool ok = OnLink(link, n, "Establish_CSTA_Link, ReqV24Connection",
                           [&](IAsn1Connection* l) { return l->ReqV24Connection(name, baud); });
    SysFreeString(name);
    return ok;
  }
  if (type == LinkType::kIsdnS0) {
    // The configuration arrays may be filled to the last byte without a terminator, so strnlen
    // limits the length to the array size.
    BSTR dll = platform::AnsiToBstr(
        std::string(dadi32Config.szCapiDll, strnlen(dadi32Config.szCapiDll, sizeof dadi32Config.szCapiDll)));
    bool ok = OnLink(link, n, "Establish_CSTA_Link, put_CapiDllName",
                     [&](IAsn1Connection* l) { return l->put_CapiDllName(dll); });
    SysFreeString(dll);
    if (!ok) return false;
    BSTR number = platform::AnsiToBstr(std::string(
        dadi32Config.szUSBSaddr, strnlen(dadi32Config.szUSBSaddr, sizeof dadi32Config.szUSBSaddr)));
    const SHORT controller = static_cast<SHORT>(dadi32Config.dwCAPIcontroller);
    ok = OnLink(link, n, "Establish_CSTA_Link, ReqS0Connection",
                [&](IAsn1Connection* l) { return l->ReqS0Connection(controller, number); });
    SysFreeString(number);
    return ok;
  }
  // Link types other than V24 and ISDN S0 end up here as TCP. The address and port come from the
  // switch's own node entry or, on a single system, from the common fields.
  const bool multiNode = dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5;
  const DWORD address = multiNode ? dadi32Config.node_id[n].dwIPAddress : dadi32Config.dwIPaddress00;
  const LONG port = static_cast<LONG>(multiNode ? dadi32Config.node_id[n].dwIPPort
                                                : dadi32Config.dwIPport00);
  BSTR host = platform::AnsiToBstr(DottedAddress(address));
  const bool ok = OnLink(link, n, "Establish_CSTA_Link, ReqTcpConnection",
                         [&](IAsn1Connection* l) { return l->ReqTcpConnection(port, host); });
  SysFreeString(host);
  return ok;
}

}  // namespace

EngineThreads& Threads() {
  // Allocated on first use and not destroyed at exit, so a thread that outlives its release
  // timeout can still reach its record.
  static EngineThreads* const threads = new EngineThreads;
  return *threads;
}

DWORD EstablishMode() {
  const DWORD mode = dadi32Config.dwEstablishCSTAMode;
  if (mode == ESTABLISHCSTAMODE_LINEERR_RESOURCEUNAVAIL ||
      mode == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    return mode;
  }
  return ESTABLISHCSTAMODE_WAITFORSINGLEOBJECT;
}

// ---- the dispatch thread ----

BOOL CreateDispatchThread() {
  ENGINE_THREAD& t = Threads().dispatch;
  // Both events must exist before the thread starts, as it signals one and waits on the other. A
  // TRUE result means only that the thread was created; hStartEvent tells when its connectors are
  // ready.
  t.hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  t.hStartEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (t.hStopEvent == nullptr || t.hStartEvent == nullptr) {
    CloseThread(t);
    return FALSE;
  }
  t.hThread = CreateThread(nullptr, 0, DispatchThreadProc, nullptr, 0, &t.dwThreadID);
  if (t.hThread == nullptr) {
    CloseThread(t);
    return FALSE;
  }
  SetThreadPriority(t.hThread, THREAD_PRIORITY_ABOVE_NORMAL);
  return TRUE;
}

// Returns 1 when COM and 2 when a connector cannot be set up. In both cases the start event stays
// unsignalled, and only the end of the thread shows the failure.
DWORD DispatchThreadProc(LPVOID) {
  ENGINE_THREAD& t = Threads().dispatch;
  t.bRunning = 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    Event(EVENTLOG_ERROR_TYPE, CAT_COM, 1011,
          "DispatchThreadProc, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED");
    return 1;
  }
  MSG msg;
  // The peek removes nothing; it makes the system create this thread's message queue, so that
  // messages posted from now on are not lost.
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  SwitchLinkState& links = SwitchLinks();
  for (DWORD i = 0; i < kMaxSwitches; ++i) {
    links.apSwitchConnector[i] = links.aSwitchConnector[i].ReturnThis();
    if (!links.aSwitchConnector[i].Create()) {
      Event(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1004, "");
      // Connector i failed, so only those before it are undone: a failure at 3 releases 0, 1 and
      // 2.
      for (DWORD k = 0; k < i; ++k) links.aSwitchConnector[k].ReleaseConnection();
      CoUninitialize();
      return 2;
    }
  }
  // The first pointer in a COM object leads to its function table, which lies inside the module
  // that implements it. Looking up that address yields the module's load address.
  const auto module = reinterpret_cast<ULONG_PTR>(
      platform::ModuleFromAddress(*reinterpret_cast<void**>(links.aSwitchConnector[0].Link())));
  TraceF("\n\nRevi_3de.TSP: ASN1.dll: %08lxH\n\n", static_cast<DWORD>(module));
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "ASN1.dll: %08lxH", static_cast<DWORD>(module));
  Event(EVENTLOG_INFORMATION_TYPE, CAT_LOAD_ADDRESS, MSG_LOAD_ADDRESS, text);
  SetEvent(t.hStartEvent);
  // The loop sleeps until a message or the stop comes, then handles one message at a time.
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &t.hStopEvent, FALSE, INFINITE, QS_ALLINPUT);
    // With one handle, WAIT_OBJECT_0 means the stop event; waiting input is reported as
    // WAIT_OBJECT_0 + 1.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // The connectors are released on the thread that created them, and before COM is closed for it.
  for (DWORD i = 0; i < kMaxSwitches; ++i) links.aSwitchConnector[i].ReleaseConnection();
  CoUninitialize();
  return 0;
}

void ReleaseDispatchThread() {
  ReleaseThread(Threads().dispatch, dadi32Config.dwReleaseDispatchThreadTimeOut,
                "ReleaseDispatchThread", CAT_ASN1);
}

// ---- the timer thread ----

BOOL CreateTimerThread() {
  EngineThreads& threads = Threads();
  ENGINE_THREAD& t = threads.timer;
  t.hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  t.hStartEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (t.hStopEvent == nullptr || t.hStartEvent == nullptr) {
    CloseThread(t);
    return FALSE;
  }
  {
    // The table is emptied before the thread starts, so timers of an earlier run cannot fire. A
    // timer armed before this call is lost, so arming has to come after it.
    EngineLock lock;
    for (THREAD_TIMER& timer : threads.timers) timer = THREAD_TIMER{};
  }
  t.hThread = CreateThread(nullptr, 0, TimerThreadProc, nullptr, 0, &t.dwThreadID);
  if (t.hThread == nullptr) {
    CloseThread(t);
    return FALSE;
  }
  return TRUE;
}

DWORD TimerThreadProc(LPVOID) {
  EngineThreads& threads = Threads();
  ENGINE_THREAD& t = threads.timer;
  t.bRunning = 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    Event(EVENTLOG_ERROR_TYPE, CAT_COM, 1011,
          "TimerThreadProc, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED");
    return 1;
  }
  SetEvent(t.hStartEvent);
  // Ticks keep to a schedule of whole seconds from the start, so that the time an expiry takes
  // does not push the following ticks back.
  std::uint64_t next = platform::NowMs() + kTickMs;
  for (;;) {
    const std::uint64_t now = platform::NowMs();
    // Example with next = 5000: at 5300 the wait is 0, the late tick runs and next becomes 6000,
    // which keeps the schedule. At 6500 the delay exceeds one tick, so next becomes 6500 and the
    // missed ticks are dropped instead of being run in a burst.
    if (now > next + kTickMs) next = now;  // far behind (the machine slept): start again
    const DWORD wait = next > now ? static_cast<DWORD>(next - now) : 0;
    const DWORD result = WaitForSingleObject(t.hStopEvent, wait);
    // A timeout is the normal tick. The stop event, or a wait that fails, ends the thread.
    if (result != WAIT_TIMEOUT) break;
    next += kTickMs;
    // Expiries run inside this call, so one that waits for a link holds up the other timers. The
    // tick is counted only once they have finished.
    CountDownThreadTimers();
    ++threads.dwTimerTicks;
  }
  CoUninitialize();
  return 0;
}

void ReleaseTimerThread() {
  ReleaseThread(Threads().timer, dadi32Config.dwReleaseTimerThreadTimeOut, "ReleaseTimerThread",
                CAT_TIMER);
}

BOOL SetThreadTimer(DWORD index, DWORD milliseconds) {
  if (index < 1 || index > kThreadTimerCount) return FALSE;
  EngineLock lock;
  // Replaces a count already running. Milliseconds are cut to whole seconds: 2500 becomes 2, and
  // anything below 1000 becomes 0, which expires at the next tick. The stored index is what marks
  // the slot as armed.
  Threads().timers[index] = THREAD_TIMER{index, static_cast<LONG>(milliseconds / 1000)};
  return TRUE;
}

// Clearing a timer that is not armed does no harm. An expiry that has already begun is not
// stopped, because its slot was cleared and the lock given up before it started.
BOOL DeleteThreadTimer(DWORD index) {
  if (index < 1 || index > kThreadTimerCount) return FALSE;
  EngineLock lock;
  Threads().timers[index] = THREAD_TIMER{};
  return TRUE;
}

LONG ThreadTimerSeconds(DWORD index) {
  if (index < 1 || index > kThreadTimerCount) return -1;
  EngineLock lock;
  const THREAD_TIMER& timer = Threads().timers[index];
  return timer.dwIndex == 0 ? -1 : timer.lSeconds;
}

void CountDownThreadTimers() {
  std::unique_lock<CRITICAL_SECTION> lock(CRITICALSECTIONFORALLTSPIAPI);
  EngineThreads& threads = Threads();
  for (DWORD i = 1; i <= kThreadTimerCount; ++i) {
    THREAD_TIMER& timer = threads.timers[i];
    if (timer.dwIndex == 0) continue;
    // The count drops first and is tested afterwards: 2 becomes 1 and waits, then 0 and expires. A
    // timer set to 0 drops to -1 and expires at the same tick as one set to 1.
    if (--timer.lSeconds > 0) continue;
    // The slot is cleared before the expiry runs, so a timer that TimeOut arms again is kept.
    // Clearing it afterwards would wipe the new count.
    timer = THREAD_TIMER{};
    // Other threads may change the table while the lock is open, so each slot is looked at afresh
    // after it is taken back. A timer with a higher index armed by this expiry is already counted
    // down in the same pass.
    lock.unlock();
    TimeOut(i);
    lock.lock();
  }
}

void TimeOut(DWORD index) {
  if (index == TIMERMSG_GARBAGE) return GarbageTimeOut();
  if (index == TIMERMSG_ESTABLISH) return EstablishTimeOut();
  // These indexes have no action and are passed over without an error event.
  if (index >= 3 && index <= 6) return;
  // Timer index minus 7 is the switch number: timer 9 belongs to switch 2, and the range 7 to 70
  // covers switches 0 to 63.
  if (index >= TIMERMSG_HEARTBEAT && index <= kThreadTimerCount) {
    return SupervisionTimeOut(index - TIMERMSG_HEARTBEAT);
  }
  DebugTrace("\n\nRevi_3de.TSP: ERROR, TimeOut, dwSwitchID not found, out of range) \n\n");
  Event(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, "in TimeOut, out of range");
}

// ---- opening the links ----

BOOL Establish_CSTA_Link(DWORD dwSwitchID) {
  if (dwSwitchID >= kMaxSwitches) return FALSE;
  SwitchLinkState& links = SwitchLinks();
  const DWORD n = dwSwitchID;
  if (links.abSwitchConnected[n] != 0) return TRUE;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    CoInitFailed("Establish_CSTA_Link", hr);
    return FALSE;
  }
  // Balances the successful CoInitializeEx on every return below. It is declared after the check
  // because a failed initialisation must not be undone.
  struct Uninit {
    ~Uninit() { CoUninitialize(); }
  } uninit;
  IAsn1Connection* link = links.aSwitchConnector[n].Link();
  if (!RequestLink(n, link)) return FALSE;
  if (EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    // Mode 2 does not wait. Unless the link is already up when the request returns, the result is
    // FALSE, and a later round skips the switch once its connected flag is set.
    if (links.abSwitchConnected[n] != 0) {
      links.abSwitchLinkLost[n] = 0;
      return TRUE;
    }
    TraceF(
        "\n\nRevi_3de.TSP: Establish_CSTA_Link, CSTA-Link could not be established, "
        "ESTABLISHCSTAMODE_LINE_LINEDEVSTATE, dwSwitchID: %08lxH (%ld) \n\n",
        n, n);
    return FALSE;
  }
  // Blocks the caller for up to dwEstablishCSTATimeOut seconds, until the switch's connected event
  // is signalled.
  const DWORD result =
      WaitForSingleObject(links.ahSwitchConnected[n], dadi32Config.dwEstablishCSTATimeOut * 1000);
  if (result == WAIT_OBJECT_0) {
    if (CheckTimedOut()) {
      // Only phase 3 starts a heartbeat, but the supervision timer is armed for both phases.
      if (IsPhase3()) StartHeartbeat(n);
      SetThreadTimer(TIMERMSG_HEARTBEAT + n, SupervisionMs());
    }
    StartGarbageTimerOnce();
    return TRUE;
  }
  const bool timedOut = result == WAIT_TIMEOUT;
  TraceF("\n\nRevi_3de.TSP: Establish_CSTA_Link, %hs, dwSwitchID: %08lxH (%ld) \n\n",
         timedOut ? "WAIT_TIMEOUT" : "WAIT_FAILED", n, n);
  if (links.abLinkFailureReported[n] == 0) {
    SwitchEvent(EVENTLOG_WARNING_TYPE, CAT_ASN1, timedOut ? 2006 : 2008, "Establish_CSTA_Link", n);
  }
  // Drops the unfinished request, so the next attempt does not start on a half-open link.
  OnLink(link, n, "Establish_CSTA_Link, CloseConnection",
         [](IAsn1Connection* l) { return l->CloseConnection(); });
  return FALSE;
}

void Reestablish_All_CSTA_Links() {
  SwitchLinkState& links = SwitchLinks();
  const DWORD count = ConfiguredSwitchCount();
  const bool mode2 = EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE;
  for (DWORD n = 0; n < count; ++n) {
    // Links that are up are left alone, and a failure does not end the loop, so one dead switch
    // does not keep the others from being opened.
    if (links.abSwitchConnected[n] != 0) continue;
    if (Establish_CSTA_Link(n)) {
      links.abLinkFailureReported[n] = 0;
      continue;
    }
    TraceF(
        "\n\nRevi_3de.TSP: Reestablish_All_CSTA_Links, CSTA-Link could not be established, "
        "dwSwitchID: %08lxH (%ld) \n\n",
        n, n);
    // Mode 2 logs each failed round. The other modes log the first failure only and stay quiet
    // until a success clears the flag.
    if (mode2) {
      SwitchEvent(EVENTLOG_WARNING_TYPE, CAT_CSTA, 2004, "", n);
    } else if (links.abLinkFailureReported[n] == 0) {
      SwitchEvent(EVENTLOG_WARNING_TYPE, CAT_CSTA, 2004, "", n);
      links.abLinkFailureReported[n] = 1;
    }
  }
}

void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 gives 0x200, which is 512 ms.
    const DWORD passed = GetTickCount() - start;
    if (passed >= milliseconds) return;
    // Without handles, WAIT_OBJECT_0 means that a message has arrived. A timeout or an error ends
    // the pumping. After each batch of messages only the remaining time is waited for.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - passed, QS_ALLINPUT) !=
        WAIT_OBJECT_0) {
      return;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

}  // namespace revi3de
