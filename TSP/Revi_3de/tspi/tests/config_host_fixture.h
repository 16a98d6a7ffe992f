#pragma once
// The provider module loaded by the TAPI host, running from a configuration database whose
// nodes are simulated PBXs: the fixture the host tests with a database share (its rows, the
// provider's start and its lines), and on it the fixture of the tests that change the running
// configuration, with one node and the change notice over TCP. Each case starts the provider
// once, as the telephony service does, so CTest runs each in a process of its own.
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

// The provider in the host with its configuration database: the rows of the provider and of
// its nodes, the provider's start and the lines opened for the case.
class DatabaseThroughHost : public config::testing::ConfigDbTest {
 protected:
  // The provider's row: what the cases set, the rest as every case has it.
  struct Provider {
    DWORD address = INADDR_LOOPBACK;
    int system = 3;
    int syncPort = 0;  // the configuration listener port
    // The garbage collection's interval, the invoke time-out and the trace; unset, the row
    // leaves them to the store's defaults.
    std::optional<int> garbage{};
    std::optional<int> maxInvokeTimeout{};
    std::optional<int> trace{};
  };
  // A node on the simulated PBX at `port`, with its extensions (number and name), each a line
  // of the provider.
  struct Node {
    int port = 0;
    std::string name = "one";
    std::string pbxNumber = "100";
    std::vector<std::pair<std::string, std::string>> stations{};
  };

  void SetUp() override {
    if (tapihost_test::StartedBefore()) GTEST_SKIP() << "needs a process of its own";
    ConfigDbTest::SetUp();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de");
    installed_ = std::make_unique<platform::ScopedServiceManager>(services_);
    ASSERT_EQ("", InstallLinkServer(ASN1_SERVER_FILE));
    SetUpCase();
  }
  // The fixture's own set-up once the database and the link server are in place: its
  // simulated PBX, its rows, the provider.
  virtual void SetUpCase() = 0;
  void TearDown() override {
    if (host_ && !lines_.empty()) {
      for (const auto& line : lines_) host_->CloseLine(line.hdLine);
      host_->Shutdown();
    }
    host_.reset();
    if (sim_) sim_->Stop();
    installed_.reset();
    ConfigDbTest::TearDown();
  }

