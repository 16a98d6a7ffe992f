// The simulator's call road: every request of the call services gets the result of its
// operation under its invoke ID, makeCall one with a new call at the calling device, and a
// simulator with the road as responder answers over the line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/operation_table.h"
#include "csta/msg/tests/call_service_vectors.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace pbxsim {
namespace {

using CSTA3V6::CSTAMsg;

Bytes Hex(const char* text) { return *ParseHex(text); }

const Bytes kMakeCall = Hex("a11a02010102010a3012300580033130303006800432303031830100");

// The result of an answer: its invoke ID, operation value and result, as decoded.
struct Decoded {
  CSTAMsg msg;
  const CSTA3V6::RORSapdu* result = nullptr;
};

bool DecodeResult(const Bytes& octets, Decoded* out) {
  if (!CSTAMsg::Decode(out->msg, octets.data(), octets.size())) return false;
  if (out->msg.choiceId != CSTAMsg::rOSECid || !out->msg.value) return false;
  const auto& rose = static_cast<const CSTA3V6::ROSEapdus&>(*out->msg.value);
  if (rose.choiceId != CSTA3V6::ROSEapdus::rors_apduCid || !rose.value) return false;
  out->result = static_cast<const CSTA3V6::RORSapdu*>(rose.value);
  return out->result->rORSapduSeq != nullptr;
}

std::string PrintOf(const CSTAMsg& msg) {
  std::ostringstream out;
  msg.PrintText(out, false, 2);
  return out.str();
}

TEST(CallRoad, AnswersEveryRequestWithTheResultOfItsOperation) {
  CallRoad road;
  for (const auto& v : CSTA3V6::testing::kVectors) {
    if (v.kind != CSTA3V6::testing::kInvoke) continue;
    SCOPED_TRACE(v.value);
    const std::vector<Bytes> answer = road.Answer(Hex(v.hex));
    ASSERT_EQ(answer.size(), 1u);
    Decoded d;
    ASSERT_TRUE(DecodeResult(answer[0], &d)) << ToHex(answer[0]);
    EXPECT_EQ(static_cast<int>(d.result->invokeID), 1);
    EXPECT_EQ(static_cast<int>(d.result->rORSapduSeq->operation_value), v.value);
    const CSTA3V6::AsnType* result = d.result->rORSapduSeq->result;
    ASSERT_NE(result, nullptr);
    const CSTA3V6::OpenTypeOps* ops = CSTA3V6::ResultOps(v.value);
    ASSERT_NE(ops, nullptr);
    EXPECT_TRUE(ops->holds(*result));
  }
}

TEST(CallRoad, MakeCallGetsANewCallAtTheCallingDevice) {
  CallRoad road;
  std::vector<MadeCall> made;
  road.SetAfterMakeCall([&](const MadeCall& call) {
    made.push_back(call);
    return std::vector<Bytes>{Hex("A1 03 02 01 09")};
  });
  std::vector<Bytes> first = road.Answer(kMakeCall);
  ASSERT_EQ(first.size(), 2u);
  // Result of invoke 1, makeCall: callingDevice = both { callID 00 01, staticID "100" }.
  EXPECT_EQ(ToHex(first[0]),
            "A2 1B 02 01 01 30 16 02 01 0A 30 11 6B 0F 30 0D 80 02 00 01 A1 07 30 05 80 03 31 30 "
            "30");
  Decoded d;
  ASSERT_TRUE(DecodeResult(first[0], &d));
  const std::string text = PrintOf(d.msg);
  EXPECT_NE(text.find("operation-value = 10 (makeCall)"), std::string::npos) << text;
  EXPECT_NE(text.find("callingDevice.both"), std::string::npos) << text;
  EXPECT_NE(text.find("callID = '00 01'H"), std::string::npos) << text;
  EXPECT_NE(text.find("\"100\""), std::string::npos) << text;
  EXPECT_EQ(ToHex(first[1]), "A1 03 02 01 09");

  // The next call gets the next identifier.
  road.Answer(kMakeCall);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].callID, Hex("00 01"));
  EXPECT_EQ(made[1].callID, Hex("00 02"));
  EXPECT_EQ(made[0].callingDevice, Hex("31 30 30"));
  EXPECT_EQ(made[0].calledDevice, Hex("32 30 30 31"));
}

TEST(CallRoad, LeavesEverythingElseUnanswered) {
  CallRoad road;
  const char* kOthers[] = {
      "A2 0B 02 01 01 30 06 02 02 00 D3 05 00",              // a result
      "A1 0C 02 01 01 02 02 00 D3 30 03 0A 01 02",           // systemStatus, not a call service
      "A1 0E 02 01 02 02 01 47 30 06 80 04 31 30 30 30",     // monitorStart
      "A1 0F 02 01 01 02 01 0A 30 07 30 05 80 03 31 30 30",  // makeCall that does not decode
      "60 00",                                               // no ROSE APDU
      "FF"};
  for (const char* hex : kOthers) {
    SCOPED_TRACE(hex);
    EXPECT_TRUE(road.Answer(Hex(hex)).empty());
  }
}

TEST(CallRoad, AnswersOverTheLineWhatNoRuleAnswers) {
  CallRoad road;
  PbxSimulator sim(*Script::Parse("on A1??020102020147 reply A2 01"));
  sim.SetResponder(road.Responder());
  ASSERT_TRUE(sim.Start());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(sim.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  Bytes out = SingleBlock(Hex("A1 0E 02 01 02 02 01 47 30 06 80 04 31 30 30 30"));
  const Bytes call = SingleBlock(kMakeCall);
  out.insert(out.end(), call.begin(), call.end());
  ASSERT_EQ(::send(fd, out.data(), out.size(), MSG_NOSIGNAL), static_cast<ssize_t>(out.size()));
  BlockReader reader;
  std::vector<Bytes> got;
  uint8_t chunk[4096];
  while (got.size() < 2) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    auto r = reader.Feed(chunk, static_cast<size_t>(n));
    got.insert(got.end(), r.messages.begin(), r.messages.end());
  }
  ::close(fd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ToHex(got[0]), "A2 01");
  Decoded d;
  ASSERT_TRUE(DecodeResult(got[1], &d));
  EXPECT_EQ(static_cast<int>(d.result->rORSapduSeq->operation_value), 10);
}

}  // namespace
}  // namespace pbxsim
