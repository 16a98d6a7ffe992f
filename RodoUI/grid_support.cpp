/*
 * Reads grid cells, converts and compares their texts, and shows messages for both pages, while
 * the grid window sends its click records to the page rather than to its Qt parent.
 */
#include "RodoUI/grid_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RodoUI/rodo_strings.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_dialog.h"

namespace rodo_ui {

CPageGridWnd::CPageGridWnd(CSuperGridCtrl* grid, QWidget* page, QWidget* parent)
    : CSuperGridWnd(grid, parent), m_page(page) {}

bool CPageGridWnd::PostToParent(UINT message, std::unique_ptr<NMLISTVIEW> record) {
  // idFrom is unsigned, so a negative control id is raised to 0 instead of wrapping to a huge
  // value.
  record->hdr.idFrom = static_cast<UINT_PTR>(std::max(0, ui::ControlId(this)));
  return ui::PostRecord(m_page.data(), message, std::move(record));
}

CString CellText(const CItemInfo* info, int column) {
  if (info == nullptr) return CString();
  // Sub-items start at column 1: column 4 reads sub-item 3.
  return column == 0 ? info->GetLabelText() : info->GetSubItemText(column - 1);
}

long DecimalValue(const CString& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool IsDigits(const CString& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int CompareBytes(const CString& a, const CString& b) {
  const size_t n = std::min(a.size(), b.size());
  // Only the common length is compared; on a tie the shorter name sorts first, "Box" before
  // "Box1".
  if (const int c = std::memcmp(a.data(), b.data(), n); c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

CString Decimal(long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  return text;
}

void ShowMessage(QWidget* parent, UINT id) {
  ui::MessageBox(parent, RodoString(id), RodoString(IDS_SHEET_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
}

}  // namespace rodo_ui
