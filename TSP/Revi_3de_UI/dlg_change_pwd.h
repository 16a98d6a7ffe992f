#pragma once
// Dialog 1010: asks for a new password twice.
#include "platform/ui/ui_dialog.h"

class CDlgChangePwd : public ui::CDialog {
 public:
  static constexpr int IDD = 1010;
  static constexpr int IDC_NEW_PASSWORD = 1041;
  static constexpr int IDC_CONFIRMATION = 1042;

  explicit CDlgChangePwd(QWidget* parent = nullptr);

  // After OK: the new password.
  CString m_strNewPassword;
  CString m_strConfirmation;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void OnOK() override;
};
