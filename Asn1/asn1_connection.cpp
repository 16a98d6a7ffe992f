#include "Asn1/asn1_connection.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/text.h"
#include "platform/version.h"

namespace {

std::atomic<LONG> g_nObjects{0};

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);

// A BSTR argument as multibyte text in the ANSI code page; a null BSTR is no text.
struct CAnsiArg {
  explicit CAnsiArg(BSTR bstr) : bNull(bstr == nullptr) {
    if (bstr) text = platform::WideToAnsi(std::u16string_view(bstr, SysStringLen(bstr)));
  }
  const char* Get() const { return bNull ? nullptr : text.c_str(); }
  bool bNull;
  std::string text;
};

HRESULT Result(BOOL bOk) { return bOk ? S_OK : Asn1FailureResult(GetLastError()); }

// DISPIDs by member name: those of IAsn1Connection, then those of IQueueInfo.
struct DispName {
  const char* pszName;
  DISPID id;
};
constexpr DispName kDispIds[] = {
    {"EventSink", 1},
    {"CstaPhase", 2},
    {"V24NackCounter", 3},
    {"V24AckTimeout", 4},
    {"CapiDllName", 5},
    {"RawDataEvent", 6},
    {"OutputQueueSize", 7},
    {"Version", 8},
    {"TransmissionInterval", 9},
    {"ReqTcpConnection", 10},
    {"ReqV24Connection", 11},
    {"ReqS0Connection", 12},
    {"CloseConnection", 13},
    {"ReqSend", 14},
    {"ReqPhase2SysLogin", 15},
    {"ReqPhase2UserLogin", 16},
    {"ReqPhase2Logoff", 17},
    {"GetQueueHighWaterMark", 1},
    {"ResetQueueHighWaterMark", 2},
    {"GetQueueCurrentStatus", 3},
};

}  // namespace

CAsn1Connection::CAsn1Connection() {
  InitializeCriticalSection(&m_csObject);
  m_bstrCapiDllName = SysAllocString(u"CAPI2032.DLL");
  SetReceiveLimit(Asn1ReceiveLimitSetting());
  ++g_nObjects;
}

CAsn1Connection::~CAsn1Connection() {
  CCstaAsn1Impl::CloseConnection();
  if (m_pEventSink) m_pEventSink->Release();
  if (m_pDispSink) m_pDispSink->Release();
  SysFreeString(m_bstrCapiDllName);
  DeleteCriticalSection(&m_csObject);
  --g_nObjects;
}

LONG CAsn1Connection::LiveObjects() { return g_nObjects; }

HRESULT CAsn1Connection::CreateInstance(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* object = new CAsn1Connection;
  object->InternalAddRef();  // held across the query
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->InternalRelease();  // deletes it when the query failed
  return hr;
}

// ---------------------------------------------------------------------------------------------
// Counting

HRESULT CAsn1Connection::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAsn1Connection) {
    *ppv = static_cast<IAsn1Connection*>(this);
  } else if (riid == IID_IQueueInfo) {
    *ppv = static_cast<IQueueInfo*>(this);
  } else if (riid == IID_ISupportErrorInfo) {
    *ppv = static_cast<ISupportErrorInfo*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CAsn1Connection::AddRef() {
  const LONG n = ++m_nClientCount;
  InternalAddRef();
  return static_cast<ULONG>(n);
}

ULONG CAsn1Connection::Release() {
  const LONG n = --m_nClientCount;
  if (n == 0) {
    // The last client is gone: the link closes and no event reaches anybody any more.
    CCstaAsn1Impl::CloseConnection();
    DestroyWindowLocked();
  }
  InternalRelease();
  return static_cast<ULONG>(n);
}

ULONG CAsn1Connection::InternalAddRef() { return static_cast<ULONG>(++m_nInternalCount); }

ULONG CAsn1Connection::InternalRelease() {
  const LONG n = --m_nInternalCount;
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

// ---------------------------------------------------------------------------------------------
// IDispatch, ISupportErrorInfo

HRESULT CAsn1Connection::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT CAsn1Connection::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CAsn1Connection::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                       DISPID* rgDispId) {
  if (cNames == 0) return S_OK;
  if (!rgszNames || !rgDispId) return E_POINTER;
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  if (!rgszNames[0]) return DISP_E_UNKNOWNNAME;
  const std::u16string name = platform::FoldCase(rgszNames[0]);
  for (const DispName& entry : kDispIds) {
    if (platform::FoldCase(platform::AnsiToWide(entry.pszName)) == name) {
      rgDispId[0] = entry.id;
      // Parameters are not named.
      return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT CAsn1Connection::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                UINT*) {
  return E_NOTIMPL;
}

HRESULT CAsn1Connection::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_IAsn1Connection ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------------------------
// The sink

HRESULT CAsn1Connection::get_EventSink(IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  std::lock_guard lock(m_csObject);
  IUnknown* sink =
      m_pEventSink ? static_cast<IUnknown*>(m_pEventSink) : static_cast<IUnknown*>(m_pDispSink);
  if (sink) sink->AddRef();
  *pVal = sink;
  return S_OK;
}

HRESULT CAsn1Connection::put_EventSink(IUnknown* newVal) {
  IAsn1ConnectionEvent* event_sink = nullptr;
  IAsn1ConnectionEventDisp* disp_sink = nullptr;
  if (newVal) {
    if (FAILED(newVal->QueryInterface(IID_IAsn1ConnectionEvent,
                                      reinterpret_cast<void**>(&event_sink)))) {
      event_sink = nullptr;
      const HRESULT hr = newVal->QueryInterface(IID_IAsn1ConnectionEventDisp,
                                                reinterpret_cast<void**>(&disp_sink));
      if (FAILED(hr)) return hr;
    }
  }
  IAsn1ConnectionEvent* old_event = nullptr;
  IAsn1ConnectionEventDisp* old_disp = nullptr;
  HRESULT hr = S_OK;
  {
    std::lock_guard lock(m_csObject);
    // The window moves to this thread; events already waiting are fired here.
    if (!CreateWindow()) {
      hr = Asn1FailureResult(GetLastError());
      old_event = event_sink;
      old_disp = disp_sink;
    } else {
      old_event = m_pEventSink;
      old_disp = m_pDispSink;
      m_pEventSink = event_sink;
      m_pDispSink = disp_sink;
    }
  }
  // Client objects are released outside every lock.
  if (old_event) old_event->Release();
  if (old_disp) old_disp->Release();
  return hr;
}

IAsn1ConnectionEvent* CAsn1Connection::TakeEventSink() {
  std::lock_guard lock(m_csObject);
  if (m_pEventSink) m_pEventSink->AddRef();
  return m_pEventSink;
}

void CAsn1Connection::FireConnect() {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->Connect();
    sink->Release();
  }
}

void CAsn1Connection::FireDisconnect(DWORD dwCause) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->Disconnect(static_cast<HRESULT>(dwCause));
    sink->Release();
  }
}

