// After a save: the change notice to the running service, the restart offered when it cannot
// be reached, and the help address of each page.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RodoUI/rodo_strings.h"
#include "RodoUI/service_restart.h"
#include "RodoUI/tests/applet_fixture.h"
#include "config/rodo_config.h"
#include "platform/clock.h"
#include "testing/ui/ui_testing.h"

namespace rodo_ui::testing {
namespace {

using zudazad::testing::FakeServiceManager;

// A socket on 127.0.0.1 at a free port: listening, or only bound (connects are refused).
class Listener {
 public:
  // Binds to port 0, since the address is zero-filled, so the kernel picks a free port and
  // getsockname reads back which. The object must outlive the exchange: even when it never
  // listens, it holds the port, so a connect there is refused instead of reaching some other
  // program.
  explicit Listener(bool listening = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The kernel completes connects into this backlog without an accept, so the sender can
    // connect, write and close while the test is still inside the sheet. Received collects the
    // result later.
    if (listening) ::listen(fd_, 4);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  // What a client that already connected sent and closed; nullopt when none connected.
  std::optional<std::vector<unsigned char>> Received() {
    // The zero timeout makes this a look, not a wait: call it after the sender is done. It takes
    // one queued connection per call and reads until the client's close ends the stream; a client
    // that stayed open would block the read.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return std::nullopt;
    const int client = ::accept(fd_, nullptr, nullptr);
    std::vector<unsigned char> bytes;
    unsigned char buffer[64];
    ssize_t n;
    while ((n = ::read(client, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(client);
    return bytes;
  }

 private:
  int fd_;
  int port_ = 0;
};

// Compared as a whole, so a missing, extra or reordered byte fails the test.
const std::vector<unsigned char> kNotice = {0x26, 0x80, 0x01, 0x41};

class NoticeTest : public AppletTest {
 protected:
  // A configuration whose own entry listens on ownPort, with PBX nodes at the given ports.
  std::unique_ptr<config::testing::HostConfig> ConfigWith(int ownPort, std::vector<int> nodePorts) {
    // The UPDATE touches just a row that exists, so LoadConfig has to leave one with cntBox 0,
    // even after a test has emptied the table. The Load after it brings the new port into memory
    // before the nodes are added.
    auto config = LoadConfig();
    Exec("UPDATE Rodo SET iRodoListenerPort = " + std::to_string(ownPort) + " WHERE cntBox = 0");
    config->Load();
    int vnode = 1;
    for (int port : nodePorts) {
      CNodeInfo node;
      node.iVNode = vnode;
      node.sBoxName = "PBX" + std::to_string(vnode++);
      node.iRodoListenerPort = port;
      // vnode has already moved on here: the first node gets iVNode 1, the name PBX1 and cntRodo
      // -2, the second 2, PBX2 and -3. The keys are thus negative and distinct.
      node.cntRodo = -vnode;
      config->SetNode(node);
    }
    config->Save(nullptr);
    config->Load();
    return config;
  }
  // Changes the system, presses OK and answers Yes to every question.
  void ChangeAndOk(CRodoConfig* config, platform::ManualClock* clock = nullptr) {
    boxes_->answer = ui::IDYES;
    OpenThroughHost(config, [&](CRodoSheet& sheet) {
      // Waiting advances the manual clock instead of the real one, so timeouts pass at once and
      // the tests can measure them exactly.
      if (clock != nullptr) sheet.SetSleep([clock](DWORD ms) { clock->Advance(ms); });
      // Picks a value that differs from the loaded one, 6 becoming 5 and anything else 6, so that
      // OK has a change to save.
      Choose(sheet, CGeneralPage::IDC_SYSTEM, config->iSystem == 6 ? 5 : 6);
      Press(sheet, IDOK);
    });
  }
  void Running(const std::string& name, std::vector<std::string> dependents = {}) {
    FakeServiceManager::Service s;
    s.state = SERVICE_RUNNING;
    s.dependents = std::move(dependents);
    services_.Add(name, s);
  }
};

TEST_F(NoticeTest, GoesToTheOnlyEntryOrTheFirstPbxNode) {
  {
    Listener own;
    Running("ZaroVuduvov");
    auto config = ConfigWith(own.port(), {});
    ChangeAndOk(config.get());
    EXPECT_EQ(own.Received(), kNotice);
    // The save question alone: a notice that was delivered must not lead to the restart question.
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_SAVE_QUESTION)});
  }
  {
    // Drops the rows of the first half, so that the second starts from its own three entries.
    Exec("DELETE FROM Rodo");
    boxes_->shown.clear();
    Listener own, first, second;
    auto config = ConfigWith(own.port(), {first.port(), second.port()});
    std::vector<CNodeInfo> nodes(static_cast<size_t>(config->m_nNodes));
    // The configuration's own entry plus two PBX nodes. The assertion also guards the access to
    // nodes[1] below.
    ASSERT_EQ(nodes.size(), 3u);
    config->GetNodes(nodes.data());
    // The order of the nodes after Save and Load is not assumed: the listener expected to get the
    // notice is the one whose port stands right behind the own entry.
    const bool firstIsFirst = nodes[1].iRodoListenerPort == first.port();
    ChangeAndOk(config.get());
    EXPECT_EQ(own.Received(), std::nullopt);
    EXPECT_EQ((firstIsFirst ? first : second).Received(), kNotice);
    EXPECT_EQ((firstIsFirst ? second : first).Received(), std::nullopt);
  }
}

TEST_F(NoticeTest, AStoppedOrMissingServiceGetsNothing) {
  for (bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "stopped" : "not installed");
    Exec("DELETE FROM Rodo");
    boxes_->shown.clear();
    // A default entry is installed but not running; the second round removes it altogether.
    if (installed) services_.Add("ZaroVuduvov", {});
    else services_.Remove("ZaroVuduvov");
    Listener own;
    auto config = ConfigWith(own.port(), {});
    ChangeAndOk(config.get());
    EXPECT_EQ(own.Received(), std::nullopt);
    EXPECT_EQ(Shown(), std::vector<QString>{RodoString(IDS_SAVE_QUESTION)});
    // The save goes through without a notice: a loaded 5 is stored as 6. The check relies on the
    // loaded type not being 6, which ChangeAndOk would turn into 5.
    EXPECT_NE(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), "5");
    EXPECT_TRUE(services_.calls().empty());
  }
}

TEST_F(NoticeTest, AnUnreachableServiceIsRestartedWithItsDependents) {
  platform::ManualClock clock(1000);
  platform::ScopedClock scoped(clock);
  // The dependents form a chain, ZaroLeaf on ZaroClient on ZaroVuduvov, so stopping the direct
  // dependents alone would not be enough.
  Running("ZaroVuduvov", {"ZaroClient", "ZaroIdle"});
  Running("ZaroClient", {"ZaroLeaf"});
  Running("ZaroLeaf");
  services_.Add("ZaroIdle", {});  // stopped: not an active dependent
  Listener refusing(false);
  auto config = ConfigWith(refusing.port(), {});
  // Clears what the setup traced, its own Save included, so the line looked for at the end comes
  // from ChangeAndOk.
  ClearTraces();
  ChangeAndOk(config.get(), &clock);
  EXPECT_EQ(Shown(), (std::vector<QString>{RodoString(IDS_SAVE_QUESTION),
                                            RodoString(IDS_RESTART_QUESTION)}));
  // Stops run from the far end of the chain inwards, and ZaroIdle is absent because it was not
  // running. Just the service itself is started again, not its dependents.
  std::vector<std::string> order;
  for (const auto& call : services_.calls()) order.push_back(call.what);
  EXPECT_EQ(order, (std::vector<std::string>{"stop ZaroLeaf", "stop ZaroClient",
                                             "stop ZaroVuduvov", "start ZaroVuduvov"}));
  const auto calls = services_.calls();
  ASSERT_EQ(calls.size(), 4u);
  // The pause between stop and start, as the replaced sleep counts it: a stop at 1000 puts the
  // start at 1500.
  EXPECT_EQ(calls[3].at_ms - calls[2].at_ms, 500u);
  EXPECT_NE(AllTraces().find("CConfig:    Notify changes: could not contact Rodo.\n"),
            std::string::npos);
}

TEST_F(NoticeTest, NoToTheRestartLeavesTheSavedData) {
  Running("ZaroVuduvov");
  Listener refusing(false);
  auto config = ConfigWith(refusing.port(), {});
  const int before = config->iSystem;
  // Answers in the order of the questions, Yes to saving and No to restarting, which is why
  // ChangeAndOk with its single answer does not fit here.
  boxes_->answers = {ui::IDYES, ui::IDNO};
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    Choose(sheet, CGeneralPage::IDC_SYSTEM, before == 6 ? 5 : 6);
    Press(sheet, IDOK);
  });
  EXPECT_EQ(boxes_->shown.size(), 2u);
  EXPECT_TRUE(services_.calls().empty());
  EXPECT_EQ(Value("SELECT iSystem FROM Rodo WHERE cntBox = 0"), std::to_string(before == 6 ? 5 : 6));
}

