#pragma once
// Winsock 1.1 as the TCP link loads it from "wsock32.dll": BSD sockets underneath, with the
// asynchronous select notifications of Winsock posted to a window. FD_CONNECT once when a
// connect ends; FD_WRITE after a successful connect and again only after a send would have
// blocked; FD_READ again only after recv, while data remain; FD_CLOSE once.
#include <netinet/in.h>

#include "platform/hresult.h"
#include "platform/win_types.h"

using SOCKET = UINT_PTR;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr unsigned long WS_FIONREAD = 0x4004667F;
constexpr unsigned long WS_FIONBIO = 0x8004667E;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

constexpr LPARAM WSAMAKESELECTREPLY(int event, int error) {
  return static_cast<LPARAM>((static_cast<DWORD>(error) << 16) | (static_cast<DWORD>(event) & 0xFFFF));
}
constexpr WORD WSAGETSELECTEVENT(LPARAM l) { return static_cast<WORD>(l & 0xFFFF); }
constexpr WORD WSAGETSELECTERROR(LPARAM l) { return static_cast<WORD>((l >> 16) & 0xFFFF); }

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

struct WS_HOSTENT {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

// The entry points by the names the link resolves.
using PFN_WSAStartup = int (*)(WORD, WSADATA*);
using PFN_WSACleanup = int (*)();
using PFN_WSAAsyncSelect = int (*)(SOCKET, HWND, UINT, long);
using PFN_WSAGetLastError = int (*)();
using PFN_WSASetLastError = void (*)(int);
using PFN_socket = SOCKET (*)(int, int, int);
using PFN_bind = int (*)(SOCKET, const sockaddr*, int);
using PFN_inet_addr = unsigned long (*)(const char*);
using PFN_htonl = unsigned long (*)(unsigned long);
using PFN_htons = unsigned short (*)(unsigned short);
using PFN_connect = int (*)(SOCKET, const sockaddr*, int);
using PFN_gethostbyname = WS_HOSTENT* (*)(const char*);
using PFN_closesocket = int (*)(SOCKET);
using PFN_ioctlsocket = int (*)(SOCKET, long, unsigned long*);
using PFN_recv = int (*)(SOCKET, char*, int, int);
using PFN_send = int (*)(SOCKET, const char*, int, int);

namespace platform {
// The built-in "wsock32.dll": the entry point of that name, or none.
void* WinsockEntry(const char* name);
// Winsock number of an errno value.
int WsaErrorFromErrno(int error);
}  // namespace platform
