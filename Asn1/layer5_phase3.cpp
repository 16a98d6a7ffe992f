/*
 * Puts CSTA Phase 3 headers on outgoing messages and takes them off incoming frames, joining
 * segments into whole messages. A message goes down through Send and SendBlock to the link, and
 * its buffer is held until the link reports it done, failed or down. Frames come up through the
 * nested link sink, as runs of spans or one by one through OnLinkReceive. The critical section
 * guards buffers, counts and pointers; sink calls are made after it is released, on a reference
 * taken inside it. Attach must supply link, sink and allocator before messages can pass.
 */
#include "Asn1/layer5_phase3.h"

#include <cstring>
#include <mutex>
#include <type_traits>

// The header bytes 26 81 2C give 1 * 256 + 44 + 3 = 303 bytes. In a segment, 26 02 64, b1 is a
// count and not part of the length, so the frame has 100 + 3 = 103 bytes.
DWORD CCstaStrategyPhase3::GetFrameLength(const BYTE* pHeader, DWORD) {
  DWORD length = pHeader[2] + CSTA_BLOCK_HEADER;
  if (pHeader[1] & 0x80) length += (pHeader[1] & 0x7Fu) * 256u;
  return length;
}

// Without a destructor: links use it up to the end of the process.
CCstaStrategyPhase3* CCstaStrategyPhase3::Instance() {
  static_assert(std::is_trivially_destructible_v<CCstaStrategyPhase3>);
  static CCstaStrategyPhase3 instance;
  return &instance;
}

CCstaLayer5Phase3::CCstaLayer5Phase3() { InitializeCriticalSection(&m_csLock); }

CCstaLayer5Phase3::~CCstaLayer5Phase3() { DeleteCriticalSection(&m_csLock); }

// Each user holds one of both counts, so the object outlives its users for as long as the link
// still holds its sink.
ULONG CCstaLayer5Phase3::AddRef() {
  ++m_nObjectCount;
  return static_cast<ULONG>(++m_nUserCount);
}

ULONG CCstaLayer5Phase3::Release() {
  const LONG users = --m_nUserCount;
  // The layer and its link hold references on each other; the last user breaks that circle here.
  // This call's own object reference is dropped only afterwards, so Detach cannot lose the object
  // under its feet.
  if (users == 0) Detach();
  ReleaseObject();
  return static_cast<ULONG>(users);
}

ULONG CCstaLayer5Phase3::ReleaseObject() {
  const LONG objects = --m_nObjectCount;
  if (objects == 0) delete this;
  return static_cast<ULONG>(objects);
}

void CCstaLayer5Phase3::Detach() {
  std::unique_lock lock(m_csLock);
  ICstaLink* link = m_pLink;
  ICstaLayerSink* sink = m_pSink;
  // Both resets need m_pAllocator to give their buffers back, so they come before it is cleared.
  ResetSend();
  ResetReceive();
  m_pLink = nullptr;
  m_pSink = nullptr;
  m_pAllocator = nullptr;
  m_bSendAllowed = m_bLinkUp = 0;
  lock.unlock();
  // Released outside the lock: a link that goes with this reference closes itself and releases its
  // sink, which leads back into this object.
  if (link) link->Release();
  if (sink) sink->Release();
}

// Copies a buffer into one of the other pool and returns the old one to its own. The result is
// null when there is no target pool or it has no buffer to give; the message is then gone.
CCstaByteBuffer* CCstaLayer5Phase3::MoveBuffer(CCstaByteBuffer* pBuffer,
                                               ICstaByteBufferAllocator* pFrom,
                                               ICstaByteBufferAllocator* pTo) {
  if (!pBuffer) return nullptr;
  CCstaByteBuffer* moved = nullptr;
  if (pTo) {
    moved = pTo->AllocBuffer();
    if (moved) moved->Assign(*pBuffer);
  }
  if (pFrom) pFrom->FreeBuffer(pBuffer);
  return moved;
}

