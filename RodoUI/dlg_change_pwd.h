#pragma once
// Dialog 1010: the CSTA3 password twice and the CSTA3 user.
#include "platform/ui/ui_dialog.h"

class QLineEdit;

// The applet's own dialog; the provider's UI has another of this name.
namespace rodo_ui {

class CDlgChangePwd : public ui::CDialog {
 public:
  static constexpr int IDD = 1010;
  static constexpr int IDC_PASSWORD = 1041;
  static constexpr int IDC_CONFIRMATION = 1042;
  static constexpr int IDC_USER = 1043;

  explicit CDlgChangePwd(QWidget* parent = nullptr);

  CString m_strPassword;
  CString m_strConfirmation;
  CString m_strUser;
  // The focus goes to the user field instead of the password.
  bool m_bFocusUser = false;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  QLineEdit* m_password;
  QLineEdit* m_confirmation;
  QLineEdit* m_user = nullptr;
};

}  // namespace rodo_ui
