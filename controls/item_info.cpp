/*
 * Holds a row's texts and check states and lets the sink veto changes to them. Text replacements
 * are stored before the sink is asked and rolled back on refusal, while appends and checks ask
 * first; without a sink nothing is vetoed.
 */
#include "controls/item_info.h"

void CItemInfo::SetLabelText(const CString& text) {
  CString previous = m_label;
  m_label = text;
  if (m_pSink != nullptr && !m_pSink->OnTextChanging(this, -1)) m_label = previous;
}

void CItemInfo::AppendSubItemText(const CString& text) {
  if (m_pSink != nullptr && !m_pSink->OnTextChanging(this, GetSubItemCount())) return;
  m_subItems.push_back(text);
}

void CItemInfo::SetSubItemText(int n, const CString& text) {
  if (n < 0) return;
  // The growth stays even when the sink then refuses the text.
  if (n >= GetSubItemCount()) m_subItems.resize(static_cast<size_t>(n) + 1);
  CString previous = m_subItems[static_cast<size_t>(n)];
  m_subItems[static_cast<size_t>(n)] = text;
  if (m_pSink != nullptr && !m_pSink->OnTextChanging(this, n))
    m_subItems[static_cast<size_t>(n)] = previous;
}

CString CItemInfo::GetSubItemText(int n) const {
  return n >= 0 && n < GetSubItemCount() ? m_subItems[static_cast<size_t>(n)] : CString();
}

BOOL CItemInfo::GetColumnControlType(int subItem, CONTROLTYPE& type) const {
  auto it = m_controlTypes.find(subItem);
  type = it != m_controlTypes.end() ? it->second : edit;
  return it != m_controlTypes.end();
}

BOOL CItemInfo::SetColumnCheck(int column, int state) {
  CONTROLTYPE type = edit;
  // Types are keyed by sub-item index, checks by column: column 2 looks up type 1.
  GetColumnControlType(column - 1, type);
  if (type != checkbox && type != checkbox3) return FALSE;
  // The sink may rewrite state here, so the store must follow the call.
  if (m_pSink != nullptr && !m_pSink->OnCheckChanging(this, column, &state)) return FALSE;
  m_checks[column] = state;
  return TRUE;
}

int CItemInfo::GetColumnCheck(int column) const {
  auto it = m_checks.find(column);
  return it != m_checks.end() ? it->second : 0;
}

void CItemInfo::NotifyRemoving() {
  if (m_pSink != nullptr) m_pSink->OnItemRemoving(this);
}
