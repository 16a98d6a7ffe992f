#pragma once
// The tree grid: a report list whose rows show a tree of items, with texts, check cells, fold
// boxes, in-place editors, column clicks passed to the owner and row dragging. This class holds
// the rows and makes every decision; the window that shows it (grid_window.h) draws it and
// feeds it the mouse and the keys. Without a window it works as a list held in memory.
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "controls/item_info.h"
#include "platform/commctrl.h"
#include "platform/mfc/afx_string.h"

class CSuperGridCtrl;

// A row-drag image: as wide as column 0 and as high as a row; the window draws it.
struct CDragImage {
  int width = 0;
  int height = 0;
};

// What a grid asks of the window that shows it.
class IGridWindow {
 public:
  enum EditorKind { kLabelEditor, kTextEditor, kIPEditor };
  virtual ~IGridWindow() = default;
  virtual void SetRedraw(bool redraw) = 0;
  virtual void Invalidate() = 0;
  virtual void RedrawRow(int row) = 0;
  // The scroll position changed.
  virtual void ScrollChanged() = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetFocus() = 0;
  // Lays an editor of kind over rect; false when none could be made.
  virtual bool CreateEditor(EditorKind kind, int id, int row, int column, const RECT& rect,
                            const CString& text, int format) = 0;
  // Posts message with the record to the grid's parent; false (the record freed) on failure.
  virtual bool PostToParent(UINT message, std::unique_ptr<NMLISTVIEW> record) = 0;
  virtual void SetTimer(int id, int milliseconds) = 0;
  virtual void KillTimer(int id) = 0;
  virtual void SetCapture(bool capture) = 0;
  virtual bool HasCapture() const = 0;
  virtual bool EscapeDown() const = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  // The drag image of a row follows the cursor (hot spot at its top-left corner).
  virtual void BeginDragImage(int row, const CDragImage& image, POINT point) = 0;
  virtual void MoveDragImage(POINT point) = 0;
  virtual void EndDragImage() = 0;
};

inline constexpr int kLabelEditorId = 4659;
inline constexpr int kTextEditorId = 4660;
inline constexpr int kIPEditorId = 4693;
inline constexpr int kDragTimer = 1;
inline constexpr int kDragTimerMs = 300;

class CSuperGridCtrl {
 public:
  class CTreeItem {
   public:
    CTreeItem() = default;
    virtual ~CTreeItem();
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    std::list<CTreeItem*> m_listChild;
    CTreeItem* m_pParent = nullptr;
    int m_bHideChildren = 0;
    int m_nIndex = -1;
    int m_nIndent = -1;
    CItemInfo* m_lpNodeInfo = nullptr;
  };

  // One row of the list control: its texts, its tree item, indent, image and states.
  struct ListRow {
    CString text;
    std::vector<CString> subItems;
    CTreeItem* item = nullptr;
    int indent = 0;
    int image = -1;
    bool selected = false;
    bool focused = false;
    bool dropHilited = false;
  };
  struct Column {
    CString heading;
    int format = LVCFMT_LEFT;
    int width = 0;
  };

  CSuperGridCtrl();
  virtual ~CSuperGridCtrl();
  CSuperGridCtrl(const CSuperGridCtrl&) = delete;
  CSuperGridCtrl& operator=(const CSuperGridCtrl&) = delete;

  // The creation style bits the grid adds to its creator's.
  static constexpr DWORD kStyleBits = 0x449;
  static DWORD AdjustStyle(DWORD style) { return style | kStyleBits; }

  void AttachWindow(IGridWindow* window) { m_pWnd = window; }
  IGridWindow* Window() const { return m_pWnd; }

  // --- the list control -------------------------------------------------------------------
  int InsertColumn(int column, const CString& heading, int format = LVCFMT_LEFT, int width = 80);
  // Deletes every column; the rows keep their texts.
  void DeleteAllColumns();
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const Column& GetColumn(int i) const { return m_columns[static_cast<size_t>(i)]; }
  int GetColumnWidth(int i) const;
  void SetColumnWidth(int i, int width);
  // Header order: position p shows column HeaderOrder()[p].
  const std::vector<int>& HeaderOrder() const { return m_order; }
  void SetHeaderOrder(std::vector<int> order) { m_order = std::move(order); }
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  const ListRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
  CString GetItemText(int row, int column) const;
  void SetItemText(int row, int column, const CString& text);
  bool IsSelected(int row) const;
  void SetItemSelected(int row, bool selected);
  void SetItemFocused(int row);
  int GetSelectedCount() const;
  // The first selected row after start (-1: from the top), -1 when none.
  int GetNextSelected(int start) const;
  // Reorders the rows as compare (item data of two rows: negative, 0, positive) sorts them;
  // equal rows keep their order.
  void SortItems(const std::function<int(CTreeItem*, CTreeItem*)>& compare);

