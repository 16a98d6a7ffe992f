#pragma once
// A combo box whose entries carry a 32-bit value, selected and read by that value.
#include <QComboBox>

#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

inline constexpr int CB_ERR = -1;

class CDataComboBox : public QComboBox {
 public:
  explicit CDataComboBox(QWidget* parent = nullptr);

  virtual int SelectByData(DWORD value);
  // Loads the text of a string-table id from the module of the box's window (an id missing from
  // that module's tables adds an empty entry).
  virtual int AddResString(UINT id, DWORD value);
  virtual int AddStringData(const QString& text, DWORD value);
  int FindByData(DWORD value) const;
  // The value of the selected entry; CB_ERR when nothing is selected.
  DWORD GetSelectedData() const;
  // Entries are kept sorted by text, as a combo box with the sort style does.
  void SetSorted(bool sorted) { m_sorted = sorted; }

 private:
  bool m_sorted = false;
};
