#include "Dexmig/version_check.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dexmig::CompareVersions;
using dexmig::VersionResult;

TEST(DexmigVersionCheck, EveryCaseOfOldAgainstNew) {
  struct Case {
    std::optional<std::string> old_version, new_version;
    VersionResult result;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {"4.0.14", "4.0.15", dexmig::kCannotUpdate},  // old build below 15
      {"4.0.15", "4.0.15", dexmig::kCurrent},
      {"4.0.15", "4.0.16", dexmig::kRebuild},
      {"4.1.20", "5.0.30", dexmig::kCurrent},  // part by part: the minor part is smaller
      {"4.1.20", "5.1.20", dexmig::kRebuild},
      {"0.9.20", "4.0.20", dexmig::kCannotUpdate},  // major below 1
      {"4.0", "4.0.20", dexmig::kCannotUpdate},     // no second "."
      {"4", "4.0.20", dexmig::kCannotUpdate},       // no "."
      {"4.-1.20", "4.0.20", dexmig::kCannotUpdate}, // minor below 0
      {none, "4.0.20", dexmig::kCannotUpdate},      // no version row
      {"4.0.15", none, dexmig::kCannotUpdate},
      {"4.0.15", "5", dexmig::kCannotUpdate},   // new without "."
      {"4.0.15", "5.0", dexmig::kCannotUpdate}, // single "." and a major not less
      {"4.0.15", "4.0", dexmig::kCannotUpdate},
      {"4.0.15", "3.9", dexmig::kCurrent},      // single "." and a smaller major
      {"4.0.15", "4.0.15.1", dexmig::kRebuild}, // the build part reads as 15.1
      {"4.0.15", "4.0.14.9", dexmig::kCurrent},
      {"4.0.15", "4 . 0 . 15", dexmig::kCurrent},  // blanks are ignored
      {"4a.0b.15c", "4.0.16", dexmig::kRebuild},   // the leading number of each part
      {"4.0.15", "4.0.", dexmig::kCurrent},        // an empty part reads as 0
      {"4.0.14.5", "4.0.15", dexmig::kCannotUpdate},  // 14.5 rounds to the even 14
      {"4.0.15.5", "4.0.16", dexmig::kCurrent},       // 15.5 rounds to 16
      {"4.0.32767", "4.0.40000", dexmig::kRebuild},   // new parts are not limited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_version.value_or("(none)") + " / " + c.new_version.value_or("(none)"));
    EXPECT_EQ(CompareVersions(c.old_version, c.new_version), c.result);
  }
}

TEST(DexmigVersionCheck, OldPartsOutsideSixteenBitsRaise) {
  for (const char* old_version : {"32768.0.20", "4.-32769.20", "4.0.99999", "4.0.32767.5"}) {
    SCOPED_TRACE(old_version);
    EXPECT_THROW(CompareVersions(std::string(old_version), std::string("5.0.20")),
                 dexmig::VersionOverflow);
  }
  EXPECT_EQ(dexmig::PartAsInt16("32767.4"), 32767);
  EXPECT_EQ(dexmig::PartAsInt16("-32768"), -32768);
}

TEST(DexmigVersionCheck, LeadingNumberRule) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"15a", 15},  {"15.1", 15.1}, {"", 0},     {" 1 5 ", 15}, {"-3", -3},
                        {"+2.5", 2.5}, {".5", 0.5},   {"x1", 0},   {"1.2.3", 1.2}, {"-", 0},
                        {"7.", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(dexmig::LeadingNumber(c.text), c.value);
  }
}

}  // namespace
