/*
 * Keeps a tree of owned nodes beside m_rows, the flat list of rows on show, and turns clicks, keys
 * and drags into changes of both. Folding takes rows out of the list and unfolding puts them back,
 * while the nodes stay in the tree until they are removed. Rows hold plain pointers to nodes, so a
 * row has to go before its node does, and FindRowIndex works out a node's row from the tree. Tree
 * operations that shift rows finish with RenumberRows. Drawing, scrolling, editors, timer and
 * capture go through m_pWnd, which may be null.
 */
#include "controls/super_grid.h"

#include <algorithm>

// Frees the children with their infos, and through them the whole branch. The node's own info is
// left to whoever deletes the node, as DestroyItem does.
CSuperGridCtrl::CTreeItem::~CTreeItem() {
  for (CTreeItem* child : m_listChild) {
    delete child->m_lpNodeInfo;
    delete child;
  }
}

CSuperGridCtrl::CSuperGridCtrl() = default;

CSuperGridCtrl::~CSuperGridCtrl() {
  for (CTreeItem* root : m_roots) DestroyItem(root);
  m_roots.clear();
}

// --- the list control ---------------------------------------------------------------------

int CSuperGridCtrl::InsertColumn(int column, const CString& heading, int format, int width) {
  if (column < 0 || column > GetColumnCount()) column = GetColumnCount();
  m_columns.insert(m_columns.begin() + column, Column{heading, format, width});
  // m_order maps display positions to column indexes. Indexes from the new column up move by one
  // before it takes its place: {0,1,2} with an insert at 1 turns into {0,2,3}, then {0,1,2,3}.
  for (int& o : m_order)
    if (o >= column) ++o;
  m_order.insert(m_order.begin() + column, column);
  // Sub-item i holds column i + 1. A row too short to reach the new column is left alone, as
  // GetItemText reads its lacking texts as empty.
  for (ListRow& r : m_rows)
    if (column > 0 && static_cast<size_t>(column - 1) <= r.subItems.size())
      r.subItems.insert(r.subItems.begin() + (column - 1), CString());
  return column;
}

void CSuperGridCtrl::DeleteAllColumns() {
  m_columns.clear();
  m_order.clear();
  m_nCurrentColumn = 0;
}

int CSuperGridCtrl::GetColumnWidth(int i) const {
  return i >= 0 && i < GetColumnCount() ? m_columns[static_cast<size_t>(i)].width : 0;
}

void CSuperGridCtrl::SetColumnWidth(int i, int width) {
  if (i >= 0 && i < GetColumnCount()) m_columns[static_cast<size_t>(i)].width = width;
}

CString CSuperGridCtrl::GetItemText(int row, int column) const {
  if (row < 0 || row >= GetItemCount()) return CString();
  const ListRow& r = m_rows[static_cast<size_t>(row)];
  if (column == 0) return r.text;
  const size_t i = static_cast<size_t>(column - 1);
  return column > 0 && i < r.subItems.size() ? r.subItems[i] : CString();
}

void CSuperGridCtrl::SetItemText(int row, int column, const CString& text) {
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= std::max(1, GetColumnCount()))
    return;
  ListRow& r = m_rows[static_cast<size_t>(row)];
  if (column == 0) {
    r.text = text;
  } else {
    const size_t i = static_cast<size_t>(column - 1);
    if (r.subItems.size() <= i) r.subItems.resize(i + 1);
    r.subItems[i] = text;
  }
  RedrawRow(row);
}

bool CSuperGridCtrl::IsSelected(int row) const {
  return row >= 0 && row < GetItemCount() && m_rows[static_cast<size_t>(row)].selected;
}

void CSuperGridCtrl::SetItemSelected(int row, bool selected) {
  if (row < 0 || row >= GetItemCount() || m_rows[static_cast<size_t>(row)].selected == selected)
    return;
  m_rows[static_cast<size_t>(row)].selected = selected;
  RedrawRow(row);
}

void CSuperGridCtrl::SetItemFocused(int row) {
  // At most one row has the focus; a row out of range, such as -1, clears it everywhere.
  for (int r = 0; r < GetItemCount(); ++r) m_rows[static_cast<size_t>(r)].focused = r == row;
}

int CSuperGridCtrl::GetSelectedCount() const {
  return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(),
                                        [](const ListRow& r) { return r.selected; }));
}

int CSuperGridCtrl::GetNextSelected(int start) const {
  for (int r = std::max(0, start + 1); r < GetItemCount(); ++r)
    if (m_rows[static_cast<size_t>(r)].selected) return r;
  return -1;
}

// The order comes from the nodes, not the row texts: a negative result puts the first before the
// second, and equal ones keep their present order.
void CSuperGridCtrl::SortItems(const std::function<int(CTreeItem*, CTreeItem*)>& compare) {
  std::stable_sort(m_rows.begin(), m_rows.end(), [&compare](const ListRow& a, const ListRow& b) {
    return compare(a.item, b.item) < 0;
  });
  RenumberRows();
  Repaint();
}

