#pragma once
// The Advanced page: the provider's timing values, the configuration listener's port, the CSTA
// logins, the announcement ports and the trace switch, with their checks, the fields each
// system type and model value offers, and the export and import of the whole configuration.
#include <array>
#include <optional>

#include "platform/ui/ui_sheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace revi3de {
class CZevoReg;
}

namespace revi3de_ui {

class CSettings;

// Which fields the stored system type and model value enable; none leaves every field as it is.
struct AdvancedFields {
  bool csta2Password;
  bool csta3Password;
  bool trunkCodes;
  bool csta3User;
  bool announcements;
  bool writeMembers;     // the members are written to the controls afterwards
  bool byIndexOnly;      // announcements by index, the port range emptied
  bool operator==(const AdvancedFields&) const = default;
};
std::optional<AdvancedFields> AdvancedFieldsOf(DWORD system, DWORD derurMille);

class CTspUiPage3 : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 132;
  static constexpr int IDC_CSTA2_PASSWORD = 1038;
  static constexpr int IDC_TRUNK_LOW = 1039;
  static constexpr int IDC_TRUNK_HIGH = 1040;
  static constexpr int IDC_RCA_LOW = 1046;
  static constexpr int IDC_RCA_HIGH = 1047;
  static constexpr int IDC_HEARTBEAT_PERIOD = 1048;
  static constexpr int IDC_HEARTBEAT_TIMEOUT = 1051;
  static constexpr int IDC_CONSISTENCY = 1053;
  static constexpr int IDC_CSTA3_PASSWORD = 1066;
  static constexpr int IDC_REESTABLISH = 2000;
  static constexpr int IDC_INVOKE_TIMEOUT = 2001;
  static constexpr int IDC_TRANSMISSION_INTERVAL = 2002;
  static constexpr int IDC_CONFIG_IMPORT = 2003;
  static constexpr int IDC_CONFIG_EXPORT = 2004;
  static constexpr int IDC_RCA_BY_INDEX = 2010;
  static constexpr int IDC_SYNC_PORT = 2056;
  static constexpr int IDC_TRACE = 2060;
  static constexpr int IDC_CSTA3_USER = 2066;
  // The timing values in the order they are checked.
  static constexpr std::array<int, 6> kTimingIds = {IDC_HEARTBEAT_PERIOD, IDC_HEARTBEAT_TIMEOUT,
                                                    IDC_CONSISTENCY,      IDC_INVOKE_TIMEOUT,
                                                    IDC_REESTABLISH,      IDC_TRANSMISSION_INTERVAL};

  // settings: null means the process's settings facade.
  explicit CTspUiPage3(CSettings* settings = nullptr);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;

  void LoadFromStore();
  BOOL SaveToStore();
  void EnableFields();
  BOOL AskCsta3Password();
  BOOL AskCsta2Password();
  void OnConfigImport();
  void OnConfigExport();
  // The General page's new transmission interval, shown once the page exists.
  void ShowTransmissionInterval(DWORD interval);

  std::array<CString, 6> m_strTiming;  // in the order of kTimingIds
  CString m_strTrunkLow;
  CString m_strTrunkHigh;
  CString m_strCsta2Password;
  CString m_strCsta3Password;
  CString m_strRcaLow;
  CString m_strRcaHigh;
  CString m_strCsta3User;
  CString m_strSyncPort;
  int m_bRcaByIndex = 0;
  int m_bTrace = 0;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  void MarkModified();
  void OnPasswordEdit(bool csta3);
  CSettings& Settings() const;
  revi3de::CZevoReg& Store() const;

  CSettings* m_pSettings;
  std::array<QComboBox*, 6> m_combos{};
};

}  // namespace revi3de_ui
