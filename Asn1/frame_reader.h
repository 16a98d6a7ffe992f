#pragma once
// Cuts a byte stream into the frames a phase strategy announces and hands each whole frame,
// header included, to a link sink. The bytes come from a read function that behaves like a
// non-blocking recv; each read asks only for what the current frame still lacks, so bytes of the
// next frame stay with the source until the next call.
#include "Asn1/link_interfaces.h"

class CCstaFrameReader {
 public:
  // Copies up to nWant bytes to pDest and returns how many; 0 or less when none are there now.
  using ReadFn = int (*)(void* pContext, BYTE* pDest, int nWant);

  explicit CCstaFrameReader(ICstaPhaseStrategy* pStrategy);

  // Reads until one frame is whole and delivers it (TraceRawRx first, when a tracer is given,
  // then OnLinkReceive); a header announcing less than itself or more than a buffer holds is
  // reported as OnLinkError (ASN1_E_BAD_FRAME) and its announced length skipped. True when a
  // frame was delivered, false when the source has nothing more for now.
  bool ReadFrame(ReadFn pfnRead, void* pContext, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer);

 private:
  ICstaPhaseStrategy* m_pStrategy;
  DWORD m_dwHeaderSize;
  CCstaByteBuffer m_RxBuffer;
  LONG m_nBytesRead = 0;
  DWORD m_dwDiscard = 0;  // bytes of a refused frame still to be skipped
};
