#pragma once
// A simulated PBX for tests and benchmarks: listens on 127.0.0.1, speaks CSTA Phase III in
// 3-byte-header blocks, runs a script on every connection it accepts, answers by its rules and
// can be driven and made to misbehave directly from a test.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/pbxsim/block.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/script.h"

namespace pbxsim {

using Millis = std::chrono::milliseconds;

// Answers a received message that no script rule answered: the messages to send back, in
// order (none to stay silent). Called on the connection's reading thread.
using Responder = std::function<std::vector<Bytes>(const Bytes& message)>;

class SimConnection {
 public:
  ~SimConnection();
  SimConnection(const SimConnection&) = delete;
  SimConnection& operator=(const SimConnection&) = delete;

  // Writing; each returns false once the connection is gone.
  bool SendMessage(const Bytes& message);                                 // one single block
  bool SendSegmented(const Bytes& message, size_t segment_size);          // segments
  bool SendCoalesced(const std::vector<Bytes>& messages);                 // blocks in one write
  bool SendRaw(const Bytes& bytes);                                       // bytes as they are
  bool SendSplit(const Bytes& bytes, const std::vector<size_t>& pieces);  // in several writes
  // The event reports of call control events, each as one single block, in order.
  bool SendEvents(const std::vector<CallEvent>& events);
  // The systemStatus invoke (testing/pbxsim/monitor_services.h) as one single block.
  bool SendSystemStatus(int status, int32_t invoke_id);

  // Misbehaviour of hostile or abrupt peers.
  // The blocks in one write, the connection closed (FIN) at once behind them; false when the
  // write failed.
  bool SendThenClose(const std::vector<Bytes>& messages);
  // Octets from a generator seeded by seed (the same seed, the same octets), in one write.
  bool SendGarbage(size_t count, uint32_t seed);

  void StopReading();
  void ResumeReading();
  void Reset();  // RST
  void Close();  // FIN

  // The next received message not yet taken by a test, in arrival order, once everything the
  // simulator answers it with has gone out.
  std::optional<Bytes> WaitForMessage(Millis timeout);
  // True once the peer has closed (or the connection was reset or closed here).
  bool WaitForClosed(Millis timeout);
  bool IsClosed() const;
  // Every message received so far, recorded as it arrives (before it is answered).
  std::vector<Bytes> Messages() const;
  // Phase 2 login and logoff frames received so far, header included, recorded as they arrive.
  std::vector<Bytes> ControlFrames() const;
  size_t BytesRead() const;
  int BadFrames() const;
  // Script state: true when every step ran; the text of a failed expectation otherwise.
  bool WaitForScriptEnd(Millis timeout);
  std::string ScriptError() const;

 private:
  friend class PbxSimulator;
  SimConnection(int fd, std::shared_ptr<const Script> script,
                std::function<void(const Bytes&)> observer, Framing framing, Bytes login_response,
                Responder responder);
  void Start();
  void ReadLoop();
  void RunScript();
  void Answer(const Bytes& message);  // on the reading thread
  void Wake();
  bool WriteAll(const uint8_t* data, size_t length);
  void Shutdown(bool reset);
  void RequestEnd(bool reset);
  void Sent(const Bytes& message);

  int fd_;
  int wake_[2] = {-1, -1};
  std::shared_ptr<const Script> script_;
  std::function<void(const Bytes&)> observer_;
  std::function<void(const Bytes&)> sent_observer_;
  Responder responder_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Framing framing_;
  Bytes login_response_;
  std::vector<Bytes> messages_;
  std::vector<Bytes> control_;
  size_t answered_ = 0;  // of messages_, those whose answers have all gone out
  size_t test_cursor_ = 0;
  size_t script_cursor_ = 0;
  size_t bytes_read_ = 0;
  int bad_frames_ = 0;
  bool reading_ = true;
  bool closed_ = false;
  bool script_done_ = false;
  std::string script_error_;
  int end_request_ = 0;     // 1 close, 2 reset
  std::map<int32_t, size_t> invokes_seen_;  // per operation value, for fail-invoke (reader)
  uint32_t next_xref_ = 1;  // the monitor cross reference of the next monitor start (reader)

  std::mutex write_mutex_;
  std::atomic<bool> ending_{false};
  std::thread reader_;
  std::thread runner_;
};

class PbxSimulator {
 public:
  PbxSimulator();
  explicit PbxSimulator(Script script);
  ~PbxSimulator();
  PbxSimulator(const PbxSimulator&) = delete;
  PbxSimulator& operator=(const PbxSimulator&) = delete;

  // Receive buffer of accepted sockets (0 = the system's); small values make a peer that
  // stops reading fill up sooner. Set before Start.
  void SetReceiveBufferSize(int bytes) { receive_buffer_ = bytes; }
  // Called on the reading thread with every message as soon as it is complete.
  void SetMessageObserver(std::function<void(const Bytes&)> observer);
  // Called with every message that goes out whole (SendMessage, SendSegmented, SendCoalesced
  // and every answer) just before its write, on the thread that sends it, so that it is
  // reported before the peer can answer it. Raw octets, garbage and split writes are not
  // messages and are not reported. Set before Start.
  void SetSentObserver(std::function<void(const Bytes&)> observer);
  // Answers what the script's rules leave unanswered, on every connection accepted after it
  // is set. Set before Start.
  void SetResponder(Responder responder);
  // Framing of the connections accepted from now on (Phase 3 blocks unless set). A Phase 2
  // login request is answered with the login response body (default: result 0, stamp
  // "SIMPBX", part number "P30152-SIM").
  void SetFraming(Framing framing) { framing_ = framing; }
  void SetLoginResponse(Bytes body) { login_response_ = std::move(body); }
  static Bytes DefaultLoginResponse();

  // Listens on 127.0.0.1 at the port (0 = any free one).
  bool Start(uint16_t port = 0, std::string* error = nullptr);
  uint16_t Port() const { return port_; }
  void Stop();

  // The connection accepted index-th (0 = the first), waiting for it to come.
  std::shared_ptr<SimConnection> WaitForConnection(size_t index, Millis timeout);
  size_t ConnectionCount() const;

 private:
  void AcceptLoop();

  std::shared_ptr<const Script> script_;
  std::function<void(const Bytes&)> observer_;
  std::function<void(const Bytes&)> sent_observer_;
  Responder responder_;
  int receive_buffer_ = 0;
  Framing framing_ = Framing::kPhase3;
  Bytes login_response_ = DefaultLoginResponse();
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<SimConnection>> connections_;
};

}  // namespace pbxsim
