// Runs a fuzz target's entry point over every seed of its corpus, so that the normal test run
// applies the target's checks to the seeds (a finding aborts the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/support/fuzz_state_root.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The suite is named after the target (FUZZ_TARGET), so every target's test has a name of its
// own.
#define SEED_TEST(target) TEST(target, EverySeedRunsClean)

SEED_TEST(FUZZ_TARGET) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_SEED_DIR)) {
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  }
  std::sort(seeds.begin(), seeds.end());
  ASSERT_FALSE(seeds.empty()) << FUZZ_SEED_DIR;
  for (const auto& path : seeds) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> octets{std::istreambuf_iterator<char>(in), {}};
    // An exactly sized copy, as libFuzzer hands its inputs.
    std::vector<std::uint8_t> input(octets.begin(), octets.end());
    input.shrink_to_fit();
    // A finding ends the process, before the trace could name the seed: the finding names it.
    zudazad::testing::NameFuzzInput(path.filename().c_str());
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
  }
  zudazad::testing::NameFuzzInput(nullptr);
}

}  // namespace
