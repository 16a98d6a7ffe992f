// The check of a configuration block before anything of it applies.
#include "TSP/Revi_3de/store/config_block_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace revi3de {
namespace {

// Runs CheckConfigBlock over a table of blocks, each a fresh valid block with one change, and
// compares both the verdict and the fault text. The builder zeroes the whole block first, so a
// text not set here is an empty, terminated string and a fault can come only from the case's own
// change. Two stations and one node are counted; the table entries behind them exist but lie
// outside the counts, which the garbage cases rely on.
std::unique_ptr<ZEVO_CFG_t> GoodBlock() {
  auto block = std::make_unique<ZEVO_CFG_t>();
  std::memset(block.get(), 0, sizeof *block);
  block->dwNumStations = 2;
  std::strcpy(block->szStationID[0], "201");
  std::strcpy(block->szStationName[0], "Anna");
  std::strcpy(block->szStationID[1], "202");
  block->dwNumNodes = 1;
  std::strcpy(block->node_id[0].szBoxName, "one");
  return block;
}

TEST(ConfigBlockCheck, CountsWithinTheTablesAndTextsEndingInTheirFields) {
  struct Case {
    const char* name;
    std::function<void(ZEVO_CFG_t&)> change;
    const char* fault;  // null: the block passes
  };
  // Limits are tried at the last good value and one past it. A 13-byte number field holds twelve
  // characters plus the terminator, so a memset of 13 leaves no zero in it. Station index 1 is the
  // last one counted, index 2 the first beyond.
  const Case cases[] = {
      {"a plain block", [](ZEVO_CFG_t&) {}, nullptr},
      {"5000 stations fill the table",
       [](ZEVO_CFG_t& b) { b.dwNumStations = 5000; }, nullptr},
      {"5001 stations", [](ZEVO_CFG_t& b) { b.dwNumStations = 5001; },
       "station count 5001 above 5000"},
      {"a count read as negative", [](ZEVO_CFG_t& b) { b.dwNumStations = 0xFFFFFFFF; },
       "station count 4294967295 above 5000"},
      {"64 nodes", [](ZEVO_CFG_t& b) { b.dwNumNodes = 64; }, nullptr},
      {"65 nodes", [](ZEVO_CFG_t& b) { b.dwNumNodes = 65; }, "node count 65 above 64"},
      {"a number of twelve characters",
       [](ZEVO_CFG_t& b) { std::strcpy(b.szStationID[1], "123456789012"); }, nullptr},
      {"a number filling its field",
       [](ZEVO_CFG_t& b) { std::memset(b.szStationID[1], '1', 13); },
       "szStationID[1] not terminated"},
      {"a name filling its field",
       [](ZEVO_CFG_t& b) { std::memset(b.szStationName[0], 'a', 41); },
       "szStationName[0] not terminated"},
      {"garbage beyond the station count is never read",
       [](ZEVO_CFG_t& b) { std::memset(b.szStationID[2], '1', 13); }, nullptr},
      {"a setting's text filling its field",
       [](ZEVO_CFG_t& b) { std::memset(b.szMOHRCAHigh, '9', 13); },
       "szMOHRCAHigh not terminated"},
      {"a node's text filling its field",
       [](ZEVO_CFG_t& b) { std::memset(b.node_id[0].szCurrencyType, 'E', 52); },
       "a text of node 0 not terminated"},
      {"garbage in a node beyond the count",
       [](ZEVO_CFG_t& b) { std::memset(b.node_id[1].szBoxName, 'x', 17); }, nullptr},
  };
  for (const Case& c : cases) {
    auto block = GoodBlock();
    c.change(*block);
    // The marker shows that a passing check leaves the caller's text alone.
    std::string fault = "untouched";
    EXPECT_EQ(c.fault == nullptr, CheckConfigBlock(*block, &fault)) << c.name;
    EXPECT_EQ(c.fault != nullptr ? c.fault : "untouched", fault) << c.name;
    // The fault argument may be omitted, and the verdict must stay the same.
    EXPECT_EQ(c.fault == nullptr, CheckConfigBlock(*block)) << c.name;
  }
}

}  // namespace
}  // namespace revi3de
