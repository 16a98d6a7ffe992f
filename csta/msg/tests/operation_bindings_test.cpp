// The binding table of the operation values: one argument row and one result row for each of
// the 146 operations, named after the operation, and the dispatch creating exactly what the
// rows bind.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/msg/operation_types.h"

namespace CSTA3V6::testing {
namespace {

struct Row {
  enum Kind { kArgument, kResult, kNoResult } kind;
  std::int32_t value;
  const char* type;             // "" for an operation without a result
  const std::type_info* bound;  // null while the type is not built
};

#define CSTA_ARGUMENT(value, Type) {Row::kArgument, value, #Type, &typeid(Type)},
#define CSTA_ARGUMENT_PENDING(value, Type) {Row::kArgument, value, #Type, nullptr},
#define CSTA_RESULT(value, Type) {Row::kResult, value, #Type, &typeid(Type)},
#define CSTA_RESULT_PENDING(value, Type) {Row::kResult, value, #Type, nullptr},
#define CSTA_NO_RESULT(value) {Row::kNoResult, value, "", nullptr},
const Row kRows[] = {
#include "csta/msg/operation_bindings.inc"
};
#undef CSTA_ARGUMENT
#undef CSTA_ARGUMENT_PENDING
#undef CSTA_RESULT
#undef CSTA_RESULT_PENDING
#undef CSTA_NO_RESULT

// The operations that answer with no result type.
const std::set<std::int32_t> kWithoutResult = {21, 31, 32,  33,  34,  35,  36,
                                               76, 77, 205, 208, 249, 341, 366};

// The operations whose types are not named after the operation.
const std::map<std::int32_t, std::pair<std::string, std::string>> kOtherNames = {
    {203, {"GetSwitchingFunctionCapsArgument", "GetSwitchingFunctionCapsResult"}},
    {206, {"ChangeSysStatFilterArg", "ChangeSysStatFilterRes"}},
    {210, {"RequestSysStatArg", "RequestSysStatRes"}},
    {211, {"SystemStatusArg", "SystemStatusRes"}},
    {212, {"SwFunctionCapsChangedArg", "SwFunctionCapsChangedRes"}},
    {213, {"SwFunctionDevicesChangedArg", "SwFunctionDevicesChangedRes"}},
    {340, {"IORegisterArgument", "IORegisterResult"}},
    {341, {"IORegisterAbortArgument", ""}},
    {342, {"IORegisterCancelArgument", "IORegisterCancelResult"}},
    {368, {"AsnInt", "PrivateDataVersionSelectionResult"}},
    {507, {"SetVoiveAttributeArgument", "SetVoiveAttributeResult"}},
};

// The operation's name as the operation value prints it, or "" for a value without a name.
std::string OperationName(std::int32_t v) {
  const std::string text = PrintText(Operation_Value(v));
  const auto open = text.find(" (");
  if (open == std::string::npos) return "";
  return text.substr(open + 2, text.size() - open - 3);
}

struct Bindings {
  const Row* argument = nullptr;
  const Row* result = nullptr;  // a result row or the no-result row
  int argumentRows = 0;
  int resultRows = 0;
};

std::map<std::int32_t, Bindings> RowsByValue() {
  std::map<std::int32_t, Bindings> byValue;
  for (const Row& row : kRows) {
    Bindings& b = byValue[row.value];
    if (row.kind == Row::kArgument) {
      b.argument = &row;
      ++b.argumentRows;
    } else {
      b.result = &row;
      ++b.resultRows;
    }
  }
  return byValue;
}

TEST(OperationBindings, EveryOperationHasOneArgumentRowAndOneResultRow) {
  const auto byValue = RowsByValue();
  int operations = 0;
  std::set<std::int32_t> withoutResult;
  for (std::int32_t v = 1; v <= 511; ++v) {
    SCOPED_TRACE(v);
    const bool named = !OperationName(v).empty();
    const auto it = byValue.find(v);
    if (!named) {
      EXPECT_EQ(it, byValue.end()) << "a row for a value that is no operation";
      continue;
    }
    ++operations;
    ASSERT_NE(it, byValue.end());
    EXPECT_EQ(it->second.argumentRows, 1);
    EXPECT_EQ(it->second.resultRows, 1);
    if (it->second.result && it->second.result->kind == Row::kNoResult) withoutResult.insert(v);
  }
  EXPECT_EQ(operations, 146);
  EXPECT_EQ(byValue.size(), 146u);
  EXPECT_EQ(withoutResult, kWithoutResult);
}

TEST(OperationBindings, TypesAreNamedAfterTheirOperation) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.value);
    const std::string name = OperationName(row.value);
    ASSERT_FALSE(name.empty());
    const std::string stem = static_cast<char>(std::toupper(name[0])) + name.substr(1);
    std::string argument = stem + "Argument";
    std::string result = kWithoutResult.count(row.value) ? "" : stem + "Result";
    if (const auto other = kOtherNames.find(row.value); other != kOtherNames.end()) {
      argument = other->second.first;
      result = other->second.second;
    }
    EXPECT_EQ(row.type, row.kind == Row::kArgument ? argument : result);
  }
}

// Walks every operation value, and values beside the table: each creates the type its row
// binds, and the bare open value while the row waits for its type or has no result type.
TEST(OperationBindings, DispatchCreatesWhatTheRowsBind) {
  const auto byValue = RowsByValue();
  int boundArguments = 0;
  for (std::int32_t v = 0; v <= 512; ++v) {
    SCOPED_TRACE(v);
    ROIVapdu iv;
    iv.operation_value = v;
    RORSapduSeq rs;
    rs.operation_value = v;
    std::unique_ptr<AsnType> argument(iv.CreateArgument());
    std::unique_ptr<AsnType> result(rs.CreateResult());
    ASSERT_TRUE(argument && result);

    const auto it = byValue.find(v);
    const Row* argRow = it == byValue.end() ? nullptr : it->second.argument;
    const Row* resRow = it == byValue.end() ? nullptr : it->second.result;
    const std::type_info& expectedArgument =
        argRow && argRow->bound ? *argRow->bound : typeid(AsnType);
    const std::type_info& expectedResult =
        resRow && resRow->bound ? *resRow->bound : typeid(AsnType);
    const AsnType& argumentObject = *argument;
    const AsnType& resultObject = *result;
    EXPECT_EQ(typeid(argumentObject), expectedArgument);
    EXPECT_EQ(typeid(resultObject), expectedResult);
    if (argRow && argRow->bound) ++boundArguments;
    if (resRow && resRow->bound) {
      EXPECT_EQ(resRow->kind, Row::kResult);
    }
  }
  // Only the INTEGER argument of privateDataVersionSelection exists so far.
  EXPECT_GE(boundArguments, 1);
  for (std::int32_t v : {INT_MIN, -1, 0, 3, 512, 999, INT_MAX}) {
    ROIVapdu iv;
    iv.operation_value = v;
    RORSapduSeq rs;
    rs.operation_value = v;
    std::unique_ptr<AsnType> argument(iv.CreateArgument());
    std::unique_ptr<AsnType> result(rs.CreateResult());
    const AsnType& argumentObject = *argument;
    const AsnType& resultObject = *result;
    EXPECT_EQ(typeid(argumentObject), typeid(AsnType)) << v;
    EXPECT_EQ(typeid(resultObject), typeid(AsnType)) << v;
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
