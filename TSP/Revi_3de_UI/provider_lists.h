#pragma once
// The provider UI's two grids: CExtList shows the line devices (one row per station slot of the
// store, with call number, name and a three-state ACD check), CIdsList the PBX nodes of a
// multi-node system with their address and port. Each row's item data is the store's own
// record, which the grid never owns. Neither grid edits on a single click or on Return, drags
// rows or shows row icons.
#include "controls/page_grid.h"

namespace revi3de {
class CZevoReg;
}

namespace revi3de_ui {

// The list's width taken by the vertical scroll bar and the dialog frame.
inline constexpr int kListScrollBarWidth = 17;
inline constexpr int kListDialogFrame = 3;

// The ACD check state a station's flags show: 1 for a line the user chose, 2 for one the
// provider assigned, 0 for none.
int AcdStateOfFlags(DWORD flags);

class CExtList : public CPageGridCtrl {
 public:
  // A null store means the settings facade's.
  explicit CExtList(revi3de::CZevoReg* store = nullptr);

  // Columns for the current width, then the rows.
  void InitializeGrid();
  void FillFromStore();
  // The one station slot shown (-1: all); takes effect at the next fill.
  void SetRowFilter(int slot) { m_nFilter = slot; }
  int RowFilter() const { return m_nFilter; }
  // Opens the editor of the selected row's current cell.
  void EditCurrentCell();
  // Whether a double click on the cell of header index column opens an editor.
  bool MayEditCell(int row, int column) const;

  BOOL AllowRemoveRow(CTreeItem* item, int row) override;
  BOOL HandleSpaceKey() override;
  BOOL AllowClickAt(LVHITTESTINFO*) override { return TRUE; }
  void CellDoubleClicked(int row, int column) override;

 private:
  revi3de::CZevoReg* Store() const;

  revi3de::CZevoReg* m_pStore;
  int m_nFilter = -1;
};

class CIdsList : public CPageGridCtrl {
 public:
  explicit CIdsList(revi3de::CZevoReg* store = nullptr);

  // Columns for systemType (3 and 5 have columns, any other none), then the rows.
  void InitializeGrid(int systemType);
  void FillFromStore();
  int SystemType() const { return m_nSystemType; }
  // Opens the editor of the selected row's current cell for a cell of control type.
  void EditCell(CItemInfo::CONTROLTYPE type);

  BOOL AllowRemoveRow(CTreeItem* item, int row) override;
  BOOL HandleSpaceKey() override;
  BOOL AllowClickAt(LVHITTESTINFO*) override { return TRUE; }
  void CellDoubleClicked(int row, int column) override;

 private:
  revi3de::CZevoReg* Store() const;

  revi3de::CZevoReg* m_pStore;
  int m_nSystemType = 0;
};

}  // namespace revi3de_ui