void CAsn1Connection::FireSend(HRESULT hResult, DWORD dwReqId) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->Send(hResult, dwReqId);
    sink->Release();
  }
}

void CAsn1Connection::FireReceive(HRESULT hResult, const BYTE* pData, LONG lLength) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->Receive(hResult, const_cast<BYTE*>(pData), lLength);
    sink->Release();
  }
}

void CAsn1Connection::FirePhase2Login(const char* pszStamp, const char* pszPartNumber,
                                      double dtCreated, double dtLastUsed) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    // Plain wide strings that live for the call, not allocated as BSTRs.
    std::u16string stamp = platform::AnsiToWide(pszStamp ? pszStamp : "");
    std::u16string part = platform::AnsiToWide(pszPartNumber ? pszPartNumber : "");
    sink->Phase2Login(stamp.data(), part.data(), dtCreated, dtLastUsed);
    sink->Release();
  }
}

void CAsn1Connection::FireError(HRESULT hError) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->Error(hError);
    sink->Release();
  }
}

void CAsn1Connection::FireRawTxBuffer(const BYTE* pData, LONG lLength) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->RawTxBuffer(const_cast<BYTE*>(pData), lLength);
    sink->Release();
  }
}

void CAsn1Connection::FireRawRxBuffer(const BYTE* pData, LONG lLength) {
  if (IAsn1ConnectionEvent* sink = TakeEventSink()) {
    sink->RawRxBuffer(const_cast<BYTE*>(pData), lLength);
    sink->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Properties

HRESULT CAsn1Connection::get_CstaPhase(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  const LONG active = GetActivePhase();
  *pVal = static_cast<SHORT>(active ? active : -1);
  return S_OK;
}

HRESULT CAsn1Connection::put_CstaPhase(SHORT newVal) {
  if (newVal < 2 || newVal > 5) return E_FAIL;
  SetPhase(newVal);
  return S_OK;
}

HRESULT CAsn1Connection::get_V24NackCounter(LONG* pVal) {
  if (!pVal) return E_POINTER;
  std::lock_guard lock(m_csObject);
  *pVal = m_nV24NackCounter;
  return S_OK;
}

HRESULT CAsn1Connection::put_V24NackCounter(LONG newVal) {
  std::lock_guard lock(m_csObject);
  m_nV24NackCounter = newVal;
  return S_OK;
}

HRESULT CAsn1Connection::get_V24AckTimeout(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  std::lock_guard lock(m_csObject);
  *pVal = m_ulV24AckTimeout;
  return S_OK;
}

HRESULT CAsn1Connection::put_V24AckTimeout(ULONG newVal) {
  std::lock_guard lock(m_csObject);
  m_ulV24AckTimeout = newVal;
  return S_OK;
}

HRESULT CAsn1Connection::get_CapiDllName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  std::lock_guard lock(m_csObject);
  *pVal = m_bstrCapiDllName ? SysAllocStringLen(m_bstrCapiDllName, SysStringLen(m_bstrCapiDllName))
                            : nullptr;
  return S_OK;
}

HRESULT CAsn1Connection::put_CapiDllName(BSTR newVal) {
  BSTR copy = newVal ? SysAllocStringLen(newVal, SysStringLen(newVal)) : nullptr;
  if (newVal && !copy) return E_OUTOFMEMORY;
  BSTR old;
  {
    std::lock_guard lock(m_csObject);
    old = m_bstrCapiDllName;
    m_bstrCapiDllName = copy;
  }
  SysFreeString(old);
  return S_OK;
}

HRESULT CAsn1Connection::get_RawDataEvent(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = GetRawDataEvent() ? 1 : 0;
  return S_OK;
}

HRESULT CAsn1Connection::put_RawDataEvent(SHORT newVal) {
  SetRawDataEvent(newVal != 0);
  return S_OK;
}

HRESULT CAsn1Connection::get_OutputQueueSize(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = GetOutputQueueSize();
  return S_OK;
}

HRESULT CAsn1Connection::put_OutputQueueSize(LONG newVal) {
  SetOutputQueueSize(newVal);
  return S_OK;
}

HRESULT CAsn1Connection::get_TransmissionInterval(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = GetTransmissionInterval();
  return S_OK;
}

HRESULT CAsn1Connection::put_TransmissionInterval(LONG newVal) {
  SetTransmissionInterval(newVal);
  return S_OK;
}

HRESULT CAsn1Connection::get_Version(LONG* pVal) {
  if (!pVal) return E_POINTER;
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(platform::ThisModule(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return S_FALSE;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return S_FALSE;
  std::vector<BYTE> info(size);
  if (!GetFileVersionInfoA(path, 0, size, info.data())) return S_FALSE;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &fixed_size) ||
      !fixed || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    return S_FALSE;
  }
  const DWORD ms = fixed->dwFileVersionMS;
  const DWORD ls = fixed->dwFileVersionLS;
  *pVal = static_cast<LONG>(((HIWORD(ms) & 0xFFu) << 24) | ((LOWORD(ms) & 0xFFu) << 16) |
                            ((HIWORD(ls) & 0xFFu) << 8) | (LOWORD(ls) & 0xFFu));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Requests

HRESULT CAsn1Connection::ReqTcpConnection(LONG lHostPort, BSTR strHostIp) {
  const CAnsiArg host(strHostIp);
  return Result(ConnectTcp(lHostPort, host.Get()));
}

HRESULT CAsn1Connection::ReqV24Connection(BSTR strCommPort, LONG lBaudRate) {
  const CAnsiArg port(strCommPort);
  DWORD timeout;
  LONG retries;
  {
    std::lock_guard lock(m_csObject);
    timeout = m_ulV24AckTimeout;
    retries = m_nV24NackCounter;
  }
  return Result(ConnectV24(port.Get(), lBaudRate, timeout, retries));
}

// The CAPI module is the one the CapiDllName setting names; an empty setting takes the default.
HRESULT CAsn1Connection::ReqS0Connection(SHORT nController, BSTR strCalledNumber) {
  const CAnsiArg number(strCalledNumber);
  BSTR dll_name;
  {
    std::lock_guard lock(m_csObject);
    dll_name = m_bstrCapiDllName
                   ? SysAllocStringLen(m_bstrCapiDllName, SysStringLen(m_bstrCapiDllName))
                   : nullptr;
  }
  const CAnsiArg dll(dll_name);
  SysFreeString(dll_name);
  return Result(ConnectS0(static_cast<BYTE>(nController), number.Get(), dll.Get()));
}

HRESULT CAsn1Connection::CloseConnection() {
  CCstaAsn1Impl::CloseConnection();
  return S_OK;
}

HRESULT CAsn1Connection::ReqSend(BYTE* pData, LONG lDataSize, ULONG ulReqId) {
  return Result(SendData(pData, lDataSize, ulReqId));
}

HRESULT CAsn1Connection::ReqPhase2SysLogin(BYTE* pSysPwd, LONG lSysPwdSize, ULONG ulReqId) {
  return Result(SendSysLogin(pSysPwd, lSysPwdSize, ulReqId));
}

HRESULT CAsn1Connection::ReqPhase2UserLogin(BSTR strUserId, BSTR strUserPwd, ULONG ulReqId) {
  const CAnsiArg user(strUserId);
  const CAnsiArg password(strUserPwd);
  return Result(SendUserLogin(user.Get(), password.Get(), ulReqId));
}

HRESULT CAsn1Connection::ReqPhase2Logoff(ULONG ulReqId) { return Result(SendLogoff(ulReqId)); }

// ---------------------------------------------------------------------------------------------
// IQueueInfo

HRESULT CAsn1Connection::GetQueueHighWaterMark(INT* nLevel) {
  if (!nLevel) return E_POINTER;
  *nLevel = GetHighWaterMark();
  return S_OK;
}

HRESULT CAsn1Connection::ResetQueueHighWaterMark() {
  ResetHighWaterMark();
  return S_OK;
}

HRESULT CAsn1Connection::GetQueueCurrentStatus(INT* nLevel) {
  if (!nLevel) return E_POINTER;
  *nLevel = GetQueued();
  return S_OK;
}
