// The argument and result types of the call control, call associated, media attachment,
// routeing registration and snapshot services, reached through the ROSE envelope of CSTAMsg:
// a vector of every invoke and result that fills nearly every member with its own tag, and
// the faults of missing members, empty CHOICEs and credentials.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/operation_table.h"
#include "csta/msg/operation_types.h"
#include "csta/msg/tests/call_service_vectors.h"

namespace CSTA3V6::testing {
namespace {

std::string PrintOf(const CSTAMsg& msg) {
  std::ostringstream out;
  msg.PrintText(out, false, 2);
  return out.str();
}

Bytes EncodeOf(const CSTAMsg& msg) {
  unsigned char out[CSTAMsg::kEncodeBlockSize];
  const std::size_t n = msg.Encode(out, sizeof out);
  return Bytes(out, out + n);
}

// The open value of a decoded invoke or result.
const AsnType* OpenValue(const CSTAMsg& msg) {
  if (msg.choiceId != CSTAMsg::rOSECid || !msg.value) return nullptr;
  const auto& rose = static_cast<const ROSEapdus&>(*msg.value);
  if (!rose.value) return nullptr;
  if (rose.choiceId == ROSEapdus::roiv_apduCid) {
    return static_cast<const ROIVapdu&>(*rose.value).argument;
  }
  if (rose.choiceId == ROSEapdus::rors_apduCid) {
    const auto& rs = static_cast<const RORSapdu&>(*rose.value);
    return rs.rORSapduSeq ? rs.rORSapduSeq->result : nullptr;
  }
  return nullptr;
}

class EveryOperation : public ::testing::TestWithParam<Vector> {};

TEST_P(EveryOperation, DecodesPrintsCopiesAndEncodesToTheSameOctets) {
  const Vector& v = GetParam();
  const Bytes octets = Hex(v.hex);
  CSTAMsg msg;
  std::ostringstream err;
  ASSERT_TRUE(CSTAMsg::Decode(msg, octets.data(), octets.size(), &err, nullptr)) << err.str();

  const OpenTypeOps* ops = v.kind == kInvoke ? ArgumentOps(v.value) : ResultOps(v.value);
  ASSERT_NE(ops, nullptr) << "operation " << v.value << " is not bound";
  const AsnType* open = OpenValue(msg);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(ops->holds(*open));

  const std::string text = PrintOf(msg);
  EXPECT_NE(text.find("operation-value = " + std::to_string(v.value) + " ("), std::string::npos)
      << text;
  std::istringstream members(v.members);
  std::size_t at = 0;
  for (std::string member; members >> member;) {
    const std::size_t found = text.find(member, at);
    ASSERT_NE(found, std::string::npos) << member << " missing or out of order in\n" << text;
    at = found + member.size();
  }

  EXPECT_EQ(ToHex(EncodeOf(msg)), ToHex(octets));
  const CSTAMsg copy(msg);
  EXPECT_EQ(ToHex(EncodeOf(copy)), ToHex(octets));
  CSTAMsg assigned;
  assigned = msg;
  EXPECT_EQ(PrintOf(assigned), text);
}

std::string VectorName(const ::testing::TestParamInfo<Vector>& info) {
  return std::to_string(info.param.value) + (info.param.kind == kInvoke ? "Invoke" : "Result");
}

INSTANTIATE_TEST_SUITE_P(Vectors, EveryOperation, ::testing::ValuesIn(kVectors), VectorName);

TEST(Bindings, EveryOperationHasAVectorOfItsInvokeAndItsResult) {
  for (int value : kOperations) {
    SCOPED_TRACE(value);
    int invokes = 0;
    int results = 0;
    for (const Vector& v : kVectors) {
      if (v.value != value) continue;
      ++(v.kind == kInvoke ? invokes : results);
    }
    EXPECT_EQ(invokes, 1);
    EXPECT_EQ(results, 1);
    EXPECT_NE(ArgumentOps(value), nullptr);
    EXPECT_NE(ResultOps(value), nullptr);
  }
}

// Account and authorisation codes are credentials: wherever they appear, only one asterisk per
// octet shows. The vectors carry "77" as account and "99" as authorisation code.
TEST(Credentials, AccountAndAuthorisationCodesPrintMasked) {
  int seen = 0;
  for (const Vector& v : kVectors) {
    const std::string members = v.members;
    if (members.find("accountCode") == std::string::npos) continue;
    SCOPED_TRACE(v.value);
    ++seen;
    const Bytes octets = Hex(v.hex);
    CSTAMsg msg;
    ASSERT_TRUE(CSTAMsg::Decode(msg, octets.data(), octets.size()));
    for (bool markup : {false, true}) {
      std::ostringstream out;
      msg.PrintText(out, markup, 2);
      const std::string text = out.str();
      EXPECT_EQ(text.find("37 37"), std::string::npos) << text;
      EXPECT_EQ(text.find("39 39"), std::string::npos) << text;
      EXPECT_EQ(text.find("\"77\""), std::string::npos) << text;
      EXPECT_EQ(text.find("\"99\""), std::string::npos) << text;
      if (!markup) {
        EXPECT_NE(text.find("accountCode = \"**\""), std::string::npos) << text;
        EXPECT_NE(text.find("authCode = \"**\""), std::string::npos) << text;
      }
    }
  }
  // makeCall, consultationCall, makePredictiveCall, singleStepConf, singleStepTrans, joinCall
  // and associateData.
  EXPECT_EQ(seen, 7);
}

// The results that are a CHOICE of extensions or noData.
const std::set<int> kChoiceResults = {1,   2,   4,   5,   9,   13,  14,  214, 217,
                                      218, 219, 230, 231, 232, 233, 234, 245, 250};
// The types without a mandatory member: operation value, and whether it is the argument.
const std::set<std::pair<int, bool>> kAllOptional = {{18, false},  {215, false}, {216, false},
                                                     {220, false}, {221, false}, {222, false},
                                                     {244, false}, {248, true}};
// The types whose only mandatory member is an OCTET STRING held by value: an empty one.
const std::set<std::pair<int, bool>> kOnlyEmbedded = {{248, false}, {250, true}};

AsnLen EncodeInto(const OpenTypeOps& ops, const AsnType& value, bool& writeError) {
  unsigned char block[512];
  AsnBuf b;
  b.Init(block, sizeof block);
  b.ResetForWrite();
  const AsnLen written = ops.encode(value, b);
  writeError = b.WriteError();
  return written;
}

// A value whose mandatory member is absent refuses to encode with a write error; a type
// without one encodes as the empty SEQUENCE, one whose mandatory octets are held by value with
// those octets empty, and a CHOICE without a value as nothing at all.
TEST(Encode, AMissingMandatoryMemberIsAWriteError) {
  for (int value : kOperations) {
    for (bool argument : {true, false}) {
      SCOPED_TRACE(std::to_string(value) + (argument ? " argument" : " result"));
      const OpenTypeOps* ops = argument ? ArgumentOps(value) : ResultOps(value);
      ASSERT_NE(ops, nullptr);
      std::unique_ptr<AsnType> empty(ops->create());
      bool writeError = false;
      const AsnLen written = EncodeInto(*ops, *empty, writeError);
      if (!argument && kChoiceResults.count(value)) {
        EXPECT_FALSE(writeError);
        EXPECT_EQ(written, 0u);
      } else if (kAllOptional.count({value, argument})) {
        EXPECT_FALSE(writeError);
        EXPECT_EQ(written, 2u);
      } else if (kOnlyEmbedded.count({value, argument})) {
        EXPECT_FALSE(writeError);
        EXPECT_EQ(written, 4u);
      } else {
        EXPECT_TRUE(writeError);
      }
    }
  }
}

// Through the envelope: a makeCall invoke without its called number is refused whole.
TEST(Encode, AnInvokeMissingAMandatoryMemberIsRefused) {
  const Bytes octets = Hex("a11a02010102010a3012300580033130303006800432303031830100");
  CSTAMsg msg;
  ASSERT_TRUE(CSTAMsg::Decode(msg, octets.data(), octets.size()));
  auto& argument =
      const_cast<MakeCallArgument&>(static_cast<const MakeCallArgument&>(*OpenValue(msg)));
  delete argument.calledDirectoryNumber;
  argument.calledDirectoryNumber = nullptr;
  unsigned char out[CSTAMsg::kEncodeBlockSize];
  EXPECT_EQ(msg.Encode(out, sizeof out), 0u);
}

// Copying a CHOICE without a value over a filled one leaves it empty: it encodes as nothing
// and its old value is freed.
TEST(Copy, AnEmptyChoiceCopiesEmpty) {
  for (int value : kChoiceResults) {
    SCOPED_TRACE(value);
    const OpenTypeOps* ops = ResultOps(value);
    ASSERT_NE(ops, nullptr);
    std::unique_ptr<AsnType> empty(ops->create());
    std::unique_ptr<AsnType> filled(ops->create());
    const Bytes noData = Hex("0500");
    AsnBuf b;
    b.InitForRead(noData.data(), noData.size());
    DecodeEnv env;
    AsnLen used = 0;
    ops->decode(*filled, b, used, env);
    bool writeError = false;
    ASSERT_EQ(EncodeInto(*ops, *filled, writeError), 2u);
    ops->assign(*filled, *empty);
    EXPECT_EQ(EncodeInto(*ops, *filled, writeError), 0u);
    EXPECT_FALSE(writeError);
  }
  SnapshotDeviceResult filled;
  filled.crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
  filled.crossRefIDorSnapshotData->choiceId = SnapshotDeviceResultChoice::serviceCrossRefIDCid;
  filled.crossRefIDorSnapshotData->value = new AsnOcts;
  SnapshotDeviceResult copy;
  copy.crossRefIDorSnapshotData = new SnapshotDeviceResultChoice;
  copy = filled;
  *copy.crossRefIDorSnapshotData = SnapshotDeviceResultChoice();
  EXPECT_EQ(copy.crossRefIDorSnapshotData->value, nullptr);
  EXPECT_EQ(EncodeHex(copy), "30 00");
}

// Decode errors of the argument and result types reach the caller with their texts.
TEST(Decode, WrongTagsFailWithTheTypesText) {
  const struct {
    const char* hex;
    const char* text;
  } kCases[] = {
      // makeCall with its argument under SET in place of SEQUENCE
      {"a11402010102010a310c300580033130303003800100", "MakeCallArgument::BDec: ERROR - wrong tag"},
      // a makeCall result that is an OCTET STRING
      {"a20b020101300602010a040100", "MakeCallResult::BDec: ERROR - wrong tag"},
      // an answerCall result that is neither extensions nor noData
      {"a20b0201013006020102040100", "ERROR - unexpected tag in CHOICE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hex);
    const Bytes octets = Hex(c.hex);
    CSTAMsg msg;
    std::ostringstream err;
    EXPECT_FALSE(CSTAMsg::Decode(msg, octets.data(), octets.size(), &err, nullptr));
    EXPECT_NE(err.str().find(c.text), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
