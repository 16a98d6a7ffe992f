/*
 * Prepares a configuration and Box rows for the Rodo applet's screens and opens its sheet on them.
 * Nodes and clients are added to the configuration object after loading, while AddBoxRows writes
 * to the database itself.
 */
#include "testing/screens/rodo_ui_screens.h"

#include "RodoUI/rodo_strings.h"
#include "RodoUI/conversions.h"
#include "config/rodo_config.h"
#include "config/topology_recordsets.h"
#include "testing/ui/ui_testing.h"

namespace zudazad::testing {

// The own address is set before Load, so it is already in place while the configuration is read.
std::unique_ptr<CRodoConfig> MakeLoadedRodoConfig(const char* ownIp) {
  auto config = std::make_unique<CRodoConfig>();
  config->SetOwnIp(ownIp);
  config->Load();
  return config;
}

void AddRodoScreenData(CRodoConfig& config) {
  struct Node {
    int id;
    const char* name;
    const char* ip;
    int listener;
    int trace;
  };
  for (const Node& n : {Node{1, "Zentrale", "192.168.1.21", 8001, 1}, Node{2, "Filiale Nord", "192.168.2.21", 8002, 0},
                        Node{5, "Lager", "10.0.5.21", 8003, 0}}) {
    CNodeInfo node;
    node.iVNode = n.id;
    node.sBoxName = n.name;
    node.dwIPAddress = DottedToIp(n.ip);
    node.iRodoListenerPort = n.listener;
    node.bTraceFile = n.trace;
    config.SetNode(node);
  }
  struct Client {
    const char *name, *number, *ip;
  };
  for (const Client& c : {Client{"Empfang", "200", "192.168.1.50"}, Client{"Vertrieb", "210", "192.168.1.51"},
                          Client{"Buchhaltung", "220*1", "10.0.0.7"}}) {
    CFwIPInfo info;
    info.sTxt = c.name;
    info.sExtensionId = c.number;
    info.dwIPAddress = DottedToIp(c.ip);
    config.AddLineClient(info);
  }
}

// Can be called repeatedly: if V-Node 7 or 8 is already there, nothing is added. SeedNodeRows uses
// 11 to 14, so the two sets don't clash.
void AddBoxRows() {
  CBoxRecordSet box;
  box.m_strFilter = "iVNode = 7 OR iVNode = 8";
  box.Open();
  const bool present = box.GetRecordCount() > 0;
  box.Close();
  if (present) return;
  // The filter is set while the recordset is closed, then applied by the second Open.
  box.m_strFilter = "bFlagDelete = 0";
  box.Open();
  for (int id : {7, 8}) {
    box.AddNew();
    box.m_iVNode = id;
    box.m_sBoxName = id == 7 ? "Werk Ost" : "Werk West";
    box.m_sIP = id == 7 ? "10.0.7.21" : "10.0.8.21";
    box.m_iIPPort = 7001;
    box.Update();
  }
  box.Close();
}

// The sheet works on the caller's config, which must outlive it.
std::unique_ptr<CRodoSheet> MakeRodoSheet(CRodoConfig* config) {
  EnsureOffscreenApplication();
  auto sheet = std::make_unique<CRodoSheet>(config, rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION));
  sheet->show();
  DeliverPostedEvents();
  return sheet;
}

}  // namespace zudazad::testing
