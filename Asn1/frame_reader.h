#pragma once
// Cuts a byte stream into the frames a phase strategy announces and hands each whole frame,
// header included, to a link sink. The bytes come from a read function that behaves like a
// non-blocking recv. The reader takes what the source has in large chunks and cuts every whole
// frame out of what arrived, so a burst of small frames costs one read, not two per frame; the
// part of a frame that has not arrived yet waits in the reader for the next call. The frames cut
// from one read go to the sink together, as spans into the chunk they were read into; a chunk
// that a sink still holds is never written over.
#include <vector>

#include "Asn1/link_interfaces.h"
#include "Asn1/rx_chunk.h"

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
  ~CCstaFrameReader();
  CCstaFrameReader(const CCstaFrameReader&) = delete;
  CCstaFrameReader& operator=(const CCstaFrameReader&) = delete;

  // Reads until the source has nothing more and delivers every whole frame, in order: the frames
  // of one read as one OnLinkReceiveRun, or, when a tracer is given, each with TraceRawRx and
  // then OnLinkReceive. A header announcing less than itself or more than a buffer holds is
  // reported as OnLinkError (ASN1_E_BAD_FRAME), after the frames before it, and its announced
  // length skipped. A header the strategy does not take as the start of a frame leaves the
  // reader out of step for good: nothing after it can be told apart from data, so nothing more
  // is read or delivered.
  Result Read(ReadFn pfnRead, void* pContext, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer);

  bool IsOutOfStep() const { return m_bOutOfStep; }

 private:
  // Delivers the whole frames in the chunk; false when the stream is out of step.
  bool CutFrames(ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer);
  void DeliverRun(ICstaLinkSink* pSink);
  // Moves what is left of a frame to the front of a chunk that no sink holds.
  void MakeRoom();
  CCstaRxChunk* TakeChunk();

  ICstaPhaseStrategy* m_pStrategy;
  DWORD m_dwHeaderSize;
  CCstaRxChunk* m_pChunk = nullptr;  // bytes read and not yet delivered: [m_nBegin, m_nEnd)
  CCstaRxChunk* m_apSpare[2] = {};   // chunks given up, for reuse once no sink holds them
  std::vector<CCstaSpan> m_Run;      // whole frames cut and not yet delivered
  size_t m_nBegin = 0;
  size_t m_nEnd = 0;
  DWORD m_dwDiscard = 0;  // bytes of a refused frame still to be skipped
  bool m_bOutOfStep = false;
};