  // --- geometry -----------------------------------------------------------------------------
  // The small image list's image size, which is the indent unit; without one nothing is drawn.
  void SetImageList(int cx, int cy);
  bool HasImageList() const { return m_cxImage > 0; }
  int IndentWidth() const { return m_cxImage; }
  int IndentHeight() const { return m_cyImage; }
  void SetRowHeight(int height) { m_rowHeight = height; }
  int RowHeight() const { return m_rowHeight; }
  void SetClientSize(int width, int height);
  RECT ClientRect() const { return {0, 0, m_clientWidth, m_clientHeight}; }
  int TopRow() const { return m_topRow; }
  int ScrollX() const { return m_scrollX; }
  int TotalWidth() const;
  int VisibleRowCount() const;
  void ScrollTo(int topRow, int scrollX);
  bool EnsureVisible(int row);
  RECT GetItemRect(int row) const;
  RECT GetLabelRect(int row) const;
  // The cell of column (column 0: the label column).
  RECT GetSubItemRect(int row, int column) const;
  int SubItemHitTest(LVHITTESTINFO* hit) const;

  // --- rows of the tree ---------------------------------------------------------------------
  CTreeItem* AddRootRow(CItemInfo* info);
  CTreeItem* InsertCopyBelow(CTreeItem* parent, CItemInfo* info, BOOL visible);
  void RemoveRow(CTreeItem* item, int row);
  void RemoveAllRows();
  void FoldRow(CTreeItem* item);
  int UnfoldRow(CTreeItem* item, int row);
  void UnfoldAll(CTreeItem* item, int& last);
  int RenumberRows();
  int FindRowIndex(CTreeItem* item) const;
  CTreeItem* TreeItemAt(int row) const;
  int SelectedRow() const;
  int CountAllRows() const;
  BOOL IsRootItem(CTreeItem* item) const;
  CItemInfo* ItemInfoOf(CTreeItem* item) const { return item->m_lpNodeInfo; }
  void AttachItemInfo(CTreeItem* item, CItemInfo* info) { item->m_lpNodeInfo = info; }
  int LevelOf(CTreeItem* item) const { return item->m_nIndent; }
  CTreeItem* ParentOf(CTreeItem* item) const { return item->m_pParent; }
  BOOL IsFolded(CTreeItem* item) const { return item->m_bHideChildren != 0; }
  BOOL RowHasChildren(CTreeItem* item) const { return !item->m_listChild.empty(); }
  const std::list<CTreeItem*>& Roots() const { return m_roots; }
  void SetDefaultSink(CItemInfoNotifySink* sink) { m_pDefaultSink = sink; }
  void ClearDefaultSink() { m_pDefaultSink = nullptr; }
  CItemInfoNotifySink* DefaultSink() const { return m_pDefaultSink; }

