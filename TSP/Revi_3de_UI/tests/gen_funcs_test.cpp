// The shared utilities: the variant switch, the checks, the conversions, file versions, a line's
// address through a stand-in "tapi32.dll", and the confirmations and reports.
#include "TSP/Revi_3de_UI/gen_funcs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/modules.h"
#include "platform/state_root.h"
#include "testing/ui/ui_testing.h"

namespace revi3de_ui {
namespace {

using namespace revi3de_ui::testing;

TEST(GenFuncsTest, OnlyTheExactWordNoSelectsTheRegistryVariant) {
  // The long text begins with "No", so a comparison of the first letters alone would wrongly
  // accept it.
  const struct {
    const char* value;  // null: no value
    BOOL registry;
  } cases[] = {{"No", TRUE},     {"no", FALSE},
               {"No ", FALSE},   {"NO", FALSE},
               {"Yes", FALSE},   {"", FALSE},
               {nullptr, FALSE}, {"No-and-a-text-longer-than-sixteen", FALSE}};
  for (const auto& c : cases) {
    // Starts each case without the key, so no value is left over from the case before.
    DeleteProviderKey();
    if (c.value != nullptr) SetProviderText("Vuzize460", c.value);
    // Writes an unrelated value, so that the key exists and only the value asked for is missing.
    // The check after the loop covers the missing key.
    if (c.value == nullptr) SetProviderText("Other", "x");
    EXPECT_EQ(CGenFuncs::IsRegistryVariant(), c.registry) << (c.value ? c.value : "(none)");
  }
  DeleteProviderKey();
  EXPECT_FALSE(CGenFuncs::IsRegistryVariant());  // no key at all
}

TEST(GenFuncsTest, CallNumbersAndDigitStrings) {
  // Empty text passes both checks, so a caller that needs a number has to test for emptiness
  // itself. The byte 0xB2 is negative where char is signed, and must not count as a digit.
  const struct {
    const char* text;
    BOOL callNumber;
    BOOL digits;
  } cases[] = {
      {"", TRUE, TRUE},       {"0123456789", TRUE, TRUE}, {"*12#", TRUE, FALSE},
      {"12a", FALSE, FALSE},  {"+4989", FALSE, FALSE},    {"1 2", FALSE, FALSE},
      {"##700", TRUE, FALSE}, {"\xB2", FALSE, FALSE},     {"---", FALSE, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CGenFuncs::IsCallNumber(c.text), c.callNumber) << c.text;
    EXPECT_EQ(CGenFuncs::IsAllDigits(c.text), c.digits) << c.text;
  }
}

TEST(GenFuncsTest, AddressesAsNumbersAndAsDottedText) {
  // The first part of the dotted text is the highest byte: 0xC0A80001 splits into C0, A8, 00 and
  // 01, which gives 192.168.0.1.
  const struct {
    DWORD address;
    const char* text;
  } toText[] = {{0xC0A80001, "192.168.0.1"},
                {0xFFFFFFFF, "255.255.255.255"},
                {0, "0.0.0.0"},
                {0x0A010203, "10.1.2.3"},
                {0x7F000001, "127.0.0.1"}};
  for (const auto& c : toText) EXPECT_EQ(CGenFuncs::IpToString(c.address), c.text);

  const struct {
    const char* text;
    DWORD address;
  } toNumber[] = {
      {"192.168.0.1", 0xC0A80001}, {"10.0.0", 0x0A000000},
      {"300.1.1.1", 0x2C010101},   {"", 0},
      {"1.2.3.4.5", 0x01020304},   {" 7.x.-1.9", 0x0700FF09},
      {"10..3.4", 0x0A000304},     {"255.255.255.255", 0xFFFFFFFF},
  };
  for (const auto& c : toNumber) {
    EXPECT_EQ(CGenFuncs::StringToIp(c.text), c.address) << c.text;
  }
}

TEST(GenFuncsTest, FileVersionsComeFromTheModulesVersionRecord) {
  // This test program carries a record of version 1.2.3.4.
  EXPECT_EQ(CGenFuncs::GetFileVersion("revi3de_ui_tests"), "1, 2, 3, 4");
  const std::string plain = platform::StateRoot() + "/plain.txt";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // version is asked for.
  std::ofstream(plain) << "no record here\n";
  EXPECT_EQ(CGenFuncs::GetFileVersion(plain.c_str()), "");
  // A missing file gives the same empty text as a file without a record, so the result does not
  // tell them apart.
  EXPECT_EQ(CGenFuncs::GetFileVersion("ReveroV.dll"), "");  // not installed
}

// "tapi32.dll" stand-in: line 7 has the address "4711" and needs 300 bytes; line 8 fails.
int g_capsCalls = 0;
// The buffer size offered in the latest call, which shows whether the caller started with the size
// it had learned.
DWORD g_lastTotalSize = 0;
LONG FakeLineGetAddressCaps(HLINEAPP, DWORD device, DWORD address, DWORD, DWORD extVersion,
                            LPLINEADDRESSCAPS caps) {
  ++g_capsCalls;
  g_lastTotalSize = caps->dwTotalSize;
  // Only address 0 without an extension version is accepted, so a caller passing anything else
  // gets the error as well.
  if (device == 8 || address != 0 || extVersion != 0) return static_cast<LONG>(0x80000012);
  constexpr DWORD kNeeded = 300;
  caps->dwNeededSize = kNeeded;
  // Too small a buffer is no error: the call returns 0 and fills in just the sizes. The caller has
  // to compare dwNeededSize with dwTotalSize and ask again.
  if (caps->dwTotalSize < kNeeded) {
    caps->dwUsedSize = sizeof(LINEADDRESSCAPS);
    return 0;
  }
  caps->dwUsedSize = kNeeded;
  // The size counts the closing null, 4 + 1. The offset runs from the start of the structure, and
  // 240 lies beyond a first buffer of 228 bytes, so the text can be read only after the second
  // call.
  caps->dwAddressSize = 5;
  caps->dwAddressOffset = 240;
  std::memcpy(reinterpret_cast<char*>(caps) + 240, "4711", 5);
  return 0;
}

class TapiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterBuiltinModule(
        "tapi32.dll", {{"lineGetAddressCaps", reinterpret_cast<FARPROC>(&FakeLineGetAddressCaps)}});
    // The counter is global and would otherwise carry over from the test before.
    g_capsCalls = 0;
  }
  void TearDown() override { platform::UnregisterBuiltinModule("tapi32.dll"); }
};

