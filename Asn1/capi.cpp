#include "Asn1/capi.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>

#include "Asn1/asn1_errors.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/modules.h"
#include "platform/threads.h"

namespace {
// The CAPI error for a controller the adapter does not have.
constexpr DWORD CAPI_ILLEGAL_CONTROLLER = 0x2002;
}  // namespace

CCstaCapi::CCstaCapi() = default;

CCstaCapi::~CCstaCapi() { Close(); }

BOOL CCstaCapi::Open(BYTE byController, const char* pszCalledNumber, const char* pszDllName) {
  const std::string number = pszCalledNumber ? pszCalledNumber : "";
  if (number.size() > CAPI_MAX_CALLED_NUMBER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_strCalledNumber = number;
  const char* name = (pszDllName && *pszDllName) ? pszDllName : "Capi2032.dll";
  m_hModule = LoadLibraryA(name);
  if (!m_hModule) {
    const DWORD code = GetLastError();
    Clear();
    SetLastError(code ? code : ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  auto resolve = [this](auto& pfn, const char* entry) {
    pfn =
        reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(GetProcAddress(m_hModule, entry));
    return pfn != nullptr;
  };
  if (!resolve(m_pfnInstalled, "CAPI_INSTALLED") || !resolve(m_pfnRegister, "CAPI_REGISTER") ||
      !resolve(m_pfnRelease, "CAPI_RELEASE") || !resolve(m_pfnPutMessage, "CAPI_PUT_MESSAGE") ||
      !resolve(m_pfnGetMessage, "CAPI_GET_MESSAGE") ||
      !resolve(m_pfnWaitForSignal, "CAPI_WAIT_FOR_SIGNAL") ||
      !resolve(m_pfnGetManufacturer, "CAPI_GET_MANUFACTURER") ||
      !resolve(m_pfnGetVersion, "CAPI_GET_VERSION") ||
      !resolve(m_pfnGetSerialNumber, "CAPI_GET_SERIAL_NUMBER") ||
      !resolve(m_pfnGetProfile, "CAPI_GET_PROFILE")) {
    Close();
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  DWORD result = m_pfnInstalled();
  if (result) {
    Close();
    SetLastError(result);
    return FALSE;
  }
  BYTE profile[64] = {};
  result = m_pfnGetProfile(profile, 0);
  if (result || static_cast<WORD>(profile[0] | (profile[1] << 8)) < byController) {
    Close();
    SetLastError(result ? result : CAPI_ILLEGAL_CONTROLLER);
    return FALSE;
  }
  m_byController = byController;
  DWORD appl = 0;
  result = m_pfnRegister(4096, 2, 7, 2048, &appl);
  if (result) {
    Close();
    SetLastError(result);
    return FALSE;
  }
  m_dwApplId = appl;
  m_hStartEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_hReleaseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_hStartEvent && m_hReleaseEvent) {
    m_hSignalThread = CreateThread(nullptr, 0, &CCstaCapi::SignalThreadProc, this, 0, nullptr);
  }
  if (!m_hSignalThread) {
    const DWORD code = GetLastError();
    Close();
    SetLastError(code ? code : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  WaitForSingleObject(m_hStartEvent, INFINITE);
  CloseHandle(m_hStartEvent);
  m_hStartEvent = nullptr;
  if (!PutMessage(
          CapiListenReq(static_cast<WORD>(m_dwApplId), m_wMessageNumber++, m_byController))) {
    const DWORD code = GetLastError();
    Close();
    SetLastError(code);
    return FALSE;
  }
  return TRUE;
}

DWORD CCstaCapi::SignalThreadProc(void* pParam) {
  auto* self = static_cast<CCstaCapi*>(pParam);
  SetEvent(self->m_hStartEvent);
  const DWORD appl = self->m_dwApplId;
  HANDLE release = self->m_hReleaseEvent;
  for (;;) {
    const DWORD result = self->m_pfnWaitForSignal(appl);
    self->OnSignal(result);
    if (result) break;
    WaitForSingleObject(release, INFINITE);
  }
  return 0;
}

// An active call is cleared first; its disconnect indication is waited for a bounded time only,
// so that a PBX or adapter that never answers cannot hold the link (and its client) forever.
void CCstaCapi::Close() {
  m_bClosing = 1;
  if (m_dwApplId) {
    if (m_bConnected && DisconnectReq()) {
      const std::uint64_t start = platform::NowMs();
      while (m_bConnected && platform::NowMs() - start < kCloseWaitMs) {
        ProcessMessages();
        std::this_thread::yield();
      }
    }
    m_pfnRelease(m_dwApplId);
  }
  if (m_hSignalThread) {
    // Released, the application's wait returns with an error and the thread ends.
    while (WaitForSingleObject(m_hSignalThread, 0) != WAIT_OBJECT_0) {
      SetEvent(m_hReleaseEvent);
      std::this_thread::yield();
    }
    CloseHandle(m_hSignalThread);
  }
  if (m_hStartEvent) CloseHandle(m_hStartEvent);
  if (m_hReleaseEvent) CloseHandle(m_hReleaseEvent);
  if (m_hModule) FreeLibrary(m_hModule);
  Clear();
}

void CCstaCapi::Clear() {
  m_hModule = nullptr;
  m_dwApplId = 0;
  m_hSignalThread = m_hStartEvent = m_hReleaseEvent = nullptr;
  m_byController = m_byPlci = 0;
  m_wNcci = 0;
  m_bConnected = m_bClosing = 0;
  m_strCalledNumber.clear();
  m_pfnInstalled = nullptr;
  m_pfnRegister = nullptr;
  m_pfnRelease = nullptr;
  m_pfnPutMessage = nullptr;
  m_pfnGetMessage = nullptr;
  m_pfnWaitForSignal = nullptr;
  m_pfnGetManufacturer = nullptr;
  m_pfnGetVersion = nullptr;
  m_pfnGetSerialNumber = nullptr;
  m_pfnGetProfile = nullptr;
}

BOOL CCstaCapi::PutMessage(CapiMessage message) {
  if (message.empty()) {
    SetLastError(static_cast<DWORD>(ASN1_E_TOO_LONG));
    return FALSE;
  }
  if (!m_pfnPutMessage || !m_dwApplId) {
    SetLastError(CAPI_RESULT_ILLEGAL_APPL);
    return FALSE;
  }
  const DWORD result = m_pfnPutMessage(m_dwApplId, message.data());
  if (result) {
    SetLastError(result);
    return FALSE;
  }
  return TRUE;
}

BOOL CCstaCapi::Respond(WORD wCommand, WORD wNumber, const CapiAddress& address, WORD wValue) {
  return PutMessage(
      CapiResponse(static_cast<WORD>(m_dwApplId), wCommand, wNumber, address, wValue));
}

BOOL CCstaCapi::InfoReqUserData(const BYTE* pData, DWORD dwLength) {
  return PutMessage(CapiInfoReq(static_cast<WORD>(m_dwApplId), m_wMessageNumber++,
                                CapiAddress{m_byController, m_byPlci, m_wNcci}, pData, dwLength));
}

BOOL CCstaCapi::DisconnectReq() {
  return PutMessage(CapiDisconnectReq(static_cast<WORD>(m_dwApplId), m_wMessageNumber++,
                                      CapiAddress{m_byController, m_byPlci, m_wNcci}));
}

BOOL CCstaCapi::ProcessMessages() {
  if (!m_pfnGetMessage || !m_dwApplId) {
    SetLastError(CAPI_RESULT_ILLEGAL_APPL);
    return FALSE;
  }
  for (;;) {
    if (!m_bClosing && IsFetchHeld()) return TRUE;
    void* message = nullptr;
    const DWORD result = m_pfnGetMessage(m_dwApplId, &message);
    SetEvent(m_hReleaseEvent);
    if (result == CAPI_RESULT_QUEUE_EMPTY) return TRUE;
    if (result) {
      SetLastError(result);
      return FALSE;
    }
    if (!message) continue;
    // The size is the one the message itself gives; the decoder checks it against the header.
    const auto* bytes = static_cast<const BYTE*>(message);
    const DWORD size = static_cast<DWORD>(bytes[0] | (bytes[1] << 8));
    if (!HandleMessage(bytes, size)) return FALSE;
  }
}

bool CCstaCapi::IsPbxNumber(const BYTE* pDigits, DWORD dwLength) const {
  return dwLength == m_strCalledNumber.size() &&
         (dwLength == 0 || std::memcmp(pDigits, m_strCalledNumber.data(), dwLength) == 0);
}

BOOL CCstaCapi::HandleMessage(const BYTE* pMessage, DWORD dwSize) {
  CapiIndication msg;
  if (!CapiDecode(pMessage, dwSize, &msg)) return TRUE;  // not a message: nothing to answer
  switch (msg.wCommand) {
    case CAPI_LISTEN_CONF:
      if (!m_bConnected) {
        return PutMessage(CapiConnectReq(static_cast<WORD>(m_dwApplId), m_wMessageNumber++,
                                         m_byController, m_strCalledNumber));
      }
      return TRUE;
    case CAPI_INFO_CONF:
      // A confirmation too short to carry its Info is not taken as success.
      OnSendConfirmed(msg.bHasInfo ? msg.wInfo : 0xFFFF);
      return TRUE;
    case CAPI_CONNECT_IND: {
      // Only the PBX this link calls may become the link; any other caller is refused.
      const bool pbx =
          msg.bHasCallingNumber && IsPbxNumber(msg.pCallingNumber, msg.dwCallingNumberLength);
      return Respond(CAPI_CONNECT_RESP, msg.wMessageNumber, msg.address,
                     pbx ? 0 : CAPI_REJECT_NORMAL_CLEARING);
    }
    case CAPI_CONNECT_ACTIVE_IND:
      if (m_bConnected) return TRUE;
      m_bConnected = 1;
      m_byController = msg.address.byController;
      m_byPlci = msg.address.byPlci;
      m_wNcci = msg.address.wNcci;
      if (!Respond(CAPI_CONNECT_ACTIVE_RESP, msg.wMessageNumber, msg.address)) return FALSE;
      OnConnected();
      return TRUE;
    case CAPI_DISCONNECT_IND: {
      const BOOL answered = Respond(CAPI_DISCONNECT_RESP, msg.wMessageNumber, msg.address);
      const DWORD code = GetLastError();
      m_bConnected = 0;
      if (!m_bClosing) OnDisconnected();
      SetLastError(code);
      return answered;
    }
    case CAPI_INFO_IND:
      if (!Respond(CAPI_INFO_RESP, msg.wMessageNumber, msg.address)) return FALSE;
      if (!msg.bHasInfo) return TRUE;
      if (msg.wInfo == CAPI_INFO_USER_USER) {
        // An element of the discriminator alone carries no block. A block indicated once the
        // call is cleared (or before it is up) belongs to no connection: it is dropped.
        if (!msg.bHasUserData || !msg.dwUserDataLength) return TRUE;
        if (!m_bConnected) {
          char text[96];
          std::snprintf(text, sizeof text,
                        "CCstaS0Link: %u octets of user data without a call dropped\n",
                        static_cast<unsigned>(msg.dwUserDataLength));
          OutputDebugStringA(text);
          return TRUE;
        }
        OnData(msg.pUserData, msg.dwUserDataLength);
      } else if (msg.wInfo == CAPI_INFO_NOT_READY) {
        OnFlowControl(true);
      } else if (msg.wInfo == CAPI_INFO_READY) {
        OnFlowControl(false);
      }
      return TRUE;
    default:
      return TRUE;
  }
}
