// The ROSE envelope: invoke, result, error and reject, and the open argument and result that
// the operation value selects.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/tests/association.h"

namespace CSTA3V6::testing {
namespace {

// A message holding one ROSE invoke.
CSTAMsg Invoke(std::int32_t invokeId, std::int32_t operation, AsnType* argument) {
  CSTAMsg msg;
  ROIVapdu& iv = msg.set_rOSE().set_roiv_apdu();
  iv.invokeID = invokeId;
  iv.operation_value = operation;
  iv.argument = argument;
  return msg;
}

ROIVapdu& InvokeOf(const CSTAMsg& msg) {
  return *static_cast<ROIVapdu*>(static_cast<ROSEapdus*>(msg.value)->value);
}

std::string TypeName(const AsnType& v) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(v).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? name.get() : typeid(v).name();
}

// The operation's name as Operation_Value prints it, or "" for a value without a name.
std::string OperationName(std::int32_t v) {
  const std::string text = PrintValue(Operation_Value(v));
  const auto open = text.find(" (");
  if (open == std::string::npos) return "";
  return text.substr(open + 2, text.size() - open - 3);
}

// ---- decoding and printing the four APDUs ----

struct RoseCase {
  const char* name;
  const char* octets;
  const char* errText;  // "" when the decode succeeds or fails without a text
  bool ok;
  const char* printed;  // the whole print, or null
};

const RoseCase kRoseCases[] = {
    {"invoke", "A1 06 02 01 05 02 01 0A", "", true,
     "rOSE.roiv-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    operation-value = 10 "
     "(makeCall)\n}"},
    {"invoke_linked", "A1 09 02 01 05 80 01 07 02 01 0A", "", true,
     "rOSE.roiv-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    linked-ID = 7,\n"
     "    operation-value = 10 (makeCall)\n}"},
    {"invoke_indefinite", "A1 80 02 01 05 02 01 0A 00 00", "", true, nullptr},
    {"invoke_octets_as_operation", "A1 06 02 01 05 04 01 00",
     "ERROR - SEQUENCE is missing non-optional elmt 'operation-value'.\n", false, nullptr},
    {"invoke_without_invoke_id", "A1 03 04 01 00",
     "ERROR - SEQUENCE is missing non-optional elmt 'invokeID'.\n", false, nullptr},
    {"invoke_unknown_operation", "A1 07 02 01 05 02 02 03 E7", "", true,
     "rOSE.roiv-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    operation-value = 999\n}"},
    {"invoke_unknown_operation_with_argument", "A1 0A 02 01 05 02 02 03 E7 02 01 00",
     "ERROR - Length discrepancy on sequence.\n", false, nullptr},
    {"invoke_unknown_operation_with_argument_indefinite",
     "A1 80 02 01 05 02 02 03 E7 02 01 00 00 00", "", false, nullptr},
    {"invoke_integer_argument", "A1 0A 02 01 05 02 02 01 70 02 01 05", "", true,
     "rOSE.roiv-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    operation-value = 368 "
     "(privateDataVersionSelection),\n    argument = 5\n}"},
    {"invoke_integer_argument_wrong_tag", "A1 0A 02 01 05 02 02 01 70 04 01 05", "", false,
     nullptr},
    {"result_without_sequence", "A2 03 02 01 05", "", true,
     "rOSE.rors-apdu\n{ -- SEQUENCE -- \n    invokeID = 5\n}"},
    {"result_with_operation", "A2 08 02 01 05 30 03 02 01 0A", "", true,
     "rOSE.rors-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    { -- SEQUENCE -- \n"
     "        operation-value = 10 (makeCall)\n    }\n}"},
    {"result_of_route_request_with_result", "A2 0D 02 01 05 30 08 02 01 1F 30 03 02 01 00",
     "ERROR - Length discrepancy on sequence.\n", false, nullptr},
    {"result_sequence_without_operation", "A2 08 02 01 05 30 03 04 01 0A",
     "ERROR - SEQUENCE is missing non-optional elmt 'operation-value'.\n", false, nullptr},
    {"error_without_parameter", "A3 06 02 01 05 02 01 01", "", true,
     "rOSE.roer-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    error-value = 1\n}"},
    {"error_with_parameter", "A3 0B 02 01 05 02 01 01 A0 03 0A 01 03", "", true,
     "rOSE.roer-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    error-value = 1,\n"
     "    parameter.operation = 3 (valueOutOfRange)\n}"},
    {"error_with_stray_element", "A3 09 02 01 05 02 01 01 04 01 00",
     "ERROR - Length discrepancy on sequence.\n", false, nullptr},
    {"error_without_error_value", "A3 06 02 01 05 04 01 01",
     "ERROR - SEQUENCE is missing non-optional elmt 'error-value'.\n", false, nullptr},
    {"reject_two_octets_too_many", "A4 07 05 00 81 01 01 00 00",
     "ERROR - Length discrepancy on sequence.\n", false, nullptr},
    {"reject_null_invoke_id", "A4 05 05 00 81 01 01", "", true,
     "rOSE.rorj-apdu\n{ -- SEQUENCE -- \n    invokeID NULL,\n    problem = 1 "
     "(unrecognisedOperation)\n}"},
    {"reject_general_problem", "A4 06 02 01 09 80 01 02", "", true,
     "rOSE.rorj-apdu\n{ -- SEQUENCE -- \n    invokeID = 9,\n    problem = 2 "
     "(badlyStructuredAPDU)\n}"},
    {"reject_return_error_problem", "A4 06 02 01 09 83 01 04", "", true,
     "rOSE.rorj-apdu\n{ -- SEQUENCE -- \n    invokeID = 9,\n    problem = 4 "
     "(mistypedParameter)\n}"},
    {"reject_problem_without_name", "A4 06 02 01 09 82 01 07", "", true,
     "rOSE.rorj-apdu\n{ -- SEQUENCE -- \n    invokeID = 9,\n    problem = 7\n}"},
    {"reject_without_problem", "A4 06 02 01 05 02 01 00",
     "ERROR - SEQUENCE is missing non-optional elmt 'problem'.\n", false, nullptr},
    {"reject_octets_as_invoke_id", "A4 05 04 00 81 01 01",
     "ERROR - SEQUENCE is missing non-optional elmt 'invokeID'.\n", false, nullptr},
    {"unknown_apdu", "A5 00", "ERROR - unexpected tag in CHOICE\n", false, nullptr},
};

void PrintTo(const RoseCase& c, std::ostream* os) { *os << c.name; }

class RoseDecode : public ::testing::TestWithParam<RoseCase> {};

TEST_P(RoseDecode, DecodesAndPrints) {
  const RoseCase& c = GetParam();
  CSTAMsg msg;
  const DecodeOutcome out = DecodeMsg(msg, Hex(c.octets));
  EXPECT_EQ(out.ok, c.ok);
  EXPECT_EQ(out.errText, c.errText);
  if (c.printed) {
    EXPECT_EQ(PrintMsg(msg), c.printed);
  }
  // What decodes encodes again to the same octets, an indefinite length in its definite form.
  const Bytes octets = Hex(c.octets);
  if (c.ok && octets[1] != 0x80) {
    EXPECT_EQ(ToHex(EncodeMsg(msg)), ToHex(octets));
  }
}

TEST(RoseDecode, IndefiniteInvokeEncodesDefinite) {
  CSTAMsg msg;
  ASSERT_TRUE(DecodeMsg(msg, Hex("A1 80 02 01 05 02 01 0A 00 00")).ok);
  EXPECT_EQ(ToHex(EncodeMsg(msg)), "A1 06 02 01 05 02 01 0A");
}

INSTANTIATE_TEST_SUITE_P(Rose, RoseDecode, ::testing::ValuesIn(kRoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoseDecode, StandaloneApdusCheckForTheirSequenceTag) {
  bool ok = true;
  ROIVapdu iv;
  EXPECT_EQ(DecodeValue(iv, Hex("A1 06 02 01 05 02 01 0A"), &ok),
            "ROIVapdu::BDec: ERROR - wrong tag\n");
  RORSapdu rs;
  EXPECT_EQ(DecodeValue(rs, Hex("A2 03 02 01 05"), &ok), "RORSapdu::BDec: ERROR - wrong tag\n");
  RORSapduSeq seq;
  EXPECT_EQ(DecodeValue(seq, Hex("A0 03 02 01 05"), &ok), "RORSapduSeq::BDec: ERROR - wrong tag\n");
  ROERapdu er;
  EXPECT_EQ(DecodeValue(er, Hex("A3 00"), &ok), "ROERapdu::BDec: ERROR - wrong tag\n");
  RORJapdu rj;
  EXPECT_EQ(DecodeValue(rj, Hex("A4 00"), &ok), "RORJapdu::BDec: ERROR - wrong tag\n");
  ROIVapdu plain;
  EXPECT_EQ(DecodeValue(plain, Hex("30 06 02 01 05 02 01 0A"), &ok), "");
  EXPECT_TRUE(ok);
}

// ---- operation values and the types they bind ----

TEST(OperationValues, NameTheTableValuesOnly) {
  std::set<std::int32_t> named;
  for (std::int32_t v = -10; v <= 600; ++v) {
    if (!OperationName(v).empty()) named.insert(v);
  }
  EXPECT_EQ(named.size(), 146u);
  EXPECT_EQ(*named.begin(), 1);
  EXPECT_EQ(*named.rbegin(), 511);
  struct Name {
    std::int32_t value;
    const char* name;
  };
  const Name names[] = {{1, "alternateCall"},
                        {10, "makeCall"},
                        {21, "cSTAEventReport"},
                        {51, "escape"},
                        {71, "monitorStart"},
                        {119, "fastData"},
                        {213, "swFunctionDevicesChanged"},
                        {250, "routeRegisterCancel"},
                        {282, "setSpeakerVolume"},
                        {318, "setRouteingMode"},
                        {349, "suspendDataCollection"},
                        {368, "privateDataVersionSelection"},
                        {507, "setVoiceAttribute"},
                        {511, "recordMessage"}};
  for (const Name& n : names) EXPECT_EQ(OperationName(n.value), n.name);
  EXPECT_EQ(PrintValue(Operation_Value(999)), " = 999");
  EXPECT_EQ(PrintValue(Operation_Value(10), true), " = <INT>10</INT><CNST> (makeCall)</CNST>");
  EXPECT_EQ(PrintValue(Operation_Value(999), true), " = <INT>999</INT><CNST></CNST>");
}

// The type names of the bindings, where they differ from the name of the operation.
struct TypeNames {
  const char* argument;
  const char* result;  // null: the operation has no result type
};

TypeNames ExpectedTypes(std::int32_t v, const std::string& name) {
  static const std::set<std::int32_t> kNoResult = {21, 31, 32,  33,  34,  35,  36,
                                                   76, 77, 205, 208, 249, 341, 366};
  switch (v) {
    case 203:
      return {"GetSwitchingFunctionCapsArgument", "GetSwitchingFunctionCapsResult"};
    case 206:
      return {"ChangeSysStatFilterArg", "ChangeSysStatFilterRes"};
    case 210:
      return {"RequestSysStatArg", "RequestSysStatRes"};
    case 211:
      return {"SystemStatusArg", "SystemStatusRes"};
    case 212:
      return {"SwFunctionCapsChangedArg", "SwFunctionCapsChangedRes"};
    case 213:
      return {"SwFunctionDevicesChangedArg", "SwFunctionDevicesChangedRes"};
    case 340:
      return {"IORegisterArgument", "IORegisterResult"};
    case 341:
      return {"IORegisterAbortArgument", nullptr};
    case 342:
      return {"IORegisterCancelArgument", "IORegisterCancelResult"};
    case 368:
      return {"AsnInt", "PrivateDataVersionSelectionResult"};
    case 507:
      return {"SetVoiveAttributeArgument", "SetVoiveAttributeResult"};
    default:
      break;
  }
  static thread_local std::string arg, res;
  const std::string stem = static_cast<char>(std::toupper(name[0])) + name.substr(1);
  arg = stem + "Argument";
  res = stem + "Result";
  return {arg.c_str(), kNoResult.count(v) ? nullptr : res.c_str()};
}

TEST(OperationValues, EveryValueCreatesItsBoundTypeOrABareValue) {
  int argumentsBound = 0;
  for (std::int32_t v = 1; v <= 511; ++v) {
    SCOPED_TRACE(v);
    ROIVapdu iv;
    iv.operation_value = v;
    RORSapduSeq rs;
    rs.operation_value = v;
    std::unique_ptr<AsnType> argument(iv.CreateArgument());
    std::unique_ptr<AsnType> result(rs.CreateResult());
    const std::string name = OperationName(v);
    const std::string argType = TypeName(*argument);
    const std::string resType = TypeName(*result);
    if (name.empty()) {
      EXPECT_EQ(argType, "CSTA3V6::AsnType");
      EXPECT_EQ(resType, "CSTA3V6::AsnType");
      continue;
    }
    // A value whose types are not built yet takes the path of an unknown value.
    const TypeNames expected = ExpectedTypes(v, name);
    if (argType != "CSTA3V6::AsnType") {
      EXPECT_EQ(argType, std::string("CSTA3V6::") + expected.argument);
      ++argumentsBound;
    }
    if (!expected.result) {
      EXPECT_EQ(resType, "CSTA3V6::AsnType");
    } else if (resType != "CSTA3V6::AsnType") {
      EXPECT_EQ(resType, std::string("CSTA3V6::") + expected.result);
    }
  }
  EXPECT_GE(argumentsBound, 1);  // 368 at least
}

TEST(OperationValues, ValuesOutsideTheTableTakeTheUnknownPath) {
  for (std::int32_t v : {0, -1, 3, 512, INT_MAX, INT_MIN, 999}) {
    SCOPED_TRACE(v);
    ROIVapdu iv;
    iv.operation_value = v;
    RORSapduSeq rs;
    rs.operation_value = v;
    iv.argument = iv.CreateArgument();
    rs.result = rs.CreateResult();
    EXPECT_EQ(TypeName(*iv.argument), "CSTA3V6::AsnType");
    EXPECT_EQ(TypeName(*rs.result), "CSTA3V6::AsnType");

    unsigned char block[16];
    AsnBuf b;
    b.Init(block, sizeof block);
    b.ResetForWrite();
    EXPECT_EQ(iv.EncodeArgument(b), 0u);
    EXPECT_EQ(rs.EncodeResult(b), 0u);
    EXPECT_EQ(b.DataLength(), 0u);
    EXPECT_FALSE(b.WriteError());

    const Bytes octets = Hex("02 01 05");
    AsnBuf r;
    r.InitForRead(octets.data(), octets.size());
    DecodeEnv env;
    AsnLen counted = 0;
    iv.DecodeArgument(r, counted, env);
    rs.DecodeResult(r, counted, env);
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(r.ReadPos(), octets.data());
  }
}

TEST(OperationValues, UnknownArgumentPrintsAsSuch) {
  ROIVapdu probe;
  probe.operation_value = 3;
  const CSTAMsg msg = Invoke(5, 3, probe.CreateArgument());
  EXPECT_EQ(PrintMsg(msg),
            "rOSE.roiv-apdu\n{ -- SEQUENCE -- \n    invokeID = 5,\n    operation-value = 3,\n"
            "    argument\n        Unknown operation-value\n\n}");
  // The argument of an unknown operation is not written.
  EXPECT_EQ(ToHex(EncodeMsg(msg)), "A1 06 02 01 05 02 01 03");
}

TEST(OperationValues, IntegerArgumentOfPrivateDataVersionSelection) {
  const CSTAMsg msg = Invoke(5, 368, new AsnInt(5));
  EXPECT_EQ(ToHex(EncodeMsg(msg)), "A1 0A 02 01 05 02 02 01 70 02 01 05");

  CSTAMsg copy(msg);
  ASSERT_NE(InvokeOf(copy).argument, InvokeOf(msg).argument);
  EXPECT_EQ(static_cast<AsnInt*>(InvokeOf(copy).argument)->value, 5);
  static_cast<AsnInt*>(InvokeOf(copy).argument)->value = 6;
  EXPECT_EQ(static_cast<AsnInt*>(InvokeOf(msg).argument)->value, 5);

  // Assigning an invoke without an argument removes the target's.
  copy = Invoke(7, 368, nullptr);
  EXPECT_EQ(InvokeOf(copy).argument, nullptr);
  EXPECT_EQ(ToHex(EncodeMsg(copy)), "A1 07 02 01 07 02 02 01 70");
}

TEST(OperationValues, ArgumentOfAnotherTypeIsNotSent) {
  // A builder that stores an object of the wrong type for the operation gets no octets.
  const CSTAMsg msg = Invoke(5, 368, new AsnOcts);
  unsigned char out[64];
  EXPECT_EQ(msg.Encode(out, sizeof out), 0u);
}

TEST(OperationValues, CopiedResultKeepsItsType) {
  CSTAMsg msg;
  ASSERT_TRUE(DecodeMsg(msg, Hex("A2 08 02 01 05 30 03 02 01 0A")).ok);
  auto& rs = *static_cast<RORSapdu*>(static_cast<ROSEapdus*>(msg.value)->value);
  ASSERT_NE(rs.rORSapduSeq, nullptr);
  rs.rORSapduSeq->result = rs.rORSapduSeq->CreateResult();
  const CSTAMsg copy(msg);
  const auto& copied = *static_cast<RORSapdu*>(static_cast<ROSEapdus*>(copy.value)->value);
  ASSERT_NE(copied.rORSapduSeq, nullptr);
  ASSERT_NE(copied.rORSapduSeq->result, nullptr);
  EXPECT_NE(copied.rORSapduSeq->result, rs.rORSapduSeq->result);
  EXPECT_EQ(TypeName(*copied.rORSapduSeq->result), TypeName(*rs.rORSapduSeq->result));
}

}  // namespace
}  // namespace CSTA3V6::testing
