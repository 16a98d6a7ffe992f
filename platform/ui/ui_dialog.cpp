/*
 * Runs dialogs whose controls are found by number, copies values between members and fields, and
 * carries private messages through Qt's event queue. UpdateData hands a CDataExchange to
 * DoDataExchange, whose DDX and DDV calls work field by field; a bad field prompts and throws, and
 * RunExchange turns that into false. Buttons, keys and the close box all lead to the virtual OnOK,
 * OnCancel or OnCommand, and only EndDialog closes the dialog from there. Posted messages arrive
 * in event() and go on to OnMessage.
 */
#include "platform/ui/ui_dialog.h"

#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace ui {
namespace {

// Ends an exchange that failed; UpdateData catches it.
struct ExchangeFailed {};

QString Prompt(const char* german, const char* english) { return Tr(german, english); }

// The class library's prompts carry the application's name, not the window's title.
void ShowPrompt(CDataExchange* pDX, const QString& text) {
  MessageBox(pDX->m_pDlgWnd, text, AppNameOf(pDX->m_pDlgWnd), MB_OK | MB_ICONWARNING);
}

// An editable combo box shows the text; a list without an edit field selects its entry, or
// none. The entry with exactly the text is selected first: an edit field whose text differs
// from the selected entry's selects the matching entry when it loses the focus, and reports
// that as the user's choice.
void SetComboText(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  combo->setCurrentIndex(index);
  // Must follow setCurrentIndex, because setting index -1 clears the edit field.
  if (combo->isEditable() && index < 0) combo->setEditText(text);
}

// The casts give null for a null control, so an unknown id reads as an empty text, which the
// number exchanges then refuse.
QString TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  // A multi-line edit's text has CR LF line breaks, as the class library's has.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    return edit->toPlainText().replace("\n", "\r\n");
  }
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return control != nullptr ? control->windowTitle() : QString();
}

void SetTextOf(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    SetComboText(combo, text);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    // Reverses the line break change of TextOf, so a text read and written back stays the same.
    edit->setPlainText(QString(text).replace("\r\n", "\n"));
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (control != nullptr) {
    control->setWindowTitle(text);
  }
}

// A signed number in the class library's reading: leading blanks, an optional sign, digits,
// trailing blanks; anything else fails.
bool ParseLong(const QString& text, long long& value) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  char* end = nullptr;
  // The parse must reach the end of the text: "12a" stops at the a and fails. A number too long
  // for the type comes back as its largest or smallest value, which the callers' range checks
  // refuse.
  value = std::strtoll(s.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

}  // namespace

void SetControlId(QWidget* control, int id) { control->setObjectName(QString::number(id)); }

int ControlId(const QWidget* control) {
  bool ok = false;
  const int id = control->objectName().toInt(&ok);
  return ok ? id : -1;
}

// The search goes through all descendants, not just direct children, so an id has to be unique
// within the whole window.
QWidget* FindControl(const QWidget* parent, int id) {
  return parent->findChild<QWidget*>(QString::number(id));
}

QEvent::Type CPostedMessage::EventType() {
  // Registered once on first use, so every message has the same type and event() can recognise it.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CPostedMessage::CPostedMessage(UINT message, WPARAM wParam, LPARAM lParam,
                               std::function<void()> free)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam),
      m_free(std::move(free)) {}

CPostedMessage::~CPostedMessage() {
  // Qt deletes a posted event after delivery, or undelivered if its target is destroyed first;
  // either way an untaken record is freed here.
  if (m_free) m_free();
}

bool PostMessage(QObject* target, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostRecordRaw(target, message, reinterpret_cast<void*>(wParam), nullptr, lParam);
}

bool PostRecordRaw(QObject* target, UINT message, void* record, std::function<void()> free,
                   LPARAM lParam) {
  // PostRecord has already released its pointer by now, so a record that cannot be posted has to
  // be freed here or it would leak.
  if (target == nullptr || QCoreApplication::instance() == nullptr) {
    if (free) free();
    return false;
  }
  QCoreApplication::postEvent(
      target, new CPostedMessage(message, reinterpret_cast<WPARAM>(record), lParam, std::move(free)));
  return true;
}

QWidget* CDataExchange::PrepareCtrl(int id) {
  m_last = FindControl(m_pDlgWnd, id);
  return m_last;
}

// Call this only inside RunExchange, which catches the exception. The throw leaves DoDataExchange
// at once: later fields are not read, but members stored before it keep their new values.
void CDataExchange::Fail() {
  if (m_last != nullptr) {
    m_last->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(m_last)) edit->selectAll();
  }
  throw ExchangeFailed{};
}

