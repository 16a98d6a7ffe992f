/*
 * Asks for a password in two masked fields and closes with OK only if both entries match. The
 * constructor builds the fields under the control ids that DoDataExchange uses to copy their text
 * to the members. OnOK runs that exchange first, then compares; the caller reads the result from
 * m_strNewPassword.
 */
#include "TSP/Revi_3de_UI/dlg_change_pwd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "TSP/Revi_3de_UI/ui_strings.h"

CDlgChangePwd::CDlgChangePwd(QWidget* parent) : CDialog(parent) {
  ui::SetWindowModule(this, revi3de_ui::UiModule());
  setWindowTitle(ui::Tr("Kennwort ändern", "Change password"));
  auto* form = new QFormLayout(this);
  const std::pair<int, QString> fields[] = {
      {IDC_NEW_PASSWORD, ui::Tr("Neues Kennwort:", "New password:")},
      {IDC_CONFIRMATION, ui::Tr("Kennwortbestätigung:", "Password confirmation:")}};
  for (const auto& [id, label] : fields) {
    auto* edit = new QLineEdit(this);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(180);
    ui::SetControlId(edit, id);
    form->addRow(label, edit);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  form->addRow(buttons);
}

void CDlgChangePwd::DoDataExchange(ui::CDataExchange* pDX) {
  ui::DDX_Text(pDX, IDC_NEW_PASSWORD, m_strNewPassword);
  ui::DDX_Text(pDX, IDC_CONFIRMATION, m_strConfirmation);
}

// On a mismatch the dialog stays open with both entries in place, so the user can correct them.
// The comparison is exact, including case, and two empty fields count as a match.
void CDlgChangePwd::OnOK() {
  if (!UpdateData(true)) return;
  if (m_strNewPassword != m_strConfirmation) {
    QString text;
    ui::LoadResString(revi3de_ui::UiModule(), revi3de_ui::IDS_PASSWORDS_DIFFER, text);
    ui::MessageBox(this, text, revi3de_ui::kMessageCaption, ui::MB_OK);
    return;
  }
  EndDialog(IDOK);
}
