#pragma once
// The provider's property sheet (the database variant): its pages for the whole provider or for
// one line, the Info button, the start checks, OK and Apply with the save, and Help. It owns its
// pages and the tab control with disabled tabs, through which the General page switches the
// Node assignment tab.
#include <memory>
#include <string>

#include "TSP/Revi_3de_UI/acd_page.h"
#include "TSP/Revi_3de_UI/advanced_page.h"
#include "TSP/Revi_3de_UI/general_page.h"
#include "TSP/Revi_3de_UI/line_page.h"
#include "TSP/Revi_3de_UI/version_dialogs.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_sheet.h"

class QPushButton;

namespace revi3de_ui {

class CSettings;
class CNodeIdsPage;

class CMainSheet : public ui::CPropertySheet {
 public:
  static constexpr int IDC_INFO = 2100;
  static constexpr int ID_HELP = 57670;

  // settings: null means the process's settings facade.
  CMainSheet(const QString& caption, QWidget* parent = nullptr, int firstPage = 0,
             CSettings* settings = nullptr);
  // The caption from the string table (168 for the entry points).
  CMainSheet(UINT captionId, QWidget* parent, int firstPage, CSettings* settings = nullptr);
  ~CMainSheet() override;

  // The line the sheet is opened for (a station index); before AddPages.
  void SetLineIndex(int index) { m_nPresetLine = index; }
  int LineIndex() const { return m_nPresetLine; }
  // Adds the pages once; TRUE.
  BOOL AddPages();
  // Enables or disables the tab of the Node assignment page.
  void EnableNodesTab(BOOL enable);
  // Asks (when modified), saves the store and hands the configuration to the provider.
  void SaveSettings();
  // The start checks, then the modal run: 0 when a check closed the sheet.
  INT_PTR DoModal() override;

  // The help page the Help button opens for the page on display.
  ui::HelpPage HelpOnDisplay();

  CTspUiPage1& General() { return m_pageGeneral; }
  CTspUiPage2& Lines() { return m_pageLines; }
  CTspUiPage3& Advanced() { return m_pageAdvanced; }
  CDaviUIPage& Acd() { return m_pageAcd; }
  CVersionInfoPage& Version() { return m_pageVersion; }
  CNodeIdsPage& NodeIds() { return *m_pageNodeIds; }
  CTabCtrlEx& TabCtrl() { return m_tabCtrl; }
  QPushButton* InfoButton() const { return m_info; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  CSettings& Settings() const;
  // The own-address question and the two checks of the store: false closes the sheet.
  bool StartChecks();
  void OnApplyNow();
  void OnInfo();
  void OnHelp();

  CSettings* m_pSettings;
  CTabCtrlEx m_tabCtrl;
  CTspUiPage1 m_pageGeneral;
  CTspUiPage2 m_pageLines;
  CTspUiPage3 m_pageAdvanced;
  CDaviUIPage m_pageAcd;
  CVersionInfoPage m_pageVersion;
  std::unique_ptr<CNodeIdsPage> m_pageNodeIds;
  QPushButton* m_info = nullptr;
  QPushButton* m_help = nullptr;
  int m_nPresetLine = -1;
  bool m_bPagesAdded = false;
};

}  // namespace revi3de_ui
