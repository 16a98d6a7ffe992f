/*
 * Drives a service provider through its exported functions and turns its callbacks into a log that
 * can be searched and waited on. Each outgoing call looks its export up by name first and copes
 * with a missing one without calling. Reports come back through static callbacks, on whatever
 * thread the provider uses; they find the host through g_host, build a TapiEvent and pass it to
 * Record, which numbers it, stores it and wakes WaitFor. One mutex guards the log, handles and
 * request IDs, and is released before the provider is called, since the provider may report from
 * inside that call. EnumDevices comes before Init, which passes its counts on.
 */
#include "testing/tapihost/tapi_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/state_root.h"
#include "platform/tapi/tapi_names.h"
#include "testing/support/plugin_install.h"

namespace zudazad::testing {
namespace {

// Claimed by the constructor and cleared by the destructor. The callbacks read it on the
// provider's threads, hence the atomic; a report that finds it null is dropped.
std::atomic<TapiHost*> g_host{nullptr};

std::string Hex(DWORD_PTR value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Handle(const void* handle) { return Hex(reinterpret_cast<DWORD_PTR>(handle)); }

// A report of one of the provider's event procedures with its message and parameters.
TapiEvent Report(TapiEvent::Kind kind, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
  // The caller fills in the handles that its callback received; Record adds the thread and the
  // sequence number.
  TapiEvent event;
  event.kind = kind;
  event.message = message;
  event.param1 = p1;
  event.param2 = p2;
  event.param3 = p3;
  return event;
}

// The parameters of a message by the names of their constants, where TAPI gives them names;
// the rest in hex.
struct NamedParams {
  std::string p1, p2, p3;
};

// Only line and phone events get names. Device creations and removals match neither branch, so
// their parameters stay in hex.
NamedParams NameParams(TapiEvent::Kind kind, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                       DWORD_PTR p3) {
  using platform::tapi::ConstantGroup;
  using platform::tapi::FlagNames;
  // FlagNames takes 32 bits. A wider value is shown whole in hex, because cutting it down could
  // give the names of flags that were not sent.
  const auto flags = [](ConstantGroup group, DWORD_PTR value) {
    return value > 0xFFFFFFFFu ? Hex(value) : FlagNames(group, static_cast<DWORD>(value));
  };
  // Everything starts as hex and a case replaces only what it can name, so an unknown message
  // still prints all three values.
  NamedParams named{Hex(p1), Hex(p2), Hex(p3)};
  if (kind == TapiEvent::Kind::kLine) {
    switch (message) {
      case LINE_CALLSTATE: {
        named.p1 = flags(ConstantGroup::kLineCallState, p1);
        // The second parameter's meaning follows the state.
        std::optional<ConstantGroup> mode;
        // Compares the whole value, so a state outside these cases leaves mode empty and the
        // second parameter in hex.
        switch (p1) {
          case LINECALLSTATE_CONNECTED:
            mode = ConstantGroup::kLineConnectedMode;
            break;
          case LINECALLSTATE_DISCONNECTED:
            mode = ConstantGroup::kLineDisconnectMode;
            break;
          case LINECALLSTATE_DIALTONE:
            mode = ConstantGroup::kLineDialToneMode;
            break;
          case LINECALLSTATE_BUSY:
            mode = ConstantGroup::kLineBusyMode;
            break;
          case LINECALLSTATE_OFFERING:
            mode = ConstantGroup::kLineOfferingMode;
            break;
          case LINECALLSTATE_SPECIALINFO:
            mode = ConstantGroup::kLineSpecialInfo;
            break;
          default:
            break;
        }
        // Zero means that no mode was given and stays "0x0".
        if (mode && p2 != 0) named.p2 = flags(*mode, p2);
        named.p3 = flags(ConstantGroup::kLineMediaMode, p3);
        break;
      }
      case LINE_LINEDEVSTATE:
        named.p1 = flags(ConstantGroup::kLineDevState, p1);
        break;
      case LINE_ADDRESSSTATE:
        named.p2 = flags(ConstantGroup::kLineAddressState, p2);
        break;
      case LINE_CALLINFO:
        named.p1 = flags(ConstantGroup::kLineCallInfoState, p1);
        break;
      case LINE_MONITORMEDIA:
        named.p1 = flags(ConstantGroup::kLineMediaMode, p1);
        break;
      default:
        break;
    }
  } else if (kind == TapiEvent::Kind::kPhone) {
    switch (message) {
      case PHONE_STATE:
        named.p1 = flags(ConstantGroup::kPhoneState, p1);
        // The second parameter is a hook switch mode only for these three states. The test is for
        // equality, so a value with several state bits set keeps it in hex.
        if (p1 == PHONESTATE_HANDSETHOOKSWITCH || p1 == PHONESTATE_SPEAKERHOOKSWITCH ||
            p1 == PHONESTATE_HEADSETHOOKSWITCH) {
          named.p2 = flags(ConstantGroup::kPhoneHookSwitchMode, p2);
        }
        break;
      case PHONE_BUTTON:
        named.p2 = flags(ConstantGroup::kPhoneButtonMode, p2);
        named.p3 = flags(ConstantGroup::kPhoneButtonState, p3);
        break;
      default:
        break;
    }
  }
  return named;
}

}  // namespace

// A completion has no message or parameters and is printed from its request ID and result alone.
// The other kinds share one layout, with a phone handle for the phone kinds and line and call
// handles for the line kinds.
std::string TapiEvent::ToString() const {
  if (kind == Kind::kCompletion) {
    return "completion request=" + std::to_string(requestId) +
           " result=" + platform::tapi::ResultName(result);
  }
  const char* name = platform::tapi::MessageName(message);
  // A message without a known name is printed by its number, for example "message 99".
  std::string text = name != nullptr ? name : "message " + std::to_string(message);
  if (kind == Kind::kPhone || kind == Kind::kPhoneCreate) {
    text += " htPhone=" + Handle(htPhone);
  } else {
    text += " htLine=" + Handle(htLine) + " htCall=" + Handle(htCall);
  }
  const NamedParams named = NameParams(kind, message, param1, param2, param3);
  text += " p1=" + named.p1 + " p2=" + named.p2 + " p3=" + named.p3;
  return text;
}

// Claims the process-wide slot before loading, so that a report made while the module loads
// already finds this host. A second host throws and leaves the first one's claim alone, as the
// destructor does not run for an object whose constructor threw. A failed load does not throw: the
// object exists, holds the slot and keeps the reason in load_error_.
TapiHost::TapiHost(const std::string& module_name) {
  TapiHost* expected = nullptr;
  if (!g_host.compare_exchange_strong(expected, this)) {
    throw std::logic_error("TapiHost: another host is live in this process");
  }
  module_ = LoadLibraryA(module_name.c_str());
  if (module_ == nullptr) {
    load_error_ = "cannot load " + module_name + " from " + platform::PluginDirectory() +
                  " (error " + std::to_string(GetLastError()) + ")";
    if (const std::string why = platform::LastLoadProblem(); !why.empty()) {
      load_error_ += ": " + why;
    }
  }
}

TapiHost::~TapiHost() {
  // The module goes first, while g_host is still set and the members are alive, so a report made
  // during unloading can still be recorded.
  if (module_ != nullptr) FreeLibrary(module_);
  g_host.store(nullptr);
}

// Remembers the provider ID for Init and Shutdown, even when the enumeration fails. The counts are
// taken over only on success; after a failure the earlier ones stay.
LONG TapiHost::EnumDevices(DWORD permanent_provider_id) {
  auto proc = Export<platform::tapi::ProviderEnumDevicesProc>("TSPI_providerEnumDevices");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  permanent_provider_id_ = permanent_provider_id;
  DWORD lines = 0;
  DWORD phones = 0;
  const LONG result = proc(permanent_provider_id, &lines, &phones,
                           reinterpret_cast<HPROVIDER>(static_cast<DWORD_PTR>(0x7E57)),
                           &TapiHost::LineCreate, &TapiHost::PhoneCreate);
  if (result == 0) {
    num_lines_ = lines;
    num_phones_ = phones;
  }
  return result;
}

// Without the export, *version is left untouched.
LONG TapiHost::NegotiateTSPIVersion(DWORD device_id, DWORD low, DWORD high, DWORD* version) {
  auto proc = Export<platform::tapi::LineNegotiateTSPIVersionProc>("TSPI_lineNegotiateTSPIVersion");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  return proc(device_id, low, high, version);
}

// Uses the counts of the last successful EnumDevices; both are 0 when there was none.
LONG TapiHost::Init(DWORD tspi_version, DWORD line_base, DWORD phone_base) {
  return InitWithCounts(tspi_version, line_base, phone_base, num_lines_, num_phones_);
}

LONG TapiHost::InitWithCounts(DWORD tspi_version, DWORD line_base, DWORD phone_base,
                              DWORD num_lines, DWORD num_phones) {
  auto proc = Export<platform::tapi::ProviderInitProc>("TSPI_providerInit");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  // Set before the call, so they are in place if the provider creates devices during
  // initialisation. New devices are numbered after the enumerated ones: base 10 with 3 lines gives
  // 10 to 12 to those lines and 13 to the first one created later. The values stay even if the
  // provider then returns an error.
  line_base_ = line_base;
  phone_base_ = phone_base;
  next_line_device_ = line_base + num_lines;
  next_phone_device_ = phone_base + num_phones;
  // The provider may write its options here; the host does not use them.
  DWORD options = 0;
  return proc(tspi_version, permanent_provider_id_, line_base, phone_base, num_lines, num_phones,
              &TapiHost::Completion, &options);
}

std::optional<std::u16string> TapiHost::UIIdentify() {
  auto proc = Export<platform::tapi::ProviderUIIdentifyProc>("TSPI_providerUIIdentify");
  if (proc == nullptr) return std::nullopt;
  WCHAR name[MAX_PATH] = {};
  if (proc(name) != 0) return std::nullopt;
  // Ends the string inside the buffer even if the provider filled it to the last character.
  name[MAX_PATH - 1] = 0;
  return std::u16string(name);
}

// Passes the ID given to EnumDevices. The module stays loaded and the log stays readable until the
// host is destroyed.
LONG TapiHost::Shutdown(DWORD tspi_version) {
  auto proc = Export<platform::tapi::ProviderShutdownProc>("TSPI_providerShutdown");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  return proc(tspi_version, permanent_provider_id_);
}

// Works in two steps: it collects the unanswered creations under the lock, then answers them
// without it. The provider may report from inside the answer, and Record would block for ever on a
// mutex this thread already holds.
std::vector<DWORD> TapiHost::AnswerLineCreates() {
  std::vector<TapiEvent> pending;
  {
    std::lock_guard lock(mutex_);
    std::size_t seen = 0;
    for (const TapiEvent& event : events_) {
      if (event.kind != TapiEvent::Kind::kLineCreate || event.message != LINE_CREATE) continue;
      // Skips as many creations as were answered before. With 2 answered and 3 in the log, only
      // the third is pending, and the count then becomes 3.
      if (seen++ >= answered_line_creates_) pending.push_back(event);
    }
    answered_line_creates_ = seen;
  }
  std::vector<DWORD> ids;
  auto proc = Export<platform::tapi::ProviderCreateLineDeviceProc>("TSPI_providerCreateLineDevice");
  for (const TapiEvent& event : pending) {
    // The ID is used up and returned even when the provider lacks the export.
    const DWORD id = next_line_device_++;
    // The second parameter of LINE_CREATE is the provider's temporary ID for the device; sending
    // it back lets the provider tell which device gets the new ID.
    if (proc != nullptr) proc(event.param2, id);
    ids.push_back(id);
  }
  return ids;
}

// Same two steps as AnswerLineCreates, with a count and a run of device IDs of its own, so a line
// and a phone may carry the same number.
std::vector<DWORD> TapiHost::AnswerPhoneCreates() {
  std::vector<TapiEvent> pending;
  {
    std::lock_guard lock(mutex_);
    std::size_t seen = 0;
    for (const TapiEvent& event : events_) {
      if (event.kind != TapiEvent::Kind::kPhoneCreate || event.message != PHONE_CREATE) continue;
      if (seen++ >= answered_phone_creates_) pending.push_back(event);
    }
    answered_phone_creates_ = seen;
  }
  std::vector<DWORD> ids;
  auto proc =
      Export<platform::tapi::ProviderCreatePhoneDeviceProc>("TSPI_providerCreatePhoneDevice");
  for (const TapiEvent& event : pending) {
    const DWORD id = next_phone_device_++;
    if (proc != nullptr) proc(event.param2, id);
    ids.push_back(id);
  }
  return ids;
}

// The handle is chosen before the call, so events that arrive while the line is being opened
// already carry it. A failed open still uses up its handle, and htLine is set in the result all
// the same.
TapiHost::OpenedLine TapiHost::OpenLine(DWORD device_id, DWORD tspi_version) {
  OpenedLine line;
  auto proc = Export<platform::tapi::LineOpenProc>("TSPI_lineOpen");
  if (proc == nullptr) {
    line.result = LINEERR_OPERATIONUNAVAIL;
    return line;
  }
  {
    std::lock_guard lock(mutex_);
    // Lines, phones and calls draw from one counter that starts at 1, so no handle is null and no
    // two are equal: a line may get 1, a phone 2 and the first call 3.
    line.htLine = reinterpret_cast<HTAPILINE>(next_handle_++);
  }
  line.result = proc(device_id, line.htLine, &line.hdLine, tspi_version, &TapiHost::LineEvent);
  return line;
}

// Only calls the provider; events already logged for the line stay in the log.
LONG TapiHost::CloseLine(HDRVLINE hd_line) {
  auto proc = Export<platform::tapi::LineCloseProc>("TSPI_lineClose");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(hd_line);
}

// Follows OpenLine, but reports a missing export with the phone family's error code, as the other
// phone methods do.
TapiHost::OpenedPhone TapiHost::OpenPhone(DWORD device_id, DWORD tspi_version) {
  OpenedPhone phone;
  auto proc = Export<platform::tapi::PhoneOpenProc>("TSPI_phoneOpen");
  if (proc == nullptr) {
    phone.result = PHONEERR_OPERATIONUNAVAIL;
    return phone;
  }
  {
    std::lock_guard lock(mutex_);
    phone.htPhone = reinterpret_cast<HTAPIPHONE>(next_handle_++);
  }
  phone.result =
      proc(device_id, phone.htPhone, &phone.hdPhone, tspi_version, &TapiHost::PhoneEvent);
  return phone;
}

LONG TapiHost::ClosePhone(HDRVPHONE hd_phone) {
  auto proc = Export<platform::tapi::PhoneCloseProc>("TSPI_phoneClose");
  return proc == nullptr ? PHONEERR_OPERATIONUNAVAIL : proc(hd_phone);
}

LONG TapiHost::NegotiatePhoneTSPIVersion(DWORD device_id, DWORD low, DWORD high,
                                         DWORD* version) {
  auto proc =
      Export<platform::tapi::PhoneNegotiateTSPIVersionProc>("TSPI_phoneNegotiateTSPIVersion");
  return proc == nullptr ? PHONEERR_OPERATIONUNAVAIL : proc(device_id, low, high, version);
}

LONG TapiHost::SetPhoneStatusMessages(HDRVPHONE hd_phone, DWORD phone_states,
                                      DWORD button_modes, DWORD button_states) {
  auto proc = Export<platform::tapi::PhoneSetStatusMessagesProc>("TSPI_phoneSetStatusMessages");
  return proc == nullptr ? PHONEERR_OPERATIONUNAVAIL
                         : proc(hd_phone, phone_states, button_modes, button_states);
}

namespace {
// Prepares a buffer whose first DWORD is dwTotalSize, where TAPI's variable-size structures keep
// it. At least 4 bytes are allocated so that this field fits: a total of 0 gives 4 bytes that
// state a size of 0. As<T>() does not check the length, so ask for a total that covers the fields
// to be read.
TapiHost::Filled Buffer(DWORD total) {
  TapiHost::Filled filled;
  filled.bytes.assign(std::max<DWORD>(total, sizeof(DWORD)), 0);
  std::memcpy(filled.bytes.data(), &total, sizeof total);
  return filled;
}
}  // namespace

// If the export is missing, the buffer still comes back with its size field set and the rest zero.
TapiHost::Filled TapiHost::GetPhoneStatus(HDRVPHONE hd_phone, DWORD total) {
  Filled filled = Buffer(total);
  auto proc = Export<platform::tapi::PhoneGetStatusProc>("TSPI_phoneGetStatus");
  filled.result = proc == nullptr
                      ? PHONEERR_OPERATIONUNAVAIL
                      : proc(hd_phone, reinterpret_cast<LPPHONESTATUS>(filled.bytes.data()));
  return filled;
}

TapiHost::Filled TapiHost::GetPhoneID(HDRVPHONE hd_phone, const std::u16string& device_class,
                                      DWORD total) {
  Filled filled = Buffer(total);
  auto proc = Export<platform::tapi::PhoneGetIDProc>("TSPI_phoneGetID");
  // The null last argument names no target process for the handle.
  filled.result = proc == nullptr ? PHONEERR_OPERATIONUNAVAIL
                                  : proc(hd_phone, reinterpret_cast<LPVARSTRING>(filled.bytes.data()),
                                         device_class.c_str(), nullptr);
  return filled;
}

TapiHost::Filled TapiHost::GetPhoneDevCaps(DWORD device_id, DWORD total, DWORD tspi_version) {
  Filled filled = Buffer(total);
  auto proc = Export<platform::tapi::PhoneGetDevCapsProc>("TSPI_phoneGetDevCaps");
  // The 0 is the extension version: no device-specific extensions are asked for.
  filled.result = proc == nullptr ? PHONEERR_OPERATIONUNAVAIL
                                  : proc(device_id, tspi_version, 0,
                                         reinterpret_cast<LPPHONECAPS>(filled.bytes.data()));
  return filled;
}

TapiHost::Filled TapiHost::GetDevConfig(DWORD device_id, const std::u16string& device_class,
                                        DWORD total) {
  Filled filled = Buffer(total);
  auto proc = Export<platform::tapi::LineGetDevConfigProc>("TSPI_lineGetDevConfig");
  filled.result = proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                                  : proc(device_id, reinterpret_cast<LPVARSTRING>(filled.bytes.data()),
                                         device_class.c_str());
  return filled;
}

LONG TapiHost::SetDevConfig(DWORD device_id, const void* config, DWORD size,
                            const std::u16string& device_class) {
  auto proc = Export<platform::tapi::LineSetDevConfigProc>("TSPI_lineSetDevConfig");
  // The cast only fits the export's parameter type. The size is passed on as given, also with a
  // null record.
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(device_id, const_cast<void*>(config), size, device_class.c_str());
}

// Takes the same path as a UI module's callback, so the hand-over is recorded too. UICallback
// finds this object through g_host, as no second host can be live.
LONG TapiHost::HandOver(DWORD_PTR object_id, DWORD object_type, const void* params, DWORD size) {
  return UICallback(object_id, object_type, const_cast<void*>(params), size);
}

TapiHost* TapiHost::Live() { return g_host.load(); }

// Static, so that it can be handed out as a plain function pointer. With no live host it fails and
// records nothing; a missing export is recorded with its error result.
LONG TapiHost::UICallback(DWORD_PTR object_id, DWORD object_type, LPVOID params, DWORD size) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return LINEERR_OPERATIONFAILED;
  auto proc =
      host->Export<platform::tapi::ProviderGenericDialogDataProc>("TSPI_providerGenericDialogData");
  const LONG result =
      proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(object_id, object_type, params, size);
  // Locked only after the provider has returned, as it may report during the call.
  std::lock_guard lock(host->mutex_);
  // Keeps the size but not the data, which belongs to the caller.
  host->hand_overs_.push_back({object_id, object_type, size, result});
  return result;
}

std::vector<TapiHost::HandOverRecord> TapiHost::HandOvers() const {
  std::lock_guard lock(mutex_);
  return hand_overs_;
}

LONG TapiHost::InstallServer() {
  auto proc = Export<platform::tapi::InstallServerProc>("DllInstallServer");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(0, 0, 0, 0);
}

LONG TapiHost::UninstallServer() {
  auto proc = Export<platform::tapi::InstallServerProc>("DllUninstallServer");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(0, 0, 0, 0);
}

// Reads the log, so removals from before a ClearEvents are gone. A removal carries the device ID
// in its first parameter, whereas a creation has its temporary ID in the second.
std::vector<DWORD> TapiHost::RemovedLines() const {
  std::lock_guard lock(mutex_);
  std::vector<DWORD> ids;
  for (const TapiEvent& e : events_) {
    if (e.kind == TapiEvent::Kind::kLineCreate && e.message == LINE_REMOVE) {
      ids.push_back(static_cast<DWORD>(e.param1));
    }
  }
  return ids;
}

std::vector<DWORD> TapiHost::RemovedPhones() const {
  std::lock_guard lock(mutex_);
  std::vector<DWORD> ids;
  for (const TapiEvent& e : events_) {
    if (e.kind == TapiEvent::Kind::kPhoneCreate && e.message == PHONE_REMOVE) {
      ids.push_back(static_cast<DWORD>(e.param1));
    }
  }
  return ids;
}

// Applies to calls reported from now on; handles already written stay as they are.
void TapiHost::AcceptNewCalls(bool accept) {
  std::lock_guard lock(mutex_);
  accept_new_calls_ = accept;
}

// Draw the ID before calling the export: the completion may arrive on another thread before that
// call returns.
DRV_REQUESTID TapiHost::NextRequestID() {
  std::lock_guard lock(mutex_);
  return next_request_++;
}

// Returns a copy, so the caller can walk through it while the provider goes on reporting.
std::vector<TapiEvent> TapiHost::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Counts what is stored now, which equals the next sequence number only while nothing has been
// cleared. After five events, a clear and one more, the count is 1 but that event's sequence is 5.
std::size_t TapiHost::EventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void TapiHost::ClearEvents() {
  std::lock_guard lock(mutex_);
  // Sequence numbers go on counting, so that a `from` taken before stays meaningful.
  answered_line_creates_ = 0;
  // Both counts refer to creations still in the log. If they stayed at 2 after clearing, the next
  // two creations would be passed over as answered.
  answered_phone_creates_ = 0;
  events_.erase(events_.begin(), events_.end());
}

// Looks through the stored events first, so a report that came before the call also counts, and a
// timeout of 0 still checks the log once. The match runs with the mutex held and must not call the
// host's locking methods.
std::optional<TapiEvent> TapiHost::WaitFor(const std::function<bool(const TapiEvent&)>& match,
                                           std::chrono::milliseconds timeout,
                                           std::size_t from) const {
  // Fixed once, so that wake-ups for events that do not match cannot prolong the wait.
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;
  for (;;) {
    // Goes on from where the last pass stopped, so a wake-up tests only the new events.
    for (; checked < events_.size(); ++checked) {
      const TapiEvent& event = events_[checked];
      if (event.sequence >= from && match(event)) return event;
    }
    // Gives up only when the time is over and nothing is left to test. If a fifth event arrives
    // just as time runs out with four checked, the loop goes round once more for it.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
        checked == events_.size()) {
      return std::nullopt;
    }
    if (checked > events_.size()) checked = 0;  // cleared meanwhile
  }
}

