// Our TAPI definitions: the structure layouts the provider fills member by member, the error
// values that travel back to the telephony service, and the names the host prints.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/tapi/tapi_names.h"
#include "platform/tapi/tspi.h"

namespace {

// Members whose place in the fixed part a provider or the telephony service relies on.
TEST(TapiLayout, MembersSitWhereThirtyTwoBitWindowsHasThem) {
  struct Case {
    const char* member;
    std::size_t offset;
    std::size_t expected;
  };
  const Case cases[] = {
      {"VARSTRING.dwStringOffset", offsetof(VARSTRING, dwStringOffset), 20},
      {"LINEDEVCAPS.MinDialParams", offsetof(LINEDEVCAPS, MinDialParams), 156},
      {"LINEDEVCAPS.dwLineFeatures", offsetof(LINEDEVCAPS, dwLineFeatures), 236},
      {"LINEDEVCAPS.PermanentLineGuid", offsetof(LINEDEVCAPS, PermanentLineGuid), 252},
      {"LINEADDRESSCAPS.dwAddressFeatures", offsetof(LINEADDRESSCAPS, dwAddressFeatures), 176},
      {"LINEADDRESSCAPS.dwNumCallTreatments", offsetof(LINEADDRESSCAPS, dwNumCallTreatments), 184},
      {"LINEADDRESSCAPS.dwAvailableMediaModes", offsetof(LINEADDRESSCAPS, dwAvailableMediaModes),
       224},
      {"LINEDEVSTATUS.dwDevStatusFlags", offsetof(LINEDEVSTATUS, dwDevStatusFlags), 56},
      {"LINEADDRESSSTATUS.dwForwardOffset", offsetof(LINEADDRESSSTATUS, dwForwardOffset), 44},
      {"LINEFORWARD.dwDestAddressOffset", offsetof(LINEFORWARD, dwDestAddressOffset), 20},
      {"LINEFORWARDLIST.ForwardList", offsetof(LINEFORWARDLIST, ForwardList), 8},
      {"LINECALLSTATUS.tStateEntryTime", offsetof(LINECALLSTATUS, tStateEntryTime), 40},
      {"LINECALLINFO.hLine", offsetof(LINECALLINFO, hLine), 12},
      {"LINECALLINFO.DialParams", offsetof(LINECALLINFO, DialParams), 64},
      {"LINECALLINFO.dwCallerIDFlags", offsetof(LINECALLINFO, dwCallerIDFlags), 108},
      {"LINECALLINFO.dwChargingInfoSize", offsetof(LINECALLINFO, dwChargingInfoSize), 272},
      {"LINECALLINFO.dwCallTreatment", offsetof(LINECALLINFO, dwCallTreatment), 296},
      {"LINECALLPARAMS.DialParams", offsetof(LINECALLPARAMS, DialParams), 32},
      {"LINECALLPARAMS.dwTargetAddressOffset", offsetof(LINECALLPARAMS, dwTargetAddressOffset),
       120},
      {"LINECALLPARAMS.dwCallingPartyIDOffset", offsetof(LINECALLPARAMS, dwCallingPartyIDOffset),
       172},
      {"PHONECAPS.PermanentPhoneGuid", offsetof(PHONECAPS, PermanentPhoneGuid), 180},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.offset) << c.member;
}

TEST(TapiValues, ErrorsAreTheNegativeCodesOfTheReference) {
  struct Case {
    LONG value;
    DWORD expected;
  };
  const Case cases[] = {
      {LINEERR_CONFERENCEFULL, 0x80000007},     {LINEERR_INCOMPATIBLEAPIVERSION, 0x8000000C},
      {LINEERR_INVALCALLHANDLE, 0x80000018},    {LINEERR_INVALLINEHANDLE, 0x8000002B},
      {LINEERR_INVALPARAM, 0x80000032},         {LINEERR_NOMEM, 0x80000044},
      {LINEERR_OPERATIONFAILED, 0x80000048},    {LINEERR_OPERATIONUNAVAIL, 0x80000049},
      {LINEERR_RESOURCEUNAVAIL, 0x8000004B},    {LINEERR_REQUESTOVERRUN, 0x8000004C},
      {LINEERR_NOMULTIPLEINSTANCE, 0x80000056}, {PHONEERR_OPERATIONFAILED, 0x9000001C},
      {PHONEERR_RESOURCEUNAVAIL, 0x9000001F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, static_cast<DWORD>(c.value));
    EXPECT_LT(c.value, 0) << std::hex << c.expected;  // a TSPI result below 0 is an error
  }
}

TEST(TapiValues, FeatureMasksAddUpAsTheProviderReportsThem) {
  EXPECT_EQ(0x1CCu, LINEFEATURE_FORWARD | LINEFEATURE_MAKECALL | LINEFEATURE_SETDEVSTATUS |
                        LINEFEATURE_FORWARDFWD | LINEFEATURE_FORWARDDND);
  EXPECT_EQ(0x3E07u, LINEADDRFEATURE_FORWARD | LINEADDRFEATURE_MAKECALL | LINEADDRFEATURE_PICKUP |
                         LINEADDRFEATURE_PICKUPGROUP | LINEADDRFEATURE_PICKUPDIRECT |
                         LINEADDRFEATURE_PICKUPWAITING | LINEADDRFEATURE_FORWARDFWD |
                         LINEADDRFEATURE_FORWARDDND);
  EXPECT_EQ(0xA0000000u, LINECALLFEATURE_SETCALLDATA | LINECALLFEATURE_SETTREATMENT);
  EXPECT_EQ(500u, LINE_NEWCALL);
}

TEST(TapiNames, EverySingleCallStateHasItsConstantName) {
  const std::string expected[] = {
      "IDLE",           "OFFERING",           "ACCEPTED",     "DIALTONE",
      "DIALING",        "RINGBACK",           "BUSY",         "SPECIALINFO",
      "CONNECTED",      "PROCEEDING",         "ONHOLD",       "CONFERENCED",
      "ONHOLDPENDCONF", "ONHOLDPENDTRANSFER", "DISCONNECTED", "UNKNOWN"};
  for (int bit = 0; bit < 16; ++bit) {
    const char* name = platform::tapi::LineCallStateName(1u << bit);
    ASSERT_NE(nullptr, name) << bit;
    EXPECT_EQ("LINECALLSTATE_" + expected[bit], name);
  }
}

TEST(TapiNames, NoNameForWhatIsNotOneState) {
  for (DWORD value : {0u, 0x3u, 0x10000u, 0xFFFFFFFFu, LINECALLSTATE_CONNECTED | 1u}) {
    EXPECT_EQ(nullptr, platform::tapi::LineCallStateName(value)) << std::hex << value;
  }
}

TEST(TapiNames, MessagesOfLinesPhonesAndTheProvider) {
  struct Case {
    DWORD message;
    const char* name;
  };
  const Case cases[] = {{LINE_ADDRESSSTATE, "LINE_ADDRESSSTATE"},
                        {LINE_CALLSTATE, "LINE_CALLSTATE"},
                        {LINE_LINEDEVSTATE, "LINE_LINEDEVSTATE"},
                        {PHONE_STATE, "PHONE_STATE"},
                        {LINE_CREATE, "LINE_CREATE"},
                        {PHONE_REMOVE, "PHONE_REMOVE"},
                        {LINE_NEWCALL, "LINE_NEWCALL"}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, platform::tapi::MessageName(c.message));
  EXPECT_EQ(nullptr, platform::tapi::MessageName(27));
  EXPECT_EQ(nullptr, platform::tapi::MessageName(499));
}

// A result is read by its range: the same code is a different error for a line and a phone.
TEST(TapiNames, ResultsByTheirErrorNames) {
  struct Case {
    LONG result;
    const char* name;
  };
  const Case cases[] = {{0, "0"},
                        {5, "5"},  // an asynchronous function's request ID
                        {LINEERR_NODEVICE, "LINEERR_NODEVICE"},
                        {static_cast<LONG>(0x80000012u), "LINEERR_INVALADDRESSMODE"},
                        {static_cast<LONG>(0x90000012u), "PHONEERR_INVALPARAM"},
                        {PHONEERR_RESOURCEUNAVAIL, "PHONEERR_RESOURCEUNAVAIL"},
                        {static_cast<LONG>(0x80000001u), "0x80000001"},
                        {static_cast<LONG>(0xA0000049u), "0xA0000049"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, platform::tapi::ResultName(c.result)) << std::hex << c.result;
  }
}

TEST(TapiNames, FlagsByTheirNamesAndTheRestInHex) {
  using platform::tapi::ConstantGroup;
  struct Case {
    ConstantGroup group;
    DWORD flags;
    const char* text;
  };
  const Case cases[] = {
      {ConstantGroup::kLineDevState, 0, "0"},
      {ConstantGroup::kLineDevState, LINEDEVSTATE_INSERVICE, "LINEDEVSTATE_INSERVICE"},
      {ConstantGroup::kLineDevState, LINEDEVSTATE_OPEN | LINEDEVSTATE_INSERVICE,
       "LINEDEVSTATE_INSERVICE|LINEDEVSTATE_OPEN"},
      {ConstantGroup::kLineAddressState, LINEADDRESSSTATE_FORWARD | 0x80000000u,
       "LINEADDRESSSTATE_FORWARD|0x80000000"},
      {ConstantGroup::kLineCallInfoState, 0x80000000u, "0x80000000"},
      {ConstantGroup::kPhoneState, PHONESTATE_REMOVED, "PHONESTATE_REMOVED"},
      {ConstantGroup::kLineMediaMode, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_G3FAX,
       "LINEMEDIAMODE_INTERACTIVEVOICE|LINEMEDIAMODE_G3FAX"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, platform::tapi::FlagNames(c.group, c.flags));
}

}  // namespace
