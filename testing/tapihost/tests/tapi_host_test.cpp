// The host against a small provider of our own: the start-up order, the create procedures and
// their answers, line and phone events with the thread they came on, LINE_NEWCALL accepted and
// refused, completions, and the time-out of a wait.
#include "testing/tapihost/tapi_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/state_root.h"

namespace zudazad::testing {
namespace {

using namespace std::chrono_literals;

// Gives each test a freshly loaded provider. The host has to be gone before the next test starts,
// because a second one alongside it throws, as OneHostAtATime checks.
class TapiHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProvider(FAKE_TSP_FILE, "Fake.tsp");
    host_ = std::make_unique<TapiHost>("Fake.tsp");
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  // Also runs when SetUp failed, so the host may be null, and after tests that did not initialise
  // the provider.
  void TearDown() override {
    if (host_ != nullptr) host_->Shutdown();
    host_.reset();
  }
  // Enumerates first, because Init passes on the counts found there. With three lines and three
  // phones, the default bases give the lines device IDs 10 to 12 and the phones 20 to 22.
  void StartUp(DWORD line_base = 10, DWORD phone_base = 20) {
    ASSERT_EQ(0, host_->EnumDevices(5));
    ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, line_base, phone_base));
  }
  std::unique_ptr<TapiHost> host_;
};

TEST_F(TapiHostTest, EnumeratesThenInitialisesWithTheEnumeratedCounts) {
  ASSERT_EQ(0, host_->EnumDevices(5));
  EXPECT_EQ(3u, host_->NumLines());
  EXPECT_EQ(3u, host_->NumPhones());
  EXPECT_EQ(0, host_->Init(TAPI_VERSION2_2, 10, 20));
  // Counts other than the enumerated ones are the provider's to refuse.
  EXPECT_EQ(LINEERR_OPERATIONFAILED, host_->InitWithCounts(TAPI_VERSION2_2, 10, 20, 4, 3));
  // One above TAPI_VERSION2_2, which is 0x20002. The refusal comes back as the result of Init.
  EXPECT_EQ(LINEERR_INCOMPATIBLEAPIVERSION, host_->Init(0x20003, 10, 20));
}

TEST_F(TapiHostTest, NegotiatesThroughTheProvider) {
  struct Case {
    DWORD low, high;
    LONG result;
    DWORD version;
  };
  // The provider answers with the highest version it supports within the range: an upper end of
  // 0x30000 is cut to 0x20002, an upper end of 0x20001 is taken as it is, and a range that starts
  // at 0x20003 has nothing to offer.
  const Case cases[] = {{0x20000, 0x30000, 0, 0x20002},
                        {0x20000, 0x20001, 0, 0x20001},
                        {0x20003, 0x30000, LINEERR_INCOMPATIBLEAPIVERSION, 0}};
  for (const Case& c : cases) {
    DWORD version = 0;
    EXPECT_EQ(c.result, host_->NegotiateTSPIVersion(0, c.low, c.high, &version)) << c.low;
    // The version is compared only on success; the zero in the refused row is not checked.
    if (c.result == 0) {
      EXPECT_EQ(c.version, version) << c.high;
    }
  }
}

// Follows a device creation both ways: the provider reports a device under a temporary ID, and the
// host answers with the permanent one.
TEST_F(TapiHostTest, AnswersDeviceCreationWithTheNextDeviceIDs) {
  StartUp(10, 20);
  const auto events = host_->Events();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(TapiEvent::Kind::kLineCreate, events[0].kind);
  EXPECT_EQ(LINE_CREATE, events[0].message);
  EXPECT_EQ(0x7E57u, events[0].param1);  // the provider handle from the enumeration
  EXPECT_EQ(77u, events[0].param2);      // the provider's temporary device ID
  EXPECT_EQ(TapiEvent::Kind::kPhoneCreate, events[1].kind);
  // The creations arrive while the test's own calls are running, so they are on its thread and can
  // be read without waiting.
  EXPECT_EQ(std::this_thread::get_id(), events[0].thread);

  // The next free IDs follow the enumerated devices: 10 + 3 lines gives 13, and 20 + 3 phones
  // gives 23.
  EXPECT_EQ(std::vector<DWORD>{13}, host_->AnswerLineCreates());
  EXPECT_EQ(std::vector<DWORD>{23}, host_->AnswerPhoneCreates());
  EXPECT_TRUE(host_->AnswerLineCreates().empty()) << "each creation is answered once";

  // Asks the provider itself what it was told, so the test proves that the answers arrived there
  // and not just that the host gave them.
  auto created =
      host_->Export<void (*)(DWORD_PTR*, DWORD*, DWORD_PTR*, DWORD*)>("FakeTsp_CreatedDevices");
  ASSERT_NE(nullptr, created);
  DWORD_PTR temp_line = 0, temp_phone = 0;
  DWORD line = 0, phone = 0;
  created(&temp_line, &line, &temp_phone, &phone);
  EXPECT_EQ(77u, temp_line);
  EXPECT_EQ(13u, line);
  EXPECT_EQ(78u, temp_phone);
  EXPECT_EQ(23u, phone);
}