void CCstaLayer5Phase3::Attach(ICstaLink* pLink, ICstaLayerSink* pSink,
                               ICstaByteBufferAllocator* pAllocator) {
  // The new references are taken before the old ones are dropped, so attaching the same link or
  // sink again cannot bring its count to zero in between.
  if (pLink) pLink->AddRef();
  if (pSink) pSink->AddRef();
  std::unique_lock lock(m_csLock);
  ICstaLink* old_link = m_pLink;
  ICstaLayerSink* old_sink = m_pSink;
  // Buffers must go back to the pool they came from, so those in use change over together with the
  // allocator.
  if (pAllocator != m_pAllocator) {
    m_pSendBuffer = MoveBuffer(m_pSendBuffer, m_pAllocator, pAllocator);
    m_pRecvBuffer = MoveBuffer(m_pRecvBuffer, m_pAllocator, pAllocator);
  }
  m_pLink = pLink;
  m_pSink = pSink;
  m_pAllocator = pAllocator;
  lock.unlock();
  if (old_link) old_link->Release();
  if (old_sink) old_sink->Release();
}

bool CCstaLayer5Phase3::ResetSend() {
  const bool sending = m_pSendBuffer != nullptr;
  if (m_pSendBuffer && m_pAllocator) m_pAllocator->FreeBuffer(m_pSendBuffer);
  m_pSendBuffer = nullptr;
  // With nothing left to send, a late report of completion is recognised in OnLinkSendDone as
  // unexpected.
  m_dwBlocksSent = m_dwBlocksToSend = 0;
  return sending;
}

bool CCstaLayer5Phase3::ResetReceive() {
  const bool receiving = m_pRecvBuffer != nullptr;
  if (m_pRecvBuffer && m_pAllocator) m_pAllocator->FreeBuffer(m_pRecvBuffer);
  m_pRecvBuffer = nullptr;
  m_dwBlocksReceived = m_dwBlocksExpected = 0;
  return receiving;
}

ICstaLayerSink* CCstaLayer5Phase3::TakeSinkRef() {
  if (m_pSink) m_pSink->AddRef();
  return m_pSink;
}

BOOL CCstaLayer5Phase3::Send(BYTE byType, CCstaByteBuffer* pBuffer) {
  std::lock_guard lock(m_csLock);
  auto fail = [&](DWORD code) {
    if (pBuffer && m_pAllocator) m_pAllocator->FreeBuffer(pBuffer);
    // Set after FreeBuffer, so that freeing cannot overwrite the code the caller reads.
    SetLastError(code);
    return FALSE;
  };
  if (byType != CSTA_MSG_DATA) return fail(ASN1_E_WRONG_TYPE);
  if (pBuffer && pBuffer->Length() > CSTA_PHASE3_MAX_SEND) return fail(ASN1_E_TOO_LONG);
  if (!m_bSendAllowed) return fail(ASN1_E_NOT_READY);
  ResetSend();  // the core sends one message at a time; nothing should be held here
  m_pSendBuffer = pBuffer;
  m_dwBlocksSent = 0;
  m_dwBlocksToSend = 1;
  // The lock stays held through the link's Send, so m_Frame cannot be rewritten by a second caller
  // meanwhile.
  return SendBlock();
}

