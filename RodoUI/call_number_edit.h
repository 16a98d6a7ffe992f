#pragma once
// An edit that lets only call-number keys through: the digits, "*", "#" and Backspace.
#include <QLineEdit>

class CCallNumberEdit : public QLineEdit {
 public:
  explicit CCallNumberEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

  // Whether a typed character reaches the edit.
  static bool IsCallNumberKey(QChar c);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
