#pragma once
// The data of one grid row and the interface through which the owning page is asked before
// each change of it.
#include <map>
#include <vector>

#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class CItemInfo;

// Implemented by the pages beside their page base; each may refuse a change.
class CItemInfoNotifySink {
 public:
  virtual ~CItemInfoNotifySink() = default;
  // column: the check cell's column; state: what is about to be stored, which the sink may
  // change.
  virtual BOOL OnCheckChanging(CItemInfo* /*info*/, int /*column*/, int* /*state*/) { return TRUE; }
  // index: -1 for the label, else the sub-item index (column - 1).
  virtual BOOL OnTextChanging(CItemInfo* /*info*/, int /*index*/) { return TRUE; }
  // The row of info is about to go.
  virtual void OnItemRemoving(CItemInfo* /*info*/) {}
};

class CItemInfo {
 public:
  enum CONTROLTYPE { edit = 0, checkbox = 4, checkbox3 = 5, ipaddress = 6 };

  explicit CItemInfo(CItemInfoNotifySink* sink = nullptr) : m_pSink(sink) {}

  void SetItemData(void* data) { m_pData = data; }
  void* GetItemData() const { return m_pData; }

  const CString& GetLabelText() const { return m_label; }
  // Stores text, then asks the sink; a refusal puts the previous label back.
  void SetLabelText(const CString& text);
  // Asks the sink first; appends when it allows or when there is none.
  void AppendSubItemText(const CString& text);
  // Stores text at n (the array grows with empty texts), then asks the sink; a refusal puts the
  // previous text of n back.
  void SetSubItemText(int n, const CString& text);
  CString GetSubItemText(int n) const;
  int GetSubItemCount() const { return static_cast<int>(m_subItems.size()); }

  void SetColumnControlType(CONTROLTYPE type, int subItem) { m_controlTypes[subItem] = type; }
  // FALSE and type 0 for a column without an entry.
  BOOL GetColumnControlType(int subItem, CONTROLTYPE& type) const;
  // Stores state for the check cell of column (keyed by the column itself); FALSE when the
  // column is no check column or the sink refused.
  BOOL SetColumnCheck(int column, int state);
  int GetColumnCheck(int column) const;

  void NotifyRemoving();
  CItemInfoNotifySink* GetNotifySink() const { return m_pSink; }
  void SetNotifySink(CItemInfoNotifySink* sink) { m_pSink = sink; }

 private:
  void* m_pData = nullptr;
  CString m_label;
  std::vector<CString> m_subItems;
  std::map<int, CONTROLTYPE> m_controlTypes;
  std::map<int, int> m_checks;
  CItemInfoNotifySink* m_pSink;
};
