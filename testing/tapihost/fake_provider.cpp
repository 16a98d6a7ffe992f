// A small service provider for the host's own tests: three lines and three phones, a new line
// and phone announced at initialisation, and lines whose events and completions come from
// threads of the provider's own, as a real provider's do.
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/tapi/tspi.h"

namespace {

// One opening of a line. The provider's list owns it, while its address serves as the HDRVLINE and
// is captured by worker threads, so it must stay in place until those threads have ended.
struct FakeLine {
  DWORD device = 0;
  HTAPILINE htLine = nullptr;
  LINEEVENT event = nullptr;
  HTAPICALL htCall = nullptr;  // where TAPI writes its handle of the line's one call
};

// The mutex guards the workers, the lines and the created_ values. The callbacks and the provider
// handle are stored without it by TSPI_providerEnumDevices and TSPI_providerInit, so both must
// have run before a worker needs them.
struct FakeProvider {
  std::mutex mutex;
  LINEEVENT line_create = nullptr;
  PHONEEVENT phone_create = nullptr;
  HPROVIDER provider = nullptr;
  ASYNC_COMPLETION completion = nullptr;
  std::vector<std::thread> workers;
  std::vector<std::unique_ptr<FakeLine>> lines;
  DWORD_PTR created_temp_line = 0;
  // Holds this value until the host assigns a device ID; 0 would not do, since it is a valid ID.
  DWORD created_line_device = 0xFFFFFFFF;
  DWORD_PTR created_temp_phone = 0;
  DWORD created_phone_device = 0xFFFFFFFF;
};

FakeProvider& Fake() {
  static FakeProvider provider;
  return provider;
}

// Counts the phones as well as the lines, so the device IDs that can be opened are 0 to 2.
constexpr DWORD kLines = 3;
// The host hands these back to the create functions below. They differ so that a line's ID cannot
// pass for a phone's.
constexpr DWORD_PTR kTemporaryLine = 77;
constexpr DWORD_PTR kTemporaryPhone = 78;

// Waits until the workers started so far have ended. It must not run on a worker, for instance
// from inside an event callback, as that thread would then join itself.
void JoinWorkers() {
  std::vector<std::thread> workers;
  {
    // The list is swapped out under the lock and joined without it: a worker whose callback leads
    // back into a function that takes the mutex could otherwise never finish.
    std::lock_guard lock(Fake().mutex);
    workers.swap(Fake().workers);
  }
  for (std::thread& worker : workers) worker.join();
}

// The work may begin before this returns. The thread object is kept even after its work is done,
// because destroying a thread that was not joined ends the program; JoinWorkers empties the list.
void RunOnWorker(std::function<void()> work) {
  std::lock_guard lock(Fake().mutex);
  Fake().workers.emplace_back(std::move(work));
}

}  // namespace

