#pragma once
// The configuration of the registry-only variant: one line on one PBX, every value in the
// provider key, in one dialog in place of the sheet.
#include <string>

#include "platform/mfc/afx_string.h"
#include "platform/ui/ui_dialog.h"

class CDataComboBox;
class QPushButton;

namespace ui {
class CIPAddressCtrl;
}

namespace revi3de {
class COLMReg;
}

namespace revi3de_ui {

class CSettings;

class CDlgMain0L : public ui::CDialog {
 public:
  static constexpr int IDD = 124;
  static constexpr int IDC_SYSTEM = 1078;
  static constexpr int IDC_LINK = 1079;
  static constexpr int IDC_CALL_NUMBER = 1097;
  static constexpr int IDC_NAME = 1098;
  static constexpr int IDC_USBS = 1080;
  static constexpr int IDC_CAPI_DLL = 1081;
  static constexpr int IDC_CAPI_CONTROLLER = 1082;
  static constexpr int IDC_IP_ADDRESS = 1004;
  static constexpr int IDC_IP_PORT = 1087;
  static constexpr int IDC_TRUNK_LOW = 1088;
  static constexpr int IDC_TRUNK_HIGH = 1089;
  static constexpr int IDC_TRACE = 2061;
  static constexpr int IDC_APPLY = 1103;
  static constexpr int IDC_IMPORT = 1099;
  static constexpr int IDC_EXPORT = 1100;
  static constexpr int IDC_INFO = 1104;
  static constexpr int IDC_HELP = 2072;
  static constexpr int IDC_VERSION = 1091;
  static constexpr int IDC_TSP_VERSION = 1092;
  static constexpr int IDC_UI_VERSION = 1093;
  static constexpr int IDC_ASN1_VERSION = 1094;
  static constexpr int IDC_LIB2_VERSION = 1095;
  static constexpr int IDC_LIB3_VERSION = 1096;

  // settings: null means the process's settings facade.
  explicit CDlgMain0L(QWidget* parent = nullptr, CSettings* settings = nullptr);

  // The store index of the station whose call number and name the dialog edits.
  void SetStationIndex(int index) { m_nStationIndex = index; }
  // Reloads the store from the registry, then runs the dialog; 0 when the provider key cannot
  // be read (message 187 shown).
  INT_PTR DoModal() override;
  int StationIndex() const { return m_nStationIndex; }

  // The help page the Help button opens.
  ui::HelpPage HelpOnDisplay() const;

  // TRUE when every check passed; the values are stored as it goes.
  BOOL SaveToStore();
  void LoadFromStore();

  // Values exchanged with the controls.
  CString m_strCapiDll;
  DWORD m_dwCapiController = 0;
  DWORD m_dwIpPort = 0;
  CString m_strUsbs;
  CString m_strTrunkLow;
  CString m_strTrunkHigh;
  CString m_strName;
  CString m_strCallNumber;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(ui::CDataExchange* pDX) override;
  void OnOK() override;
  void OnCommand(int id) override;
  bool event(QEvent* event) override;

 private:
  CSettings& Settings() const;
  revi3de::COLMReg* Store() const;
  void ApplySystem();
  void EnableLinkFields();
  void OnSystemChange();
  void OnLinkChange();
  void OnFieldChange();
  void OnApplyButton();
  void OnConfigImport();
  void OnConfigExport();
  void OnInfo();
  void OnHelpButton();
  void Message(UINT id);

  CSettings* m_pSettings;
  int m_nStationIndex = 0;
  DWORD m_dwStationFlags = 0;
  CDataComboBox* m_system;
  CDataComboBox* m_link;
  ui::CIPAddressCtrl* m_ipAddress;
  QPushButton* m_apply;
};

}  // namespace revi3de_ui
