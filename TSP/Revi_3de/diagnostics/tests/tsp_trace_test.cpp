#include "TSP/Revi_3de/diagnostics/tsp_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/state_root.h"
#include "testing/support/plugin_install.h"

namespace revi3de {
namespace {

using CSTA3V6::Aarq;
using CSTA3V6::CSTAMsg;
using Bytes = std::vector<unsigned char>;

const std::string kBannerIn =
    "\n-------------------- CSTA Phase 3 Trace-Output from Vuzize TAPI 460 V2.0 ---------- "
    "PBX -> PC\n";
const std::string kBannerOut =
    "\n-------------------- CSTA Phase 3 Trace-Output from Vuzize TAPI 460 V2.0 ---------- "
    "PBX <- PC\n";
const std::string kClosing = "\n" + std::string(93, '-') + "\n";

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Printed(const CSTAMsg& msg) {
  std::ostringstream out;
  msg.PrintText(out, false, 4);
  return out.str();
}

class TspTrace : public ::testing::Test {
 protected:
  void TearDown() override {
    Zuvovo_UnLoad();
    SetZuvovoSupport(FALSE);
    SetZuvovoSetting(0);
    SetCstaPhase3(true);
    SetTraceSwitch(true);
    std::filesystem::remove(std::filesystem::path(platform::PluginDirectory()) / "Vuziro3.dll");
  }
  static void InstallFake() {
    std::filesystem::create_directories(platform::PluginDirectory());
    zudazad::testing::InstallIntoPluginDirectory(FAKE_VUZIRO3_FILE, "Vuziro3.dll");
  }
  template <class F>
  static F Export(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(LoadLibraryA("Vuziro3.dll"), name));
  }
};

TEST_F(TspTrace, EachMessageGoesOutAsOneTextBetweenBannerAndClosingLine) {
  const CSTAMsg msg = Aarq(Text("GWIYWO"), Text("462913"));
  platform::DebugOutputCapture debug;
  TraceCstaMessage(1, msg);
  TraceCstaMessage(0, msg);
  const auto texts = debug.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], kBannerIn + Printed(msg) + kClosing);
  EXPECT_EQ(texts[1], kBannerOut + Printed(msg) + kClosing);
  // The authentication value of the login is masked.
  EXPECT_EQ(texts[0].find("462913"), std::string::npos);
  EXPECT_EQ(texts[0].find("343632393133"), std::string::npos);
  EXPECT_NE(texts[0].find("\"******\""), std::string::npos);
}

// A message whose text is longer than the trace: the trace is the banner and the text's start,
// as much as it holds. An AARQ of 12000 octets of implementation information, as received.
TEST_F(TspTrace, AMessageLongerThanTheTraceShowsTheStartOfItsText) {
  Bytes octets = {0x60, 0x82, 0x2E, 0xED, 0xA1, 0x07, 0x06, 0x05, 0x2B,
                  0x0C, 0x00, 0x81, 0x5A, 0x9D, 0x82, 0x2E, 0xE0};
  octets.resize(octets.size() + 12000, 0x01);
  CSTAMsg msg;
  ASSERT_TRUE(CSTAMsg::Decode(msg, octets.data(), octets.size()));
  std::ostringstream whole;
  msg.PrintFullText(whole, false, 4);
  ASSERT_GT(whole.str().size(), kCstaTraceBufferSize);
  platform::DebugOutputCapture debug;
  TraceCstaMessage(1, msg);
  const auto texts = debug.Texts();
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(texts[0].size(), kCstaTraceBufferSize - 1);
  EXPECT_TRUE(texts[0] == (kBannerIn + whole.str()).substr(0, kCstaTraceBufferSize - 1));
}

TEST_F(TspTrace, NothingReachesTheDebuggerOutputWithTheSwitchOff) {
  SetTraceSwitch(false);
  platform::DebugOutputCapture debug;
  TraceCstaMessage(1, Aarq(Text("a"), Text("b")));
  DebugTrace("text");
  DbgTrace("text");
  EXPECT_TRUE(debug.Texts().empty());
}

