#pragma once
// The simulated PBX on the far end of a serial line: a pseudo-terminal pair whose terminal side
// the link under test opens as its port, and on whose master side the simulator speaks the
// V.24 block protocol (DLE STX ... DLE ETX BCC, DLE '0' / DLE '1', NAK, DLE ENQ). The blocks
// carry messages in one of the framings, and the script's rules answer them as over TCP.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/pbxsim/block.h"
#include "testing/pbxsim/script.h"

namespace pbxsim {

class V24Peer {
 public:
  explicit V24Peer(Framing framing = Framing::kPhase3, std::shared_ptr<const Script> script = {});
  ~V24Peer();
  V24Peer(const V24Peer&) = delete;
  V24Peer& operator=(const V24Peer&) = delete;

  // Opens the pair and starts the peer; the terminal side's path is then TerminalPath().
  bool Start(std::string* error = nullptr);
  const std::string& TerminalPath() const { return terminal_path_; }
  // Whether the link's start block is answered (default yes).
  void SetAnswerStart(bool answer) { answer_start_ = answer; }
  // Whether data blocks are acknowledged (default yes); unanswered blocks are still taken.
  void SetAnswerBlocks(bool answer) { answer_blocks_ = answer; }

  // One message in one block, sent once the previous block of the peer has been acknowledged.
  bool SendMessage(const Bytes& message, uint8_t kind = kPhase2Data);
  bool SendRaw(const Bytes& bytes);
  // An empty block, which (re)starts the protocol on the other side.
  bool SendEmptyBlock();
  // Closes the master side: the terminal side sees a hang-up.
  void HangUp();

  // The next received message not yet taken, once its acknowledgement and answer have gone out.
  std::optional<Bytes> WaitForMessage(std::chrono::milliseconds timeout);
  // Phase 2 login and logoff frames, recorded as they arrive (before they are answered).
  std::vector<Bytes> ControlFrames() const;
  int StartBlocks() const;                   // empty blocks received
  int BadBlocks() const;                     // blocks with a wrong sum
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  static Bytes Block(const Bytes& data);  // a data block as it goes on the line

 private:
  void Loop();
  void OnByte(uint8_t b);
  void OnBlock(const Bytes& data);
  void Write(const Bytes& bytes);
  void SendNextLocked();

  Framing framing_;
  std::shared_ptr<const Script> script_;
  MessageReader reader_;
  int master_ = -1;
  int terminal_ = -1;  // kept open, so that the link closing its port is no hang-up here
  int wake_[2] = {-1, -1};
  std::string terminal_path_;
  std::atomic<bool> answer_start_{true};
  std::atomic<bool> answer_blocks_{true};
  std::thread thread_;

  // Receiving (peer thread only).
  enum { kHunt, kAfterDle, kInData, kDataDle, kBcc } rx_ = kHunt;
  Bytes rx_data_;
  uint8_t rx_sum_ = 0;
  uint8_t rx_toggle_ = 0;
  Bytes last_ack_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Bytes> to_send_;  // blocks waiting for their turn
  bool awaiting_ack_ = false;
  std::chrono::steady_clock::time_point sent_at_;
  Bytes in_flight_;
  std::vector<Bytes> messages_;
  size_t answered_ = 0;  // of messages_, those whose acknowledgement and answer have gone out
  size_t cursor_ = 0;
  std::vector<Bytes> control_;
  int start_blocks_ = 0;
  int bad_blocks_ = 0;
  bool stop_ = false;
};

}  // namespace pbxsim
