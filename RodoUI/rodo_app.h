#pragma once
// The applet's application object and its Control Panel entry point.
#include "platform/cpl.h"
#include "platform/win_types.h"

class CRodoConfig;
class QWidget;

class CRodoUIApp {
 public:
  CRodoUIApp();

  // At module load: the application name and the sockets. False when the module cannot work.
  BOOL InitInstance();
  // The first-run presets, then the sheet, modal to the Control Panel's window; returns when
  // the sheet closes. False, with nothing done, when the process has no display to show it on.
  bool RunApplet(HWND hwndCPl);
  // The Control Panel's messages.
  LONG CPlApplet(HWND hwndCPl, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

  // The configuration the sheet edits: the process's unless a test gives its own.
  void SetConfig(CRodoConfig* config) { m_pConfig = config; }
  CRodoConfig* Config();
  const char* AppName() const { return m_pszAppName; }
  bool Initialised() const { return m_bInitialised; }

  static CRodoUIApp& Instance();

 private:
  CRodoConfig* m_pConfig = nullptr;
  const char* m_pszAppName = nullptr;
  bool m_bInitialised = false;
};

// The window a Control Panel passes as hwndCPl: its QWidget.
inline QWidget* WidgetOfHwnd(HWND hwnd) { return reinterpret_cast<QWidget*>(hwnd); }
inline HWND HwndOfWidget(QWidget* widget) { return reinterpret_cast<HWND>(widget); }

// The module's one export, as the Control Panel calls it.
extern "C" LONG RodoCPlApplet(HWND hwndCPl, UINT uMsg, LPARAM lParam1, LPARAM lParam2);
