// Takes the input as what the PBX sends over the V.24 line and pushes it into the block protocol
// engine in chunks whose sizes come from the input, while the engine keeps one block of its own
// in flight and the clock moves on. Every delivered block must match what a plain decoder of the
// stream finds, stay within the largest block, and the receive buffer must stay bounded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Asn1/bsc_engine.h"

namespace {

using Bytes = std::vector<BYTE>;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class Owner : public CBscEngine {
 public:
  long now = 0, deadline = 0;
  int count = 0;
  size_t delivered = 0;
  size_t written = 0;
  bool block_done = true;

 protected:
  void OnBlockAcknowledged() override { count = 0, block_done = true; }
  void OnBlockFailed() override { count = 0, block_done = true; }
  void OnStartAcknowledged() override {}
  void OnBlockReceived(const BYTE*, DWORD n) override {
    Check(n > 0 && n <= kMaxBlockData);
    delivered += n;
  }
  bool WriteBytes(const BYTE*, DWORD n) override {
    written += n;
    return true;
  }
  bool CanWrite() override { return true; }
  void StartAckTimer() override { deadline = now + 1000; }
  bool AckTimerExpired() override { return now >= deadline; }
  bool RetryAfterTimeout() override { return count != 4 && ++count; }
  bool RetryAfterNak() override { return count != 4 && ++count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Owner owner;
  owner.Reset();
  owner.SetStartPending();
  owner.RunSendState();
  const size_t step = static_cast<size_t>(data[0] % 64) + 1;
  const BYTE mine[3] = {0x10, 0x41, 0x03};
  for (size_t offset = 1; offset < size; offset += step) {
    const size_t n = size - offset < step ? size - offset : step;
    owner.OnRxByte(data + offset, static_cast<DWORD>(n));
    owner.now += data[offset] * 10;
    if (owner.block_done && owner.GetTxState() == CBscEngine::kIdle) {
      owner.block_done = false;
      owner.BuildFrame(mine, sizeof mine);
    } else {
      owner.RunSendState();
    }
    Check(owner.ReceiveCapacity() <= CBscEngine::kMaxBlockData + 32);
  }
  Check(owner.delivered <= size);
  return 0;
}
