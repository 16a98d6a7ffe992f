#pragma once
// The ISDN S0 link: CSTA blocks as the user-user information of one D-channel call, through a
// CAPI 2.0 module. One worker thread does all CAPI work; the PBX holds back the stream with
// congestion reports.
#include <atomic>

#include "Asn1/capi.h"
#include "Asn1/link_base.h"
#include "Asn1/link_interfaces.h"

constexpr UINT WM_S0_SEND = WM_USER;      // send the pending block unless congested
constexpr UINT WM_S0_STOP = WM_USER + 1;  // wakes the loop to see running cleared
constexpr UINT WM_S0_CAPI = WM_USER + 4;  // wParam: the CAPI signal's result
constexpr UINT WM_S0_RESUME = WM_USER + 5;  // the receiver has room again: fetch on

class CCstaS0Thread : public CCstaCapi {
 public:
  static CCstaS0Thread* Start(BYTE byController, const char* pszCalledNumber,
                              const char* pszDllName, ICstaLinkSink* pSink,
                              ICstaRawBufferTracer* pTracer, ICstaPhaseStrategy* pStrategy);
  BOOL Send(const BYTE* pData, DWORD dwLength);  // on the link caller's thread
  void Stop();
  void ResumeReceive();  // on any thread
  ~CCstaS0Thread() override;

  // How long a congestion report holds back a block at most.
  static constexpr DWORD kCongestionMs = 11000;

 private:
  struct S0StartParams;
  CCstaS0Thread(HANDLE hThread, ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer,
                ICstaPhaseStrategy* pStrategy);
  static DWORD ThreadProc(void* pParams);
  void Run();
  int WaitForWork();  // 1 when a congestion wait has run out
  void TrySendPending();
  void SetSendReady(bool bReady);

  void OnSignal(DWORD dwResult) override;
  void OnConnected() override;
  void OnDisconnected() override;
  void OnData(const BYTE* pData, DWORD dwLength) override;
  void OnSendConfirmed(WORD wInfo) override;
  void OnFlowControl(bool bNotReady) override;
  bool IsFetchHeld() override;

  HANDLE m_hThread;
  DWORD m_dwThreadId;
  BYTE m_bSendReady = 0;
  BYTE m_bNotReady = 0;
  BYTE m_bBlockPending = 0;
  bool m_bFetchHeld = false;  // the worker's own: nothing is fetched until the resume
  DWORD m_dwCongestionDeadline = 0;
  ICstaLinkSink* m_pSink;
  ICstaRawBufferTracer* m_pTracer;
  [[maybe_unused]] ICstaPhaseStrategy* m_pStrategy;  // kept; every block is one element
  std::atomic<LONG> m_nRunning{1};
  CRITICAL_SECTION m_csLock;
  CCstaByteBuffer m_TxBuffer;
};

class CCstaS0Link : public CCstaLinkBase<CCstaS0Thread> {
 public:
  BOOL Send(const BYTE* pData, DWORD dwLength) override;
  void Close() override;

  // Returns once the CAPI application is registered and listening; the call comes up later.
  BOOL Connect(BYTE byController, const char* pszCalledNumber, const char* pszDllName);
};
