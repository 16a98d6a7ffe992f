/*
 * Keeps disabled tabs from being selected, holding their indexes in one list that the enabling,
 * searching and selecting code shares. Arrow keys, and disabling the current tab, go through
 * SelectTab, which first asks whether the page may be left, then sets the selection and notifies
 * the window. A disabled target reached by a neighbouring or wrapping step is replaced by an
 * enabled tab.
 */
#include "controls/tab_ctrl_ex.h"

#include <algorithm>
#include <cstdlib>

CTabCtrlEx::CTabCtrlEx() = default;
CTabCtrlEx::~CTabCtrlEx() = default;

int CTabCtrlEx::Count() const { return m_pWnd != nullptr ? m_pWnd->GetItemCount() : 0; }

// An index out of range also gives FALSE, but position is written only for a tab found in the
// disabled list.
BOOL CTabCtrlEx::IsTabEnabled(int tab, int* position) const {
  if (tab < 0 || (m_pWnd != nullptr && tab >= Count())) return FALSE;
  auto it = std::find(m_disabled.begin(), m_disabled.end(), tab);
  if (it == m_disabled.end()) return TRUE;
  if (position != nullptr) *position = static_cast<int>(it - m_disabled.begin());
  return FALSE;
}

BOOL CTabCtrlEx::EnableTab(int tab, BOOL enable) {
  if (tab < 0 || (m_pWnd != nullptr && tab >= Count())) return FALSE;
  auto it = std::find(m_disabled.begin(), m_disabled.end(), tab);
  const bool enabled = it == m_disabled.end();
  if (enabled == (enable != FALSE)) return TRUE;
  if (enable) {
    m_disabled.erase(it);
  } else {
    if (m_pWnd != nullptr && m_pWnd->GetCurSel() == tab) {
      const int next = FindEnabledTab(tab + 1 < Count() ? tab + 1 : 0, TRUE);
      // The tab is not in the list yet, so the search comes back to it when no other is enabled,
      // and the disabling is refused.
      if (next == -1 || next == tab) return FALSE;
      SelectTab(next);
    }
    m_disabled.push_back(tab);
  }
  if (m_pWnd != nullptr) m_pWnd->RepaintTab(tab);
  return TRUE;
}

int CTabCtrlEx::FindEnabledTab(int start, BOOL forward) const {
  const int count = Count();
  auto enabled = [this](int t) {
    return std::find(m_disabled.begin(), m_disabled.end(), t) == m_disabled.end();
  };
  if (forward) {
    for (int t = start; t < count; ++t)
      if (t >= 0 && enabled(t)) return t;
    for (int t = 0; t < start && t < count; ++t)
      if (enabled(t)) return t;
  } else {
    for (int t = std::min(start, count - 1); t >= 0; --t)
      if (enabled(t)) return t;
    for (int t = count - 1; t > start; --t)
      if (enabled(t)) return t;
  }
  return -1;
}

BOOL CTabCtrlEx::CanLeavePage() {
  if (m_pWnd == nullptr || !m_pWnd->ParentIsSheet()) return TRUE;
  return m_pWnd->KillActive() ? TRUE : FALSE;
}

void CTabCtrlEx::SelectTab(int tab) {
  if (m_pWnd == nullptr || tab < 0 || tab >= Count() || !CanLeavePage()) return;
  OnSetCurSel(tab);
  m_pWnd->NotifySelChange();
}

int CTabCtrlEx::OnSetCurSel(int tab) {
  if (m_pWnd == nullptr) return -1;
  if (IsTabEnabled(tab)) return m_pWnd->DefSetCurSel(tab);
  if (tab < 0 || tab >= Count()) return -1;
  const int current = m_pWnd->GetCurSel();
  const int d = std::abs(tab - current);
  if (!(d == 1 || tab == d || current == d)) return -1;
  // With four tabs, 3 to 0 differs by -3, a wrap, so the search runs forward from 0; 0 to 3
  // differs by 3 and runs backward from 3.
  const bool forward = tab - current == 1 || tab - current < -1;
  const int found = FindEnabledTab(tab, forward ? TRUE : FALSE);
  if (found < 0) return -1;
  m_pWnd->DefSetCurSel(found);
  return 0;
}

bool CTabCtrlEx::OnKeyDown(UINT key) {
  if (m_pWnd == nullptr) return false;
  const int count = Count();
  const int current = m_pWnd->GetCurSel();
  if (key == VK_LEFT || key == VK_UP) {
    SelectTab(current <= 0 ? count - 1 : current - 1);
    return true;
  }
  if (key == VK_RIGHT || key == VK_DOWN) {
    SelectTab(current + 1 >= count ? 0 : current + 1);
    return true;
  }
  return false;
}

bool CTabCtrlEx::OnSelChanging(int tab) {
  // True blocks the change, so a disabled tab is refused before KillActive can run.
  if (tab < 0 || !IsTabEnabled(tab)) return true;
  return !CanLeavePage();
}

CSheetResult& CSheetResult::Instance() {
  // Constructed on the first call and shared by later ones.
  static CSheetResult instance;
  return instance;
}
