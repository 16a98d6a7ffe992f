#pragma once
// Dialog 2014: asks for this computer's IPv4 address when it cannot be read.
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"

class CDlgEnterIP : public ui::CDialog {
 public:
  static constexpr int IDD = 2014;
  static constexpr int IDC_WARNING = 2069;
  static constexpr int IDC_ADDRESS = 2068;

  explicit CDlgEnterIP(QWidget* parent = nullptr);

  // After OK: the address, first field in the most significant byte.
  DWORD m_dwIPAddress = 0;
  ui::CIPAddressCtrl* Address() const { return m_address; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  ui::CIPAddressCtrl* m_address;
};
