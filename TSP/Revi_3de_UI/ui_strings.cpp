/*
 * Holds the texts of the provider UI in German and English and serves them by number. The first
 * call of UiModule builds one resource module, which takes in the table below and then the strings
 * of the pages; later calls return that same object. UiString is the short way in for code that
 * wants a single text, while the dialogs also hand the module itself to ui::SetWindowModule and
 * ui::LoadResString. Nothing has to be set up beforehand, because asking for the module creates
 * it.
 */
#include "TSP/Revi_3de_UI/ui_strings.h"

#include <iterator>

#include "TSP/Revi_3de_UI/page_strings.h"
#include "platform/ui/ui_app.h"

namespace revi3de_ui {

namespace {

// Each row is an id, the German text and the English text, in that order. The rows are not sorted
// by id: IDS_CALL_NUMBER (135) follows IDS_RODO_IP_PORT (165), so no lookup may count on rising
// numbers. Placeholders must agree in both languages; IDS_INFO_EXTENDED needs its eight "%08x"
// with the versions before the ID parts, as they are filled by position. The Info dialog joins its
// three texts without a separator and turns each "\n" into CR LF, so the first two end in "\n" and
// none may contain "\r\n", which would become "\r\r\n". Link rows count up from IDS_LINK_FIRST:
// 108 + 3 = 111 is COM3, 108 + 9 = 117 is TCP/IP.
const ui::StringResource kTable[] = {
    {IDS_NAME, "Name", "Name"},
    {IDS_VNODE_ID, "V-Node ID", "V-Node IDs"},
    {IDS_RODO_IP_ADDRESS, "Rodo IP-Adresse", "Rodo IP address"},
    {IDS_RODO_IP_PORT, "Rodo IP-Port", "Rodo IP port"},
    {IDS_CALL_NUMBER, "Rufnummer", "Call Number"},
    {IDS_ACD, "ACD", "ACD"},
    {IDS_IP_ADDRESS, "IP-Adresse", "IP address"},
    {IDS_IP_PORT, "IP-Port", "IP port"},
    {IDS_NEUTRAL_LINE, "neutrale Line", "neutral line"},
    {IDS_PASSWORDS_DIFFER,
     "Die Kennwörter stimmen nicht überein. Bitte geben Sie das neue Kennwort in beiden "
     "Textfelder ein.",
     "The passwords do not match. Please enter the new password in both text fields."},
    {IDS_INFO_FEATURES,
     "Folgende Leistungsmerkmale werden grundsätzlich unterstützt:\n- Gehender "
     "Verbindungsaufbau\n- Kommende Gesprächsannahme\n- Gespräche beenden\n- Anzeige des "
     "Gesprächszustandes\n- Anzeige der Rufnummer\n- Protokollierung von Gesprächen\n- "
     "Anrufübernahme (Gruppe)\n- Rückfrage\n- Makeln zwischen Gesprächen\n- Übergabe von "
     "Gesprächen\n- Konferenz\n- Schnellvermitteln von Gesprächen\n- Redirigieren von "
     "Gesprächen\n- Halten von Gesprächen\n- Tonwahl (DTMF, MFV) im Gespräch\n- "
     "Gebühreninformationen\n- Display beschreiben\n- Gabelumschalter-Status abfragen / "
     "setzen\n- Einstellen der Laustärken für Handapparat, Lautsprecher und Kopfhörer\n- "
     "Lampen-Modus setzen\n",
     "The following features are supported on principle:\n- outgoing connection setup\n- "
     "incoming call acceptance\n- dropping of calls\n- display of call state\n- display of "
     "caller ID\n- logging of calls\n- call pickup (group)\n- consultation hold\n- toggling "
     "between calls\n- call transfer\n- conference\n- speed extend\n- call redirect\n- call "
     "hold\n- tone dialing (DTMF signalling) during calls\n- charging information\n- write "
     "to display\n- hookswitch status get / set\n- volume setting for handset, speaker and "
     "headset\n- set lamp mode\n"},
    {IDS_INFO_CALL_CENTER,
     "Call-Center Unterstützung:\n- Briefkasten-Indikator (Message Waiting) abfragen / "
     "setzen / löschen\n- Anruf-Umleitung und -Schutz abfragen / setzen / löschen\n- "
     "Zusatz-Informationen bei umgeleiteten / redirigierten / vermittelten Gesprächen\n- "
     "Einspielung von Warte-Musik (MOH) und Ansagen (RCA)\n- Amtsleitungsüberwachung\n- "
     "UCD-Überwachung\n- Zeiterfassung bezogen auf Gesprächszustand\n- Domänen-weit "
     "eindeutige Gesprächsidentifizierung\n- Domänen-weiter gesprächsbezogener "
     "Daten-Austausch zwischen TAPI-Applikationen\n",
     "Call Center support:\n- message waiting indicator query / set / reset\n- call "
     "forwarding, do not disturb query / set / reset\n- additional information on "
     "forwarded / redirected / transferred calls\n- control for music on hold (MOH) and "
     "recorded announcements (RCA)\n- trunk monitoring\n- UCD monitoring\n- call state "
     "timer\n- domain wide unique call ID\n- domain wide call data exchange between TAPI "
     "applications\n"},
    {IDS_INFO_EXTENDED,
     "TAPI Extended Services:\n- Unterstützung für ACD-Proxy-Request-Handler\n- Heartbeat "
     "/ Loopback\n(nicht jedes Leistungsmerkmal ist für jedes System verfügbar)\n"
     "(Leistungsmerkmale müssen auch von den benutzten TAPI-Applikationen\n unterstützt "
     "werden, um sie nutzen zu können)\n\nInfo über TAPI Extended Services:\nExtension "
     "Versions: 0x%08x, 0x%08x, 0x%08x, 0x%08x\nExtension IDs 0,1,2,3: 0x%08x, 0x%08x, "
     "0x%08x, 0x%08x",
     "TAPI Extended Services\n- support for ACD proxy request handler\n- heartbeat / "
     "loopback\n(not all features are available for all systems)\n(features also have to "
     "be supported by the TAPI applications to use them properly)\n\n\nAbout TAPI "
     "Extended Services:\nExtension Versions: 0x%08x, 0x%08x, 0x%08x, 0x%08x\nExtension "
     "IDs 0,1,2,3: 0x%08x, 0x%08x, 0x%08x, 0x%08x"},
    {IDS_INITIALISING, "Initialisierung: Bitte warten Sie...", "Initialising. Please wait..."},
    // The Line devices page, its dialogs and the ACD page.
    {IDS_LINE_CALL_NUMBER_CHARS,
     "Plausibilitätsfehler. Die Rufnummer darf nur Zahlen, '*' und '#' enthalten.",
     "Plausibility error. The Call number must contain just numbers, '*' and '#'."},
    {IDS_LINE_FIELDS_EMPTY, "Die Felder Rufnummer und Name müssen ausgefüllt werden",
     "The field Call number cannot be empty."},
    {IDS_LINE_CALL_NUMBER_LENGTH, "Die Rufnummer ist auf %d Stellen begrenzt",
     "The Call number can have no more than %d symbols."},
    {IDS_LINE_EXISTS, "Eine Leitung mit dieser ID ist schon vorhanden",
     "A line with this ID already exists."},
    {IDS_LINE_NAME_EMPTY, "Geben Sie einen Namen ein", "The field Name cannot be empty"},
    {IDS_LINE_CALL_NUMBER_EMPTY, "Geben Sie eine Rufnummer ein",
     "The field Call Number cannot be empty"},
    {IDS_ACD_START_SERVICE,
     "Dieser Befehl startet den Vizazu3Service Dienst, falls er noch nicht gestartet wurde. "
     "Wollen Sie fortfahren?",
     "This command starts the Vizazu3Service, if it has not been started. Do you want to "
     "continue?"},
    {IDS_ACD_SERVICE_INACTIVE, "Vizazu3Service nicht aktiv", "Vizazu3Service not active"},
    {IDS_NODE, "Node", "Node"},
    // The sheet and the single dialog of the registry-only variant.
    {IDS_SAVE_QUESTION, "Werte in Datenbank sichern?", "Save values in the database?"},
    {IDS_SHEET_CAPTION, "Vuzize TAPI 460 V2.0", "Vuzize TAPI 460 V2.0"},
    {IDS_DB_NOT_READ,
     "Die Datenbank konnte nicht gelesen werden. Prüfen Sie, ob die Datenbank vorhanden ist "
     "und/oder von anderen Programmen exklusiv geöffnet wurde. Dieser Dialog wird "
     "geschlossen.",
     "The database could not be read. Please check if it exists and/or if another program "
     "opened it exclusively. The dialog will be closed."},
    {IDS_DB_NOT_WRITTEN,
     "In die Datenbank kann nicht geschrieben werden. Prüfen Sie, ob die Datenbank "
     "schreibgeschützt ist. Dieser Dialog wird geschlossen.",
     "Error writing in the database. Please check if it is write protected. The dialog will "
     "be closed."},
    {IDS_REGISTRY_NOT_READ,
     "Die Registry konnte nicht gelesen werden. Prüfen Sie, ob die erforderliche Rechte "
     "vorhanden sind. Dieser Dialog wird geschlossen.",
     "It was not possible to read from the registry. Please check if you have the necessary "
     "rights. This dialog will be closed."},
    {IDS_REGISTRY_NOT_WRITTEN,
     "In die Registry kann nicht geschrieben werden. Prüfen Sie, ob die erforderliche Rechte "
     "vorhanden sind.\nDieser Dialog wird ohne Übernahme der Daten beendet.",
     "It was not possible to write to the registry. Please check if you have the necessary "
     "rights.\nThis dialog will be closed without saving the changes."},
    {IDS_RESTART_NEEDED, "Die Änderungen werden erst nach dem Neustart des Computers wirksam.",
     "The computer has to be reset for the changes to take effect."},
    {IDS_WRITE_ERROR, "Fehler beim Speichern. Nicht alle Daten konnten gespeichert werden.",
     "Write error. It was not possible to save all the data."},
    {IDS_SYSTEM_RODO, "Rodo", "Rodo"},
    {IDS_SYSTEM_DUO, "Vuzize Duo", "Vuzize Duo"},
    {IDS_SYSTEM_VERUDOD_EE, "Vuzize Verudod EE", "Vuzize Verudod EE"},
    {IDS_SYSTEM_CENTO, "Vuzize Cento", "Vuzize Cento"},
    {IDS_SYSTEM_MILLE, "Vuzize Mille", "Vuzize Mille"},
    {IDS_SYSTEM_DOZUDEZ, "Rezuzeze Dozudez", "Rezuzeze Dozudez"},
    {IDS_LINK_FIRST, "S0", "S0"},
    {IDS_LINK_FIRST + 1, "COM1", "COM1"},
    {IDS_LINK_FIRST + 2, "COM2", "COM2"},
    {IDS_LINK_FIRST + 3, "COM3", "COM3"},
    {IDS_LINK_FIRST + 4, "COM4", "COM4"},
    {IDS_LINK_FIRST + 5, "COM5", "COM5"},
    {IDS_LINK_FIRST + 6, "COM6", "COM6"},
    {IDS_LINK_FIRST + 7, "COM7", "COM7"},
    {IDS_LINK_FIRST + 8, "COM8", "COM8"},
    {IDS_LINK_FIRST + 9, "TCP/IP", "TCP/IP"},
};

}  // namespace

// Callers get a reference to one shared object and must not delete it. It lives until the static
// objects are destroyed at the end of the process or when the module is unloaded, so windows that
// claimed it should be gone by then.
ui::CResourceModule& UiModule() {
  // A local type is enough here: its constructor fills the base class and it adds no data of its
  // own, so callers can work with the CResourceModule interface alone.
  struct Module : ui::CResourceModule {
    // The base class is complete before this body runs, so strings can be added to it straight
    // away. The caption passed here is the "TSP" that the header gives for message boxes.
    Module() : CResourceModule(kMessageCaption) {
      // std::size takes the row count from the array itself, so a new row needs no second edit.
      // The table and its literals have static storage, so pointers to them stay valid for as long
      // as the module object lives.
      AddStrings(kTable, std::size(kTable));
      // The page strings go into the same module, so both tables share one range of ids and a new
      // number must be free in both. The module is passed as *this because a call to UiModule from
      // inside AddPageStrings would re-enter the initialisation of the static object below, which
      // is undefined in C++.
      AddPageStrings(*this);
    }
  };
  // C++ initialises a local static once, on first use, and makes other threads that arrive
  // meanwhile wait. The tables are therefore added a single time, however many windows ask for the
  // module.
  static Module module;
  return module;
}

// Returns the text by value, so the caller may change it or fill its placeholders without touching
// the table. A text with "%d" or "%08x" comes back with the placeholder still in it.
QString UiString(UINT id) {
  QString text;
  // The result of LoadString is not passed on. The text starts out empty, so a caller sees an
  // empty string if the lookup leaves it untouched.
  UiModule().LoadString(id, text);
  return text;
}

}  // namespace revi3de_ui
