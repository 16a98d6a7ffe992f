#pragma once
// CSTA Phase 3 framing: one CSTA message per block behind the 3-byte header 0x26, b1, b2.
// A single block has bit 7 of b1 set and the length (b1 & 0x7F) * 256 + b2; a segment has
// b1 = the number of segments still to come and b2 = its own length. Written as single blocks
// of at most 31750 bytes; read in both forms.
#include <atomic>
#include <vector>

#include "Asn1/link_interfaces.h"

constexpr BYTE CSTA_BLOCK_MARK = 0x26;
constexpr DWORD CSTA_BLOCK_HEADER = 3;
constexpr int CSTA_PHASE3_MAX_SEND = 31750;

class CCstaStrategyPhase3 final : public ICstaPhaseStrategy {
 public:
  DWORD GetHeaderSize() override { return CSTA_BLOCK_HEADER; }
  DWORD GetFrameLength(const BYTE* pHeader, DWORD dwAvailable) override;
  bool IsFrameStart(const BYTE* pHeader) override { return pHeader[0] == CSTA_BLOCK_MARK; }

  static CCstaStrategyPhase3* Instance();  // the one process-wide instance
};

class CCstaLayer5Phase3 : public ICstaLayer {
 public:
  CCstaLayer5Phase3();

  // ICstaLayer
  ULONG AddRef() override;
  ULONG Release() override;
  BOOL Send(BYTE byType, CCstaByteBuffer* pBuffer) override;
  void Close() override;
  void ResumeReceive() override;
  virtual ~CCstaLayer5Phase3();

  // Wires the layer to its link, its upper sink and the allocator of its buffers.
  void Attach(ICstaLink* pLink, ICstaLayerSink* pSink, ICstaByteBufferAllocator* pAllocator);

  // The layer as the link's sink; its counting changes only the object count.
  ICstaLinkSink* LinkSink() { return &m_xLinkSink; }

 private:
  class XLinkSink : public ICstaLinkSink {
   public:
    explicit XLinkSink(CCstaLayer5Phase3* pOuter) : m_pOuter(pOuter) {}
    ULONG AddRef() override;
    ULONG Release() override;
    void OnLinkUp() override;
    void OnLinkDown(DWORD dwCause) override;
    void OnLinkSendDone() override;
    void OnLinkReceive(const BYTE* pData, DWORD dwLength) override;
    void OnLinkError(DWORD dwCode) override;
    void OnLinkReceiveRun(const CCstaSpan* pFrames, DWORD dwCount, CCstaRxChunk* pChunk) override;
    bool IsReceiveHeld() override { return m_pOuter->IsReceiveHeld(); }

   private:
    CCstaLayer5Phase3* m_pOuter;
  };
  friend class XLinkSink;

  ULONG ReleaseObject();
  void Detach();
  BOOL SendBlock();               // under the lock
  bool ResetSend();               // under the lock; true when a message was being sent
  bool ResetReceive();            // under the lock; true when a message was being reassembled
  ICstaLayerSink* TakeSinkRef();  // under the lock
  CCstaByteBuffer* MoveBuffer(CCstaByteBuffer* pBuffer, ICstaByteBufferAllocator* pFrom,
                              ICstaByteBufferAllocator* pTo);

  void OnLinkUp();
  void OnLinkDown(DWORD dwCause);
  void OnLinkSendDone();
  void OnLinkReceive(const BYTE* pData, DWORD dwLength);
  void OnLinkError(DWORD dwCode);
  void OnLinkReceiveRun(const CCstaSpan* pFrames, DWORD dwCount, CCstaRxChunk* pChunk);
  bool IsReceiveHeld();

  std::atomic<LONG> m_nUserCount{1};
  std::atomic<LONG> m_nObjectCount{1};
  CRITICAL_SECTION m_csLock;
  BYTE m_bSendAllowed = 0;
  BYTE m_bLinkUp = 0;
  ICstaLink* m_pLink = nullptr;
  ICstaLayerSink* m_pSink = nullptr;
  ICstaByteBufferAllocator* m_pAllocator = nullptr;
  CCstaByteBuffer* m_pSendBuffer = nullptr;
  DWORD m_dwBlocksSent = 0;
  DWORD m_dwBlocksToSend = 0;
  CCstaByteBuffer* m_pRecvBuffer = nullptr;
  DWORD m_dwBlocksReceived = 0;
  DWORD m_dwBlocksExpected = 0;
  CCstaByteBuffer m_Frame;            // the block being handed to the link
  std::vector<CCstaSpan> m_Messages;  // single blocks of a run going up; the link's thread only
  XLinkSink m_xLinkSink{this};
};
