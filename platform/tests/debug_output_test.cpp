#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/state_root.h"

namespace {

TEST(DebugOutput, ACaptureGetsEachTextWhole) {
  platform::DebugOutputCapture capture;
  OutputDebugStringA("Rodo:DEBUG:abc\n");
  OutputDebugStringA("CConfig:    > Load\n");
  OutputDebugStringA(nullptr);
  EXPECT_EQ(capture.Texts(),
            (std::vector<std::string>{"Rodo:DEBUG:abc\n", "CConfig:    > Load\n", ""}));
  EXPECT_EQ(capture.Joined(), "Rodo:DEBUG:abc\nCConfig:    > Load\n");
}

TEST(DebugOutput, TheSettingNamesAFileThatTextsAreAppendedTo) {
  const std::string file = platform::StateRoot() + "/debug.txt";
  std::remove(file.c_str());
  setenv("ZUDAZAD_DEBUG_OUTPUT", file.c_str(), 1);
  OutputDebugStringA("one ");
  OutputDebugStringA("two\n");
  unsetenv("ZUDAZAD_DEBUG_OUTPUT");
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "one two\n");
}

}  // namespace
