#include <gtest/gtest.h>

#include <thread>

#include "Asn1/tests/core_fixture.h"
#include "platform/messages.h"

namespace asn1test {
namespace {

using Log = std::vector<std::string>;

class Core : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(core.CreateWindow()); }
  // A connection that is up, with the given pacing.
  ScriptedLink* Connected(LONG queue_size, LONG interval) {
    core.SetOutputQueueSize(queue_size);
    core.SetTransmissionInterval(interval);
    ScriptedLink* link = core.Start();
    EXPECT_TRUE(link) << std::hex << core.error;
    link->Up();
    EXPECT_EQ(core.Take(), Log{"Connect"});
    return link;
  }
  // Ids of the blocks the link was given (the data bytes carry the request id).
  static std::vector<int> Sent(ScriptedLink* link) {
    std::vector<int> ids;
    for (const Bytes& b : link->blocks) ids.push_back(b.size() > 3 ? b[3] : -1);
    return ids;
  }

  platform::ManualClock clock{5000000};  // on a second boundary
  platform::ScopedClock scoped_clock{clock};
  TestCore core;
};

TEST_F(Core, WithoutQueueOrPacingASecondMessageInFlightIsRefused) {
  ScriptedLink* link = Connected(0, 0);
  EXPECT_TRUE(core.Data(1));
  SetLastError(0);
  EXPECT_FALSE(core.Data(2));
  EXPECT_EQ(GetLastError(), 0x80041003u);
  EXPECT_EQ(Sent(link), std::vector<int>{1});
}

TEST_F(Core, QueueLimits) {
  struct Case {
    LONG queue_size, interval;
    int accepted;  // of 5 sent while the first is in flight
  } cases[] = {{-1, 0, 5}, {2, 0, 3}, {0, 0, 1}, {0, 100, 5}};
  for (const Case& c : cases) {
    ScriptedLink* link = Connected(c.queue_size, c.interval);
    core.ResetHighWaterMark();
    int accepted = 0;
    for (DWORD id = 1; id <= 5; ++id) accepted += core.Data(id) ? 1 : 0;
    EXPECT_EQ(accepted, c.accepted) << c.queue_size << "/" << c.interval;
    EXPECT_EQ(core.GetQueued(), c.accepted - 1);
    EXPECT_EQ(core.GetHighWaterMark(), c.accepted - 1);
    EXPECT_EQ(Sent(link), std::vector<int>{1});
    core.CloseConnection();
    core.Take();
  }
}

TEST_F(Core, QueuedMessagesLeaveOnConfirmationInOrderWithTheirIds) {
  ScriptedLink* link = Connected(-1, 0);
  for (DWORD id = 1; id <= 3; ++id) ASSERT_TRUE(core.Data(id));
  link->Done();
  link->Done();
  link->Done();
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 00000000 2", "Send 00000000 3"}));
  EXPECT_EQ(core.GetQueued(), 0);
}

// With every message confirmed at once, at most the budget leaves within one tick-count second
// (exactly the budget when the timer allows it), and nothing stays behind.
TEST_F(Core, PacingCapsEachSecondAtTheBudgetAndNeverStalls) {
  struct Case {
    LONG interval;
    int budget;
    bool exact;  // every full second carries the whole budget
  } cases[] = {{100, 10, true}, {0, 50, true},    {250, 4, true},
               {1000, 1, true}, {2000, 1, false}, {-5, 1, true}};
  for (const Case& c : cases) {
    clock.Advance(1000 - clock.NowMs() % 1000);  // start on a second boundary
    ScriptedLink* link = Connected(-1, c.interval);
    const DWORD start_second = clock.NowMs() / 1000;
    const int total = c.budget * 3 + 1;
    for (int id = 1; id <= total; ++id) ASSERT_TRUE(core.Data(static_cast<DWORD>(id)));
    std::vector<int> per_second(1, 1);  // the first went at once
    size_t seen = 1;
    auto count = [&] {
      for (; seen < link->blocks.size(); ++seen) {
        const size_t second = clock.NowMs() / 1000 - start_second;
        if (per_second.size() <= second) per_second.resize(second + 1);
        ++per_second[second];
      }
    };
    size_t confirmed = 0;
    for (int ms = 0; ms < 10000 && seen < static_cast<size_t>(total); ++ms) {
      // Every block is confirmed once, at once.
      for (; confirmed < link->blocks.size(); ++confirmed) link->Done();
      core.Pump();
      count();
      clock.Advance(1);
      core.Pump();
      count();
    }
    std::string counts;
    for (int n : per_second) counts += std::to_string(n) + " ";
    ASSERT_EQ(link->blocks.size(), static_cast<size_t>(total)) << "interval " << c.interval;
    for (size_t i = 0; i < per_second.size(); ++i) {
      EXPECT_LE(per_second[i], c.budget) << "interval " << c.interval << ": " << counts;
      if (c.exact && i < 3) {
        EXPECT_EQ(per_second[i], c.budget) << "interval " << c.interval << ": " << counts;
      }
    }
    core.CloseConnection();
    clock.Advance(3000);  // the pacing timer outlives the connection: let it run down
    core.Take();
  }
}

