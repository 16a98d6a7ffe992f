// Takes the input as the byte stream a PBX sends over TCP and pushes it, in reads of sizes drawn
// from the input itself, through the TCP worker's frame reader into the Phase 3 layer, as the
// worker does at each read notification. A model built from the whole stream at once says which
// frames, bad-frame reports, messages and reassembly failures must come out; any difference,
// a message larger than a buffer holds, more octets out than went in, a reader that stops making
// progress, or a buffer left behind stops the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Asn1/frame_reader.h"
#include "Asn1/layer5_phase3.h"
#include "platform/winsock.h"

namespace {

using Bytes = std::vector<BYTE>;

[[noreturn]] void Fail() { __builtin_trap(); }
void Check(bool ok) {
  if (!ok) Fail();
}

// What one read notification leaves the reader: the bytes that have arrived and not been taken.
struct Socket {
  const BYTE* data;
  size_t arrived = 0;  // bytes of the stream that have reached the socket
  size_t taken = 0;    // bytes the reader has taken out

  static int Recv(void* pContext, BYTE* pDest, int nWant) {
    auto* self = static_cast<Socket*>(pContext);
    Check(nWant > 0);
    size_t n = self->arrived - self->taken;
    if (n == 0) return -1;  // would block
    if (n > static_cast<size_t>(nWant)) n = static_cast<size_t>(nWant);
    std::memcpy(pDest, self->data + self->taken, n);
    self->taken += n;
    return static_cast<int>(n);
  }
};

// Read sizes from a generator seeded by the whole input: single bytes, a few bytes, runs of up
// to a few hundred, or everything at once.
class Splitter {
 public:
  Splitter(const BYTE* data, size_t size) {
    state_ = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 1099511628211ull;
    if (state_ == 0) state_ = 1;
  }
  size_t Next(size_t left) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    size_t n = left;
    switch (state_ % 4) {
      case 0:
        n = 1;
        break;
      case 1:
        n = 1 + (state_ >> 8) % 4;
        break;
      case 2:
        n = 1 + (state_ >> 8) % 512;
        break;
      default:
        break;
    }
    return n < left ? n : left;
  }

 private:
  std::uint64_t state_;
};

// What the reader must hand up, found from the whole stream: frames as the header announces
// them, and a bad-frame report (its announced length skipped) for an announcement no buffer holds,
// up to the first header without the block mark, after which the stream is out of step and
// nothing more comes out.
struct Cut {
  bool bad;
  size_t offset, length;
};

std::vector<Cut> CutStream(const BYTE* data, size_t size, bool* out_of_step) {
  std::vector<Cut> cuts;
  size_t pos = 0;
  *out_of_step = false;
  while (size - pos >= CSTA_BLOCK_HEADER) {
    if (data[pos] != CSTA_BLOCK_MARK) {
      *out_of_step = true;
      break;
    }
    const BYTE b1 = data[pos + 1], b2 = data[pos + 2];
    const size_t length = CSTA_BLOCK_HEADER + b2 + ((b1 & 0x80) ? (b1 & 0x7Fu) * 256u : 0u);
    if (length > static_cast<size_t>(CCstaByteBuffer::kMaxLength)) {
      cuts.push_back({true, pos, length});
    } else if (length <= size - pos) {
      cuts.push_back({false, pos, length});
    } else {
      break;
    }
    if (length > size - pos) break;
    pos += length;
  }
  return cuts;
}

class Allocator : public ICstaByteBufferAllocator {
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
  int live = 0;
};

class Link : public ICstaLink {
 public:
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  BOOL Send(const BYTE*, DWORD) override { return TRUE; }
  void Close() override {}
  int refs = 1;
};

// One report of the layer to the core.
struct Report {
  enum Kind { kMessage, kError, kDisconnect } kind;
  DWORD code;
  Bytes message;
  bool operator==(const Report& o) const {
    return kind == o.kind && code == o.code && message == o.message;
  }
};

