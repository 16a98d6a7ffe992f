/*
 * Keeps the applet's texts in a single table, German beside English, and hands them out by number.
 * RodoModule wraps the table in one resource module, built on the first call and shared by later
 * callers. RodoString asks that module for an entry and returns the text as a QString. The numbers
 * come from the constants in rodo_strings.h, so a new text needs a constant there and a row here;
 * callers then need nothing but the constant.
 */
#include "RodoUI/rodo_strings.h"

#include <iterator>

#include "platform/ui/ui_app.h"

namespace rodo_ui {

namespace {

// A row holds the number, then the German text, then the English one; swapping the two texts still
// compiles, so the order has to be watched. Long texts are split into adjacent literals that the
// compiler joins, which is why a part ends with a space before the next begins. The serial ports
// follow from IDS_LINK_COM1 = 123: COM n has the number 122 + n, so COM 3 is 125. Limits named in
// a message, such as 16 characters or 0 to 255, are plain text and must be changed by hand with
// the check they describe.
const ui::StringResource kTable[] = {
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
    {IDS_COL_NAME, "Name", "Name"},
    {IDS_COL_VNODE_ID, "V-Node ID", "V-Node ID"},
    {IDS_COL_NODE_IP, "Node IP-Adresse", "Node IP address"},
    {IDS_COL_NODE_PORT, "Node Port", "Node port"},
    {IDS_COL_RODO_PORT, "Rodo IP-Port", "Rodo IP port"},
    {IDS_COL_TRACE, "Trace", "Trace"},
    {IDS_COL_CALL_NUMBER, "Rufnummer", "Call number"},
    {IDS_COL_CLIENT_IP, "TAPI 410 IP-Adressen", "TAPI 410 IP addresses"},
    {IDS_NODE_ID_EXISTS, "Ein Node mit dieser ID ist schon vorhanden",
     "A node with this ID already exists"},
    {IDS_ID_NOT_NUMBER, "Die ID muss eine positive ganze Zahl sein.",
     "The ID must be a positive integer"},
    {IDS_PORT_NOT_NUMBER, "'Port' muss eine positive ganze Zahl sein.",
     "'Port' must be a positive integer"},
    {IDS_PORT_MISSING, "Bitte geben Sie einen Port ein.", "Please enter a port number"},
    {IDS_ID_MISSING, "Bitte geben Sie eine ID ein.", "Please enter an ID"},
    {IDS_FILE_WRITE_FAILED, "Fehler beim Schreiben der Datei", "Error writing the file"},
    {IDS_FILE_READ_FAILED, "Fehler beim Lesen der Datei", "Error reading the file"},
    {IDS_PORT_CONFLICT, "Konflikt: bitte geben Sie ein freier Port",
     "Conflict: Please enter a free port."},
    {IDS_PORT_RESERVED, "Port für S0 oder V24 Betrieb reserviert.",
     "This port is reservet for S0 or V24 operation mode."},
    {IDS_ID_RANGE, "Bitte geben Sie eine Node ID zwischen 0 und 255 ein.",
     "Please enter a Node ID between 0 and 255."},
    {IDS_NAME_TOO_LONG, "Der Node Name darf maximal 16 Zeichen lang sein.",
     "The node name can be only 16 characters long."},
    {IDS_CALL_NUMBER_CHARS,
     "Plausibilitätsfehler. Die Rufnummer darf nur Zahlen, '*' und '#' enthalten.",
     "Plausibility error. The Call number must contain just numbers, '*' and '#'."},
    {IDS_CALL_NUMBER_LENGTH, "Die Rufnummer ist auf 12 Stellen begrenzt",
     "The Call number can have no more than 12 symbols."},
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

}  // namespace

// The module is a function-local static, so it is built when first asked for and does not depend
// on the order in which other global objects are set up. C++ runs that construction once even if
// two threads arrive together. Callers get a reference to the same object and must not delete it.
ui::CResourceModule& RodoModule() {
  struct Module : ui::CResourceModule {
    // The row count is taken from the array itself, so adding or removing a row needs no second
    // change.
    Module() : CResourceModule("Rodo") { AddStrings(kTable, std::size(kTable)); }
  };
  static Module module;
  return module;
}

// Looks the entry up anew on each call and keeps no copy. LoadString's result is not passed on, so
// a caller sees just the text and cannot tell a failed lookup from the return value alone.
QString RodoString(UINT id) {
  QString text;
  RodoModule().LoadString(id, text);
  return text;
}

}  // namespace rodo_ui
