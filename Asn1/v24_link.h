#pragma once
// The V.24 link: a serial port with overlapped reads and writes whose completions are waited for
// together with the worker's message queue, the block protocol bound to it, the worker thread
// that runs both, and the link object the layer holds.
#include <atomic>
#include <string>
#include <vector>

#include "Asn1/bsc_engine.h"
#include "Asn1/link_base.h"
#include "Asn1/link_interfaces.h"

constexpr UINT WM_V24_SEND = WM_USER;      // hand the transmit buffer to the engine
constexpr UINT WM_V24_STOP = WM_USER + 1;  // wakes the loop to see running cleared
constexpr UINT WM_V24_RESUME = WM_USER + 5;  // the receiver has room again: read on

// A serial port whose reads and writes complete later: a read or write that cannot finish at
// once stays pending and is finished by Wait, which also returns when a message arrives. A read
// returns what is there, the first bytes that arrive, or nothing after 1000 ms; a write that
// cannot go on for 5000 ms ends with what was written.
class CCommPort {
 public:
  CCommPort();
  virtual ~CCommPort();
  CCommPort(const CCommPort&) = delete;
  CCommPort& operator=(const CCommPort&) = delete;

  BOOL Open(const char* pszName, LONG lBaudRate);
  void Close();
  BOOL Write(const BYTE* pData, DWORD dwLength);
  BOOL Read(BYTE* pBuffer, DWORD dwSize);
  BOOL Wait(DWORD dwTimeout, DWORD dwWakeMask);
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  bool WritePending() const { return m_bWritePending != 0; }
  bool ReadPending() const { return m_bReadPending != 0; }

 protected:
  virtual void OnWriteComplete(DWORD /*dwWritten*/) {}
  virtual void OnReadComplete(DWORD /*dwRead*/) {}
  virtual void OnCommEvent(DWORD /*dwMask*/) {}

 private:
  int ReadNow();     // bytes read, 0 when none yet, -1 on failure (last error set)
  bool WriteMore();  // false on failure (last error set)

  int m_fd = -1;
  HANDLE m_hWriteEvent = nullptr;
  HANDLE m_hReadEvent = nullptr;
  std::vector<BYTE> m_WriteData;  // the write in progress
  size_t m_nWritten = 0;
  DWORD m_dwWriteDeadline = 0;
  BYTE* m_pReadBuffer = nullptr;
  DWORD m_dwReadSize = 0;
  DWORD m_dwReadDeadline = 0;
  BYTE m_bWritePending = 0;
  BYTE m_bReadPending = 0;
};

// The block protocol over a port.
class CBscComm : public CCommPort, public CBscEngine {
 public:
  CBscComm();
  BOOL Open(const char* pszName, LONG lBaudRate);
  void Close();
  BOOL Send(const BYTE* pData, DWORD dwLength);
  // Starts a read when none is pending, writes what is due, waits. 0 when the port failed: it
  // is then closed and OnPortDown has been called.
  BOOL IoCycle(DWORD dwTimeout, DWORD dwWakeMask);
  void SetProtocol(DWORD dwAckTimeout, LONG lRetryLimit) {
    m_dwAckTimeout = dwAckTimeout;
    m_lRetryLimit = lRetryLimit;
  }

 protected:
  void OnReadComplete(DWORD dwRead) override;
  virtual void OnLinkUp() = 0;
  virtual void OnSendDone() = 0;
  virtual void OnReceive(const BYTE* pData, DWORD dwLength) = 0;
  virtual void OnSendFailed() = 0;
  virtual void OnPortDown(DWORD dwCause) = 0;
  // True while no more is to be read from the port for now.
  virtual bool IsReadHeld() { return false; }
  void PortFailed();  // takes the last error, closes, reports OnPortDown

  // CBscEngine
  void OnBlockAcknowledged() override;
  void OnBlockFailed() override;
  void OnStartAcknowledged() override;
  void OnBlockReceived(const BYTE* pData, DWORD dwLength) override;
  bool WriteBytes(const BYTE* pData, DWORD dwLength) override;
  bool CanWrite() override { return !WritePending(); }
  void StartAckTimer() override;
  bool AckTimerExpired() override;
  bool RetryAfterTimeout() override { return Retry(); }
  bool RetryAfterNak() override { return Retry(); }

 private:
  bool Retry();

  BYTE m_bLinkUpReported = 0;
  BYTE m_bReady = 0;
  std::vector<BYTE> m_ReadBuffer;
  DWORD m_dwAckDeadline = 0;
  DWORD m_dwAckTimeout = 0xFFFFFFFF;
  LONG m_lRetryLimit = -1;
  LONG m_lRetryCount = 0;
};

class CCstaV24Thread : public CBscComm {
 public:
  static CCstaV24Thread* Start(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout,
                               LONG lRetryLimit, ICstaLinkSink* pSink);
  BOOL Send(const BYTE* pData, DWORD dwLength);  // on the link caller's thread
  void Stop();
  void ResumeReceive();  // on any thread
  ~CCstaV24Thread() override;

 private:
  struct V24StartParams;
  CCstaV24Thread(HANDLE hThread, ICstaLinkSink* pSink);
  static DWORD ThreadProc(void* pParams);
  void Run();
  void HandBlockOver();

  void OnLinkUp() override;
  void OnSendDone() override;
  void OnReceive(const BYTE* pData, DWORD dwLength) override;
  void OnSendFailed() override;
  void OnPortDown(DWORD dwCause) override;
  bool IsReadHeld() override;
  void SetSendReady(BYTE bReady);

  HANDLE m_hThread;
  DWORD m_dwThreadId;
  ICstaLinkSink* m_pSink;
  std::atomic<LONG> m_nRunning{1};
  CRITICAL_SECTION m_csLock;
  BYTE m_bSendReady = 0;
  BYTE m_bFailed = 0;
  bool m_bReadHeld = false;  // the worker's own: no read is started until the resume
  CCstaByteBuffer m_TxBuffer;
};

class CCstaV24Link : public CCstaLinkBase<CCstaV24Thread> {
 public:
  BOOL Send(const BYTE* pData, DWORD dwLength) override;
  void Close() override;

  BOOL Connect(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout, LONG lRetryLimit);
};