// Compares the line handle but not the call, so a message about any call on that line matches.
// Pass a later `from` to skip earlier messages of the same kind.
std::optional<TapiEvent> TapiHost::WaitForLineMessage(HTAPILINE line, DWORD message,
                                                      std::chrono::milliseconds timeout,
                                                      std::size_t from) const {
  return WaitFor(
      [&](const TapiEvent& event) {
        return event.kind == TapiEvent::Kind::kLine && event.htLine == line &&
               event.message == message;
      },
      timeout, from);
}

// Needs no `from`, since NextRequestID does not repeat an ID and an old completion cannot be taken
// for a new one.
std::optional<TapiEvent> TapiHost::WaitForCompletion(DRV_REQUESTID request,
                                                     std::chrono::milliseconds timeout) const {
  return WaitFor(
      [&](const TapiEvent& event) {
        return event.kind == TapiEvent::Kind::kCompletion && event.requestId == request;
      },
      timeout);
}

void TapiHost::Record(TapiEvent event) {
  // Callbacks run on the provider's thread, so this is the thread the report came on.
  event.thread = std::this_thread::get_id();
  {
    std::lock_guard lock(mutex_);
    // The counter outlives ClearEvents: after 0 to 4 have been cleared, the next event gets 5.
    event.sequence = events_.empty() ? next_sequence_ : events_.back().sequence + 1;
    next_sequence_ = event.sequence + 1;
    events_.push_back(event);
  }
  // The event is already stored and the lock released. Waiters are notified only after the
  // observer returns, so a slow observer holds them up as well as the provider's thread.
  if (observer_) observer_(event);
  changed_.notify_all();
}

