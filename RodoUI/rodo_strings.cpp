#include "RodoUI/rodo_strings.h"

#include <iterator>
#include <mutex>

#include "platform/ui/ui_app.h"

namespace rodo_ui {

void RegisterRodoStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const ui::StringResource table[] = {
        {IDS_WINSOCK_FAILED, "Fehler beim Initialisieren der Windows-Sockets.",
         "Error initialising Windows Sockets"},
        {IDS_APPLET_NAME, "Rodo", "Rodo"},
        {IDS_APPLET_INFO, "Rodo Konfigurations Benutzeroberfläche",
         "User Interface for Rodo Configuration"},
        {IDS_SHEET_CAPTION, "Rodo - Konfiguration", "Rodo - Configuration"},
        {IDS_SAVE_QUESTION, "Werte in Datenbank sichern?", "Save values in the database?"},
        {IDS_RESTART_QUESTION,
         "Diese Änderungen werden erst übernommen, nachdem der Rodo Dienst neu gestartet wird. "
         "Wollen Sie den Dienst jetzt neu starten?",
         "The changes will take effect after the Rodo Service restarts. Do you wish to restart "
         "it now?"},
        {IDS_RESTART_FAILED, "Der Dienst konnte nicht neu gestartet werden.",
         "It was not possible to restart the service"},
        {IDS_DB_NOT_READ,
         "Die Datenbank konnte nicht gelesen werden. Prüfen Sie, ob die Datenbank vorhanden ist "
         "und/oder von anderen Programmen exklusiv geöffnet wurde. Dieser Dialog wird "
         "geschlossen.",
         "The database could not be read. Please check if it exists and/or if another program "
         "opened it exclusively. The dialog will be closed."},
        {IDS_DB_NOT_WRITABLE,
         "In die Datenbank kann nicht geschrieben werden. Prüfen Sie, ob die Datenbank "
         "schreibgeschützt ist. Dieser Dialog wird geschlossen.",
         "Error writing in the database. Please check if it is write protected. The dialog will "
         "be closed."},
        {IDS_SAVE_FAILED,
         "In die Datenbank kann nicht geschrieben werden. Prüfen Sie, ob die Datenbank "
         "schreibgeschützt ist.",
         "Error writing in the database. Please check if it is write protected."},
        {IDS_PLAUSIBILITY, "Plausibilitätsfehler", "Plausibility error."},
        {IDS_PASSWORDS_DIFFER,
         "Die Kennwörter stimmen nicht überein. Bitte geben Sie das neue Kennwort in beiden "
         "Textfelder ein.",
         "The passwords do not match. Please enter the new password in both text fields."},
        {IDS_LINK_S0, "S0", "S0"},
        {IDS_LINK_TCPIP, "TCP/IP", "TCP/IP"},
        {123, "COM 1", "COM 1"},
        {124, "COM 2", "COM 2"},
        {125, "COM 3", "COM 3"},
        {126, "COM 4", "COM 4"},
        {127, "COM 5", "COM 5"},
        {128, "COM 6", "COM 6"},
        {129, "COM 7", "COM 7"},
        {130, "COM 8", "COM 8"},
        {IDS_SYSTEM_MILLE, "Vuzize Mille", "Vuzize Mille"},
        {IDS_SYSTEM_CENTO, "Vuzize Cento", "Vuzize Cento"},
        {IDS_SYSTEM_VERUDOD, "Vuzize Verudod EE", "Vuzize Verudod EE"},
        {IDS_SYSTEM_DOZUDEZ, "Rezuzeze Dozudez", "Rezuzeze Dozudez"},
        {IDS_SYSTEM_MULTI, "Vuzize Multi (Multi node)", "Vuzize Multi (Multi node)"},
    };
    ui::RegisterStrings(table, std::size(table));
  });
}

QString RodoString(UINT id) {
  RegisterRodoStrings();
  QString text;
  ui::LoadResString(id, text);
  return text;
}

}  // namespace rodo_ui
