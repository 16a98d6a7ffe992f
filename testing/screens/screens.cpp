// Draws every dialog and page of the user interfaces built so far offscreen into PNG files, in
// German and in English: each in its first state and in the state its test leaves.
//
//   screens DIR
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/dlg_main0l.h"
#include "TSP/Revi_3de_UI/main_sheet.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "controls/data_combo_box.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "RodoUI/dlg_add_node.h"
#include "RodoUI/dlg_change_pwd.h"
#include "RodoUI/firewall_page.h"
#include "config/rodo_config.h"
#include "config/config_database.h"
#include "platform/odbc/odbc_setup.h"
#include "platform/odbc/tests/odbc_test_support.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/tapi/tapi.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_display.h"
#include "testing/fakeacd/fake_acd_server.h"
#include "testing/screens/control_screens.h"
#include "testing/screens/dexmig_screens.h"
#include "testing/screens/provider_ui_screens.h"
#include "testing/screens/rodo_ui_screens.h"
#include "testing/ui/ui_testing.h"

using namespace zudazad::testing;

namespace {

int g_failures = 0;

void Save(QWidget* window, const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name + ".png";
  if (SavePng(window, path)) {
    std::printf("%s\n", path.c_str());
  } else {
    std::fprintf(stderr, "screens: cannot write %s\n", path.c_str());
    ++g_failures;
  }
}

LONG RefusingLineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK, LPCSTR, DWORD*) {
  *app = nullptr;
  return LINEERR_OPERATIONFAILED;
}

// The pages of the provider's sheet are drawn in the sheet, at the size the user sees them.
constexpr int kAcdPage = 2;
constexpr int kLinesPage = 4;
constexpr int kVersionPage = 5;

void DrawProviderPages(const std::string& dir, const std::string& lang) {
  {
    revi3de::CZevoReg store;
    FillLineStore(store);
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings, kLinesPage);
    Save(sheet.get(), dir, "line_page_" + lang);
    sheet->Lines().Grid().OnColumnClick(revi3de_ui::CTspUiPage2::kAcdColumn);
    DeliverPostedEvents();
    Save(sheet.get(), dir, "line_page_by_acd_" + lang);
  }
  {
    auto dialog = MakeDlgLines();
    Save(dialog.get(), dir, "dlg_lines_" + lang);
  }
  {
    auto dialog = MakeDlgSep();
    Save(dialog.get(), dir, "dlg_sep_" + lang);
  }
  {
    revi3de::CZevoReg store;
    PreparePickerStore(store, 3);
    QObject target;
    auto dialog = MakeAddLines(&store, &target);
    Save(dialog.get(), dir, "dlg_add_lines_" + lang);
    dialog->OnSelectAll();
    DeliverPostedEvents();
    Save(dialog.get(), dir, "dlg_add_lines_all_selected_" + lang);
  }
  {
    revi3de::CZevoReg store;
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings, kAcdPage);
    Save(sheet.get(), dir, "acd_page_" + lang);
    // Figures of the fake server, whose TAPI is down on a machine whose TAPI refuses.
    FakeAcdServer server;
    server.groups = 3;
    server.agents = 17;
    server.tapiEstablished = 0;
    platform::RegisterBuiltinModule(
        "tapi32.dll", {{"lineInitialize", reinterpret_cast<FARPROC>(&RefusingLineInitialize)}});
    CFakeMessageBoxes boxes;
    boxes.answer = ui::IDYES;
    sheet->Acd().OnLoadData();
    DeliverPostedEvents();
    Save(sheet.get(), dir, "acd_page_loaded_" + lang);
    // The sheet goes, and the page's refresh timer with it, before the server does.
    sheet.reset();
    platform::UnregisterBuiltinModule("tapi32.dll");
  }
}

