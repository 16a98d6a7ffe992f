#pragma once
// The client side of one link object: creates an Asn1Connection by its class, receives its
// events as its sink and hands each to the derived class's On... operation. The object is not
// owned through COM: its reference count is kept, but the last Release deletes nothing.
#include <atomic>

#include "Asn1/asn1_interfaces.h"

class CAsn1MfcClient : public IAsn1ConnectionEvent {
 public:
  CAsn1MfcClient() = default;
  CAsn1MfcClient(const CAsn1MfcClient&) = delete;
  CAsn1MfcClient& operator=(const CAsn1MfcClient&) = delete;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IAsn1ConnectionEvent: each event goes to its On... operation.
  HRESULT Connect() override;
  HRESULT Disconnect(HRESULT hCause) override;
  HRESULT Send(HRESULT hResult, ULONG uReqId) override;
  HRESULT Receive(HRESULT hResult, BYTE* pData, LONG lDataSize) override;
  HRESULT Error(HRESULT hError) override;
  HRESULT Phase2Login(BSTR strSwStemPel, BSTR strSwSachNummer, DATE dtUserCreated,
                      DATE dtUserLastUsed) override;
  HRESULT RawTxBuffer(BYTE* pData, LONG lDataSize) override;
  HRESULT RawRxBuffer(BYTE* pData, LONG lDataSize) override;

  // Releases the link object.
  virtual ~CAsn1MfcClient();

  virtual void OnConnect() {}
  virtual void OnDisconnect(DWORD /*dwCause*/) {}
  virtual void OnSend(HRESULT /*hResult*/, ULONG /*ulReqId*/) {}
  virtual void OnReceive(HRESULT /*hResult*/, BYTE* /*pData*/, LONG /*nLen*/) {}
  virtual void OnError(DWORD /*dwError*/) {}
  virtual void OnPhase2Login(BSTR /*strApsStamp*/, BSTR /*strSystemVersion*/,
                             DATE /*dtUserCreated*/, DATE /*dtUserLastUsed*/) {}
  virtual void OnRawTxBuffer(BYTE* /*pData*/, LONG /*lDataSize*/) {}
  virtual void OnRawRxBuffer(BYTE* /*pData*/, LONG /*lDataSize*/) {}

  // Creates the link object and becomes its sink, on the calling thread, whose message loop
  // then receives the events. FALSE with the error in the thread's last-error value on failure.
  BOOL Create();
  // Clears the link object's sink and releases it.
  void ReleaseConnection();

 protected:
  IAsn1Connection* m_pAsn1Connection = nullptr;

 private:
  std::atomic<LONG> m_nRefs{0};
};
