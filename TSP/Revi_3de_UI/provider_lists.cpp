/*
 * Fills the station grid and the node grid from the store and decides which cells and rows the
 * user may change. Each row keeps a raw pointer to its store record as item data, so a record must
 * not disappear while its row is still in use. InitializeGrid sets up the columns and then calls
 * FillFromStore, which can also run alone to read the store again. System types 3 and 5 lock the
 * station cells against editing, and type 3 makes the node grid read-only.
 */
#include "TSP/Revi_3de_UI/provider_lists.h"

#include <cstdio>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "platform/ui/ui_app.h"

namespace revi3de_ui {
namespace {

CString ResText(UINT id) { return ui::ToAnsi(UiString(id)); }

CString Decimal(long long value) {
  // The longest value, the lowest 64-bit number, takes 20 characters and the terminator, so 24 are
  // enough.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  return text;
}

// The list's width less the scroll bar and the frame.
int UsableWidth(const CSuperGridCtrl& grid) {
  return grid.ClientRect().right - kListScrollBarWidth - kListDialogFrame;
}

}  // namespace

// Bit value 2 wins over 4: flags 6 give state 1, flags 4 give state 2, and flags 1 give 0.
int AcdStateOfFlags(DWORD flags) {
  if ((flags & 2) != 0) return 1;
  if ((flags & 4) != 0) return 2;
  return 0;
}

// --- CExtList ---------------------------------------------------------------------------------

CExtList::CExtList(revi3de::CZevoReg* store) : m_pStore(store) {}

revi3de::CZevoReg* CExtList::Store() const {
  return m_pStore != nullptr ? m_pStore : CSettings::Instance().Store();
}

// Old columns are deleted first so that a repeated call does not double them. The shares use
// integer division and leave part of the width free: 420 usable pixels give 84, 105 and 60.
void CExtList::InitializeGrid() {
  DeleteAllColumns();
  const int width = UsableWidth(*this);
  InsertColumn(0, ResText(IDS_CALL_NUMBER), LVCFMT_LEFT, width / 5);
  InsertColumn(1, ResText(IDS_NAME), LVCFMT_LEFT, width / 4);
  InsertColumn(2, ResText(IDS_ACD), LVCFMT_LEFT, width / 7);
  FillFromStore();
}

void CExtList::FillFromStore() {
  if (Window() != nullptr) Window()->SetRedraw(false);
  RemoveAllRows();
  revi3de::CZevoReg* store = Store();
  const int count = store->StationCount();
  for (int i = 0; i < count; ++i) {
    // A filter of -1 shows all stations; otherwise only the one with that store index gets a row.
    if (m_nFilter != -1 && m_nFilter != i) continue;
    auto* info = new CItemInfo(DefaultSink());
    revi3de::CStation* station = store->GetStation(i);
    info->SetItemData(station);
    CString label;
    CString name;
    // A station without a link is shown as the neutral line with dashes for its number. A null
    // station still gets a row, with empty texts.
    if (station != nullptr && station->cntLink != 0) {
      label = station->StationID;
      name = station->StationName;
    } else if (station != nullptr) {
      label = "---";
      name = ResText(IDS_NEUTRAL_LINE);
    }
    info->SetLabelText(label);
    info->AppendSubItemText(name);
    // The control type counts sub items, so 1 means the ACD cell, which SetColumnCheck below
    // addresses as grid column 2.
    info->SetColumnControlType(CItemInfo::checkbox3, 1);
    // The row's own station where there is one: the registry store reads its flags from the
    // registry values, which hold only the line it keeps.
    const DWORD flags = station != nullptr ? station->dwFlag : store->GetStationFlag(i);
    if (const int state = AcdStateOfFlags(flags); state != 0)
      info->SetColumnCheck(2, state);
    AddRootRow(info);
  }
  if (Window() != nullptr) {
    Window()->SetRedraw(true);
    Window()->Invalidate();
  }
}

// Editing needs a text cell of a linked station on a system other than 3 or 5. The call number is
// also locked while a single station is filtered, and the name is locked for stations of type 1.
bool CExtList::MayEditCell(int row, int column) const {
  const DWORD system = const_cast<CExtList*>(this)->Store()->m_settings.System;
  if (system == 3 || system == 5) return false;
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr || column < 0) return false;
  const CItemInfo* info = ItemInfoOf(item);
  if (CellKindOf(info, column) != CItemInfo::edit) return false;
  if (column == 0 && m_nFilter != -1) return false;
  const auto* station =
      info != nullptr ? static_cast<const revi3de::CStation*>(info->GetItemData()) : nullptr;
  if (station == nullptr || station->cntLink == 0) return false;
  return !(column == 1 && station->iType == 1);
}

// The permission is tested here, not in EditCurrentCell, which works on the selected row and
// current column rather than on the arguments.
void CExtList::CellDoubleClicked(int row, int column) {
  if (MayEditCell(row, HeaderIndexAt(column))) EditCurrentCell();
}

