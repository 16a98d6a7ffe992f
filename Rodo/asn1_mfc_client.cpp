#include "Rodo/asn1_mfc_client.h"

CAsn1MfcClient::~CAsn1MfcClient() { ReleaseConnection(); }

HRESULT CAsn1MfcClient::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IAsn1ConnectionEvent) {
    *ppv = static_cast<IAsn1ConnectionEvent*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CAsn1MfcClient::AddRef() { return static_cast<ULONG>(++m_nRefs); }
ULONG CAsn1MfcClient::Release() { return static_cast<ULONG>(--m_nRefs); }

HRESULT CAsn1MfcClient::Connect() {
  OnConnect();
  return S_OK;
}

HRESULT CAsn1MfcClient::Disconnect(HRESULT hCause) {
  OnDisconnect(static_cast<DWORD>(hCause));
  return S_OK;
}

HRESULT CAsn1MfcClient::Send(HRESULT hResult, ULONG uReqId) {
  OnSend(hResult, uReqId);
  return S_OK;
}

HRESULT CAsn1MfcClient::Receive(HRESULT hResult, BYTE* pData, LONG lDataSize) {
  OnReceive(hResult, pData, lDataSize);
  return S_OK;
}

HRESULT CAsn1MfcClient::Error(HRESULT hError) {
  OnError(static_cast<DWORD>(hError));
  return S_OK;
}

HRESULT CAsn1MfcClient::Phase2Login(BSTR strSwStemPel, BSTR strSwSachNummer, DATE dtUserCreated,
                                    DATE dtUserLastUsed) {
  OnPhase2Login(strSwStemPel, strSwSachNummer, dtUserCreated, dtUserLastUsed);
  return S_OK;
}

HRESULT CAsn1MfcClient::RawTxBuffer(BYTE* pData, LONG lDataSize) {
  OnRawTxBuffer(pData, lDataSize);
  return S_OK;
}

HRESULT CAsn1MfcClient::RawRxBuffer(BYTE* pData, LONG lDataSize) {
  OnRawRxBuffer(pData, lDataSize);
  return S_OK;
}

BOOL CAsn1MfcClient::Create() {
  ReleaseConnection();
  IAsn1Connection* connection = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_Asn1Connection, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAsn1Connection, reinterpret_cast<void**>(&connection));
  if (SUCCEEDED(hr)) {
    hr = connection->put_EventSink(static_cast<IAsn1ConnectionEvent*>(this));
    if (FAILED(hr)) {
      connection->Release();
      connection = nullptr;
    }
  }
  if (FAILED(hr)) {
    SetLastError(static_cast<DWORD>(hr));
    return FALSE;
  }
  m_pAsn1Connection = connection;
  return TRUE;
}

void CAsn1MfcClient::ReleaseConnection() {
  IAsn1Connection* connection = m_pAsn1Connection;
  m_pAsn1Connection = nullptr;
  if (!connection) return;
  connection->put_EventSink(nullptr);
  connection->Release();
}
