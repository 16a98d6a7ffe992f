/*
 * Keeps a number with each combo box entry, so that entries can be added, found, selected and read
 * by that number instead of by position.
 */
#include "controls/data_combo_box.h"

#include "platform/ui/ui_app.h"

// The comma operator runs EnsureApplication before the base constructor, because Qt needs its
// application object before a widget is built.
CDataComboBox::CDataComboBox(QWidget* parent) : QComboBox((ui::EnsureApplication(), parent)) {}

int CDataComboBox::AddStringData(const QString& text, DWORD value) {
  int index = count();
  if (m_sorted) {
    index = 0;
    // The <= puts a new text behind equal ones, so duplicates keep the order they were added in.
    while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0)
      ++index;
  }
  insertItem(index, text, QVariant::fromValue(static_cast<quint32>(value)));
  return index;
}

int CDataComboBox::AddResString(UINT id, DWORD value) {
  // The text comes from the module whose window the box is in.
  QString text;
  if (const ui::CResourceModule* module = ui::WindowModule(this)) module->LoadString(id, text);
  return AddStringData(text, value);
}

int CDataComboBox::FindByData(DWORD value) const {
  for (int i = 0; i < count(); ++i)
    if (itemData(i).value<quint32>() == value) return i;
  return CB_ERR;
}

int CDataComboBox::SelectByData(DWORD value) {
  const int index = FindByData(value);
  if (index != CB_ERR) setCurrentIndex(index);
  return index;
}

DWORD CDataComboBox::GetSelectedData() const {
  const int index = currentIndex();
  return index < 0 ? static_cast<DWORD>(CB_ERR) : itemData(index).value<quint32>();
}
