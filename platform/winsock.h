#pragma once
// Windows Sockets 1.1 as the TCP link uses it: the 16 entry points of "wsock32.dll", obtained with
// LoadLibraryA("wsock32.dll") and GetProcAddress by name (the module is built into this layer,
// platform/modules.h), over BSD sockets.
//
// WSAAsyncSelect posts the notifications to the window with Winsock's rules: FD_CONNECT when a
// connect completes (with its error), FD_WRITE once when the connection stands and again only
// after a send failed with WSAEWOULDBLOCK, FD_READ once until the next recv (and again after it
// while data remain), FD_CLOSE once when the peer has closed and every byte has been read (error
// 0) or the connection was reset (its error). Error values are WSA numbers, in notifications and
// in the last-error value alike.
#include <netdb.h>
#include <netinet/in.h>

#include <vector>

#include "platform/modules.h"
#include "platform/win_types.h"

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

inline constexpr LONG FD_READ = 0x01;
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;
inline constexpr LONG FD_ALL_EVENTS = 0x3F;

constexpr WORD WSAGETSELECTEVENT(LPARAM lparam) { return LOWORD(static_cast<DWORD_PTR>(lparam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lparam) { return HIWORD(static_cast<DWORD_PTR>(lparam)); }
constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(event, error)));
}

// The Winsock ioctl commands. They keep a WSA_ prefix because <sys/ioctl.h> defines FIONREAD
// and FIONBIO as macros with the Linux values.
inline constexpr LONG WSA_FIONREAD = 0x4004667F;
inline constexpr LONG WSA_FIONBIO = static_cast<LONG>(0x8004667Eu);

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The signatures of the 16 entry points, for the pointers that GetProcAddress fills.
using PFN_WSAStartup = int (*)(WORD version, LPWSADATA data);
using PFN_WSACleanup = int (*)();
using PFN_WSAAsyncSelect = int (*)(SOCKET s, HWND hwnd, UINT message, LONG events);
using PFN_WSAGetLastError = int (*)();
using PFN_WSASetLastError = void (*)(int error);
using PFN_socket = SOCKET (*)(int af, int type, int protocol);
using PFN_bind = int (*)(SOCKET s, const sockaddr* address, int length);
using PFN_inet_addr = ULONG (*)(const char* text);
using PFN_htonl = ULONG (*)(ULONG value);
using PFN_htons = USHORT (*)(USHORT value);
using PFN_connect = int (*)(SOCKET s, const sockaddr* address, int length);
using PFN_gethostbyname = hostent* (*)(const char* name);
using PFN_closesocket = int (*)(SOCKET s);
using PFN_ioctlsocket = int (*)(SOCKET s, LONG command, ULONG* argument);
using PFN_recv = int (*)(SOCKET s, char* buffer, int length, int flags);
using PFN_send = int (*)(SOCKET s, const char* buffer, int length, int flags);

namespace platform {

// The WSA number of a Linux errno value, as it travels as a disconnect cause.
int WsaErrorFromErrno(int error);

// The exports of the built-in "wsock32.dll", for tests that register a module of their own in its
// place (platform::RegisterBuiltinModule) and put the real one back afterwards.
std::vector<ModuleExport> WinsockExports();

}  // namespace platform
