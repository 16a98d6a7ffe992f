#include "platform/winsock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/threads.h"

namespace {

constexpr UINT kNotify = 0x373;

// The 16 entry points, loaded by name as the TCP link loads them.
struct Winsock {
  PFN_WSAStartup startup;
  PFN_WSACleanup cleanup;
  PFN_WSAAsyncSelect async_select;
  PFN_WSAGetLastError get_last_error;
  PFN_WSASetLastError set_last_error;
  PFN_socket socket;
  PFN_bind bind;
  PFN_inet_addr inet_addr;
  PFN_htonl hton_l;
  PFN_htons hton_s;
  PFN_connect connect;
  PFN_gethostbyname gethostbyname;
  PFN_closesocket closesocket;
  PFN_ioctlsocket ioctlsocket;
  PFN_recv recv;
  PFN_send send;

  bool Load(HMODULE module) {
    int missing = 0;
    auto get = [&](auto& slot, const char* name) {
      slot =
          reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module, name));
      missing += slot == nullptr ? 1 : 0;
    };
    get(startup, "WSAStartup");
    get(cleanup, "WSACleanup");
    get(async_select, "WSAAsyncSelect");
    get(get_last_error, "WSAGetLastError");
    get(set_last_error, "WSASetLastError");
    get(socket, "socket");
    get(bind, "bind");
    get(inet_addr, "inet_addr");
    get(hton_l, "htonl");
    get(hton_s, "htons");
    get(connect, "connect");
    get(gethostbyname, "gethostbyname");
    get(closesocket, "closesocket");
    get(ioctlsocket, "ioctlsocket");
    get(recv, "recv");
    get(send, "send");
    return missing == 0;
  }
};

struct Note {
  WORD event;
  WORD error;
  bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{event " << n.event << ", error " << n.error << "}";
}

std::vector<Note> notes;

LRESULT NotifyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kNotify) {
    notes.push_back({WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam)});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class AsyncSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("wsock32.dll");
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(ws_.Load(module_));
    WSADATA data;
    ASSERT_EQ(ws_.startup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    WNDCLASSA wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = "SocketNotifications";
    RegisterClassA(&wc);
    hwnd_ =
        CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    notes.clear();

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener_, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }

  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
    DestroyWindow(hwnd_);
    UnregisterClassA("SocketNotifications", nullptr);
    EXPECT_EQ(ws_.cleanup(), 0);
    FreeLibrary(module_);
  }

  static sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
  }

  // A socket of the layer, registered for every notification, connecting to `port`.
  SOCKET StartConnect(int port) {
    SOCKET s = ws_.socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(ws_.async_select(s, hwnd_, kNotify, FD_ALL_EVENTS), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = ws_.hton_s(static_cast<USHORT>(port));
    addr.sin_addr.s_addr = ws_.inet_addr("127.0.0.1");
    int rc = ws_.connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == SOCKET_ERROR) {
      EXPECT_EQ(ws_.get_last_error(), WSAEWOULDBLOCK);
    }
    return s;
  }

  // Connects and lets the connect notifications pass; the peer end is peer_.
  SOCKET Connected() {
    SOCKET s = StartConnect(port_);
    peer_ = ::accept(listener_, nullptr, nullptr);
    EXPECT_GE(peer_, 0);
    EXPECT_EQ(Await(2), (std::vector<Note>{{FD_CONNECT, 0}, {FD_WRITE, 0}}));
    return s;
  }

  // Dispatches messages until `count` notifications arrived (at most 2 s), then a little longer
  // so that any notification too many shows up; returns them and starts afresh.
  static std::vector<Note> Await(std::size_t count) {
    auto pump = [](DWORD ms) {
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLEVENTS) == WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      }
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (notes.size() < count && std::chrono::steady_clock::now() < end) pump(20);
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < quiet) pump(10);
    std::vector<Note> result;
    result.swap(notes);
    return result;
  }

  HMODULE module_ = nullptr;
  Winsock ws_{};
  HWND hwnd_ = nullptr;
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST_F(AsyncSockets, ConnectIsReportedThenWriteOnce) {
  SOCKET s = Connected();
  EXPECT_EQ(Await(0), std::vector<Note>{});  // writable all along, but FD_WRITE came once
  EXPECT_EQ(ws_.send(s, "abc", 3, 0), 3);
  EXPECT_EQ(Await(0), std::vector<Note>{});  // a send that did not block owes nothing
  EXPECT_EQ(ws_.closesocket(s), 0);
}

