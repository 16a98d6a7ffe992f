#pragma once
// The "Linedevices" page: the store's stations in a CExtList, added by hand (CDlgLines) or from
// the configuration database (CDlgAddLines), edited in place, deleted, sorted by column and
// exported to or imported from a line file with a separator chosen in CDlgSep. The grid is a
// live view of the store: every accepted change reaches the store's station at once.
#include <memory>

#include "TSP/Revi_3de_UI/provider_lists.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "platform/ui/ui_sheet.h"

class CSuperGridWnd;
class QComboBox;
class QLabel;
class QPushButton;

namespace revi3de_ui {

// The block that the provider receives carries at most this many stations, the neutral line
// included.
inline constexpr int kMaxBlockStations = 5000;

// The order of two call numbers by the decimal value of their leading digits (none counts 0),
// of any length: -1, 0 or 1.
int CompareLeadingNumbers(const CString& a, const CString& b);

// The orders of the page's grid: the neutral line first, then by call number, by name (equal
// names by call number) or by ACD state (third state, ticked, clear; equal states by call
// number). -1, 0 or 1.
enum class LineOrder { kCallNumber, kName, kAcd };
int CompareLineRows(LineOrder order, const CItemInfo* a, const CItemInfo* b);

class CTspUiPage2 : public ui::CPropertyPage, public CItemInfoNotifySink, public ILineRows {
 public:
  static constexpr int IDD = 131;
  static constexpr int IDC_GRID = 2537;
  static constexpr int IDC_ADD = 4;
  static constexpr int IDC_DELETE = 5;
  static constexpr int IDC_IMPORT = 7;
  static constexpr int IDC_EXPORT = 8;
  static constexpr int IDC_COUNT_LABEL = 2037;
  static constexpr int IDC_COUNT = 2012;
  static constexpr int kAcdColumn = 2;

  // settings: whose store the page shows (null: the process's facade).
  explicit CTspUiPage2(CSettings* settings = nullptr);
  ~CTspUiPage2() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void SetPresetLine(int index) { m_nPreset = index; }

  // CItemInfoNotifySink
  BOOL OnCheckChanging(CItemInfo* info, int column, int* state) override;
  BOOL OnTextChanging(CItemInfo* info, int index) override;
  void OnItemRemoving(CItemInfo* info) override;

  // ILineRows: rows in display order.
  CString GetRowCallNumber(int row) override;
  CString GetRowName(int row) override;
  DWORD GetRowFlags(int row) override;

  void OnAdd();
  void OnDelete();
  void OnImport();
  void OnExport();
  void UpdateCounters(bool removing);
  void DeleteAllUsedRows();
  void SortRows(LineOrder order);

  CExtList& Grid() { return m_grid; }
  CSuperGridWnd* GridWindow() const { return m_window; }
  CSettings& Settings() const { return *m_pSettings; }

 protected:
  void OnMessage(ui::CPostedMessage& message) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Runs a dialog of the page modally (tests answer it instead).
  virtual INT_PTR RunModal(ui::CDialog& dialog) { return dialog.DoModal(); }

 private:
  revi3de::CZevoReg* Store() const { return m_pSettings->Store(); }
  void MarkModified();
  void Warn(const QString& text);
  // Adds a station as a new row at the end and hands it to the store.
  void AppendStation(revi3de::CStation* station);
  bool FitsInBlock(int more);
  // Removes the selected rows' stations (or every station), the neutral line kept.
  void RemoveStationRows(bool selectedOnly);

  CSettings* m_pSettings;
  CExtList m_grid;
  CSuperGridWnd* m_window = nullptr;
  QLabel* m_count = nullptr;
  QLabel* m_countLabel = nullptr;
  int m_nPreset = -1;
  bool m_bLoading = true;
};

// "Insert line": one station by hand, posted to the target as WM_ADDLINE.
class CDlgLines : public ui::CDialog {
 public:
  static constexpr int IDD = 116;
  static constexpr int IDC_CALL_NUMBER = 1055;
  static constexpr int IDC_NAME = 1057;
  static constexpr int IDC_APPLY = 1044;

  explicit CDlgLines(QWidget* parent = nullptr);
  void SetTarget(QObject* target) { m_target = target; }
  BOOL PostEntry();

  CString m_strCallNumber;
  CString m_strName;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  QObject* m_target = nullptr;
};

// "Separator between callnumber and name": one of six characters for the line file.
class CDlgSep : public ui::CDialog {
 public:
  static constexpr int IDD = 117;
  static constexpr int IDC_SEPARATOR = 1061;

  explicit CDlgSep(QWidget* parent = nullptr);
  QComboBox* List() const { return m_list; }

  char m_cSeparator = ' ';

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  QComboBox* m_list;
};

}  // namespace revi3de_ui
