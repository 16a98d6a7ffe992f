#pragma once
// The tab control of a property sheet with disabled tabs: a disabled tab is drawn greyed and
// cannot be selected by mouse, arrow keys or a programmatic selection; every tab change first
// asks the active page to validate. This class makes the decisions; its window side attaches it
// to a sheet's tab bar (tab_ctrl_ex_window.cpp).
#include <memory>
#include <vector>

#include "platform/commctrl.h"
#include "platform/win_types.h"

namespace ui {
class CPropertySheet;
class CTabCtrl;
}  // namespace ui

// What the decisions need of the tab control's window.
class ITabWindow {
 public:
  virtual ~ITabWindow() = default;
  virtual int GetItemCount() const = 0;
  virtual int GetCurSel() const = 0;
  // The control's own handling of the set-selection message.
  virtual int DefSetCurSel(int tab) = 0;
  virtual void RepaintTab(int tab) = 0;
  virtual bool ParentIsSheet() const = 0;
  // PSN_KILLACTIVE to the sheet's active page: true when it answers 0 (valid).
  virtual bool KillActive() = 0;
  // TCN_SELCHANGE to the parent sheet.
  virtual void NotifySelChange() = 0;
};

inline constexpr UINT TCS_OWNERDRAWFIXED = 0x2000;
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

class CTabCtrlEx {
 public:
  CTabCtrlEx();
  virtual ~CTabCtrlEx();
  CTabCtrlEx(const CTabCtrlEx&) = delete;
  CTabCtrlEx& operator=(const CTabCtrlEx&) = delete;

  // Takes over the sheet's tab control.
  BOOL Install(ui::CPropertySheet* sheet);
  BOOL SubclassTab(ui::CTabCtrl* tabs);
  // For tests and for windows of other kinds: the window the decisions act on (null: none yet).
  void AttachWindow(ITabWindow* window) { m_pWnd = window; }
  ITabWindow* Window() const { return m_pWnd; }

  BOOL EnableTab(int tab, BOOL enable);
  BOOL IsTabEnabled(int tab, int* position = nullptr) const;
  int FindEnabledTab(int start, BOOL forward) const;
  void SelectTab(int tab);
  BOOL CanLeavePage();
  const std::vector<int>& DisabledTabs() const { return m_disabled; }

  // The messages that reach the control first.
  // The set-selection message: the result (-1 refused, else the previous selection or 0).
  int OnSetCurSel(int tab);
  // Left, Up, Right, Down: true when consumed.
  bool OnKeyDown(UINT key);
  // The mouse would select tab (-1: none under the point): true refuses.
  bool OnSelChanging(int tab);

 private:
  int Count() const;

  std::vector<int> m_disabled;
  ITabWindow* m_pWnd = nullptr;
  // The window side made by SubclassTab.
  std::unique_ptr<ITabWindow> m_ownWindow;
};

// The sheet-wide valid and modified flags, one instance per process.
class CSheetResult {
 public:
  virtual ~CSheetResult() = default;
  static CSheetResult& Instance();

  int valid = 1;
  int modified = 0;

 private:
  CSheetResult() = default;
};