TEST_F(TapiClientTest, AnAddressThatNeedsMoreRoomIsReadWithASecondCallAndTheSizeIsKept) {
  // The size is kept for the whole process and not reset by the fixture, so no earlier test may
  // have read a longer record.
  ASSERT_EQ(CGenFuncs::AddressCapsSize(), 228u);  // first use in this process
  EXPECT_EQ(CGenFuncs::GetLineAddress(nullptr, 7, 0x00020000), "4711");
  // The first call offers 228 bytes and learns that 300 are needed; the second offers 300 and gets
  // the address.
  EXPECT_EQ(g_capsCalls, 2);
  EXPECT_EQ(CGenFuncs::AddressCapsSize(), 300u);
  g_capsCalls = 0;
  auto caps = CGenFuncs::GetAddressCaps(nullptr, 7, 0, 0x00020000);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(g_capsCalls, 1);
  EXPECT_EQ(g_lastTotalSize, 300u);
  EXPECT_EQ(caps->dwTotalSize, 300u);
}

TEST_F(TapiClientTest, ARefusalOrAMissingModuleGivesNoAddress) {
  EXPECT_EQ(CGenFuncs::GetAddressCaps(nullptr, 8, 0, 0x00020000), nullptr);
  EXPECT_EQ(CGenFuncs::GetLineAddress(nullptr, 8, 0x00020000), "");
  platform::UnregisterBuiltinModule("tapi32.dll");
  // The two refused calls above were counted too, so the counter starts again before the module's
  // absence is tested.
  g_capsCalls = 0;
  EXPECT_EQ(CGenFuncs::GetLineAddress(nullptr, 7, 0x00020000), "");
  // The function must be looked up anew for each request: a pointer kept from the calls above
  // would still reach the function and raise the count.
  EXPECT_EQ(g_capsCalls, 0);
}

