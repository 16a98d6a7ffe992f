#include "testing/fakecapi/fake_capi.h"

#include <cstring>

#include "platform/modules.h"

namespace fakecapi {
namespace {

constexpr std::uint32_t kAppl = 1;
constexpr std::uint32_t kIllegalAppl = 0x1101;
constexpr std::uint32_t kQueueEmpty = 0x1104;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

DWORD CapiInstalled() { return FakeCapi::Instance().Installed(); }
DWORD CapiRegister(DWORD, DWORD, DWORD, DWORD, DWORD* appl) {
  return FakeCapi::Instance().Register(appl);
}
DWORD CapiRelease(DWORD appl) { return FakeCapi::Instance().Release(appl); }
DWORD CapiPutMessage(DWORD appl, void* message) {
  return FakeCapi::Instance().Put(appl, static_cast<const std::uint8_t*>(message));
}
DWORD CapiGetMessage(DWORD appl, void** message) { return FakeCapi::Instance().Get(appl, message); }
DWORD CapiWaitForSignal(DWORD appl) { return FakeCapi::Instance().WaitForSignal(appl); }
void CapiGetManufacturer(char* buffer) { std::strcpy(buffer, "fake"); }
DWORD CapiGetVersion(DWORD* a, DWORD* b, DWORD* c, DWORD* d) {
  *a = 2;
  *b = 0;
  *c = *d = 1;
  return 0;
}
DWORD CapiGetSerialNumber(char* buffer) {
  std::strcpy(buffer, "0000001");
  return 0;
}
DWORD CapiGetProfile(void* buffer, DWORD controller) {
  return FakeCapi::Instance().Profile(buffer, controller);
}

template <typename F>
platform::ModuleExport Export(const char* name, F* fn) {
  return {name, reinterpret_cast<FARPROC>(fn)};
}

}  // namespace

FakeCapi& FakeCapi::Instance() {
  static auto* instance = new FakeCapi;
  return *instance;
}

void FakeCapi::Install(const Config& config, const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    config_ = config;
    registered_ = false;
    releases_ = 0;
    number_ = 0;
    queue_.clear();
    sent_.clear();
    user_data_.clear();
  }
  std::vector<platform::ModuleExport> exports = {
      Export("CAPI_INSTALLED", &CapiInstalled),
      Export("CAPI_REGISTER", &CapiRegister),
      Export("CAPI_RELEASE", &CapiRelease),
      Export("CAPI_PUT_MESSAGE", &CapiPutMessage),
      Export("CAPI_GET_MESSAGE", &CapiGetMessage),
      Export("CAPI_WAIT_FOR_SIGNAL", &CapiWaitForSignal),
      Export("CAPI_GET_MANUFACTURER", &CapiGetManufacturer),
      Export("CAPI_GET_VERSION", &CapiGetVersion),
      Export("CAPI_GET_SERIAL_NUMBER", &CapiGetSerialNumber),
      Export("CAPI_GET_PROFILE", &CapiGetProfile)};
  std::erase_if(exports, [&](const auto& e) { return e.name == config.omit_entry; });
  platform::RegisterBuiltinModule(name, std::move(exports));
}

void FakeCapi::Uninstall(const std::string& name) { platform::UnregisterBuiltinModule(name); }

void FakeCapi::SetConfig(const Config& config) {
  std::lock_guard lock(mutex_);
  config_ = config;
}

Bytes FakeCapi::Message(std::uint16_t command, std::uint8_t plci, const Bytes& params) {
  Bytes m(12);
  const std::size_t total = 12 + params.size();
  m[0] = static_cast<std::uint8_t>(total);
  m[1] = static_cast<std::uint8_t>(total >> 8);
  m[2] = kAppl;
  m[4] = static_cast<std::uint8_t>(command);
  m[5] = static_cast<std::uint8_t>(command >> 8);
  m[6] = static_cast<std::uint8_t>(number_);
  m[7] = static_cast<std::uint8_t>(number_ >> 8);
  ++number_;
  m[8] = controller_;
  m[9] = plci;
  m.insert(m.end(), params.begin(), params.end());
  return m;
}

void FakeCapi::Queue(Bytes message) {
  queue_.push_back(std::move(message));
  changed_.notify_all();
}

void FakeCapi::SendUserData(const Bytes& data, std::uint8_t discriminator) {
  Bytes element{discriminator};
  element.insert(element.end(), data.begin(), data.end());
  SendInfo(0x7E, element);
}

void FakeCapi::SendCongestion(bool not_ready) { SendInfo(not_ready ? 0xBF : 0xB0, {0}); }

void FakeCapi::SendInfo(std::uint16_t info_number, const Bytes& element) {
  std::lock_guard lock(mutex_);
  Bytes params{static_cast<std::uint8_t>(info_number), static_cast<std::uint8_t>(info_number >> 8),
               static_cast<std::uint8_t>(element.size())};
  params.insert(params.end(), element.begin(), element.end());
  Queue(Message(0x8208, config_.plci, params));
}

void FakeCapi::ClearCall() {
  std::lock_guard lock(mutex_);
  Queue(Message(0x8204, config_.plci, {0x90, 0x34}));
}

