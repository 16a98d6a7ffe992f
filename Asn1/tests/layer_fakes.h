/*
 * Lets a test stand on both sides of a layer without a real line. What the layer sends ends up in
 * FakeLink::frames, what it reports in the sink's log and messages, and each buffer made or freed
 * moves FakeAllocator::live. Nothing here calls back into the layer, so the test itself has to
 * deliver confirmations, data and line loss.
 */
#pragma once
// Fakes around one layer: a link that records the frames handed to it, an upper sink that
// records every report, and an allocator that counts its buffers.
#include <string>
#include <vector>

#include "Asn1/link_interfaces.h"
#include "testing/support/hex.h"

namespace asn1test {

using zudazad::testing::HexWord;

using Bytes = std::vector<BYTE>;

// Steps of 7 make neighbouring octets differ, so a shifted or swapped part shows up: Filled(3) is
// 1, 8, 15.
inline Bytes Filled(size_t n, BYTE seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + i * 7);
  return b;
}

// A count above 0 at the end means a buffer was kept, below 0 that one from elsewhere was freed
// here.
class FakeAllocator : public ICstaByteBufferAllocator {
 public:
  CCstaByteBuffer* AllocBuffer() override {
    ++live;
    return new CCstaByteBuffer;
  }
  void FreeBuffer(CCstaByteBuffer* p) override {
    if (!p) return;
    --live;
    delete p;
  }
  CCstaByteBuffer* Make(const Bytes& bytes) {
    CCstaByteBuffer* b = AllocBuffer();
    if (!bytes.empty())
      std::copy(bytes.begin(), bytes.end(), b->SetLength(static_cast<int>(bytes.size())));
    return b;
  }
  int live = 0;
};

class FakeLink : public ICstaLink {
 public:
  // Counts without deleting, since the test owns the object. The initial 1 stands for the test's
  // own reference.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  BOOL Send(const BYTE* pData, DWORD dwLength) override {
    if (refuse) {
      SetLastError(refuse);
      return FALSE;
    }
    // Copies the octets, because the layer may free its buffer once Send returns.
    frames.emplace_back(pData, pData + dwLength);
    return TRUE;
  }
  void Close() override { ++closes; }
  int refs = 1;
  int closes = 0;
  DWORD refuse = 0;
  std::vector<Bytes> frames;
};

class RecordingLayerSink : public ICstaLayerSink {
 public:
  explicit RecordingLayerSink(ICstaByteBufferAllocator* allocator) : allocator_(allocator) {}
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  void OnLayerConnect() override { log.push_back("connect"); }
  void OnLayerDisconnect(DWORD c) override { log.push_back("disconnect " + HexWord(c)); }
  void OnLayerSendDone() override { log.push_back("send-done"); }
  // The buffer belongs to the sink from here on, so it is copied first and freed last. A null
  // buffer is logged with length -1.
  void OnLayerReceive(BYTE type, CCstaByteBuffer* b) override {
    log.push_back("receive " + std::to_string(type) + " " + std::to_string(b ? b->Length() : -1));
    messages.emplace_back(b && b->Data() ? Bytes(b->Data(), b->Data() + b->Length()) : Bytes());
    allocator_->FreeBuffer(b);
  }
  // Logged like the single reports it stands for, each message marked as one of a run.
  void OnLayerReceiveRun(const CCstaSpan* m, DWORD n, CCstaRxChunk* chunk) override {
    ++runs;
    for (DWORD i = 0; i < n; ++i) {
      log.push_back("run-receive " + std::to_string(m[i].dwLength));
      messages.emplace_back(m[i].pData, m[i].pData + m[i].dwLength);
      // Each span has to lie wholly inside the chunk that came with it; a null chunk skips the
      // check.
      if (chunk && (m[i].pData < chunk->Data() ||
                    m[i].pData + m[i].dwLength > chunk->Data() + chunk->Size())) {
        log.push_back("outside its chunk");
      }
    }
  }
  void OnLayerError(DWORD c) override { log.push_back("error " + HexWord(c)); }

  void UseAllocator(ICstaByteBufferAllocator* allocator) { allocator_ = allocator; }
  int refs = 1;
  int runs = 0;
  std::vector<std::string> log;
  std::vector<Bytes> messages;

 private:
  ICstaByteBufferAllocator* allocator_;
};

}  // namespace asn1test