int CSuperGridCtrl::InsertListRow(int row, CTreeItem* item, int indent) {
  row = std::clamp(row, 0, GetItemCount());
  ListRow r;
  r.item = item;
  r.indent = indent;
  // The row gets its own copies of the texts, so a later change has to reach both info and row, as
  // in CommitCellText.
  if (item->m_lpNodeInfo != nullptr) {
    r.text = item->m_lpNodeInfo->GetLabelText();
    const int n = item->m_lpNodeInfo->GetSubItemCount();
    for (int i = 0; i < n; ++i) r.subItems.push_back(item->m_lpNodeInfo->GetSubItemText(i));
  }
  m_rows.insert(m_rows.begin() + row, std::move(r));
  // The rows from here down move and the scroll range grows.
  Repaint();
  return row;
}

void CSuperGridCtrl::DeleteListRow(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  m_rows.erase(m_rows.begin() + row);
  Repaint();
}

// --- geometry -------------------------------------------------------------------------------

void CSuperGridCtrl::SetImageList(int cx, int cy) {
  m_cxImage = cx;
  m_cyImage = cy;
}

void CSuperGridCtrl::SetClientSize(int width, int height) {
  m_clientWidth = width;
  m_clientHeight = height;
}

int CSuperGridCtrl::TotalWidth() const {
  int total = 0;
  for (const Column& c : m_columns) total += c.width;
  return total;
}

int CSuperGridCtrl::VisibleRowCount() const {
  // Counts whole rows: 100 pixels at a height of 18 give 5. It is at least 1, so a window too
  // small for one row can still scroll to it.
  return m_rowHeight > 0 ? std::max(1, m_clientHeight / m_rowHeight) : 1;
}

void CSuperGridCtrl::ScrollTo(int topRow, int scrollX) {
  const int maxTop = std::max(0, GetItemCount() - VisibleRowCount());
  const int maxX = std::max(0, TotalWidth() - m_clientWidth);
  topRow = std::clamp(topRow, 0, maxTop);
  scrollX = std::clamp(scrollX, 0, maxX);
  // OnTimer compares m_topRow before and after, so a clamped scroll that changes nothing tells it
  // the end is reached.
  if (topRow == m_topRow && scrollX == m_scrollX) return;
  m_topRow = topRow;
  m_scrollX = scrollX;
  if (m_pWnd != nullptr) m_pWnd->ScrollChanged();
}

bool CSuperGridCtrl::EnsureVisible(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  if (row < m_topRow) {
    ScrollTo(row, m_scrollX);
  } else if (row >= m_topRow + VisibleRowCount()) {
    // Puts row at the bottom of the view: with 10 rows visible, row 15 makes row 6 the top.
    ScrollTo(row - VisibleRowCount() + 1, m_scrollX);
  }
  return true;
}

RECT CSuperGridCtrl::GetItemRect(int row) const {
  const LONG top = (row - m_topRow) * m_rowHeight;
  return {-m_scrollX, top, -m_scrollX + TotalWidth(), top + m_rowHeight};
}

RECT CSuperGridCtrl::GetLabelRect(int row) const {
  RECT r = GetItemRect(row);
  const int indent = row >= 0 && row < GetItemCount() ? m_rows[static_cast<size_t>(row)].indent : 0;
  const LONG right = r.left + GetColumnWidth(0);
  // The text starts behind the indent plus one image: indent 2 at width 16 gives 48. min keeps the
  // rectangle from turning inside out in a narrow column.
  r.left = std::min(right, r.left + (indent + 1) * m_cxImage);
  r.right = right;
  return r;
}

RECT CSuperGridCtrl::GetSubItemRect(int row, int column) const {
  RECT r = GetItemRect(row);
  LONG left = r.left;
  for (int c : m_order) {
    if (c == column) break;
    left += GetColumnWidth(c);
  }
  r.left = left;
  r.right = left + GetColumnWidth(column);
  return r;
}

int CSuperGridCtrl::SubItemHitTest(LVHITTESTINFO* hit) const {
  hit->flags = LVHT_NOWHERE;
  hit->iItem = -1;
  hit->iSubItem = 0;
  // Division rounds towards zero, so without this test y = -5 would hit the top row.
  if (hit->pt.y < 0 || m_rowHeight <= 0) return -1;
  const int row = m_topRow + hit->pt.y / m_rowHeight;
  if (row >= GetItemCount()) return -1;
  LONG left = -m_scrollX;
  for (int c : m_order) {
    const LONG right = left + GetColumnWidth(c);
    if (hit->pt.x >= left && hit->pt.x < right) {
      hit->iItem = row;
      hit->iSubItem = c;
      hit->flags = LVHT_ONITEMLABEL;
      return row;
    }
    left = right;
  }
  return -1;
}

