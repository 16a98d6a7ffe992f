#pragma once
// Cuts a byte stream into the frames a phase strategy announces and hands each whole frame,
// header included, to a link sink. The bytes come from a read function that behaves like a
// non-blocking recv. The reader takes what the source has in large chunks and cuts every whole
// frame out of what arrived, so a burst of small frames costs one read, not two per frame; the
// part of a frame that has not arrived yet waits in the reader for the next call.
#include <vector>

#include "Asn1/link_interfaces.h"

class CCstaFrameReader {
 public:
  // Copies up to nWant bytes to pDest and returns how many; 0 or less when none are there now
  // (or the stream has ended).
  using ReadFn = int (*)(void* pContext, BYTE* pDest, int nWant);

  enum Result {
    kWaiting,    // every whole frame has been delivered; the source has nothing more for now
    kOutOfStep,  // a header that does not start a frame: the stream has lost its step
  };

  explicit CCstaFrameReader(ICstaPhaseStrategy* pStrategy);

  // Reads until the source has nothing more and delivers every whole frame, in order
  // (TraceRawRx first, when a tracer is given, then OnLinkReceive; the bytes are valid during the
  // call only). A header announcing less than itself or more than a buffer holds is reported as
  // OnLinkError (ASN1_E_BAD_FRAME) and its announced length skipped. A header the strategy does
  // not take as the start of a frame leaves the reader out of step for good: nothing after it
  // can be told apart from data, so nothing more is read or delivered.
  Result Read(ReadFn pfnRead, void* pContext, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer);

  bool IsOutOfStep() const { return m_bOutOfStep; }

 private:
  // Delivers the whole frames in the buffer; false when the stream is out of step.
  bool CutFrames(ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer);

  ICstaPhaseStrategy* m_pStrategy;
  DWORD m_dwHeaderSize;
  std::vector<BYTE> m_Buffer;  // bytes read and not yet delivered: [m_nBegin, m_nEnd)
  size_t m_nBegin = 0;
  size_t m_nEnd = 0;
  DWORD m_dwDiscard = 0;  // bytes of a refused frame still to be skipped
  bool m_bOutOfStep = false;
};