TEST_F(TapiHostTest, RecordsLineEventsWithTheProvidersThread) {
  StartUp();
  const auto line = host_->OpenLine(1);
  ASSERT_EQ(0, line.result);
  ASSERT_NE(nullptr, line.hdLine);
  // The provider reports from another thread, so the event may not be there yet when OpenLine
  // returns; the test has to wait for it.
  const auto event = host_->WaitForLineMessage(line.htLine, LINE_LINEDEVSTATE);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(LINEDEVSTATE_INSERVICE, event->param1);
  EXPECT_NE(std::this_thread::get_id(), event->thread);
  EXPECT_EQ(0, host_->CloseLine(line.hdLine));
  // Lines are opened by their index from zero, whatever the base: with three lines, 2 is the last
  // and 3 does not exist.
  EXPECT_EQ(LINEERR_NODEVICE, host_->OpenLine(3).result);
}

TEST_F(TapiHostTest, TakesOrRefusesANewCall) {
  StartUp();
  // Both rounds use the same host, so the events of the accepted call are still recorded when the
  // refused one runs.
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    host_->AcceptNewCalls(accept);
    const auto line = host_->OpenLine(0);
    ASSERT_EQ(0, line.result);
    // Marks the end of the events so far. The waits below start from here and cannot find a call
    // state left by the earlier round.
    const std::size_t from = host_->EventCount();
    auto dev_specific = host_->Export<decltype(&TSPI_lineDevSpecific)>("TSPI_lineDevSpecific");
    // An asynchronous request returns its own ID when it is taken on, and its outcome follows as a
    // completion with that ID. In this provider the request sets off the new call.
    const DRV_REQUESTID request = host_->NextRequestID();
    ASSERT_EQ(static_cast<LONG>(request),
              dev_specific(request, line.hdLine, 0, nullptr, nullptr, 0));
    const auto done = host_->WaitForCompletion(request);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(accept ? 0 : LINEERR_OPERATIONFAILED, done->result);
    // A refused call must bring no call state, and that can only be shown by letting the wait run
    // out; 50 ms keeps this round short.
    const auto state = host_->WaitForLineMessage(line.htLine, LINE_CALLSTATE, 50ms, from);
    EXPECT_EQ(accept, state.has_value());
    if (state) {
      // Needs no waiting time: the new call has to be recorded before the call state that was just
      // found, which the sequence numbers confirm.
      const auto newcall = host_->WaitForLineMessage(line.htLine, LINE_NEWCALL, 0ms, from);
      ASSERT_TRUE(newcall.has_value());
      EXPECT_LT(newcall->sequence, state->sequence);
      EXPECT_NE(nullptr, state->htCall);  // the handle the host wrote
      EXPECT_EQ(LINECALLSTATE_OFFERING, state->param1);
    }
    EXPECT_EQ(0, host_->CloseLine(line.hdLine));
  }
}

TEST_F(TapiHostTest, RecordsPhoneEvents) {
  StartUp();
  const auto phone = host_->OpenPhone(2);
  ASSERT_EQ(0, phone.result);
  // The predicate compares the handle as well as the kind, so a report for another phone would not
  // end the wait.
  const auto event = host_->WaitFor([&](const TapiEvent& e) {
    return e.kind == TapiEvent::Kind::kPhone && e.htPhone == phone.htPhone;
  });
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(PHONE_STATE, event->message);
  EXPECT_EQ(PHONESTATE_CONNECTED, event->param1);
  EXPECT_EQ(0, host_->ClosePhone(phone.hdPhone));
}

// Checks the lower bound only, so a slow machine cannot make it fail. Request 999 was not issued
// by this test, so no completion answers it.
TEST_F(TapiHostTest, AWaitForWhatNeverComesEndsAtItsTimeOut) {
  StartUp();
  const auto start = TapiHost::Clock::now();
  EXPECT_FALSE(host_->WaitForCompletion(999, 30ms).has_value());
  EXPECT_GE(TapiHost::Clock::now() - start, 30ms);
}

TEST_F(TapiHostTest, IdentifiesTheUIModule) {
  // The fallback turns a missing name into a failed comparison instead of an access to an empty
  // optional.
  EXPECT_EQ(u"FakeUI.dll", host_->UIIdentify().value_or(u"?"));
}