void FakeCapi::CallIn(const std::string& calling) {
  std::lock_guard lock(mutex_);
  Bytes params{0x07, 0x00, 0x00};  // CIP value, called party number
  params.push_back(static_cast<std::uint8_t>(calling.size() + 2));
  params.push_back(0x01);
  params.push_back(0x80);
  params.insert(params.end(), calling.begin(), calling.end());
  params.insert(params.end(), {0, 0, 0, 0, 0, 0, 0});  // subaddresses, BC, LLC, HLC, info, 2nd
  Queue(Message(0x8202, 2, params));
}

void FakeCapi::Inject(const Bytes& message) {
  std::lock_guard lock(mutex_);
  Queue(message);
}

void FakeCapi::Confirm(std::uint16_t info) {
  std::lock_guard lock(mutex_);
  Queue(Message(0x8108, config_.plci,
                {static_cast<std::uint8_t>(info), static_cast<std::uint8_t>(info >> 8)}));
}

std::vector<Bytes> FakeCapi::Sent() {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<Bytes> FakeCapi::UserData() {
  std::lock_guard lock(mutex_);
  return user_data_;
}

std::vector<Bytes> FakeCapi::SentOf(std::uint16_t command) {
  std::lock_guard lock(mutex_);
  std::vector<Bytes> out;
  for (const Bytes& m : sent_) {
    if (m.size() >= 6 && Word(&m[4]) == command) out.push_back(m);
  }
  return out;
}

bool FakeCapi::Registered() {
  std::lock_guard lock(mutex_);
  return registered_;
}

int FakeCapi::Releases() {
  std::lock_guard lock(mutex_);
  return releases_;
}

bool FakeCapi::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, done);
}

std::uint32_t FakeCapi::Installed() {
  std::lock_guard lock(mutex_);
  return config_.installed;
}

std::uint32_t FakeCapi::Profile(void* buffer, std::uint32_t) {
  std::lock_guard lock(mutex_);
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::memset(p, 0, 64);
  p[0] = static_cast<std::uint8_t>(config_.controllers);
  p[1] = static_cast<std::uint8_t>(config_.controllers >> 8);
  return 0;
}

std::uint32_t FakeCapi::Register(std::uint32_t* appl) {
  std::lock_guard lock(mutex_);
  if (config_.register_result) return config_.register_result;
  registered_ = true;
  queue_.clear();
  *appl = kAppl;
  changed_.notify_all();
  return 0;
}

std::uint32_t FakeCapi::Release(std::uint32_t appl) {
  std::lock_guard lock(mutex_);
  if (!registered_ || appl != kAppl) return kIllegalAppl;
  registered_ = false;
  ++releases_;
  queue_.clear();
  changed_.notify_all();
  return 0;
}

std::uint32_t FakeCapi::Get(std::uint32_t appl, void** message) {
  std::lock_guard lock(mutex_);
  if (!registered_ || appl != kAppl) return kIllegalAppl;
  if (queue_.empty()) return kQueueEmpty;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  *message = current_.data();
  changed_.notify_all();
  return 0;
}

std::uint32_t FakeCapi::WaitForSignal(std::uint32_t appl) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !registered_ || appl != kAppl || !queue_.empty(); });
  return (!registered_ || appl != kAppl) ? kIllegalAppl : 0;
}

std::uint32_t FakeCapi::Put(std::uint32_t appl, const std::uint8_t* message) {
  std::lock_guard lock(mutex_);
  if (!registered_ || appl != kAppl) return kIllegalAppl;
  const std::uint16_t total = Word(message);
  Bytes m(message, message + total);
  const std::uint16_t command = total >= 6 ? Word(&m[4]) : 0;
  if (command == 0x8008 && config_.put_result) return config_.put_result;
  sent_.push_back(m);
  changed_.notify_all();
  if (total >= 9) controller_ = m[8];
  switch (command) {
    case 0x8005:  // LISTEN_REQ
      Queue(Message(0x8105, 0, {0, 0}));
      break;
    case 0x8002:  // CONNECT_REQ
      Queue(Message(0x8102, config_.plci, {0, 0}));
      if (config_.answer == Config::kAccept) {
        Queue(Message(0x8203, config_.plci, {0, 0, 0}));
      } else if (config_.answer == Config::kRefuse) {
        Queue(Message(0x8204, config_.plci, {0x95, 0x34}));  // call rejected
      }
      break;
    case 0x8008: {  // INFO_REQ: called party number, then Additional Info with user data
      std::size_t at = 12;
      if (at < total) at += 1 + m[at];  // called party number
      if (at + 1 < total) {
        const std::size_t info_end = at + 1 + m[at];
        std::size_t p = at + 1;
        if (p < info_end) p += 1 + m[p];  // B channel information
        if (p < info_end) p += 1 + m[p];  // keypad facility
        if (p < info_end && p + 1 + m[p] <= total && m[p] >= 1) {
          user_data_.emplace_back(m.begin() + static_cast<long>(p) + 2,
                                  m.begin() + static_cast<long>(p) + 1 + m[p]);
        }
      }
      if (config_.confirm_info) {
        Queue(Message(0x8108, config_.plci,
                      {static_cast<std::uint8_t>(config_.info_conf),
                       static_cast<std::uint8_t>(config_.info_conf >> 8)}));
      }
      break;
    }
    case 0x8004:  // DISCONNECT_REQ
      Queue(Message(0x8104, config_.plci, {0, 0}));
      if (config_.answer_disconnect) Queue(Message(0x8204, config_.plci, {0, 0}));
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace fakecapi