// The file dialogs and message boxes of the imports and exports, in English.
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zudazad::testing::EnsureOffscreenApplication();
    // The expected texts are English, so the language is fixed here and released again in
    // TearDown.
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  void TearDown() override {
    // The presenter is static and may refer to locals of the finished test, so it must not stay
    // set for the next one.
    CFileDialog::SetPresenter({});
    unsetenv("LC_ALL");
  }
  zudazad::testing::CFakeMessageBoxes boxes;
};

TEST_F(ReportsTest, ResultsAreReportedWithTheirTextsAndCaptions) {
  // The sign of the result picks the box: negative is an error, 0 stays silent and positive is a
  // success. Only -2 on import names the line.
  const struct {
    bool import;
    int result;
    const char* text;  // null: no box
    const char* caption;
  } cases[] = {
      {true, -2, "Plausibility error.: /tmp/a.txt line: 7", "Error"},
      {true, -1, "Can't open file. /tmp/a.txt", "Error"},
      {true, 0, nullptr, nullptr},
      {true, 3, "Import Ok File: /tmp/a.txt", "Import"},
      {false, -1, "Can't open file. /tmp/a.txt", "Error"},
      {false, 0, nullptr, nullptr},
      {false, 1, "Export Ok File: /tmp/a.txt", "Export"},
  };
  for (const auto& c : cases) {
    boxes.shown.clear();
    const int answer = c.import ? CGenFuncs::ReportImportResult("/tmp/a.txt", c.result, 7)
                                : CGenFuncs::ReportExportResult("/tmp/a.txt", c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(answer, 0);
      EXPECT_TRUE(boxes.shown.empty());
      continue;
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << c.result;
    EXPECT_EQ(boxes.shown[0].text.toStdString(), c.text);
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), c.caption);
    EXPECT_EQ(boxes.shown[0].type, ui::MB_OK | ui::MB_SYSTEMMODAL);
    // The answer is 1 after an error as after a success, so it does not tell how the transfer
    // went.
    EXPECT_EQ(answer, 1);
  }
}

TEST_F(ReportsTest, ACancelledFileDialogAsksNothing) {
  std::string title;
  CFileDialog::SetPresenter([&title](const CFileDialog& d, std::string&) {
    title = d.Title();
    EXPECT_FALSE(d.IsOpenDialog());
    EXPECT_EQ(d.Flags(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN);
    return false;
  });
  char path[MAX_PATH] = "unchanged";
  EXPECT_FALSE(CGenFuncs::ConfirmExport(path, nullptr));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_STREQ(path, "unchanged");
  // Also proves that the presenter ran, since the checks inside it would otherwise be skipped
  // unnoticed.
  EXPECT_EQ(title, "Select export file...");
}

TEST_F(ReportsTest, TheImportIsConfirmedOnlyWithYes) {
  CFileDialog::SetPresenter([](const CFileDialog& d, std::string& chosen) {
    EXPECT_TRUE(d.IsOpenDialog());
    EXPECT_EQ(d.Flags(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    EXPECT_EQ(d.Filter(), "All (*.*)|*.*|Text (*.txt)|*.TXT||");
    chosen = "/tmp/config.txt";
    return true;
  });
  for (int answer : {ui::IDYES, ui::IDNO}) {
    boxes.shown.clear();
    boxes.answer = answer;
    char path[MAX_PATH] = {};
    EXPECT_EQ(CGenFuncs::ConfirmImport(path, nullptr), answer == ui::IDYES);
    // The chosen path is written even when the user answers No, so callers must go by the return
    // value and not by a filled buffer.
    EXPECT_STREQ(path, "/tmp/config.txt");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
              "Are you sure to import the file:  /tmp/config.txt ?");
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), "Import");
    // The second button is the default, so pressing Enter without reading answers No.
    EXPECT_EQ(boxes.shown[0].type,
              ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2 | ui::MB_SYSTEMMODAL);
  }
}

}  // namespace
}  // namespace revi3de_ui
