#pragma once
// Common controls of the class library that the dialogs use: the report list view and the IP
// address control.
#include <array>

#include <QTreeWidget>
#include <QWidget>

#include "platform/commctrl.h"
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class QLineEdit;

namespace ui {

// A list view in report mode: rows with texts per column and a pointer of the owner's as item
// data; selection of several rows, always shown; full-row selection.
class CListCtrl : public QTreeWidget {
 public:
  explicit CListCtrl(QWidget* parent = nullptr);

  int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
  int GetColumnCount() const { return columnCount(); }
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  bool SetItemData(int row, void* data);
  void* GetItemData(int row) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const { return topLevelItemCount(); }
  int GetSelectedCount() const;
  // The first selected row after start (-1: from the top); -1 when there is none.
  int GetNextSelected(int start) const;
  void SetItemSelected(int row, bool selected);
  void SetRedraw(bool redraw);
};

// The IP address control: four fields of 0 to 255 (a value above 255 shows as 255 as soon as it
// is typed, and that is the value read); its value has the first field in the most significant
// byte.
class CIPAddressCtrl : public QWidget {
 public:
  explicit CIPAddressCtrl(QWidget* parent = nullptr);

  // The number of fields that are not blank; address gets the value (blank fields read 0).
  int GetAddress(DWORD& address) const;
  void SetAddress(DWORD address);
  void ClearAddress();
  bool IsBlank() const;
  QLineEdit* Field(int i) const { return m_fields[static_cast<size_t>(i)]; }

 private:
  std::array<QLineEdit*, 4> m_fields{};
};

}  // namespace ui
