#pragma once
// The grid of a configuration page, as both configuration UIs show theirs: no row images and no
// drag images, the system highlight for the focus cell, Return taken, Space toggling the current
// check box and a removed row told to the notify sink first.
#include <memory>

#include "controls/super_grid.h"

class CPageGridCtrl : public CSuperGridCtrl {
 public:
  // The focus cell's colour: the system highlight.
  static constexpr COLORREF kHighlightColour = RGB(0, 120, 215);

  CPageGridCtrl() { SetImageList(16, 16); }

  int GetRowImage(CTreeItem*) override { return -1; }
  COLORREF FocusCellColor() override { return kHighlightColour; }
  void OnCellLButtonDown(UINT, POINT, LVHITTESTINFO*) override {}
  std::unique_ptr<CDragImage> CreateRowDragImage(int) override { return nullptr; }
  BOOL AllowRemoveRow(CTreeItem* item, int /*row*/) override {
    NotifyRowRemoving(item);
    return TRUE;
  }
  BOOL HandleReturnKey() override { return TRUE; }
  BOOL HandleSpaceKey() override {
    ToggleCurrentCheck();
    return TRUE;
  }
};