TEST_F(Core, TimerFiringWhileInFlightWithTheBudgetUsedDoesNotStall) {
  clock.Advance(1000 - clock.NowMs() % 1000);
  ScriptedLink* link = Connected(-1, 300);  // budget 3 a second
  ASSERT_TRUE(core.Data(1));
  link->Done();
  for (DWORD id = 2; id <= 4; ++id) ASSERT_TRUE(core.Data(id));  // wait: the timer runs
  clock.Advance(300);
  core.Pump();   // the timer sends 2
  link->Done();  // 3 goes at once: the budget of this second is used up
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2, 3}));
  clock.Advance(301);
  core.Pump();  // the timer fires while 3 is in flight
  clock.Advance(50);
  link->Done();  // confirmed with the budget used up: nothing may go before the next second
  core.Pump();
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2, 3}));
  clock.Advance(1000 - clock.NowMs() % 1000);  // the next second
  core.Pump();
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Core, RecreatingTheWindowKeepsThePacingTimer) {
  ScriptedLink* link = Connected(-1, 100);
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(core.Data(2));  // waits for the pacing timer
  link->Done();               // confirmed: budget allows, so it goes at once
  ASSERT_TRUE(core.Data(3));  // the timer is running again: waits
  std::thread other([&] {
    ASSERT_TRUE(core.CreateWindow());
    core.DestroyWindowLocked();
  });
  other.join();
  ASSERT_TRUE(core.CreateWindow());  // back on this thread
  link->Done();
  clock.Advance(100);
  core.Pump();
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2, 3}));
}

// Every request that was accepted ends with exactly one Send event, also when it never goes out.
TEST_F(Core, DisconnectEndsEveryWaitingRequestButKeepsTheHighWaterMark) {
  ScriptedLink* link = Connected(-1, 0);
  for (DWORD id = 1; id <= 4; ++id) ASSERT_TRUE(core.Data(id));
  link->Down(10054);
  EXPECT_EQ(core.GetQueued(), 0);
  EXPECT_EQ(core.GetHighWaterMark(), 3);
  EXPECT_EQ(core.Take(), (Log{"Disconnect 00002746", "Send 80041015 1", "Send 80041015 2",
                              "Send 80041015 3", "Send 80041015 4"}));
  SetLastError(0);
  EXPECT_FALSE(core.Data(5));
  EXPECT_EQ(GetLastError(), 0x80041002u);
  core.CloseConnection();
  EXPECT_EQ(core.GetHighWaterMark(), 3);
}

TEST_F(Core, AfterAFailureInFlightTheNextMessageGoesAtOnce) {
  ScriptedLink* link = Connected(-1, 0);
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(core.Data(2));
  link->Error(0x80041015);
  EXPECT_EQ(Sent(link), (std::vector<int>{1, 2}));
  EXPECT_EQ(core.Take(), (Log{"Send 80041015 1"}));
}

TEST_F(Core, AQueuedMessageTheLayerRefusesEndsWithItsRefusalAndTheNextIsTried) {
  ScriptedLink* link = Connected(-1, 0);
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(core.Data(2));
  ASSERT_TRUE(core.Data(3));
  link->refuse = 0x80041003;
  link->Done();  // 2 is refused by the link, 3 too
  link->refuse = 0;
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 80041003 2", "Send 80041003 3"}));
  EXPECT_EQ(core.GetQueued(), 0);
  EXPECT_TRUE(core.Data(4)) << "ready again after the refusals";
}

TEST_F(Core, ReceivedMessagesAndTheirFailures) {
  ScriptedLink* link = Connected(0, 0);
  link->Frame({0x26, 0x80, 0x02, 0xA1, 0x00});
  link->Frame({0x20, 0x80, 0x01, 0x00});  // a bad block of a block line: logged, no event
  link->Frame({0x26, 0x80, 0x00});        // an empty message
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 2", "event 1001", "Receive 00000000 0"}));
  EXPECT_EQ(core.received[0], (Bytes{0xA1, 0x00}));
}