TEST_F(NoticeTest, AFailedRestartShowsItsMessage) {
  // Each row makes one step of the restart fail; 0 lets that step succeed.
  struct Case {
    const char* name;
    DWORD serviceStopError, dependentStopError, startError, stateAfterStop;
  };
  const Case cases[] = {
      {"service stop refused", ERROR_PROCESS_ABORTED, 0, 0, SERVICE_STOPPED},
      {"dependent stop refused", 0, ERROR_PROCESS_ABORTED, 0, SERVICE_STOPPED},
      {"start refused", 0, 0, ERROR_PROCESS_ABORTED, SERVICE_STOPPED},
      {"never stops", 0, 0, 0, SERVICE_STOP_PENDING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Rodo");
    boxes_->shown.clear();
    // A new clock per round, so the elapsed time below is counted from 1000 again.
    platform::ManualClock clock(1000);
    platform::ScopedClock scoped(clock);
    FakeServiceManager::Service service;
    service.state = SERVICE_RUNNING;
    service.dependents = {"ZaroClient"};
    service.stop_error = c.serviceStopError;
    service.start_error = c.startError;
    service.state_after_stop = c.stateAfterStop;
    services_.Add("ZaroVuduvov", service);
    FakeServiceManager::Service dependent;
    dependent.state = SERVICE_RUNNING;
    dependent.stop_error = c.dependentStopError;
    services_.Add("ZaroClient", dependent);
    Listener refusing(false);
    auto config = ConfigWith(refusing.port(), {});
    ChangeAndOk(config.get(), &clock);
    // Save question, restart question, then the failure message at index 2.
    ASSERT_EQ(boxes_->shown.size(), 3u);
    EXPECT_EQ(boxes_->shown[2].text, RodoString(IDS_RESTART_FAILED));
    // In this case the service hangs in the pending state, so the wait has to end by itself: the
    // clock must read between 46001 and 46999, start value included.
    if (c.stateAfterStop == SERVICE_STOP_PENDING) {
      // Given up once 45 s have passed.
      EXPECT_GT(clock.NowMs() - 1000, 45000u);
      EXPECT_LT(clock.NowMs() - 1000, 46000u);
    }
  }
}

TEST_F(AppletTest, HelpOpensThePageOfTheSelectedTabThroughTheLauncher) {
  struct Case {
    const char* vuzize;
    const char* language;
    int system;
    int tab;
    const char* tail;
  };
  // The rows show the defaults too: without registry values the help is English and 460. With 460
  // the system type selects the folder, 3 and 5 giving 460MN and 6 giving 460SN, while "No" gives
  // 410 without such a suffix. The topic follows the tab.
  const Case cases[] = {
      {"No", "D", 5, 2, "/Help/Vuzize%20TAPI/DE/410/index.htm?single=true&context=tapi410&topic=IDD_NODES"},
      {"Yes", "GB", 3, 0,
       "/Help/Vuzize%20TAPI/EN/460MN/index.htm?single=true&context=tapi460multinode&topic=IDD_GENERAL"},
      {nullptr, nullptr, 6, 4,
       "/Help/Vuzize%20TAPI/EN/460SN/index.htm?single=true&context=tapi460singlenode&topic=IDD_VERSION"},
      {"Yes", "D", 5, 3,
       "/Help/Vuzize%20TAPI/DE/460MN/index.htm?single=true&context=tapi460multinode&topic=IDD_CTI_FIREWALL"},
  };
  zudazad::testing::CFakeHelpLauncher launcher;
  ASSERT_TRUE(zudazad::testing::InstallHelpPages());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // A null deletes the value, so that nothing set by an earlier round remains.
    if (c.vuzize) SetRegistryString("Revi_3de", "Vuzize460", c.vuzize);
    else DeleteRegistryValue("Revi_3de", "Vuzize460");
    if (c.language) SetRegistryString("Revi_3de", "SetupUserLng", c.language);
    else DeleteRegistryValue("Revi_3de", "SetupUserLng");
    auto config = LoadConfig();
    config->iSystem = c.system;
    // With a COM link the Nodes tab is disabled, and the row with tab 2 could not select it.
    config->iLineUsage = 9;
    launcher.opened.clear();
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      // A failed assertion leaves just this lambda; the count of opened pages after it then stops
      // the test.
      ASSERT_TRUE(sheet.SetActivePage(c.tab));
      Press(sheet, ID_HELP);
    });
    ASSERT_EQ(launcher.opened.size(), 1u);
    const std::string& url = launcher.opened[0];
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    EXPECT_TRUE(url.ends_with(c.tail)) << url;
  }
  EXPECT_TRUE(boxes_->shown.empty());
}

