#include "Asn1/frame_reader.h"

#include <cstring>

namespace {

// One read takes up to this much; a whole frame always fits beside a partial one.
constexpr size_t kChunk = 65536;
constexpr size_t kMaxFrame = static_cast<size_t>(CCstaByteBuffer::kMaxLength);
static_assert(kChunk >= 2 * kMaxFrame);
constexpr int kReadsPerCall = 16;

}  // namespace

CCstaFrameReader::CCstaFrameReader(ICstaPhaseStrategy* pStrategy)
    : m_pStrategy(pStrategy), m_dwHeaderSize(pStrategy->GetHeaderSize()) {}

CCstaFrameReader::~CCstaFrameReader() {
  if (m_pChunk) m_pChunk->Release();
  for (CCstaRxChunk* spare : m_apSpare) {
    if (spare) spare->Release();
  }
}

// A spare chunk that no sink holds any more, else a new one: steady traffic that the sinks keep
// up with reads into the same few chunks.
CCstaRxChunk* CCstaFrameReader::TakeChunk() {
  for (CCstaRxChunk*& spare : m_apSpare) {
    if (spare && !spare->IsShared()) {
      CCstaRxChunk* chunk = spare;
      spare = nullptr;
      return chunk;
    }
  }
  return CCstaRxChunk::Create(kChunk);
}

void CCstaFrameReader::MakeRoom() {
  const size_t left = m_nEnd - m_nBegin;
  if (m_pChunk->IsShared()) {
    // Frames delivered from this chunk may still be in use: the rest goes to another one.
    CCstaRxChunk* fresh = TakeChunk();
    if (left) std::memcpy(fresh->Data(), m_pChunk->Data() + m_nBegin, left);
    if (!m_apSpare[0]) {
      m_apSpare[0] = m_pChunk;
    } else if (!m_apSpare[1]) {
      m_apSpare[1] = m_pChunk;
    } else {
      m_apSpare[1]->Release();  // its last holder frees it
      m_apSpare[1] = m_apSpare[0];
      m_apSpare[0] = m_pChunk;
    }
    m_pChunk = fresh;
  } else if (left) {
    std::memmove(m_pChunk->Data(), m_pChunk->Data() + m_nBegin, left);
  }
  m_nBegin = 0;
  m_nEnd = left;
}

void CCstaFrameReader::DeliverRun(ICstaLinkSink* pSink) {
  if (m_Run.empty()) return;
  pSink->OnLinkReceiveRun(m_Run.data(), static_cast<DWORD>(m_Run.size()), m_pChunk);
  m_Run.clear();
}

bool CCstaFrameReader::CutFrames(ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer) {
  const DWORD header = m_dwHeaderSize;
  BYTE* const base = m_pChunk->Data();
  while (true) {
    const size_t available = m_nEnd - m_nBegin;
    // A refused frame is skipped by its announced length, so the stream stays in step.
    if (m_dwDiscard > 0) {
      const size_t skip = available < m_dwDiscard ? available : m_dwDiscard;
      m_nBegin += skip;
      m_dwDiscard -= static_cast<DWORD>(skip);
      if (m_dwDiscard > 0) break;
      continue;
    }
    if (available < header) break;
    BYTE* frame = base + m_nBegin;
    if (!m_pStrategy->IsFrameStart(frame)) {
      DeliverRun(pSink);
      m_bOutOfStep = true;
      m_nBegin = m_nEnd = 0;
      return false;
    }
    const DWORD need = m_pStrategy->GetFrameLength(frame, static_cast<DWORD>(available));
    // A header that announces less than itself, or more than a buffer holds, is a bad frame.
    if (need < header || need > static_cast<DWORD>(kMaxFrame)) {
      DeliverRun(pSink);
      m_dwDiscard = need > header ? need - header : 0;
      m_nBegin += header;
      pSink->OnLinkError(ASN1_E_BAD_FRAME);
      continue;
    }
    if (available < need) break;
    // Whole, header included; a frame that is only its header (an empty block) too.
    m_nBegin += need;
    if (pTracer) {
      // Each frame is traced right before it is delivered, as it stands on the line.
      pTracer->TraceRawRx(frame, need);
      pSink->OnLinkReceive(frame, need);
    } else {
      m_Run.push_back({frame, need});
    }
  }
  DeliverRun(pSink);
  return true;
}

CCstaFrameReader::Result CCstaFrameReader::Read(ReadFn pfnRead, void* pContext,
                                                ICstaLinkSink* pSink,
                                                ICstaRawBufferTracer* pTracer) {
  if (m_bOutOfStep) return kOutOfStep;
  if (!m_pChunk) m_pChunk = TakeChunk();
  // A peer that never pauses gets a bounded share of the thread, so that sends go on meanwhile;
  // the source reports the rest again.
  for (int reads = 0; reads < kReadsPerCall; ++reads) {
    if (m_nBegin == m_nEnd && !m_pChunk->IsShared()) {
      m_nBegin = m_nEnd = 0;
    } else if (m_pChunk->Size() - m_nEnd < kMaxFrame) {
      MakeRoom();  // so that the rest of a frame has room behind what has come of it
    }
    const size_t room = m_pChunk->Size() - m_nEnd;
    const int got = pfnRead(pContext, m_pChunk->Data() + m_nEnd, static_cast<int>(room));
    if (got <= 0) return kWaiting;
    m_nEnd += static_cast<size_t>(got);
    if (!CutFrames(pSink, pTracer)) return kOutOfStep;
    // A read that did not fill the room took everything there was.
    if (static_cast<size_t>(got) < room) return kWaiting;
  }
  return kWaiting;
}
