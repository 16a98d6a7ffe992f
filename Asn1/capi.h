#pragma once
// Access to an ISDN adapter through a CAPI 2.0 module: one registered application, one D-channel
// call to the PBX, CSTA data as user-user information. All message handling runs on the owner's
// thread; a signal thread only waits for the CAPI signal and reports it through OnSignal.
#include <string>

#include "Asn1/capi_api.h"
#include "Asn1/capi_messages.h"

class CCstaCapi {
 public:
  CCstaCapi();
  // A derived class closes in its own destructor: the signal thread calls OnSignal up to the end.
  virtual ~CCstaCapi();
  CCstaCapi(const CCstaCapi&) = delete;
  CCstaCapi& operator=(const CCstaCapi&) = delete;

  // Loads the module (from the plug-in directory; "Capi2032.dll" when no name is given),
  // registers, starts the signal thread and sends LISTEN_REQ. 1, or 0 with the last error.
  BOOL Open(BYTE byController, const char* pszCalledNumber, const char* pszDllName);
  void Close();
  // Handles every waiting message: 1 when the queue is empty, 0 with the last error.
  BOOL ProcessMessages();
  BOOL InfoReqUserData(const BYTE* pData, DWORD dwLength);
  BOOL DisconnectReq();

  // The longest wait of Close for the disconnect indication of an active call.
  static constexpr DWORD kCloseWaitMs = 5000;

 protected:
  virtual void OnSignal(DWORD dwResult) = 0;  // on the signal thread
  virtual void OnConnected() = 0;
  virtual void OnDisconnected() = 0;
  virtual void OnData(const BYTE* pData, DWORD dwLength) = 0;
  // wInfo is the confirmation's Info value: 0 (or an informative value) when the PBX took the
  // block, an error class value when it refused it.
  virtual void OnSendConfirmed(WORD wInfo) = 0;
  virtual void OnFlowControl(bool bNotReady) = 0;
  // True while no more messages are to be fetched for now: they wait in the CAPI queue.
  virtual bool IsFetchHeld() { return false; }

 private:
  // Handles one fetched message; 0 when an answer could not be sent.
  BOOL HandleMessage(const BYTE* pMessage, DWORD dwSize);
  static DWORD SignalThreadProc(void* pParam);
  BOOL PutMessage(CapiMessage message);
  BOOL Respond(WORD wCommand, WORD wNumber, const CapiAddress& address, WORD wValue = 0);
  bool IsPbxNumber(const BYTE* pDigits, DWORD dwLength) const;
  void Clear();

  HMODULE m_hModule = nullptr;
  DWORD m_dwApplId = 0;
  HANDLE m_hSignalThread = nullptr;
  HANDLE m_hStartEvent = nullptr;
  HANDLE m_hReleaseEvent = nullptr;
  WORD m_wMessageNumber = 0;
  BYTE m_byController = 0;
  std::string m_strCalledNumber;
  BYTE m_byPlci = 0;
  WORD m_wNcci = 0;
  BYTE m_bConnected = 0;
  BYTE m_bClosing = 0;

  PFN_CAPI_INSTALLED m_pfnInstalled = nullptr;
  PFN_CAPI_REGISTER m_pfnRegister = nullptr;
  PFN_CAPI_RELEASE m_pfnRelease = nullptr;
  PFN_CAPI_PUT_MESSAGE m_pfnPutMessage = nullptr;
  PFN_CAPI_GET_MESSAGE m_pfnGetMessage = nullptr;
  PFN_CAPI_WAIT_FOR_SIGNAL m_pfnWaitForSignal = nullptr;
  PFN_CAPI_GET_MANUFACTURER m_pfnGetManufacturer = nullptr;
  PFN_CAPI_GET_VERSION m_pfnGetVersion = nullptr;
  PFN_CAPI_GET_SERIAL_NUMBER m_pfnGetSerialNumber = nullptr;
  PFN_CAPI_GET_PROFILE m_pfnGetProfile = nullptr;
};
