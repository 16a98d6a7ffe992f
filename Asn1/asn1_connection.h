#pragma once
// The COM class Asn1Connection: one CSTA link to one PBX. The connection core does the work;
// this class is its face to clients and fires its events on the client's sink.
#include <atomic>
#include <string>

#include "Asn1/asn1_impl.h"
#include "Asn1/asn1_interfaces.h"

// The HRESULT of a failed request from the code in the last-error value: the server's codes and
// other HRESULTs as they are, a Win32 or Winsock error number (which as a number would read as
// success) in its HRESULT form, no code at all as E_FAIL.
constexpr HRESULT Asn1FailureResult(DWORD dwCode) {
  if (dwCode == 0) return E_FAIL;
  if (static_cast<HRESULT>(dwCode) < 0) return static_cast<HRESULT>(dwCode);
  return HRESULT_FROM_WIN32(dwCode);
}

class CAsn1Connection final : public ISupportErrorInfo,
                              public IAsn1Connection,
                              public IQueueInfo,
                              public CCstaAsn1Impl {
 public:
  // Objects are made by the class factory with no reference; the first QueryInterface counts.
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  // IUnknown, shared by every interface of the object: counts the clients.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch of both dual interfaces: the DISPIDs by name; no type information, no late calls.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                        DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // IAsn1Connection
  HRESULT get_EventSink(IUnknown** pVal) override;
  HRESULT put_EventSink(IUnknown* newVal) override;
  HRESULT get_CstaPhase(SHORT* pVal) override;
  HRESULT put_CstaPhase(SHORT newVal) override;
  HRESULT get_V24NackCounter(LONG* pVal) override;
  HRESULT put_V24NackCounter(LONG newVal) override;
  HRESULT get_V24AckTimeout(ULONG* pVal) override;
  HRESULT put_V24AckTimeout(ULONG newVal) override;
  HRESULT get_CapiDllName(BSTR* pVal) override;
  HRESULT put_CapiDllName(BSTR newVal) override;
  HRESULT get_RawDataEvent(SHORT* pVal) override;
  HRESULT put_RawDataEvent(SHORT newVal) override;
  HRESULT get_OutputQueueSize(LONG* pVal) override;
  HRESULT put_OutputQueueSize(LONG newVal) override;
  HRESULT get_Version(LONG* pVal) override;
  HRESULT get_TransmissionInterval(LONG* pVal) override;
  HRESULT put_TransmissionInterval(LONG newVal) override;
  HRESULT ReqTcpConnection(LONG lHostPort, BSTR strHostIp) override;
  HRESULT ReqV24Connection(BSTR strCommPort, LONG lBaudRate) override;
  HRESULT ReqS0Connection(SHORT nController, BSTR strCalledNumber) override;
  HRESULT CloseConnection() override;
  HRESULT ReqSend(BYTE* pData, LONG lDataSize, ULONG ulReqId) override;
  HRESULT ReqPhase2SysLogin(BYTE* pSysPwd, LONG lSysPwdSize, ULONG ulReqId) override;
  HRESULT ReqPhase2UserLogin(BSTR strUserId, BSTR strUserPwd, ULONG ulReqId) override;
  HRESULT ReqPhase2Logoff(ULONG ulReqId) override;

  // IQueueInfo
  HRESULT GetQueueHighWaterMark(INT* nLevel) override;
  HRESULT ResetQueueHighWaterMark() override;
  HRESULT GetQueueCurrentStatus(INT* nLevel) override;

  // The internal count: the clients (as one) and the layer that holds the core as its sink.
  ULONG InternalAddRef() override;
  ULONG InternalRelease() override;

  // Objects alive in the module.
  static LONG LiveObjects();

 private:
  CAsn1Connection();
  ~CAsn1Connection() override;

  // The fire operations of the core, on the window's thread.
  void FireConnect() override;
  void FireDisconnect(DWORD dwCause) override;
  void FireSend(HRESULT hResult, DWORD dwReqId) override;
  void FireReceive(HRESULT hResult, const BYTE* pData, LONG lLength) override;
  void FirePhase2Login(const char* pszStamp, const char* pszPartNumber, double dtCreated,
                       double dtLastUsed) override;
  void FireError(HRESULT hError) override;
  void FireRawTxBuffer(const BYTE* pData, LONG lLength) override;
  void FireRawRxBuffer(const BYTE* pData, LONG lLength) override;

  // The stored event sink with a reference for the caller, or none.
  IAsn1ConnectionEvent* TakeEventSink();

  std::atomic<LONG> m_nInternalCount{0};
  CRITICAL_SECTION m_csObject;
  IAsn1ConnectionEvent* m_pEventSink = nullptr;
  IAsn1ConnectionEventDisp* m_pDispSink = nullptr;
  std::atomic<LONG> m_nClientCount{0};
  LONG m_nV24NackCounter = 4;
  ULONG m_ulV24AckTimeout = 20000;
  BSTR m_bstrCapiDllName = nullptr;
};
