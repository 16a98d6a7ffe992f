#include "Asn1/frame_reader.h"

#include <cstring>

namespace {

// One read takes up to this much; a whole frame always fits beside a partial one.
constexpr size_t kChunk = 65536;
static_assert(kChunk >= 2 * static_cast<size_t>(CCstaByteBuffer::kMaxLength));
constexpr int kReadsPerCall = 16;

}  // namespace

CCstaFrameReader::CCstaFrameReader(ICstaPhaseStrategy* pStrategy)
    : m_pStrategy(pStrategy), m_dwHeaderSize(pStrategy->GetHeaderSize()) {}

bool CCstaFrameReader::CutFrames(ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer) {
  const DWORD header = m_dwHeaderSize;
  while (true) {
    const size_t available = m_nEnd - m_nBegin;
    // A refused frame is skipped by its announced length, so the stream stays in step.
    if (m_dwDiscard > 0) {
      const size_t skip = available < m_dwDiscard ? available : m_dwDiscard;
      m_nBegin += skip;
      m_dwDiscard -= static_cast<DWORD>(skip);
      if (m_dwDiscard > 0) return true;
      continue;
    }
    if (available < header) return true;
    BYTE* frame = m_Buffer.data() + m_nBegin;
    if (!m_pStrategy->IsFrameStart(frame)) {
      m_bOutOfStep = true;
      m_nBegin = m_nEnd = 0;
      return false;
    }
    const DWORD need = m_pStrategy->GetFrameLength(frame, static_cast<DWORD>(available));
    // A header that announces less than itself, or more than a buffer holds, is a bad frame.
    if (need < header || need > static_cast<DWORD>(CCstaByteBuffer::kMaxLength)) {
      m_dwDiscard = need > header ? need - header : 0;
      m_nBegin += header;
      pSink->OnLinkError(ASN1_E_BAD_FRAME);
      continue;
    }
    if (available < need) return true;
    // Whole, header included; a frame that is only its header (an empty block) too.
    m_nBegin += need;
    if (pTracer) pTracer->TraceRawRx(frame, need);
    pSink->OnLinkReceive(frame, need);
  }
}

CCstaFrameReader::Result CCstaFrameReader::Read(ReadFn pfnRead, void* pContext,
                                                ICstaLinkSink* pSink,
                                                ICstaRawBufferTracer* pTracer) {
  if (m_bOutOfStep) return kOutOfStep;
  if (m_Buffer.empty()) m_Buffer.resize(kChunk);
  // A peer that never pauses gets a bounded share of the thread, so that sends go on meanwhile;
  // the source reports the rest again.
  for (int reads = 0; reads < kReadsPerCall; ++reads) {
    // What is left of a frame moves to the front, so that the rest of it has room behind it.
    if (m_nBegin == m_nEnd) {
      m_nBegin = m_nEnd = 0;
    } else if (m_nBegin > 0 &&
               m_Buffer.size() - m_nEnd < static_cast<size_t>(CCstaByteBuffer::kMaxLength)) {
      std::memmove(m_Buffer.data(), m_Buffer.data() + m_nBegin, m_nEnd - m_nBegin);
      m_nEnd -= m_nBegin;
      m_nBegin = 0;
    }
    const size_t room = m_Buffer.size() - m_nEnd;
    const int got = pfnRead(pContext, m_Buffer.data() + m_nEnd, static_cast<int>(room));
    if (got <= 0) return kWaiting;
    m_nEnd += static_cast<size_t>(got);
    if (!CutFrames(pSink, pTracer)) return kOutOfStep;
    // A read that did not fill the room took everything there was.
    if (static_cast<size_t>(got) < room) return kWaiting;
  }
  return kWaiting;
}
