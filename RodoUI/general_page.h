/*
 * Declares a property page that edits part of a CRodoConfig it does not own, so the configuration
 * must outlive the page. The public strings and the port are the exchange buffers between the
 * fields and the configuration, and are current only after a load or a save.
 */
#pragma once
// The General page: system type, CSTA link and the settings of each link.
#include "platform/ui/ui_sheet.h"

class CCallNumberEdit;
class CDataComboBox;
class CRodoConfig;
class CRodoSheet;
class QLineEdit;

class CGeneralPage : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 1001;
  static constexpr int IDC_LINK = 1000;
  static constexpr int IDC_CALL_NUMBER = 1001;
  static constexpr int IDC_SYSTEM = 1019;
  static constexpr int IDC_BAUDRATE = 1020;
  static constexpr int IDC_LISTENER_PORT = 1021;
  static constexpr int IDC_CAPI_CONTROLLER = 1024;
  static constexpr int IDC_CAPI_DLL = 1033;

  explicit CGeneralPage(CRodoConfig* config);

  // Needed for switching the Nodes tab; call it before the page initialises, or the first
  // EnableFields skips the tab.
  void SetSheet(CRodoSheet* sheet) { m_pSheet = sheet; }
  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;

  BOOL LoadFromConfig();
  BOOL SaveToConfig();
  void EnableFields();

  CString m_strCallNumber;
  int m_nListenerPort = 0;
  CString m_strCapiDll;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  void OnSystemChange();
  void OnLinkChange();
  void OnValueChange();

  CRodoConfig* m_pConfig;
  CRodoSheet* m_pSheet = nullptr;
  // The controls stay null until CreateControls has run, so loading, saving and EnableFields must
  // not be called before it.
  QLineEdit* m_editCapiDll = nullptr;
  QLineEdit* m_editListenerPort = nullptr;
  QLineEdit* m_editCapiController = nullptr;
  CDataComboBox* m_comboSystem = nullptr;
  CDataComboBox* m_comboBaudrate = nullptr;
  CCallNumberEdit* m_editCallNumber = nullptr;
  CDataComboBox* m_comboLink = nullptr;
};
