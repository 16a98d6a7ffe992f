#include "testing/pbxsim/pbx_simulator.h"

#include "testing/pbxsim/invoke_result.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "testing/pbxsim/capability_results.h"

namespace pbxsim {
namespace {

bool MakePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

void Drain(int fd) {
  uint8_t scratch[64];
  while (::read(fd, scratch, sizeof scratch) > 0) {
  }
}

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connection

SimConnection::SimConnection(int fd, std::shared_ptr<const Script> script,
                             std::function<void(const Bytes&)> observer, Framing framing,
                             Bytes login_response, Responder responder)
    : fd_(fd),
      script_(std::move(script)),
      observer_(std::move(observer)),
      responder_(std::move(responder)),
      framing_(framing),
      login_response_(std::move(login_response)) {
  if (!MakePipe(wake_)) wake_[0] = wake_[1] = -1;
}

SimConnection::~SimConnection() {
  RequestEnd(false);
  if (runner_.joinable()) runner_.join();
  if (reader_.joinable()) reader_.join();
  CloseFd(&fd_);
  CloseFd(&wake_[0]);
  CloseFd(&wake_[1]);
}

void SimConnection::Start() {
  reader_ = std::thread([this] { ReadLoop(); });
  if (script_ && !script_->steps.empty()) {
    runner_ = std::thread([this] { RunScript(); });
  } else {
    std::lock_guard lock(mutex_);
    script_done_ = true;
  }
}

void SimConnection::Wake() {
  if (wake_[1] >= 0) {
    const uint8_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &one, 1);
  }
}

bool SimConnection::WriteAll(const uint8_t* data, size_t length) {
  std::lock_guard write_lock(write_mutex_);
  while (length > 0) {
    if (ending_ || fd_ < 0) return false;
    const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The peer is not reading; look at the end flag now and then while waiting for room.
      pollfd fds[1] = {{fd_, POLLOUT, 0}};
      ::poll(fds, 1, 20);
      continue;
    }
    return false;
  }
  return true;
}

void SimConnection::Sent(const Bytes& message) {
  if (sent_observer_) sent_observer_(message);
}

bool SimConnection::SendMessage(const Bytes& message) {
  const Bytes block = FrameMessage(framing_, message);
  Sent(message);
  return WriteAll(block.data(), block.size());
}

bool SimConnection::SendSegmented(const Bytes& message, size_t segment_size) {
  Bytes all;
  for (const Bytes& segment : Segments(message, segment_size)) {
    all.insert(all.end(), segment.begin(), segment.end());
  }
  Sent(message);
  return WriteAll(all.data(), all.size());
}

bool SimConnection::SendCoalesced(const std::vector<Bytes>& messages) {
  Bytes all;
  for (const Bytes& message : messages) {
    const Bytes block = FrameMessage(framing_, message);
    all.insert(all.end(), block.begin(), block.end());
  }
  for (const Bytes& message : messages) Sent(message);
  return WriteAll(all.data(), all.size());
}

bool SimConnection::SendRaw(const Bytes& bytes) { return WriteAll(bytes.data(), bytes.size()); }

bool SimConnection::SendEvents(const std::vector<CallEvent>& events) {
  int32_t invoke_id = 1;
  for (const CallEvent& event : events) {
    if (!SendMessage(EventReportInvoke(event, invoke_id++))) return false;
  }
  return true;
}

bool SimConnection::SendSystemStatus(int status, int32_t invoke_id) {
  return SendMessage(SystemStatusInvoke(status, invoke_id));
}

bool SimConnection::SendSplit(const Bytes& bytes, const std::vector<size_t>& pieces) {
  size_t offset = 0;
  for (size_t piece : pieces) {
    if (offset >= bytes.size()) break;
    const size_t take = std::min(piece, bytes.size() - offset);
    if (!WriteAll(bytes.data() + offset, take)) return false;
    offset += take;
  }
  return offset >= bytes.size() || WriteAll(bytes.data() + offset, bytes.size() - offset);
}

