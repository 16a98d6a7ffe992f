#pragma once
// Framings that carry one whole message per frame, without segments: CSTA Phase 2 (a kind byte
// and a one-byte length), Phase 3H (a two-byte length) and Phase 3X (a two-byte length for ACSE
// APDUs, a four-byte header for the rest). The base holds what the three share: the two counts,
// the lock, the wiring to link and sink, and the reports made outside the lock.
#include <atomic>

#include "Asn1/link_interfaces.h"

constexpr BYTE PHASE2_FRAME_MARK = 0x20;
constexpr int PHASE2_MAX_DATA = 255;
// The longest message each variant frames: the frame, header included, is one byte buffer.
constexpr int PHASE3H_MAX_DATA = CCstaByteBuffer::kMaxLength - 2;
constexpr int PHASE3X_MAX_DATA = CCstaByteBuffer::kMaxLength - 4;

class CCstaStrategyPhase2 final : public ICstaPhaseStrategy {
 public:
  DWORD GetHeaderSize() override { return 3; }
  DWORD GetFrameLength(const BYTE* pHeader, DWORD) override { return pHeader[2] + 3u; }
  // The mark and the length byte keep the stream in step: any length is one a frame can have,
  // and a frame of a kind the layer does not take is refused by the layer alone.
  bool IsFrameStart(const BYTE* pHeader) override { return pHeader[0] == PHASE2_FRAME_MARK; }
  static CCstaStrategyPhase2* Instance();
};

class CCstaStrategyPhase3H final : public ICstaPhaseStrategy {
 public:
  DWORD GetHeaderSize() override { return 2; }
  DWORD GetFrameLength(const BYTE* pHeader, DWORD) override {
    return pHeader[0] * 256u + pHeader[1] + 2u;
  }
  // Without a mark, a length that no frame of ours can have is the only sign of a lost step.
  bool IsFrameStart(const BYTE* pHeader) override {
    return pHeader[0] * 256u + pHeader[1] <= static_cast<DWORD>(PHASE3H_MAX_DATA);
  }
  static CCstaStrategyPhase3H* Instance();
};

class CCstaStrategyPhase3X final : public ICstaPhaseStrategy {
 public:
  DWORD GetHeaderSize() override { return 4; }
  DWORD GetFrameLength(const BYTE* pHeader, DWORD) override {
    if (pHeader[0] == 0 && pHeader[1] == 0) return pHeader[2] * 256u + pHeader[3];
    return pHeader[0] * 256u + pHeader[1] + 2u;
  }
  // The long form announces its whole frame, header included; a short one, read with a
  // four-byte header, holds at least two data bytes.
  bool IsFrameStart(const BYTE* pHeader) override {
    if (pHeader[0] == 0 && pHeader[1] == 0) {
      const DWORD total = pHeader[2] * 256u + pHeader[3];
      return total >= 4 && total <= static_cast<DWORD>(CCstaByteBuffer::kMaxLength);
    }
    const DWORD length = pHeader[0] * 256u + pHeader[1];
    return length >= 2 && length <= static_cast<DWORD>(PHASE3H_MAX_DATA);
  }
  static CCstaStrategyPhase3X* Instance();
};

class CCstaLayer5Framed : public ICstaLayer {
 public:
  CCstaLayer5Framed();

  // ICstaLayer
  ULONG AddRef() override;
  ULONG Release() override;
  BOOL Send(BYTE byType, CCstaByteBuffer* pBuffer) override;
  void Close() override;
  void ResumeReceive() override;
  virtual ~CCstaLayer5Framed();

  void Attach(ICstaLink* pLink, ICstaLayerSink* pSink, ICstaByteBufferAllocator* pAllocator);
  ICstaLinkSink* LinkSink() { return &m_xLinkSink; }