// --- rows of the tree ---------------------------------------------------------------------

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::AddRootRow(CItemInfo* info) {
  if (info == nullptr) info = new CItemInfo(m_pDefaultSink);
  auto* item = new CTreeItem;
  item->m_lpNodeInfo = info;
  item->m_nIndent = 0;
  item->m_nIndex = GetItemCount();
  InsertListRow(GetItemCount(), item, 0);
  m_roots.push_back(item);
  return item;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertCopyBelow(CTreeItem* parent, CItemInfo* info,
                                                           BOOL visible) {
  if (parent == nullptr) return nullptr;
  if (info == nullptr) info = new CItemInfo(m_pDefaultSink);
  auto* item = new CTreeItem;
  item->m_lpNodeInfo = info;
  item->m_nIndent = parent->m_nIndent + 1;
  item->m_pParent = parent;
  // The node must be linked first, since FindRowIndex finds its place by walking the tree: a
  // parent at row 4 with two leaf children gives row 7, and a hidden branch gives -1, so no row is
  // made.
  parent->m_listChild.push_back(item);
  if (visible) {
    const int row = FindRowIndex(item);
    if (row >= 0) InsertListRow(row, item, item->m_nIndent);
    RenumberRows();
  } else {
    // The child gets its row when the parent is unfolded. Setting the flag removes no rows, so the
    // parent must have no child rows on show, as with the fresh copies in CopySubtree.
    parent->m_bHideChildren = 1;
    // The parent's row shows its fold box.
    RedrawRow(FindRowIndex(parent));
  }
  return item;
}

// Takes the rows below item out, starting at row. row does not advance, because a deletion moves
// the next row up into it; the nested call therefore starts at the same number. Open branches
// further down are marked folded too, so a later unfold brings back just one level.
void CSuperGridCtrl::HideDescendants(CTreeItem* item, int row) {
  for (CTreeItem* child : item->m_listChild) {
    if (row < GetItemCount() && m_rows[static_cast<size_t>(row)].item == child) DeleteListRow(row);
    if (!child->m_listChild.empty() && !child->m_bHideChildren) {
      HideDescendants(child, row);
      child->m_bHideChildren = 1;
    }
  }
}

void CSuperGridCtrl::DestroyItem(CTreeItem* item) {
  delete item->m_lpNodeInfo;
  delete item;
}

void CSuperGridCtrl::Unlink(CTreeItem* item) {
  if (item->m_pParent != nullptr) {
    item->m_pParent->m_listChild.remove(item);
  } else {
    m_roots.remove(item);
  }
}

// row has to hold item for the list part to run; -1 for an item in a folded branch skips it, and
// there are no rows to take out then. The rows go first because they point to the nodes, and
// Unlink comes before DestroyItem so that no list keeps a freed pointer.
void CSuperGridCtrl::RemoveRow(CTreeItem* item, int row) {
  if (item == nullptr) return;
  Redraw(false);
  if (row >= 0 && row < GetItemCount() && m_rows[static_cast<size_t>(row)].item == item) {
    DeleteListRow(row);
    // With the item's row gone, its first child now sits at row.
    if (!item->m_bHideChildren) HideDescendants(item, row);
  }
  Unlink(item);
  DestroyItem(item);
  RenumberRows();
  Redraw(true);
  Repaint();
}

void CSuperGridCtrl::RemoveAllRows() {
  m_rows.clear();
  for (CTreeItem* root : m_roots) DestroyItem(root);
  m_roots.clear();
  m_topRow = 0;
  Repaint();
}

void CSuperGridCtrl::FoldRow(CTreeItem* item) {
  if (item == nullptr || item->m_listChild.empty() || item->m_bHideChildren) return;
  Redraw(false);
  const int row = FindRowIndex(item);
  if (row >= 0) HideDescendants(item, row + 1);
  item->m_bHideChildren = 1;
  RenumberRows();
  Redraw(true);
}

// Gives the direct children rows under row, which must be item's current row, and returns the last
// one: three children under row 4 take 5, 6 and 7. A leaf or an open item returns row unchanged,
// which callers read as nothing opened.
int CSuperGridCtrl::UnfoldRow(CTreeItem* item, int row) {
  int last = row;
  if (item != nullptr && !item->m_listChild.empty() && item->m_bHideChildren) {
    if (row >= 0 && row < GetItemCount()) m_rows[static_cast<size_t>(row)].indent = item->m_nIndent;
    item->m_bHideChildren = 0;
    int at = row;
    for (CTreeItem* child : item->m_listChild) last = InsertListRow(++at, child, item->m_nIndent + 1);
  }
  RenumberRows();
  return last;
}

void CSuperGridCtrl::UnfoldAll(CTreeItem* item, int& last) {
  if (item == nullptr || item->m_listChild.empty()) return;
  // Looked up afresh for each node, because unfolding an earlier sibling has pushed this one down.
  last = UnfoldRow(item, FindRowIndex(item));
  for (CTreeItem* child : item->m_listChild) UnfoldAll(child, last);
}

int CSuperGridCtrl::RenumberRows() {
  for (int r = 0; r < GetItemCount(); ++r)
    if (CTreeItem* item = m_rows[static_cast<size_t>(r)].item) item->m_nIndex = r;
  return GetItemCount();
}

// Counts the nodes ahead of item in display order, entering just the open branches. With A open
// over two leaves and B after it, B is row 3; an item inside a folded branch, or null, gives -1.
int CSuperGridCtrl::FindRowIndex(CTreeItem* item) const {
  int count = 0;
  std::function<bool(const std::list<CTreeItem*>&)> walk = [&](const std::list<CTreeItem*>& items) {
    for (CTreeItem* i : items) {
      if (i == item) return true;
      ++count;
      if (!i->m_bHideChildren && walk(i->m_listChild)) return true;
    }
    return false;
  };
  return item != nullptr && walk(m_roots) ? count : -1;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::TreeItemAt(int row) const {
  return row >= 0 && row < GetItemCount() ? m_rows[static_cast<size_t>(row)].item : nullptr;
}

int CSuperGridCtrl::SelectedRow() const { return GetNextSelected(-1); }

int CSuperGridCtrl::CountAllRows() const {
  std::function<int(const std::list<CTreeItem*>&)> count = [&](const std::list<CTreeItem*>& items) {
    int n = 0;
    for (CTreeItem* i : items) n += 1 + count(i->m_listChild);
    return n;
  };
  return count(m_roots);
}

BOOL CSuperGridCtrl::IsRootItem(CTreeItem* item) const {
  return std::find(m_roots.begin(), m_roots.end(), item) != m_roots.end();
}

bool CSuperGridCtrl::IsInSubtree(CTreeItem* root, CTreeItem* item) const {
  for (CTreeItem* i = item; i != nullptr; i = i->m_pParent)
    if (i == root) return true;
  return false;
}

// --- input ----------------------------------------------------------------------------------

void CSuperGridCtrl::Redraw(bool on) {
  if (m_pWnd != nullptr) m_pWnd->SetRedraw(on);
}

void CSuperGridCtrl::Repaint() {
  if (m_pWnd != nullptr) m_pWnd->Invalidate();
}

void CSuperGridCtrl::RedrawRow(int row) {
  if (m_pWnd != nullptr && row >= 0 && row < GetItemCount()) m_pWnd->RedrawRow(row);
}

// item must have children, which both callers check. The hooks can refuse, and then nothing is
// redrawn or scrolled. After an unfold the view scrolls to the last child, after a fold to the
// item itself.
void CSuperGridCtrl::ToggleFold(CTreeItem* item, int row) {
  int last = row;
  bool changed = false;
  Redraw(false);
  if (item->m_bHideChildren) {
    if (AllowUnfold(item, row)) {
      last = UnfoldRow(item, row);
      RowUnfolded(item, row);
      changed = true;
    }
  } else if (AllowFold(item)) {
    FoldRow(item);
    RowFolded(item);
    changed = true;
  }
  Redraw(true);
  if (changed) {
    if (m_pWnd != nullptr) m_pWnd->RedrawRow(row);
    EnsureVisible(last);
    Repaint();
  }
}

// Returns 0 when the click hit the fold box and was used up by it, else 1; callers stop on 0. At
// image size 16 and row height 20, an item of indent 1 has an 11 by 11 box from left + 3 and top +
// 5.
int CSuperGridCtrl::HitTestClick(POINT point, const LVHITTESTINFO& hit) {
  CTreeItem* item = TreeItemAt(hit.iItem);
  if (item == nullptr || item->m_listChild.empty()) return 1;
  const RECT bounds = GetItemRect(hit.iItem);
  const int cx = m_cxImage, cy = m_cyImage;
  const int w = cx / 2 + 3, h = cy / 2 + 3;
  const int half = cx / 2;
  const int d = Height(bounds) - cy;
  // Halves d rounding down for negative values as well: -3 gives -2, where plain division gives
  // -1.
  const int midY = bounds.top + half + (d >= 0 ? d / 2 : -((-d + 1) / 2));
  const int centreX = bounds.left + item->m_nIndent * cx - cx / 2;
  const RECT box{centreX - w / 2, midY - h / 2, centreX - w / 2 + w, midY - h / 2 + h};
  if (!Contains(box, point)) return 1;
  ToggleFold(item, hit.iItem);
  return 0;
}

void CSuperGridCtrl::OnLButtonDown(UINT flags, POINT point) {
  // An open editor lives as long as it has the focus, so taking the focus closes it.
  if (m_pWnd != nullptr && !m_pWnd->HasFocus()) m_pWnd->SetFocus();
  LVHITTESTINFO hit{point, 0, -1, 0};
  SubItemHitTest(&hit);
  if (!AllowClickAt(&hit)) return;
  if (HitTestClick(point, hit) == 0 || hit.iItem < 0) return;
  // m_nCurrentColumn is a display position while the hit gives a column index; m_order translates
  // between them.
  m_nCurrentColumn = std::max(0, ColumnOrderIndex(hit.iSubItem));
  const int row = hit.iItem;
  const ListRow& clicked = m_rows[static_cast<size_t>(row)];
  // A click from the third position on, in a selected or focused row, keeps a multiple selection,
  // so that one click can set the check of all its rows.
  const bool keepMultiple = GetSelectedCount() >= 2 && m_nCurrentColumn >= 2 &&
                            (clicked.selected || clicked.focused);
  if (!keepMultiple) {
    // The list control's own click: Ctrl toggles the row, Shift extends from the focus row, a
    // plain click selects the row alone.
    if (flags & MK_CONTROL) {
      SetItemSelected(row, !IsSelected(row));
    } else if (flags & MK_SHIFT) {
      // Without a focused row the clicked one is the anchor. Focus on 3 and a click on 6 selects 3
      // to 6, and the focus then moves to 6.
      int anchor = row;
      for (int r = 0; r < GetItemCount(); ++r)
        if (m_rows[static_cast<size_t>(r)].focused) anchor = r;
      for (int r = 0; r < GetItemCount(); ++r)
        SetItemSelected(r, r >= std::min(anchor, row) && r <= std::max(anchor, row));
    } else {
      for (int r = 0; r < GetItemCount(); ++r) SetItemSelected(r, r == row);
    }
    SetItemFocused(row);
  }
  if (GetSelectedCount() > 0 && clicked.item != nullptr && clicked.item->m_lpNodeInfo != nullptr) {
    const int column = m_nCurrentColumn < static_cast<int>(m_order.size())
                           ? m_order[static_cast<size_t>(m_nCurrentColumn)]
                           : m_nCurrentColumn;
    CItemInfo::CONTROLTYPE type = CItemInfo::edit;
    clicked.item->m_lpNodeInfo->GetColumnControlType(column - 1, type);
    const int state = clicked.item->m_lpNodeInfo->GetColumnCheck(column);
    // The clicked cell decides the state for the whole selection: checkbox goes 0, 1, 0 and
    // checkbox3 goes 0, 2, 1, 0.
    const int next = state == 0 ? (type == CItemInfo::checkbox3 ? 2 : 1) : state == 1 ? 0 : 1;
    for (int r = GetNextSelected(-1); r >= 0; r = GetNextSelected(r)) {
      CItemInfo* info = m_rows[static_cast<size_t>(r)].item->m_lpNodeInfo;
      if (info == nullptr || info->GetColumnCheck(column) == next) continue;
      // A cell that is no check cell ends the loop here, as does a refusing sink; rows done before
      // keep their new state.
      if (!info->SetColumnCheck(column, next)) break;
    }
  }
  // Scrolls before the cell hook runs, so that an editor opened there is placed by the final
  // scroll position.
  SetCurrentColumn(hit.iSubItem);
  OnCellLButtonDown(flags, point, &hit);
  Repaint();
}

void CSuperGridCtrl::OnCellLButtonDown(UINT /*flags*/, POINT /*point*/, LVHITTESTINFO* hit) {
  if (hit->iItem < 0) return;
  if (hit->iSubItem > 0) {
    EditSubItemText(hit->iItem, hit->iSubItem);
  } else {
    EditLabel(hit->iItem);
  }
}

void CSuperGridCtrl::OnDblClk(POINT point) {
  if (m_pWnd != nullptr) m_pWnd->SetFocus();
  LVHITTESTINFO hit{point, 0, -1, 0};
  SubItemHitTest(&hit);
  if (!AllowClickAt(&hit)) return;
  if (HitTestClick(point, hit) == 0 || hit.iItem < 0) return;
  const int row = SelectedRow();
  if (CTreeItem* item = TreeItemAt(row); item != nullptr && !item->m_listChild.empty())
    ToggleFold(item, row);
  CellDoubleClicked(row, m_nCurrentColumn);
}

bool CSuperGridCtrl::PreTranslateKeyDown(UINT key) {
  switch (key) {
    case VK_RETURN: {
      const int row = SelectedRow();
      if (HandleReturnKey() || row < 0 || m_nCurrentColumn == -1) return false;
      const int column = m_nCurrentColumn < static_cast<int>(m_order.size())
                             ? m_order[static_cast<size_t>(m_nCurrentColumn)]
                             : 0;
      if (column != 0) {
        EditSubItemText(row, column);
      } else {
        EditLabel(row);
      }
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      const int last = static_cast<int>(m_order.size()) - 1;
      const int next = key == VK_LEFT ? m_nCurrentColumn - 1 : m_nCurrentColumn + 1;
      if (next < 0 || next > last) return true;
      m_nCurrentColumn = next;
      SetCurrentColumn(m_order[static_cast<size_t>(next)]);
      if (m_pWnd != nullptr && SelectedRow() >= 0) m_pWnd->RedrawRow(SelectedRow());
      return true;
    }
    case VK_SPACE:
      return HandleSpaceKey() != FALSE;
    default:
      return false;
  }
}

void CSuperGridCtrl::OnKeyDownNotify(UINT key) {
  const int row = SelectedRow();
  CTreeItem* item = TreeItemAt(row);
  switch (key) {
    case VK_DELETE: {
      Redraw(false);
      // A removal shifts the rows, so the search restarts at the top. A refused row loses its
      // selection, without which the loop would find it again forever.
      for (int r; (r = GetNextSelected(-1)) >= 0;) {
        CTreeItem* selected = TreeItemAt(r);
        if (AllowRemoveRow(selected, r)) {
          RemoveRow(selected, r);
        } else {
          SetItemSelected(r, false);
        }
      }
      Redraw(true);
      Repaint();
      break;
    }
    case VK_MULTIPLY:
      if (item == nullptr) break;
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(true);
      Redraw(false);
      {
        int last = row;
        if (AllowUnfoldAll(item, row)) UnfoldAll(item, last);
        Redraw(true);
        // An unchanged last means that nothing was opened, so the view stays put.
        if (last != row) {
          Repaint();
          EnsureVisible(last);
        }
      }
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(false);
      break;
    case VK_ADD:
      if (item == nullptr) break;
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(true);
      {
        int last = row;
        if (AllowUnfoldKey(item, row)) last = UnfoldRow(item, row);
        if (m_pWnd != nullptr) m_pWnd->RedrawRow(row);
        if (last != row) {
          Repaint();
          EnsureVisible(last);
        }
      }
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(false);
      break;
    case VK_SUBTRACT:
      if (item == nullptr) break;
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(true);
      if (AllowFoldKey(item, row)) FoldRow(item);
      Repaint();
      if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(false);
      break;
    default:
      break;
  }
}

int CSuperGridCtrl::ColumnOrderIndex(int column) const {
  for (size_t p = 0; p < m_order.size(); ++p)
    if (m_order[p] == column) return static_cast<int>(p);
  return -1;
}

// index is a column index, not a display position, and m_nCurrentColumn is left alone. A column
// not fully in view is scrolled to the left edge as far as ScrollTo allows: widths 100, 150 and
// 200 in a client of 300 ask for 250 for the last column and get 150.
void CSuperGridCtrl::SetCurrentColumn(int index) {
  if (index < 0 || GetItemCount() == 0) return;
  int offset = 0;
  for (int c : m_order) {
    if (c == index) break;
    offset += GetColumnWidth(c);
  }
  const RECT r = GetItemRect(0);
  if (r.left + offset < 0 || r.left + offset + GetColumnWidth(index) > m_clientWidth) {
    ScrollTo(m_topRow, m_scrollX + r.left + offset);
    Repaint();
  }
}

bool CSuperGridCtrl::EditSubItemText(int row, int column) {
  if (!EnsureVisible(row)) return false;
  RECT rect = GetSubItemRect(row, column);
  if (rect.left < 0 || rect.left > m_clientWidth) {
    // The scroll may be clamped, so the rectangle is taken again from the real position.
    ScrollTo(m_topRow, m_scrollX + rect.left);
    rect = GetSubItemRect(row, column);
    rect.left = std::max<LONG>(rect.left, 0);
  }
  rect.right = std::min<LONG>(rect.left + GetColumnWidth(column), m_clientWidth);
  return m_pWnd != nullptr &&
         m_pWnd->CreateEditor(IGridWindow::kTextEditor, kTextEditorId, row, column, rect,
                              GetItemText(row, column), GetColumn(column).format);
}

// Works as EditSubItemText does, but opens the address editor and ignores the column's own
// alignment.
bool CSuperGridCtrl::EditSubItemIP(int row, int column) {
  if (!EnsureVisible(row)) return false;
  RECT rect = GetSubItemRect(row, column);
  if (rect.left < 0 || rect.left > m_clientWidth) {
    ScrollTo(m_topRow, m_scrollX + rect.left);
    rect = GetSubItemRect(row, column);
    rect.left = std::max<LONG>(rect.left, 0);
  }
  rect.right = std::min<LONG>(rect.left + GetColumnWidth(column), m_clientWidth);
  return m_pWnd != nullptr &&
         m_pWnd->CreateEditor(IGridWindow::kIPEditor, kIPEditorId, row, column, rect,
                              GetItemText(row, column), LVCFMT_LEFT);
}

bool CSuperGridCtrl::EditLabel(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  return m_pWnd != nullptr &&
         m_pWnd->CreateEditor(IGridWindow::kLabelEditor, kLabelEditorId, row, 0, GetLabelRect(row),
                              GetItemText(row, 0), LVCFMT_LEFT);
}

int CSuperGridCtrl::HeaderIndexAt(int position) const {
  if (position < 0 || position >= static_cast<int>(m_order.size())) return -1;
  return m_order[static_cast<size_t>(position)];
}

// Column 0 is not looked up and counts as edit, as does a null info.
CItemInfo::CONTROLTYPE CSuperGridCtrl::CellKindOf(const CItemInfo* info, int column) {
  CItemInfo::CONTROLTYPE type = CItemInfo::edit;
  if (info != nullptr && column > 0) info->GetColumnControlType(column - 1, type);
  return type;
}

// Check cells open nothing. Column 0 opens the label editor whatever type says.
void CSuperGridCtrl::EditCell(CItemInfo::CONTROLTYPE type) {
  const int row = SelectedRow();
  const int column = HeaderIndexAt(CurrentColumn());
  if (row < 0 || column < 0) return;
  if (column == 0) {
    EditLabel(row);
  } else if (type == CItemInfo::edit) {
    EditSubItemText(row, column);
  } else if (type == CItemInfo::ipaddress) {
    EditSubItemIP(row, column);
  }
}

// column is a display position. EditCell opens at the selected row and the current column, so
// these have to match row and column before the call.
void CSuperGridCtrl::EditCellOfKindAt(int row, int column) {
  const int index = HeaderIndexAt(column);
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr || index < 0) return;
  const CItemInfo::CONTROLTYPE type = CellKindOf(ItemInfoOf(item), index);
  if (type == CItemInfo::edit || type == CItemInfo::ipaddress) EditCell(type);
}

void CSuperGridCtrl::ToggleCurrentCheck() {
  const int row = SelectedRow();
  const int column = HeaderIndexAt(CurrentColumn());
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr || column < 0 || ItemInfoOf(item) == nullptr) return;
  CItemInfo* info = ItemInfoOf(item);
  // Any state but 0 goes to 0, the 2 of a three-state box included. SetColumnCheck turns away
  // cells that are no check cells, so nothing changes in a text cell.
  info->SetColumnCheck(column, info->GetColumnCheck(column) == 0 ? 1 : 0);
  if (m_pWnd != nullptr) m_pWnd->RedrawRow(row);
}

