#pragma once
// What every link driver (TCP, V.24, ISDN S0) shares: its reference count, its lock and the
// sink, tracer and phase strategy it reports to, which may change only while no connection is
// being made or held by its worker.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Asn1/asn1_errors.h"
#include "Asn1/link_interfaces.h"
#include "platform/threads.h"
#include "platform/win_types.h"

template <class Worker>
class CCstaLinkBase : public ICstaLink {
 public:
  CCstaLinkBase() { InitializeCriticalSection(&m_csLock); }
  virtual ~CCstaLinkBase() { DeleteCriticalSection(&m_csLock); }

  ULONG AddRef() override { return static_cast<ULONG>(++m_nRefs); }

  // The last reference closes the link and lets go of the sink before the object goes.
  ULONG Release() override {
    const LONG n = --m_nRefs;
    if (n == 0) {
      Close();
      SetSink(nullptr);
      delete this;
    }
    return static_cast<ULONG>(n);
  }

  // Wakes the worker that stopped taking from the line; called under the core's lock.
  void ResumeReceive() override {
    std::lock_guard lock(m_csLock);
    if (m_pWorker) m_pWorker->ResumeReceive();
  }

  BOOL SetSink(ICstaLinkSink* pSink, ICstaRawBufferTracer* pTracer = nullptr,
               ICstaPhaseStrategy* pStrategy = nullptr) {
    ICstaLinkSink* old;
    {
      std::lock_guard lock(m_csLock);
      if (m_bConnecting || m_pWorker) {
        SetLastError(ASN1_E_CONNECTING);
        return FALSE;
      }
      if (pSink) pSink->AddRef();
      old = m_pSink;
      m_pSink = pSink;
      m_pTracer = pTracer;
      m_pStrategy = pStrategy;
    }
    if (old) old->Release();
    return TRUE;
  }

 protected:
  // Ends a connection request (lock held): the worker, or none, becomes the link's. The worker
  // may have reported the link up before the request returned; a send that came in meanwhile
  // waits for this moment instead of finding no worker.
  void EndConnecting(Worker* worker) {
    m_bConnecting = 0;
    m_pWorker = worker;
    m_cvConnecting.notify_all();
  }
  // Waits, the lock held once through `lock`, while a connection request runs.
  void WaitWhileConnecting(std::unique_lock<CRITICAL_SECTION>& lock) {
    m_cvConnecting.wait(lock, [this] { return m_bConnecting == 0; });
  }

  std::atomic<LONG> m_nRefs{1};
  CRITICAL_SECTION m_csLock;
  ICstaLinkSink* m_pSink = nullptr;
  ICstaRawBufferTracer* m_pTracer = nullptr;
  ICstaPhaseStrategy* m_pStrategy = nullptr;
  Worker* m_pWorker = nullptr;
  BYTE m_bConnecting = 0;
  std::condition_variable_any m_cvConnecting;
};