// A run is what one read of the line gives: its messages come out as single frames would, in
// their place among everything else, and stay intact after the link has let go of the bytes.
TEST_F(Core, MessagesOfARunAreFiredInOrderWithTheirOwnBytes) {
  ScriptedLink* link = Connected(0, 0);
  link->Run({{0x26, 0x80, 0x02, 0xA1, 0x00}, {0x26, 0x80, 0x00}, {0x26, 0x80, 0x01, 0x07}});
  link->Frame({0x26, 0x80, 0x01, 0x08});
  link->Run({{0x26, 0x80, 0x01, 0x09},
             {0x20, 0x80, 0x01, 0x00},  // a bad block of a block line: logged in its place
             {0x26, 0x01, 0x01, 0xAA},  // a message in two segments
             {0x26, 0x00, 0x01, 0xBB},
             {0x26, 0x80, 0x01, 0x0A}});
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 2", "Receive 00000000 0", "Receive 00000000 1",
                              "Receive 00000000 1", "Receive 00000000 1", "event 1001",
                              "Receive 00000000 2", "Receive 00000000 1"}));
  EXPECT_EQ(core.received,
            (std::vector<Bytes>{{0xA1, 0x00}, {}, {0x07}, {0x08}, {0x09}, {0xAA, 0xBB}, {0x0A}}));
}

TEST_F(Core, ARunBeforeTheDisconnectIsFiredBeforeIt) {
  ScriptedLink* link = Connected(0, 0);
  link->Run({{0x26, 0x80, 0x01, 0x05}, {0x26, 0x80, 0x01, 0x06}});
  link->Down(10054);
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 1", "Receive 00000000 1", "Disconnect 00002746"}));
}

// The messages of a run hold their chunk until they are fired or dropped; none is held after.
TEST_F(Core, ARunOfAClosedConnectionIsDroppedAndLetsGoOfItsBytes) {
  ScriptedLink* old_link = Connected(0, 0);
  old_link->AddRef();  // the old worker still runs for a while
  CCstaRxChunk* waiting = old_link->Run({{0x26, 0x80, 0x01, 0x05}}, true);
  EXPECT_TRUE(waiting->IsShared()) << "the core holds the waiting message";
  ScriptedLink* link = core.Start();
  ASSERT_TRUE(link);
  link->Up();
  CCstaRxChunk* late = old_link->Run({{0x26, 0x80, 0x01, 0x07}, {0x26, 0x80, 0x01, 0x08}}, true);
  EXPECT_FALSE(late->IsShared()) << "a run of the old connection is not taken";
  EXPECT_FALSE(waiting->IsShared()) << "the new request dropped what waited";
  EXPECT_EQ(core.Take(), Log{"Connect"});
  waiting->Release();
  late->Release();
  old_link->Release();

  CCstaRxChunk* closed = link->Run({{0x26, 0x80, 0x01, 0x05}}, true);
  core.CloseConnection();
  EXPECT_FALSE(closed->IsShared());
  EXPECT_TRUE(core.Take().empty());
  closed->Release();
}

// A handler that closes the connection stops the rest of the run, and the messages not fired
// let go of their chunk like those that were.
TEST_F(Core, AHandlerThatClosesStopsTheRestOfARun) {
  ScriptedLink* link = Connected(0, 0);
  CCstaRxChunk* chunk = link->Run(
      {{0x26, 0x80, 0x01, 0x05}, {0x26, 0x80, 0x01, 0x06}, {0x26, 0x80, 0x01, 0x07}}, true);
  core.on_receive = [&] {
    core.on_receive = nullptr;
    core.CloseConnection();
  };
  EXPECT_EQ(core.Take(), Log{"Receive 00000000 1"});
  EXPECT_FALSE(chunk->IsShared());
  chunk->Release();
}

TEST_F(Core, AReceiveDrainedAfterTheDisconnectIsFiredBeforeIt) {
  ScriptedLink* link = Connected(0, 0);
  link->Frame({0x26, 0x80, 0x01, 0x05});
  link->Down(10054);
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 1", "Disconnect 00002746"}));
}

// A handler that closes the connection: what was still waiting of it is not fired, except the
// results of its requests.
TEST_F(Core, AHandlerThatClosesStopsTheRestOfTheBurst) {
  ScriptedLink* link = Connected(-1, 0);
  ASSERT_TRUE(core.Data(1));
  link->Frame({0x26, 0x80, 0x01, 0x05});
  link->Frame({0x26, 0x80, 0x01, 0x06});
  link->Done();
  core.on_receive = [&] {
    core.on_receive = nullptr;
    core.CloseConnection();
  };
  EXPECT_EQ(core.Take(), (Log{"Receive 00000000 1", "Send 00000000 1"}));
}