void CSuperGridCtrl::NotifyRowRemoving(CTreeItem* item) const {
  if (CItemInfo* info = item != nullptr ? ItemInfoOf(item) : nullptr; info != nullptr)
    info->NotifyRemoving();
}

void CSuperGridCtrl::OnEndLabelEdit(int row, int column, const char* text) {
  if (text == nullptr || row == -1) return;
  CTreeItem* item = TreeItemAt(row);
  if (item == nullptr) return;
  // LVITEM takes a writable pointer, hence the copy, which has to outlive the commit.
  CString copy(text);
  LVITEM lv{};
  lv.mask = LVIF_TEXT;
  lv.iItem = row;
  lv.iSubItem = column;
  lv.pszText = copy.data();
  lv.cchTextMax = copy.GetLength();
  CommitCellText(item, &lv);
}

void CSuperGridCtrl::CommitCellText(CTreeItem* item, LVITEM* lvItem) {
  CItemInfo* info = item->m_lpNodeInfo;
  if (info == nullptr || lvItem->pszText == nullptr) return;
  const CString text(lvItem->pszText);
  // An editor left without a change (clicked into and out of, or re-formed to the same text)
  // stores nothing: only a changed text is offered to the row's sink.
  const CString current = lvItem->iSubItem > 0 ? info->GetSubItemText(lvItem->iSubItem - 1)
                                               : info->GetLabelText();
  if (text == current) return;
  if (lvItem->iSubItem > 0) {
    info->SetSubItemText(lvItem->iSubItem - 1, text);
    // Read back from the info rather than taken from text, since the sink may have refused the
    // change.
    SetItemText(lvItem->iItem, lvItem->iSubItem, info->GetSubItemText(lvItem->iSubItem - 1));
  } else {
    info->SetLabelText(text);
    SetItemText(lvItem->iItem, 0, info->GetLabelText());
  }
  if (m_pWnd != nullptr) m_pWnd->RedrawRow(lvItem->iItem);
}

