/*
 * Looks up the fixed German and English UI messages and answers station and node queries on the
 * configuration store that m_pStore points to. Instance attaches the process's store on its first
 * call, while an object built with the other constructor counts as attached from the start. The
 * store methods use that pointer unchecked, so it must not be null. Station numbers run from 1 and
 * node indexes from 0.
 */
#include "TSP/Revi_3de_UI/settings.h"

#include "TSP/Revi_3de/store/config_store.h"

namespace revi3de_ui {
namespace {

struct MsgText {
  const char* german;
  const char* english;
};
// The position is the message number: text n sits at index n - 1, so 17 gives "Fehler" or "Error".
// An entry inserted in the middle would renumber the later ones.
constexpr MsgText kMsgTexts[27] = {
    {"Abbruch ?", "Abort ?"},
    {"Zu viele Einträge..", "Too many lines.."},
    {"Station ID existiert bereits..", "Station ID already exists.."},
    {"Eintrag löschen ?", "Delete entry ?"},
    {"Plausibilitätsfehler.", "Plausibility error."},
    {"Werte in Registrierungsdatenbank sichern ?", "Save values in registry ?"},
    {"Sind Sie sicher, dass Sie die Datei importieren möchten :",
     "Are you sure to import the file: "},
    {"Import Datei auswählen...", "Select import file..."},
    {"Datei kann nicht geöffnet werden.", "Can't open file."},
    {"Import erfolgreich", "Import Ok"},
    {"Export Datei auswählen...", "Select export file..."},
    {"Sind Sie sicher, dass Sie die Einträge exportieren wollen : Datei ",
     "Are you sure to export into file: "},
    {"Export erfolgreich", "Export Ok"},
    {"Bitte Station eingeben.", "Please enter station."},
    {"Einstellungen sichern ?", "Save values ?"},
    {"Keine vom Benutzer administrierbaren Daten vorhanden...", "No user admin. data available..."},
    {"Fehler", "Error"},
    {"Hinweis", "Hint"},
    {"Sichern", "Save"},
    {"ZEV kann nicht geöffnet werden (VUZA Interface inkompatibel).",
     "Can't open ZEV (VUZA interface incompatible)."},
    {"ZEV nicht konsistent.", "ZEV not consistent."},
    {"ZEV-Import kann bis zu 30 Sekunden dauern.\nWährend dieser Zeit ist der "
     "Konfigurations-Dialog inaktiv.\nSoll jetzt mit dem ZEV-Import begonnen werden ?",
     "ZEV import can take up to 30 seconds.\nDuring this time the configuration dialog is "
     "inactive.\nDo you want to start the ZEV import now ?"},
    {"Teilnehmer-", "Station-"},
    {"Leitung-", "Trunk-"},
    {"UCD-", "UCD-"},
    {"Gruppe-", "Group-"},
    {"COM-Fehler", "COM-Error"},
};

// Compares the whole LANGID, so plain German without a country (7) gets the English texts.
bool IsGerman(LANGID language) {
  switch (language) {
    case 1031:  // Germany
    case 2055:  // Switzerland
    case 3079:  // Austria
    case 4103:  // Luxembourg
    case 5127:  // Liechtenstein
      return true;
    default:
      return false;
  }
}

}  // namespace

const char* GetMsgText(int n, LANGID language) {
  if (n < 1 || n > 27) return "?";
  const MsgText& text = kMsgTexts[n - 1];
  return IsGerman(language) ? text.german : text.english;
}

const char* GetMsgText(int n) { return GetMsgText(n, GetSystemDefaultLangID()); }

CSettings& CSettings::Instance() {
  static CSettings settings;
  if (!settings.m_bStoreAttached) {
    // The stores this process makes are the UI's.
    revi3de::g_bInUI = true;
    // Fetched only after g_bInUI is set, so GetConfigStore already runs with the flag true.
    settings.m_pStore = revi3de::GetConfigStore();
    settings.m_bStoreAttached = TRUE;
  }
  return settings;
}

CSettings::CSettings(revi3de::CZevoReg* store) : m_bStoreAttached(TRUE), m_pStore(store) {}

int CSettings::FindStationByID(LPCSTR text) {
  const int count = m_pStore->m_settings.NumStations;
  for (int i = 1; i <= count; ++i) {
    if (m_pStore->GetStationID(i) == text) return i;
  }
  return -1;
}

BOOL CSettings::IsLastStation(int n) {
  // As unsigned, a negative n becomes very large and counts as last: with 3 stations, 2 gives
  // false, 3 and -1 give true.
  return static_cast<unsigned>(n) >= static_cast<unsigned>(m_pStore->m_settings.NumStations);
}

void CSettings::DeleteStation(int n) { m_pStore->RemoveStation(n); }

void CSettings::DeleteStationByID(LPCSTR text) {
  // An unknown call number deletes nothing; of several equal ones only the lowest-numbered station
  // goes.
  const int index = FindStationByID(text);
  if (index != -1) DeleteStation(index);
}

int CSettings::FindNodeIndex(int vnode) {
  const int count = m_pStore->NodeCount();
  for (int i = 0; i < count; ++i) {
    if (m_pStore->GetNodeVNode(i) == vnode) return i;
  }
  return -1;
}

}  // namespace revi3de_ui