TEST_F(TspTrace, WithoutTheTraceLibraryLoadFailsAndTheProviderTraces) {
  EXPECT_FALSE(Zuvovo_Load());
  SetZuvovoSupport(FALSE);
  SetZuvovoSetting(1);
  platform::DebugOutputCapture debug;
  const CSTAMsg msg = Aarq(Text("a"), Text("b"));
  TraceCstaMessage(0, msg);
  EXPECT_EQ(debug.Joined(), kBannerOut + Printed(msg) + kClosing);
}

TEST_F(TspTrace, TheTraceLibraryIsLoadedFromThePluginDirectoryAndWritesTheTrace) {
  InstallFake();
  platform::EventLogCapture events;
  std::string loadTrace;
  {
    platform::DebugOutputCapture debug;
    ASSERT_TRUE(Zuvovo_Load());
    loadTrace = debug.Joined();
  }
  const auto records = events.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, 4001u);
  EXPECT_EQ(records[0].category, 12);
  EXPECT_EQ(records[0].type, EVENTLOG_INFORMATION_TYPE);
  ASSERT_EQ(records[0].strings.size(), 1u);
  const std::string& insertion = records[0].strings[0];
  ASSERT_EQ(insertion.size(), std::string("Vuziro3.dll: 12345678H").size()) << insertion;
  EXPECT_EQ(insertion.rfind("Vuziro3.dll: ", 0), 0u);
  const std::string handle = insertion.substr(13, 8);
  EXPECT_EQ(loadTrace, "\n\nRevi_3de.TSP: Zuvovo_Load, GetModuleHandle(\"Vuziro3.dll\"): " +
                           handle + "H \n\n");

  auto setResult = Export<void (*)(int)>("FakeZuvovo_SetResult");
  auto calls = Export<int (*)()>("FakeZuvovo_Calls");
  auto last = Export<const void* (*)()>("FakeZuvovo_LastMessage");
  ASSERT_TRUE(setResult && calls && last);
  // The fake stays loaded for the rest of the process once a test has looked up its exports,
  // so its call count is taken from here on.
  const int callsBefore = calls();
  const CSTAMsg msg = Aarq(Text("a"), Text("b"));

  // Loaded but not yet switched on by the configuration: the provider traces.
  SetZuvovoSupport(TRUE);
  auto traces = std::make_unique<platform::DebugOutputCapture>();
  TraceCstaMessage(1, msg);
  EXPECT_EQ(calls() - callsBefore, 0);

  SetZuvovoSetting(1);
  setResult(1);  // the library writes the text itself
  TraceCstaMessage(1, msg);
  EXPECT_EQ(calls() - callsBefore, 1);
  EXPECT_EQ(last(), &msg);
  setResult(0);  // the library asks the provider to print
  TraceCstaMessage(0, msg);
  EXPECT_EQ(calls() - callsBefore, 2);
  const auto texts = traces->Texts();
  traces.reset();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], kBannerIn + Printed(msg) + kClosing);
  EXPECT_EQ(texts[1], "fake trace text\n");
  EXPECT_EQ(texts[2], Printed(msg) + "\n");

  EXPECT_TRUE(Zuvovo_UnLoad());
  platform::DebugOutputCapture afterUnload;
  TraceCstaMessage(1, msg);
  EXPECT_EQ(afterUnload.Joined(), kBannerIn + Printed(msg) + kClosing);
}

TEST_F(TspTrace, APhase2LinkLoadsNoTraceLibrary) {
  InstallFake();
  SetCstaPhase3(false);
  EXPECT_TRUE(Zuvovo_Load());
  SetZuvovoSupport(TRUE);
  SetZuvovoSetting(1);
  platform::DebugOutputCapture debug;
  const CSTAMsg msg = Aarq(Text("a"), Text("b"));
  TraceCstaMessage(1, msg);
  EXPECT_EQ(debug.Joined(), kBannerIn + Printed(msg) + kClosing);
}

}  // namespace
}  // namespace revi3de
