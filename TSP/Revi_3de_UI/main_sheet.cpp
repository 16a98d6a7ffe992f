/*
 * Runs the provider's property sheet from the checks before it opens to the save at its end. A
 * caller may set a line index, then AddPages fixes the set of pages, and DoModal runs StartChecks
 * before the base class shows the window. OK and Apply both go through ApplyAll and the shared
 * CSheetResult flag before SaveSettings writes the store. Settings() picks the object given to the
 * constructor or the process's instance, so checks, save and help work on the same store.
 */
#include "TSP/Revi_3de_UI/main_sheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>

#include "TSP/Revi_3de/store/zevo_reg.h"
#include "TSP/Revi_3de_UI/gen_funcs.h"
#include "TSP/Revi_3de_UI/node_ids_page.h"
#include "TSP/Revi_3de_UI/settings.h"
#include "TSP/Revi_3de_UI/ui_strings.h"
#include "controls/dlg_enter_ip.h"
#include "controls/tab_ctrl_ex.h"
#include "platform/state_root.h"

namespace revi3de_ui {
namespace {

int Message(QWidget* parent, UINT id, UINT type) {
  return ui::MessageBox(parent, UiString(id), kMessageCaption, type);
}

// The buttons row of the sheet: the last item of its layout.
QBoxLayout* ButtonRow(QWidget* sheet) {
  // Null when the sheet has no layout or when its last item is not a box layout; both callers then
  // leave their button out.
  QLayout* layout = sheet->layout();
  if (layout == nullptr || layout->count() == 0) return nullptr;
  return qobject_cast<QBoxLayout*>(layout->itemAt(layout->count() - 1)->layout());
}

}  // namespace

// The pages receive the settings pointer even when it is null, while the version page takes a
// store, so the null test has to be made here.
CMainSheet::CMainSheet(const QString& caption, QWidget* parent, int firstPage, CSettings* settings)
    : CPropertySheet(caption, parent, firstPage),
      m_pSettings(settings),
      m_pageGeneral(settings),
      m_pageLines(settings),
      m_pageAdvanced(settings),
      m_pageAcd(settings),
      m_pageVersion(settings != nullptr ? settings->Store() : nullptr),
      m_pageNodeIds(std::make_unique<CNodeIdsPage>(settings)) {
  ui::SetWindowModule(this, UiModule());
  // Above every other window.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The sheet has help: a Help button after the others.
  if (QBoxLayout* buttons = ButtonRow(this)) {
    m_help = AddButton(ID_HELP, ui::Tr("Hilfe", "Help"));
    buttons->addWidget(m_help);
  }
}

CMainSheet::CMainSheet(UINT captionId, QWidget* parent, int firstPage, CSettings* settings)
    : CMainSheet(UiString(captionId), parent, firstPage, settings) {}

// Defined here because the header only forward-declares CNodeIdsPage, and unique_ptr needs the
// complete type to delete it.
CMainSheet::~CMainSheet() = default;

CSettings& CMainSheet::Settings() const {
  return m_pSettings != nullptr ? *m_pSettings : CSettings::Instance();
}

// The page set is fixed by the first call; a line index set later changes nothing. Index 0 is a
// real station, so -1 stands for the whole provider. With a line, only the line and version pages
// appear, and the General page gets no pointer to the sheet.
BOOL CMainSheet::AddPages() {
  if (m_bPagesAdded) return TRUE;
  m_bPagesAdded = true;
  if (m_nPresetLine != -1) {
    m_pageLines.SetPresetLine(m_nPresetLine);
    AddPage(&m_pageLines);
    AddPage(&m_pageVersion);
    return TRUE;
  }
  AddPage(&m_pageGeneral);
  AddPage(&m_pageAdvanced);
  AddPage(&m_pageAcd);
  AddPage(m_pageNodeIds.get());
  AddPage(&m_pageLines);
  AddPage(&m_pageVersion);
  m_pageGeneral.SetSheet(this);
  return TRUE;
}

// Asks for the PC's own address only when the store lacks one and the registry value is empty,
// loopback or all zeros; a usable stored value is taken over without a question. Cancelling the
// dialog ends the start without a message. The boxes use the sheet's parent because the sheet
// itself is not on display yet.
bool CMainSheet::StartChecks() {
  revi3de::CZevoReg* store = Settings().Store();
  if (store->m_bNoLocalAddress) {
    CString address;
    store->ReadRegString("IP_ADDRESS", address);
    if (address.empty() || address == "127.0.0.1" || address == "0.0.0.0") {
      CDlgEnterIP dialog(parentWidget());
      if (dialog.DoModal() != IDOK) return false;
      // The answer is this PC's address only; the PBX link address stays as it is.
      address = CGenFuncs::IpToString(dialog.m_dwIPAddress);
    }
    if (!address.empty()) {
      // The address must be set before the store loads again, and the new result replaces
      // m_bLoaded, which the last check below reads.
      store->SetIPAddress(address.c_str());
      store->m_bLoaded = store->Load();
    }
  }
  if (store->m_bRowNotSaved) {
    Message(parentWidget(), IDS_DB_NOT_WRITTEN, ui::MB_OK);
    return false;
  }
  if (!store->m_bLoaded) {
    Message(parentWidget(), IDS_DB_NOT_READ, ui::MB_OK);
    return false;
  }
  return true;
}

// The database is closed after a refused start too, as StartChecks may already have loaded the
// store.
INT_PTR CMainSheet::DoModal() {
  const INT_PTR result = StartChecks() ? CPropertySheet::DoModal() : 0;
  // The window is gone: so is the store's connection to the database.
  Settings().Store()->CloseDatabase();
  return result;
}

BOOL CMainSheet::OnInitDialog() {
  // The caption of every box of the class library that the sheet, its pages and dialogs show.
  UiModule().SetAppName(kMessageCaption);
  CProgressDialog progress(this);
  progress.Create();
  progress.SetPos(20);
  CPropertySheet::OnInitDialog();
  m_tabCtrl.Install(this);
  progress.SetPos(40);
  // OK, Cancel and Apply move left; Info takes Apply's place, before Help.
  if (QBoxLayout* buttons = ButtonRow(this); buttons != nullptr && m_info == nullptr) {
    // Info is inserted at Help's own index, which pushes Help one place on: with Help at 3, Info
    // becomes 3 and Help 4. Without Help it goes to the end. The null test on m_info keeps a
    // second run from adding another button.
    m_info = AddButton(IDC_INFO, "&Info");
    m_info->setFont(ApplyButton()->font());
    const int help = m_help != nullptr ? buttons->indexOf(m_help) : -1;
    buttons->insertWidget(help >= 0 ? help : buttons->count(), m_info);
  }
  for (int position : {60, 80, 100}) progress.SetPos(position);
  progress.close();
  return TRUE;
}

// The sheet closes only if ApplyAll succeeds and the valid flag, set to 1 beforehand, is still set
// afterwards. The flag is copied before it is reset for the next attempt. Answering No to the save
// question still closes the sheet, with the store unsaved.
void CMainSheet::OnOK() {
  CSheetResult& result = CSheetResult::Instance();
  result.valid = 1;
  const bool applied = ApplyAll();
  const bool valid = result.valid != 0;
  if (applied && valid && Settings().m_bModified) SaveSettings();
  result.valid = 1;
  if (applied && valid) EndDialog(IDOK);
}

// Unlike OnOK, this calls SaveSettings without looking at m_bModified, and the sheet stays open.
void CMainSheet::OnApplyNow() {
  CSheetResult& result = CSheetResult::Instance();
  result.valid = 1;
  const bool applied = ApplyAll();
  if (applied && result.valid) SaveSettings();
  result.valid = 1;
}

// The question appears only for modified settings; with the flag clear the store is saved straight
// away. A refusal returns before the wait cursor is set, so each setOverrideCursor keeps its
// matching restore.
void CMainSheet::SaveSettings() {
  CSettings& settings = Settings();
  if (settings.m_bModified &&
      Message(this, IDS_SAVE_QUESTION, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  if (!settings.Store()->Save(TRUE)) Message(this, IDS_WRITE_ERROR, ui::MB_OK);
  settings.m_bModified = FALSE;
  QGuiApplication::restoreOverrideCursor();
}

void CMainSheet::OnCommand(int id) {
  if (id == ui::ID_APPLY_NOW) {
    OnApplyNow();
  } else if (id == IDC_INFO) {
    OnInfo();
  } else if (id == ID_HELP) {
    OnHelp();
  } else {
    CPropertySheet::OnCommand(id);
  }
}

void CMainSheet::OnInfo() {
  CAboutDlg dialog(this);
  dialog.DoModal();
}

// Only the exact language value "D" selects the German folder; every other value gives English.
// Systems 3 and 5 use the multi-node help: system 5 with "GB" leads to EN/460MN and the context
// tapi460multinode. The topic is found by comparing page addresses, and the General page keeps the
// initial PAGE1.
ui::HelpPage CMainSheet::HelpOnDisplay() {
  revi3de::CZevoReg* store = Settings().Store();
  CString language = "GB";
  store->ReadRegString("SetupUserLng", language);
  const bool german = language == "D";
  const DWORD system = store->m_settings.System;
  const bool multi = system == 3 || system == 5;
  std::string folder = std::string("/Help/Vuzize TAPI/") + (german ? "DE" : "EN") +
                       (multi ? "/460MN/" : "/460SN/");
  const char* context =
      multi ? "?single=true&context=tapi460multinode" : "?single=true&context=tapi460singlenode";
  const ui::CPropertyPage* page = GetActivePage();
  const char* topic = "IDD_TSPUI_PAGE1";
  if (page == &m_pageAdvanced) topic = "IDD_TSPUI_PAGE3";
  if (page == &m_pageAcd) topic = "IDD_DAVI_UI_PAGE";
  if (page == m_pageNodeIds.get()) topic = "IDD_NODEIDS";
  if (page == &m_pageLines) topic = "IDD_TSPUI_PAGE2";
  if (page == &m_pageVersion) topic = "IDD_VERSIONINFO";
  // The help pages lie below the state root.
  return {platform::StateRoot() + folder + "index.htm", context + std::string("&topic=") + topic};
}

void CMainSheet::OnHelp() { ui::ShowHelp(this, HelpOnDisplay()); }

// The tab is looked up by page address because its index depends on the set AddPages chose: it is
// 3 for the whole provider, and for a single line the page is absent and the call does nothing.
void CMainSheet::EnableNodesTab(BOOL enable) {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (GetPage(i) == m_pageNodeIds.get()) m_tabCtrl.EnableTab(i, enable);
  }
}

}  // namespace revi3de_ui
