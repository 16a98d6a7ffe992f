#pragma once
// Fixtures of the shared controls: a property sheet whose pages show the tree grid, the data
// combo box and a greyed tab, and the address dialog. The screens program draws them and the
// widget tests drive them.
#include <memory>

#include <QImage>
#include <string>
#include <vector>

#include "controls/data_combo_box.h"
#include "controls/dlg_enter_ip.h"
#include "controls/grid_window.h"
#include "controls/super_grid.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_sheet.h"

namespace zudazad::testing {

// A grid whose row removal can be refused by label, and whose copies keep their data.
class CDemoGrid : public CSuperGridCtrl {
 public:
  BOOL AllowRemoveRow(CTreeItem* item, int row) override;
  CItemInfo* CloneItemInfo(CItemInfo* info) override;
  // A single click only selects; a double click edits the cell by its type.
  void OnCellLButtonDown(UINT, POINT, LVHITTESTINFO*) override {}
  void CellDoubleClicked(int row, int column) override;
  std::string refuseRemoval;
  std::vector<std::string> removalsAsked;
};

// Columns of the demo grid.
enum DemoColumn { kColName = 0, kColNumber = 1, kColAddress = 2, kColAcd = 3, kColActive = 4 };

// The page with the grid: it is the grid's sink and sorts on a column click.
class CGridDemoPage : public ui::CPropertyPage, public CItemInfoNotifySink {
 public:
  CGridDemoPage();
  ~CGridDemoPage() override;
  CDemoGrid grid;
  CSuperGridWnd* window = nullptr;
  std::vector<int> sortedColumns;  // every WM_GRIDSORT the page received
  // Fills the grid: a few lines, one of them with sub-rows.
  void Fill();

 protected:
  BOOL OnInitDialog() override;
  void OnMessage(ui::CPostedMessage& message) override;
};

class CComboDemoPage : public ui::CPropertyPage {
 public:
  CComboDemoPage();
  CDataComboBox* systems = nullptr;

 protected:
  BOOL OnInitDialog() override;
};

class CDemoSheet : public ui::CPropertySheet {
 public:
  CDemoSheet();
  CGridDemoPage gridPage;
  CComboDemoPage comboPage;
  ui::CPropertyPage nodePage;
  CTabCtrlEx tabs;
};

// The sheet shown, its grid page active and laid out.
std::unique_ptr<CDemoSheet> MakeDemoSheet();
// The rows of the filled grid: ---, Empfang, Vertrieb, its sub-rows Vertrieb Nord (with Team 1)
// and Vertrieb Süd, Buchhaltung, Lager. The last two start with a clear ACD check.
inline constexpr int kCheckRowA = 6;
inline constexpr int kCheckRowB = 7;
// The check-cycle test: rows kCheckRowA and kCheckRowB selected, the three-state cell of the
// second clicked the given number of times.
void ClickCheckOfTwoRows(CDemoSheet& sheet, int clicks);
std::unique_ptr<CDlgEnterIP> MakeEnterIP();

// The centre of a grid cell in the grid window's client.
QPoint CellCentre(const CSuperGridCtrl& grid, int row, int column);

// What the screen shows of a grid window's rows (its client), as its last paint left it.
QImage GridOnScreen(CSuperGridWnd* window);
// The grid window's client as a full repaint draws it now.
QImage GridRepainted(CSuperGridWnd* window);
// Whether a picture of the client shows a row: its rectangle holds more than one colour.
bool ShowsRow(const QImage& client, const CSuperGridCtrl& grid, int row);

}  // namespace zudazad::testing