void CExtList::EditCurrentCell() {
  const int row = SelectedRow();
  const int column = HeaderIndexAt(CurrentColumn());
  if (row < 0 || column < 0) return;
  if (column == 0) {
    EditLabel(row);
  } else {
    EditSubItemText(row, column);
  }
}

// Steps the check state: a three-state cell runs 0, 2, 1 and back to 0, any other cell switches
// between 0 and 1. The result is TRUE even when there is no cell to change.
BOOL CExtList::HandleSpaceKey() {
  const int row = SelectedRow();
  const int column = HeaderIndexAt(CurrentColumn());
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr || column < 0 || ItemInfoOf(item) == nullptr) return TRUE;
  CItemInfo* info = ItemInfoOf(item);
  const int state = info->GetColumnCheck(column);
  const int next =
      state == 0 ? (CellKindOf(info, column) == CItemInfo::checkbox3 ? 2 : 1) : state == 1 ? 0 : 1;
  info->SetColumnCheck(column, next);
  if (Window() != nullptr) Window()->RedrawRow(row);
  return TRUE;
}

// Linked stations can be removed only in the unfiltered list, and the row's sink is told before
// the row goes. A row without a station may go without notice.
BOOL CExtList::AllowRemoveRow(CTreeItem* item, int /*row*/) {
  CItemInfo* info = item != nullptr ? ItemInfoOf(item) : nullptr;
  const auto* station =
      info != nullptr ? static_cast<const revi3de::CStation*>(info->GetItemData()) : nullptr;
  if (station == nullptr) return TRUE;
  if (station->cntLink == 0 || m_nFilter != -1) return FALSE;
  info->NotifyRemoving();
  return TRUE;
}

// --- CIdsList ---------------------------------------------------------------------------------

CIdsList::CIdsList(revi3de::CZevoReg* store) : m_pStore(store) {}

revi3de::CZevoReg* CIdsList::Store() const {
  return m_pStore != nullptr ? m_pStore : CSettings::Instance().Store();
}

// Types 3 and 5 get four equal columns and differ only in the address and port titles; any other
// type ends up with no columns and no rows.
void CIdsList::InitializeGrid(int systemType) {
  RemoveAllRows();
  m_nSystemType = systemType;
  DeleteAllColumns();
  if (systemType == 3 || systemType == 5) {
    const bool rodo = systemType == 5;
    const UINT titles[] = {IDS_NAME, IDS_VNODE_ID, rodo ? IDS_RODO_IP_ADDRESS : IDS_IP_ADDRESS,
                           rodo ? IDS_RODO_IP_PORT : IDS_IP_PORT};
    const int width = UsableWidth(*this) / 4;
    for (int c = 0; c < 4; ++c) InsertColumn(c, ResText(titles[c]), LVCFMT_LEFT, width);
  }
  FillFromStore();
}

// Type 3 lists the box nodes and type 5 the node list; other types count 0. Null nodes are
// skipped, so a row number need not match the store index.
void CIdsList::FillFromStore() {
  if (Window() != nullptr) Window()->SetRedraw(false);
  RemoveAllRows();
  revi3de::CZevoReg* store = Store();
  const bool box = m_nSystemType == 3;
  const int count =
      box ? store->BoxNodeCount() : m_nSystemType == 5 ? store->NodeCount() : 0;
  for (int i = 0; i < count; ++i) {
    revi3de::CNodeIDInfo* node = box ? store->GetBoxNodeInfo(i) : store->GetNodeInfo(i);
    if (node == nullptr) continue;
    auto* info = new CItemInfo(DefaultSink());
    info->SetLabelText(node->sBoxName);
    info->AppendSubItemText(Decimal(node->nVNodeID));
    info->AppendSubItemText(CGenFuncs::IpToString(node->dwIPAddress));
    info->SetSubItemText(2, Decimal(node->dwIPPort));
    info->SetColumnControlType(CItemInfo::ipaddress, 1);
    info->SetItemData(node);
    AddRootRow(info);
  }
  if (Window() != nullptr) {
    Window()->SetRedraw(true);
    Window()->Invalidate();
  }
}

// Type 5 refuses only the double click; EditCell and the space key below still work for it.
void CIdsList::CellDoubleClicked(int row, int column) {
  if (m_nSystemType == 3 || m_nSystemType == 5) return;
  EditCellOfKindAt(row, column);
}

void CIdsList::EditCell(CItemInfo::CONTROLTYPE type) {
  if (m_nSystemType == 3) return;
  CSuperGridCtrl::EditCell(type);
}

// FALSE reports the key as not handled for the read-only type 3.
BOOL CIdsList::HandleSpaceKey() {
  if (m_nSystemType == 3) return FALSE;
  return CPageGridCtrl::HandleSpaceKey();
}

BOOL CIdsList::AllowRemoveRow(CTreeItem* item, int row) {
  if (m_nSystemType == 3) return FALSE;
  return CPageGridCtrl::AllowRemoveRow(item, row);
}

}  // namespace revi3de_ui
