// The General page's system codes: what each stores and which rules it brings.
#include <gtest/gtest.h>

#include <string>

#include "TSP/Revi_3de_UI/system_codes.h"

namespace revi3de_ui {
namespace {

std::string Text(const char* s) { return s != nullptr ? s : "(none)"; }

TEST(SystemCodes, EachEntryStoresItsValuesAndBringsItsRules) {
  struct Case {
    int code;
    UINT text;
    StoredSystem stored;
    bool nodesTab;
    bool tcpOnly;
    bool directAddress;
    const char* port;
    const char* trunkLow;
    const char* trunkHigh;
  };
  // In the order the system list shows them.
  const Case cases[] = {
      {9, 196, {2, 4}, false, true, true, "8800", "##700", "##949"},
      {10, 200, {2, 5}, false, true, true, "7001", "7801", "7840"},
      {8, 195, {2, 3}, false, true, true, "7001", "7801", "7840"},
      {6, 133, {2, 1}, false, false, true, "7001", "7801", "7920"},
      {5, 166, {5, 0}, true, true, false, nullptr, "", ""},
      {7, 191, {3, 2}, true, true, false, nullptr, "", ""},
  };
  ASSERT_EQ(std::size(kSystemCodes), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(static_cast<int>(kSystemCodes[i].code), c.code);
    const SystemCodeRule* rule = RuleOfCode(c.code);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->textId, c.text);
    EXPECT_EQ(StoredOfCode(c.code), c.stored);
    EXPECT_EQ(rule->nodesTab, c.nodesTab);
    EXPECT_EQ(rule->tcpOnly, c.tcpOnly);
    EXPECT_EQ(rule->directAddress, c.directAddress);
    EXPECT_EQ(Text(rule->port), Text(c.port));
    EXPECT_EQ(std::string(rule->trunkLow), c.trunkLow);
    EXPECT_EQ(std::string(rule->trunkHigh), c.trunkHigh);
    // What a code stores selects the same code again.
    EXPECT_EQ(CodeOfStored(c.stored.system, c.stored.derurMille), c.code);
  }
}

TEST(SystemCodes, StoredValuesWithoutAnEntry) {
  struct Case {
    DWORD system;
    DWORD derurMille;
    std::optional<int> code;
    bool hasEntry;
  };
  const Case cases[] = {
      {1, 0, 1, false},   // no entry has code 1: the page selects the first entry
      {2, 0, 2, false},   // System 2 needs its DerurMille
      {3, 0, 3, false},
      {5, 0, 5, true},
      {9, 0, 9, true},    // a code stored directly as System
      {3, 2, 7, true},    // DerurMille decides, whatever System says
      {1, 4, 9, true},
      {2, 7, std::nullopt, false},  // leaves the selection as it was
      {2, 0xFFFFFFFF, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.system << "/" << c.derurMille);
    const std::optional<int> code = CodeOfStored(c.system, c.derurMille);
    EXPECT_EQ(code, c.code);
    if (code) {
      EXPECT_EQ(RuleOfCode(*code) != nullptr, c.hasEntry);
    }
  }
  // A code without an entry is stored as System with DerurMille 0.
  EXPECT_EQ(StoredOfCode(1), (StoredSystem{1, 0}));
  EXPECT_EQ(StoredOfCode(0), (StoredSystem{0, 0}));
}

TEST(SystemCodes, LinkFieldsAndTransmissionInterval) {
  struct Case {
    int link;
    std::optional<LinkFields> fields;
    DWORD interval;
  };
  const Case cases[] = {
      {0, LinkFields{true, false, false}, 100},  {1, LinkFields{false, true, false}, 100},
      {8, LinkFields{false, true, false}, 100},  {9, LinkFields{false, false, true}, 50},
      {10, std::nullopt, 100},                   {-1, std::nullopt, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(LinkFieldsOf(c.link), c.fields);
    EXPECT_EQ(TransmissionIntervalFor(c.link), c.interval);
  }
}

}  // namespace
}  // namespace revi3de_ui
