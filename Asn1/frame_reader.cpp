#include "Asn1/frame_reader.h"

CCstaFrameReader::CCstaFrameReader(ICstaPhaseStrategy* pStrategy)
    : m_pStrategy(pStrategy), m_dwHeaderSize(pStrategy->GetHeaderSize()) {}

bool CCstaFrameReader::ReadFrame(ReadFn pfnRead, void* pContext, ICstaLinkSink* pSink,
                                 ICstaRawBufferTracer* pTracer) {
  const DWORD header = m_dwHeaderSize;
  while (true) {
    // A refused frame is skipped by its announced length, so the stream stays in step.
    while (m_dwDiscard > 0) {
      BYTE scratch[4096];
      const int want = static_cast<int>(m_dwDiscard < sizeof scratch ? m_dwDiscard : sizeof scratch);
      const int got = pfnRead(pContext, scratch, want);
      if (got <= 0) return false;
      m_dwDiscard -= static_cast<DWORD>(got);
    }
    if (static_cast<DWORD>(m_nBytesRead) < header) {
      BYTE* data = m_RxBuffer.SetLength(static_cast<int>(header));
      const int got = pfnRead(pContext, data + m_nBytesRead, static_cast<int>(header) - m_nBytesRead);
      if (got <= 0) return false;
      m_nBytesRead += got;
      if (static_cast<DWORD>(m_nBytesRead) < header) return false;
    }
    const DWORD need = m_pStrategy->GetFrameLength(m_RxBuffer.Data(), static_cast<DWORD>(m_nBytesRead));
    // A header that announces less than itself, or more than a buffer holds, is a bad frame.
    if (need < header || need > static_cast<DWORD>(CCstaByteBuffer::kMaxLength)) {
      m_dwDiscard = need > header ? need - header : 0;
      m_nBytesRead = 0;
      pSink->OnLinkError(ASN1_E_BAD_FRAME);
      continue;
    }
    BYTE* data = m_RxBuffer.SetLength(static_cast<int>(need));
    if (static_cast<DWORD>(m_nBytesRead) < need) {
      const int got = pfnRead(pContext, data + m_nBytesRead, static_cast<int>(need) - m_nBytesRead);
      if (got <= 0) return false;
      m_nBytesRead += got;
      if (static_cast<DWORD>(m_nBytesRead) < need) return false;
    }
    // Whole, header included; a frame that is only its header (an empty block) too.
    m_nBytesRead = 0;
    if (pTracer) pTracer->TraceRawRx(data, need);
    pSink->OnLinkReceive(data, need);
    return true;
  }
}
