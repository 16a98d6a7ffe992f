#pragma once
// The engine behind one link object: connection state, the layer and link of the current
// connection, the paced send queue, the buffer pool, and the event queue that is drained on the
// thread that owns the message window.
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

#include "Asn1/link_interfaces.h"
#include "Asn1/wnd_msg_target.h"

constexpr UINT_PTR CSTA_PACING_TIMER = 1000;
constexpr UINT WM_CSTA_DRAIN = WM_USER;
constexpr UINT WM_CSTA_ARM_TIMER = WM_USER + 1;  // (re)arms the pacing timer on its own thread
// What a connection may hold for its client by default: the octets of received messages not yet
// fired, each counted with CSTA_RECEIVE_RECORD_OCTETS more for its record.
constexpr int64_t CSTA_DEFAULT_RECEIVE_LIMIT = 4 << 20;
constexpr int64_t CSTA_RECEIVE_RECORD_OCTETS = 64;
// The limit a link object starts with: the REG_DWORD "ReceiveLimit" of HKLM
// "Software\Zudazad\Asn1" (0 holds without limit), else the default.
constexpr const char* CSTA_SETTINGS_KEY = "Software\\Zudazad\\Asn1";
constexpr const char* CSTA_RECEIVE_LIMIT_VALUE = "ReceiveLimit";
int64_t Asn1ReceiveLimitSetting();

class CCstaAsn1Impl : public ICstaByteBufferAllocator, public CCstaWndMsgTarget {
 public:
  CCstaAsn1Impl();
  ~CCstaAsn1Impl() override;

  // ICstaByteBufferAllocator
  CCstaByteBuffer* AllocBuffer() override;
  void FreeBuffer(CCstaByteBuffer* pBuffer) override;

  // Fired on the window's thread, outside every lock, one at a time and in queue order.
  virtual void FireConnect() = 0;
  virtual void FireDisconnect(DWORD dwCause) = 0;
  virtual void FireSend(HRESULT hResult, DWORD dwReqId) = 0;
  virtual void FireReceive(HRESULT hResult, const BYTE* pData, LONG lLength) = 0;
  virtual void FirePhase2Login(const char* pszStamp, const char* pszPartNumber, double dtCreated,
                               double dtLastUsed) = 0;
  virtual void FireError(HRESULT hError) = 0;
  virtual void FireRawTxBuffer(const BYTE* pData, LONG lLength) = 0;
  virtual void FireRawRxBuffer(const BYTE* pData, LONG lLength) = 0;

  // The internal count of the object that derives from the core; the layer holds it through
  // the connection's sink. The core alone counts nothing.
  virtual ULONG InternalAddRef() { return 1; }
  virtual ULONG InternalRelease() { return 1; }

  LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Configuration, each under the main lock.
  void SetPhase(LONG nPhase);
  LONG GetPhase();
  LONG GetActivePhase();
  void SetOutputQueueSize(LONG n);
  LONG GetOutputQueueSize();
  void SetRawDataEvent(bool bOn);
  bool GetRawDataEvent();
  void SetTransmissionInterval(LONG n);
  LONG GetTransmissionInterval();
  LONG GetHighWaterMark();
  void ResetHighWaterMark();
  LONG GetQueued();
  bool IsConnected();
  // The most a connection holds for its client (see CSTA_DEFAULT_RECEIVE_LIMIT); 0 or less
  // holds without limit. At the limit the link stops taking from the line until the client has
  // taken half of it.
  void SetReceiveLimit(int64_t nOctets);
  int64_t GetReceiveLimit() const;
  int64_t GetReceiveHeld() const;  // counted as the limit counts

  // Moves the message window to the calling thread; events already waiting are drained there.
  bool CreateWindow();
  void DestroyWindowLocked();

  // Connection requests: nonzero when the link was started, else 0 with the last error set.
  BOOL ConnectTcp(LONG lPort, const char* pszHost);
  BOOL ConnectS0(BYTE byController, const char* pszCalledNumber, const char* pszDllName);
  BOOL ConnectV24(const char* pszPort, LONG lBaudRate, DWORD dwAckTimeout, LONG lRetryLimit);
  void CloseConnection();

  BOOL SendData(const BYTE* pData, LONG lSize, DWORD dwReqId);
  BOOL SendSysLogin(const BYTE* pPassword, LONG lSize, DWORD dwReqId);
  BOOL SendUserLogin(const char* pszUserId, const char* pszPassword, DWORD dwReqId);
  BOOL SendLogoff(DWORD dwReqId);

 protected:
  // Starts a connection over a link made by the caller: setSink wires the link to the layer,
  // the tracer (or none) and the strategy; connect starts it. Used by the connection requests
  // and by tests with a link of their own.
  using SetSinkFn = std::function<BOOL(ICstaLinkSink*, ICstaRawBufferTracer*, ICstaPhaseStrategy*)>;
  using ConnectFn = std::function<BOOL()>;
  BOOL ConnectLink(ICstaLink* pLink, const SetSinkFn& setSink, const ConnectFn& connect,
                   bool bV24Line = false);

  // A received message without data: event 1001 in the event log.
  virtual void ReportReceiveWithoutData();

  void DrainEvents();
  void OnPacingTimer();