// Replaces the earlier observer; an empty function turns the calls off.
void TapiHost::SetObserver(std::function<void(const TapiEvent&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void CALLBACK TapiHost::LineEvent(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1,
                                  DWORD_PTR p2, DWORD_PTR p3) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return;
  TapiEvent event = Report(TapiEvent::Kind::kLine, message, p1, p2, p3);
  event.htLine = line;
  event.htCall = call;
  if (message == LINE_NEWCALL && p2 != 0) {
    // TAPI answers a new call by writing its own handle of the call where dwParam2 points.
    std::lock_guard lock(host->mutex_);
    // When accepted, the handle is written before the event is recorded, so whoever sees the event
    // can rely on the provider having it. The event keeps only the address in param2, and its
    // htCall stays as the provider sent it.
    if (host->accept_new_calls_) {
      *reinterpret_cast<HTAPICALL*>(p2) = reinterpret_cast<HTAPICALL>(host->next_handle_++);
    }
  }
  // Outside the block above, because Record takes the same mutex.
  host->Record(event);
}

// Phone reports need no answer from the host, so they are only recorded.
void CALLBACK TapiHost::PhoneEvent(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                                   DWORD_PTR p3) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return;
  TapiEvent event = Report(TapiEvent::Kind::kPhone, message, p1, p2, p3);
  event.htPhone = phone;
  host->Record(event);
}

