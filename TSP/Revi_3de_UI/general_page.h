#pragma once
// The General page: system type, CSTA link and the settings of each link, with the rules each
// system type brings (Node assignment tab, forced TCP/IP, default port and trunk access codes),
// and the export and import of the whole configuration.
#include "platform/ui/ui_sheet.h"

class CDataComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class CIPAddressCtrl;
}

namespace revi3de {
class CZevoReg;
}

namespace revi3de_ui {

class CMainSheet;
class CSettings;

class CTspUiPage1 : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 130;
  static constexpr int IDC_LINK = 1000;
  static constexpr int IDC_SYSTEM = 1001;
  static constexpr int IDC_IP_ADDRESS = 1004;
  static constexpr int IDC_CALL_NUMBER = 1027;
  static constexpr int IDC_CAPI_DLL = 1030;
  static constexpr int IDC_BAUDRATE = 1031;
  static constexpr int IDC_IP_PORT = 1052;
  static constexpr int IDC_CAPI_CONTROLLER = 1062;
  static constexpr int IDC_CONFIG_IMPORT = 2003;
  static constexpr int IDC_CONFIG_EXPORT = 2004;

  // settings: null means the process's settings facade.
  explicit CTspUiPage1(CSettings* settings = nullptr);

  void SetSheet(CMainSheet* sheet) { m_pSheet = sheet; }

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;

  void LoadFromStore();
  BOOL SaveToStore();
  void ApplySystemType(BOOL reset);
  void EnableLinkFields();
  void OnConfigImport();
  void OnConfigExport();

  DWORD m_dwIPAddress = 0;
  CString m_strCallNumber;
  CString m_strCapiDll;
  int m_nCapiController = 0;
  int m_nIPPort = 0;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  void MarkModified();
  void OnSystemChange();
  void OnLinkChange();
  CSettings& Settings() const;
  revi3de::CZevoReg& Store() const;

  CSettings* m_pSettings;
  CMainSheet* m_pSheet = nullptr;
  CDataComboBox* m_comboSystem = nullptr;
  CDataComboBox* m_comboLink = nullptr;
  CDataComboBox* m_comboBaudrate = nullptr;
  ui::CIPAddressCtrl* m_ipAddress = nullptr;
  QLineEdit* m_editCallNumber = nullptr;
  QLineEdit* m_editCapiDll = nullptr;
  QLineEdit* m_editCapiController = nullptr;
  QLineEdit* m_editIPPort = nullptr;
};

}  // namespace revi3de_ui
