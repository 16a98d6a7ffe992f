// The General page in the provider's sheet: what each system code stores and enables, the
// defaults it brings, the link's fields and transmission interval, the call number check, and
// the values reaching both forms of the store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

#include "TSP/Revi_3de_UI/general_page.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/tests/pages_fixture.h"
#include "controls/data_combo_box.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/state_root.h"
#include "platform/ui/ui_controls.h"

namespace revi3de_ui::testing {
namespace {

using G = CTspUiPage1;

class GeneralPageTest : public PagesTest {
 protected:
  CDataComboBox* Combo(int id) { return static_cast<CDataComboBox*>(General().GetDlgItem(id)); }
  QWidget* Item(int id) { return General().GetDlgItem(id); }
  QString Text(int id) { return static_cast<QLineEdit*>(Item(id))->text(); }
  CTspUiPage1& General() { return sheet_->General(); }
  // The user picks the entry of the list with that item data.
  void Pick(int id, DWORD data) {
    CDataComboBox* combo = Combo(id);
    const int index = combo->FindByData(data);
    ASSERT_GE(index, 0) << data;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  bool NodesTabEnabled() { return sheet_->TabCtrl().IsTabEnabled(kNodesTab) != FALSE; }
  std::vector<QString> Entries(int id) {
    std::vector<QString> out;
    for (int i = 0; i < Combo(id)->count(); ++i) out.push_back(Combo(id)->itemText(i));
    return out;
  }
  // Leaves the page for the Advanced page: false when the page refused.
  bool Leave() { return Select(1); }
};

TEST_P(GeneralPageTest, EachSystemCodeStoresItsValuesAndBringsItsRules) {
  testing::SetProviderText("V4Mode", "ShowRidiza");
  struct Case {
    DWORD code;
    DWORD system, derurMille;
    bool nodesTab;
    bool linkEnabled;  // else TCP/IP forced
    bool addressEnabled;
    const char* port;  // the port field's text after the pick
    const char* trunkLow;
    const char* trunkHigh;
  };
  const Case cases[] = {
      {9, 2, 4, false, false, true, "8800", "##700", "##949"},
      {10, 2, 5, false, false, true, "7001", "7801", "7840"},
      {8, 2, 3, false, false, true, "7001", "7801", "7840"},
      {6, 2, 1, false, true, false, "7001", "7801", "7920"},  // the link stays COM1
      {5, 5, 0, true, false, false, "7555", "", ""},
      {7, 3, 2, true, false, false, "7555", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Stored: Vuzize Mille on COM1, the PBX port 7555.
    Stored().System = 2;
    Stored().DerurMille = 1;
    Stored().Port = 1;
    Stored().IPport00 = 7555;
    Stored().TrunkLow = "1";
    Stored().TrunkHigh = "2";
    Open();
    settings_->m_bModified = FALSE;
    General().SetModified(false);
    Pick(G::IDC_SYSTEM, c.code);
    EXPECT_EQ(NodesTabEnabled(), c.nodesTab);
    EXPECT_EQ(Combo(G::IDC_LINK)->isEnabled(), c.linkEnabled);
    EXPECT_EQ(Combo(G::IDC_LINK)->GetSelectedData(), c.linkEnabled ? 1u : 9u);
    EXPECT_EQ(Item(G::IDC_IP_ADDRESS)->isEnabled(), c.addressEnabled);
    EXPECT_EQ(Item(G::IDC_IP_PORT)->isEnabled(), c.addressEnabled);
    EXPECT_EQ(Text(G::IDC_IP_PORT), c.port);
    // The trunk access codes reach the store at once, the rest when the page is left.
    EXPECT_EQ(Stored().TrunkLow, c.trunkLow);
    EXPECT_EQ(Stored().TrunkHigh, c.trunkHigh);
    EXPECT_EQ(Stored().DerurMille, 1u);
    EXPECT_TRUE(settings_->m_bModified);
    EXPECT_TRUE(General().IsModified());
    ASSERT_TRUE(Leave());
    EXPECT_EQ(Stored().System, c.system);
    EXPECT_EQ(Stored().DerurMille, c.derurMille);
    EXPECT_EQ(Stored().Port, c.linkEnabled ? 1u : 9u);
    const auto reloaded = SavedAndReloaded();
    EXPECT_EQ(reloaded->m_settings.DerurMille, c.derurMille);
    EXPECT_EQ(reloaded->m_settings.TrunkLow, c.trunkLow);
    EXPECT_EQ(reloaded->m_settings.TrunkHigh, c.trunkHigh);
    EXPECT_EQ(reloaded->m_settings.System, c.system);
    sheet_.reset();
  }
}

TEST_P(GeneralPageTest, RidizaIsListedOnlyWhenV4ModeAsksForIt) {
  const std::vector<QString> five = {"Rezuzeze Dozudez", "Vuzize Verudod EE", "Vuzize Cento",
                                     "Vuzize Mille", "Vuzize Multi (Multi node)"};
  for (const char* mode : {static_cast<const char*>(nullptr), "showridiza", "ShowRidiza "}) {
    if (mode != nullptr) testing::SetProviderText("V4Mode", mode);
    Open();
    EXPECT_EQ(Entries(G::IDC_SYSTEM), five) << (mode ? mode : "missing");
    sheet_.reset();
  }
  testing::SetProviderText("V4Mode", "ShowRidiza");
  Open();
  std::vector<QString> six = five;
  six.insert(six.begin() + 4, "Ridiza");
  EXPECT_EQ(Entries(G::IDC_SYSTEM), six);
  EXPECT_EQ(Entries(G::IDC_LINK),
            (std::vector<QString>{"S0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                  "COM8", "TCP/IP"}));
  EXPECT_EQ(Entries(G::IDC_BAUDRATE), (std::vector<QString>{"2400", "9600", "19200"}));
}

TEST_P(GeneralPageTest, StartUpShowsTheStoredPortAfterTheSystemsDefault) {
  Stored().System = 2;
  Stored().DerurMille = 4;
  Stored().IPport00 = 7002;
  Stored().Port = 1;
  settings_->m_bModified = FALSE;
  Open();
  EXPECT_EQ(Combo(G::IDC_SYSTEM)->currentText(), "Rezuzeze Dozudez");
  EXPECT_EQ(Combo(G::IDC_LINK)->currentText(), "TCP/IP");
  EXPECT_FALSE(Combo(G::IDC_LINK)->isEnabled());
  EXPECT_EQ(Text(G::IDC_IP_PORT), "7002");
  EXPECT_FALSE(NodesTabEnabled());
  // The default port written at start-up is the page's own text: nothing counts as changed.
  EXPECT_FALSE(settings_->m_bModified);
  EXPECT_FALSE(General().IsModified());
  // Start-up does not reset the trunk access codes.
  EXPECT_EQ(Stored().TrunkLow, Fresh()->m_settings.TrunkLow);
}

TEST_P(GeneralPageTest, StoredValuesWithoutAnEntry) {
  // System 1 has no entry: the first one is selected and stored on leaving.
  Stored().System = 1;
  Stored().DerurMille = 0;
  Stored().Port = 3;
  Open();
  EXPECT_EQ(Combo(G::IDC_SYSTEM)->currentText(), "Rezuzeze Dozudez");
  ASSERT_TRUE(Leave());
  EXPECT_EQ(Stored().System, 2u);
  EXPECT_EQ(Stored().DerurMille, 4u);
  EXPECT_EQ(Stored().Port, 9u);
  sheet_.reset();

  // A model value without an entry selects nothing: every field stays enabled, and leaving
  // keeps the stored system and an unknown link as they are.
  Stored().System = 2;
  Stored().DerurMille = 7;
  Stored().Port = 12;
  Open();
  EXPECT_EQ(Combo(G::IDC_SYSTEM)->currentIndex(), -1);
  EXPECT_EQ(Combo(G::IDC_LINK)->currentIndex(), -1);
  for (int id : {G::IDC_LINK, G::IDC_CALL_NUMBER, G::IDC_CAPI_DLL, G::IDC_CAPI_CONTROLLER,
                 G::IDC_BAUDRATE, G::IDC_IP_ADDRESS, G::IDC_IP_PORT}) {
    EXPECT_TRUE(Item(id)->isEnabled()) << id;
  }
  ASSERT_TRUE(Leave());
  EXPECT_EQ(Stored().System, 2u);
  EXPECT_EQ(Stored().DerurMille, 7u);
  EXPECT_EQ(Stored().Port, 12u);
}

TEST_P(GeneralPageTest, TheLinkEnablesItsFieldsAndSetsTheTransmissionInterval) {
  struct Case {
    DWORD from, to;
    bool s0, baud, tcp;
    DWORD interval;
    bool advancedShown;  // the Advanced page exists before the link is taken
  };
  const Case cases[] = {
      {1, 9, false, false, true, 50, true},
      {9, 0, true, false, false, 100, true},
      {0, 5, false, true, false, 100, true},
      {3, 3, false, true, false, 77, true},  // no change keeps the stored value
      {1, 9, false, false, true, 50, false},  // shown from the store when first activated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to) + (c.advancedShown ? " shown" : ""));
    Stored().System = 2;
    Stored().DerurMille = 1;  // Vuzize Mille lets the user choose the link
    Stored().Port = c.from;
    Stored().TransmissionInterval = 77;
    Open();
    // The Advanced page already shown takes the new interval as soon as the link is taken.
    if (c.advancedShown) {
      ASSERT_TRUE(Select(1));
      ASSERT_TRUE(Select(0));
    }
    Pick(G::IDC_LINK, c.to);
    for (int id : {G::IDC_CALL_NUMBER, G::IDC_CAPI_DLL, G::IDC_CAPI_CONTROLLER}) {
      EXPECT_EQ(Item(id)->isEnabled(), c.s0) << id;
    }
    EXPECT_EQ(Item(G::IDC_BAUDRATE)->isEnabled(), c.baud);
    EXPECT_EQ(Item(G::IDC_IP_ADDRESS)->isEnabled(), c.tcp);
    EXPECT_EQ(Item(G::IDC_IP_PORT)->isEnabled(), c.tcp);
    if (c.advancedShown) {
      // Taking the page's values (as Apply does) shows the interval on the Advanced page.
      ASSERT_TRUE(General().SaveToStore());
      auto* interval = static_cast<QComboBox*>(
          sheet_->Advanced().GetDlgItem(CTspUiPage3::IDC_TRANSMISSION_INTERVAL));
      EXPECT_EQ(interval->currentText(), QString::number(c.interval));
    }
    ASSERT_TRUE(Leave());
    EXPECT_EQ(Stored().Port, c.to);
    EXPECT_EQ(Stored().TransmissionInterval, c.interval);
    auto* interval = static_cast<QComboBox*>(
        sheet_->Advanced().GetDlgItem(CTspUiPage3::IDC_TRANSMISSION_INTERVAL));
    EXPECT_EQ(interval->currentText(), QString::number(c.interval));
    sheet_.reset();
  }
}

TEST_P(GeneralPageTest, TheCallNumberTakesDigitsStarAndHashOnly) {
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"12*#", true}, {"", true}, {"12-3", false}, {"0891 2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_->shown.clear();
    CSheetResult::Instance().valid = 1;
    Stored().USBSaddr = "891";
    Stored().Port = 0;
    Stored().DerurMille = 1;
    Stored().System = 2;
    Open();
    static_cast<QLineEdit*>(Item(G::IDC_CALL_NUMBER))->setText(c.typed);
    static_cast<QLineEdit*>(Item(G::IDC_CAPI_DLL))->setText("capi20.so");
    EXPECT_EQ(Leave(), c.taken);
    EXPECT_EQ(Stored().USBSaddr, c.taken ? c.typed : "891");
    // The other values are taken either way.
    EXPECT_EQ(Stored().CAPI2032_DLL, "capi20.so");
    EXPECT_EQ(CSheetResult::Instance().valid, c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_TRUE(Shown().empty());
    } else {
      EXPECT_EQ(Shown(), (std::vector<QString>{"Plausibility error. The Call number must contain "
                                               "just numbers, '*' and '#'."}));
      EXPECT_EQ(FocusedId(&General()), G::IDC_CALL_NUMBER);
    }
    sheet_.reset();
  }
}

TEST_P(GeneralPageTest, ARefusedControllerKeepsItsValueAndTheRestIsTaken) {
  Stored().System = 2;
  Stored().DerurMille = 1;
  Stored().Port = 0;
  Stored().CAPIcontroller = 4;
  Open();
  static_cast<QLineEdit*>(Item(G::IDC_CAPI_CONTROLLER))->setText("1000");
  static_cast<QLineEdit*>(Item(G::IDC_IP_PORT))->setText("7010");
  Pick(G::IDC_BAUDRATE, 2400);
  EXPECT_TRUE(Leave());
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].text, "Please enter an integer between 0 and 999.");
  // The class library's prompt carries the application's name, not the sheet's title.
  EXPECT_EQ(boxes_->shown[0].caption, "TSP");
  EXPECT_EQ(Stored().CAPIcontroller, 4u);
  EXPECT_EQ(Stored().BaudRate, 2400u);
  // The port is exchanged after the controller: it keeps its previous value too.
  EXPECT_EQ(Stored().IPport00, Fresh()->m_settings.IPport00);
}

TEST_P(GeneralPageTest, TheValuesReachTheSavedStore) {
  Stored().System = 2;
  Stored().DerurMille = 1;
  Stored().Port = 9;
  Open();
  auto* address = static_cast<ui::CIPAddressCtrl*>(Item(G::IDC_IP_ADDRESS));
  address->SetAddress(0x0A010203);
  static_cast<QLineEdit*>(Item(G::IDC_IP_PORT))->setText("7123");
  ASSERT_TRUE(Leave());
  const auto reloaded = SavedAndReloaded();
  EXPECT_EQ(reloaded->m_settings.IPaddress00, 0x0A010203u);
  EXPECT_EQ(reloaded->m_settings.IPport00, 7123u);
  EXPECT_EQ(reloaded->m_settings.Port, 9u);
}

TEST_P(GeneralPageTest, ExportAndImportTheWholeConfiguration) {
  const std::string path = platform::StateRoot() + "/general.cfg";
  CFileDialog::SetPresenter([&path](const CFileDialog&, std::string& chosen) {
    chosen = path;
    return true;
  });
  boxes_->answer = ui::IDYES;
  Stored().System = 2;
  Stored().DerurMille = 1;
  Stored().Port = 9;
  Stored().IPport00 = 7011;
  Open();
  static_cast<QPushButton*>(Item(G::IDC_CONFIG_EXPORT))->click();
  // Another port in the store, then the file's values back through the import.
  Stored().IPport00 = 9999;
  Stored().DerurMille = 3;
  sheet_->General().LoadFromStore();
  EXPECT_EQ(Text(G::IDC_IP_PORT), "9999");
  static_cast<QPushButton*>(Item(G::IDC_CONFIG_IMPORT))->click();
  CFileDialog::SetPresenter({});
  EXPECT_EQ(Stored().IPport00, 7011u);
  EXPECT_EQ(Text(G::IDC_IP_PORT), "7011");
  // Only the database variant's file carries the model value; the registry variant's import
  // leaves none, and System 2 alone has no entry.
  EXPECT_EQ(Combo(G::IDC_SYSTEM)->currentText(),
            Kind() == StoreKind::kDatabase ? "Vuzize Mille" : "Rezuzeze Dozudez");
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Stores, GeneralPageTest,
                         ::testing::Values(StoreKind::kDatabase, StoreKind::kRegistry), KindName);

}  // namespace
}  // namespace revi3de_ui::testing
