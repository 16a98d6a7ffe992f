#pragma once
// The TCP link: one worker thread does all socket work, driven by the socket's notifications;
// callers reach it through one lock and posted thread messages.
#include <atomic>

#include "Asn1/frame_reader.h"
#include "Asn1/link_base.h"
#include "Asn1/link_interfaces.h"
#include "Asn1/stream_socket.h"

constexpr UINT WM_TCP_SEND = WM_USER;           // write the transmit buffer
constexpr UINT WM_TCP_STOP = WM_USER + 1;       // wakes the loop to see running cleared
constexpr UINT WM_TCP_CONNECTED = WM_USER + 2;  // connect completed at once
constexpr UINT WM_TCP_LINK_DOWN = WM_USER + 3;  // wParam: the cause
constexpr UINT WM_TCP_RESUME = WM_USER + 5;     // the receiver has room again: read on

class CCstaTcpThread : public CCstaStreamSocket {
 public:
  static CCstaTcpThread* Start(LONG lPort, const char* pszHost, ICstaLinkSink* pSink,
                               ICstaRawBufferTracer* pTracer, ICstaPhaseStrategy* pStrategy);
  BOOL Send(const BYTE* pData, DWORD dwLength);  // on the link caller's thread
  void Stop();
  void PostLinkDown(DWORD dwCode);
  void ResumeReceive();  // on any thread
  ~CCstaTcpThread() override;

 private:
  struct TcpStartParams;
  CCstaTcpThread(HANDLE hThread, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer,
                 ICstaPhaseStrategy* pStrategy);
  static DWORD ThreadProc(void* pParams);
  void Run();
  bool NextMessage(MSG* pMsg);  // false at WM_QUIT
  void OnFdRead(int nError) override;
  void OnFdWrite(int nError) override;
  void OnFdOob(int nError) override;
  void OnFdAccept(int nError) override;
  void OnFdConnect(int nError) override;
  void OnFdClose(int nError) override;
  void ReadFrames();
  void ReadToTheEnd();  // after the peer's close
  void OnResume();
  void SetSendReady(bool bReady);
  static int Recv(void* pContext, BYTE* pDest, int nWant);  // the reader's source: the socket

  HANDLE m_hThread;
  DWORD m_dwThreadId;
  BYTE m_bConnected = 0;
  CCstaFrameReader m_Reader;  // holds the strategy
  CCstaByteBuffer m_TxBuffer;
  LONG m_nTxLength = 0;  // bytes of the transmit buffer to be written, 0 when none
  LONG m_nBytesSent = 0;
  ICstaLinkSink* m_pSink;
  ICstaRawBufferTracer* m_pTracer;
  std::atomic<LONG> m_nRunning{1};
  CRITICAL_SECTION m_csLock;
  BYTE m_bSendReady = 0;
  // The worker's own: reading stopped because the receiver holds as much as it may; the peer's
  // close, seen meanwhile, waits until everything before it has been read.
  bool m_bReadHeld = false;
  bool m_bClosePending = false;
  bool m_bSourceEmpty = false;  // the last read found nothing there
};

class CCstaTcpLink : public CCstaLinkBase<CCstaTcpThread> {
 public:
  BOOL Send(const BYTE* pData, DWORD dwLength) override;
  void Close() override;

  BOOL Connect(LONG lPort, const char* pszHost);
};
