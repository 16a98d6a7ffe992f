#pragma once
// The Advanced page: the CSTA3 login, six timing values and the trace switch of the own row.
#include <array>

#include "platform/ui/ui_sheet.h"

class CRodoConfig;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CPageAdvanced : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 1007;
  static constexpr int IDC_USER = 1034;
  static constexpr int IDC_PASSWORD = 1066;
  static constexpr int IDC_HEARTBEAT_PERIOD = 1048;
  static constexpr int IDC_HEARTBEAT_TIMEOUT = 1051;
  static constexpr int IDC_CONSISTENCY_PERIOD = 1053;
  static constexpr int IDC_REESTABLISH_PERIOD = 2000;
  static constexpr int IDC_INVOKE_TIMEOUT = 2001;
  static constexpr int IDC_TRANSMISSION_INTERVAL = 2002;
  static constexpr int IDC_TRACE = 1023;
  // The timing values in the order they are checked.
  static constexpr std::array<int, 6> kTimingIds = {IDC_HEARTBEAT_PERIOD,   IDC_HEARTBEAT_TIMEOUT,
                                                    IDC_CONSISTENCY_PERIOD, IDC_INVOKE_TIMEOUT,
                                                    IDC_REESTABLISH_PERIOD, IDC_TRANSMISSION_INTERVAL};

  explicit CPageAdvanced(CRodoConfig* config);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;
  // The page has no check of its own when it is left: its values are tested on apply.
  BOOL OnKillActive() override { return TRUE; }

  BOOL LoadFromConfig();
  BOOL SaveToConfig();
  void EnableTrace();
  BOOL AskPassword(bool focusUser);

  std::array<CString, 6> m_strTiming;  // in the order of kTimingIds
  int m_bTrace = 0;
  CString m_strPassword;
  CString m_strUser;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  void OnValueChange();
  void OnLoginEdit(bool user);

  CRodoConfig* m_pConfig;
  std::array<QComboBox*, 6> m_combos{};
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QCheckBox* m_trace = nullptr;
};
