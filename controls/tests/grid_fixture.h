#pragma once
// A grid with three columns (label, a text column, a check column) and rows made from labels.
#include <string>
#include <vector>

#include "controls/super_grid.h"

namespace controls::testing {

// Counts and may refuse each change; records the order of the calls.
class RecordingSink : public CItemInfoNotifySink {
 public:
  BOOL OnCheckChanging(CItemInfo* info, int column, int* state) override {
    calls.push_back("check " + std::string(info->GetLabelText()) + " " + std::to_string(column) +
                    " " + std::to_string(*state));
    if (replaceTwoByOne && *state == 2) *state = 1;
    return refuseLabel.empty() || info->GetLabelText() != refuseLabel;
  }
  BOOL OnTextChanging(CItemInfo* info, int index) override {
    calls.push_back("text " + std::to_string(index));
    (void)info;
    return refuseText ? FALSE : TRUE;
  }
  void OnItemRemoving(CItemInfo* info) override {
    calls.push_back("removing " + std::string(info->GetLabelText()));
  }
  std::vector<std::string> calls;
  std::string refuseLabel;  // refuse check changes of the row with this label
  bool refuseText = false;
  bool replaceTwoByOne = false;
};

inline CItemInfo* MakeInfo(const std::string& label, CItemInfoNotifySink* sink = nullptr,
                           int checkType = CItemInfo::checkbox3) {
  auto* info = new CItemInfo(nullptr);
  info->SetLabelText(label);
  info->AppendSubItemText("text of " + label);
  info->SetColumnControlType(static_cast<CItemInfo::CONTROLTYPE>(checkType), 1);
  info->SetNotifySink(sink);
  return info;
}

// Three columns: 0 label (100), 1 text (80), 2 check (60); a 16 x 16 image list; rows 18 high.
inline void AddColumns(CSuperGridCtrl& grid) {
  grid.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  grid.InsertColumn(1, "Text", LVCFMT_LEFT, 80);
  grid.InsertColumn(2, "Check", LVCFMT_LEFT, 60);
  grid.SetImageList(16, 16);
  grid.SetRowHeight(18);
  grid.SetClientSize(400, 300);
}

// The labels of the list rows, in order.
inline std::vector<std::string> Labels(const CSuperGridCtrl& grid) {
  std::vector<std::string> out;
  for (int r = 0; r < grid.GetItemCount(); ++r) out.push_back(grid.GetItemText(r, 0));
  return out;
}

// The centre of a cell in the grid's client coordinates.
inline POINT CellPoint(const CSuperGridCtrl& grid, int row, int column) {
  const RECT r = grid.GetSubItemRect(row, column);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace controls::testing
