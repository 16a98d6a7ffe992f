#include "RodoUI/call_number_edit.h"

#include <QKeyEvent>

bool CCallNumberEdit::IsCallNumberKey(QChar c) {
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == QChar(8);
}

void CCallNumberEdit::keyPressEvent(QKeyEvent* event) {
  // Keys that type a character are filtered; editing and moving keys (and paste) pass.
  const QString text = event->text();
  if (event->key() == Qt::Key_Backspace || text.isEmpty() || !text[0].isPrint()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  for (QChar c : text) {
    if (!IsCallNumberKey(c)) {
      event->ignore();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}