TEST_F(Core, CloseConnectionEndsEveryRequestNotYetConfirmed) {
  ScriptedLink* link = Connected(-1, 0);
  for (DWORD id = 1; id <= 3; ++id) ASSERT_TRUE(core.Data(id));
  link->Done();  // 1 confirmed (not yet drained), 2 in flight, 3 waiting
  core.CloseConnection();
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 80041015 2", "Send 80041015 3"}));
}

// A reassembly that fails is a failure of what is being received: the request in flight is
// confirmed once, by its own confirmation, and a confirmation nobody waits for ends nothing.
TEST_F(Core, ReceiveFailuresNeverEndARequest) {
  ScriptedLink* link = Connected(-1, 0);
  ASSERT_TRUE(core.Data(1));
  ASSERT_TRUE(core.Data(2));
  link->Frame({0x26, 0x02, 0x01, 0xAA});  // the first of three segments
  link->Frame({0x26, 0x00, 0x01, 0xBB});  // the last: the middle one was lost
  EXPECT_EQ(core.Take(), Log{"event 1001"});
  EXPECT_EQ(Sent(link), std::vector<int>{1}) << "nothing may go while 1 is in flight";
  link->Done();
  link->Done();  // 2 confirmed
  link->Done();  // a second confirmation with nothing in flight
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 00000000 2"}));
  ASSERT_TRUE(core.Data(3));
  link->Frame({0x26, 0x01, 0x01, 0xAA});
  link->Down(10054);  // drops the half-joined message too
  EXPECT_EQ(core.Take(), (Log{"Disconnect 00002746", "Send 80041015 3", "event 1001"}));
}

// A message the framing cannot carry is refused by the request, also when it would have to wait.
TEST_F(Core, AMessageLongerThanABlockIsRefusedWhateverTheQueue) {
  ScriptedLink* link = Connected(-1, 0);
  ASSERT_TRUE(core.Data(1));  // in flight: the next ones would wait
  SetLastError(0);
  EXPECT_FALSE(core.Data(2, 31751));
  EXPECT_EQ(GetLastError(), 0x80041009u);
  EXPECT_TRUE(core.Data(3, 31750));
  link->Done();
  link->Done();
  EXPECT_EQ(core.Take(), (Log{"Send 00000000 1", "Send 00000000 3"}));
}

// Without an interval the core waits for the next second's budget with a timer of its own; that
// timer is no pacing timer and lifts no queue limit.
TEST_F(Core, WithoutIntervalTheQueueLimitHoldsWhileTheBudgetIsUsedUp) {
  clock.Advance(1000 - clock.NowMs() % 1000);
  ScriptedLink* link = Connected(2, 0);
  for (DWORD id = 1; id <= 50; ++id) {
    ASSERT_TRUE(core.Data(id));
    link->Done();
  }
  ASSERT_TRUE(core.Data(51));
  ASSERT_TRUE(core.Data(52));
  ASSERT_TRUE(core.Data(53));
  link->Done();  // 51 confirmed, the budget used up: 52 and 53 wait for the next second
  SetLastError(0);
  EXPECT_FALSE(core.Data(54));
  EXPECT_EQ(GetLastError(), 0x80041003u);
  EXPECT_EQ(core.GetHighWaterMark(), 2);
  clock.Advance(1000);
  core.Pump();
  link->Done();
  link->Done();
  EXPECT_EQ(Sent(link).size(), 53u);
}

TEST_F(Core, EventsWaitingBeforeTheSinkMovesAreFiredOnTheNewThread) {
  ScriptedLink* link = Connected(0, 0);
  link->Frame({0x26, 0x80, 0x01, 0x05});
  link->Frame({0x26, 0x80, 0x01, 0x06});
  DWORD drained_on = 0;
  std::thread other([&] {
    ASSERT_TRUE(core.CreateWindow());
    core.Pump();
    drained_on = GetCurrentThreadId();
    core.DestroyWindowLocked();
  });
  other.join();
  ASSERT_EQ(core.log, (Log{"Receive 00000000 1", "Receive 00000000 1"}));
  EXPECT_EQ(core.threads[0], drained_on);
  EXPECT_EQ(core.threads[1], drained_on);
  EXPECT_NE(drained_on, GetCurrentThreadId());
}

