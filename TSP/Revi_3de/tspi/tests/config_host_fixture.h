#pragma once
// The provider module loaded by the TAPI host, running System 3 from a configuration database
// with one node on the simulated PBX, and its change notice over TCP: the fixture of the tests
// that change the running configuration. Each case starts the provider once, as the telephony
// service does, so CTest runs each in a process of its own.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/tapihost_fixture.h"
#include "config/tests/config_db_fixture.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/support/fake_service_manager.h"
#include "testing/tapihost/provider_setup.h"
#include "testing/tapihost/tapi_host.h"

namespace config_host {

using pbxsim::Bytes;
using tapihost_test::AssociationAccepted;
using tapihost_test::Encode;
using tapihost_test::Text;
using tapihost_test::WaitUntil;
using zudazad::testing::InstallLinkServer;
using zudazad::testing::InstallProvider;
using zudazad::testing::TapiEvent;
using zudazad::testing::TapiHost;
using namespace std::chrono_literals;

constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;
const Bytes kNotice = {0x26, 0x80, 0x01, 0x41};

// The address the provider's store takes as its own: the host's first address, or the loopback
// when the host's name does not resolve.
inline DWORD ProviderAddress() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return INADDR_LOOPBACK;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) return INADDR_LOOPBACK;
  DWORD address = INADDR_LOOPBACK;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
      address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
      break;
    }
  }
  freeaddrinfo(list);
  return address;
}

inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

class ConfigChangeThroughHost : public config::testing::ConfigDbTest {
 protected:
  void SetUp() override {
    static bool started_before = false;
    if (started_before) GTEST_SKIP() << "needs a process of its own";
    started_before = true;
    ConfigDbTest::SetUp();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de");
    installed_ = std::make_unique<platform::ScopedServiceManager>(services_);
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    pbxsim::Script script;
    script.answer_monitoring = true;
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    sim_->SetResponder([](const Bytes& m) -> std::vector<Bytes> {
      if (m.empty() || m[0] != 0x60) return {};  // AARQ only
      return AssociationAccepted();
    });
    ASSERT_TRUE(sim_->Start());
    InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
    host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();

    address_ = ProviderAddress();
    listenPort_ = FreePort();
    const std::string sim = std::to_string(sim_->Port());
    tsp_ = Insert(
        "INSERT INTO TSP(biTSPIPAddress, iSystem, byLink, iEstablishCSTAMode, "
        "iEstablishCSTATimeOut, iTSPSyncPort, dMaxInvokePercentage, dMaxEstablishPercentage, "
        "dMaxGarbagePercentage, dMaxQueryPercentage, dInitialPhoneQueryTimeoutTickcountMulti) "
        "VALUES (" +
        std::to_string(address_) + ".0, 3, 9, 3, 3, " + std::to_string(listenPort_) +
        ", 90, 50, 50, 50, 3)");
    box_ = Insert(
        "INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort, sCountryCode, sLocalAreaCode, "
        "sPBXNumber, bLCRFlag, sCurrencyType) VALUES (11, 'one', '127.0.0.1', " +
        sim + ", '49', '89', '100', 0, 'EUR')");
    const int64_t rodo =
        Insert("INSERT INTO Rodo(biRodoIPAddress, iRodoListenerPort, cntBox) VALUES (" +
               std::to_string(INADDR_LOOPBACK) + ".0, " + sim + ", " + std::to_string(box_) + ")");
    Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" + std::to_string(tsp_) + ", " +
           std::to_string(rodo) + ")");
    AddStation("3101", "Anna");
    AddStation("3102", "Bert");
  }
  void TearDown() override {
    host_.reset();
    if (sim_) sim_->Stop();
    installed_.reset();
    ConfigDbTest::TearDown();
  }

  // An extension of the node, presented as a line by this provider; the key of its link.
  int64_t AddStation(const std::string& number, const std::string& name) {
    const int64_t ext = Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('" +
                               number + "', '" + name + "', " + std::to_string(box_) + ")");
    return Insert("INSERT INTO TSPLink(cntTsp, cntLink, iType, iFlag) VALUES (" +
                  std::to_string(tsp_) + ", " + std::to_string(ext) + ", 0, 0)");
  }

  // Enumeration and initialisation; waits until the listener port listens.
  void Start(DWORD lines) {
    platform::DebugOutputCapture trace;
    ASSERT_EQ(0, host_->EnumDevices(3));
    ASSERT_EQ(lines, host_->NumLines());
    ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (trace.Joined().find("Revi_3de DBA: Configuration listener port Listening - ok\n") ==
           std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the listener port never listened";
      std::this_thread::sleep_for(5ms);
    }
  }

  // A connection to the provider's listener port; -1 when it was refused.
  int Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(listenPort_));
    a.sin_addr.s_addr = htonl(address_);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // Sends the pieces over one connection, each as a segment of its own, and closes it.
  void Notify(const std::vector<Bytes>& pieces) const {
    const int fd = Connect();
    ASSERT_GE(fd, 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) std::this_thread::sleep_for(20ms);
      ::send(fd, pieces[k].data(), pieces[k].size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  // How often the event log says a connection was taken, and a change was handed on.
  static int Count(const platform::EventLogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& r : log.Records()) n += r.id == 4038 && r.strings.at(0) == text;
    return n;
  }
  static int Accepts(const platform::EventLogCapture& log) {
    return Count(log, "Revi_3de DBA: CConfigListenerPort::OnAccept callback function called");
  }
  static int Reloads(const platform::EventLogCapture& log) {
    return Count(log, "Revi_3de DBA: TSP's OnConfigChange callback function called");
  }
  std::optional<TapiEvent> LineState(HTAPILINE line, DWORD state, std::size_t from = 0) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kLine && e.htLine == line &&
                 e.message == LINE_LINEDEVSTATE && e.param1 == state;
        },
        10s, from);
  }
  std::vector<TapiEvent> Creates(TapiEvent::Kind kind, DWORD message, std::size_t from) const {
    std::vector<TapiEvent> found;
    for (const TapiEvent& e : host_->Events()) {
      if (e.sequence >= from && e.kind == kind && e.message == message) found.push_back(e);
    }
    return found;
  }

  zudazad::testing::FakeServiceManager services_;
  std::unique_ptr<platform::ScopedServiceManager> installed_;
  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  std::unique_ptr<TapiHost> host_;
  DWORD address_ = 0;
  int listenPort_ = 0;
  int64_t tsp_ = 0;
  int64_t box_ = 0;
};

}  // namespace config_host
