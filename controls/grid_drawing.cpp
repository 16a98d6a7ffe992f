/*
 * Computes where the parts of a tree grid row go, without painting. The functions take the row's
 * rectangle and the grid's indent sizes and return rectangles, lines or shortened text. Fold box,
 * connector lines and icon use the same level * cx steps, so a change to one must be matched in
 * the others.
 */
#include "controls/grid_drawing.h"

#include <algorithm>

CString FitTextWithEllipsis(const CString& text, int width, int offset, const ITextMetric& metric) {
  if (text.empty() || metric.TextWidth(text) + offset < width) return text;
  const int ellipsis = metric.TextWidth("...");
  // Tries ever shorter fronts, longest first, and stops at the first that fits with the dots; one
  // character is kept even if that is too wide.
  int k = text.GetLength() - 1;
  for (; k >= 1; --k) {
    if (offset + metric.TextWidth(text.substr(0, static_cast<size_t>(k))) + ellipsis < width) break;
  }
  if (k < 1) k = 1;
  return CString(text.substr(0, static_cast<size_t>(k))) + "...";
}

// With cx = cy = 16, level 1 and a 20-high row at (0, 0), the centre is (8, 10) and the box spans
// 3 to 14 across and 5 to 16 down.
CFoldBox::CFoldBox(int level, const RECT& bounds, int cx, int cy) {
  const int w = cx / 2 + 3, h = cy / 2 + 3;
  const int half = cx / 2;
  centre.x = bounds.left + level * cx - cx / 2;
  centre.y = bounds.top + half + FloorHalf(Height(bounds) - cy);
  rect.left = centre.x - w / 2;
  rect.top = centre.y - h / 2;
  rect.right = rect.left + w;
  rect.bottom = rect.top + h;
}

TreeLinePlan PlanTreeLines(const CSuperGridCtrl& grid, int row, const RECT& bounds) {
  TreeLinePlan plan;
  CSuperGridCtrl::CTreeItem* item = grid.TreeItemAt(row);
  if (item == nullptr) return plan;
  const int cx = grid.IndentWidth(), cy = grid.IndentHeight();
  const int half = cx / 2;
  const LONG top = bounds.top;
  const LONG midY = top + half + FloorHalf(Height(bounds) - cy);
  const LONG limit = grid.GetColumnWidth(0);
  auto stub = [&](LONG x) {
    plan.lines.push_back({{x, midY}, {std::min<LONG>(x + half, limit), midY}, GridLine::kTreeLine});
  };
  // Climbs from the item to its root. The item gets a corner if it is the last child, else a
  // branch; an ancestor gets a through line only while a sibling follows below this row.
  for (CSuperGridCtrl::CTreeItem* a = item; a->m_pParent != nullptr; a = a->m_pParent) {
    CSuperGridCtrl::CTreeItem* last = a->m_pParent->m_listChild.back();
    const LONG x = bounds.left + a->m_nIndent * cx - half;
    const bool lastBelow = last != a && last->m_nIndex > row;
    if (a == item && last == item) {
      plan.lines.push_back({{x, top}, {x, midY}, GridLine::kTreeLine});
      stub(x);
    } else if (a == item && lastBelow) {
      stub(x);
      plan.lines.push_back({{x, top}, {x, bounds.bottom}, GridLine::kTreeLine});
    } else if (a != item && lastBelow) {
      plan.lines.push_back({{x, top}, {x, bounds.bottom}, GridLine::kTreeLine});
    }
  }
  if (!item->m_listChild.empty()) {
    const CFoldBox box(item->m_nIndent, bounds, cx, cy);
    plan.hasBox = true;
    plan.box = box.rect;
    const POINT c = box.centre;
    plan.lines.push_back({{c.x - 2, c.y}, {c.x + 3, c.y}, GridLine::kSign});
    if (item->m_bHideChildren) {
      plan.lines.push_back({{c.x, c.y - 2}, {c.x, c.y + 3}, GridLine::kSign});
    } else {
      // Starts the line to the children under the icon, one indent further right, where their own
      // connectors run.
      const LONG y = top + cy + FloorHalf(Height(bounds) - cy);
      plan.lines.push_back({{c.x + cx, y}, {c.x + cx, bounds.bottom}, GridLine::kTreeLine});
    }
  }
  return plan;
}

RECT CheckBoxRect(const RECT& cell, int cxCheck, int cyCheck) {
  return {(cell.left + cell.right - cxCheck) / 2, (cell.top + cell.bottom - cyCheck) / 2,
          (cell.left + cell.right + cxCheck) / 2, (cell.top + cell.bottom + cyCheck) / 2};
}

IconPlacement PlaceIcon(const CSuperGridCtrl& grid, int level, const RECT& bounds,
                        const RECT& label) {
  const int cx = grid.IndentWidth(), cy = grid.IndentHeight();
  IconPlacement p{};
  p.x = bounds.left + level * cx;
  p.y = label.bottom - cy - (Height(label) - cy) / 2;
  // Overflow is how far the icon passes column 0: with cx 16, level 1, left 0 and width 24 it is
  // 8, so 8 pixels show.
  const int overflow = bounds.left + (level + 1) * cx - grid.GetColumnWidth(0);
  p.drawWidth = overflow > -2 ? cx - overflow : cx;
  return p;
}