class UpperSink : public ICstaLayerSink {
 public:
  explicit UpperSink(Allocator* allocator) : allocator_(allocator) {}
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  void OnLayerConnect() override {}
  void OnLayerDisconnect(DWORD c) override { reports.push_back({Report::kDisconnect, c, {}}); }
  void OnLayerSendDone() override { Fail(); }
  void OnLayerReceive(BYTE type, CCstaByteBuffer* b) override {
    Check(type == CSTA_MSG_DATA && b != nullptr);
    const int length = b->Length();
    Check(length >= 0 && length <= CCstaByteBuffer::kMaxLength);
    Check(length == 0 || b->Data() != nullptr);
    delivered += static_cast<size_t>(length);
    reports.push_back(
        {Report::kMessage, 0, length ? Bytes(b->Data(), b->Data() + length) : Bytes()});
    allocator_->FreeBuffer(b);
  }
  void OnLayerReceiveRun(const CCstaSpan* messages, DWORD count, CCstaRxChunk* chunk) override {
    Check(chunk != nullptr && count > 0);
    for (DWORD i = 0; i < count; ++i) {
      const DWORD length = messages[i].dwLength;
      Check(length <= static_cast<DWORD>(CCstaByteBuffer::kMaxLength));
      Check(messages[i].pData >= chunk->Data() &&
            messages[i].pData + length <= chunk->Data() + chunk->Size());
      delivered += length;
      reports.push_back(
          {Report::kMessage, 0, Bytes(messages[i].pData, messages[i].pData + length)});
      if (hold) {
        chunk->AddRef();
        held.push_back({chunk, messages[i].pData, reports.back().message});
      }
    }
  }
  // The messages kept past their run still read as they came: the reader wrote over none.
  void CheckHeld() {
    for (Held& h : held) {
      Check(h.copy.empty() || std::memcmp(h.data, h.copy.data(), h.copy.size()) == 0);
      h.chunk->Release();
    }
    held.clear();
  }
  void OnLayerError(DWORD c) override { reports.push_back({Report::kError, c, {}}); }

  struct Held {
    CCstaRxChunk* chunk;
    const BYTE* data;
    Bytes copy;
  };
  int refs = 1;
  bool hold = false;  // keep the chunk of every message of a run until the end
  std::vector<Held> held;
  size_t delivered = 0;  // data octets of every message so far
  std::vector<Report> reports;

 private:
  Allocator* allocator_;
};

// Sits between reader and layer: checks each report of the reader against the cut of the whole
// stream, predicts what the layer must make of it, hands it on and compares.
class Tap : public ICstaLinkSink, public ICstaRawBufferTracer {
 public:
  Tap(const BYTE* stream, std::vector<Cut> cuts, ICstaLinkSink* layer, UpperSink* upper)
      : stream_(stream), cuts_(std::move(cuts)), layer_(layer), upper_(upper) {}

  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void OnLinkUp() override { layer_->OnLinkUp(); }
  void OnLinkSendDone() override { Fail(); }

  void OnLinkDown(DWORD cause) override {
    std::vector<Report> expected{{Report::kDisconnect, cause, {}}};
    if (joined_blocks_)
      expected.push_back({Report::kError, static_cast<DWORD>(ASN1_E_LINK_FAILURE), {}});
    DropJoined();
    Forward(expected, [&] { layer_->OnLinkDown(cause); });
  }

  void TraceRawRx(const BYTE* pData, DWORD dwLength) override {
    traced_ = pData;
    traced_length_ = dwLength;
  }
  void TraceRawTx(const BYTE*, DWORD) override { Fail(); }

  void OnLinkError(DWORD code) override {
    Check(code == static_cast<DWORD>(ASN1_E_BAD_FRAME));
    Check(next_ < cuts_.size() && cuts_[next_].bad);
    ++next_;
    // A refused frame ends the message being joined; frames after it start afresh.
    std::vector<Report> expected;
    if (joined_blocks_)
      expected.push_back({Report::kError, static_cast<DWORD>(ASN1_E_LINK_FAILURE), {}});
    expected.push_back({Report::kError, code, {}});
    DropJoined();
    Forward(expected, [&] { layer_->OnLinkError(code); });
  }

  void OnLinkReceive(const BYTE* pData, DWORD dwLength) override {
    CheckCut(pData, dwLength);
    Check(traced_ == pData && traced_length_ == dwLength);
    traced_ = nullptr;
    Forward(Expect(pData, dwLength), [&] { layer_->OnLinkReceive(pData, dwLength); });
  }

