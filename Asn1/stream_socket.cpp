#include "Asn1/stream_socket.h"

#include <cstring>

#include "platform/modules.h"

CCstaStreamSocket::~CCstaStreamSocket() {
  CloseSocket();
  ReleaseWinsock();
  Destroy();
}

void CCstaStreamSocket::ClearEntries() {
  m_pfnWSAStartup = nullptr;
  m_pfnWSACleanup = nullptr;
  m_pfnWSAAsyncSelect = nullptr;
  m_pfnWSAGetLastError = nullptr;
  m_pfnWSASetLastError = nullptr;
  m_pfnSocket = nullptr;
  m_pfnBind = nullptr;
  m_pfnInetAddr = nullptr;
  m_pfnHtonl = nullptr;
  m_pfnHtons = nullptr;
  m_pfnConnect = nullptr;
  m_pfnGetHostByName = nullptr;
  m_pfnCloseSocket = nullptr;
  m_pfnIoctlSocket = nullptr;
  m_pfnRecv = nullptr;
  m_pfnSend = nullptr;
}

bool CCstaStreamSocket::LoadWinsock() {
  m_hWinsock = LoadLibraryA("wsock32.dll");
  if (!m_hWinsock) return false;
  auto resolve = [this](const char* name, auto& fn) {
    // Through void*: the entry point's real type is the one named by its slot.
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
        reinterpret_cast<void*>(GetProcAddress(m_hWinsock, name)));
    return fn != nullptr;
  };
  const bool all =
      resolve("WSAStartup", m_pfnWSAStartup) && resolve("WSACleanup", m_pfnWSACleanup) &&
      resolve("WSAAsyncSelect", m_pfnWSAAsyncSelect) &&
      resolve("WSAGetLastError", m_pfnWSAGetLastError) &&
      resolve("WSASetLastError", m_pfnWSASetLastError) && resolve("socket", m_pfnSocket) &&
      resolve("bind", m_pfnBind) && resolve("inet_addr", m_pfnInetAddr) &&
      resolve("htonl", m_pfnHtonl) && resolve("htons", m_pfnHtons) &&
      resolve("connect", m_pfnConnect) && resolve("gethostbyname", m_pfnGetHostByName) &&
      resolve("closesocket", m_pfnCloseSocket) && resolve("ioctlsocket", m_pfnIoctlSocket) &&
      resolve("recv", m_pfnRecv) && resolve("send", m_pfnSend);
  if (!all) {
    const DWORD code = GetLastError();
    FreeLibrary(m_hWinsock);
    m_hWinsock = nullptr;
    ClearEntries();
    SetLastError(code);
    return false;
  }
  WSADATA data;
  const int result = m_pfnWSAStartup(0x0101, &data);
  if (result != 0 || (data.wVersion & 0xFF) != 1 || (data.wVersion >> 8) != 1) {
    if (result == 0) m_pfnWSACleanup();
    FreeLibrary(m_hWinsock);
    m_hWinsock = nullptr;
    ClearEntries();
    SetLastError(result ? static_cast<DWORD>(result) : static_cast<DWORD>(WSAEINVAL));
    return false;
  }
  return true;
}

void CCstaStreamSocket::ReleaseWinsock() {
  if (!m_hWinsock) return;
  m_pfnWSACleanup();
  FreeLibrary(m_hWinsock);
  m_hWinsock = nullptr;
  ClearEntries();
}

bool CCstaStreamSocket::CreateSocket() {
  if (!m_hWinsock && !LoadWinsock()) return false;
  if (!Create()) return false;
  m_hSocket = m_pfnSocket(2 /* AF_INET */, 1 /* SOCK_STREAM */, 0);
  if (m_hSocket == INVALID_SOCKET) {
    const DWORD code = GetLastError();
    Destroy();
    SetLastError(code);
    return false;
  }
  if (m_pfnWSAAsyncSelect(m_hSocket, Handle(), WM_CSTA_SOCKET, 0x3F) != 0) {
    const DWORD code = static_cast<DWORD>(m_pfnWSAGetLastError());
    CloseSocket();
    Destroy();
    SetLastError(code);
    return false;
  }
  return true;
}

bool CCstaStreamSocket::Connect(LONG lPort, const char* pszHost) {
  sockaddr_in addr{};
  addr.sin_family = 2;  // AF_INET
  ULONG address = m_pfnInetAddr(pszHost);
  if (address == 0xFFFFFFFFul) {
    hostent* host = m_pfnGetHostByName(pszHost);
    if (!host || !host->h_addr_list || !host->h_addr_list[0]) {
      m_pfnWSASetLastError(WSAEINVAL);
      return false;
    }
    std::memcpy(&address, host->h_addr_list[0], 4);
  }
  addr.sin_addr.s_addr = static_cast<in_addr_t>(address);
  addr.sin_port = m_pfnHtons(static_cast<unsigned short>(lPort));
  return m_pfnConnect(m_hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) !=
         SOCKET_ERROR;
}

void CCstaStreamSocket::CloseSocket() {
  if (m_hSocket == INVALID_SOCKET) return;
  if (m_pfnCloseSocket) m_pfnCloseSocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
}

LRESULT CCstaStreamSocket::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != WM_CSTA_SOCKET) return CCstaWndMsgTarget::WindowProc(uMsg, wParam, lParam);
  int error = WSAGETSELECTERROR(lParam);
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: {
      ULONG waiting = 0;
      if (m_pfnIoctlSocket(m_hSocket, WSA_FIONREAD, &waiting) != 0) {
        error = m_pfnWSAGetLastError();
      }
      if (waiting || error) OnFdRead(error);
      break;
    }
    case FD_WRITE:
      OnFdWrite(error);
      break;
    case FD_OOB:
      OnFdOob(error);
      break;
    case FD_ACCEPT:
      OnFdAccept(error);
      break;
    case FD_CONNECT:
      OnFdConnect(error);
      break;
    case FD_CLOSE:
      OnFdClose(error);
      break;
    default:
      break;
  }
  return 0;
}

void CCstaStreamSocket::OnFdRead(int) {}
void CCstaStreamSocket::OnFdWrite(int) {}
void CCstaStreamSocket::OnFdOob(int) {}
void CCstaStreamSocket::OnFdAccept(int) {}
void CCstaStreamSocket::OnFdConnect(int) {}
void CCstaStreamSocket::OnFdClose(int) {}
