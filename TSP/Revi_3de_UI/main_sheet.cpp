#include "TSP/Revi_3de_UI/main_sheet.h"

#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/settings.h"

namespace revi3de_ui {

CMainSheet::CMainSheet(const QString& caption, QWidget* parent, int firstPage, CSettings* settings)
    : CPropertySheet(caption, parent, firstPage),
      m_pageGeneral(settings),
      m_pageAdvanced(settings),
      m_pageNodeIds(std::make_unique<CNodeIdsPage>(settings)) {}

CMainSheet::~CMainSheet() = default;

BOOL CMainSheet::AddPages() {
  if (m_bPagesAdded) return TRUE;
  m_bPagesAdded = true;
  AddPage(&m_pageGeneral);
  AddPage(&m_pageAdvanced);
  AddPage(m_pageNodeIds.get());
  m_pageGeneral.SetSheet(this);
  return TRUE;
}

BOOL CMainSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  m_tabCtrl.Install(this);
  return TRUE;
}

void CMainSheet::EnableNodesTab(BOOL enable) {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (GetPage(i) == m_pageNodeIds.get()) m_tabCtrl.EnableTab(i, enable);
  }
}

}  // namespace revi3de_ui