BOOL CCstaLayer5Phase3::SendBlock() {
  if (!m_pLink || !m_pSendBuffer) {
    ResetSend();
    SetLastError(ASN1_E_LINK_FAILURE);
    return FALSE;
  }
  const int length = m_pSendBuffer->Length();
  BYTE* frame = m_Frame.SetLength(length + static_cast<int>(CSTA_BLOCK_HEADER));
  if (!frame) {
    ResetSend();
    SetLastError(ASN1_E_LINK_FAILURE);
    return FALSE;
  }
  frame[0] = CSTA_BLOCK_MARK;
  // A length of 300 gives 0x81, 0x2C. The limit checked in Send, 31750, gives 124 and 6, so the
  // high part fits in seven bits beside the single-block bit.
  frame[1] = static_cast<BYTE>(0x80 | (length / 256));
  frame[2] = static_cast<BYTE>(length % 256);
  if (length)
    std::memcpy(frame + CSTA_BLOCK_HEADER, m_pSendBuffer->Data(), static_cast<size_t>(length));
  ++m_dwBlocksSent;
  if (!m_pLink->Send(frame, static_cast<DWORD>(m_Frame.Length()))) {
    // Read before ResetSend, which may change the last error while freeing the buffer.
    const DWORD code = GetLastError();
    ResetSend();
    SetLastError(code);
    return FALSE;
  }
  return TRUE;
}

void CCstaLayer5Phase3::Close() {
  std::unique_lock lock(m_csLock);
  // Cleared before the link closes, so a Send arriving from now on is refused. Buffers in use stay
  // until OnLinkDown, Detach or another reset.
  m_bSendAllowed = m_bLinkUp = 0;
  ICstaLink* link = m_pLink;
  if (link) link->AddRef();
  lock.unlock();
  if (link) {
    link->Close();
    link->Release();
  }
}

// Asked by the link before it takes more from the line; the answer is the core's.
bool CCstaLayer5Phase3::IsReceiveHeld() {
  ICstaLayerSink* sink;
  {
    std::lock_guard lock(m_csLock);
    sink = TakeSinkRef();
  }
  if (!sink) return false;
  // Asked without the lock: the core calls down into the layer under its own lock, and waiting for
  // that one while holding ours could deadlock.
  const bool held = sink->IsReceiveHeld();
  sink->Release();
  return held;
}

void CCstaLayer5Phase3::ResumeReceive() {
  ICstaLink* link;
  {
    std::lock_guard lock(m_csLock);
    link = m_pLink;
    if (link) link->AddRef();
  }
  if (!link) return;
  link->ResumeReceive();
  link->Release();
}

void CCstaLayer5Phase3::OnLinkUp() {
  std::unique_lock lock(m_csLock);
  // Set before the report, so the sink can send from within OnLayerConnect.
  m_bSendAllowed = m_bLinkUp = 1;
  ICstaLayerSink* sink = TakeSinkRef();
  lock.unlock();
  if (sink) {
    sink->OnLayerConnect();
    sink->Release();
  }
}

void CCstaLayer5Phase3::OnLinkDown(DWORD dwCause) {
  std::unique_lock lock(m_csLock);
  m_bSendAllowed = m_bLinkUp = 0;
  // The resets run even without a sink; their results tell which losses to report after the
  // disconnect.
  const bool sending = ResetSend();
  const bool receiving = ResetReceive();
  ICstaLayerSink* sink = TakeSinkRef();
  lock.unlock();
  if (!sink) return;
  sink->OnLayerDisconnect(dwCause);
  if (sending) sink->OnLayerError(ASN1_E_NOT_DELIVERED);
  if (receiving) sink->OnLayerError(ASN1_E_LINK_FAILURE);
  sink->Release();
}

void CCstaLayer5Phase3::OnLinkSendDone() {
  std::unique_lock lock(m_csLock);
  const bool unexpected = m_dwBlocksToSend == 0;
  if (!unexpected) {
    m_bSendAllowed = 1;
    // The buffer is back in the pool before the sink hears of it, so the sink can send its next
    // message from within OnLayerSendDone.
    if (m_pSendBuffer && m_pAllocator) m_pAllocator->FreeBuffer(m_pSendBuffer);
    m_pSendBuffer = nullptr;
  }
  ICstaLayerSink* sink = TakeSinkRef();
  lock.unlock();
  if (!sink) return;
  if (unexpected) {
    sink->OnLayerError(ASN1_E_NOT_DELIVERED);
  } else {
    sink->OnLayerSendDone();
  }
  sink->Release();
}