bool SimConnection::SendThenClose(const std::vector<Bytes>& messages) {
  Bytes all;
  for (const Bytes& message : messages) {
    const Bytes block = FrameMessage(framing_, message);
    all.insert(all.end(), block.begin(), block.end());
  }
  bool written;
  {
    // The FIN follows the last octet with nothing in between; the reader thread closes the
    // descriptor afterwards.
    std::lock_guard write_lock(write_mutex_);
    written = !ending_ && fd_ >= 0;
    for (size_t done = 0; written && done < all.size();) {
      const ssize_t n = ::send(fd_, all.data() + done, all.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) written = false;
      if (n > 0) done += static_cast<size_t>(n);
    }
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
  }
  RequestEnd(false);
  return written;
}

bool SimConnection::SendGarbage(size_t count, uint32_t seed) {
  return SendRaw(Garbage(count, seed));
}

void SimConnection::StopReading() {
  {
    std::lock_guard lock(mutex_);
    reading_ = false;
  }
  Wake();
}

void SimConnection::ResumeReading() {
  {
    std::lock_guard lock(mutex_);
    reading_ = true;
  }
  Wake();
}

void SimConnection::RequestEnd(bool reset) {
  {
    std::lock_guard lock(mutex_);
    if (end_request_ == 0) end_request_ = reset ? 2 : 1;
    ending_ = true;
  }
  Wake();
  changed_.notify_all();
}

void SimConnection::Reset() {
  RequestEnd(true);
  WaitForClosed(Millis(10000));
}

void SimConnection::Close() {
  RequestEnd(false);
  WaitForClosed(Millis(10000));
}

// Runs on the reader thread only, which owns the descriptor.
void SimConnection::Shutdown(bool reset) {
  std::lock_guard write_lock(write_mutex_);
  if (fd_ >= 0) {
    if (reset) {
      linger lg{1, 0};
      ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }
    CloseFd(&fd_);
  }
}

void SimConnection::ReadLoop() {
  MessageReader blocks(framing_);
  uint8_t chunk[65536];
  while (true) {
    bool reading;
    int end_request;
    {
      std::lock_guard lock(mutex_);
      reading = reading_;
      end_request = end_request_;
    }
    if (end_request != 0) {
      Shutdown(end_request == 2);
      break;
    }
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {reading ? fd_ : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) Drain(wake_[0]);
    {
      std::lock_guard lock(mutex_);
      reading = reading_ && end_request_ == 0;  // a stop asked for while polling holds at once
    }
    if (!reading || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      Shutdown(false);
      break;
    }
    MessageReader::Result result = blocks.Feed(chunk, static_cast<size_t>(n));
    // What arrived is recorded before anything answers it: a test that waits for the peer's
    // reaction to an answer then finds the message (or the login frame) it reacted to.
    {
      std::lock_guard lock(mutex_);
      bytes_read_ += static_cast<size_t>(n);
      bad_frames_ += result.bad_frames;
      messages_.insert(messages_.end(), result.messages.begin(), result.messages.end());
      control_.insert(control_.end(), result.control.begin(), result.control.end());
    }
    changed_.notify_all();
    for (const Bytes& frame : result.control) {
      if (frame[1] == kPhase2Login) {
        const Bytes answer = FrameMessage(framing_, login_response_, kPhase2Response);
        WriteAll(answer.data(), answer.size());
      }
    }
    for (const Bytes& message : result.messages) {
      if (observer_) observer_(message);
    }
    // The answer to a monitoring request or a phone query, or else the reply of a rule, or else
    // the scripted result of the invoke's operation, or else the replies of the responder, or
    // else the full result of a capability query (so that a responder can answer for a device
    // of its own), and then the follow-ups go out before the message counts as answered, so a
    // script step or a test that waits for the message runs after them.
    for (const Bytes& message : result.messages) {
      Answer(message);
      {
        std::lock_guard lock(mutex_);
        ++answered_;
      }
      changed_.notify_all();
    }
  }
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ending_ = true;
    answered_ = messages_.size();  // nothing more will be answered
  }
  changed_.notify_all();
}

