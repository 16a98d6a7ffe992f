#pragma once
// The provider's property sheet, so far with the pages that exist: General, Advanced and Node
// assignment. It owns its pages and the tab control with disabled tabs, through which the
// General page switches the Node assignment tab.
#include <memory>

#include "TSP/Revi_3de_UI/advanced_page.h"
#include "TSP/Revi_3de_UI/general_page.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_sheet.h"

namespace revi3de_ui {

class CSettings;
class CNodeIdsPage;

class CMainSheet : public ui::CPropertySheet {
 public:
  // settings: null means the process's settings facade.
  CMainSheet(const QString& caption, QWidget* parent = nullptr, int firstPage = 0,
             CSettings* settings = nullptr);
  ~CMainSheet() override;

  // Adds the pages once; TRUE.
  BOOL AddPages();
  // Enables or disables the tab of the Node assignment page.
  void EnableNodesTab(BOOL enable);

  CTspUiPage1& General() { return m_pageGeneral; }
  CTspUiPage3& Advanced() { return m_pageAdvanced; }
  CNodeIdsPage& NodeIds() { return *m_pageNodeIds; }
  CTabCtrlEx& TabCtrl() { return m_tabCtrl; }

 protected:
  BOOL OnInitDialog() override;

 private:
  CTabCtrlEx m_tabCtrl;
  CTspUiPage1 m_pageGeneral;
  CTspUiPage3 m_pageAdvanced;
  std::unique_ptr<CNodeIdsPage> m_pageNodeIds;
  bool m_bPagesAdded = false;
};

}  // namespace revi3de_ui
