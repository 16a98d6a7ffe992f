// MR, CPSTREQ and SysTRACE payloads.
#include <gtest/gtest.h>

#include "csta/private/cpstreq.h"
#include "csta/private/mr.h"
#include "csta/private/systrace.h"
#include "csta/private/tests/priv_test_util.h"

namespace CSTA3V6 {
namespace {

using test::Bytes;
using test::PrintText;

static_assert(MrElementKinds[0xC6] == MrNumber);
static_assert(MrElementKinds[0x50] == MrNoLayout);

template <class T>
PrivBytes Encoded(const T& v) {
  PrivBytes out;
  const std::size_t n = v.Encode(out);
  EXPECT_EQ(n, out.size());
  return out;
}

// MR ------------------------------------------------------------------------------------------

TEST(Mr, CallRecordDecodesPrintsAndReencodes) {
  const PrivBytes wire = Bytes({0x21, 0x06, 0x00, 0x00, 0x06, 0x00,  //
                                0xBA, 0x04, 0x0A, 0x00,              //
                                0xB9, 0x08, 0x00, 0x00, 0x0C, 0x1E, 0x2D, 0x00});
  MR m;
  m.Decode(wire.data(), wire.size());
  EXPECT_EQ(m.messageType, 6);
  ASSERT_EQ(m.elements.Count(), 2);
  EXPECT_EQ(int(m.elements.At(0)->value), 10);
  EXPECT_EQ(PrintText(m),
            "{ -- MR --\n"
            "  MessageType = 6 (Data),\n"
            "  Elements\n"
            "  { -- SEQUENCE OF --\n"
            "    Hours = 10, \n"
            "    Call Start Time = 12:30:45\n"
            "  }\n"
            "}");
  EXPECT_EQ(Encoded(m), wire);
}

struct MrElementCase {
  const char* what;
  PrivBytes wire;
  std::string print;
  PrivBytes reencoded;
};

TEST(Mr, ElementLayouts) {
  const MrElementCase cases[] = {
      {"text", Bytes({0x79, 0x06, 0x02, 0x35, 0x36, 0x00}),
       "Calling Party Number = \"56\" '35 36'H", Bytes({0x79, 0x06, 0x02, 0x35, 0x36, 0x00})},
      {"32-bit little-endian", Bytes({0xC6, 0x08, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00}),
       "Charge Units = 10000", Bytes({0xC6, 0x08, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00})},
      {"32-bit top byte", Bytes({0xC6, 0x08, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00}),
       "Charge Units = -2147483647", Bytes({0xC6, 0x08, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00})},
      {"date", Bytes({0xB8, 0x08, 0x00, 0x00, 0x1F, 0x0C, 0x18, 0x00}),
       "Call Start Date = 31.12.24", Bytes({0xB8, 0x08, 0x00, 0x00, 0x1F, 0x0C, 0x18, 0x00})},
      {"cause", Bytes({0xD0, 0x04, 0x02, 0x00}), "Cause = 2 (MR Type Not Configured)",
       Bytes({0xD0, 0x04, 0x02, 0x00})},
      {"unknown code", Bytes({0x50, 0x03, 0x09}), "???", Bytes({})},
  };
  for (const MrElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    MR_Element e;
    EXPECT_EQ(e.Decode(c.wire.data(), c.wire.size()), c.wire.size());
    EXPECT_EQ(PrintText(e), c.print);
    EXPECT_EQ(Encoded(e), c.reencoded);
  }
}

TEST(Mr, DecodingStopsWithoutReadingPastThePayload) {
  const struct {
    const char* what;
    PrivBytes payload;
    int elements;
  } cases[] = {
      {"count byte 0 ends after its element", Bytes({0x50, 0x00, 0xBA, 0x04, 0x01, 0x00}), 1},
      {"count byte 0 right after the header ends after its element",
       Bytes({0x21, 0x06, 0x00, 0x00, 0x06, 0x00, 0xBA, 0x00, 0x01, 0x00}), 1},
      {"size runs past", Bytes({0xBA, 0x04, 0x01, 0x00, 0xBB, 0x09, 0x01, 0x00}), 1},
      {"text runs past", Bytes({0x79, 0x06, 0x07, 0x35, 0x36, 0x00}), 0},
      {"time runs past", Bytes({0xB9, 0x08, 0x00, 0x00, 0x0C, 0x1E}), 0},
      {"number runs past", Bytes({0xC6, 0x08, 0x00, 0x10, 0x27}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MR m;
    m.Decode(c.payload.data(), c.payload.size());
    EXPECT_EQ(m.elements.Count(), c.elements);
  }
}

// CPSTREQ -------------------------------------------------------------------------------------

TEST(Cpstreq, DeviceWithForwardingDestination) {
  const PrivBytes wire = Bytes({0xF3, 0xD3, 0x02, 0x31, 0x32, 0xE2, 0xDA, 0x02, 0x33, 0x34});
  CPSTREQ c;
  c.Decode(wire.data(), wire.size());
  EXPECT_EQ(std::string(c.device.Text()), "12");
  ASSERT_TRUE(c.forwardingDestination);
  EXPECT_EQ(std::string(c.forwardingDestination->Text()), "34");
  EXPECT_EQ(c.forwardingDestination->redirectionType, 218);
  EXPECT_FALSE(c.state);
  EXPECT_FALSE(c.redirectionReason);
  EXPECT_EQ(PrintText(c),
            "{ -- CPSTREQ --\n"
            "  Device = \"12\" '31 32'H,\n"
            "  ForwardingDestination = \"34\" '33 34'H,\n"
            "  RedirectionType = 218 (InternalDevice)\n"
            "}");
  EXPECT_EQ(Encoded(c), wire);
}

TEST(Cpstreq, StateWithActiveFeatures) {
  const PrivBytes wire = Bytes({0xF3, 0xD3, 0x01, 0x35, 0xF1, 0x06, 0x12, 0x00, 0x05, 0xFF});
  CPSTREQ c;
  c.Decode(wire.data(), wire.size());
  ASSERT_TRUE(c.state);
  EXPECT_EQ(c.state->actFeat, 0x12);
  EXPECT_EQ(PrintText(c),
            "{ -- CPSTREQ --\n"
            "  Device = \"5\" '35'H,\n"
            "  ActFeat = 18\n"
            "  {\n"
            "    Call Forwarding Active,\n"
            "    Unavailable Active\n"
            "  },\n"
            "  CPState = 5 (TalkingInternal),\n"
            "  Cid = 255 (Call Processing Not Active)\n"
            "}");
  EXPECT_EQ(Encoded(c), wire);
}

// The encoder writes the state before the forwarding destination; the decoder reads both back.
TEST(Cpstreq, StateAndForwardingDestinationDecodeAsTheyAreEncoded) {
  CPSTREQ c;
  c.device.Set("12");
  c.state = CpstreqState{0x02, 5, 1};
  CpstreqForwarding f;
  f.Set("34");
  f.redirectionType = 218;
  c.forwardingDestination = std::move(f);
  const PrivBytes wire = Encoded(c);
  EXPECT_EQ(wire, Bytes({0xF3, 0xD3, 0x02, 0x31, 0x32, 0xF1, 0x06, 0x02, 0x00, 0x05, 0x01, 0xE2,
                         0xDA, 0x02, 0x33, 0x34}));
  CPSTREQ back;
  back.Decode(wire.data(), wire.size());
  ASSERT_TRUE(back.state);
  EXPECT_EQ(back.state->actFeat, 0x02);
  ASSERT_TRUE(back.forwardingDestination);
  EXPECT_EQ(std::string(back.forwardingDestination->Text()), "34");
  EXPECT_EQ(back.forwardingDestination->redirectionType, 218);
  EXPECT_EQ(Encoded(back), wire);
}

TEST(Cpstreq, ActiveFeaturesAreSixteenBitsLittleEndian) {
  const PrivBytes wire = Bytes({0xF1, 0x06, 0x00, 0x01, 0x00, 0x00});
  CPSTREQ c;
  c.Decode(wire.data(), wire.size());
  ASSERT_TRUE(c.state);
  EXPECT_EQ(c.state->actFeat, 256);
  // Only the low byte names features.
  EXPECT_NE(PrintText(c).find("ActFeat = 256\n  {\n  },"), std::string::npos) << PrintText(c);
}

TEST(Cpstreq, EncodesDeviceAndRedirectionReason) {
  CPSTREQ c;
  c.device.Set("201");
  c.redirectionReason = 15;
  EXPECT_EQ(Encoded(c), Bytes({0xF3, 0xD3, 0x03, '2', '0', '1', 0xED, 0x04, 0x0F, 0x00}));
  EXPECT_NE(PrintText(c).find("RedirectionReason = 15 (CallForwardingAllCalls)"),
            std::string::npos);
}

TEST(Cpstreq, LaterItemsReplaceEarlierOnesAndTruncatedItemsStop) {
  const PrivBytes repeated =
      Bytes({0xF3, 0xD3, 0x01, 0x35, 0xED, 0x04, 0x00, 0x00, 0xED, 0x04, 0x0F, 0x00});
  CPSTREQ c;
  c.Decode(repeated.data(), repeated.size());
  ASSERT_TRUE(c.redirectionReason);
  EXPECT_EQ(*c.redirectionReason, 15);

  const struct {
    const char* what;
    PrivBytes wire;
    bool device;
    bool forwarding;
  } cases[] = {
      {"device runs past", Bytes({0xF3, 0xD3, 0x05, 0x31}), false, false},
      {"forwarding runs past", Bytes({0xF3, 0xD3, 0x01, 0x31, 0xE2, 0xDA, 0x04, 0x33}), true,
       false},
      {"forwarding without its count", Bytes({0xF3, 0xD3, 0x01, 0x31, 0xE2, 0xDA}), true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CPSTREQ t;
    t.Decode(k.wire.data(), k.wire.size());
    EXPECT_EQ(t.device.length != 0, k.device);
    EXPECT_EQ(bool(t.forwardingDestination), k.forwarding);
  }
}

// SysTRACE ------------------------------------------------------------------------------------

TEST(SysTrace, QueueStatusGet) {
  const PrivBytes wire = Bytes({0x1A, 0x04, 0xF0, 0xA4});
  SysTRACE s;
  s.Decode(wire.data(), wire.size());
  EXPECT_EQ(s.action, 164);
  EXPECT_EQ(PrintText(s), " {  -- QUEUE -- \n  164  Queue Status Get  \n}");
  EXPECT_EQ(PrintText(s, true), "{ <REM> -- QUEUE -- </REM>\n  164  Queue Status Get  \n}");
}

TEST(SysTrace, GroupsAndTitles) {
  const struct {
    PrivBytes wire;
    int action;
    const char* print;
  } cases[] = {
      {Bytes({0x1A, 0x04, 0xF0, 0xA2, 0x00}), 162, " {  -- TRACER -- \n  162 Tracer Start\n}"},
      {Bytes({0x1A, 0x04, 0xF0, 0xA2, 0x1A, 0x04, 0xF0, 0xA3}), 163,
       " {  -- TRACER -- \n  163 Tracer Stop \n}"},
      {Bytes({0x1A, 0x04, 0xF0, 0xA5, 0x1A, 0x04, 0xF0}), 165,
       " {  -- QUEUE -- \n  165 Queue Status ReSet  \n}"},
      {Bytes({0x1A, 0x04, 0xF0}), 0, " {  -- TRACER -- \n  0\n}"},
  };
  for (const auto& c : cases) {
    SysTRACE s;
    s.Decode(c.wire.data(), c.wire.size());
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(PrintText(s), c.print);
  }
}

TEST(SysTrace, EncodesAGroupThatDecodesBackToItsAction) {
  SysTRACE s;
  s.action = 165;
  const PrivBytes out = Encoded(s);
  EXPECT_EQ(out, Bytes({0x1A, 0x04, 0xF0, 0xA5}));
  SysTRACE back;
  back.Decode(out.data(), out.size());
  EXPECT_EQ(back.action, 165);
}

}  // namespace
}  // namespace CSTA3V6