void SimConnection::Answer(const Bytes& message) {
  static const std::vector<Rule> kNoRules;
  static const std::vector<FollowUp> kNoFollowUps;
  const std::vector<Rule>& rules = script_ ? script_->rules : kNoRules;
  const std::vector<FollowUp>& follow_ups = script_ ? script_->follow_ups : kNoFollowUps;
  bool answered = false;
  // The switch that lets a request time out: nothing answers these operations.
  if (script_ && !script_->unanswered.empty()) {
    if (const auto invoke = ParseInvoke(message)) {
      const auto& left = script_->unanswered;
      answered = std::find(left.begin(), left.end(), invoke->operation) != left.end();
    }
  }
  if (!answered && script_ && !script_->failed_invokes.empty()) {
    if (const auto invoke = ParseInvoke(message)) {
      const size_t nth = ++invokes_seen_[invoke->operation];
      for (const FailedInvoke& failed : script_->failed_invokes) {
        if (failed.operation != invoke->operation || (failed.nth != 0 && failed.nth != nth)) {
          continue;
        }
        SendMessage(OperationErrorOf(*invoke));
        answered = true;
        break;
      }
    }
  }
  if (!answered && script_ && script_->answer_monitoring) {
    if (auto answer = AnswerMonitorService(message, &next_xref_)) {
      SendMessage(*answer);
      answered = true;
    }
  }
  if (!answered && script_) {
    if (const std::optional<Bytes> answer = script_->phones.Answer(message)) {
      SendMessage(*answer);
      answered = true;
    }
  }
  for (const Rule& rule : rules) {
    if (answered) break;
    if (!rule.pattern.Matches(message)) continue;
    if (rule.segment_size) {
      SendSegmented(rule.reply, rule.segment_size);
    } else {
      SendMessage(rule.reply);
    }
    answered = true;
  }
  // An invoke that nothing else answered gets the scripted result of its operation.
  if (!answered && script_ && !script_->invoke_results.empty()) {
    if (const auto invoke = ParseInvoke(message)) {
      for (const InvokeResult& scripted : script_->invoke_results) {
        if (scripted.operation != invoke->operation) continue;
        SendMessage(ReturnResult(*invoke, scripted.result));
        answered = true;
        break;
      }
    }
  }
  if (!answered && responder_) {
    const std::vector<Bytes> replies = responder_(message);
    for (const Bytes& reply : replies) SendMessage(reply);
    answered = !replies.empty();
  }
  if (!answered) {
    if (const std::optional<Bytes> reply = CapabilityReplyTo(message)) SendMessage(*reply);
  }
  for (const FollowUp& follow_up : follow_ups) {
    if (!follow_up.pattern.Matches(message)) continue;
    for (const Bytes& m : follow_up.messages) SendMessage(m);
  }
}

void SimConnection::RunScript() {
  using K = Step::Kind;
  auto fail = [&](const Step& step, const std::string& why) {
    {
      std::lock_guard lock(mutex_);
      script_error_ = "line " + std::to_string(step.line) + ": " + why;
    }
    changed_.notify_all();
  };
  for (const Step& step : script_->steps) {
    bool ok = true;
    switch (step.kind) {
      case K::kExpect: {
        Bytes got;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock,
                        [&] { return script_cursor_ < answered_ || closed_ || ending_; });
          if (script_cursor_ >= messages_.size()) {
            lock.unlock();
            fail(step, "connection ended while expecting a message");
            return;
          }
          got = messages_[script_cursor_++];
        }
        if (!step.pattern.Matches(got)) {
          fail(step, "unexpected message " + ToHex(got));
          return;
        }
        break;
      }
      case K::kSend:
        ok = SendMessage(step.messages[0]);
        break;
      case K::kSendSegmented:
        ok = SendSegmented(step.messages[0], step.segment_size);
        break;
      case K::kSendSplit:
        ok = SendSplit(FrameMessage(framing_, step.messages[0]), step.pieces);
        break;
      case K::kSendCoalesced:
        ok = SendCoalesced(step.messages);
        break;
      case K::kRaw:
        ok = SendRaw(step.messages[0]);
        break;
      case K::kStopReading:
        StopReading();
        break;
      case K::kResumeReading:
        ResumeReading();
        break;
      case K::kReset:
        RequestEnd(true);
        break;
      case K::kClose:
        RequestEnd(false);
        break;
    }
    if (!ok) {
      fail(step, "write failed");
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    script_done_ = true;
  }
  changed_.notify_all();
}