 protected:
  // Checks a message handed down and writes its header; returns the header's length, or 0 with
  // the refusal in *pCode.
  virtual DWORD MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                           DWORD* pCode) = 0;
  // Finds the message in a received frame: its offset and its type; false when the frame is bad.
  virtual bool ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE* pType) = 0;

  virtual void OnLinkUp();
  virtual void OnLinkDown(DWORD dwCause);
  virtual void OnLinkSendDone();
  virtual void OnLinkReceive(const BYTE* pData, DWORD dwLength);
  virtual void OnLinkError(DWORD dwCode);

  // Under the lock: the sink with a reference of the caller's, or none.
  ICstaLayerSink* TakeSinkRef();
  // Outside the lock: calls fn on the sink taken by TakeSinkRef and drops the reference.
  template <class Fn>
  static void Report(ICstaLayerSink* pSink, Fn fn) {
    if (!pSink) return;
    fn(pSink);
    pSink->Release();
  }

  CRITICAL_SECTION m_csLock;
  BYTE m_bSendAllowed = 0;
  BYTE m_bLinkUp = 0;
  ICstaLink* m_pLink = nullptr;
  ICstaLayerSink* m_pSink = nullptr;
  ICstaByteBufferAllocator* m_pAllocator = nullptr;

 private:
  class XLinkSink : public ICstaLinkSink {
   public:
    explicit XLinkSink(CCstaLayer5Framed* pOuter) : m_pOuter(pOuter) {}
    ULONG AddRef() override;
    ULONG Release() override;
    void OnLinkUp() override { m_pOuter->OnLinkUp(); }
    void OnLinkDown(DWORD dwCause) override { m_pOuter->OnLinkDown(dwCause); }
    void OnLinkSendDone() override { m_pOuter->OnLinkSendDone(); }
    void OnLinkReceive(const BYTE* pData, DWORD dwLength) override {
      m_pOuter->OnLinkReceive(pData, dwLength);
    }
    void OnLinkError(DWORD dwCode) override { m_pOuter->OnLinkError(dwCode); }
    bool IsReceiveHeld() override { return m_pOuter->IsReceiveHeld(); }

   private:
    CCstaLayer5Framed* m_pOuter;
  };

  ULONG ReleaseObject();
  void Detach();
  bool IsReceiveHeld();

  std::atomic<LONG> m_nUserCount{1};
  std::atomic<LONG> m_nObjectCount{1};
  CCstaByteBuffer m_Frame;  // the frame being handed to the link
  XLinkSink m_xLinkSink{this};
};

// Phase 2. On a V.24 line the layer first logs off whatever session the PBX still holds and
// reports the connection once that logoff is confirmed. Here "send allowed" is the Phase 2 link
// up flag and "link up" the logged-on flag.
class CCstaLayer5Phase2 : public CCstaLayer5Framed {
 public:
  void SetOpeningLogoff(bool bOn);

 protected:
  DWORD MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                   DWORD* pCode) override;
  bool ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE* pType) override;
  void OnLinkUp() override;
  void OnLinkDown(DWORD dwCause) override;
  void OnLinkSendDone() override;
  void OnLinkReceive(const BYTE* pData, DWORD dwLength) override;
  void OnLinkError(DWORD dwCode) override;

 private:
  BYTE m_bOpeningLogoff = 0;  // the opening logoff is to be sent or confirmed
  BYTE m_bGaveUp = 0;         // the opening failed and was reported; the line says nothing more
};

class CCstaLayer5Phase3H : public CCstaLayer5Framed {
 protected:
  DWORD MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                   DWORD* pCode) override;
  bool ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE* pType) override;
};

class CCstaLayer5Phase3X : public CCstaLayer5Framed {
 protected:
  DWORD MakeHeader(BYTE byType, const CCstaByteBuffer* pBuffer, BYTE* pHeader,
                   DWORD* pCode) override;
  bool ParseFrame(const BYTE* pData, DWORD dwLength, DWORD* pOffset, BYTE* pType) override;
};
