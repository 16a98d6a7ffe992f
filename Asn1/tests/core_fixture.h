#pragma once
// A connection core driven by hand: its link is a fake whose reports the test makes, its window
// is pumped by the test, and its clock is injected.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Asn1/asn1_impl.h"
#include "platform/win_types.h"
#include "testing/support/hex.h"

namespace asn1test {

using zudazad::testing::HexWord;

using Bytes = std::vector<BYTE>;

// a followed by b.
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A link that records the blocks it is given; the test plays its worker.
class ScriptedLink final : public ICstaLink {
 public:
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override {
    const int n = --refs;
    if (n == 0) {
      if (sink) sink->Release();
      sink = nullptr;
      if (alive) *alive = false;
      delete this;
    }
    return static_cast<ULONG>(n);
  }
  BOOL Send(const BYTE* pData, DWORD dwLength) override {
    if (refuse) {
      SetLastError(refuse);
      return FALSE;
    }
    blocks.emplace_back(pData, pData + dwLength);
    return TRUE;
  }
  void Close() override { closed = true; }

  // As the worker would report.
  void Up() { sink->OnLinkUp(); }
  void Down(DWORD cause) { sink->OnLinkDown(cause); }
  void Done() { sink->OnLinkSendDone(); }
  void Error(DWORD code) { sink->OnLinkError(code); }
  void Frame(const Bytes& frame) {
    if (tracer) tracer->TraceRawRx(frame.data(), static_cast<DWORD>(frame.size()));
    sink->OnLinkReceive(frame.data(), static_cast<DWORD>(frame.size()));
  }
  // The frames as one read delivers them: side by side in a chunk, as one run. Then the link
  // lets go of the chunk, and writes over it when nobody else holds it, as a reader reusing it
  // would. With keep the caller gets a reference of its own and releases it.
  CCstaRxChunk* Run(const std::vector<Bytes>& frames, bool keep = false) {
    size_t total = 0;
    for (const Bytes& f : frames) total += f.size();
    CCstaRxChunk* chunk = CCstaRxChunk::Create(total + 1);
    std::vector<CCstaSpan> spans;
    BYTE* at = chunk->Data();
    for (const Bytes& f : frames) {
      std::copy(f.begin(), f.end(), at);
      spans.push_back({at, static_cast<DWORD>(f.size())});
      at += f.size();
    }
    sink->OnLinkReceiveRun(spans.data(), static_cast<DWORD>(spans.size()), chunk);
    if (keep) chunk->AddRef();
    if (!chunk->IsShared()) std::fill(chunk->Data(), chunk->Data() + chunk->Size(), BYTE{0xEE});
    chunk->Release();
    return keep ? chunk : nullptr;
  }

  int refs = 1;
  ICstaLinkSink* sink = nullptr;
  ICstaRawBufferTracer* tracer = nullptr;
  DWORD refuse = 0;
  bool closed = false;
  bool* alive = nullptr;
  std::vector<Bytes> blocks;
};

class TestCore : public CCstaAsn1Impl {
 public:
  static std::string Hex(DWORD v) { return HexWord(v); }  // a code as eight hex digits
  ~TestCore() override { CloseConnection(); }
  void FireConnect() override { Log("Connect"); }
  void FireDisconnect(DWORD c) override { Log("Disconnect " + HexWord(c)); }
  void FireSend(HRESULT hr, DWORD id) override {
    Log("Send " + HexWord(hr) + " " + std::to_string(id));
  }
  void FireReceive(HRESULT hr, const BYTE* d, LONG n) override {
    Log("Receive " + HexWord(hr) + " " + std::to_string(n));
    received.emplace_back(d, d + n);
    if (on_receive) on_receive();
  }
  void FirePhase2Login(const char* stamp, const char* part, double created, double used) override {
    Log(std::string("Phase2Login ") + stamp + " " + part);
    dates = {created, used};
  }
  void FireError(HRESULT hr) override { Log("Error " + HexWord(hr)); }
  void FireRawTxBuffer(const BYTE* d, LONG n) override {
    Log("RawTx " + std::to_string(n));
    (void)d;
  }
  void FireRawRxBuffer(const BYTE* d, LONG n) override {
    Log("RawRx " + std::to_string(n));
    (void)d;
  }
  void ReportReceiveWithoutData() override { Log("event 1001"); }

  // Starts a connection over a new scripted link; the link is owned by the stack.
  ScriptedLink* Start(DWORD connect_error = 0) {
    auto* link = new ScriptedLink;
    last_link = link;
    ok = ConnectLink(
        link,
        [link](ICstaLinkSink* s, ICstaRawBufferTracer* t, ICstaPhaseStrategy*) {
          s->AddRef();
          link->sink = s;
          link->tracer = t;
          return TRUE;
        },
        [connect_error] {
          if (connect_error) SetLastError(connect_error);
          return connect_error ? FALSE : TRUE;
        });
    error = ok ? 0 : GetLastError();
    return ok ? link : nullptr;
  }
  BOOL Data(DWORD id, size_t size = 4) {
    Bytes b(size, static_cast<BYTE>(id));
    return SendData(b.data(), static_cast<LONG>(b.size()), id);
  }
  BOOL StartWith(ScriptedLink* link, const ConnectFn& connect) {
    return ConnectLink(
        link,
        [link](ICstaLinkSink* s, ICstaRawBufferTracer* t, ICstaPhaseStrategy*) {
          s->AddRef();
          link->sink = s;
          link->tracer = t;
          return TRUE;
        },
        connect);
  }

  // Runs what the window has to do now: drains, due timers.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  std::vector<std::string> Take() {
    Pump();
    std::vector<std::string> out;
    out.swap(log);
    threads.clear();
    return out;
  }

  void Log(const std::string& s) {
    log.push_back(s);
    threads.push_back(GetCurrentThreadId());
  }

  BOOL ok = FALSE;
  DWORD error = 0;
  ScriptedLink* last_link = nullptr;
  std::vector<std::string> log;
  std::vector<DWORD> threads;
  std::vector<Bytes> received;
  std::pair<double, double> dates{0, 0};  // of the last Phase2Login
  std::function<void()> on_receive;       // called from each Receive event
};

}  // namespace asn1test