// The fake provider does not have this entry point. Callers get a null pointer and must test for
// it before calling.
TEST_F(TapiHostTest, AnExportTheProviderLacksIsUnavailable) {
  EXPECT_EQ(nullptr, host_->Export<decltype(&TSPI_lineGetDevCaps)>("TSPI_lineGetDevCaps"));
}

TEST_F(TapiHostTest, OneHostAtATime) {
  // The fixture's host is still alive here. The conflict is thrown from the constructor, unlike a
  // failed load, which is reported through Loaded.
  EXPECT_THROW(TapiHost second("Fake.tsp"), std::logic_error);
}

// These tests do without the fixture, because its host would keep them from creating their own. A
// host without a module can still be called: it answers LINEERR_OPERATIONUNAVAIL.
TEST(TapiHostLoading, LoadsOnlyFromThePluginDirectory) {
  TapiHost missing("Absent.tsp");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_NE(std::string::npos, missing.LoadError().find(platform::PluginDirectory()));
  EXPECT_EQ(LINEERR_OPERATIONUNAVAIL, missing.EnumDevices());
}

// The module is linked into place where the file system allows it; installing the same build
// again, as every test and each run of the demos does, leaves nothing else behind.
TEST(TapiHostLoading, InstallingAgainLeavesTheModuleAloneInThePluginDirectory) {
  const std::filesystem::path plugins = platform::PluginDirectory();
  const std::filesystem::path built = plugins.parent_path() / "Again-built.tsp";
  std::filesystem::copy_file(FAKE_TSP_FILE, built);  // on the plug-in directory's file system
  // Installs the same file twice and then the same build from another path, so that a first
  // installation and both kinds of replacement are covered.
  for (const std::string& source : {built.string(), built.string(), std::string(FAKE_TSP_FILE)}) {
    InstallProvider(source, "Again.tsp");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(plugins)) {
      const std::string name = entry.path().filename().string();
      // Matches by prefix, so a leftover with a longer name starting with "Again" would be found,
      // while modules installed by other tests are ignored.
      if (name.rfind("Again", 0) == 0) names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"Again.tsp"}) << source;
  }
  TapiHost host("Again.tsp");
  EXPECT_TRUE(host.Loaded()) << host.LoadError();
}

