#pragma once
// A stand-in for the telephony service, for tests and the demo run: it loads a service provider
// from the plug-in directory of the state root as the telephony service loads a .tsp file,
// drives it through its TSPI exports (enumeration, version negotiation, initialisation, lines
// and phones, shutdown, or any other export by name) and records every line event, phone event,
// device creation and asynchronous completion the provider reports, with the thread it came on.
//
// The provider's callbacks carry no context, so one host is live in a process at a time.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/modules.h"
#include "platform/tapi/tspi.h"

namespace zudazad::testing {

// One report of the provider, as the host received it.
struct TapiEvent {
  enum class Kind {
    kLine,         // through a line's event procedure (TSPI_lineOpen)
    kPhone,        // through a phone's event procedure (TSPI_phoneOpen)
    kLineCreate,   // through the line create procedure (TSPI_providerEnumDevices)
    kPhoneCreate,  // through the phone create procedure
    kCompletion,   // through the completion procedure (TSPI_providerInit)
  };
  Kind kind = Kind::kLine;
  HTAPILINE htLine = nullptr;
  HTAPICALL htCall = nullptr;
  HTAPIPHONE htPhone = nullptr;
  DWORD message = 0;
  DWORD_PTR param1 = 0;
  DWORD_PTR param2 = 0;
  DWORD_PTR param3 = 0;
  DRV_REQUESTID requestId = 0;  // completions
  LONG result = 0;              // completions
  std::thread::id thread;       // the thread the provider called on
  std::size_t sequence = 0;     // 0, 1, 2 ... in the order received