QString PromptInteger() {
  return Prompt("Geben Sie eine ganze Zahl ein.", "Please enter an integer.");
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  QWidget* control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = ToAnsi(TextOf(control));
  } else {
    SetTextOf(control, FromAnsi(value));
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  QWidget* control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    // The wider type lets the range be tested before narrowing: 2147483648 parses but is refused,
    // and value keeps what it had.
    if (!ParseLong(TextOf(control), v) || v < INT32_MIN || v > INT32_MAX) {
      ShowPrompt(pDX, PromptInteger());
      pDX->Fail();
    }
    value = static_cast<int>(v);
  } else {
    SetTextOf(control, QString::number(value));
  }
}

void DDX_Text(CDataExchange* pDX, int id, DWORD& value) {
  QWidget* control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseLong(TextOf(control), v) || v < 0 || v > UINT32_MAX) {
      ShowPrompt(pDX, Prompt("Geben Sie eine positive ganze Zahl ein.",
                             "Please enter a positive integer."));
      pDX->Fail();
    }
    value = static_cast<DWORD>(v);
  } else {
    SetTextOf(control, QString::number(value));
  }
}

// Maps unchecked, checked and partly checked to 0, 1 and 2; writing any other number unchecks the
// box. An id that is no check box leaves value alone.
void DDX_Check(CDataExchange* pDX, int id, int& value) {
  auto* box = qobject_cast<QCheckBox*>(pDX->PrepareCtrl(id));
  if (box == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
  } else {
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  }
}

// Belongs directly after the DDX_Text of the same field, since Fail focuses the control prepared
// last. Both limits are allowed; a refused value is already in the member by then.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum) {
  if (!pDX->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  ShowPrompt(pDX, Prompt("Geben Sie eine ganze Zahl zwischen %1 und %2 ein.",
                         "Please enter an integer between %1 and %2.")
                      .arg(minimum)
                      .arg(maximum));
  pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count) {
  if (!pDX->m_bSaveAndValidate || value.GetLength() <= count) return;
  ShowPrompt(pDX, Prompt("Geben Sie nicht mehr als %1 Zeichen ein.",
                         "Please enter no more than %1 characters.")
                      .arg(count));
  pDX->Fail();
}

// The application object must exist before the first widget is constructed.
CDialog::CDialog(QWidget* parent) : QDialog((EnsureApplication(), parent)) {}

INT_PTR CDialog::DoModal() { return exec(); }

void CDialog::EndDialog(int result) { done(result); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  // A counter rather than a flag, so that a nested UpdateData does not unlock the outer one. A
  // failed field still reaches the decrement, because RunExchange returns false instead of
  // throwing.
  ++m_lockNotify;
  const bool ok = RunExchange([&] { DoDataExchange(&dx); });
  --m_lockNotify;
  return ok;
}

bool RunExchange(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const ExchangeFailed&) {
    return false;
  }
  return true;
}

CString CDialog::GetDlgItemText(int id) const { return ToAnsi(TextOf(GetDlgItem(id))); }

void CDialog::SetDlgItemText(int id, const CString& text) { SetTextOf(GetDlgItem(id), FromAnsi(text)); }

QPushButton* CDialog::AddButton(int id, const QString& text, bool isDefault) {
  auto* button = new QPushButton(text, this);
  SetControlId(button, id);
  button->setDefault(isDefault);
  // Qt makes an auto-default button the default while it has the focus; turning that off for the
  // others keeps the default where it was put.
  button->setAutoDefault(isDefault);
  QObject::connect(button, &QPushButton::clicked, this, [this, id] {
    if (id == IDOK) {
      OnOK();
    } else if (id == IDCANCEL) {
      OnCancel();
    } else {
      OnCommand(id);
    }
  });
  return button;
}

// A failed exchange leaves the dialog open, with the focus on the field to correct.
void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::showEvent(QShowEvent* event) {
  if (!m_initialised) {
    // Set before the calls below, so that a show event they cause does not initialise twice. The
    // fields are filled first, so OnInitDialog can adjust them; showing the dialog again keeps
    // their contents.
    m_initialised = true;
    UpdateData(false);
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  // Enter on the keypad carries the keypad modifier, so it has to be let through separately.
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused != nullptr && focused->isVisible()) {
      focused->click();
      return;
    }
    // A default button that is hidden or disabled is passed over, and with no other one Return
    // goes to OnOK directly.
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisible() && button->isEnabled()) {
        button->click();
        return;
      }
    }
    OnOK();
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDialog::reject() { OnCancel(); }

// Since this leads back to OnOK, an override of OnOK has to close with EndDialog; calling accept
// there would recurse without end. The same holds for OnCancel and reject.
void CDialog::accept() { OnOK(); }

bool CDialog::event(QEvent* e) {
  if (e->type() == CPostedMessage::EventType()) {
    // The event is only lent to OnMessage: a handler that wants to keep the record must call Take
    // before it returns.
    OnMessage(static_cast<CPostedMessage&>(*e));
    return true;
  }
  return QDialog::event(e);
}

}  // namespace ui
