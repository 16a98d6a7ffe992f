#pragma once
// Internal interfaces between the three objects of one connection: the connection core on top,
// the layer-5 framing object of the CSTA phase in the middle, the link driver at the bottom.
// Plain abstract classes with reference counting of their own; nothing outside the link server
// sees them. Slot order is the order of the virtual operations.
#include "Asn1/asn1_base.h"
#include "Asn1/byte_buffer.h"
#include "Asn1/rx_chunk.h"

// Message types that travel with a buffer between core and layer.
enum : BYTE {
  CSTA_MSG_PHASE2_LOGIN = 0,     // down: Phase 2 login request
  CSTA_MSG_PHASE2_LOGOFF = 1,    // down: Phase 2 logoff
  CSTA_MSG_PHASE2_RESPONSE = 2,  // up: Phase 2 login response
  CSTA_MSG_DATA = 3,             // both ways: one CSTA message
};

// Reported by a link to its layer, on the link's worker thread.
class ICstaLinkSink {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void OnLinkUp() = 0;
  virtual void OnLinkDown(DWORD dwCause) = 0;
  virtual void OnLinkSendDone() = 0;
  virtual void OnLinkReceive(const BYTE* pData, DWORD dwLength) = 0;
  virtual void OnLinkError(DWORD dwCode) = 0;
  // Whole frames cut from one read, in stream order; each lies in pChunk, valid during the call.
  // A sink that keeps a frame's bytes beyond the call takes a reference on the chunk. By default
  // each frame is handed to OnLinkReceive.
  virtual void OnLinkReceiveRun(const CCstaSpan* pFrames, DWORD dwCount, CCstaRxChunk* /*pChunk*/) {
    for (DWORD i = 0; i < dwCount; ++i) OnLinkReceive(pFrames[i].pData, pFrames[i].dwLength);
  }
  // True while the receiver above holds as much as it may take for now: the link then takes
  // nothing more from the line, so that the line holds the PBX back, until its ResumeReceive.
  virtual bool IsReceiveHeld() { return false; }

 protected:
  ~ICstaLinkSink() = default;
};

// A line to the PBX.
class ICstaLink {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Nonzero when the link has taken (copied) the block; 0 with the code in the last error.
  virtual BOOL Send(const BYTE* pData, DWORD dwLength) = 0;
  virtual void Close() = 0;
  // The receiver above has room again: a link that stopped taking from the line goes on.
  virtual void ResumeReceive() {}

 protected:
  ~ICstaLink() = default;
};

// Reported by a layer to the core.
class ICstaLayerSink {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void OnLayerConnect() = 0;
  virtual void OnLayerDisconnect(DWORD dwCause) = 0;
  virtual void OnLayerSendDone() = 0;
  // The buffer becomes the sink's.
  virtual void OnLayerReceive(BYTE byType, CCstaByteBuffer* pBuffer) = 0;
  virtual void OnLayerError(DWORD dwCode) = 0;
  // Whole data messages (CSTA_MSG_DATA) in order, as OnLayerReceive would report them one by
  // one; each lies in pChunk, valid during the call. A sink that keeps a message's bytes beyond
  // the call takes a reference on the chunk.
  virtual void OnLayerReceiveRun(const CCstaSpan* pMessages, DWORD dwCount,
                                 CCstaRxChunk* pChunk) = 0;
  // As ICstaLinkSink::IsReceiveHeld, asked through the layer.
  virtual bool IsReceiveHeld() { return false; }

 protected:
  ~ICstaLayerSink() = default;
};

// Layer-5 framing of one CSTA phase.
class ICstaLayer {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The buffer is the layer's in every case. Nonzero when the frame went to the link.
  virtual BOOL Send(BYTE byType, CCstaByteBuffer* pBuffer) = 0;
  virtual void Close() = 0;
  // Handed on to the link (ICstaLink::ResumeReceive).
  virtual void ResumeReceive() {}

 protected:
  ~ICstaLayer() = default;
};

// Buffers travelling between core and layer come from the core's pool.
class ICstaByteBufferAllocator {
 public:
  virtual CCstaByteBuffer* AllocBuffer() = 0;
  virtual void FreeBuffer(CCstaByteBuffer* pBuffer) = 0;

 protected:
  ~ICstaByteBufferAllocator() = default;
};

// Every block a link writes or reads, as it is on the line.
class ICstaRawBufferTracer {
 public:
  virtual void TraceRawTx(const BYTE* pData, DWORD dwLength) = 0;
  virtual void TraceRawRx(const BYTE* pData, DWORD dwLength) = 0;

 protected:
  ~ICstaRawBufferTracer() = default;
};

// Tells a stream reader how long the frame behind a header is.
class ICstaPhaseStrategy {
 public:
  virtual DWORD GetHeaderSize() = 0;
  // pHeader holds at least GetHeaderSize() bytes; the result counts the header too.
  virtual DWORD GetFrameLength(const BYTE* pHeader, DWORD dwAvailable) = 0;
  // Whether pHeader (GetHeaderSize() bytes) can start a frame at all; a stream reader that meets
  // one that cannot has lost its step.
  virtual bool IsFrameStart(const BYTE* /*pHeader*/) { return true; }

 protected:
  ~ICstaPhaseStrategy() = default;
};