TEST_F(Core, ReportsOfAClosedConnectionNeverReachTheNextOne) {
  ScriptedLink* old_link = Connected(0, 0);
  old_link->AddRef();                         // the old worker still runs for a while
  old_link->Frame({0x26, 0x80, 0x01, 0x05});  // waiting when the new request comes
  ScriptedLink* link = core.Start();
  ASSERT_TRUE(link);
  EXPECT_TRUE(old_link->closed);
  link->Up();
  // The old worker reports late: none of it may count for the new connection.
  old_link->Up();
  old_link->Frame({0x26, 0x80, 0x01, 0x07});
  old_link->Done();
  old_link->Down(10054);
  EXPECT_EQ(core.Take(), Log{"Connect"});
  EXPECT_TRUE(core.IsConnected());
  old_link->Release();
}

TEST_F(Core, ConnectionRequests) {
  EXPECT_EQ(core.GetActivePhase(), 0);
  core.SetPhase(3);
  ScriptedLink* link = core.Start();
  ASSERT_TRUE(link);
  EXPECT_EQ(core.GetActivePhase(), 3);
  // A request while one is being made.
  auto* second = new ScriptedLink;
  BOOL nested = TRUE;
  DWORD nested_error = 0;
  auto* third = new ScriptedLink;
  ASSERT_TRUE(core.StartWith(second, [&] {
    nested = core.StartWith(third, [] { return TRUE; });
    nested_error = GetLastError();
    return TRUE;
  }));
  EXPECT_FALSE(nested);
  EXPECT_EQ(nested_error, 0x80041004u);
  // A link that cannot start: its code, and the layer let go.
  bool alive = true;
  core.Start(10022);
  EXPECT_FALSE(core.ok);
  EXPECT_EQ(core.error, 10022u);
  EXPECT_EQ(core.GetActivePhase(), 0);
  core.CloseConnection();
  // A phase no framing exists for (the COM object lets none through).
  core.SetPhase(7);
  core.Start();
  EXPECT_EQ(core.error, 0x80041007u);
  (void)alive;
}

TEST(CoreWithoutWindow, ConnectionRequestFailsWithNoWindow) {
  TestCore core;
  core.Start();
  EXPECT_FALSE(core.ok);
  EXPECT_EQ(core.error, 0x80041005u);
}

TEST_F(Core, RawDataEventsCarryTheBlocksAsOnTheLine) {
  core.SetRawDataEvent(true);
  ScriptedLink* link = Connected(0, 0);
  ASSERT_NE(link->tracer, nullptr);
  link->Frame({0x26, 0x80, 0x01, 0x05});
  EXPECT_EQ(core.Take(), (Log{"RawRx 4", "Receive 00000000 1"}));
  core.SetRawDataEvent(false);
  EXPECT_EQ(core.Start()->tracer, nullptr);
}

TEST_F(Core, LoginRequestsOnPhase3) {
  ScriptedLink* link = Connected(0, 0);
  const BYTE password[13] = {};
  SetLastError(0);
  EXPECT_FALSE(core.SendSysLogin(password, 13, 1));
  EXPECT_EQ(GetLastError(), 0x80041006u);
  EXPECT_FALSE(core.SendSysLogin(password, 12, 1));
  EXPECT_EQ(GetLastError(), 0x8004100Au);
  EXPECT_FALSE(core.SendUserLogin("0123456789abcdef", "", 1));
  EXPECT_EQ(GetLastError(), 0x80041006u);
  EXPECT_FALSE(core.SendLogoff(1));
  EXPECT_EQ(GetLastError(), 0x8004100Au);
  EXPECT_TRUE(link->blocks.empty());
}

// A pool buffer comes empty, also when its storage is kept from an earlier message.
TEST(CorePool, BuffersComeEmptyAndAreReused) {
  TestCore core;
  CCstaByteBuffer* a = core.AllocBuffer();
  ASSERT_NE(a->SetLength(40), nullptr);
  core.FreeBuffer(a);
  core.FreeBuffer(a);  // twice: ignored
  CCstaByteBuffer* b = core.AllocBuffer();
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->Length(), 0);
  CCstaByteBuffer* c = core.AllocBuffer();
  EXPECT_NE(c, b);
  ASSERT_NE(c->SetLength(1000), nullptr);
  core.FreeBuffer(c);
  core.FreeBuffer(b);
}

TEST_F(Core, SizesOutsideTheBufferAreRefused) {
  Connected(0, 0);
  BYTE byte = 0;
  SetLastError(0);
  EXPECT_FALSE(core.SendData(&byte, -1, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(E_INVALIDARG));
  std::vector<BYTE> big(32768);
  EXPECT_FALSE(core.SendData(big.data(), 32768, 1));
  EXPECT_EQ(GetLastError(), 0x80041009u);
  EXPECT_FALSE(core.SendData(big.data(), 31751, 1)) << "the phase's maximum";
  EXPECT_EQ(GetLastError(), 0x80041009u);
}

}  // namespace
}  // namespace asn1test
