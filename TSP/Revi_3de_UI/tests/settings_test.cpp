// The message texts by language and the settings facade's station and node look-ups.
#include "TSP/Revi_3de_UI/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace revi3de_ui {
namespace {

// The match is on whole language ids, not on the primary language: 6151 is 0x1807 and shares its
// low part 7 with 1031 (0x407), yet gets English.
TEST(MsgTextTest, TheGermanLocalesGetGermanEveryOtherLanguageEnglish) {
  const struct {
    LANGID language;
    bool german;
  } languages[] = {{1031, true},  {2055, true},  {3079, true},  {4103, true}, {5127, true},
                   {1033, false}, {1036, false}, {2057, false}, {0, false},   {6151, false}};
  for (const auto& l : languages) {
    EXPECT_STREQ(GetMsgText(13, l.language), l.german ? "Export erfolgreich" : "Export Ok")
        << l.language;
  }
}

// Texts are numbered 1 to 27. The numbers 0, 28 and -1 lie just outside and give "?" in both
// languages instead of failing.
TEST(MsgTextTest, TextsAndTheirExactEnds) {
  const struct {
    int n;
    const char* german;
    const char* english;
  } cases[] = {
      {0, "?", "?"},
      {1, "Abbruch ?", "Abort ?"},
      {5, "Plausibilitätsfehler.", "Plausibility error."},
      {7, "Sind Sie sicher, dass Sie die Datei importieren möchten :",
       "Are you sure to import the file: "},
      {12, "Sind Sie sicher, dass Sie die Einträge exportieren wollen : Datei ",
       "Are you sure to export into file: "},
      {17, "Fehler", "Error"},
      {22,
       "ZEV-Import kann bis zu 30 Sekunden dauern.\nWährend dieser Zeit ist der "
       "Konfigurations-Dialog inaktiv.\nSoll jetzt mit dem ZEV-Import begonnen werden ?",
       "ZEV import can take up to 30 seconds.\nDuring this time the configuration dialog is "
       "inactive.\nDo you want to start the ZEV import now ?"},
      {25, "UCD-", "UCD-"},
      {27, "COM-Fehler", "COM-Error"},
      {28, "?", "?"},
      {-1, "?", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(GetMsgText(c.n, 3079), c.german) << c.n;
    EXPECT_STREQ(GetMsgText(c.n, 1033), c.english) << c.n;
  }
  // Checks that no number in the range falls through to the placeholder; only the German side is
  // walked in full.
  for (int n = 1; n <= 27; ++n) EXPECT_STRNE(GetMsgText(n, 1031), "?") << n;
}

TEST(MsgTextTest, TheLanguageIsTakenFromTheSystemAtEveryCall) {
  const char* saved = getenv("LC_ALL");
  // The value is copied because setenv may invalidate the pointer getenv returned. The pointer
  // itself then serves only to tell an unset variable from an empty one.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("LC_ALL", "de_AT.UTF-8", 1);
  // EXPECT rather than ASSERT matters here: a failure does not leave the function, so the
  // environment is still restored below.
  EXPECT_STREQ(GetMsgText(13), "Export erfolgreich");
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  EXPECT_STREQ(GetMsgText(13), "Export Ok");
  if (saved != nullptr) {
    setenv("LC_ALL", keep.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// A store that counts the station look-ups the facade makes.
class CountingStore : public revi3de::CZevoReg {
 public:
  // Counts, then defers to the real look-up, so results are unchanged.
  CString GetStationID(int i) override {
    ++lookups;
    return CZevoReg::GetStationID(i);
  }
  int lookups = 0;
};

class SettingsLookupTest : public ::testing::Test {
 protected:
  // Slot 0 is taken by the neutral line, so the first station a test adds gets index 1.
  void SetUp() override {
    store.AddStation(new revi3de::CStation);  // the neutral line
    store.GetStation(0)->cntLink = 0;
  }
  CountingStore store;
  CSettings settings{&store};
};

TEST_F(SettingsLookupTest, WithoutStationsNoStationIsAskedFor) {
  // The count is zeroed although slot 0 exists. The search must go by the count and give up before
  // its first look-up.
  store.m_settings.NumStations = 0;
  EXPECT_EQ(settings.FindStationByID(""), -1);
  EXPECT_EQ(store.lookups, 0);
}

TEST_F(SettingsLookupTest, CallNumbersMatchExactlyFromIndexOne) {
  // Index -1 appends, so the three stations land at 1, 2 and 3.
  store.SetStation(-1, "101", "Anna", 0);
  store.SetStation(-1, "10a", "Bert", 0);
  store.SetStation(-1, "101", "Again", 0);
  // The number occurs at 1 and 3, and the lowest index wins. The checks below show that case
  // counts and that a prefix is no match.
  EXPECT_EQ(settings.FindStationByID("101"), 1);
  EXPECT_EQ(settings.FindStationByID("10a"), 2);
  EXPECT_EQ(settings.FindStationByID("10A"), -1);
  EXPECT_EQ(settings.FindStationByID("10"), -1);
  EXPECT_FALSE(settings.IsLastStation(2));
  EXPECT_TRUE(settings.IsLastStation(3));
  EXPECT_TRUE(settings.IsLastStation(-1));  // compared as unsigned
}

TEST_F(SettingsLookupTest, DeletingAnUnknownCallNumberChangesNothing) {
  store.SetStation(-1, "101", "Anna", 0);
  store.SetStation(-1, "102", "Bert", 0);
  settings.DeleteStationByID("103");
  EXPECT_EQ(store.GetStationID(1), "101");
  EXPECT_EQ(store.GetStationID(2), "102");
  settings.DeleteStationByID("101");
  EXPECT_EQ(settings.FindStationByID("101"), -1);
  // Only the survival of the other station is checked, not its index after the deletion.
  EXPECT_NE(settings.FindStationByID("102"), -1);
}

TEST_F(SettingsLookupTest, NodesAreFoundByTheirVNode) {
  // 11 is added twice, at 0 and 2, to show that the first match is returned. Unlike stations,
  // nodes are searched from index 0.
  for (int vnode : {11, 12, 11}) {
    auto* node = new revi3de::CNodeIDInfo;
    node->nVNodeID = vnode;
    store.AddNodeInfo(node);
  }
  EXPECT_EQ(settings.FindNodeIndex(11), 0);
  EXPECT_EQ(settings.FindNodeIndex(12), 1);
  EXPECT_EQ(settings.FindNodeIndex(13), -1);
}

}  // namespace
}  // namespace revi3de_ui