void CSuperGridCtrl::OnColumnClick(int column) {
  auto record = std::make_unique<NMLISTVIEW>();
  record->hdr.code = LVN_COLUMNCLICK;
  record->hdr.idFrom = 0;
  record->iItem = -1;
  record->iSubItem = column;
  if (m_pWnd != nullptr) m_pWnd->PostToParent(WM_GRIDSORT, std::move(record));
}

// A null result keeps OnBeginDrag from starting a drag, so an override returning null switches
// dragging off.
std::unique_ptr<CDragImage> CSuperGridCtrl::CreateRowDragImage(int row) {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  auto image = std::make_unique<CDragImage>();
  image->width = GetColumnWidth(0);
  image->height = m_rowHeight;
  return image;
}

void CSuperGridCtrl::OnBeginDrag(int row, POINT point) {
  if (row < 0 || row >= GetItemCount()) return;
  m_nDragItem = row;
  std::unique_ptr<CDragImage> image = CreateRowDragImage(row);
  if (!image) return;
  m_lastCursor = point;
  if (m_pWnd != nullptr) {
    m_pWnd->BeginDragImage(row, *image, point);
    m_pWnd->SetCapture(true);
  }
  // Set last, so a drag without an image does not count as begun and the move and release handlers
  // ignore it.
  m_bDragging = true;
}