TEST_F(AsyncSockets, RefusedConnectIsReportedWithItsError) {
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);  // nobody listens on that port now
  SOCKET s = StartConnect(ntohs(addr.sin_port));
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_CONNECT, WSAECONNREFUSED}}));
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, ReadIsReportedAgainAfterRecvWhileDataRemain) {
  SOCKET s = Connected();
  ASSERT_EQ(::send(peer_, "0123456789", 10, 0), 10);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_READ, 0}}));
  ULONG waiting = 0;
  EXPECT_EQ(ws_.ioctlsocket(s, WSA_FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 10u);

  char buffer[16];
  EXPECT_EQ(ws_.recv(s, buffer, 4, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_READ, 0}}));  // six bytes remain
  EXPECT_EQ(ws_.recv(s, buffer, 6, 0), 6);
  EXPECT_EQ(Await(0), std::vector<Note>{});  // nothing left, nothing reported
  EXPECT_EQ(ws_.recv(s, buffer, 6, 0), SOCKET_ERROR);
  EXPECT_EQ(ws_.get_last_error(), WSAEWOULDBLOCK);

  ASSERT_EQ(::send(peer_, "x", 1, 0), 1);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_READ, 0}}));
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, WriteIsReportedOnceAfterASendWouldBlock) {
  // Small fixed buffers on both ends, so that the connection is full after a few blocks.
  int small = 32 * 1024;
  ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  SOCKET s = Connected();
  ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::vector<char> block(16 * 1024, 'w');
  long total = 0;
  int rc = 0;
  for (int i = 0; i < 10000; ++i) {
    rc = ws_.send(s, block.data(), static_cast<int>(block.size()), 0);
    if (rc == SOCKET_ERROR) break;
    total += rc;
  }
  ASSERT_EQ(rc, SOCKET_ERROR);
  EXPECT_EQ(ws_.get_last_error(), WSAEWOULDBLOCK);

  std::thread drain([&] {
    std::vector<char> sink(256 * 1024);
    long got = 0;
    while (got < total) {
      ssize_t n = ::recv(peer_, sink.data(), sink.size(), 0);
      if (n <= 0) break;
      got += n;
    }
  });
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_WRITE, 0}}));
  drain.join();
  EXPECT_EQ(Await(0), std::vector<Note>{});
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, PeerCloseIsReportedAfterTheLastByteWasRead) {
  SOCKET s = Connected();
  ASSERT_EQ(::send(peer_, "bye!!", 5, 0), 5);
  ::close(peer_);
  peer_ = -1;
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_READ, 0}}));
  char buffer[8];
  EXPECT_EQ(ws_.recv(s, buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_CLOSE, 0}}));
  EXPECT_EQ(ws_.recv(s, buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(Await(0), std::vector<Note>{});  // FD_CLOSE comes once
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, PeerResetIsReportedAsConnectionReset) {
  SOCKET s = Connected();
  linger hard{1, 0};
  ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(peer_);
  peer_ = -1;
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_CLOSE, WSAECONNRESET}}));
  char buffer[4];
  EXPECT_EQ(ws_.send(s, buffer, 4, 0), SOCKET_ERROR);
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, ASocketThatIsAlreadyConnectedReportsWriteThenReads) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const SOCKET s = static_cast<SOCKET>(pair[0]);
  ASSERT_EQ(ws_.async_select(s, hwnd_, kNotify, FD_ALL_EVENTS), 0);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_WRITE, 0}}));
  ASSERT_EQ(::write(pair[1], "ab", 2), 2);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_READ, 0}}));
  // Only what the mask asks for is posted.
  ASSERT_EQ(ws_.async_select(s, hwnd_, kNotify, FD_CLOSE), 0);
  char c[2];
  ws_.recv(s, c, 2, 0);
  ::close(pair[1]);
  EXPECT_EQ(Await(1), (std::vector<Note>{{FD_CLOSE, 0}}));
  ws_.closesocket(s);
}

TEST_F(AsyncSockets, AddressesAndNames) {
  EXPECT_EQ(ws_.inet_addr("10.1.2.3"), ws_.hton_l(0x0A010203));
  EXPECT_EQ(ws_.inet_addr("bogus"), INADDR_NONE);
  EXPECT_EQ(ws_.inet_addr(""), INADDR_NONE);
  EXPECT_EQ(ws_.hton_s(0x1234), 0x3412);
  hostent* host = ws_.gethostbyname("localhost");
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->h_addr_list[0], nullptr);
  ULONG first;
  std::memcpy(&first, host->h_addr_list[0], sizeof first);
  EXPECT_EQ(first, ws_.inet_addr("127.0.0.1"));
  ws_.set_last_error(WSAECONNRESET);
  EXPECT_EQ(ws_.get_last_error(), WSAECONNRESET);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAECONNRESET));
}

TEST(Winsock, NothingWorksBeforeStartupAndAMissingModuleFailsToLoad) {
  HMODULE module = LoadLibraryA("wsock32.dll");
  ASSERT_NE(module, nullptr);
  Winsock ws{};
  ASSERT_TRUE(ws.Load(module));
  EXPECT_EQ(ws.socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(ws.get_last_error(), WSANOTINITIALISED);
  EXPECT_EQ(ws.cleanup(), SOCKET_ERROR);
  FreeLibrary(module);

  platform::UnregisterBuiltinModule("wsock32.dll");
  EXPECT_EQ(LoadLibraryA("wsock32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  platform::RegisterBuiltinModule("wsock32.dll", platform::WinsockExports());
  EXPECT_NE(LoadLibraryA("wsock32.dll"), nullptr);
}

TEST(Winsock, ErrnoValuesMapToTheirWsaNumbers) {
  const std::pair<int, int> cases[] = {
      {ECONNREFUSED, 10061},
      {ECONNRESET, 10054},
      {EPIPE, 10054},
      {EAGAIN, 10035},
      {EINPROGRESS, 10035},
      {ETIMEDOUT, 10060},
      {ECONNABORTED, 10053},
      {ENETUNREACH, 10051},
      {EHOSTUNREACH, 10065},
      {EADDRINUSE, 10048},
      {ENOTCONN, 10057},
      {EINVAL, 10022},
      {0, 0},
  };
  for (auto [error, wsa] : cases) {
    EXPECT_EQ(platform::WsaErrorFromErrno(error), wsa) << std::strerror(error);
  }
}

}  // namespace