  // Without a tracer the frames of one read come as a run: the layer must make of it what it
  // makes of the same frames one by one.
  void OnLinkReceiveRun(const CCstaSpan* frames, DWORD count, CCstaRxChunk* chunk) override {
    Check(traced_ == nullptr && chunk != nullptr && count > 0);
    std::vector<Report> expected;
    for (DWORD i = 0; i < count; ++i) {
      Check(frames[i].pData >= chunk->Data() &&
            frames[i].pData + frames[i].dwLength <= chunk->Data() + chunk->Size());
      CheckCut(frames[i].pData, frames[i].dwLength);
      for (Report& r : Expect(frames[i].pData, frames[i].dwLength)) expected.push_back(r);
    }
    Forward(expected, [&] { layer_->OnLinkReceiveRun(frames, count, chunk); });
  }

  // Every frame the whole stream holds has come out.
  bool AllCut() const { return next_ == cuts_.size(); }

 private:
  // The layer's answer to one whole block: a bad mark is refused and leaves the message being
  // joined alone; a block out of sequence drops that message; the last block completes it.
  std::vector<Report> Expect(const BYTE* frame, DWORD length) {
    if (frame[0] != CSTA_BLOCK_MARK)
      return {{Report::kError, static_cast<DWORD>(ASN1_E_BAD_FRAME), {}}};
    const bool single = (frame[1] & 0x80) != 0;
    const size_t to_come = single ? 1 : (frame[1] & 0x7Fu) + 1;
    const size_t data_length = single ? (frame[1] & 0x7Fu) * 256u + frame[2] : frame[2];
    Check(data_length == length - CSTA_BLOCK_HEADER);
    if (joined_blocks_ == 0) message_blocks_ = to_come;
    // Segments count down to 0: the block must say exactly how many of the message are left.
    if (message_blocks_ - joined_blocks_ != to_come) {
      DropJoined();
      return {{Report::kError, static_cast<DWORD>(ASN1_E_LINK_FAILURE), {}}};
    }
    joined_.insert(joined_.end(), frame + CSTA_BLOCK_HEADER, frame + length);
    if (++joined_blocks_ != message_blocks_) return {};
    Report done{Report::kMessage, 0, joined_};
    DropJoined();
    return {done};
  }

  void CheckCut(const BYTE* frame, DWORD length) {
    Check(next_ < cuts_.size() && !cuts_[next_].bad);
    const Cut& cut = cuts_[next_++];
    Check(length == cut.length && std::memcmp(frame, stream_ + cut.offset, length) == 0);
  }

  void DropJoined() {
    joined_.clear();
    joined_blocks_ = message_blocks_ = 0;
  }

  template <typename F>
  void Forward(const std::vector<Report>& expected, F call) {
    upper_->reports.clear();
    call();
    Check(upper_->reports == expected);
  }

  const BYTE* stream_;
  std::vector<Cut> cuts_;
  size_t next_ = 0;
  ICstaLinkSink* layer_;
  UpperSink* upper_;
  const BYTE* traced_ = nullptr;
  DWORD traced_length_ = 0;
  Bytes joined_;               // data of the message being joined
  size_t joined_blocks_ = 0;   // its blocks so far; 0 when none is being joined
  size_t message_blocks_ = 0;  // the blocks its first block announced
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const BYTE* stream = data;
  Allocator allocator;
  Link link;
  UpperSink upper(&allocator);
  auto* layer = new CCstaLayer5Phase3;
  layer->Attach(&link, &upper, &allocator);
  bool out_of_step = false;
  Tap tap(stream, CutStream(stream, size, &out_of_step), layer->LinkSink(), &upper);
  tap.OnLinkUp();

  CCstaFrameReader reader(CCstaStrategyPhase3::Instance());
  const bool traced = size % 2 == 0;  // with a tracer frames come one by one, else in runs
  upper.hold = size % 4 == 1;
  Socket socket{stream};
  Splitter splitter(stream, size);
  size_t reads = 0;
  while (socket.arrived < size) {
    socket.arrived += splitter.Next(size - socket.arrived);
    // One read notification after another while bytes wait, as the socket posts them; each
    // takes at least one byte.
    while (socket.taken < socket.arrived) {
      Check(++reads <= size);
      const bool stopped = reader.Read(&Socket::Recv, &socket, &tap, traced ? &tap : nullptr) ==
                           CCstaFrameReader::kOutOfStep;
      Check(upper.delivered <= socket.taken);
      if (stopped) break;
    }
    if (reader.IsOutOfStep()) break;
  }
  Check(tap.AllCut());
  Check(reader.IsOutOfStep() == out_of_step);

  tap.OnLinkDown(WSAECONNRESET);
  layer->Release();
  Check(allocator.live == 0 && link.refs == 1 && upper.refs == 1);
  upper.CheckHeld();
  return 0;
}