// Same signature as LineEvent but a kind of its own, which AnswerLineCreates and RemovedLines use
// to pick out these reports.
void CALLBACK TapiHost::LineCreate(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1,
                                   DWORD_PTR p2, DWORD_PTR p3) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return;
  TapiEvent event = Report(TapiEvent::Kind::kLineCreate, message, p1, p2, p3);
  event.htLine = line;
  event.htCall = call;
  host->Record(event);
}

void CALLBACK TapiHost::PhoneCreate(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                                    DWORD_PTR p3) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return;
  TapiEvent event = Report(TapiEvent::Kind::kPhoneCreate, message, p1, p2, p3);
  event.htPhone = phone;
  host->Record(event);
}

// Leaves the message and parameters at 0; WaitForCompletion finds the event by its kind and
// request ID.
void CALLBACK TapiHost::Completion(DRV_REQUESTID request, LONG result) {
  TapiHost* host = g_host.load();
  if (host == nullptr) return;
  TapiEvent event;
  event.kind = TapiEvent::Kind::kCompletion;
  event.requestId = request;
  event.result = result;
  host->Record(event);
}

std::string InstallClientLibrary(const std::string& built_file) {
  return InstallProvider(built_file, "tapi32.dll");
}

// Catches nothing, so an exception from the copying reaches the caller.
std::string InstallProvider(const std::string& built_file, const std::string& name) {
  return InstallIntoPluginDirectory(built_file, name);
}

}  // namespace zudazad::testing
