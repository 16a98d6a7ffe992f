#include "Asn1/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Asn1/layer5_phase3.h"
#include "Asn1/tests/layer_fakes.h"

namespace asn1test {
namespace {

Bytes SingleBlock(const Bytes& data) {
  Bytes block{0x26, static_cast<BYTE>(0x80 | (data.size() / 256)),
              static_cast<BYTE>(data.size() % 256)};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A socket whose bytes arrive in the given pieces: each read takes at most what has arrived.
class PiecewiseSource {
 public:
  explicit PiecewiseSource(const Bytes& stream) : stream_(stream) {}
  void Arrive(size_t n) { arrived_ = std::min(stream_.size(), arrived_ + n); }
  static int Read(void* self_, BYTE* dest, int want) {
    auto* self = static_cast<PiecewiseSource*>(self_);
    const size_t n = std::min(self->arrived_ - self->taken_, static_cast<size_t>(want));
    if (n == 0) return -1;
    std::copy_n(self->stream_.begin() + static_cast<long>(self->taken_), n, dest);
    self->taken_ += n;
    return static_cast<int>(n);
  }

 private:
  Bytes stream_;
  size_t arrived_ = 0;
  size_t taken_ = 0;
};

// Logs what the reader delivers; can keep every chunk it is given, as a slow core would.
class RunSink : public ICstaLinkSink, public ICstaRawBufferTracer {
 public:
  ~RunSink() {
    for (const Held& h : held) h.chunk->Release();
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void OnLinkUp() override {}
  void OnLinkDown(DWORD) override {}
  void OnLinkSendDone() override {}
  void OnLinkReceive(const BYTE* data, DWORD length) override {
    log.push_back("frame " + std::to_string(length));
    frames.emplace_back(data, data + length);
  }
  void OnLinkError(DWORD code) override { log.push_back("error " + HexWord(code)); }
  void OnLinkReceiveRun(const CCstaSpan* spans, DWORD count, CCstaRxChunk* chunk) override {
    log.push_back("run " + std::to_string(count));
    chunks.insert(chunk);
    for (DWORD i = 0; i < count; ++i) {
      EXPECT_GE(spans[i].pData, chunk->Data());
      EXPECT_LE(spans[i].pData + spans[i].dwLength, chunk->Data() + chunk->Size());
      frames.emplace_back(spans[i].pData, spans[i].pData + spans[i].dwLength);
      if (keep) {
        chunk->AddRef();
        held.push_back({chunk, spans[i], frames.back()});
      }
    }
  }
  void TraceRawTx(const BYTE*, DWORD) override {}
  void TraceRawRx(const BYTE*, DWORD length) override {
    log.push_back("trace " + std::to_string(length));
  }

  struct Held {
    CCstaRxChunk* chunk;
    CCstaSpan span;
    Bytes copy;
  };
  bool keep = false;
  std::vector<std::string> log;
  std::vector<Bytes> frames;
  std::set<CCstaRxChunk*> chunks;  // every chunk a run came in
  std::vector<Held> held;
};

struct ReadCase {
  const char* name;
  Bytes stream;
  std::vector<size_t> pieces;  // what arrives before each read notification
  bool traced;
  std::vector<std::string> log;
  CCstaFrameReader::Result last;
};

TEST(FrameReader, TheFramesOfOneReadGoAsOneRunAndEverythingElseInItsPlace) {
  const Bytes a = SingleBlock({1, 2}), b = SingleBlock({}), c = SingleBlock(Filled(300));
  const ReadCase cases[] = {
      {"three whole frames",
       Join({a, b, c}),
       {a.size() + b.size() + c.size()},
       false,
       {"run 3"},
       CCstaFrameReader::kWaiting},
      {"a frame cut across reads",
       Join({a, c}),
       {a.size() + 10, c.size() - 10},
       false,
       {"run 1", "run 1"},
       CCstaFrameReader::kWaiting},
      {"a header cut across reads",
       Join({a, c}),
       {a.size() + 2, c.size() - 2},
       false,
       {"run 1", "run 1"},
       CCstaFrameReader::kWaiting},
      {"a header announcing more than a buffer holds",
       Join({a, {0x26, 0xFF, 0xFF}, Bytes(32767, 0), b}),
       {a.size() + 3 + 32767 + b.size()},
       false,
       {"run 1", "error 8004101A", "run 1"},
       CCstaFrameReader::kWaiting},
      {"a stream out of step after a frame",
       Join({a, {0x20, 0x80, 0x01, 0x00}, b}),
       {a.size() + 4 + b.size()},
       false,
       {"run 1"},
       CCstaFrameReader::kOutOfStep},
      {"with a tracer, one by one",
       Join({a, b}),
       {a.size() + b.size()},
       true,
       {"trace 5", "frame 5", "trace 3", "frame 3"},
       CCstaFrameReader::kWaiting},
  };
  for (const ReadCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    PiecewiseSource source(rc.stream);
    CCstaFrameReader reader(CCstaStrategyPhase3::Instance());
    RunSink sink;
    CCstaFrameReader::Result result = CCstaFrameReader::kWaiting;
    for (size_t piece : rc.pieces) {
      source.Arrive(piece);
      result = reader.Read(&PiecewiseSource::Read, &source, &sink, rc.traced ? &sink : nullptr);
    }
    EXPECT_EQ(sink.log, rc.log);
    EXPECT_EQ(result, rc.last);
  }
}

// A chunk that a sink still holds is never written over: the frames kept from it read as they
// came however much follows. A sink that lets go at once gets the same few chunks again.
TEST(FrameReader, HeldChunksAreNeverWrittenOverAndFreeOnesAreReused) {
  std::vector<Bytes> blocks;
  for (int i = 0; i < 3000; ++i) blocks.push_back(SingleBlock(Filled(40 + i % 200, BYTE(i))));
  const Bytes stream = Join(blocks);
  const struct {
    const char* name;
    bool keep;
    size_t piece;  // 0: each read takes one whole block
  } cases[] = {{"kept, reads across frames", true, 7001},
               {"kept, reads of whole frames", true, 0},
               {"let go", false, 7001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool keep = c.keep;
    PiecewiseSource source(stream);
    CCstaFrameReader reader(CCstaStrategyPhase3::Instance());
    RunSink sink;
    sink.keep = keep;
    for (size_t at = 0, i = 0; at < stream.size(); ++i) {
      const size_t piece = c.piece ? c.piece : blocks[i].size();
      source.Arrive(piece);
      at += piece;
      reader.Read(&PiecewiseSource::Read, &source, &sink, nullptr);
    }
    ASSERT_EQ(sink.frames, blocks);
    for (const RunSink::Held& h : sink.held) {
      ASSERT_EQ(Bytes(h.span.pData, h.span.pData + h.span.dwLength), h.copy);
    }
    if (keep) {
      EXPECT_GT(sink.chunks.size(), 3u) << "held chunks are replaced, not reused";
    } else {
      EXPECT_EQ(sink.chunks.size(), 1u) << "a chunk nobody holds is read into again";
    }
  }
}

}  // namespace
}  // namespace asn1test