// A plug-in directory that others can write is not loaded from, and the host says why.
TEST(TapiHostLoading, APluginDirectoryOthersCanWriteIsRefused) {
  // The module is in place before the permissions change, so the refusal concerns the directory
  // and not a missing file.
  InstallProvider(FAKE_TSP_FILE, "Fake.tsp");
  const std::string plugins = platform::PluginDirectory();
  std::filesystem::permissions(plugins, std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  {
    TapiHost host("Fake.tsp");
    EXPECT_FALSE(host.Loaded());
    EXPECT_NE(std::string::npos,
              host.LoadError().find("refused " + plugins + ": group or others can write in it"))
        << host.LoadError();
  }
  // Restores the directory for the tests that load from it later. The checks above are EXPECT,
  // which lets the test go on to this point even when one fails.
  std::filesystem::permissions(plugins, std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

// The file exists, as other tests install from it, so only its place can be the reason for the
// refusal.
TEST(TapiHostLoading, APathOutsideThePluginDirectoryIsNotLoaded) {
  TapiHost outside(FAKE_TSP_FILE);
  EXPECT_FALSE(outside.Loaded());
}

// Each parameter is named by the group of constants its message and, for a call state, the state
// give it; what TAPI gives no names stays in hex.
TEST(TapiEventText, PrintsMessagesAndTheirParametersByName) {
  struct Case {
    TapiEvent::Kind kind;
    DWORD message;
    DWORD_PTR p1, p2, p3;
    const char* text;
  };
  using K = TapiEvent::Kind;
  // The notation shows whether a group was applied: a zero with a group prints as 0, one without
  // as 0x0. Bits for which the group has no name follow the named ones in hex, as 0x80000000 does
  // after OPEN and CLOSE.
  const Case cases[] = {
      {K::kLine, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_CONFIRMED, 0,
       "LINE_CALLSTATE htLine=0x1 htCall=0x2a p1=LINECALLSTATE_CONNECTED "
       "p2=LINECONNECTEDMODE_CONFIRMED p3=0"},
      {K::kLine, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY,
       LINEMEDIAMODE_INTERACTIVEVOICE,
       "LINE_CALLSTATE htLine=0x1 htCall=0x2a p1=LINECALLSTATE_DISCONNECTED "
       "p2=LINEDISCONNECTMODE_BUSY p3=LINEMEDIAMODE_INTERACTIVEVOICE"},
      // The second parameter of a ringback state has no constants: the busy mode's value 0x1
      // must not be read into it.
      {K::kLine, LINE_CALLSTATE, LINECALLSTATE_RINGBACK, 0x1, 0,
       "LINE_CALLSTATE htLine=0x1 htCall=0x2a p1=LINECALLSTATE_RINGBACK p2=0x1 p3=0"},
      {K::kLine, LINE_CALLSTATE, LINECALLSTATE_OFFERING, LINEOFFERINGMODE_ACTIVE, 0,
       "LINE_CALLSTATE htLine=0x1 htCall=0x2a p1=LINECALLSTATE_OFFERING "
       "p2=LINEOFFERINGMODE_ACTIVE p3=0"},
      {K::kLine, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE, 0x10, 0,
       "LINE_LINEDEVSTATE htLine=0x1 htCall=0x2a p1=LINEDEVSTATE_INSERVICE p2=0x10 p3=0x0"},
      {K::kLine, LINE_LINEDEVSTATE, LINEDEVSTATE_OPEN | LINEDEVSTATE_CLOSE | 0x80000000u, 0, 0,
       "LINE_LINEDEVSTATE htLine=0x1 htCall=0x2a "
       "p1=LINEDEVSTATE_OPEN|LINEDEVSTATE_CLOSE|0x80000000 p2=0x0 p3=0x0"},
      // The first parameter of an address state is the address ID, the second what changed.
      {K::kLine, LINE_ADDRESSSTATE, 0x2, LINEADDRESSSTATE_FORWARD, 0,
       "LINE_ADDRESSSTATE htLine=0x1 htCall=0x2a p1=0x2 p2=LINEADDRESSSTATE_FORWARD p3=0x0"},
      {K::kLine, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID | LINECALLINFOSTATE_CALLEDID, 0, 0,
       "LINE_CALLINFO htLine=0x1 htCall=0x2a "
       "p1=LINECALLINFOSTATE_CALLERID|LINECALLINFOSTATE_CALLEDID p2=0x0 p3=0x0"},
      {K::kPhone, PHONE_STATE, PHONESTATE_HANDSETHOOKSWITCH, PHONEHOOKSWITCHMODE_MICSPEAKER, 0,
       "PHONE_STATE htPhone=0x3 p1=PHONESTATE_HANDSETHOOKSWITCH "
       "p2=PHONEHOOKSWITCHMODE_MICSPEAKER p3=0x0"},
      {K::kPhone, PHONE_STATE, PHONESTATE_DISPLAY, 0x8, 0,
       "PHONE_STATE htPhone=0x3 p1=PHONESTATE_DISPLAY p2=0x8 p3=0x0"},
      {K::kPhone, PHONE_BUTTON, 0x5, PHONEBUTTONMODE_KEYPAD, PHONEBUTTONSTATE_DOWN,
       "PHONE_BUTTON htPhone=0x3 p1=0x5 p2=PHONEBUTTONMODE_KEYPAD p3=PHONEBUTTONSTATE_DOWN"},
      // A device creation carries the provider and a temporary ID, no constants.
      {K::kLineCreate, LINE_CREATE, 0x7e57, 0x4, 0,
       "LINE_CREATE htLine=0x0 htCall=0x0 p1=0x7e57 p2=0x4 p3=0x0"},
  };
  for (const Case& c : cases) {
    TapiEvent event;
    event.kind = c.kind;
    // Sets just the handles that belong to the kind. A device creation gets neither, which is why
    // its text shows 0x0 for both line and call.
    if (c.kind == K::kPhone) {
      event.htPhone = reinterpret_cast<HTAPIPHONE>(0x3);
    } else if (c.kind == K::kLine) {
      event.htLine = reinterpret_cast<HTAPILINE>(0x1);
      event.htCall = reinterpret_cast<HTAPICALL>(0x2a);
    }
    event.message = c.message;
    event.param1 = c.p1;
    event.param2 = c.p2;
    event.param3 = c.p3;
    EXPECT_EQ(c.text, event.ToString());
  }
}

TEST(TapiEventText, CompletionsCarryTheResultByName) {
  struct Case {
    LONG result;
    const char* text;
  };
  // Covers success, a line error, a phone error and a code without a name, which falls back to
  // hex. A completion can belong to a line or a phone request, so the names of both must be found.
  const Case cases[] = {
      {0, "completion request=7 result=0"},
      {LINEERR_OPERATIONFAILED, "completion request=7 result=LINEERR_OPERATIONFAILED"},
      {PHONEERR_INVALPHONEHANDLE, "completion request=7 result=PHONEERR_INVALPHONEHANDLE"},
      {static_cast<LONG>(0x80000077u), "completion request=7 result=0x80000077"},
  };
  for (const Case& c : cases) {
    TapiEvent done;
    done.kind = TapiEvent::Kind::kCompletion;
    done.requestId = 7;
    done.result = c.result;
    EXPECT_EQ(c.text, done.ToString());
  }
}

}  // namespace
}  // namespace zudazad::testing
