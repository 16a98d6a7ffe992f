/*
 * Answers the Control Panel's messages through one application object for the whole process and
 * opens the property sheet on a double click. InitInstance has to run before CPL_INIT arrives,
 * because its success flag decides whether the applet reports itself as usable. RunApplet then
 * fills in the first-run settings if needed and blocks until the sheet is closed. Each message is
 * traced before it is handled.
 */
#include "RodoUI/rodo_app.h"

#include <cinttypes>
#include <cstdio>

#include "RodoUI/rodo_sheet.h"
#include "RodoUI/rodo_strings.h"
#include "config/debug_trace.h"
#include "config/rodo_config.h"
#include "platform/ui/ui_app.h"
#include "platform/modules.h"
#include "platform/winsock.h"

namespace {

constexpr int kSystemAlone = 6;
constexpr int kSystemMulti = 5;
constexpr int kLinkTcpIp = 9;

void Trace(const char* text) { config::DebugTrace(text); }

}  // namespace

CRodoUIApp::CRodoUIApp() {
  // The help type of the class library's application object: HTML help, afxWinHelp is 0.
  Trace("CRodoUIApp::CPlApplet(): AFX_HELP_TYPE m_eHelpType=0x0\n");
}

CRodoUIApp& CRodoUIApp::Instance() {
  // The object is created at the first call, and C++ makes that initialisation thread-safe.
  static CRodoUIApp app;
  return app;
}

BOOL CRodoUIApp::InitInstance() {
  m_pszAppName = "Rodo";
  rodo_ui::RodoModule().SetAppName(m_pszAppName);
  WSADATA data{};
  HMODULE sockets = LoadLibraryA("wsock32.dll");
  auto startup = sockets != nullptr
                     ? reinterpret_cast<PFN_WSAStartup>(GetProcAddress(sockets, "WSAStartup"))
                     : nullptr;
  // A missing library, a missing export and a failed start all count as the same failure.
  if (startup == nullptr || startup(0x0202, &data) != 0) {
    // This can run before RunApplet has set up the application object, which the message box
    // needs.
    ui::EnsureApplication();
    ui::MessageBox(nullptr, rodo_ui::RodoString(rodo_ui::IDS_WINSOCK_FAILED), "Rodo",
                   ui::MB_OK | ui::MB_ICONERROR);
    return FALSE;
  }
  m_bInitialised = true;
  return TRUE;
}

CRodoConfig* CRodoUIApp::Config() {
  return m_pConfig != nullptr ? m_pConfig : CRodoConfig::GetInstance();
}

bool CRodoUIApp::RunApplet(HWND hwndCPl) {
  if (!ui::EnsureApplication()) {
    Trace("CRodoUIApp::RunApplet(): no display to show the applet on\n");
    return false;
  }
  CRodoConfig* config = Config();
  if (config->m_bOwnRowCreated) {
    // The first run on this PC: the edition chosen at set-up decides the system type.
    CString mode;
    config->ReadRegistryStringFromKey("Revi_3de", "Modus", mode);
    // Only the exact text "Alone" gives system 6; anything else, an empty text included, gives 5.
    config->iSystem = mode == "Alone" ? kSystemAlone : kSystemMulti;
    // This link type is also the one for which the sheet enables its Nodes tab.
    config->iLineUsage = kLinkTcpIp;
    config->Save(nullptr);
    // Clearing the flag keeps a second opening in the same process from overwriting the user's
    // settings with these presets.
    config->m_bOwnRowCreated = FALSE;
  }
  CRodoSheet sheet(config, rodo_ui::RodoString(rodo_ui::IDS_SHEET_CAPTION), WidgetOfHwnd(hwndCPl));
  sheet.DoModal();
  return true;
}

LONG CRodoUIApp::CPlApplet(HWND hwndCPl, UINT uMsg, LPARAM lParam1, LPARAM lParam2) {
  char line[200];
  std::snprintf(line, sizeof line,
                "CRodoUIApp::CPlApplet(): hwndCPl=0x%" PRIXPTR ", uMsg=0x%X, lParam1=0x%" PRIXPTR
                ", lParam2=0x%" PRIXPTR "\n",
                reinterpret_cast<uintptr_t>(hwndCPl), uMsg, static_cast<uintptr_t>(lParam1),
                static_cast<uintptr_t>(lParam2));
  Trace(line);
  switch (uMsg) {
    case CPL_INIT:
      Trace("CRodoUIApp::CPlApplet(): CPL_INIT \n");
      // A module whose start failed tells the Control Panel so, which then unloads it.
      return m_bInitialised ? 1 : 0;
    case CPL_GETCOUNT:
      Trace("CRodoUIApp::CPlApplet(): CPL_GETCOUNT \n");
      // With a single applet, the index that comes with later messages need not be looked at.
      return 1;
    case CPL_INQUIRE: {
      Trace("CRodoUIApp::CPlApplet(): CPL_INQUIRE \n");
      if (auto* info = reinterpret_cast<CPLINFO*>(lParam2)) {
        // These are resource ids, not handles or texts; the Control Panel loads the icon and
        // strings itself.
        info->idIcon = static_cast<int>(rodo_ui::IDI_APPLET);
        info->idName = static_cast<int>(rodo_ui::IDS_APPLET_NAME);
        info->idInfo = static_cast<int>(rodo_ui::IDS_APPLET_INFO);
      }
      return 0;
    }
    case CPL_DBLCLK:
    case CPL_STARTWPARMS:
      Trace("CRodoUIApp::CPlApplet(): CPL_DBLCLK / CPL_STARTWPARMS \n");
      // Nonzero tells the Control Panel that the applet could not be opened.
      return RunApplet(hwndCPl) ? 0 : 1;
    case CPL_STOP:
      Trace("CRodoUIApp::CPlApplet(): CPL_STOP \n");
      return 0;
    case CPL_EXIT:
      Trace("CRodoUIApp::CPlApplet(): CPL_EXIT \n");
      return 0;
    case CPL_NEWINQUIRE:
      Trace("CRodoUIApp::CPlApplet(): CPL_NEWINQUIRE \n");
      // Nonzero means not handled, so the ids given for CPL_INQUIRE are what counts.
      return 1;
    default:
      Trace("CRodoUIApp::CPlApplet(): default \n");
      return 1;
  }
}

extern "C" LONG RodoCPlApplet(HWND hwndCPl, UINT uMsg, LPARAM lParam1, LPARAM lParam2) {
  return CRodoUIApp::Instance().CPlApplet(hwndCPl, uMsg, lParam1, lParam2);
}