void CSuperGridCtrl::CancelDrag() {
  if (m_nDragTarget >= 0 && m_nDragTarget < GetItemCount())
    m_rows[static_cast<size_t>(m_nDragTarget)].dropHilited = false;
  m_bDragging = false;
  if (m_pWnd != nullptr) {
    m_pWnd->EndDragImage();
    m_pWnd->SetCapture(false);
    m_pWnd->Invalidate();
  }
}

void CSuperGridCtrl::OnMouseMove(UINT flags, POINT point) {
  if (!m_bDragging) return;
  // A move stops the timer, so it comes due once the cursor has rested in an edge zone or on a
  // folded item.
  if (m_pWnd != nullptr) m_pWnd->KillTimer(kDragTimer);
  const bool capture = m_pWnd == nullptr || m_pWnd->HasCapture();
  if (!capture || flags == MK_RBUTTON || flags == MK_MBUTTON ||
      (m_pWnd != nullptr && m_pWnd->EscapeDown())) {
    CancelDrag();
    return;
  }
  m_lastCursor = point;
  if (m_pWnd != nullptr) m_pWnd->MoveDragImage(point);
  LVHITTESTINFO hit{point, 0, -1, 0};
  const int target = SubItemHitTest(&hit);
  for (int r = 0; r < GetItemCount(); ++r)
    if (r != target) m_rows[static_cast<size_t>(r)].dropHilited = false;
  m_nDragTarget = target;
  if (target >= 0) m_rows[static_cast<size_t>(target)].dropHilited = true;
  CTreeItem* item = TreeItemAt(target);
  const bool nearEdge = point.y < m_cyImage || point.y > m_clientHeight - m_cyImage;
  if (m_pWnd != nullptr && (nearEdge || (item != nullptr && !item->m_listChild.empty() &&
                                         item->m_bHideChildren))) {
    m_pWnd->SetTimer(kDragTimer, kDragTimerMs);
  }
  if (m_pWnd != nullptr) m_pWnd->Invalidate();
}

