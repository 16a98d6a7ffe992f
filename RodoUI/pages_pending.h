#pragma once
// The pages of the sheet whose contents are still to come: Nodes and Firewall.
#include "platform/ui/ui_sheet.h"

class CRodoConfig;

class CPageNodes : public ui::CPropertyPage {
 public:
  explicit CPageNodes(CRodoConfig* config)
      : CPropertyPage(ui::Tr("Zuordnung", "Assignment")), m_pConfig(config) {}

 private:
  [[maybe_unused]] CRodoConfig* m_pConfig;
};

class CPageFirewall : public ui::CPropertyPage {
 public:
  explicit CPageFirewall(CRodoConfig* config)
      : CPropertyPage(ui::Tr("CTI-Firewall", "CTI Firewall")), m_pConfig(config) {}

 private:
  [[maybe_unused]] CRodoConfig* m_pConfig;
};
