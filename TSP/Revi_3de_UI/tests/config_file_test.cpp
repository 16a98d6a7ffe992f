// The configuration file: its layout, both variants, the checksum, the older layout and every
// way a file can fail, which must leave the store as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/tests/provider_key.h"
#include "platform/state_root.h"

namespace revi3de_ui {
namespace {

using namespace revi3de_ui::testing;

// Binary mode keeps the CR LF pairs that LinesOf looks for. A file that cannot be opened reads as
// an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before an import opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // Stepping by 2 skips the CR LF. "a\r\nb\r\n" gives "a" and "b" and ends with pos at 6, the
  // size; text after the last break is left out of the result and fails the check below.
  for (size_t end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    lines.push_back(bytes.substr(pos, end - pos));
  }
  EXPECT_EQ(pos, bytes.size()) << "a last line without its line break";
  return lines;
}
// The inverse of LinesOf: each line gets its CR LF back, the last one too, so exported lines can
// be edited and joined into a file again.
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

void Fill(revi3de::CZevoReg& store) {
  revi3de::ZevoSettings& s = store.m_settings;
  s.System = 5;
  s.Port = 9;
  s.USBSaddr = "12";
  s.CAPI2032_DLL = "capi.dll";
  s.CAPIcontroller = 2;
  s.BaudRate = 19200;
  // Written to the file as a decimal number: 0x0A000001 is 10 * 16777216 + 1 = 167772161.
  s.IPaddress00 = 0x0A000001;
  s.IPport00 = 7002;
  // Matches the six characters of "secret". The length is a value of its own in the file and is
  // not worked out from the password.
  s.PassWordLength = 6;
  s.PassWord = "secret";
  s.AMHOSTpassword = "99";
  s.CheckInterval = 11;
  s.CheckTimeOut = 16;
  s.Garbage = 61;
  s.EstablishCSTA = 21;
  s.MaxInvokeTimeOut = 121;
  s.TransmissionInterval = 51;
  s.Zuvovo = 1;
  s.TrunkLow = "7801";
  s.TrunkHigh = "7920";
  s.MOH_RCA_Low = "##700";  // no leading digits: counts 0
  s.MOH_RCA_High = "900";
  s.RCAByIndex = 0;
  store.m_iTSPSyncPort = 8600;
  s.CSTAUser = "AMHOST";
  s.Trace = 0;
  s.DerurMille = 3;
  store.m_sOLMStationID = "301";
  store.m_sOLMStationName = "Anna";
}

// Every value a configuration file carries, as one text.
std::string Carried(const revi3de::CZevoReg& store) {
  const revi3de::ZevoSettings& s = store.m_settings;
  // The separators keep neighbouring values apart, so 1 and 23 do not read like 12 and 3. The last
  // four values, from SystemUI on, are not lines of the file; they are included so that a failing
  // import that touched them is noticed as well.
  std::ostringstream out;
  out << s.System << '|' << s.Port << '|' << s.USBSaddr << '|' << s.CAPI2032_DLL << '|'
      << s.CAPIcontroller << '|' << s.BaudRate << '|' << s.IPaddress00 << '|' << s.IPport00 << '|'
      << s.PassWordLength << '|' << s.PassWord << '|' << s.AMHOSTpassword << '|' << s.CheckInterval
      << '|' << s.CheckTimeOut << '|' << s.Garbage << '|' << s.EstablishCSTA << '|'
      << s.MaxInvokeTimeOut << '|' << s.TransmissionInterval << '|' << s.Zuvovo << '|' << s.TrunkLow
      << '|' << s.TrunkHigh << '|' << s.MOH_RCA_Low << '|' << s.MOH_RCA_High << '|' << s.RCAByIndex
      << '|' << store.m_iTSPSyncPort << '|' << s.CSTAUser << '|' << s.Trace << '|' << s.DerurMille
      << '|' << store.m_sOLMStationID << '|' << store.m_sOLMStationName << '|' << s.SystemUI << '|'
      << s.NumStations << '|' << s.EstablishCSTAMode << '|' << s.EstablishCSTATimeOut;
  return out.str();
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removed before and after each test, so that nothing kept under the key passes from one test
    // to the next.
    DeleteProviderKey();
    Fill(source);
  }
  void TearDown() override { DeleteProviderKey(); }