  // The provider's row and each node's rows (its Box, its Rodo and the link of the two to the
  // provider) with its stations; the first node is the one AddStation adds to.
  void Configure(const Provider& provider, const std::vector<Node>& nodes) {
    std::string columns =
        "biTSPIPAddress, iSystem, byLink, iEstablishCSTAMode, iEstablishCSTATimeOut, iTSPSyncPort";
    std::string values = std::to_string(provider.address) + ".0, " +
                         std::to_string(provider.system) + ", 9, 3, 3, " +
                         std::to_string(provider.syncPort);
    const auto add = [&](const char* column, const std::optional<int>& value) {
      if (!value) return;
      columns += std::string(", ") + column;
      values += ", " + std::to_string(*value);
    };
    add("iGarbage", provider.garbage);
    add("iMaxInvokeTimeout", provider.maxInvokeTimeout);
    add("bTrace", provider.trace);
    tsp_ = Insert("INSERT INTO TSP(" + columns +
                  ", dMaxInvokePercentage, dMaxEstablishPercentage, dMaxGarbagePercentage, "
                  "dMaxQueryPercentage, dInitialPhoneQueryTimeoutTickcountMulti) VALUES (" +
                  values + ", 90, 50, 50, 50, 3)");
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      const Node& node = nodes[n];
      const std::string port = std::to_string(node.port);
      const int64_t box = Insert(
          "INSERT INTO Box(iVNode, sBoxName, sIP, iIPPort, sCountryCode, sLocalAreaCode, "
          "sPBXNumber, bLCRFlag, sCurrencyType) VALUES (" +
          std::to_string(11 + n) + ", '" + node.name + "', '127.0.0.1', " + port +
          ", '49', '89', '" + node.pbxNumber + "', 0, 'EUR')");
      if (n == 0) box_ = box;
      const int64_t rodo =
          Insert("INSERT INTO Rodo(biRodoIPAddress, iRodoListenerPort, cntBox) VALUES (" +
                 std::to_string(INADDR_LOOPBACK) + ".0, " + port + ", " + std::to_string(box) +
                 ")");
      Insert("INSERT INTO TSPRodoLink(cntTSP, cntRodo) VALUES (" + std::to_string(tsp_) + ", " +
             std::to_string(rodo) + ")");
      for (const auto& [number, name] : node.stations) AddStation(number, name, box);
    }
  }
  // An extension of the node, presented as a line by this provider; the key of its link.
  int64_t AddStation(const std::string& number, const std::string& name) {
    return AddStation(number, name, box_);
  }
  int64_t AddStation(const std::string& number, const std::string& name, int64_t box) {
    const int64_t ext = Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('" +
                               number + "', '" + name + "', " + std::to_string(box) + ")");
    return Insert("INSERT INTO TSPLink(cntTsp, cntLink, iType, iFlag) VALUES (" +
                  std::to_string(tsp_) + ", " + std::to_string(ext) + ", 0, 0)");
  }

  // The provider module loaded by the host.
  void LoadProvider() {
    host_ = tapihost_test::LoadProvider();
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  // Enumeration, with this many lines, and initialisation.
  void Initialise(DWORD lines) {
    ASSERT_EQ(0, host_->EnumDevices(3));
    ASSERT_EQ(lines, host_->NumLines());
    ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
  }
  // Starts the provider with this many lines, opens each and waits until each is in service;
  // TearDown closes them and shuts the provider down.
  void OpenLinesInService(DWORD count) {
    ASSERT_NO_FATAL_FAILURE(Initialise(count));
    for (DWORD i = 0; i < count; ++i) {
      lines_.push_back(host_->OpenLine(kLineBase + i));
      ASSERT_EQ(0, lines_.back().result) << i;
    }
    for (const auto& line : lines_) {
      ASSERT_TRUE(
          tapihost_test::LineState(*host_, line.htLine, LINEDEVSTATE_INSERVICE, 0, 20s));
    }
  }

  zudazad::testing::FakeServiceManager services_;
  std::unique_ptr<platform::ScopedServiceManager> installed_;
  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  std::unique_ptr<TapiHost> host_;
  std::vector<TapiHost::OpenedLine> lines_;
  int64_t tsp_ = 0;
  int64_t box_ = 0;
};

class ConfigChangeThroughHost : public DatabaseThroughHost {
 protected:
  void SetUpCase() override {
    pbxsim::Script script;
    script.answer_monitoring = true;
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    sim_->SetResponder([](const Bytes& m) -> std::vector<Bytes> {
      if (!tapihost_test::IsAarq(m)) return {};
      return AssociationAccepted();
    });
    ASSERT_TRUE(sim_->Start());
    ASSERT_NO_FATAL_FAILURE(LoadProvider());
    address_ = ProviderAddress();
    listenPort_ = FreePort();
    Configure({.address = address_, .syncPort = listenPort_},
              {{.port = sim_->Port(), .stations = {{"3101", "Anna"}, {"3102", "Bert"}}}});
  }

  // Enumeration and initialisation; waits until the listener port listens.
  void Start(DWORD lines) {
    platform::DebugOutputCapture trace;
    ASSERT_NO_FATAL_FAILURE(Initialise(lines));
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
    return tapihost_test::LineState(*host_, line, state, from);
  }
  std::vector<TapiEvent> Creates(TapiEvent::Kind kind, DWORD message, std::size_t from) const {
    std::vector<TapiEvent> found;
    for (const TapiEvent& e : host_->Events()) {
      if (e.sequence >= from && e.kind == kind && e.message == message) found.push_back(e);
    }
    return found;
  }

  DWORD address_ = 0;
  int listenPort_ = 0;
};

}  // namespace config_host
