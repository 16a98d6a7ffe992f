// The call-control exports of the provider module as the telephony service reaches them: by
// their TSPI names through the TAPI host. Handles that name no call or line are refused with
// the call or line handle error, and no request is completed.
#include <gtest/gtest.h>

#include <memory>

#include "testing/tapihost/tapi_host.h"

namespace {

using zudazad::testing::InstallProvider;
using zudazad::testing::TapiEvent;
using zudazad::testing::TapiHost;

// One host per process (CTest runs every case in a process of its own).
class CallControlThroughHost : public ::testing::Test {
 protected:
  // The static flag outlives the fixture object, so the first case in a process loads the provider
  // and a later one is skipped before it touches the module. The skip leaves host_ null, which is
  // harmless because the body of a skipped case does not run.
  void SetUp() override {
    static bool loaded_before = false;
    if (loaded_before) GTEST_SKIP() << "needs a process of its own";
    loaded_before = true;
    // The module has to be installed before the host is made, since the host is given just the
    // file name, and both calls must use the same one.
    InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
    host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    // A fatal failure in SetUp keeps the test body from running, so the cases use host_ without
    // checking it.
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }
  std::unique_ptr<TapiHost> host_;
};

// The case neither initialises the provider nor opens a line, so no handle has been given out and
// whatever it passes is unknown.
TEST_F(CallControlThroughHost, EveryExportIsReachedAndRefusesAnUnknownHandle) {
  const HDRVCALL noCall = reinterpret_cast<HDRVCALL>(0x4711);
  const HDRVLINE noLine = reinterpret_cast<HDRVLINE>(0x4712);
  HDRVCALL out = nullptr;
  // Taking the type from the TSPI declaration lets the compiler check the arguments of the later
  // calls, while the function itself is looked up by name at run time. Each lookup is asserted at
  // once, because calling a null pointer would end the process instead of failing the case.
  auto makeCall = host_->Export<decltype(&TSPI_lineMakeCall)>("TSPI_lineMakeCall");
  ASSERT_NE(makeCall, nullptr);
  auto dial = host_->Export<decltype(&TSPI_lineDial)>("TSPI_lineDial");
  ASSERT_NE(dial, nullptr);
  auto answer = host_->Export<decltype(&TSPI_lineAnswer)>("TSPI_lineAnswer");
  ASSERT_NE(answer, nullptr);
  auto drop = host_->Export<decltype(&TSPI_lineDrop)>("TSPI_lineDrop");
  ASSERT_NE(drop, nullptr);
  auto hold = host_->Export<decltype(&TSPI_lineHold)>("TSPI_lineHold");
  ASSERT_NE(hold, nullptr);
  auto unhold = host_->Export<decltype(&TSPI_lineUnhold)>("TSPI_lineUnhold");
  ASSERT_NE(unhold, nullptr);
  auto swap = host_->Export<decltype(&TSPI_lineSwapHold)>("TSPI_lineSwapHold");
  ASSERT_NE(swap, nullptr);
  auto pickup = host_->Export<decltype(&TSPI_linePickup)>("TSPI_linePickup");
  ASSERT_NE(pickup, nullptr);
  auto redirect = host_->Export<decltype(&TSPI_lineRedirect)>("TSPI_lineRedirect");
  ASSERT_NE(redirect, nullptr);
  auto digits = host_->Export<decltype(&TSPI_lineGenerateDigits)>("TSPI_lineGenerateDigits");
  ASSERT_NE(digits, nullptr);
  // Making a call and picking one up start from a line, so these expect the line handle error; a
  // made-up handle and a null one must give the same answer.
  EXPECT_EQ(makeCall(1, noLine, nullptr, &out, u"1", 0, nullptr), LINEERR_INVALLINEHANDLE);
  EXPECT_EQ(makeCall(1, nullptr, nullptr, &out, u"1", 0, nullptr), LINEERR_INVALLINEHANDLE);
  EXPECT_EQ(pickup(2, noLine, 0, nullptr, &out, nullptr, nullptr), LINEERR_INVALLINEHANDLE);
  // From here on the request names an existing call, so the expected error changes to the call
  // handle one.
  EXPECT_EQ(dial(3, noCall, u"1", 0), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(answer(4, noCall, nullptr, 0), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(drop(5, noCall, nullptr, 0), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(hold(6, noCall), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(unhold(7, noCall), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(swap(8, noCall, noCall), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(redirect(9, noCall, u"1", 0), LINEERR_INVALCALLHANDLE);
  // Generating digits has no request ID: the call comes first, and the 10 is the end-to-end ID
  // handed back with the report of the finished digits.
  EXPECT_EQ(digits(noCall, 10, LINEDIGITMODE_DTMF, u"1", 0), LINEERR_INVALCALLHANDLE);
  // A refusal is final in the return value; a completion as well would answer the same request
  // twice.
  for (const TapiEvent& e : host_->Events()) {
    EXPECT_NE(e.kind, TapiEvent::Kind::kCompletion) << e.ToString();
  }
}

TEST_F(CallControlThroughHost, TransferAndConferenceExportsAreReachedAndRefuseAnUnknownHandle) {
  const HDRVCALL noCall = reinterpret_cast<HDRVCALL>(0x4711);
  const HDRVLINE noLine = reinterpret_cast<HDRVLINE>(0x4712);
  HDRVCALL out = nullptr;
  // Setting up a conference hands back two calls, the conference and the consultation call, so it
  // needs a second place to write to.
  HDRVCALL out2 = nullptr;
  auto setupTransfer = host_->Export<decltype(&TSPI_lineSetupTransfer)>("TSPI_lineSetupTransfer");
  ASSERT_NE(setupTransfer, nullptr);
  auto complete =
      host_->Export<decltype(&TSPI_lineCompleteTransfer)>("TSPI_lineCompleteTransfer");
  ASSERT_NE(complete, nullptr);
  auto blind = host_->Export<decltype(&TSPI_lineBlindTransfer)>("TSPI_lineBlindTransfer");
  ASSERT_NE(blind, nullptr);
  auto setupConf =
      host_->Export<decltype(&TSPI_lineSetupConference)>("TSPI_lineSetupConference");
  ASSERT_NE(setupConf, nullptr);
  auto prepare = host_->Export<decltype(&TSPI_linePrepareAddToConference)>(
      "TSPI_linePrepareAddToConference");
  ASSERT_NE(prepare, nullptr);
  auto add = host_->Export<decltype(&TSPI_lineAddToConference)>("TSPI_lineAddToConference");
  ASSERT_NE(add, nullptr);
  auto remove =
      host_->Export<decltype(&TSPI_lineRemoveFromConference)>("TSPI_lineRemoveFromConference");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(setupTransfer(1, noCall, nullptr, &out, nullptr), LINEERR_INVALCALLHANDLE);
  // Both calls are unknown here, so the result does not tell which of the two is checked first.
  EXPECT_EQ(complete(2, noCall, noCall, nullptr, &out, LINETRANSFERMODE_TRANSFER),
            LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(blind(3, noCall, u"12", 0), LINEERR_INVALCALLHANDLE);
  // A conference is set up only from a call, never from a line.
  EXPECT_EQ(setupConf(4, nullptr, noLine, nullptr, &out, nullptr, &out2, 3, nullptr),
            LINEERR_INVALCALLHANDLE);
  // With the call before this one, this covers a null and an unknown call handle; the 3 is the
  // number of parties asked for.
  EXPECT_EQ(setupConf(5, noCall, nullptr, nullptr, &out, nullptr, &out2, 3, nullptr),
            LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(prepare(6, noCall, nullptr, &out, nullptr), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(add(7, noCall, noCall), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(remove(8, noCall), LINEERR_INVALCALLHANDLE);
  for (const TapiEvent& e : host_->Events()) {
    EXPECT_NE(e.kind, TapiEvent::Kind::kCompletion) << e.ToString();
  }
}

}  // namespace
