// The CSTA error values: UniversalFailure with its explicit tags and the seven error families.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_error_definition.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {
namespace {

// A UniversalFailure holding family value v in alternative choiceId (7: unspecified).
UniversalFailure Failure(int choiceId, std::int32_t v) {
  UniversalFailure f;
  f.choiceId = choiceId;
  switch (choiceId) {
    case UniversalFailure::operationCid:
      f.value = new OperationErrors(v);
      break;
    case UniversalFailure::securityCid:
      f.value = new SecurityErrors(v);
      break;
    case UniversalFailure::stateIncompatibilityCid:
      f.value = new StateIncompatibilityErrors(v);
      break;
    case UniversalFailure::systemResourceAvailabilityCid:
      f.value = new SystemResourceAvailabilityErrors(v);
      break;
    case UniversalFailure::subscribedResourceAvailabilityCid:
      f.value = new SubscribedResourceAvailabilityErrors(v);
      break;
    case UniversalFailure::performanceManagementCid:
      f.value = new PerformanceManagementErrors(v);
      break;
    case UniversalFailure::privateDataCid:
      f.value = new PrivateDataInfoErrors(v);
      break;
    default:
      f.value = new AsnNull;
      break;
  }
  return f;
}

TEST(UniversalFailure, EncodesUnderItsExplicitTags) {
  struct Case {
    int choiceId;
    std::int32_t value;
    const char* octets;
    const char* text;
  };
  const Case cases[] = {
      {UniversalFailure::operationCid, 3, "A0 03 0A 01 03", "operation = 3 (valueOutOfRange)"},
      {UniversalFailure::securityCid, 0, "A1 03 0A 01 00", "security = 0 (generic)"},
      {UniversalFailure::operationCid, 200, "A0 04 0A 02 00 C8", "operation = 200"},
      {UniversalFailure::stateIncompatibilityCid, 4, "A2 03 0A 01 04",
       "stateIncompatibility = 4 (noActiveCall)"},
      {UniversalFailure::systemResourceAvailabilityCid, 27, "A3 03 0A 01 1B",
       "systemResourceAvailability = 27 (registrationLimitExceeded)"},
      {UniversalFailure::subscribedResourceAvailabilityCid, 5, "A4 03 0A 01 05",
       "subscribedResourceAvailability = 5 (objectRegistrationLimitExceeded)"},
      {UniversalFailure::performanceManagementCid, 2, "A5 03 0A 01 02",
       "performanceManagement = 2 (performanceLimitExceeded)"},
      {UniversalFailure::privateDataCid, 1, "A6 03 0A 01 01",
       "privateData = 1 (cSTAPrivateDataInfoError)"},
      {UniversalFailure::operationCid, -1, "A0 03 0A 01 FF", "operation = -1"},
      {UniversalFailure::operationCid, 70000, "A0 05 0A 03 01 11 70", "operation = 70000"},
      {UniversalFailure::unspecifiedCid, 0, "A7 02 05 00", "unspecified NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.octets);
    const UniversalFailure f = Failure(c.choiceId, c.value);
    EXPECT_EQ(ToHex(EncodeValue(f)), c.octets);
    EXPECT_EQ(PrintValue(f), c.text);

    UniversalFailure decoded;
    bool ok = false;
    AsnLen counted = 0;
    EXPECT_EQ(DecodeValue(decoded, Hex(c.octets), &ok, &counted), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(counted, Hex(c.octets).size());
    EXPECT_EQ(decoded.choiceId, c.choiceId);
    EXPECT_EQ(PrintValue(decoded), c.text);
  }
}

TEST(UniversalFailure, DecodeFailuresAndIndefiniteLength) {
  struct Case {
    const char* octets;
    bool ok;
    const char* errText;
    AsnLen counted;
  };
  const Case cases[] = {
      {"A0 03 02 01 03", false, "Unexpected Tag\n", 0},
      {"A7 02 0A 00", false, "Unexpected Tag\n", 0},
      {"A8 03 0A 01 01", false, "ERROR - unexpected tag in CHOICE\n", 0},
      {"A7 03 05 01 00", false, "", 0},  // a NULL with content: the runtime's check, no text
      {"A0 80 0A 01 03 00 00", true, "", 7},
      {"A0 80 0A 01 03 00 01", false, "", 0},  // the marker must be two zero octets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.octets);
    UniversalFailure f;
    bool ok = false;
    AsnLen counted = 0;
    EXPECT_EQ(DecodeValue(f, Hex(c.octets), &ok, &counted), c.errText);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(counted, c.counted);
    }
  }
}

TEST(UniversalFailure, FamiliesNameExactlyTheirValues) {
  struct Family {
    int choiceId;
    int named;  // how many values of 0..255 print a name
  };
  const Family families[] = {
      {UniversalFailure::operationCid, 193},
      {UniversalFailure::securityCid, 4},
      {UniversalFailure::stateIncompatibilityCid, 28},
      {UniversalFailure::systemResourceAvailabilityCid, 27},
      {UniversalFailure::subscribedResourceAvailabilityCid, 5},
      {UniversalFailure::performanceManagementCid, 2},
      {UniversalFailure::privateDataCid, 1},
  };
  for (const Family& f : families) {
    int named = 0;
    for (int v = 0; v < 256; ++v) {
      if (PrintValue(Failure(f.choiceId, v)).find('(') != std::string::npos) ++named;
    }
    EXPECT_EQ(named, f.named) << "alternative " << f.choiceId;
  }

  struct Name {
    int choiceId;
    std::int32_t value;
    const char* text;
  };
  const Name names[] = {
      {UniversalFailure::securityCid, 3, "security = 3"},
      {UniversalFailure::securityCid, 4, "security = 4 (securityInfoViolated)"},
      {UniversalFailure::operationCid, 39, "operation = 39 (invalidButtonIdentifier)"},
      {UniversalFailure::operationCid, 40, "operation = 40"},
      {UniversalFailure::operationCid, 41, "operation = 41"},
      {UniversalFailure::operationCid, 42, "operation = 42 (invalidCallType)"},
      {UniversalFailure::operationCid, 164, "operation = 164 (connectionReservoationOutOfRange)"},
      {UniversalFailure::operationCid, 187, "operation = 187 (ringVolumnOutOfRange)"},
      {UniversalFailure::operationCid, 195, "operation = 195 (invalidDestinationDeviceObject)"},
      {UniversalFailure::operationCid, 196, "operation = 196"},
      {UniversalFailure::stateIncompatibilityCid, 0, "stateIncompatibility = 0"},
      {UniversalFailure::stateIncompatibilityCid, 28,
       "stateIncompatibility = 28 (incorrectMsgState)"},
  };
  for (const Name& n : names) EXPECT_EQ(PrintValue(Failure(n.choiceId, n.value)), n.text);
}

TEST(UniversalFailure, MarkupWrapsTheName) {
  EXPECT_EQ(PrintValue(Failure(UniversalFailure::operationCid, 3), true),
            "operation = <INT>3</INT><CNST> (valueOutOfRange)</CNST>");
  EXPECT_EQ(PrintValue(Failure(UniversalFailure::operationCid, 40), true),
            "operation = <INT>40</INT><CNST></CNST>");
}

TEST(UniversalFailure, AssignmentCopiesIntoAnIndependentValue) {
  const UniversalFailure source = Failure(UniversalFailure::stateIncompatibilityCid, 4);
  UniversalFailure target = Failure(UniversalFailure::operationCid, 3);
  target = source;
  EXPECT_EQ(target.choiceId, UniversalFailure::stateIncompatibilityCid);
  ASSERT_NE(target.value, source.value);
  EXPECT_EQ(ToHex(EncodeValue(target)), "A2 03 0A 01 04");
  static_cast<StateIncompatibilityErrors*>(target.value)->value = 5;
  EXPECT_EQ(ToHex(EncodeValue(source)), "A2 03 0A 01 04");

  UniversalFailure empty;
  target = empty;
  EXPECT_EQ(target.value, nullptr);
  EXPECT_EQ(EncodeValue(target).size(), 0u);
  EXPECT_EQ(PrintValue(target), "");
}

}  // namespace
}  // namespace CSTA3V6::testing