 private:
  class CConnectionSink;
  friend class CConnectionSink;

  struct SendRecord {
    BYTE byType;
    DWORD dwReqId;
    CCstaByteBuffer* pBuffer;
  };
  struct EventRecord {
    BYTE byType;
    DWORD dwValue;
    DWORD dwValue2;
    CCstaByteBuffer* pBuffer;
    DWORD dwGen;  // the connection it belongs to
    // A message received in a run: its bytes lie in the chunk, of which the record holds one
    // reference.
    CCstaRxChunk* pChunk = nullptr;
    const BYTE* pData = nullptr;
    LONG lLength = 0;
  };
  enum : BYTE {
    EV_CONNECT = 0,
    EV_DISCONNECT = 1,
    EV_SEND = 2,
    EV_ERROR = 3,
    EV_RECEIVE = 4,
    EV_PHASE2_LOGIN = 5,
    EV_RAW_TX = 6,
    EV_RAW_RX = 7,
  };
  struct PoolSlot {
    CCstaByteBuffer buffer;  // first: a buffer handle is its slot
    PoolSlot* pNext;         // points to itself while the slot is in use
  };
  struct PoolBlock {
    PoolSlot slots[10];
    PoolBlock* pNext;
  };

  static int64_t HeldOctets(const EventRecord& e);
  static int64_t HeldOctets(const std::vector<EventRecord>& batch);
  bool IsReceiveHeld(DWORD dwGen);
  void ReleaseHeld(int64_t nOctets);  // under the main lock

  void FreeBufferLocked(CCstaByteBuffer* pBuffer);  // under the pool lock
  void ReturnBuffers(std::vector<EventRecord>& batch);
  static void ReleaseChunks(std::vector<EventRecord>& batch);

  // Under the main lock.
  BOOL BeginConnect();
  void EndConnect(BOOL bResult);
  BOOL Send(BYTE byType, CCstaByteBuffer* pBuffer, DWORD dwReqId);
  BOOL SendNow(BYTE byType, CCstaByteBuffer* pBuffer, DWORD dwReqId);
  void SendHead();
  void StartPacingTimer();
  void ArmTimer(UINT uPeriod);
  void KillPacingTimer();
  void ResumeQueue();
  bool BudgetUsedUp(bool bCount);
  void QueueEvent(BYTE byType, DWORD dwValue, DWORD dwValue2, CCstaByteBuffer* pBuffer);
  void DropQueues();
  void FailSends();
  void Fire(EventRecord& e);

  // Reports of the connection of one generation; those of older connections are dropped.
  void OnLayerConnect(DWORD dwGen);
  void OnLayerDisconnect(DWORD dwGen, DWORD dwCause);
  void OnLayerSendDone(DWORD dwGen);
  void OnLayerReceive(DWORD dwGen, BYTE byType, CCstaByteBuffer* pBuffer);
  void OnLayerReceiveRun(DWORD dwGen, const CCstaSpan* pMessages, DWORD dwCount,
                         CCstaRxChunk* pChunk);
  void OnLayerError(DWORD dwGen, DWORD dwCode);
  void TraceRaw(DWORD dwGen, BYTE byEvent, const BYTE* pData, DWORD dwLength);

  CRITICAL_SECTION m_csMain;
  CRITICAL_SECTION m_csPool;
  ICstaLayer* m_pLayer = nullptr;
  PoolBlock* m_pBlocks = nullptr;
  PoolSlot* m_pFreeSlots = nullptr;
  // Taken whole by each drain, which hands back an empty vector with its room: steady traffic
  // allocates no nodes.
  std::vector<EventRecord> m_Events;
  std::vector<EventRecord> m_Drained;  // the drain's own; used only on the window's thread
  std::deque<SendRecord> m_SendQueue;
  BYTE m_bConnected = 0;
  BYTE m_bReady = 0;
  BYTE m_bConnecting = 0;
  BYTE m_bV24Line = 0;
  LONG m_nPhase = 3;
  LONG m_nActivePhase = 0;
  LONG m_nQueued = 0;
  LONG m_nHighWaterMark = 0;
  LONG m_nOutputQueueSize = 0;
  BYTE m_bRawDataEvent = 0;
  LONG m_nTransmissionInterval = 100;
  BYTE m_bTimerRunning = 0;
  DWORD m_dwReqIdInFlight = 0;
  CRITICAL_SECTION m_csPacing;
  DWORD m_dwCurrentSecond = 0;
  DWORD m_dwSentThisSecond = 0;
  BYTE m_bInFlight = 0;  // a message handed to the layer has not been confirmed or failed yet
  // Connection generation: raised by every connection request and every close. Written under the
  // main lock; the drain reads it without.
  std::atomic<DWORD> m_dwGeneration{0};
  UINT m_uTimerPeriod = 0;  // period of the armed pacing timer
  // Received octets queued and not yet fired, the limit, and whether the link has been told to
  // hold and waits to be resumed. Raised under the main lock, read by the link's worker without.
  std::atomic<int64_t> m_nRxHeld{0};
  std::atomic<int64_t> m_nRxLimit{CSTA_DEFAULT_RECEIVE_LIMIT};
  std::atomic<bool> m_bRxPaused{false};
  DWORD m_dwWindowThread = 0;
};
