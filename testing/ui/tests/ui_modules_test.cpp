// The provider's UI and the applet in one process, as the screens program and any host of both
// have them: each module reads its string ids through its own table, whichever was used first,
// and its windows' shared controls and prompts take that module's texts and name.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "RodoUI/rodo_strings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "TSP/Revi_3de_UI/version_dialogs.h"
#include "controls/data_combo_box.h"
#include "platform/ui/ui_app.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {
namespace {

// The ids that both modules' tables hold, with each module's own texts.
struct SharedId {
  UINT id;
  const char* providerEnglish;
  const char* providerGerman;
  const char* appletEnglish;
  const char* appletGerman;
};
const SharedId kSharedIds[] = {
    {108, "S0", "S0", "Node port", "Node Port"},
    {109, "COM1", "COM1", "Rodo IP port", "Rodo IP-Port"},
    {135, "Call Number", "Rufnummer", "Vuzize Mille", "Vuzize Mille"},
    {142, "The field Name cannot be empty", "Geben Sie einen Namen ein",
     "The Call number can have no more than 12 symbols.",
     "Die Rufnummer ist auf 12 Stellen begrenzt"},
    {145, "Save values in the database?", "Werte in Datenbank sichern?", "Rezuzeze Dozudez",
     "Rezuzeze Dozudez"},
    {167,
     "This command starts the Vizazu3Service, if it has not been started. Do you want to continue?",
     "Dieser Befehl startet den Vizazu3Service Dienst, falls er noch nicht gestartet wurde. Wollen "
     "Sie fortfahren?",
     "Conflict: Please enter a free port.", "Konflikt: bitte geben Sie ein freier Port"},
    {169, "IP address", "IP-Adresse",
     "The passwords do not match. Please enter the new password in both text fields.",
     "Die Kennwörter stimmen nicht überein. Bitte geben Sie das neue Kennwort in beiden Textfelder "
     "ein."},
    {170, "IP port", "IP-Port", "Call number", "Rufnummer"},
    {185, "Initialising. Please wait...", "Initialisierung: Bitte warten Sie...", "Trace", "Trace"},
    {186, "Rodo", "Rodo", "This port is reservet for S0 or V24 operation mode.",
     "Port für S0 oder V24 Betrieb reserviert."},
    {187,
     "It was not possible to read from the registry. Please check if you have the necessary "
     "rights. This dialog will be closed.",
     "Die Registry konnte nicht gelesen werden. Prüfen Sie, ob die erforderliche Rechte vorhanden "
     "sind. Dieser Dialog wird geschlossen.",
     "Please enter a Node ID between 0 and 255.",
     "Bitte geben Sie eine Node ID zwischen 0 und 255 ein."},
    {188,
     "It was not possible to write to the registry. Please check if you have the necessary "
     "rights.\nThis dialog will be closed without saving the changes.",
     "In die Registry kann nicht geschrieben werden. Prüfen Sie, ob die erforderliche Rechte "
     "vorhanden sind.\nDieser Dialog wird ohne Übernahme der Daten beendet.",
     "The node name can be only 16 characters long.",
     "Der Node Name darf maximal 16 Zeichen lang sein."},
};

// Whichever module is used first, every shared id reads each module's own text, through the
// module's lookup and through a combo box in a window of the module, in both languages.
class UiModulesTest : public ::testing::TestWithParam<bool> {};

TEST_P(UiModulesTest, EveryModuleReadsItsOwnTextsOfTheSharedIds) {
  EnsureOffscreenApplication();
  const bool appletFirst = GetParam();
  ui::CResourceModule& provider = revi3de_ui::UiModule();
  ui::CResourceModule& applet = rodo_ui::RodoModule();
  QWidget providerWindow, appletWindow;
  ui::SetWindowModule(&providerWindow, provider);
  ui::SetWindowModule(&appletWindow, applet);
  auto* providerBox = new CDataComboBox(&providerWindow);
  auto* appletBox = new CDataComboBox(&appletWindow);
  for (LANGID language : {kLangEnglish, kLangGerman}) {
    ScopedLanguage scoped(language);
    const bool german = language == kLangGerman;
    for (const SharedId& s : kSharedIds) {
      const QString own = QString::fromUtf8(german ? s.providerGerman : s.providerEnglish);
      const QString other = QString::fromUtf8(german ? s.appletGerman : s.appletEnglish);
      QString first = appletFirst ? rodo_ui::RodoString(s.id) : revi3de_ui::UiString(s.id);
      QString second = appletFirst ? revi3de_ui::UiString(s.id) : rodo_ui::RodoString(s.id);
      EXPECT_EQ(appletFirst ? second : first, own) << s.id;
      EXPECT_EQ(appletFirst ? first : second, other) << s.id;
      const int p = providerBox->AddResString(s.id, s.id);
      const int a = appletBox->AddResString(s.id, s.id);
      EXPECT_EQ(providerBox->itemText(p), own) << s.id;
      EXPECT_EQ(appletBox->itemText(a), other) << s.id;
    }
  }
  // A window of the provider's own, made after both tables were read: its progress text.
  ScopedLanguage english(kLangEnglish);
  ::CProgressDialog progress;
  progress.Create();
  auto* status = qobject_cast<QLabel*>(progress.GetDlgItem(::CProgressDialog::IDC_STATUS));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Initialising. Please wait...");
  EXPECT_EQ(ui::AppNameOf(&progress), "TSP");
  EXPECT_EQ(ui::AppNameOf(appletBox), "Rodo");
}

INSTANTIATE_TEST_SUITE_P(BothOrders, UiModulesTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "AppletFirst" : "ProviderFirst";
                         });

}  // namespace
}  // namespace zudazad::testing
