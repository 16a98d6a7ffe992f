#pragma once
// A Control Panel host: loads an applet module from the plug-in directory and sends it the
// Control Panel's messages as the Control Panel does. Test tooling for the applet and for
// tools/run applet.
#include <string>
#include <vector>

#include "platform/cpl.h"
#include "platform/win_types.h"

namespace zudazad::testing {

class CplHost {
 public:
  // Loads `module` (a name in the plug-in directory, or a built-in module) and finds CPlApplet.
  explicit CplHost(const std::string& module);
  ~CplHost();
  CplHost(const CplHost&) = delete;
  CplHost& operator=(const CplHost&) = delete;

  bool Loaded() const { return m_proc != nullptr; }
  const std::string& LoadError() const { return m_error; }

  LONG Send(UINT message, LPARAM lParam1 = 0, LPARAM lParam2 = 0);
  LONG Init() { return Send(CPL_INIT); }
  LONG GetCount() { return Send(CPL_GETCOUNT); }
  LONG Inquire(int applet, CPLINFO* info);
  // Opens applet `applet`, owned by the window `owner`; returns when it closes.
  LONG DblClk(int applet, HWND owner);
  LONG Stop(int applet);
  LONG Exit() { return Send(CPL_EXIT); }

  // Every message sent so far, by name ("CPL_INIT -> 1").
  const std::vector<std::string>& Log() const { return m_log; }
  static const char* MessageName(UINT message);

 private:
  HMODULE m_module = nullptr;
  APPLET_PROC m_proc = nullptr;
  HWND m_owner = nullptr;
  std::string m_error;
  std::vector<std::string> m_log;
};

// Puts a built module into the plug-in directory under `name`; the path it got.
std::string InstallApplet(const std::string& built_file, const std::string& name);

}  // namespace zudazad::testing
