// A changed configuration as the telephony service and its applications see it: the provider
// module loaded by the TAPI host runs System 3 from a configuration database, with one node on
// the simulated PBX; programs that change the database send the change notice to the provider's
// listener port over TCP. Each case starts the provider once, as the telephony service does, so
// CTest runs each in a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"
#include "testing/pbxsim/call_events.h"

namespace {

using namespace config_host;

// Each notice reloads once, however it travels; anything else reloads nothing; a connection
// that stalls in the middle of a notice is given up after the read time-out; and once the
// provider is shut down nobody listens.
TEST_F(ConfigChangeThroughHost, NoticesOverTcp) {
  platform::ManualClock clock;
  platform::ScopedClock installed(clock);
  Start(2);
  platform::EventLogCapture log;
  const struct {
    const char* name;
    std::vector<Bytes> pieces;
    int reloads;
  } cases[] = {
      {"in one piece", {kNotice}, 1},
      {"split over three segments", {{0x26}, {0x80, 0x01}, {0x41}}, 1},
      {"with more data behind it", {{0x26, 0x80, 0x01, 0x41, 0x00, 0xFF, 0x26}}, 1},
      {"four other octets", {{0x26, 0x80, 0x01, 0x42}}, 0},
      {"closed after two octets", {{0x26, 0x80}}, 0},
      {"twice in a row, the first", {kNotice}, 1},
      {"twice in a row, the second", {kNotice}, 1},
  };
  int accepts = 0;
  int reloads = 0;
  for (const auto& c : cases) {
    Notify(c.pieces);
    ++accepts;
    reloads += c.reloads;
    ASSERT_TRUE(WaitUntil([&] { return Accepts(log) >= accepts && Reloads(log) >= reloads; }))
        << c.name;
    // The connection was handled to its end: a reload would have been written by now.
    Notify({});
    ++accepts;
    ASSERT_TRUE(WaitUntil([&] { return Accepts(log) >= accepts; })) << c.name;
    EXPECT_EQ(reloads, Reloads(log)) << c.name;
  }

  // Two octets, and the connection stays open: the next notice is heard once the stalled
  // connection's time-out has passed.
  const int stalled = Connect();
  ASSERT_GE(stalled, 0);
  ::send(stalled, kNotice.data(), 2, MSG_NOSIGNAL);
  ASSERT_TRUE(WaitUntil([&] { return Accepts(log) > accepts; }));
  Notify({kNotice});
  // The clock moves on a second at a time until the listener has given the stalled connection
  // up and taken the notice's; the reload follows without the clock.
  ASSERT_TRUE(WaitUntil(
      [&] {
        clock.Advance(1000);
        return Accepts(log) > accepts + 1;
      },
      60s));
  ASSERT_TRUE(WaitUntil([&] { return Reloads(log) > reloads; }, 60s));
  EXPECT_EQ(reloads + 1, Reloads(log));
  ::close(stalled);

  EXPECT_EQ(0, host_->Shutdown());
  EXPECT_EQ(-1, Connect()) << "no client attached: the port is closed";
}

// What an application sees of a changed database: its renamed line's capabilities changed, its
// removed open line is removed (and its entry freed when it closes), and two new stations are
// created and can be opened once TAPI has given them their device IDs.
TEST_F(ConfigChangeThroughHost, AChangedDatabaseAsAnApplicationSeesIt) {
  const int64_t cleoLink = AddStation("3103", "Cleo");  // the link removed below
  Start(3);
  auto anna = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, anna.result);
  auto cleo = host_->OpenLine(kLineBase + 2);
  ASSERT_EQ(0, cleo.result);
  ASSERT_TRUE(LineState(anna.htLine, LINEDEVSTATE_INSERVICE).has_value());
  const std::size_t before = host_->EventCount();

  Exec("UPDATE Extension SET sName = 'Anna Maria' WHERE sExtensionId = '3101'");
  Exec("DELETE FROM TSPLink WHERE cntTSPLink = " + std::to_string(cleoLink));
  AddStation("3104", "Dora");
  AddStation("3105", "Emil");
  Notify({kNotice});

  EXPECT_TRUE(LineState(anna.htLine, LINEDEVSTATE_CAPSCHANGE, before).has_value());
  EXPECT_TRUE(LineState(cleo.htLine, LINEDEVSTATE_REMOVED, before).has_value());
  ASSERT_TRUE(WaitUntil(
      [&] { return Creates(TapiEvent::Kind::kPhoneCreate, PHONE_CREATE, before).size() == 2; }));
  const auto removes = Creates(TapiEvent::Kind::kLineCreate, LINE_REMOVE, before);
  ASSERT_EQ(1u, removes.size());
  EXPECT_EQ(kLineBase + 2, removes[0].param1);
  EXPECT_EQ(1u, Creates(TapiEvent::Kind::kPhoneCreate, PHONE_REMOVE, before).size());
  const auto created = Creates(TapiEvent::Kind::kLineCreate, LINE_CREATE, before);
  ASSERT_EQ(2u, created.size());
  EXPECT_NE(created[0].param2, created[1].param2);  // each its own temporary ID

