// The invoke builders: each one's message, octet for octet, as it reaches the send step; the
// invoke IDs they draw; what they hand to the trace; and the message that does not fit.
#include "TSP/Revi_3de/engine/invoke_builders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/invoke_send.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/tests/fake_link.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/runtime/asn_prim.h"
#include "platform/debug_output.h"
#include "testing/support/hex.h"

namespace revi3de {
namespace {

using CSTA3V6::AsnOcts;
using zudazad::testing::Bytes;
using zudazad::testing::Concat;
using zudazad::testing::Hex;
using zudazad::testing::ToHex;

// One message as the send step received it. The octets are copied because the sender gets only a
// pointer and a length, while the tests read them after the builder has returned.
struct Sent {
  Bytes octets;
  DWORD dwSwitchID;
  ULONG ulReqId;
};
// Global because the sender is a free function with no test object to write to. SetUp clears it,
// and tests that loop over cases clear it again for each case, so that index 0 is the message of
// the current case.
std::vector<Sent> g_sent;

// Stands in for the send path while the fixture is active and answers true for every message, so
// no test here sees a refusal by the sender.
bool Record(const BYTE* data, std::size_t length, DWORD dwSwitchID, ULONG ulReqId) {
  g_sent.push_back({Bytes(data, data + length), dwSwitchID, ulReqId});
  return true;
}

// One BER element of definite length.
Bytes Tlv(unsigned char tag, std::initializer_list<Bytes> parts) {
  // The content has to be complete before the length can be written, so nested elements are built
  // from the inside out. Tags are one octet, which is enough for the ones used here.
  Bytes content = Concat(parts);
  Bytes out{tag};
  const std::size_t n = content.size();
  // Three length forms: 5 octets of content give 05, 200 give 81 C8, and 300 give 82 01 2C. The
  // limits matter, because BER's short form ends at 127: 128 is already written 81 80.
  if (n > 0xFF) {
    out.insert(out.end(), {0x82, static_cast<unsigned char>(n >> 8)});
  } else if (n >= 0x80) {
    out.push_back(0x81);
  }
  // Common to all three forms: the whole length in the short one, the last length octet in the
  // other two, where the cast keeps just the low eight bits.
  out.push_back(static_cast<unsigned char>(n));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// BER wants the shortest two's complement form. 127 is 02 01 7F, but 128 needs a leading zero
// octet, 02 02 00 80, or it would read as -128. Two octets cover the largest invoke ID, 0x7FFF,
// and operation values such as 502 (01 F6). A message therefore grows by one octet when its invoke
// ID passes 127.
Bytes Int(std::int32_t v) {
  if (v >= -128 && v <= 127) return {0x02, 0x01, static_cast<unsigned char>(v)};
  return {0x02, 0x02, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// The values as the codec's modules tag them.
Bytes Dev(const std::string& number) { return Tlv(0x30, {Tlv(0x80, {Text(number)})}); }
// Call ID and device together sit in an inner SEQUENCE. For call 01 02 and device "100" the result
// is 6B 0F 30 0D 80 02 01 02 A1 07 30 05 80 03 31 30 30.
Bytes Both(const Bytes& call, const std::string& number) {
  return Tlv(0x6B, {Tlv(0x30, {Tlv(0x80, {call}), Tlv(0xA1, {Dev(number)})})});
}
// With one part alone the inner SEQUENCE is missing and the part follows the 6B header directly:
// device "100" gives 6B 09 A1 07 30 05 80 03 31 30 30, and call 01 02 gives 6B 04 80 02 01 02.
Bytes DeviceOnly(const std::string& number) { return Tlv(0x6B, {Tlv(0xA1, {Dev(number)})}); }
Bytes CallOnly(const Bytes& call) { return Tlv(0x6B, {Tlv(0x80, {call})}); }
// The first octet packs two arcs, 1 * 40 + 3 = 0x2B. The arc 1107 takes two octets of seven bits
// each, 8 * 128 + 83, with the top bit set on the first: 88 53.
const Bytes kPrivateOid = Hex("06 06 2B 0C 02 88 53 0F");  // {1 3 12 2 1107 15}
// One private data entry (the alternative comPrivateData) with the maker's octets.
Bytes Private(const Bytes& octets) { return Tlv(0xE1, {kPrivateOid, Tlv(0x04, {octets})}); }
// extensions: CSTACommonArguments with its privateData list.
Bytes Extensions(std::initializer_list<Bytes> entries) { return Tlv(0x7E, {Tlv(0xA1, entries)}); }
// BER accepts any non-zero octet as TRUE. The comparison is octet for octet, so the tests pin it
// to FF.
Bytes Bool(bool on) { return {0x01, 0x01, static_cast<unsigned char>(on ? 0xFF : 0x00)}; }

// The builders take call IDs, cross references and button IDs as AsnOcts, while the expected
// messages are put together from Bytes; both start from the same hex text.
AsnOcts Octs(const Bytes& b) {
  AsnOcts o;
  o.Assign(b.data(), static_cast<CSTA3V6::AsnLen>(b.size()));
  return o;
}

// The two differ in length as well as in value, so a builder that swaps them cannot pass. The
// leading zeros of the second must survive, since a call ID is a string of octets and not a number
// to be shortened.
const Bytes kCall1 = Hex("01 02"), kCall2 = Hex("00 00 00 07");
// The filter words of a line just opened.
const DWORD kOpenFilter[13] = {0, 0, 0, 0xD4, 0x1800, 0, 0, 0, 0, 0x70, 0, 0, 0};
// MonitorFilter of those words: call control 18 bits, call associated 5, media attachment 2,
// physical device feature 11 (D4 00), logical device feature 14 (00 18), maintenance 3, voice
// unit 7, vendor specific 1.
Bytes Filters(const Bytes& physical, const Bytes& logical) {
  // Each filter is a BIT STRING: tag, length, the number of unused bits in the last octet, then
  // the bits. Call control has 18 bits in 3 octets, hence 24 - 18 = 6 unused; the 11 bits of the
  // physical device feature leave 16 - 11 = 5. The tags do not run in ascending order, and the
  // comparison holds the builder to the order written here. Only two filters are parameters,
  // because the other words of kOpenFilter that reach the message are zero.
  return Concat({Hex("80 04 06 00 00 00"), Hex("86 02 03 00"), Hex("87 02 06 00"),
                 Tlv(0x88, {Hex("05"), physical}), Tlv(0x89, {Hex("02"), logical}),
                 Hex("83 02 05 00"), Hex("85 02 01 00"), Hex("84 02 07 00")});
}

// Puts Record in place of the send step for the length of a test. Sender, trace switch and invoke
// table are global, so what one test leaves behind would reach the next. The counter for invoke
// IDs is not set here, which is why the tests take the ID from the builder's return value and
// never assume a number. The leading :: in the base class is needed: revi3de has a testing
// namespace of its own, from fake_link.h, that would be found first.
class InvokeBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    // No entry in use: every ID is drawn in turn.
    ResetWholeInvokeIDtable();
    // Setting a sender returns the one it replaces. It is kept for TearDown, so that tests without
    // this fixture go through the real send path again.
    previous_ = SetCstaInvokeSender(&Record);
    // Off for the many sends of the larger tests; the tests that look at trace output switch it on
    // themselves.
    SetTraceSwitch(false);
  }
  void TearDown() override {
    SetCstaInvokeSender(previous_);
    SetTraceSwitch(true);
  }
  CstaInvokeSender previous_ = nullptr;
};

// One call of a builder and the argument it must produce. The argument is held without the invoke
// header, because the invoke ID in that header is known only after the call. The function takes
// the switch ID and returns the ID drawn.
struct BuilderCase {
  const char* name;
  std::int32_t operation;
  std::function<DWORD(DWORD dwSwitchID)> send;
  Bytes argument;
};

// Builders whose output depends on a flag or an optional text appear several times, once for each
// form, so operation values repeat in the table.
std::vector<BuilderCase> EveryBuilder() {
  // Static, because the lambdas below outlive this function inside the returned vector. Statics
  // are used without a capture; a reference captured to an ordinary local would dangle by the time
  // the test calls the lambda.
  static const AsnOcts call1 = Octs(kCall1), call2 = Octs(kCall2);
  static const AsnOcts xref = Octs(Hex("00 00 00 2A")), button = Octs(Hex("05"));
  static const AsnOcts lamp = Octs(Hex("11")), apparatus = Octs(Hex("02"));
  // The zero in the middle is deliberate: a builder that treated the text as a C string would send
  // two octets and not four.
  static const BYTE display[] = {'H', 'i', 0x00, 'x'};
  const Bytes noCall;
  // The order of fields in the message is not always that of the parameters: the directed pickup
  // names the connection at "205" first and the picking device "100" after it, and Play_message
  // puts the message before the connection. A flag of 0 and an empty extra device add no
  // extensions element at all; when both are given, the flag's entry (B5) comes before the
  // device's (D3). The time of Escape_MAINT is written low octet first, 0x0258 as 58 02, unlike
  // the BER integers around it.
  return {
      {"AlternateCall", 1,
       [](DWORD s) { return C3_Send_CSTA_AlternateCall("100", &call1, "101", &call2, s); },
       Tlv(0x30, {Both(kCall1, "100"), Both(kCall2, "101")})},
      {"Answer_call", 2, [](DWORD s) { return C3_Send_CSTA_Answer_call("100", &call1, s); },
       Tlv(0x30, {Both(kCall1, "100")})},
      {"Clear_connection", 5,
       [](DWORD s) { return C3_Send_CSTA_Clear_connection("100", &call1, s); },
       Tlv(0x30, {Both(kCall1, "100")})},
      {"Conference_call", 6,
       [](DWORD s) { return C3_Send_CSTA_Conference_call("100", &call1, "100", &call2, s); },
       Tlv(0x30, {Both(kCall1, "100"), Both(kCall2, "100")})},
      // existingCall is tagged [0] in place of the connection's own tag; the consulted device
      // is an empty dialling number.
      {"Consultation_call", 7,
       [](DWORD s) { return C3_Send_CSTA_Consultation_call("100", &call1, s); },
       Tlv(0x30, {Tlv(0xA0, {Tlv(0x30, {Tlv(0x80, {kCall1}), Tlv(0xA1, {Dev("100")})})}),
                  Tlv(0xA1, {Hex("30 02 80 00")})})},
      {"directedPickupCall", 220,
       [](DWORD s) { return C3_Send_CSTA_directedPickupCall("100", &call1, "205", s); },
       Tlv(0x30, {Both(kCall1, "205"), Dev("100")})},
      {"groupPickupCall", 221, [](DWORD s) { return C3_Send_CSTA_groupPickupCall("777", s); },
       Tlv(0x30, {Dev("777")})},
      {"Hold_call", 9, [](DWORD s) { return C3_Send_CSTA_Hold_call("100", &call1, s); },
       Tlv(0x30, {Both(kCall1, "100")})},
      {"Make_call", 10, [](DWORD s) { return C3_Send_CSTA_Make_call("100", "0891234", s); },
       Tlv(0x30, {Dev("100"), Dev("0891234")})},
      {"Reconnect_call", 13, [](DWORD s) { return C3_Send_CSTA_Reconnect_call("100", &call1, s); },
       Tlv(0x30, {Both(kCall1, "100"), DeviceOnly("100")})},
      {"Retrieve_call", 14, [](DWORD s) { return C3_Send_CSTA_Retrieve_call("100", &call1, s); },
       Tlv(0x30, {Both(kCall1, "100")})},
      {"Transfer_call", 16,
       [](DWORD s) { return C3_Send_CSTA_Transfer_call("100", &call1, "100", &call2, s); },
       Tlv(0x30, {Both(kCall1, "100"), Both(kCall2, "100")})},
      {"Single_step_transfer flag 0", 50,
       [](DWORD s) { return C3_Send_CSTA_Single_step_transfer("100", &call1, "300", s, 0); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300")})},
      {"Single_step_transfer flag 2", 50,
       [](DWORD s) { return C3_Send_CSTA_Single_step_transfer("100", &call1, "300", s, 2); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300"), Extensions({Private(Hex("B5 01 02"))})})},
      {"deflectCall plain", 218,
       [](DWORD s) { return C3_Send_CSTA_deflectCall("100", &call1, "300", s, "", 0); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300")})},
      {"deflectCall flag and extra device", 218,
       [](DWORD s) { return C3_Send_CSTA_deflectCall("100", &call1, "300", s, "200", 1); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300"),
                  Extensions({Private(Hex("B5 01 01")), Private(Hex("D3 03 32 30 30"))})})},
      {"deflectCall extra device only", 218,
       [](DWORD s) { return C3_Send_CSTA_deflectCall("100", &call1, "300", s, "9", 0); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300"), Extensions({Private(Hex("D3 01 39"))})})},
      {"deflectCall flag only", 218,
       [](DWORD s) { return C3_Send_CSTA_deflectCall("100", &call1, "300", s, "", 4); },
       Tlv(0x30, {Both(kCall1, "100"), Dev("300"), Extensions({Private(Hex("B5 01 04"))})})},
      {"generateDigits", 232,
       [](DWORD s) { return C3_Send_CSTA_generateDigits("100", &call1, "12*#", s); },
       Tlv(0x30, {Both(kCall1, "100"), Tlv(0x16, {Text("12*#")})})},
      {"Monitor_start", 71,
       [](DWORD s) { return C3_Send_CSTA_Monitor_start("100", kOpenFilter, s); },
       Tlv(0x30, {Dev("100"), Tlv(0xA0, {Filters(Hex("D4 00"), Hex("00 18"))})})},
      {"change_MonitorFilter", 72,
       [](DWORD s) { return C3_Send_CSTA_change_MonitorFilter(xref, kOpenFilter, s); },
       Tlv(0x30, {Hex("55 04 00 00 00 2A"), Tlv(0x30, {Filters(Hex("D4 00"), Hex("00 18"))})})},
      {"Monitor_stop", 73, [](DWORD s) { return C3_Send_CSTA_Monitor_stop(xref, s); },
       Tlv(0x30, {Hex("55 04 00 00 00 2A")})},
      {"Snapshot_device", 74, [](DWORD s) { return C3_Send_CSTA_Snapshot_device("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"Escape_MAINT", 51, [](DWORD s) { return C3_Send_CSTA_Escape_MAINT(0x001E, s); },
       Tlv(0x30, {Private(Hex("1A 04 06 C4 22 04 03 00 23 04 1E 00"))})},
      {"Escape_MAINT two-octet time", 51,
       [](DWORD s) { return C3_Send_CSTA_Escape_MAINT(0x0258, s); },
       Tlv(0x30, {Private(Hex("1A 04 06 C4 22 04 03 00 23 04 58 02"))})},
      {"getLogicalDeviceInformation", 201,
       [](DWORD s) { return C3_Send_CSTA_getLogicalDeviceInformation("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getPhysicalDeviceInformation", 202,
       [](DWORD s) { return C3_Send_CSTA_getPhysicalDeviceInformation("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getSwitchingFunctionCapabilities", 203,
       [](DWORD s) { return C3_Send_CSTA_getSwitchingFunctionCapabilities(s); }, Hex("05 00")},
      {"Play_message text", 502,
       [](DWORD s) { return C3_Send_CSTA_Play_message("100", &call1, "12", s); },
       Tlv(0x30, {Hex("04 02 31 32"), Both(kCall1, "100")})},
      {"Play_message none", 502,
       [](DWORD s) { return C3_Send_CSTA_Play_message("100", &call1, nullptr, s); },
       Tlv(0x30, {Hex("04 01 00"), Both(kCall1, "100")})},
      {"Button_press", 260, [](DWORD s) { return C3_Send_CSTA_Button_press("100", button, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 05")})},
      {"getButtonInformation_allButtons", 262,
       [](DWORD s) { return C3_Send_CSTA_getButtonInformation_allButtons("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getButtonInformation_singleButton", 262,
       [](DWORD s) { return C3_Send_CSTA_getButtonInformation_singleButton("100", button, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 05"), Extensions({Private(Hex("C9 01 01"))})})},
      {"getHookswitchStatus", 264,
       [](DWORD s) { return C3_Send_CSTA_getHookswitchStatus("100", s); }, Tlv(0x30, {Dev("100")})},
      {"getMessageWaitingIndicator", 267,
       [](DWORD s) { return C3_Send_CSTA_getMessageWaitingIndicator("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getMicrophoneMute", 269, [](DWORD s) { return C3_Send_CSTA_getMicrophoneMute("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getSpeakerMute", 271, [](DWORD s) { return C3_Send_CSTA_getSpeakerMute("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getSpeakerVolume", 272, [](DWORD s) { return C3_Send_CSTA_getSpeakerVolume("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getDoNotDisturb", 308, [](DWORD s) { return C3_Send_CSTA_getDoNotDisturb("100", s); },
       Tlv(0x30, {Dev("100")})},
      {"getForwarding", 309, [](DWORD s) { return C3_Send_CSTA_getForwarding("100", s); },
       Tlv(0x30, {Dev("100")})},
      // Exactly the octets given, the zero among them, without a terminator.
      {"setDisplay", 274,
       [](DWORD s) { return C3_Send_CSTA_setDisplay("100", display, sizeof display, s); },
       Tlv(0x30, {Dev("100"), Hex("16 04 48 69 00 78")})},
      {"setLampMode", 276, [](DWORD s) { return C3_Send_CSTA_setLampMode("100", lamp, 4, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 11"), Int(4)})},
      {"setMessageWaitingIndicator 2", 277,
       [](DWORD s) { return C3_Send_CSTA_setMessageWaitingIndicator("100", 2, s); },
       Tlv(0x30, {Dev("100"), Bool(true)})},
      {"setMessageWaitingIndicator 0", 277,
       [](DWORD s) { return C3_Send_CSTA_setMessageWaitingIndicator("100", 0, s); },
       Tlv(0x30, {Dev("100"), Bool(false)})},
      {"setMicrophoneMute", 279,
       [](DWORD s) { return C3_Send_CSTA_setMicrophoneMute("100", TRUE, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 01"), Bool(true)})},
      {"setSpeakerMute", 281, [](DWORD s) { return C3_Send_CSTA_setSpeakerMute("100", FALSE, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 01"), Bool(false)})},
      {"setSpeakerVolume", 282,
       [](DWORD s) { return C3_Send_CSTA_setSpeakerVolume("100", apparatus, 100, s); },
       Tlv(0x30, {Dev("100"), Hex("04 01 02"), Int(100)})},
      {"setDoNotDisturb 2", 316, [](DWORD s) { return C3_Send_CSTA_setDoNotDisturb("100", 2, s); },
       Tlv(0x30, {Dev("100"), Bool(true)})},
      {"setForwarding with destination", 317,
       [](DWORD s) { return C3_Send_CSTA_setForwarding("100", "555", 1, TRUE, s); },
       Tlv(0x30, {Dev("100"), Hex("0A 01 01"), Bool(true), Dev("555")})},
      {"setForwarding without destination", 317,
       [](DWORD s) { return C3_Send_CSTA_setForwarding("100", nullptr, 11, FALSE, s); },
       Tlv(0x30, {Dev("100"), Hex("0A 01 0B"), Bool(false)})},
  };
}

TEST_F(InvokeBuilders, EachSendsItsInvokeOctetForOctet) {
  for (const BuilderCase& c : EveryBuilder()) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    // Switch 5 has no meaning of its own; being non-zero, it shows that the switch ID is really
    // passed on.
    const DWORD id = c.send(5);
    // 0 is never a valid invoke ID, and 0x7FFF is the last index of the invoke table.
    ASSERT_GE(id, 1u);
    ASSERT_LE(id, 0x7FFFu);
    // Has to be an ASSERT: the lines below read element 0, which does not exist if nothing was
    // sent.
    ASSERT_EQ(g_sent.size(), 1u);
    // Built only now, since the ID drawn by the call is part of the message. A1 is the invoke's
    // outer tag, followed by invoke ID, operation value and argument.
    const Bytes expected =
        Tlv(0xA1, {Int(static_cast<std::int32_t>(id)), Int(c.operation), c.argument});
    EXPECT_EQ(ToHex(g_sent[0].octets), ToHex(expected));
    EXPECT_EQ(g_sent[0].dwSwitchID, 5u);
    // The request ID given to the send step and the invoke ID inside the message must be the same
    // number.
    EXPECT_EQ(g_sent[0].ulReqId, id);
  }
}

// Answer_call serves as the probe because its argument holds nothing but the connection. What
// counts is whether a pointer is null, not whether its content is empty: an empty call ID still
// gives 80 00 and the form with both parts, and an empty device text still gives 30 02 80 00.
TEST_F(InvokeBuilders, ConnectionTakesTheFormOfWhatIsGiven) {
  const AsnOcts empty, call = Octs(kCall2);
  struct Case {
    const char* name;
    const AsnOcts* callID;
    const char* device;
    Bytes connection;
  };
  const Case cases[] = {
      {"both", &call, "100", Both(kCall2, "100")},
      // A call ID of length 0 counts as present.
      {"empty call ID and text", &empty, "100", Both({}, "100")},
      {"call ID only", &call, nullptr, CallOnly(kCall2)},
      {"text only", nullptr, "100", DeviceOnly("100")},
      {"empty text only", nullptr, "", DeviceOnly("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    const DWORD id = C3_Send_CSTA_Answer_call(c.device, c.callID, 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(
        ToHex(g_sent[0].octets),
        ToHex(Tlv(0xA1, {Int(static_cast<std::int32_t>(id)), Int(2), Tlv(0x30, {c.connection})})));
  }
}

TEST_F(InvokeBuilders, MonitorFilterTakesTheLeadingOctetsOfEachWord) {
  struct Case {
    const char* name;
    // Only eight words are supplied, where kOpenFilter has 13. The builder must not read beyond
    // the eighth; the 0x70 at index 9 of kOpenFilter leaves no mark in the expected messages
    // either.
    DWORD words[8];
    Bytes filters;
  };
  // In the second case the 18 bits of 0x00C0FFEE take (18 + 7) / 8 = 3 octets, EE FF C0, and the
  // 11 bits of 0xE0FF take two, FF E0. The values leave the unused low bits of each last octet
  // clear, so the expected octets hold whether or not a builder masks them.
  const Case cases[] = {
      // All zero: still all eight filters, each with all bits clear.
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0}, Filters(Hex("00 00"), Hex("00 00"))},
      // Each filter takes (n + 7) / 8 octets of its word, least significant byte first.
      {"every filter",
       {0x00C0FFEE, 0x80, 0xC0, 0xE0FF, 0x0CFF, 0xE0, 0xFE, 0x80},
       Concat({Hex("80 04 06 EE FF C0"), Hex("86 02 03 80"), Hex("87 02 06 C0"),
               Hex("88 03 05 FF E0"), Hex("89 03 02 FF 0C"), Hex("83 02 05 E0"), Hex("85 02 01 FE"),
               Hex("84 02 07 80")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    const DWORD id = C3_Send_CSTA_Monitor_start("7", c.words, 1);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(ToHex(g_sent[0].octets),
              ToHex(Tlv(0xA1, {Int(static_cast<std::int32_t>(id)), Int(71),
                               Tlv(0x30, {Dev("7"), Tlv(0xA0, {c.filters})})})));
  }
}

// Relies on the table emptied in SetUp: an entry in use would be skipped, and the next ID would
// then not be the previous one plus 1.
TEST_F(InvokeBuilders, ConsecutiveCallsDrawConsecutiveIDsThatWrapToOne) {
  DWORD previous = C3_Send_CSTA_getForwarding("100", 0);
  // Far enough to pass 0x7FFF once, whatever the counter stood at.
  for (int i = 0; i < 0x8001; ++i) {
    const DWORD id = C3_Send_CSTA_getForwarding("100", 0);
    // 0x7FFF is followed by 1, since 0 is left out. The loop runs 0x8001 times and a full round
    // has 0x7FFF IDs, so the wrap is met from any starting point.
    ASSERT_EQ(id, previous == 0x7FFF ? 1u : previous + 1) << "after " << previous;
    previous = id;
  }
  // The first call plus the 0x8001 of the loop; no send was lost on the way round.
  EXPECT_EQ(g_sent.size(), 0x8002u);
}

TEST_F(InvokeBuilders, TheMessageGoesToTheTraceAsSent) {
  SetTraceSwitch(true);
  // The capture must exist before the builder runs, as the trace is written during the call.
  platform::DebugOutputCapture debug;
  C3_Send_CSTA_Make_call("100", "0891234", 0);
  const std::string text = debug.Joined();
  // The direction mark shows that the message was traced as an outgoing one, and the dialled
  // number that its content is readable in the text.
  EXPECT_NE(text.find("PBX <- PC"), std::string::npos);
  EXPECT_NE(text.find("0891234"), std::string::npos);
}

TEST_F(InvokeBuilders, AMessageTooLongForItsBufferIsTracedAndNotSent) {
  SetTraceSwitch(true);
  // Both are checked at the end to be above 0, so the test cannot pass with a range of digits that
  // misses the limit on one side.
  int sent = 0, refused = 0;
  // Around the limit: a message of up to 256 octets leaves whole, a longer one not at all.
  for (std::size_t digits = 220; digits <= 245; ++digits) {
    const std::string number(digits, '9');
    g_sent.clear();
    platform::DebugOutputCapture debug;
    const DWORD id = C3_Send_CSTA_Make_call("100", number.c_str(), 3);
    // The full encoding is worked out even when it will not be sent: its size decides which
    // outcome to expect, since the digits at the limit depend on the ID just drawn.
    const Bytes whole = Tlv(
        0xA1, {Int(static_cast<std::int32_t>(id)), Int(10), Tlv(0x30, {Dev("100"), Dev(number)})});
    SCOPED_TRACE(whole.size());
    if (whole.size() <= 256) {
      ++sent;
      ASSERT_EQ(g_sent.size(), 1u);
      EXPECT_EQ(ToHex(g_sent[0].octets), ToHex(whole));
    } else {
      ++refused;
      EXPECT_TRUE(g_sent.empty());
      // The builder returns the ID it drew even when the message is refused, and the trace line
      // names that ID together with the builder.
      EXPECT_NE(debug.Joined().find("Revi_3de: ERROR, C3_Send_CSTA_Make_call, invoke ID " +
                                    std::to_string(id) + " not sent"),
                std::string::npos);
    }
  }
  EXPECT_GT(sent, 0);
  EXPECT_GT(refused, 0);
}

// A failure while the argument is filled (an allocation that fails) leaves the builder with its
// exception; the message built so far is destroyed (the leak check sees it) and nothing is sent.
TEST_F(InvokeBuilders, AFailureWhileFillingSendsNothing) {
  // A type of its own, so that no other exception can satisfy the check.
  struct OutOfMemory {};
  EXPECT_THROW(SendInvoke<CSTA3V6::MakeCallArgument>("test", 10, 0,
                                                     [](CSTA3V6::MakeCallArgument& a) {
                                                       // A device is put into the argument before the
                                                       // throw, so that there is already something
                                                       // allocated for the unwinding to destroy.
                                                       a.callingDevice = C3_new_DeviceID("100");
                                                       throw OutOfMemory{};
                                                     }),
               OutOfMemory);
  EXPECT_TRUE(g_sent.empty());
}

// Without a recorder in its place, the send step is the engine's send path: the invoke reaches
// the link of its switch under its invoke ID, and a switch without link takes nothing.
TEST(InvokeBuildersSendPath, AnInvokeReachesTheLinkOfItsSwitch) {
  // A plain TEST, without the fixture: Record is not installed. It therefore has to handle the
  // trace switch itself, off here and on again at the end.
  SetTraceSwitch(false);
  // Registers itself as the source of links on construction and withdraws on destruction. Only
  // index 4 gets a link, so every other switch answers null.
  testing::FakeSwitches switches;
  testing::FakeLink link;
  switches.links[4] = &link;
  const DWORD id = C3_Send_CSTA_Snapshot_device("100", 4);
  ASSERT_EQ(link.sent.size(), 1u);
  // The link gets the invoke ID as its request ID, the same number that stands in the message
  // checked below.
  EXPECT_EQ(link.sent[0].reqId, id);
  EXPECT_EQ(
      ToHex(link.sent[0].data),
      ToHex(Tlv(0xA1, {Int(static_cast<std::int32_t>(id)), Int(74), Tlv(0x30, {Dev("100")})})));
  // Another switch: not this link; the builder still returns its invoke ID.
  const DWORD next = C3_Send_CSTA_Snapshot_device("100", 5);
  // Switch 5 has no link, so the count of the first link stays at 1, yet an ID was drawn and
  // returned. The return value alone does not tell a caller that anything was sent.
  EXPECT_NE(next, id);
  EXPECT_EQ(link.sent.size(), 1u);
  SetTraceSwitch(true);
}

}  // namespace
}  // namespace revi3de