  // The file the filled store writes in a variant.
  std::vector<std::string> Exported(bool registryOnly) {
    SetVariant(registryOnly);
    EXPECT_EQ(CSettings(&source).ExportConfig(path.c_str()), 1);
    return LinesOf(ReadAll(path));
  }
  // Imports bytes into the target store in a variant; a failure must leave it untouched.
  int Import(const std::string& bytes, bool registryOnly) {
    SetVariant(registryOnly);
    WriteAll(path, bytes);
    // Taken anew for each call, because tests import into the same target repeatedly and a
    // successful import changes it.
    const std::string before = Carried(target);
    // 1 is success, -1 a file that cannot be opened and -2 a file whose contents are refused.
    const int result = CSettings(&target).ImportConfig(path.c_str());
    if (result != 1) {
      EXPECT_EQ(Carried(target), before) << "a failing file changed the store";
    }
    return result;
  }

  const std::string path = platform::StateRoot() + "/config.txt";
  revi3de::CZevoReg source;
  revi3de::CZevoReg target;
};

TEST_F(ConfigFileTest, TheDatabaseVariantsFileLineByLine) {
  const std::vector<std::string> expected = {
      "Derur CTI TAPI 3P configuration file",
      "5",
      "9",
      "12",
      "capi.dll",
      "2",
      "19200",
      "167772161",
      "7002",
      "6",
      "secret",
      "99",
      "11",
      "16",
      "61",
      "21",
      "121",
      "51",
      "1",
      "7801",
      "7920",
      "##700",
      "900",
      "0",
      "8600",
      "AMHOST",
      "0",
      "3",
      "167815399",
      "The file is checksum protected; don't alter file contents directly: always use the "
      "UserInterface"};
  EXPECT_EQ(Exported(false), expected);
}

TEST_F(ConfigFileTest, TheRegistryVariantCarriesTheSingleLineInTheSum) {
  const std::vector<std::string> lines = Exported(true);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[27], "301");
  EXPECT_EQ(lines[28], "Anna");
  EXPECT_EQ(lines[29], "3");
  EXPECT_EQ(lines[30], "167815700");  // 301 more; "Anna" counts 0
}

TEST_F(ConfigFileTest, TheFileIsReadableByItsOwnerOnly) {
  WriteAll(path, "old");
  // A mode given when a file is created has no effect on one that exists, so an existing file with
  // wider rights is tried first.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  Exported(false);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // With the file gone, the second export has to create it, which covers the other way to reach
  // mode 0600.
  std::remove(path.c_str());
  Exported(true);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(CSettings(&source).ExportConfig("/nonexistent/dir/config.txt"), -1);
}

TEST_F(ConfigFileTest, BothVariantsRoundTrip) {
  for (bool registryOnly : {false, true}) {
    revi3de::CZevoReg fresh;
    const std::string bytes = Joined(Exported(registryOnly));
    SetVariant(registryOnly);
    WriteAll(path, bytes);
    ASSERT_EQ(CSettings(&fresh).ImportConfig(path.c_str()), 1) << registryOnly;
    revi3de::CZevoReg expected;
    Fill(expected);
    if (registryOnly) {
      expected.m_settings.DerurMille = 0;  // taken only by the database variant
    } else {
      expected.m_sOLMStationID = fresh.m_sOLMStationID;  // the single line is not carried
      expected.m_sOLMStationName = fresh.m_sOLMStationName;
    }
    // Copied from the result, which leaves SystemUI out of the comparison.
    expected.m_settings.SystemUI = fresh.m_settings.SystemUI;
    EXPECT_EQ(Carried(fresh), Carried(expected)) << registryOnly;
  }
}

TEST_F(ConfigFileTest, HandEditedFiles) {
  const std::vector<std::string> file = Exported(false);
  const struct {
    const char* what;
    int line;  // 1-based; 0: the change is in edit
    const char* value;
    int result;
  } cases[] = {
      {"System, summed", 2, "4", -2},
      {"USBSaddr, summed by its number", 4, "13", -2},
      {"USBSaddr with a tail that strtoul does not read", 4, "12abc", 1},
      {"IPport00 with a leading blank", 9, " 7002", 1},
      {"CAPI2032.DLL, not summed", 5, "other.dll", 1},
      {"PassWord, not summed", 11, "geheim", 1},
      {"listener port, not summed", 25, "1", 1},
      {"CSTAUser, not summed", 26, "X", 1},
      {"Trace, not summed", 27, "1", 1},
      {"DerurMille, not summed", 28, "0", 1},
      {"checksum", 29, "167815398", -2},
      {"header in lower case", 1, "derur CTI TAPI 3P configuration file", -2},
      {"warning changed", 30, "The file is checksum protected", -2},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one edit does not carry over into the next.
    std::vector<std::string> edited = file;
    edited[static_cast<size_t>(c.line - 1)] = c.value;
    EXPECT_EQ(Import(Joined(edited), false), c.result) << c.what;
  }
}

