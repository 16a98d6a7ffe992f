// The address conversions and the file versions the Version page shows.
#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>

#include "RodoUI/conversions.h"
#include "RodoUI/tests/applet_fixture.h"
#include "platform/modules.h"
#include "platform/state_root.h"
#include "testing/support/plugin_install.h"

namespace rodo_ui::testing {
namespace {

// Checks the conversion of dotted text to a 32-bit address and back, and the version read from a
// program file, then the page that shows such values. The page tests prepare registry values, an
// INI row or a plug-in file first and open the sheet afterwards, so that the values exist when
// page 4 is shown. The labels are read inside the callback, while the sheet is open.
TEST(Conversions, DottedTextToAddressAndBack) {
  struct Case {
    const char* text;
    DWORD address;
  };
  // The first part becomes the top byte and each part keeps its low eight bits: 300 is 0x12C and
  // leaves 0x2C, -1 leaves 0xFF. Missing, empty or non-numeric parts count as 0, and a fifth part
  // is ignored.
  const Case cases[] = {
      {"192.168.1.5", 0xC0A80105}, {"192.168.1", 0xC0A80100}, {"300.1.2.3", 0x2C010203},
      {"1.2.3.4.5", 0x01020304},   {"", 0},                    {" 7.x.-1.8", 0x0700FF08},
      {"10..2.3", 0x0A000203},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DottedToIp(c.text), c.address) << c.text;
  }
  EXPECT_EQ(IpToDotted(0xC0A80105), "192.168.1.5");
  EXPECT_EQ(IpToDotted(0xFFFFFFFF), "255.255.255.255");
}

TEST(Conversions, FileVersionOfARecordAndOfAFileWithout) {
  char self[4096];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  EXPECT_EQ(GetModuleFileVersion(self), "2.3.4.5");
  EXPECT_EQ(GetModuleFileVersion("/nonexistent/ZaroVuduvov.exe"), "");
}

TEST_F(AppletTest, VersionPageShowsDashesForMissingValuesOnly) {
  struct Case {
    const char* itil;  // nullptr: no value
    const char* lib3;
    const char* product;
    const char* lib3Shown;
  };
  // An empty ITILVersion shows a dash like a missing one, while an empty LIB3 is shown empty.
  const Case cases[] = {
      {nullptr, nullptr, "-", "-"},
      {"", "", "-", ""},
      {"4.6 SP2", "3, 1, 0, 12", "4.6 SP2", "3, 1, 0, 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    // A null deletes the value, so that nothing set by an earlier pass is shown.
    if (c.itil) SetRegistryString("Revi_3de", "ITILVersion", c.itil);
    else DeleteRegistryValue("Revi_3de", "ITILVersion");
    if (c.lib3) SetRegistryString("Rodo", "LIB3", c.lib3);
    else DeleteRegistryValue("Rodo", "LIB3");
    DeleteRegistryValue("Rodo", "LIB2");
    Exec("INSERT INTO INI (sAppId, sTopic, sItem, sTxt) VALUES ('Global', 'System', 'DBVersion', "
         "'4.60.12')");
    auto config = LoadConfig();
    const auto text = [](CRodoSheet& sheet, int id) {
      auto* label = qobject_cast<QLabel*>(sheet.Version().GetDlgItem(id));
      return label != nullptr ? label->text() : QString("(none)");
    };
    OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
      sheet.SetActivePage(4);
      EXPECT_EQ(text(sheet, CPageVersion::IDC_PRODUCT_VERSION), c.product);
      EXPECT_EQ(text(sheet, CPageVersion::IDC_LIB3_VERSION), c.lib3Shown);
      EXPECT_EQ(text(sheet, CPageVersion::IDC_LIB2_VERSION), "-");
      // Stored as 4.60.12; the page shows commas for the dots.
      EXPECT_EQ(text(sheet, CPageVersion::IDC_MDB_VERSION), "4,60,12");
      // No such files in the plug-in directory: empty fields.
      EXPECT_EQ(text(sheet, CPageVersion::IDC_RODO_VERSION), "");
      EXPECT_EQ(text(sheet, CPageVersion::IDC_ASN1_VERSION), "");
    });
    // Each pass inserts its own DBVersion row, so this one has to go before the next pass.
    Exec("DELETE FROM INI");
  }
}

// The link server's file as it is installed, the one built here: the page shows its version.
TEST_F(AppletTest, VersionPageShowsTheVersionOfTheInstalledLinkServer) {
  zudazad::testing::InstallIntoPluginDirectory(ASN1_SERVER_FILE, "libAsn1.so");
  auto config = LoadConfig();
  QString shown;
  OpenThroughHost(config.get(), [&](CRodoSheet& sheet) {
    sheet.SetActivePage(4);
    auto* label = qobject_cast<QLabel*>(sheet.Version().GetDlgItem(CPageVersion::IDC_ASN1_VERSION));
    ASSERT_NE(label, nullptr);
    shown = label->text();
  });
  EXPECT_EQ(shown.toStdString(), ASN1_FILE_VERSION);
}

}  // namespace
}  // namespace rodo_ui::testing