void DrawAll(const std::string& dir, const std::string& lang) {
  {
    auto sheet = MakeDemoSheet();
    Save(sheet.get(), dir, "controls_sheet_grid_" + lang);
    ClickCheckOfTwoRows(*sheet, 1);
    Save(sheet.get(), dir, "controls_sheet_grid_checks_" + lang);
    sheet->SetActivePage(1);
    DeliverPostedEvents();
    Save(sheet.get(), dir, "controls_sheet_combo_" + lang);
  }
  {
    auto dialog = MakeEnterIP();
    Save(dialog.get(), dir, "dlg_enter_ip_" + lang);
  }
  {
    revi3de::CZevoReg store;
    auto* held = new revi3de::CNodeIDInfo;
    held->nVNodeID = kStoredVNode;
    store.AddNodeInfo(held);
    QObject target;
    auto dialog = MakeAddNodes(&store, &target);
    Save(dialog.get(), dir, "dlg_add_nodes_" + lang);
    dialog->OnSelectAll();
    DeliverPostedEvents();
    Save(dialog.get(), dir, "dlg_add_nodes_all_selected_" + lang);
  }
  {
    auto dialog = MakeChangePwd();
    Save(dialog.get(), dir, "dlg_change_pwd_" + lang);
  }
  {
    // The product's own version text and the codec's version, both set.
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, revi3de::kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    const char product[] = "4.2 SP1";
    RegSetValueExA(key, "ITILVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(product),
                   sizeof product);
    revi3de::CZevoReg store;
    store.m_settings.CSTA3_LIB = "3, 1, 0, 12";
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings, kVersionPage);
    Save(sheet.get(), dir, "version_page_" + lang);
    RegDeleteValueA(key, "ITILVersion");
    RegCloseKey(key);
  }
  {
    revi3de::CZevoReg store;
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings, kVersionPage);
    Save(sheet.get(), dir, "version_page_no_codec_" + lang);
  }
  {
    auto dialog = MakeAbout();
    Save(dialog.get(), dir, "dlg_info_" + lang);
  }
  {
    auto dialog = MakeProgress();
    Save(dialog.get(), dir, "dlg_progress_" + lang);
  }
  {
    // The provider's sheet: the General page on Vuzize Mille, then Vuzize Multi picked (the
    // Node assignment tab offered, TCP/IP forced); the Advanced page, and with model value 4.
    revi3de::CZevoReg store;
    store.m_settings.System = 2;
    store.m_settings.DerurMille = 1;
    store.m_settings.Port = 9;
    store.m_settings.IPaddress00 = 0xC0A8000A;
    store.m_settings.IPport00 = 7001;
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings);
    Save(sheet.get(), dir, "provider_page_general_" + lang);
    PickGeneralEntry(*sheet, revi3de_ui::CTspUiPage1::IDC_SYSTEM, 7);
    Save(sheet.get(), dir, "provider_page_general_multi_" + lang);
    sheet->SetActivePage(1);
    DeliverPostedEvents();
    Save(sheet.get(), dir, "provider_page_advanced_" + lang);
    sheet.reset();
    store.m_settings.DerurMille = 4;
    store.m_settings.MOH_RCA_Low = "100";
    store.m_settings.MOH_RCA_High = "110";
    sheet = MakeMainSheet(&settings, 1);
    Save(sheet.get(), dir, "provider_page_advanced_model4_" + lang);
  }
  {
    // The Node assignment page: two nodes of System 5, then the nodes of System 3.
    revi3de::CZevoReg store;
    store.m_settings.System = 5;
    store.m_settings.DerurMille = 0;
    const struct {
      int vnode;
      DWORD address, port;
      const char* name;
    } nodes[] = {{11, 0xC0A8000A, 8001, "Zentrale"}, {12, 0xC8010203, 8002, "Filiale"}};
    for (const auto& n : nodes) {
      auto* node = new revi3de::CNodeIDInfo;
      node->nVNodeID = n.vnode;
      node->dwIPAddress = n.address;
      node->dwIPPort = n.port;
      node->sBoxName = n.name;
      store.AddNodeInfo(node);
    }
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeMainSheet(&settings, 3);
    Save(sheet.get(), dir, "provider_page_nodes_" + lang);
    store.m_settings.System = 3;
    sheet->NodeIds().OnSetActive();
    DeliverPostedEvents();
    Save(sheet.get(), dir, "provider_page_nodes_system3_" + lang);
  }
  {
    // The sheet opened for one line: its Linedevices and Version pages.
    revi3de::CZevoReg store;
    FillLineStore(store);
    revi3de_ui::CSettings settings(&store);
    auto sheet = MakeLineSheet(&settings, 1);
    Save(sheet.get(), dir, "provider_sheet_line_" + lang);
    sheet->SetActivePage(1);
    DeliverPostedEvents();
    Save(sheet.get(), dir, "provider_sheet_line_version_" + lang);
  }
  {
    // The single dialog of the registry-only variant, then "Rezuzeze Dozudez" chosen.
    revi3de::COLMReg store;
    store.SetStation(1, "3101", "Anna Berg", 0);
    store.m_settings.NumStations = 1;
    store.m_settings.IPaddress00 = 0xC0A8000A;
    store.WriteRegistry();
    revi3de_ui::CSettings settings(&store);
    revi3de_ui::CDlgMain0L dialog(nullptr, &settings);
    dialog.SetStationIndex(1);
    dialog.show();
    DeliverPostedEvents();
    Save(&dialog, dir, "dlg_main0l_" + lang);
    auto* system = static_cast<CDataComboBox*>(dialog.GetDlgItem(revi3de_ui::CDlgMain0L::IDC_SYSTEM));
    system->setCurrentIndex(system->FindByData(7));
    emit system->activated(system->currentIndex());
    DeliverPostedEvents();
    Save(&dialog, dir, "dlg_main0l_dozudez_" + lang);
  }
  {
    revi3de_ui::CDlgIDs dialog;
    dialog.show();
    DeliverPostedEvents();
    Save(&dialog, dir, "dlg_ids_" + lang);
    dialog.m_nNodeID = 12;
    dialog.m_nPort = 7001;
    dialog.UpdateData(false);
    static_cast<ui::CIPAddressCtrl*>(dialog.GetDlgItem(revi3de_ui::CDlgIDs::IDC_NODE_IP))
        ->SetAddress(0x0A010203);
    DeliverPostedEvents();
    Save(&dialog, dir, "dlg_ids_entered_" + lang);
  }
  {
    // The applet's sheet, each page in turn, and the Nodes tab disabled by a COM link.
    auto config = MakeLoadedRodoConfig();
    AddRodoScreenData(*config);
    auto sheet = MakeRodoSheet(config.get());
    static const char* const kPages[] = {"general", "advanced", "nodes", "firewall", "version"};
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      sheet->SetActivePage(i);
      DeliverPostedEvents();
      Save(sheet.get(), dir, std::string("rodo_page_") + kPages[i] + "_" + lang);
    }
    sheet->SetActivePage(0);
    config->iSystem = 6;
    config->iLineUsage = 3;
    sheet->General().LoadFromConfig();
    sheet->General().EnableFields();
    DeliverPostedEvents();
    Save(sheet.get(), dir, "rodo_page_general_com3_" + lang);
  }
  {
    // The Nodes page of a single-node system type, with its file buttons, and its dialogs.
    auto config = MakeLoadedRodoConfig();
    AddRodoScreenData(*config);
    config->iSystem = 6;
    auto sheet = MakeRodoSheet(config.get());
    sheet->SetActivePage(2);
    DeliverPostedEvents();
    Save(sheet.get(), dir, "rodo_page_nodes_files_" + lang);
    rodo_ui::CDlgAddNode add(config->iSystem, config->GetNextListenerPort(), &sheet->Nodes());
    add.show();
    DeliverPostedEvents();
    Save(&add, dir, "rodo_dlg_add_node_" + lang);
    AddBoxRows();
    rodo_ui::CDlgAddNodes addBox(config.get(), &sheet->Nodes());
    addBox.show();
    DeliverPostedEvents();
    Save(&addBox, dir, "rodo_dlg_add_nodes_" + lang);
    rodo_ui::CDlgAddIP addIp(&sheet->Firewall());
    addIp.show();
    DeliverPostedEvents();
    Save(&addIp, dir, "rodo_dlg_add_ip_" + lang);
  }
  {
    rodo_ui::CDlgChangePwd dialog;
    dialog.m_strPassword = "secret";
    dialog.m_strUser = "AMHOST";
    dialog.show();
    DeliverPostedEvents();
    Save(&dialog, dir, "rodo_dlg_change_pwd_" + lang);
  }
  // The update tool's texts are the same in both languages; its boxes' buttons are not.
  DrawDexmig([&](QWidget* window, const std::string& name) { Save(window, dir, name + "_" + lang); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // A state root of its own, made here whatever the shell exports, with a configuration
  // database holding a few nodes.
  std::string root = (std::filesystem::temp_directory_path() / "zudazad-screens-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("screens: mkdtemp");
    return 1;
  }
  setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  config::CreateConfigDatabase(odbc::ConfigurationDatabasePath());
  {
    odbc::testing::SqliteProbe probe(odbc::ConfigurationDatabasePath());
    SeedNodeRows([&probe](const std::string& sql) { probe.Exec(sql); });
    SeedLineRows([&probe](const std::string& sql) { probe.Exec(sql); });
  }
  // Drawn offscreen unless the platform asked for reaches its display: Qt would end the
  // program there.
  if (!ui::CanShowWindows()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureOffscreenApplication();
  // The applet's string table uses some of the provider UI's ids; each module reads its own.
  for (LANGID language : {kLangGerman, kLangEnglish}) {
    ScopedLanguage scoped(language);
    DrawProviderPages(dir, language == kLangGerman ? "de" : "en");
    DrawAll(dir, language == kLangGerman ? "de" : "en");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return g_failures == 0 ? 0 : 1;
}