std::optional<Bytes> SimConnection::WaitForMessage(Millis timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return test_cursor_ < answered_; })) {
    return std::nullopt;
  }
  return messages_[test_cursor_++];
}

bool SimConnection::WaitForClosed(Millis timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return closed_; });
}

bool SimConnection::IsClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::vector<Bytes> SimConnection::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<Bytes> SimConnection::ControlFrames() const {
  std::lock_guard lock(mutex_);
  return control_;
}

size_t SimConnection::BytesRead() const {
  std::lock_guard lock(mutex_);
  return bytes_read_;
}

int SimConnection::BadFrames() const {
  std::lock_guard lock(mutex_);
  return bad_frames_;
}

bool SimConnection::WaitForScriptEnd(Millis timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return script_done_ || !script_error_.empty(); });
  return script_done_;
}

std::string SimConnection::ScriptError() const {
  std::lock_guard lock(mutex_);
  return script_error_;
}

// ---------------------------------------------------------------------------------------------
// Simulator

PbxSimulator::PbxSimulator() : PbxSimulator(Script{}) {}

PbxSimulator::PbxSimulator(Script script)
    : script_(std::make_shared<const Script>(std::move(script))) {}

PbxSimulator::~PbxSimulator() { Stop(); }

void PbxSimulator::SetMessageObserver(std::function<void(const Bytes&)> observer) {
  observer_ = std::move(observer);
}

void PbxSimulator::SetSentObserver(std::function<void(const Bytes&)> observer) {
  sent_observer_ = std::move(observer);
}

void PbxSimulator::SetResponder(Responder responder) { responder_ = std::move(responder); }

bool PbxSimulator::Start(uint16_t port, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    CloseFd(&listen_fd_);
    CloseFd(&wake_[0]);
    CloseFd(&wake_[1]);
    return false;
  };
  if (!MakePipe(wake_)) return fail("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail("socket");
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (receive_buffer_ > 0) {
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_, sizeof receive_buffer_);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
  if (::listen(listen_fd_, 8) != 0) return fail("listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void PbxSimulator::Stop() {
  if (acceptor_.joinable()) {
    const uint8_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &one, 1);
    acceptor_.join();
  }
  std::vector<std::shared_ptr<SimConnection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& c : connections) c->RequestEnd(false);
  connections.clear();
  CloseFd(&listen_fd_);
  CloseFd(&wake_[0]);
  CloseFd(&wake_[1]);
}

void PbxSimulator::AcceptLoop() {
  while (true) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & POLLIN)) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Only this machine may talk to the simulator.
    if (peer.sin_family != AF_INET || (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
      ::close(fd);
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::shared_ptr<SimConnection> connection(
        new SimConnection(fd, script_, observer_, framing_, login_response_, responder_));
    connection->sent_observer_ = sent_observer_;
    connection->Start();
    {
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
    }
    changed_.notify_all();
  }
}

std::shared_ptr<SimConnection> PbxSimulator::WaitForConnection(size_t index, Millis timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return connections_.size() > index; }))
    return nullptr;
  return connections_[index];
}

Bytes PbxSimulator::DefaultLoginResponse() {
  Bytes body = {0x02, 0x01, 0x00, 0x03, 0x06};
  for (char c : std::string("SIMPBX")) body.push_back(static_cast<uint8_t>(c));
  body.push_back(0x00);
  body.push_back(10);
  for (char c : std::string("P30152-SIM")) body.push_back(static_cast<uint8_t>(c));
  return body;
}

size_t PbxSimulator::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace pbxsim
