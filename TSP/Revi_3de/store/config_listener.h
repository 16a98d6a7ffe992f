#pragma once
// The change listener of the configuration store. Programs that change the configuration
// database tell a running provider so over TCP: they connect to its listener port and send the
// four-octet change notice. A thread of its own (the notify thread) owns the port; on a notice it
// reloads the store and calls the attached notification client.
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace revi3de {

class CConfigNotificationClient;
class CZevoReg;

// 0x26 0x80 0x01 0x41 (one CSTA block over TCP holding the letter "A"), read little-endian.
inline constexpr DWORD kChangeNotice = 0x41018026;
// How long the store waits for the notify thread to end when it stops it.
inline constexpr DWORD kNotifyThreadStopWait = 5000;
// How long one connection may take to deliver its four octets before it is closed.
inline constexpr DWORD kDefaultNoticeReadTimeOut = 5000;

// A 32-bit IPv4 address, first octet in the most significant byte, as "a.b.c.d".
std::string IPToString(DWORD address);

// What the listener port calls when a change notice has arrived.
class CListenNotifyTarget {
 public:
  virtual void OnListenNotify() = 0;

 protected:
  ~CListenNotifyTarget() = default;
};

// The listening socket of the notify thread. Connections are handled one at a time: each carries
// at most one notice in its first four octets, and is closed after them.
class CConfigListenerPort {
 public:
  CConfigListenerPort();
  ~CConfigListenerPort();
  CConfigListenerPort(const CConfigListenerPort&) = delete;
  CConfigListenerPort& operator=(const CConfigListenerPort&) = delete;

  void SetNotifyTarget(CListenNotifyTarget* target) { m_pTarget = target; }
  // A stream socket bound to `address` (dotted text) and `port`; FALSE with the last error set
  // (a WSA number) when it cannot be made.
  BOOL Create(UINT port, const std::string& address);
  BOOL Listen(int backlog);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  // The port the socket is bound to (the one chosen by the system for port 0).
  UINT BoundPort() const;

  // Where a notice may come from besides this machine's loopback: host-order addresses.
  void SetAllowedPeers(std::vector<DWORD> peers) { m_allowedPeers = std::move(peers); }
  void SetReadTimeOut(DWORD milliseconds) { m_dwReadTimeOut = milliseconds; }

  // Takes one waiting connection, reads its notice and closes it.
  void OnAccept(int error);
  void OnReceive(int) {}

 private:
  bool PeerAllowed(DWORD address) const;
  // Reads the first four octets within the read time-out (on the platform's clock); false when
  // they did not all come.
  bool ReadNotice(int connection, DWORD* value) const;

  int m_fd = -1;
  CListenNotifyTarget* m_pTarget = nullptr;
  std::vector<DWORD> m_allowedPeers;
  DWORD m_dwReadTimeOut = kDefaultNoticeReadTimeOut;
};

// The notify thread: owns the listener port and handles its connections from its message loop.
// The object lives on the thread and deletes itself when the thread ends.
class CConfigNotifyThread final : public CListenNotifyTarget {
 public:
  struct Handle {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
  };
  // Creates the thread suspended at below-normal priority, gives it the store and the client,
  // and resumes it; returns once the thread can take messages. A null thread when it could not
  // be created.
  static Handle Start(CZevoReg* store, CConfigNotificationClient* client);
  // Posts WM_QUIT to the thread and waits at most `timeout` milliseconds for it to end; closes
  // the handle either way. True when the thread ended in time.
  static bool Stop(const Handle& handle, DWORD timeout);

  BOOL InitInstance();
  int ExitInstance();
  void OnListenNotify() override;

 private:
  CConfigNotifyThread(CZevoReg* store, CConfigNotificationClient* client)
      : m_pStore(store), m_pClient(client) {}
  static DWORD Run(LPVOID parameter);
  void MessageLoop();
  void TakeAllowedPeers();

  CZevoReg* m_pStore;
  CConfigNotificationClient* m_pClient;
  CConfigListenerPort m_port;
  BOOL m_bCreated = FALSE;
  HANDLE m_hStarted = nullptr;  // signalled once the thread's queue exists
};

}  // namespace revi3de
