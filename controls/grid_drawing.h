#pragma once
// The geometry of the tree grid's drawing: text fitting with an ellipsis, the fold box, the
// tree connector lines and the check box of a cell. The window's painter draws what these give.
#include <vector>

#include "controls/super_grid.h"
#include "platform/commctrl.h"
#include "platform/mfc/afx_string.h"

// The width of a text in the font being drawn.
class ITextMetric {
 public:
  virtual ~ITextMetric() = default;
  virtual int TextWidth(const CString& text) const = 0;
};

// The text unchanged when it fits (its width plus offset below width), else the longest front
// of it that fits with "..." appended (at least its first character).
CString FitTextWithEllipsis(const CString& text, int width, int offset, const ITextMetric& metric);

// Arithmetic halving toward minus infinity.
inline int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The fold box of an item at level over a row; also the box's hit area.
struct CFoldBox {
  CFoldBox(int level, const RECT& bounds, int cx, int cy);
  RECT rect;
  POINT centre;
};

// One connector or sign line.
struct GridLine {
  enum Pen { kTreeLine, kSign };
  POINT from;
  POINT to;
  Pen pen;
};

// What DrawTreeLines draws for a row: the connector lines, and the fold box with its sign when
// the item has children.
struct TreeLinePlan {
  std::vector<GridLine> lines;
  bool hasBox = false;
  RECT box{};
};
TreeLinePlan PlanTreeLines(const CSuperGridCtrl& grid, int row, const RECT& bounds);

// The check box centred in a cell.
RECT CheckBoxRect(const RECT& cell, int cxCheck, int cyCheck);

// Where the row icon goes and how much of it shows (column 0 clips it); drawWidth below 0: no
// icon and no tree lines.
struct IconPlacement {
  int x;
  int y;
  int drawWidth;
};
IconPlacement PlaceIcon(const CSuperGridCtrl& grid, int level, const RECT& bounds,
                        const RECT& label);