// Scrolls a row per tick while the resting cursor is in an edge zone, and otherwise opens a folded
// item under it. The timer runs on as long as a scroll moved something; at the end of the list, or
// after an unfold, it is stopped.
void CSuperGridCtrl::OnTimer(int id) {
  if (id != kDragTimer || m_pWnd == nullptr) return;
  if (!m_pWnd->HasCapture()) {
    m_pWnd->KillTimer(kDragTimer);
    CancelDrag();
    return;
  }
  const POINT point = m_lastCursor;
  if (point.y < m_cyImage) {
    const int top = m_topRow;
    ScrollTo(top - 1, m_scrollX);
    if (m_topRow != top) return;
  } else if (point.y > m_clientHeight - m_cyImage) {
    const int top = m_topRow;
    ScrollTo(top + 1, m_scrollX);
    if (m_topRow != top) return;
  } else {
    LVHITTESTINFO hit{point, 0, -1, 0};
    const int target = SubItemHitTest(&hit);
    m_nDragTarget = target;
    CTreeItem* item = TreeItemAt(target);
    if (item != nullptr && !item->m_listChild.empty() && item->m_bHideChildren &&
        m_nDragItem >= 0) {
      // Held as a pointer, because rows inserted above the dragged item change its number;
      // m_nDragItem is worked out anew below.
      CTreeItem* source = TreeItemAt(m_nDragItem);
      Redraw(false);
      int last = target;
      if (AllowUnfold(item, target)) {
        last = UnfoldRow(item, target);
        RowUnfolded(item, target);
      }
      m_nDragItem = FindRowIndex(source);
      Redraw(true);
      EnsureVisible(last);
      Repaint();
    }
  }
  m_pWnd->KillTimer(kDragTimer);
}

