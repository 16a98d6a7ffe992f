#pragma once
// The configuration UI's one way to the provider's configuration store, the flags through which
// its pages and dialogs tell the save logic what happened, and its 27 fixed message texts.
#include <functional>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/language.h"

namespace revi3de_ui {

// Text n (1 to 27) in the system's default language: German for the German locales of Germany,
// Switzerland, Austria, Luxembourg and Liechtenstein, English otherwise; "?" for any other n.
// The texts are UTF-8 and constant.
const char* GetMsgText(int n);
// Text n in the given language.
const char* GetMsgText(int n, LANGID language);

// The rows of the Line devices page that a line file is written from.
class ILineRows {
 public:
  virtual ~ILineRows() = default;
  virtual CString GetRowCallNumber(int row) = 0;
  virtual CString GetRowName(int row) = 0;
  virtual DWORD GetRowFlags(int row) = 0;
};

// The result codes of the import and export operations that the reports understand.
inline constexpr int kFileNotOpened = -1;
inline constexpr int kFormatError = -2;

class CSettings {
 public:
  // The process-wide instance; it fetches the store when it has none yet.
  static CSettings& Instance();
  // An instance on a store of the caller's own.
  explicit CSettings(revi3de::CZevoReg* store);
  virtual ~CSettings() = default;
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  revi3de::CZevoReg* Store() const { return m_pStore; }

  // The 1-based index of the first station, up to NumStations, whose call number is text
  // exactly; -1 when none.
  int FindStationByID(LPCSTR text);
  BOOL IsLastStation(int n);
  void DeleteStation(int n);
  void DeleteStationByID(LPCSTR text);
  // The 0-based index of the first node record with that V-node ID; -1 when none.
  int FindNodeIndex(int vnode);

  // The configuration file: 1, or -1 when the file cannot be created. The file holds the
  // passwords and is made readable by its owner only.
  int ExportConfig(LPCSTR path);
  // 1, -1 when the file cannot be opened, -2 when it is no valid configuration file; a failing
  // file changes no store value.
  int ImportConfig(LPCSTR path);

  // The line file: the number of rows visited, or -1 when the file cannot be created.
  int ExportLines(LPCSTR path, char separator, ILineRows& rows);
  // Reads and checks the whole file, then appends its stations: the number of lines taken, -1
  // when the file cannot be opened, -2 with the 1-based number of the failing line in line.
  // A failing file changes nothing. beforeAppend runs once the file has passed, before the
  // first station is appended (the Line devices page removes its rows there).
  int ImportLines(LPCSTR path, char separator, int& line,
                  const std::function<void()>& beforeAppend = {});

  BOOL m_bAsked = FALSE;
  BOOL m_bConfirmed = TRUE;
  BOOL m_bModified = FALSE;
  BOOL m_bStoreAttached = FALSE;

 private:
  CSettings() = default;
  int ImportConfigShort(LPCSTR path);
  int ImportConfigLines(LPCSTR path, bool oldLayout);

  revi3de::CZevoReg* m_pStore = nullptr;
};

}  // namespace revi3de_ui
