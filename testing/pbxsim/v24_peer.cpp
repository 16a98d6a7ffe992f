#include "testing/pbxsim/v24_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "testing/pbxsim/pbx_simulator.h"

namespace pbxsim {

namespace {
constexpr uint8_t DLE = 0x10, STX = 0x02, ETX = 0x03, ENQ = 0x05, NAK = 0x15;
// A block of the peer that is not acknowledged in this time goes out again.
constexpr auto kRepeatAfter = std::chrono::milliseconds(2000);
}  // namespace

Bytes V24Peer::Block(const Bytes& data) {
  Bytes frame{DLE, STX};
  uint8_t sum = 0x13;
  for (uint8_t b : data) {
    frame.push_back(b);
    sum = static_cast<uint8_t>(sum + b);
    if (b == DLE) {
      frame.push_back(b);
      sum = static_cast<uint8_t>(sum + b);
    }
  }
  frame.insert(frame.end(), {DLE, ETX, sum});
  return frame;
}

V24Peer::V24Peer(Framing framing, std::shared_ptr<const Script> script)
    : framing_(framing), script_(std::move(script)), reader_(framing) {}

V24Peer::~V24Peer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (wake_[1] >= 0) {
    const uint8_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &one, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&master_, &terminal_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool V24Peer::Start(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("grantpt");
  const char* name = ::ptsname(master_);
  if (!name) return fail("ptsname");
  terminal_path_ = name;
  terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) return fail("open terminal");
  termios tio{};
  ::tcgetattr(terminal_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(terminal_, TCSANOW, &tio);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void V24Peer::Write(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    } else {
      return;
    }
  }
}

void V24Peer::SendNextLocked() {
  if (awaiting_ack_ || to_send_.empty()) return;
  in_flight_ = std::move(to_send_.front());
  to_send_.pop_front();
  awaiting_ack_ = true;
  sent_at_ = std::chrono::steady_clock::now();
  Write(in_flight_);
}

bool V24Peer::SendMessage(const Bytes& message, uint8_t kind) {
  std::lock_guard lock(mutex_);
  if (master_ < 0) return false;
  to_send_.push_back(Block(FrameMessage(framing_, message, kind)));
  SendNextLocked();
  return true;
}

bool V24Peer::SendRaw(const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  if (master_ < 0) return false;
  Write(bytes);
  return true;
}

bool V24Peer::SendEmptyBlock() { return SendRaw({DLE, STX, DLE, ETX, 0x13}); }

void V24Peer::HangUp() {
  std::lock_guard lock(mutex_);
  for (int* fd : {&terminal_, &master_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  const uint8_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &one, 1);
}

void V24Peer::Loop() {
  uint8_t chunk[4096];
  while (true) {
    int fd;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      fd = master_;
      if (awaiting_ack_ && std::chrono::steady_clock::now() - sent_at_ > kRepeatAfter) {
        sent_at_ = std::chrono::steady_clock::now();
        Write(in_flight_);
      }
    }
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    ::poll(fds, 2, 100);
    if (fds[0].revents & POLLIN) {
      while (::read(wake_[0], chunk, sizeof chunk) > 0) {
      }
    }
    if (fd < 0 || !(fds[1].revents & POLLIN)) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) OnByte(chunk[i]);
    changed_.notify_all();
  }
}

void V24Peer::OnByte(uint8_t b) {
  switch (rx_) {
    case kHunt:
      if (b == DLE) rx_ = kAfterDle;
      if (b == NAK) {
        std::lock_guard lock(mutex_);
        if (awaiting_ack_) Write(in_flight_);
      }
      return;
    case kAfterDle:
      rx_ = kHunt;
      if (b == STX) {
        rx_data_.clear();
        rx_sum_ = 0;
        rx_ = kInData;
      } else if (b == ENQ) {
        std::lock_guard lock(mutex_);
        Write(last_ack_.empty() ? Bytes{DLE, '0'} : last_ack_);
      } else if (b == '0' || b == '1') {
        std::lock_guard lock(mutex_);
        awaiting_ack_ = false;
        SendNextLocked();
      }
      return;
    case kInData:
      if (b == DLE) {
        rx_ = kDataDle;
      } else {
        rx_data_.push_back(b);
        rx_sum_ = static_cast<uint8_t>(rx_sum_ + b);
      }
      return;
    case kDataDle:
      if (b == ETX) {
        rx_sum_ = static_cast<uint8_t>(rx_sum_ + 0x13);
        rx_ = kBcc;
      } else if (b == DLE) {
        rx_data_.push_back(b);
        rx_sum_ = static_cast<uint8_t>(rx_sum_ + 0x20);
        rx_ = kInData;
      } else {
        rx_ = kHunt;
      }
      return;
    case kBcc:
      rx_ = kHunt;
      if (b != rx_sum_) {
        std::lock_guard lock(mutex_);
        ++bad_blocks_;
        last_ack_ = {NAK};
        Write(last_ack_);
        return;
      }
      if (rx_data_.empty()) {
        bool answer;
        {
          std::lock_guard lock(mutex_);
          ++start_blocks_;
          answer = answer_start_;
          // The empty block counts as the first: the next block is answered DLE '1'.
          rx_toggle_ = 1;
          last_ack_ = {DLE, '0'};
          if (answer) Write(last_ack_);
        }
        return;
      }
      OnBlock(rx_data_);
      return;
  }
}

// The block's messages and frames are recorded before the acknowledgement and the answers go
// out, so that a test that waits for the link's reaction to either finds what it reacted to.
void V24Peer::OnBlock(const Bytes& data) {
  MessageReader::Result result = reader_.Feed(data.data(), data.size());
  {
    std::lock_guard lock(mutex_);
    messages_.insert(messages_.end(), result.messages.begin(), result.messages.end());
    control_.insert(control_.end(), result.control.begin(), result.control.end());
    bad_blocks_ += result.bad_frames;
    last_ack_ = {DLE, static_cast<uint8_t>(rx_toggle_ ? '1' : '0')};
    rx_toggle_ ^= 1;
    if (answer_blocks_) Write(last_ack_);
  }
  changed_.notify_all();
  for (const Bytes& frame : result.control) {
    if (frame[1] == kPhase2Login) {
      SendMessage(PbxSimulator::DefaultLoginResponse(), kPhase2Response);
    }
  }
  for (const Bytes& message : result.messages) {
    if (script_) {
      for (const Rule& rule : script_->rules) {
        if (!rule.pattern.Matches(message)) continue;
        SendMessage(rule.reply);
        break;
      }
    }
    {
      std::lock_guard lock(mutex_);
      ++answered_;
    }
    changed_.notify_all();
  }
}

std::optional<Bytes> V24Peer::WaitForMessage(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return answered_ > cursor_; })) {
    return std::nullopt;
  }
  return messages_[cursor_++];
}

bool V24Peer::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < limit) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

std::vector<Bytes> V24Peer::ControlFrames() const {
  std::lock_guard lock(mutex_);
  return control_;
}

int V24Peer::StartBlocks() const {
  std::lock_guard lock(mutex_);
  return start_blocks_;
}

int V24Peer::BadBlocks() const {
  std::lock_guard lock(mutex_);
  return bad_blocks_;
}

}  // namespace pbxsim
