/*
 * Builds a small modal form that asks the user to type an IP address. The constructor lays out the
 * controls and gives them ids, OnInitDialog fills in what is set on opening, and OnOK stores the
 * address for the caller.
 */
#include "controls/dlg_enter_ip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CDlgEnterIP::CDlgEnterIP(QWidget* parent) : CDialog(parent), m_address(new ui::CIPAddressCtrl(this)) {
  setWindowTitle(ui::Tr("Fehler beim Lesen der IP-Adresse", "Error reading IP address"));
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  // OnInitDialog finds the label again by this id and casts it to QLabel without a check, so the
  // id must stay on a QLabel.
  ui::SetControlId(icon, IDC_WARNING);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  auto* text = new QLabel(
      ui::Tr("Die IP-Adresse des Rechners konnte nicht gelesen werden. Bitte geben Sie die "
             "IP-Adresse des Rechners ein, oder drücken Sie auf \"Abbrechen\", um diesen Dialog "
             "zu beenden.",
             "The IP address of this computer could not be read. Please enter the IP address of "
             "this computer or click 'Cancel' to close this dialog."),
      this);
  text->setWordWrap(true);
  text->setMinimumWidth(300);
  grid->addWidget(text, 0, 1, 1, 2);
  grid->addWidget(new QLabel(ui::Tr("IP-Adresse:", "IP address:"), this), 1, 1);
  ui::SetControlId(m_address, IDC_ADDRESS);
  grid->addWidget(m_address, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton(IDOK, "OK", true));
  buttons->addWidget(AddButton(IDCANCEL, ui::Tr("Abbrechen", "Cancel")));
  grid->addLayout(buttons, 2, 0, 1, 3);
}

BOOL CDlgEnterIP::OnInitDialog() {
  auto* icon = static_cast<QLabel*>(GetDlgItem(IDC_WARNING));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  m_address->ClearAddress();
  return TRUE;
}

void CDlgEnterIP::OnOK() {
  // The address is stored before EndDialog, so it is ready when the caller sees IDOK.
  m_address->GetAddress(m_dwIPAddress);
  EndDialog(IDOK);
}