  // "LINE_CALLSTATE htLine=0x1 htCall=0x1001 p1=LINECALLSTATE_CONNECTED
  // p2=LINECONNECTEDMODE_ACTIVE p3=LINEMEDIAMODE_INTERACTIVEVOICE": each parameter by the names
  // of the TAPI constants its message gives it, the others in hex; a completion's result by
  // its LINEERR_ or PHONEERR_ name.
  std::string ToString() const;
};

class TapiHost {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  // Loads `module_name` from the plug-in directory. Check Loaded() (and LoadError()).
  explicit TapiHost(const std::string& module_name);
  ~TapiHost();  // frees the module (without a shutdown: call Shutdown first)
  TapiHost(const TapiHost&) = delete;
  TapiHost& operator=(const TapiHost&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  const std::string& LoadError() const { return load_error_; }

  // Any export by name, cast to its type; nullptr when the provider does not export it.
  template <typename Proc>
  Proc Export(const char* name) const {
    return module_ == nullptr ? nullptr : reinterpret_cast<Proc>(GetProcAddress(module_, name));
  }

  // ---- The telephony service's start-up order -----------------------------------------------
  // TSPI_providerEnumDevices with the host's create procedures; keeps the counts.
  LONG EnumDevices(DWORD permanent_provider_id = 1);
  DWORD NumLines() const { return num_lines_; }
  DWORD NumPhones() const { return num_phones_; }
  // TSPI_lineNegotiateTSPIVersion.
  LONG NegotiateTSPIVersion(DWORD device_id, DWORD low, DWORD high, DWORD* version);
  // TSPI_providerInit with the enumerated counts (or those given) and the completion procedure.
  LONG Init(DWORD tspi_version = TAPI_VERSION2_2, DWORD line_base = 0, DWORD phone_base = 0);
  LONG InitWithCounts(DWORD tspi_version, DWORD line_base, DWORD phone_base, DWORD num_lines,
                      DWORD num_phones);
  DWORD LineDeviceIDBase() const { return line_base_; }
  DWORD PhoneDeviceIDBase() const { return phone_base_; }
  // TSPI_providerUIIdentify: the UI module's name, or nullopt when the export fails.
  std::optional<std::u16string> UIIdentify();
  // TSPI_providerShutdown.
  LONG Shutdown(DWORD tspi_version = TAPI_VERSION2_2);
  // Answers every LINE_CREATE and PHONE_CREATE received so far and not yet answered, as the
  // telephony service does: gives each new device the next free device ID and tells the provider
  // through TSPI_providerCreateLineDevice / TSPI_providerCreatePhoneDevice. The IDs handed out.
  std::vector<DWORD> AnswerLineCreates();
  std::vector<DWORD> AnswerPhoneCreates();

  // ---- Lines and phones ----------------------------------------------------------------------
  // TSPI_lineOpen with a fresh TAPI line handle and the host's line event procedure.
  struct OpenedLine {
    LONG result = 0;
    HTAPILINE htLine = nullptr;
    HDRVLINE hdLine = nullptr;
  };
  OpenedLine OpenLine(DWORD device_id, DWORD tspi_version = TAPI_VERSION2_2);
  LONG CloseLine(HDRVLINE hd_line);
  struct OpenedPhone {
    LONG result = 0;
    HTAPIPHONE htPhone = nullptr;
    HDRVPHONE hdPhone = nullptr;
  };
  OpenedPhone OpenPhone(DWORD device_id, DWORD tspi_version = TAPI_VERSION2_2);
  LONG ClosePhone(HDRVPHONE hd_phone);
  // TSPI_phoneNegotiateTSPIVersion and TSPI_phoneSetStatusMessages.
  LONG NegotiatePhoneTSPIVersion(DWORD device_id, DWORD low, DWORD high, DWORD* version);
  LONG SetPhoneStatusMessages(HDRVPHONE hd_phone, DWORD phone_states, DWORD button_modes,
                              DWORD button_states);
  // A variable-size structure the provider filled: the export's result and the buffer of
  // `total` bytes that it was given (dwTotalSize set, the rest zero beforehand).
  struct Filled {
    LONG result = 0;
    std::vector<unsigned char> bytes;
    template <typename T>
    const T& As() const {
      return *reinterpret_cast<const T*>(bytes.data());
    }
  };
  // TSPI_phoneGetStatus, TSPI_phoneGetID and TSPI_phoneGetDevCaps into a buffer of `total`
  // bytes.
  Filled GetPhoneStatus(HDRVPHONE hd_phone, DWORD total);
  Filled GetPhoneID(HDRVPHONE hd_phone, const std::u16string& device_class, DWORD total);
  Filled GetPhoneDevCaps(DWORD device_id, DWORD total, DWORD tspi_version = TAPI_VERSION2_2);

  // TSPI_lineGetDevConfig into a buffer of `total` bytes, and TSPI_lineSetDevConfig with the
  // record given (null for none).
  Filled GetDevConfig(DWORD device_id, const std::u16string& device_class, DWORD total);
  LONG SetDevConfig(DWORD device_id, const void* config, DWORD size,
                    const std::u16string& device_class);

  // Hands data of the provider's UI module to the provider as the telephony service does with
  // what the UI's callback gives it: TSPI_providerGenericDialogData of the live host's provider.
  // UICallback is the callback a UI module is given.
  LONG HandOver(DWORD_PTR object_id, DWORD object_type, const void* params, DWORD size);
  static LONG UICallback(DWORD_PTR object_id, DWORD object_type, LPVOID params, DWORD size);

  // The installer's entry points of the provider (DllInstallServer, DllUninstallServer); the
  // provider list they change is the host's (provider_list.h).
  LONG InstallServer();
  LONG UninstallServer();

  // The device IDs the provider took away with LINE_REMOVE and PHONE_REMOVE, in order.
  std::vector<DWORD> RemovedLines() const;
  std::vector<DWORD> RemovedPhones() const;

  // Whether the host accepts a LINE_NEWCALL: it then writes a fresh TAPI call handle where the
  // provider's dwParam2 points; otherwise it leaves it untouched, as TAPI does when it refuses.
  void AcceptNewCalls(bool accept);

  // A request ID for an asynchronous export; the host hands out 1, 2, 3 ...
  DRV_REQUESTID NextRequestID();

  // ---- What the provider reported -------------------------------------------------------------
  // Called with every report as it is recorded, on the provider's thread, outside the host's
  // lock (so it may call the host). Set it before the provider can report.
  void SetObserver(std::function<void(const TapiEvent&)> observer);
  std::vector<TapiEvent> Events() const;
  std::size_t EventCount() const;
  void ClearEvents();
  // Waits until an event received at or after `from` (a sequence number) satisfies `match`;
  // the first such event, or nullopt after `timeout`.
  std::optional<TapiEvent> WaitFor(const std::function<bool(const TapiEvent&)>& match,
                                   std::chrono::milliseconds timeout = kDefaultWait,
                                   std::size_t from = 0) const;
  std::optional<TapiEvent> WaitForLineMessage(HTAPILINE line, DWORD message,
                                              std::chrono::milliseconds timeout = kDefaultWait,
                                              std::size_t from = 0) const;
  std::optional<TapiEvent> WaitForCompletion(
      DRV_REQUESTID request, std::chrono::milliseconds timeout = kDefaultWait) const;

 private:
  static void CALLBACK LineEvent(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1,
                                 DWORD_PTR p2, DWORD_PTR p3);
  static void CALLBACK PhoneEvent(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                                  DWORD_PTR p3);
  static void CALLBACK LineCreate(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1,
                                  DWORD_PTR p2, DWORD_PTR p3);
  static void CALLBACK PhoneCreate(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                                   DWORD_PTR p3);
  static void CALLBACK Completion(DRV_REQUESTID request, LONG result);
  void Record(TapiEvent event);

  HMODULE module_ = nullptr;
  std::string load_error_;
  DWORD permanent_provider_id_ = 1;
  DWORD num_lines_ = 0;
  DWORD num_phones_ = 0;
  DWORD line_base_ = 0;
  DWORD phone_base_ = 0;
  DWORD next_line_device_ = 0;
  DWORD next_phone_device_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<TapiEvent> events_;
  std::size_t answered_line_creates_ = 0;   // LINE_CREATE events already answered
  std::size_t answered_phone_creates_ = 0;  // PHONE_CREATE events already answered
  std::size_t next_sequence_ = 0;
  std::uintptr_t next_handle_ = 1;  // TAPI's line, phone and call handles
  DRV_REQUESTID next_request_ = 1;
  bool accept_new_calls_ = true;
  std::function<void(const TapiEvent&)> observer_;
};

// Installs the host's client library (built as "tapi32.dll") into the plug-in directory, where a
// provider loads it by that name; the path of the copy.
std::string InstallClientLibrary(const std::string& built_file);

// Copies a built provider module into the plug-in directory under `name` (for example
// "Revi_3de.tsp"), replacing an earlier copy without touching a file that is still mapped; the
// path of the copy.
std::string InstallProvider(const std::string& built_file, const std::string& name);

}  // namespace zudazad::testing
