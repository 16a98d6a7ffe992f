#pragma once
// The Firewall page: the client PCs allowed to use the service as single-line TAPI clients,
// edited in place in a grid, with the dialog that adds them.
#include <vector>

#include <QPointer>

#include "config/node_info.h"
#include "RodoUI/grid_support.h"
#include "controls/page_grid.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_sheet.h"

class CCallNumberEdit;
class CRodoConfig;
class QLineEdit;

namespace rodo_ui {

class CPageFirewall;

// The messages a call number's text earns, in the order they show: 141 for a character other
// than a digit, "*" or "#", then 142 for more than 12 characters.
std::vector<UINT> CheckCallNumber(const CString& text);

// The grid of the allowed clients; each row's item data is the entry's index in the
// configuration's list.
class CIPList : public CPageGridCtrl {
 public:
  enum Column { kName, kCallNumber, kAddress };

  CIPList(CRodoConfig* config, CPageFirewall* page);

  void InitializeGrid();
  void FillFromConfig();
  void AddAddressRow(const CFwIPInfo& entry, int index, bool scroll);
  static int IndexOf(const CItemInfo* info);

  void CellDoubleClicked(int row, int column) override;
  void OnKeyDownNotify(UINT key) override;

 private:
  CRodoConfig* m_pConfig;
  CPageFirewall* m_pPage;
};

class CPageFirewall : public ui::CPropertyPage, public CItemInfoNotifySink {
 public:
  static constexpr int IDD = 1005;
  static constexpr int IDC_ADD = 1014;
  static constexpr int IDC_DELETE = 1010;
  static constexpr int IDC_GRID = 3200;

  explicit CPageFirewall(CRodoConfig* config);
  ~CPageFirewall() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnTextChanging(CItemInfo* info, int index) override;

  void OnAdd();
  void OnDelete();
  // Removes the entries of the selected rows from the configuration, the highest index first.
  void RemoveSelectedEntries();
  // The grid removed entries (WM_CLIENTSREMOVED): the grid is rebuilt.
  void OnRowEdited();
  // A new entry (WM_CLIENTADD).
  void OnNewAddress(const CFwIPInfo& entry);
  void Sort(int column);

  CIPList& Grid() { return m_grid; }
  CPageGridWnd* GridWindow() const { return m_pGridWnd; }

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void OnMessage(ui::CPostedMessage& message) override;

 private:
  void Changed();

  CRodoConfig* m_pConfig;
  CIPList m_grid;
  QPointer<CPageGridWnd> m_pGridWnd;
  bool m_bRefresh = false;
};

// Dialog 1006: one allowed client, posted with WM_CLIENTADD to the receiver; the dialog stays
// open for the next.
class CDlgAddIP : public ui::CDialog {
 public:
  static constexpr int IDD = 1006;
  static constexpr int IDC_NAME = 1044;
  static constexpr int IDC_ADDRESS = 1011;
  static constexpr int IDC_CALL_NUMBER = 1041;
  static constexpr int IDC_ADD = 1009;

  explicit CDlgAddIP(QObject* receiver, QWidget* parent = nullptr);

  void OnAdd();
  ui::CIPAddressCtrl* Address() const { return m_address; }

  CString m_strCallNumber;
  CString m_strName;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  QLineEdit* m_name;
  ui::CIPAddressCtrl* m_address;
  CCallNumberEdit* m_callNumber;
  QObject* m_pReceiver;
};

}  // namespace rodo_ui
