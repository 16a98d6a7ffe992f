#pragma once
// What the applet's two grids share: the private messages of their pages, the grid window that
// posts its column clicks to the page, and small helpers over rows and texts.
#include <QPointer>

#include "controls/grid_window.h"
#include "controls/super_grid.h"
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

namespace rodo_ui {

// A new node record for the Nodes page (wParam, owned by the receiver).
inline constexpr UINT WM_NODEADD = 5353;
// A new client record for the Firewall page (wParam, owned by the receiver).
inline constexpr UINT WM_CLIENTADD = 5354;
// The Firewall grid removed entries with the Delete key.
inline constexpr UINT WM_CLIENTSREMOVED = 5356;

// The grid's width taken by the vertical scroll bar and the dialog frame.
inline constexpr int kScrollBarWidth = 17;
inline constexpr int kDialogFrame = 3;

// The grid window of a page: shown inside the page's group box, it still posts its column
// clicks to the page.
class CPageGridWnd : public CSuperGridWnd {
 public:
  CPageGridWnd(CSuperGridCtrl* grid, QWidget* page, QWidget* parent);
  bool PostToParent(UINT message, std::unique_ptr<NMLISTVIEW> record) override;

 private:
  QPointer<QWidget> m_page;
};

// The text of column of a row's item (column 0: the label).
CString CellText(const CItemInfo* info, int column);
// The value of a decimal text as atoi reads it.
long DecimalValue(const CString& text);
// Whether text holds only the digits 0 to 9 (the empty text does).
bool IsDigits(const CString& text);
// Names compared byte by byte as unsigned characters.
int CompareBytes(const CString& a, const CString& b);
CString Decimal(long long value);
// Shows a message of the string table with an OK button.
void ShowMessage(QWidget* parent, UINT id);

}  // namespace rodo_ui
