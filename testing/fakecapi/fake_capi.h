#pragma once
// A CAPI 2.0 module in the process, made loadable by name (platform::RegisterBuiltinModule),
// that plays the PBX on the D channel: it confirms the listen, answers or refuses the call,
// confirms each INFO_REQ and takes its user-user data, sends user-user data, congestion
// reports and call clearing at the test's request, and misbehaves on demand.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fakecapi {

using Bytes = std::vector<std::uint8_t>;

struct Config {
  std::uint32_t installed = 0;                                 // CAPI_INSTALLED's result
  std::uint16_t controllers = 1;                               // in the profile
  std::uint32_t register_result = 0;                           // CAPI_REGISTER's result
  enum Answer { kAccept, kRefuse, kSilent } answer = kAccept;  // to CONNECT_REQ
  bool answer_disconnect = true;  // DISCONNECT_IND after DISCONNECT_REQ
  bool confirm_info = true;       // INFO_CONF for each INFO_REQ at once
  std::uint16_t info_conf = 0;    // the Info value of those confirmations
  std::uint32_t put_result = 0;   // CAPI_PUT_MESSAGE's result for an INFO_REQ
  std::uint8_t plci = 1;          // of the call
  std::string omit_entry;         // an entry point the module lacks
};

class FakeCapi {
 public:
  static FakeCapi& Instance();

  // Registers the module under `name` with a fresh state and configuration.
  void Install(const Config& config = {}, const std::string& name = "Capi2032.dll");
  void Uninstall(const std::string& name = "Capi2032.dll");
  void SetConfig(const Config& config);

  // The PBX's side.
  void SendUserData(const Bytes& data, std::uint8_t discriminator = 0);
  void SendCongestion(bool not_ready);
  void SendInfo(std::uint16_t info_number, const Bytes& element);  // any INFO_IND
  void ClearCall();                                                // DISCONNECT_IND
  void CallIn(const std::string& calling);                         // CONNECT_IND from that number
  void Inject(const Bytes& message);                               // any octets as the next message
  void Confirm(std::uint16_t info);  // one INFO_CONF (with confirm_info off)

  // What the application did.
  std::vector<Bytes> Sent();      // every message it put, in order
  std::vector<Bytes> UserData();  // the user data of every INFO_REQ taken
  std::vector<Bytes> SentOf(std::uint16_t command);
  bool Registered();
  int Releases();
  // For WaitUntil's condition, which runs under the module's lock.
  std::size_t UserDataCountLocked() const { return user_data_.size(); }
  std::size_t SentCountLocked() const { return sent_.size(); }
  // Waits (real time, a safety bound only) until `done` holds under the module's lock.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The entry points' work.
  std::uint32_t Register(std::uint32_t* appl);
  std::uint32_t Release(std::uint32_t appl);
  std::uint32_t Put(std::uint32_t appl, const std::uint8_t* message);
  std::uint32_t Get(std::uint32_t appl, void** message);
  std::uint32_t WaitForSignal(std::uint32_t appl);
  std::uint32_t Installed();
  std::uint32_t Profile(void* buffer, std::uint32_t controller);

 private:
  void Queue(Bytes message);  // under the lock
  Bytes Message(std::uint16_t command, std::uint8_t plci, const Bytes& params);

  std::mutex mutex_;
  std::condition_variable changed_;
  Config config_;
  bool registered_ = false;
  int releases_ = 0;
  std::uint16_t number_ = 0;
  std::uint8_t controller_ = 1;
  std::deque<Bytes> queue_;
  Bytes current_;  // the message GET_MESSAGE handed out last
  std::vector<Bytes> sent_;
  std::vector<Bytes> user_data_;
};

}  // namespace fakecapi