// Help without its page or without the launcher opens nothing and says what is missing.
TEST_F(AppletTest, HelpWithoutItsPageOrLauncherSaysWhatIsMissing) {
  struct Case {
    bool pages;
    bool launcher;
    const char* named;
  };
  // The order matters: the second round installs the pages and nothing here removes them, so the
  // round without pages must come first. The message shows the path with a plain space, unlike the
  // encoded address.
  const Case cases[] = {
      {false, true, "/Help/Vuzize TAPI/EN/460SN/index.htm is not installed."},
      {true, false, "The program /usr/bin/xdg-open that opens help pages is not installed"},
  };
  zudazad::testing::CFakeHelpLauncher launcher;
  // Without these values and with system type 6 the page wanted is EN/460SN, the one the first
  // message names.
  DeleteRegistryValue("Revi_3de", "Vuzize460");
  DeleteRegistryValue("Revi_3de", "SetupUserLng");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    if (c.pages) { ASSERT_TRUE(zudazad::testing::InstallHelpPages()); }
    launcher.installed = c.launcher;
    auto config = LoadConfig();
    config->iSystem = 6;
    config->iLineUsage = 9;
    boxes_->shown.clear();
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) { Press(sheet, ID_HELP); });
    EXPECT_TRUE(launcher.opened.empty());
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_TRUE(boxes_->shown[0].text.contains(c.named)) << boxes_->shown[0].text.toStdString();
    EXPECT_EQ(boxes_->shown[0].caption, "Rodo");
  }
}

}  // namespace
}  // namespace rodo_ui::testing