void CCstaLayer5Phase3::OnLinkReceive(const BYTE* pData, DWORD dwLength) {
  DWORD failure = 0;
  CCstaByteBuffer* complete = nullptr;
  std::unique_lock lock(m_csLock);
  if (!m_pAllocator) {
    m_dwBlocksReceived = m_dwBlocksExpected = 0;
    failure = ASN1_E_LINK_FAILURE;
  } else if (dwLength < CSTA_BLOCK_HEADER || pData[0] != CSTA_BLOCK_MARK) {
    failure = ASN1_E_BAD_FRAME;  // reassembly stays as it was
  } else {
    const BYTE b1 = pData[1], b2 = pData[2];
    const bool single = (b1 & 0x80) != 0;
    const DWORD data_length = single ? (b1 & 0x7Fu) * 256u + b2 : b2;
    // Counts this block too: segments with b1 = 2, 1, 0 give 3, 2, 1. A single block counts as 1,
    // so it can also stand as the last block of a message under way.
    const DWORD to_come = single ? 1 : (b1 & 0x7Fu) + 1;
    // The length was checked to be at least the header's, so the subtraction cannot wrap. Bytes
    // beyond the announced data are ignored.
    if (data_length > dwLength - CSTA_BLOCK_HEADER) {
      failure = ASN1_E_BAD_FRAME;  // shorter than its header announces
    } else {
      if (m_dwBlocksReceived == 0) {
        m_dwBlocksExpected = to_come;
        if (m_pRecvBuffer) m_pAllocator->FreeBuffer(m_pRecvBuffer);
        m_pRecvBuffer = m_pAllocator->AllocBuffer();
      }
      // With three blocks expected, 3 - 3, 3 - 2 and 3 - 1 match the 0, 1 and 2 received so far.
      // If the middle one is lost, 3 - 1 = 2 meets 1 and the whole message is dropped. A missing
      // buffer ends the same way.
      if (m_dwBlocksExpected - to_come != m_dwBlocksReceived || !m_pRecvBuffer) {
        ResetReceive();  // out of sequence
        failure = ASN1_E_LINK_FAILURE;
      } else {
        ++m_dwBlocksReceived;
        if (data_length) {
          const int old_length = m_pRecvBuffer->Length();
          BYTE* data = m_pRecvBuffer->SetLength(old_length + static_cast<int>(data_length));
          if (!data) {
            ResetReceive();
            failure = ASN1_E_LINK_FAILURE;
          } else {
            std::memcpy(data + old_length, pData + CSTA_BLOCK_HEADER, data_length);
          }
        }
        if (!failure && m_dwBlocksReceived == m_dwBlocksExpected) {
          // Taken out of the member, so that no later reset can free a buffer already on its way
          // up.
          complete = m_pRecvBuffer;
          m_pRecvBuffer = nullptr;
          m_dwBlocksReceived = m_dwBlocksExpected = 0;
        }
      }
    }
  }
  // A segment that leaves the message unfinished reports nothing.
  ICstaLayerSink* sink = (failure || complete) ? TakeSinkRef() : nullptr;
  ICstaByteBufferAllocator* allocator = m_pAllocator;
  lock.unlock();
  if (!sink) {
    // With no sink to take it over, the finished message returns to the pool.
    if (complete && allocator) allocator->FreeBuffer(complete);
    return;
  }
  if (failure) {
    sink->OnLayerError(failure);
  } else {
    sink->OnLayerReceive(CSTA_MSG_DATA, complete);
  }
  sink->Release();
}

