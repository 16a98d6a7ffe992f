#pragma once
// The Version page of the property sheet, the Info dialog and the progress dialog shown while
// the sheet starts.
#include <QFont>

#include <utility>
#include <vector>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_sheet.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace revi3de {
class CZevoReg;
}

// The four extension versions and the four parts of the provider's extension ID, in the order
// the Info text shows them.
inline constexpr DWORD kExtensionVersions[4] = {0x00018000, 0x00020000, 0x00030000, 0x00040000};
inline constexpr DWORD kExtensionIdParts[4] = {0x3AB39627, 0x9FA111D3, 0xBD250050, 0x046786EB};

// Dialog 2004: the product version and the file versions of the provider's modules.
class CVersionInfoPage : public ui::CPropertyPage {
 public:
  static constexpr int IDD = 2004;
  static constexpr int IDC_PRODUCT_VERSION = 1064;
  static constexpr int IDC_TSP_VERSION = 1021;
  static constexpr int IDC_UI_VERSION = 1024;
  static constexpr int IDC_ASN1_VERSION = 1023;
  static constexpr int IDC_XT3_VERSION = 1063;
  static constexpr int IDC_XTZ_VERSION = 1069;
  static constexpr int IDC_LIB3_VERSION = 1068;
  static constexpr int IDC_LIB3_LABEL = 2063;
  static constexpr int IDC_SERVICE_VERSION = 1076;

  // store: the one the page reads; null takes the settings facade's.
  explicit CVersionInfoPage(revi3de::CZevoReg* store = nullptr);

  void CreateControls() override;
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

 private:
  revi3de::CZevoReg* m_pStore;
  QFont m_boldFont;
  QLabel* m_productVersion = nullptr;
  QLabel* m_lib3 = nullptr;
  // The version labels and the modules whose versions they show.
  std::vector<std::pair<QLabel*, const char*>> m_modules;
};

// Dialog 2003: the features the provider supports and its extension versions and IDs.
class CAboutDlg : public ui::CDialog {
 public:
  static constexpr int IDD = 2003;
  static constexpr int IDC_INFO_TEXT = 2026;

  explicit CAboutDlg(QWidget* parent = nullptr);

  // The text shown: texts 148, 149 and the formatted 150, with CR LF line breaks.
  CString m_strInfo;

  // Text 150 with the versions and the ID parts put in.
  static QString FormatExtendedServices(const QString& format);

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  QPlainTextEdit* m_edit;
};

// Dialog 2005: a bar and a status text, shown modeless while the sheet starts.
class CProgressDialog : public ui::CDialog {
 public:
  static constexpr int IDD = 2005;
  static constexpr int IDC_PROGRESS = 2036;
  static constexpr int IDC_STATUS = 2046;

  explicit CProgressDialog(QWidget* parent = nullptr);

  void SetPos(int position);
  // Creates the window and shows it, without waiting.
  void Create();

  CString m_strStatus;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

 private:
  QProgressBar* m_progress;
};