TEST_F(ConfigFileTest, FilesOfTheWrongShape) {
  const std::string good = Joined(Exported(false));
  const std::vector<std::string> lines = LinesOf(good);
  std::string lf;
  for (const std::string& l : lines) lf += l + "\n";
  std::vector<std::string> extra = lines;
  extra.push_back("");
  std::vector<std::string> missing = lines;
  // Drops the sixth line, the CAPI controller, so every later value moves up one place and is read
  // as its neighbour.
  missing.erase(missing.begin() + 5);
  const struct {
    const char* what;
    std::string bytes;
    int result;
  } cases[] = {
      {"no final line break: the warning's last character is cut", good.substr(0, good.size() - 2),
       -2},
      {"an extra empty line", Joined(extra), -2},
      {"a line left out", Joined(missing), -2},
      {"LF line breaks read as CR LF", lf, 1},
      {"empty", "", -2},
      {"the header alone", lines[0] + "\r\n", -2},
  };
  for (const auto& c : cases) EXPECT_EQ(Import(c.bytes, false), c.result) << c.what;
  // A file that does not exist gives -1, unlike the empty file above, which can be opened and is
  // refused with -2.
  EXPECT_EQ(CSettings(&target).ImportConfig((path + ".missing").c_str()), -1);
}

TEST_F(ConfigFileTest, AFileOfTheOtherVariantIsRefused) {
  const std::string database = Joined(Exported(false));
  const std::string registry = Joined(Exported(true));
  EXPECT_EQ(Import(database, true), -2);
  EXPECT_EQ(Import(registry, false), -2);
}

TEST_F(ConfigFileTest, APasswordLengthOf256FailsItsOwnChecksum) {
  source.m_settings.PassWordLength = 256;
  const std::vector<std::string> lines = Exported(false);
  EXPECT_EQ(lines[9], "256");  // written in full
  EXPECT_EQ(Import(Joined(lines), false), -2);
}

TEST_F(ConfigFileTest, ALongPasswordIsCutToTwelveCharacters) {
  source.m_settings.PassWord = "1234567890abc";
  source.m_settings.PassWordLength = 13;
  const std::vector<std::string> lines = Exported(false);
  EXPECT_EQ(lines[10], "1234567890ab");
  ASSERT_EQ(Import(Joined(lines), false), 1);
  EXPECT_EQ(target.m_settings.PassWord, "1234567890ab");
  // The length is kept as written and not adapted to the cut text: 12 characters come back with a
  // length of 13. The password is not summed, so the cut does not upset the checksum.
  EXPECT_EQ(target.m_settings.PassWordLength, 13u);
}

TEST_F(ConfigFileTest, TheOlderLayoutHasNoListenerPortUserOrTrace) {
  for (bool registryOnly : {false, true}) {
    std::vector<std::string> lines = Exported(registryOnly);
    // The end of the range is exclusive, so indexes 24, 25 and 26 go: listener port, CSTAUser and
    // Trace. None of them is summed, which is why the checksum line still holds without being
    // recalculated.
    lines.erase(lines.begin() + 24, lines.begin() + 27);  // lines 25 to 27
    ASSERT_EQ(lines.size(), registryOnly ? 29u : 27u);
    // Values other than the expected ones, to show that the import clears what the older layout
    // lacks instead of leaving it.
    target.m_settings.CSTAUser = "before";
    target.m_settings.Trace = 1;
    target.m_iTSPSyncPort = 8503;
    ASSERT_EQ(Import(Joined(lines), registryOnly), 1) << registryOnly;
    EXPECT_EQ(target.m_settings.CSTAUser, "");
    EXPECT_EQ(target.m_iTSPSyncPort, 0);
    EXPECT_EQ(target.m_settings.Trace, 0u);
    // The target still holds 3 from the database pass when the registry pass runs, so the 0 shows
    // that this import resets the value.
    EXPECT_EQ(target.m_settings.DerurMille, registryOnly ? 0u : 3u);
    EXPECT_EQ(target.m_settings.BaudRate, 19200u);
    EXPECT_EQ(target.m_settings.MOH_RCA_High, "900");
  }
}

TEST_F(ConfigFileTest, AnImportChangesOnlyTheStoreInMemory) {
  revi3de::CZevoReg other;
  const std::string bytes = Joined(Exported(false));
  // The file has no line for these three, so a successful import must leave them at the values set
  // here.
  target.m_settings.NumStations = 7;
  target.m_settings.EstablishCSTAMode = 1;
  target.m_settings.SystemUI = 4;
  ASSERT_EQ(Import(bytes, false), 1);
  EXPECT_EQ(target.m_settings.NumStations, 7);
  EXPECT_EQ(target.m_settings.EstablishCSTAMode, 1u);
  EXPECT_EQ(target.m_settings.SystemUI, 4u);
}

}  // namespace
}  // namespace revi3de_ui