// Single blocks, the usual traffic, go up as one run of spans into the link's chunk, neither
// copied nor put in buffers. Whatever else comes (a segment, a block joined to a message being
// reassembled, a bad frame) goes the way of OnLinkReceive, in its place in the run.
void CCstaLayer5Phase3::OnLinkReceiveRun(const CCstaSpan* pFrames, DWORD dwCount,
                                         CCstaRxChunk* pChunk) {
  DWORD i = 0;
  while (i < dwCount) {
    std::unique_lock lock(m_csLock);
    m_Messages.clear();
    // While a message is being reassembled, even a single block must go through the sequence
    // check, so no run is gathered.
    if (m_pAllocator && m_dwBlocksReceived == 0) {
      for (; i < dwCount; ++i) {
        const BYTE* data = pFrames[i].pData;
        const DWORD length = pFrames[i].dwLength;
        if (length < CSTA_BLOCK_HEADER || data[0] != CSTA_BLOCK_MARK || !(data[1] & 0x80)) break;
        const DWORD data_length = (data[1] & 0x7Fu) * 256u + data[2];
        if (data_length > length - CSTA_BLOCK_HEADER) break;
        m_Messages.push_back({data + CSTA_BLOCK_HEADER, data_length});
      }
    }
    ICstaLayerSink* sink = m_Messages.empty() ? nullptr : TakeSinkRef();
    lock.unlock();
    if (sink) {
      sink->OnLayerReceiveRun(m_Messages.data(), static_cast<DWORD>(m_Messages.size()), pChunk);
      sink->Release();
    }
    // The frame that ended the run goes up after it, which keeps stream order. For singles A, B,
    // segments C1, C2 and single D, the sink gets the run A, B, then C as one buffer, then the run
    // D.
    if (i < dwCount) {
      OnLinkReceive(pFrames[i].pData, pFrames[i].dwLength);
      ++i;
    }
  }
}

void CCstaLayer5Phase3::OnLinkError(DWORD dwCode) {
  bool sending = false, receiving = false;
  std::unique_lock lock(m_csLock);
  if (Asn1IsSendFailure(dwCode)) {
    // A failed send leaves the link usable, so sending is allowed again if it is up.
    m_bSendAllowed = m_bLinkUp;
    sending = ResetSend();
  } else if (Asn1IsReceiveFailure(dwCode)) {
    receiving = ResetReceive();
  }
  ICstaLayerSink* sink = TakeSinkRef();
  lock.unlock();
  if (!sink) return;
  // Skipped when the link's own code already says this, so the sink hears it once.
  if (sending && dwCode != static_cast<DWORD>(ASN1_E_NOT_DELIVERED))
    sink->OnLayerError(ASN1_E_NOT_DELIVERED);
  if (receiving) sink->OnLayerError(ASN1_E_LINK_FAILURE);
  sink->OnLayerError(dwCode);
  sink->Release();
}

// Leaves the user count alone; otherwise the link's reference would keep the last user's Release
// from detaching.
ULONG CCstaLayer5Phase3::XLinkSink::AddRef() {
  return static_cast<ULONG>(++m_pOuter->m_nObjectCount);
}
ULONG CCstaLayer5Phase3::XLinkSink::Release() { return m_pOuter->ReleaseObject(); }
void CCstaLayer5Phase3::XLinkSink::OnLinkUp() { m_pOuter->OnLinkUp(); }
void CCstaLayer5Phase3::XLinkSink::OnLinkDown(DWORD dwCause) { m_pOuter->OnLinkDown(dwCause); }
void CCstaLayer5Phase3::XLinkSink::OnLinkSendDone() { m_pOuter->OnLinkSendDone(); }
void CCstaLayer5Phase3::XLinkSink::OnLinkReceive(const BYTE* pData, DWORD dwLength) {
  m_pOuter->OnLinkReceive(pData, dwLength);
}
void CCstaLayer5Phase3::XLinkSink::OnLinkError(DWORD dwCode) { m_pOuter->OnLinkError(dwCode); }
void CCstaLayer5Phase3::XLinkSink::OnLinkReceiveRun(const CCstaSpan* pFrames, DWORD dwCount,
                                                    CCstaRxChunk* pChunk) {
  m_pOuter->OnLinkReceiveRun(pFrames, dwCount, pChunk);
}