extern "C" {

LONG TSPI_providerEnumDevices(DWORD, LPDWORD lpdwNumLines, LPDWORD lpdwNumPhones,
                              HPROVIDER hProvider, LINEEVENT lpfnLineCreateProc,
                              PHONEEVENT lpfnPhoneCreateProc) {
  *lpdwNumLines = kLines;
  *lpdwNumPhones = kLines;
  // TSPI_providerInit announces its extra devices through these, so the enumeration has to come
  // first.
  Fake().provider = hProvider;
  Fake().line_create = lpfnLineCreateProc;
  Fake().phone_create = lpfnPhoneCreateProc;
  return 0;
}

LONG TSPI_lineNegotiateTSPIVersion(DWORD, DWORD dwLowVersion, DWORD dwHighVersion,
                                   LPDWORD lpdwTSPIVersion) {
  // The offered range must overlap 2.0 to 2.2, and the highest common version wins: 1.4 to 3.0
  // gives 2.2, 2.0 to 2.1 gives 2.1, and 3.0 to 3.1 is refused.
  if (dwLowVersion > TAPI_VERSION2_2 || dwHighVersion < TAPI_VERSION2_0) {
    return LINEERR_INCOMPATIBLEAPIVERSION;
  }
  *lpdwTSPIVersion = dwHighVersion < TAPI_VERSION2_2 ? dwHighVersion : TAPI_VERSION2_2;
  return 0;
}

LONG TSPI_providerInit(DWORD dwTSPIVersion, DWORD, DWORD, DWORD, DWORD_PTR dwNumLines,
                       DWORD_PTR dwNumPhones, ASYNC_COMPLETION lpfnCompletionProc, LPDWORD) {
  if (dwTSPIVersion < TAPI_VERSION2_0 || dwTSPIVersion > TAPI_VERSION2_2) {
    return LINEERR_INCOMPATIBLEAPIVERSION;
  }
  // The host must pass back the counts that the enumeration reported, three of each.
  if (dwNumLines != kLines || dwNumPhones != kLines) return LINEERR_OPERATIONFAILED;
  Fake().completion = lpfnCompletionProc;
  // One more line and phone, announced as a provider announces a device found later.
  Fake().line_create(nullptr, nullptr, LINE_CREATE, reinterpret_cast<DWORD_PTR>(Fake().provider),
                     kTemporaryLine, 0);
  // Both announcements are made without holding the mutex, since a host may answer from inside the
  // callback with a create function, which locks that same non-recursive mutex.
  Fake().phone_create(nullptr, PHONE_CREATE, reinterpret_cast<DWORD_PTR>(Fake().provider),
                      kTemporaryPhone, 0);
  return 0;
}

// Keeps the pair for FakeTsp_CreatedDevices; a further call replaces it, so just the latest one
// can be read.
LONG TSPI_providerCreateLineDevice(DWORD_PTR dwTempID, DWORD dwDeviceID) {
  std::lock_guard lock(Fake().mutex);
  Fake().created_temp_line = dwTempID;
  Fake().created_line_device = dwDeviceID;
  return 0;
}

LONG TSPI_providerCreatePhoneDevice(DWORD_PTR dwTempID, DWORD dwDeviceID) {
  std::lock_guard lock(Fake().mutex);
  Fake().created_temp_phone = dwTempID;
  Fake().created_phone_device = dwDeviceID;
  return 0;
}

LONG TSPI_providerUIIdentify(LPWSTR lpszUIDLLName) {
  const char16_t name[] = u"FakeUI.dll";
  // The array's size includes the closing zero, so 11 characters are written. No buffer size is
  // passed in, and the caller must provide enough room.
  for (std::size_t i = 0; i < sizeof name / sizeof name[0]; ++i) lpszUIDLLName[i] = name[i];
  return 0;
}

// Once the workers are joined, none of them can still send an event or completion into a host that
// is about to unload the provider.
LONG TSPI_providerShutdown(DWORD, DWORD) {
  JoinWorkers();
  return 0;
}

// Opening a line reports it in service from a thread of the provider.
LONG TSPI_lineOpen(DWORD dwDeviceID, HTAPILINE htLine, LPHDRVLINE lphdLine, DWORD,
                   LINEEVENT lpfnEventProc) {
  if (dwDeviceID >= kLines) return LINEERR_NODEVICE;
  auto line = std::make_unique<FakeLine>();
  line->device = dwDeviceID;
  line->htLine = htLine;
  line->event = lpfnEventProc;
  // Taken before the move empties the unique_ptr. It stays valid when the vector grows, because
  // that moves the owners and not the lines they own.
  FakeLine* raw = line.get();
  {
    std::lock_guard lock(Fake().mutex);
    Fake().lines.push_back(std::move(line));
  }
  *lphdLine = reinterpret_cast<HDRVLINE>(raw);
  // The driver handle is written before the thread starts, as the event can reach the host before
  // TSPI_lineOpen has returned.
  RunOnWorker([raw] {
    raw->event(raw->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, 0, 0);
  });
  return 0;
}

LONG TSPI_lineClose(HDRVLINE hdLine) {
  // Joining comes before the erase because workers use the FakeLine through a bare pointer. It
  // waits for the workers of all lines, not just this one's.
  JoinWorkers();
  std::lock_guard lock(Fake().mutex);
  for (auto it = Fake().lines.begin(); it != Fake().lines.end(); ++it) {
    // The handle is compared and not dereferenced, so an unknown one simply ends in the error
    // below.
    if (reinterpret_cast<HDRVLINE>(it->get()) == hdLine) {
      Fake().lines.erase(it);
      return 0;
    }
  }
  return LINEERR_INVALLINEHANDLE;
}

// A call arrives: LINE_NEWCALL, and when TAPI took the call, LINE_CALLSTATE (offering) and the
// completion of the request with 0; a refused call completes the request with a failure.
LONG TSPI_lineDevSpecific(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD, HDRVCALL, LPVOID,
                          DWORD) {
  FakeLine* line = reinterpret_cast<FakeLine*>(hdLine);
  RunOnWorker([line, dwRequestID] {
    // Cleared first, so that a handle left from an earlier call is not mistaken for the host's
    // acceptance of this one.
    line->htCall = nullptr;
    const auto slot = reinterpret_cast<DWORD_PTR>(&line->htCall);
    // The slot's address goes out twice: as the provider's own handle of the call and as the place
    // for TAPI's handle. The host must fill it before the callback returns, as it is read right
    // after.
    line->event(line->htLine, nullptr, LINE_NEWCALL, slot, slot, 0);
    if (line->htCall == nullptr) {
      Fake().completion(dwRequestID, LINEERR_OPERATIONFAILED);
      return;
    }
    line->event(line->htLine, line->htCall, LINE_CALLSTATE, LINECALLSTATE_OFFERING,
                LINEOFFERINGMODE_ACTIVE, 0);
    Fake().completion(dwRequestID, 0);
  });
  // Returning the request ID tells TAPI that the result follows through the completion callback,
  // which may even run before this return.
  return static_cast<LONG>(dwRequestID);
}

// The phone's handle is its device ID plus one, so device 0 gets 1 and not a null handle. No
// object stands behind it.
LONG TSPI_phoneOpen(DWORD dwDeviceID, HTAPIPHONE htPhone, LPHDRVPHONE lphdPhone, DWORD,
                    PHONEEVENT lpfnEventProc) {
  if (dwDeviceID >= kLines) return PHONEERR_OPERATIONFAILED;
  *lphdPhone = reinterpret_cast<HDRVPHONE>(static_cast<DWORD_PTR>(dwDeviceID + 1));
  // Unlike a line's event, this one arrives on the caller's own thread, before the open returns.
  lpfnEventProc(htPhone, PHONE_STATE, PHONESTATE_CONNECTED, 0, 0);
  return 0;
}

// Opening a phone allocates nothing, so there is nothing to release.
LONG TSPI_phoneClose(HDRVPHONE) { return 0; }

// What the provider was told by TSPI_providerCreateLineDevice / ...PhoneDevice.
void FakeTsp_CreatedDevices(DWORD_PTR* temp_line, DWORD* line_device, DWORD_PTR* temp_phone,
                            DWORD* phone_device) {
  // The four values are copied under one lock, so no pair is read half written.
  std::lock_guard lock(Fake().mutex);
  *temp_line = Fake().created_temp_line;
  *line_device = Fake().created_line_device;
  *temp_phone = Fake().created_temp_phone;
  *phone_device = Fake().created_phone_device;
}

}  // extern "C"