  // --- input --------------------------------------------------------------------------------
  int CurrentColumn() const { return m_nCurrentColumn; }
  bool Dragging() const { return m_bDragging; }
  int DragSource() const { return m_nDragItem; }
  int DropTarget() const { return m_nDragTarget; }
  void OnLButtonDown(UINT flags, POINT point);
  void OnDblClk(POINT point);
  // 0 when a fold box was clicked (and the fold changed or was refused), 1 otherwise.
  int HitTestClick(POINT point, const LVHITTESTINFO& hit);
  // Return, Left, Right and Space before the list control sees them: true when consumed.
  bool PreTranslateKeyDown(UINT key);
  void SetCurrentColumn(int index);
  int ColumnOrderIndex(int column) const;
  // Lay an editor over a cell; false when none was made.
  bool EditSubItemText(int row, int column);
  bool EditSubItemIP(int row, int column);
  bool EditLabel(int row);
  // The header index shown at order position, -1 for none.
  int HeaderIndexAt(int position) const;
  // The kind of the cell of header index column of a row's item (the label column, and a cell
  // without a kind, are text).
  static CItemInfo::CONTROLTYPE CellKindOf(const CItemInfo* info, int column);
  // Opens the editor of kind on the selected row's current cell: the label's in the label
  // column, else a text's or an IP address's.
  void EditCell(CItemInfo::CONTROLTYPE type);
  // A double click on a cell (row, column order position) opens the editor of its kind when it
  // is a text or an IP address.
  void EditCellOfKindAt(int row, int column);
  // Space on the selected row's current cell flips its check between 0 and 1.
  void ToggleCurrentCheck();
  // Tells a row's item that it is about to be removed.
  void NotifyRowRemoving(CTreeItem* item) const;
  // The editor's end notification (text null when cancelled).
  void OnEndLabelEdit(int row, int column, const char* text);
  void OnColumnClick(int column);
  void OnBeginDrag(int row, POINT point);
  void OnMouseMove(UINT flags, POINT point);
  void OnTimer(int id);
  void OnLButtonUp(UINT flags, POINT point);
  // A scroll bar moved: the focus comes back to the grid first, which ends an editor.
  void OnScroll(int topRow, int scrollX);
  // Delete and the numeric-pad keys after the list control saw them.
  virtual void OnKeyDownNotify(UINT key);

  // --- what derived grids tune, in slot order ---------------------------------------------
  virtual CItemInfo* CloneItemInfo(CItemInfo* /*info*/) { return nullptr; }
  virtual int GetRowImage(CTreeItem* /*item*/) { return 0; }
  virtual COLORREF FocusCellColor() { return 0x0000C0; }
  virtual void CommitCellText(CTreeItem* item, LVITEM* lvItem);
  virtual void OnCellLButtonDown(UINT flags, POINT point, LVHITTESTINFO* hit);
  virtual std::unique_ptr<CDragImage> CreateRowDragImage(int row);
  virtual BOOL AllowUnfold(CTreeItem*, int) { return TRUE; }
  virtual void RowUnfolded(CTreeItem*, int) {}
  virtual BOOL AllowFold(CTreeItem*) { return TRUE; }
  virtual void RowFolded(CTreeItem*) {}
  virtual BOOL AllowRemoveRow(CTreeItem*, int) { return TRUE; }
  virtual BOOL AllowUnfoldAll(CTreeItem*, int) { return TRUE; }
  virtual BOOL AllowFoldKey(CTreeItem*, int) { return TRUE; }
  virtual BOOL AllowUnfoldKey(CTreeItem*, int) { return TRUE; }
  virtual BOOL HandleReturnKey() { return FALSE; }
  virtual BOOL HandleSpaceKey() { return FALSE; }
  virtual BOOL AllowClickAt(LVHITTESTINFO*) { return TRUE; }
  virtual void CellDoubleClicked(int /*row*/, int /*column*/) {}

  // Whether the drop of source on target may take place.
  bool DropAllowed(int source, int target) const;

 private:
  int InsertListRow(int row, CTreeItem* item, int indent);
  void DeleteListRow(int row);
  // Deletes the list rows of item's visible descendants from row on; expanded descendants
  // with children become folded.
  void HideDescendants(CTreeItem* item, int row);
  void DestroyItem(CTreeItem* item);
  void Unlink(CTreeItem* item);
  bool IsInSubtree(CTreeItem* root, CTreeItem* item) const;
  void CopySubtree(CTreeItem* from, CTreeItem* to);
  void ToggleFold(CTreeItem* item, int row);
  void CancelDrag();
  void Redraw(bool on);
  // The window draws the rows anew: all of them, or one.
  void Repaint();
  void RedrawRow(int row);

  std::list<CTreeItem*> m_roots;
  std::vector<ListRow> m_rows;
  std::vector<Column> m_columns;
  std::vector<int> m_order;
  IGridWindow* m_pWnd = nullptr;
  CItemInfoNotifySink* m_pDefaultSink = nullptr;
  int m_nCurrentColumn = 0;
  int m_nDragItem = -1;
  int m_nDragTarget = -1;
  bool m_bDragging = false;
  int m_cxImage = 0;
  int m_cyImage = 0;
  int m_rowHeight = 18;
  int m_clientWidth = 400;
  int m_clientHeight = 300;
  int m_topRow = 0;
  int m_scrollX = 0;
  POINT m_lastCursor{0, 0};
};