  // The telephony service answers; the new lines open and come into service.
  // (The neutral line's announcement at start-up is answered first.)
  const std::vector<DWORD> answered = host_->AnswerLineCreates();
  ASSERT_EQ(3u, answered.size());
  host_->AnswerPhoneCreates();
  for (DWORD id : {answered[1], answered[2]}) {
    auto line = host_->OpenLine(id);
    ASSERT_EQ(0, line.result) << id;
    EXPECT_TRUE(LineState(line.htLine, LINEDEVSTATE_INSERVICE).has_value()) << id;
    EXPECT_EQ(0, host_->CloseLine(line.hdLine));
  }

  // The removed line closes, and its station is gone with it.
  EXPECT_EQ(0, host_->CloseLine(cleo.hdLine));
  EXPECT_NE(0, host_->OpenLine(kLineBase + 2).result);
  EXPECT_EQ(0, host_->CloseLine(anna.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

// The debugger trace as the stored setting has it: the module loads with the trace on, and the
// stored Trace replaces the switch when the configuration is first read. A changed database
// does not switch it (the setting takes effect at the provider's next start).
class StoredTrace : public ConfigChangeThroughHost {
 protected:
  static constexpr const char* kReceivedBanner =
      "Trace-Output from Vuzize TAPI 460 V2.0 ---------- PBX -> PC";

  void Open(int trace) {
    Exec("UPDATE TSP SET bTrace = " + std::to_string(trace));
    Start(2);
    anna_ = host_->OpenLine(kLineBase);
    ASSERT_EQ(0, anna_.result);
    ASSERT_TRUE(LineState(anna_.htLine, LINEDEVSTATE_INSERVICE).has_value());
    connection_ = sim_->WaitForConnection(0, 10s);
    ASSERT_TRUE(connection_);
  }
  // Sends a call event of Anna's line (her monitor is the PBX's first) and waits until TAPI
  // heard its state; returns what reached the debugger output meanwhile.
  std::string TracedBy(const std::string& text, DWORD state) {
    const std::size_t from = trace_.Texts().size();
    const std::size_t events = host_->EventCount();
    const auto event = pbxsim::ParseCallEvent(text);
    EXPECT_TRUE(event.has_value()) << text;
    EXPECT_TRUE(event && connection_->SendEvents({*event}));
    EXPECT_TRUE(host_->WaitFor(
                         [&](const TapiEvent& e) {
                           return e.kind == TapiEvent::Kind::kLine &&
                                  e.htLine == anna_.htLine && e.message == LINE_CALLSTATE &&
                                  e.param1 == state;
                         },
                         10s, events)
                    .has_value())
        << text;
    std::string joined;
    const std::vector<std::string> texts = trace_.Texts();
    for (std::size_t k = from; k < texts.size(); ++k) joined += texts[k];
    return joined;
  }
  void Close() {
    EXPECT_EQ(0, host_->CloseLine(anna_.hdLine));
    EXPECT_EQ(0, host_->Shutdown());
  }

  platform::DebugOutputCapture trace_;
  zudazad::testing::TapiHost::OpenedLine anna_{};
  std::shared_ptr<pbxsim::SimConnection> connection_;
};

TEST_F(StoredTrace, OffWritesNothingAndAChangedDatabaseLeavesItOff) {
  Open(0);
  EXPECT_EQ("", TracedBy("delivered call=01 device=3101 calling=3102 called=3101",
                         LINECALLSTATE_OFFERING))
      << "the trace is off: nothing is written";

  platform::EventLogCapture log;
  Exec("UPDATE TSP SET bTrace = 1");
  Notify({kNotice});
  ASSERT_TRUE(WaitUntil([&] { return Reloads(log) == 1; }));
  EXPECT_EQ("", TracedBy("established call=01 device=3101 calling=3102 called=3101",
                         LINECALLSTATE_CONNECTED));
  Close();
}

TEST_F(StoredTrace, OnTracesEveryReceivedMessage) {
  Open(1);
  const std::string traced = TracedBy(
      "established call=01 device=3101 calling=3102 called=3101", LINECALLSTATE_CONNECTED);
  EXPECT_NE(std::string::npos, traced.find(kReceivedBanner)) << traced;
  EXPECT_NE(std::string::npos, traced.find("established")) << traced;
  Close();
}

}  // namespace
