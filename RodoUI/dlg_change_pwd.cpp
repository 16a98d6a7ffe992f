/*
 * Builds the dialog for a new CSTA3 password and user, and lets it close with OK only when the two
 * password entries match. Text moves between the fields and the public string members through
 * DoDataExchange, so a caller reads its results from those members after IDOK. Whether the user or
 * the password field starts with the focus depends on a flag that must be set before the dialog
 * initialises.
 */
#include "RodoUI/dlg_change_pwd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "RodoUI/rodo_strings.h"

namespace {

// A field that takes the focus keeps its text unselected, so that the next key extends it.
class KeepTextEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    // The base class runs first because QLineEdit selects the whole text when the focus arrives by
    // Tab; the two calls after it undo that and put the cursor at the end.
    QLineEdit::focusInEvent(event);
    deselect();
    end(false);
  }
};

}  // namespace

namespace rodo_ui {

CDlgChangePwd::CDlgChangePwd(QWidget* parent)
    : CDialog(parent),
      m_password(new KeepTextEdit(this)),
      m_confirmation(new KeepTextEdit(this)) {
  ui::SetWindowModule(this, rodo_ui::RodoModule());
  setWindowTitle(ui::Tr("CSTA3 -Kennwort und -Benutzer ändern", "Change CSTA3 password and user"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_password->setEchoMode(QLineEdit::Password);
  m_confirmation->setEchoMode(QLineEdit::Password);
  ui::SetControlId(m_password, IDC_PASSWORD);
  ui::SetControlId(m_confirmation, IDC_CONFIRMATION);
  form->addRow(new QLabel(ui::Tr("Neues CSTA3-Kennwort:", "New CSTA3 password:"), this), m_password);
  form->addRow(new QLabel(ui::Tr("Kennwortbestätigung:", "Password confirmation:"), this),
               m_confirmation);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The user field stands below the buttons and comes after them in the Tab order.
  m_user = new KeepTextEdit(this);
  ui::SetControlId(m_user, IDC_USER);
  auto* userForm = new QFormLayout;
  userForm->addRow(new QLabel(ui::Tr("CSTA3-Benutzer:", "CSTA3 User:"), this), m_user);
  layout->addLayout(userForm);
}

void CDlgChangePwd::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
  ui::DDX_Text(pDX, IDC_CONFIRMATION, m_strConfirmation);
  ui::DDX_Text(pDX, IDC_USER, m_strUser);
}

BOOL CDlgChangePwd::OnInitDialog() {
  CDialog::OnInitDialog();
  QLineEdit* first = m_bFocusUser ? m_user : m_password;
  first->setFocus();
  return TRUE;
}

// The exchange must come first, since the comparison reads the members and not the fields. A
// mismatch leaves the dialog open with its entries intact. Two empty entries count as equal, and
// the user name is not compared with anything.
void CDlgChangePwd::OnOK() {
  if (!UpdateData(true)) return;
  if (m_strPassword != m_strConfirmation) {
    ui::MessageBox(this, rodo_ui::RodoString(rodo_ui::IDS_PASSWORDS_DIFFER),
                   rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  EndDialog(IDOK);
}

}  // namespace rodo_ui
