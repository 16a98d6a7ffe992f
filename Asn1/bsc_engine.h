#pragma once
// The block protocol of the V.24 line: blocks framed by DLE STX ... DLE ETX with DLE doubled and
// a one-byte sum, alternating acknowledgements DLE '0' / DLE '1', NAK, the enquiry DLE ENQ, an
// empty start block, an acknowledgement time-out and a retry limit. One block is in flight in
// each direction. The engine does no input or output and knows no clock: its owner pushes the
// received bytes in, hands blocks over, calls RunSendState whenever something may have changed
// and implements the ten operations below. Not thread-safe: one thread drives it.
#include <vector>

#include "Asn1/asn1_base.h"

class CBscEngine {
 public:
  static constexpr BYTE DLE = 0x10, STX = 0x02, ETX = 0x03, ENQ = 0x05, NAK = 0x15;
  // The largest block the line carries: one framed CSTA message of the largest buffer. A block
  // that grows beyond it is dropped and the receiver hunts for the next start.
  static constexpr DWORD kMaxBlockData = 32767 + 4;

  enum TxState : DWORD { kIdle = 0, kAwaitAck = 1, kSendPending = 2 };
  enum RxState : DWORD { kHunt = 0, kAfterDle = 2, kInData = 3, kDataDle = 4, kAwaitBcc = 5 };

  CBscEngine();
  virtual ~CBscEngine();

  // Frames one block and starts sending it; the result of RunSendState.
  int BuildFrame(const BYTE* pData, DWORD dwLength);
  // Writes what is due now. 1, or 0 when a write failed or the start block stayed unanswered
  // (the last error says why; the transfer state is then dropped).
  int RunSendState();
  // Takes received bytes, any number, across block boundaries. Returns 1.
  int OnRxByte(const BYTE* pData, DWORD dwLength);
  void Reset();
  void ResetSequence();
  // Set by the owner when the line is ready: the next RunSendState sends the start block.
  void SetStartPending() { m_bStartPending = 1; }

  TxState GetTxState() const { return static_cast<TxState>(m_dwTxState); }
  RxState GetRxState() const { return static_cast<RxState>(m_dwRxState); }
  DWORD ReceiveCapacity() const { return static_cast<DWORD>(m_Rx.capacity()); }

 protected:
  virtual void OnBlockAcknowledged() = 0;
  virtual void OnBlockFailed() = 0;
  virtual void OnStartAcknowledged() = 0;
  virtual void OnBlockReceived(const BYTE* pData, DWORD dwLength) = 0;
  virtual bool WriteBytes(const BYTE* pData, DWORD dwLength) = 0;
  virtual bool CanWrite() = 0;
  virtual void StartAckTimer() = 0;
  virtual bool AckTimerExpired() = 0;
  virtual bool RetryAfterTimeout() = 0;
  virtual bool RetryAfterNak() = 0;

 private:
  int Write(const BYTE* pData, DWORD dwLength);  // 0 after a failed write (transfer dropped)
  void AbortTransfer();
  void GiveUpBlock();
  void RejectBlock();
  void Append(std::vector<BYTE>& buffer, const BYTE* pData, size_t n);
  size_t RxStep(const BYTE* pData, size_t n);  // one state step; bytes used

  DWORD m_dwTxState = kIdle;
  std::vector<BYTE> m_Frame;
  BYTE m_bySum = 0;
  DWORD m_dwRxState = kHunt;
  std::vector<BYTE> m_Rx;
  BYTE m_byRxSum = 0;
  BYTE m_bStartPending = 0;
  BYTE m_bStartAwaitingAck = 0;
  BYTE m_bAckPending = 0;
  BYTE m_bEnqPending = 0;
  BYTE m_byRxToggle = 0;
  BYTE m_byAckChar = '0';
  BYTE m_byExpectedAck = '0';
};
