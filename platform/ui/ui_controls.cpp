/*
 * Provides a multi-column row list and a four-part IPv4 entry built from Qt widgets. The list
 * keeps its rows as top-level tree items, so a row number is only a position and shifts when rows
 * above it come or go. The address control chains its line edits so that key handling can pass the
 * focus along, while a validator holds each to 0 to 255. Those edits hold the only copy of the
 * address, which is assembled or split on demand.
 */
#include "platform/ui/ui_controls.h"

#include "platform/ui/ui_app.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace ui {

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget((EnsureApplication(), parent)) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  // A new tree widget already has one column; without this the first appended column would land at
  // 1 instead of 0.
  setColumnCount(0);
  header()->setStretchLastSection(false);
}

int CListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
  QTreeWidgetItem* head = headerItem();
  const int n = columnCount();
  if (column < 0 || column > n) column = n;
  setColumnCount(n + 1);
  // Shifts from the right end, so each heading is copied before it is overwritten: inserting at 1
  // into A, B moves B to 2, then column 1 takes the new heading.
  for (int c = n; c > column; --c) head->setText(c, head->text(c - 1));
  head->setText(column, heading);
  const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                              : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
  head->setTextAlignment(column, align | Qt::AlignVCenter);
  if (width >= 0) setColumnWidth(column, width);
  return column;
}

int CListCtrl::InsertItem(int row, const QString& text) {
  if (row < 0 || row > topLevelItemCount()) row = topLevelItemCount();
  auto* item = new QTreeWidgetItem;
  item->setText(0, text);
  insertTopLevelItem(row, item);
  return row;
}

bool CListCtrl::SetItemText(int row, int column, const QString& text) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr || column < 0 || column >= columnCount()) return false;
  item->setText(column, text);
  return true;
}

QString CListCtrl::GetItemText(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->text(column) : QString();
}

bool CListCtrl::SetItemData(int row, void* data) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return false;
  // Kept as a plain integer: the list never dereferences or frees it, so what it points to stays
  // the owner's to release when the row goes.
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
  return true;
}

void* CListCtrl::GetItemData(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  // A row never given data converts to 0 here, so null means either no data or no such row.
  return item != nullptr ? reinterpret_cast<void*>(item->data(0, Qt::UserRole).value<quintptr>())
                         : nullptr;
}

bool CListCtrl::DeleteItem(int row) {
  QTreeWidgetItem* item = takeTopLevelItem(row);
  delete item;
  return item != nullptr;
}

void CListCtrl::DeleteAllItems() { clear(); }

int CListCtrl::GetSelectedCount() const { return static_cast<int>(selectedItems().size()); }

// Passing each result back in walks the selection: with rows 1 and 4 selected, -1 gives 1, 1 gives
// 4 and 4 gives -1.
int CListCtrl::GetNextSelected(int start) const {
  for (int row = start + 1; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected()) return row;
  return -1;
}

void CListCtrl::SetItemSelected(int row, bool selected) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(selected);
}

void CListCtrl::SetRedraw(bool redraw) {
  setUpdatesEnabled(redraw);
  if (redraw) viewport()->update();
}

namespace {

// The values of an address field: up to three digits. A value above 255 becomes 255 the moment
// it is typed (or set), so the field never shows a value other than the one it stands for.
class COctetValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > 3) return Invalid;
    for (QChar c : input)
      if (c < QChar('0') || c > QChar('9')) return Invalid;
    // Three digits at most, so toInt cannot overflow. Typing 256 leaves 255 with the cursor at the
    // end, where keyPressEvent looks for it before moving on.
    if (input.toInt() > 255) {
      input = QStringLiteral("255");
      pos = static_cast<int>(input.size());
    }
    return Acceptable;
  }
};

// A field of the address control: a "." or a full field moves on to the next one. The control
// is one Tab stop, as the system's address control is: Tab enters it at its first field, and Tab
// or Shift+Tab from any field leaves it.
class CAddressField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QLineEdit* next = nullptr;
  CAddressField* first = nullptr;

 protected:
  bool focusNextPrevChild(bool forward) override {
    // A plain step back from a later field would stop at the first one, still inside the control,
    // so the step starts from there instead.
    if (!forward && first != nullptr && first != this) {
      first->setFocus(Qt::BacktabFocusReason);
      return first->focusNextPrevChild(false);
    }
    return QLineEdit::focusNextPrevChild(forward);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // The dot is swallowed in a blank field too, so a doubled dot does not skip a field.
    if (event->text() == "." && next != nullptr) {
      if (!text().isEmpty()) next->setFocus();
      return;
    }
    QLineEdit::keyPressEvent(event);
    // Typing 5 after 12 gives 125 and moves on; typing it before the 12 leaves the cursor at 1 and
    // the focus here.
    if (text().size() == 3 && next != nullptr && cursorPosition() == 3) next->setFocus();
  }
};

}  // namespace

CIPAddressCtrl::CIPAddressCtrl(QWidget* parent) : QWidget((EnsureApplication(), parent)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CAddressField* previous = nullptr;
  CAddressField* firstField = nullptr;
  for (size_t i = 0; i < m_fields.size(); ++i) {
    auto* field = new CAddressField(this);
    field->setValidator(new COctetValidator(field));
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance("0000") + 8);
    if (previous != nullptr) {
      // Reached by a click, a "." or a full field before it, never by Tab.
      field->setFocusPolicy(Qt::ClickFocus);
      field->first = firstField;
      previous->next = field;
      layout->addWidget(new QLabel(".", this));
    }
    layout->addWidget(field);
    m_fields[i] = field;
    if (firstField == nullptr) firstField = field;
    previous = field;
  }
  layout->addStretch(1);
  setFocusProxy(m_fields[0]);
}

// Each step shifts the earlier fields up a byte: 10, blank, blank, 5 gives 0x0A000005 and returns
// 2. A blank counts as 0 in the value, so only the returned count tells them apart.
int CIPAddressCtrl::GetAddress(DWORD& address) const {
  address = 0;
  int filled = 0;
  for (QLineEdit* field : m_fields) {
    const QString text = field->text();
    // The field holds 0 to 255 only (its validator): the value is the one on screen.
    const DWORD octet = text.isEmpty() ? 0 : static_cast<DWORD>(text.toInt());
    if (!text.isEmpty()) ++filled;
    address = (address << 8) | octet;
  }
  return filled;
}

// Takes the bytes from the top down, so 0x0A000005 shows as 10, 0, 0, 5. An address of 0 writes
// four zeros and is not blank afterwards.
void CIPAddressCtrl::SetAddress(DWORD address) {
  for (size_t i = 0; i < m_fields.size(); ++i)
    m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

void CIPAddressCtrl::ClearAddress() {
  for (QLineEdit* field : m_fields) field->clear();
}

bool CIPAddressCtrl::IsBlank() const {
  for (QLineEdit* field : m_fields)
    if (!field->text().isEmpty()) return false;
  return true;
}

}  // namespace ui
