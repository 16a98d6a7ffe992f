#pragma once
// Dialogs as the class library has them, on QDialog: control ids as object names, modal results
// IDOK, IDCANCEL or what EndDialog was given, data exchange, and private window messages as
// posted events.
#include <functional>
#include <memory>

#include <QDialog>
#include <QEvent>

#include "platform/mfc/afx_file_dialog.h"
#include "platform/mfc/afx_string.h"
#include "platform/ui/ui_app.h"
#include "platform/win_types.h"

class QLineEdit;
class QAbstractButton;
class QPushButton;

inline constexpr UINT WM_APP_USER = 0x0400;  // WM_USER

namespace ui {

// A control's id is its object name, the id in decimal.
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);  // -1 without one
QWidget* FindControl(const QWidget* parent, int id);

// A private window message, posted to a receiver's event queue. A record given with it belongs
// to the event until the receiver takes it (Take); one nobody took goes with the event.
class CPostedMessage : public QEvent {
 public:
  static QEvent::Type EventType();
  CPostedMessage(UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> free);
  ~CPostedMessage() override;
  UINT message() const { return m_message; }
  WPARAM wParam() const { return m_wParam; }
  LPARAM lParam() const { return m_lParam; }
  // The receiver owns the record from here on.
  void Take() { m_free = nullptr; }

 private:
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  std::function<void()> m_free;
};

// Posts message to target; false (nothing posted) without a target.
bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a record as wParam; the receiver takes it over. When the post fails the record is freed
// here.
template <typename T>
bool PostRecord(QObject* target, UINT message, std::unique_ptr<T> record, LPARAM lParam = 0);
bool PostRecordRaw(QObject* target, UINT message, void* record, std::function<void()> free,
                   LPARAM lParam);

template <typename T>
bool PostRecord(QObject* target, UINT message, std::unique_ptr<T> record, LPARAM lParam) {
  T* raw = record.release();
  return PostRecordRaw(target, message, raw, [raw] { delete raw; }, lParam);
}

class CDialog;

// The data exchange of one UpdateData run.
class CDataExchange {
 public:
  // window: the dialog or page whose fields are exchanged.
  CDataExchange(QWidget* window, bool saveAndValidate)
      : m_pDlgWnd(window), m_bSaveAndValidate(saveAndValidate) {}
  // Remembers the field that a failure puts the focus on.
  QWidget* PrepareCtrl(int id);
  // Gives the focus to the last prepared field and ends the exchange.
  [[noreturn]] void Fail();

  QWidget* m_pDlgWnd;
  bool m_bSaveAndValidate;
  QWidget* m_last = nullptr;
};

// Runs an exchange; false when a field failed (its prompt shown, the focus on it).
bool RunExchange(const std::function<void()>& exchange);

// Data exchange of the fields used here. A text that is no number shows the standard prompt
// and fails the exchange. A text written into a combo box selects the entry with exactly that
// text, else (with an edit field) it stands in the edit field with no entry selected: the
// selection agrees with the text, so leaving the field selects nothing anew.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, DWORD& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Range checks after DDX_Text: the standard prompt names the range.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count);

// A dialog of the class library.
class CDialog : public QDialog {
 public:
  explicit CDialog(QWidget* parent = nullptr);

  // Shows the dialog modally: IDOK, IDCANCEL or what EndDialog was given.
  virtual INT_PTR DoModal();
  void EndDialog(int result);

  // Runs the data exchange: into the members (true) or into the fields. Stops at the first
  // failing field, whose prompt has been shown and which has the focus; false then.
  bool UpdateData(bool saveAndValidate = true);
  // True while UpdateData runs: change notifications of the fields are not acted on then.
  bool NotificationsLocked() const { return m_lockNotify > 0; }

  QWidget* GetDlgItem(int id) const { return FindControl(this, id); }
  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const CString& text);

  // Makes an OK-style push button: id, text; the default button when isDefault.
  QPushButton* AddButton(int id, const QString& text, bool isDefault = false);

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();
  virtual void OnCancel();
  // A button with an id other than IDOK and IDCANCEL was pressed.
  virtual void OnCommand(int /*id*/) {}

  void showEvent(QShowEvent* event) override;
  // Return presses the focused or the default push button, else it is OK; Escape is Cancel.
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // Escape and the close box
  void accept() override;
  bool event(QEvent* event) override;
  // A posted private message reached the dialog.
  virtual void OnMessage(CPostedMessage&) {}

 private:
  bool m_initialised = false;
  int m_lockNotify = 0;
};

// Buttons and the window it is shown in: text of the standard prompts of the data exchange.
QString PromptInteger();

}  // namespace ui
