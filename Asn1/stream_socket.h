#pragma once
// A non-blocking stream socket over Winsock loaded at run time from "wsock32.dll", whose
// asynchronous notifications arrive at a hidden window and become virtual calls.
#include "Asn1/wnd_msg_target.h"
#include "platform/winsock.h"

constexpr UINT WM_CSTA_SOCKET = 0x373;

class CCstaStreamSocket : public CCstaWndMsgTarget {
 public:
  CCstaStreamSocket() = default;
  ~CCstaStreamSocket() override;
  LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnFdRead(int nError);
  virtual void OnFdWrite(int nError);
  virtual void OnFdOob(int nError);
  virtual void OnFdAccept(int nError);
  virtual void OnFdConnect(int nError);
  virtual void OnFdClose(int nError);

  bool LoadWinsock();
  void ReleaseWinsock();
  // Creates the window on the calling thread and the socket, with every notification on.
  bool CreateSocket();
  // Starts connecting to the host (dotted address or name) and port.
  bool Connect(LONG lPort, const char* pszHost);
  void CloseSocket();

 protected:
  SOCKET m_hSocket = INVALID_SOCKET;
  HMODULE m_hWinsock = nullptr;
  PFN_WSAStartup m_pfnWSAStartup = nullptr;
  PFN_WSACleanup m_pfnWSACleanup = nullptr;
  PFN_WSAAsyncSelect m_pfnWSAAsyncSelect = nullptr;
  PFN_WSAGetLastError m_pfnWSAGetLastError = nullptr;
  PFN_WSASetLastError m_pfnWSASetLastError = nullptr;
  PFN_socket m_pfnSocket = nullptr;
  PFN_bind m_pfnBind = nullptr;
  PFN_inet_addr m_pfnInetAddr = nullptr;
  PFN_htonl m_pfnHtonl = nullptr;
  PFN_htons m_pfnHtons = nullptr;
  PFN_connect m_pfnConnect = nullptr;
  PFN_gethostbyname m_pfnGetHostByName = nullptr;
  PFN_closesocket m_pfnCloseSocket = nullptr;
  PFN_ioctlsocket m_pfnIoctlSocket = nullptr;
  PFN_recv m_pfnRecv = nullptr;
  PFN_send m_pfnSend = nullptr;

 private:
  void ClearEntries();
};
