#include "platform/winsock.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/modules.h"

namespace {

constexpr UINT kNotify = 0x373;

template <class F>
F Entry(const char* name) {
  const auto entry = reinterpret_cast<F>(GetProcAddress(LoadLibraryA("wsock32.dll"), name));
  // The test fails with the name here instead of calling a null function.
  if (entry == nullptr) throw std::runtime_error(std::string("wsock32.dll has no ") + name);
  return entry;
}

struct Ws {
  PFN_WSAStartup startup = Entry<PFN_WSAStartup>("WSAStartup");
  PFN_WSACleanup cleanup = Entry<PFN_WSACleanup>("WSACleanup");
  PFN_socket socket_ = Entry<PFN_socket>("socket");
  PFN_WSAAsyncSelect select = Entry<PFN_WSAAsyncSelect>("WSAAsyncSelect");
  PFN_connect connect_ = Entry<PFN_connect>("connect");
  PFN_recv recv_ = Entry<PFN_recv>("recv");
  PFN_send send_ = Entry<PFN_send>("send");
  PFN_closesocket close_ = Entry<PFN_closesocket>("closesocket");
};

std::vector<std::string>* g_log;

LRESULT NotifyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kNotify) {
    g_log->push_back(std::to_string(WSAGETSELECTEVENT(lParam)) + "/" +
                     std::to_string(WSAGETSELECTERROR(lParam)));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Waits for the next notification.
std::string Next() {
  MSG m;
  const size_t before = g_log->size();
  while (g_log->size() == before && GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
  return g_log->back();
}

class WinsockEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(ws.startup(0x0101, &data), 0);
    g_log = &log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &NotifyProc;
    wc.lpszClassName = "WinsockTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "WinsockTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    target = addr;
  }
  void TearDown() override {
    ws.cleanup();
    if (listener >= 0) ::close(listener);
    DestroyWindow(hwnd);
    UnregisterClassA("WinsockTest", nullptr);
  }
  SOCKET Connected(int* peer) {
    SOCKET s = ws.socket_(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(ws.select(s, hwnd, kNotify, 0x3F), 0);
    const int r = ws.connect_(s, reinterpret_cast<sockaddr*>(&target), sizeof target);
    EXPECT_TRUE(r == 0 || GetLastError() == WSAEWOULDBLOCK);
    *peer = ::accept(listener, nullptr, nullptr);
    EXPECT_EQ(Next(), "16/0");  // FD_CONNECT
    EXPECT_EQ(Next(), "2/0");   // FD_WRITE
    return s;
  }
  Ws ws;
  std::vector<std::string> log;
  HWND hwnd;
  int listener;
  sockaddr_in target;
};

TEST_F(WinsockEntries, TheDllGivesItsSixteenEntryPoints) {
  HMODULE module = LoadLibraryA("wsock32.dll");
  ASSERT_NE(module, nullptr);
  for (const char* name :
       {"WSAStartup", "WSACleanup", "WSAAsyncSelect", "WSAGetLastError", "WSASetLastError",
        "socket", "bind", "inet_addr", "htonl", "htons", "connect", "gethostbyname", "closesocket",
        "ioctlsocket", "recv", "send"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  EXPECT_EQ(GetProcAddress(module, "select"), nullptr);
  FreeLibrary(module);
  EXPECT_EQ(LoadLibraryA("../evil.so"), nullptr);
}

TEST_F(WinsockEntries, ReadIsNotifiedAgainOnlyAfterRecvWhileDataRemain) {
  int peer;
  SOCKET s = Connected(&peer);
  ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
  EXPECT_EQ(Next(), "1/0");
  char buffer[4];
  EXPECT_EQ(ws.recv_(s, buffer, 3, 0), 3);
  EXPECT_EQ(Next(), "1/0") << "three bytes are still there";
  EXPECT_EQ(ws.recv_(s, buffer, 3, 0), 3);
  ::close(peer);
  EXPECT_EQ(Next(), "32/0");  // FD_CLOSE
  ws.close_(s);
}

TEST_F(WinsockEntries, WriteIsNotifiedAgainAfterAWouldBlock) {
  int peer;
  SOCKET s = Connected(&peer);
  std::vector<char> chunk(1 << 16, 'x');
  int sent = 0;
  while (ws.send_(s, chunk.data(), static_cast<int>(chunk.size()), 0) > 0) ++sent;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEWOULDBLOCK));
  std::vector<char> sink(1 << 20);
  size_t drained = 0;
  while (drained < (1u << 20)) {
    const ssize_t n = ::recv(peer, sink.data(), sink.size(), MSG_DONTWAIT);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
  EXPECT_EQ(Next(), "2/0");
  ::close(peer);
  ws.close_(s);
}

TEST_F(WinsockEntries, ResetArrivesAsCloseWithItsError) {
  int peer;
  SOCKET s = Connected(&peer);
  linger lg{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  ::close(peer);
  EXPECT_EQ(Next(), "32/10054");
  ws.close_(s);
}

TEST_F(WinsockEntries, RefusedConnectArrivesAsConnectWithItsError) {
  ::close(listener);
  listener = -1;
  SOCKET s = ws.socket_(AF_INET, SOCK_STREAM, 0);
  ws.select(s, hwnd, kNotify, 0x3F);
  const int r = ws.connect_(s, reinterpret_cast<sockaddr*>(&target), sizeof target);
  if (r != 0 && GetLastError() == WSAEWOULDBLOCK) {
    EXPECT_EQ(Next(), "16/10061");
  } else {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAECONNREFUSED));
  }
  ws.close_(s);
}

}  // namespace
