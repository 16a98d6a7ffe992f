#pragma once
// The applet's property sheet: General, Advanced, Nodes, Firewall and Version. OK and Apply
// save the whole configuration to the database and tell the running service.
#include <functional>
#include <string>

#include "RodoUI/advanced_page.h"
#include "RodoUI/firewall_page.h"
#include "RodoUI/general_page.h"
#include "RodoUI/nodes_page.h"
#include "RodoUI/version_page.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/ui/ui_sheet.h"

class CRodoConfig;

inline constexpr int ID_HELP = 57670;

class CRodoSheet : public ui::CPropertySheet {
 public:
  CRodoSheet(CRodoConfig* config, const QString& caption, QWidget* parent = nullptr);

  // The start-up checks, then the sheet: 0 when a check ended it, else IDOK or IDCANCEL.
  INT_PTR DoModal() override;
  // The checks alone: false when the sheet must not open.
  bool StartupChecks();

  void EnableNodesTab(BOOL enable);
  // The OK and Apply sequence; ok chooses the button.
  void PressButton(bool ok);
  void SaveAndNotify();
  BOOL NotifyService();
  // The help page of the selected page.
  ui::HelpPage HelpOnDisplay() const;
  void OnHelp();

  CGeneralPage& General() { return m_pageGeneral; }
  rodo_ui::CPageNodes& Nodes() { return m_pageNodes; }
  CPageAdvanced& Advanced() { return m_pageAdvanced; }
  CPageVersion& Version() { return m_pageVersion; }
  rodo_ui::CPageFirewall& Firewall() { return m_pageFirewall; }
  CTabCtrlEx& TabCtrl() { return m_tabCtrl; }
  // The pause before the restart's start and the waits of its stop: Sleep unless replaced.
  void SetSleep(std::function<void(DWORD)> sleep) { m_sleep = std::move(sleep); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  CRodoConfig* m_pConfig;
  std::function<void(DWORD)> m_sleep;
  CTabCtrlEx m_tabCtrl;
  CGeneralPage m_pageGeneral;
  rodo_ui::CPageNodes m_pageNodes;
  CPageAdvanced m_pageAdvanced;
  CPageVersion m_pageVersion;
  rodo_ui::CPageFirewall m_pageFirewall;
};