// Root items stay where they are, and a drop on the present parent would change nothing. A drop
// into the item's own subtree is refused because OnLButtonUp copies and then removes the original,
// which would take the copy with it.
bool CSuperGridCtrl::DropAllowed(int source, int target) const {
  CTreeItem* from = TreeItemAt(source);
  CTreeItem* to = TreeItemAt(target);
  if (from == nullptr || to == nullptr || from == to) return false;
  if (IsRootItem(from)) return false;
  if (from->m_pParent == to) return false;
  return !IsInSubtree(from, to);
}

// Copies the children in their order. They go in without rows, which leaves the receiving item
// folded.
void CSuperGridCtrl::CopySubtree(CTreeItem* from, CTreeItem* to) {
  for (CTreeItem* child : from->m_listChild) {
    CTreeItem* copy = InsertCopyBelow(to, CloneItemInfo(child->m_lpNodeInfo), FALSE);
    CopySubtree(child, copy);
  }
}

void CSuperGridCtrl::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  if (!m_bDragging) return;
  if (m_pWnd != nullptr) {
    m_pWnd->KillTimer(kDragTimer);
    m_pWnd->EndDragImage();
    m_pWnd->SetCapture(false);
  }
  m_bDragging = false;
  for (ListRow& r : m_rows) r.dropHilited = false;
  const int source = m_nDragItem, target = m_nDragTarget;
  m_nDragTarget = -1;
  if (!DropAllowed(source, target)) {
    m_nDragItem = -1;
    Repaint();
    return;
  }
  if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(true);
  Redraw(false);
  // Taken as pointers before the list changes, since the row numbers in source and target may be
  // stale after the insert.
  CTreeItem* from = TreeItemAt(source);
  CTreeItem* to = TreeItemAt(target);
  CTreeItem* copy = InsertCopyBelow(to, CloneItemInfo(from->m_lpNodeInfo), !to->m_bHideChildren);
  CopySubtree(from, copy);
  m_nDragItem = -1;
  // The original goes last, as the subtree is cloned from it. Its row is looked up again because a
  // copy landing above it moves it, say from row 8 to 9; the target's row is looked up after the
  // removal for the same reason.
  RemoveRow(from, FindRowIndex(from));
  const int row = FindRowIndex(to);
  for (int r = 0; r < GetItemCount(); ++r) SetItemSelected(r, r == row);
  SetItemFocused(row);
  RenumberRows();
  Redraw(true);
  Repaint();
  if (m_pWnd != nullptr) m_pWnd->SetWaitCursor(false);
}

void CSuperGridCtrl::OnScroll(int topRow, int scrollX) {
  // Taking the focus closes an open editor, which would otherwise stay behind while its cell
  // scrolls away.
  if (m_pWnd != nullptr) m_pWnd->SetFocus();
  ScrollTo(topRow, scrollX);
}
