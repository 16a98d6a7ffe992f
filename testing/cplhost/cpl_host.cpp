/*
 * Loads an applet module, passes messages to its entry point and keeps a record of the replies.
 * The constructor does the loading and lookup, and the wrappers all go through Send, which logs
 * each delivered message with its result. The order of messages is left to the caller, and the
 * destructor only unloads the module without sending CPL_EXIT.
 */
#include "testing/cplhost/cpl_host.h"


#include "platform/modules.h"
#include "platform/state_root.h"
#include "testing/support/plugin_install.h"

namespace zudazad::testing {

CplHost::CplHost(const std::string& module) {
  m_module = LoadLibraryA(module.c_str());
  if (m_module == nullptr) {
    m_error = "cannot load " + module + " (error " + std::to_string(GetLastError()) + ")";
    if (const std::string why = platform::LastLoadProblem(); !why.empty()) {
      m_error += ": " + why;
    }
    return;
  }
  // A module that lacks the export stays loaded until the destructor, yet Loaded() is false
  // because it tests m_proc, not m_module.
  m_proc = reinterpret_cast<APPLET_PROC>(GetProcAddress(m_module, "CPlApplet"));
  if (m_proc == nullptr) m_error = module + " has no CPlApplet";
}

CplHost::~CplHost() {
  if (m_module != nullptr) FreeLibrary(m_module);
}

const char* CplHost::MessageName(UINT message) {
  switch (message) {
    case CPL_INIT: return "CPL_INIT";
    case CPL_GETCOUNT: return "CPL_GETCOUNT";
    case CPL_INQUIRE: return "CPL_INQUIRE";
    case CPL_SELECT: return "CPL_SELECT";
    case CPL_DBLCLK: return "CPL_DBLCLK";
    case CPL_STOP: return "CPL_STOP";
    case CPL_EXIT: return "CPL_EXIT";
    case CPL_NEWINQUIRE: return "CPL_NEWINQUIRE";
    case CPL_STARTWPARMS: return "CPL_STARTWPARMS";
    default: return "CPL_?";
  }
}

LONG CplHost::Send(UINT message, LPARAM lParam1, LPARAM lParam2) {
  // Without an entry point nothing is delivered or logged, and the 0 returned looks like an
  // applet's own 0.
  if (m_proc == nullptr) return 0;
  const LONG result = m_proc(m_owner, message, lParam1, lParam2);
  m_log.push_back(std::string(MessageName(message)) + " -> " + std::to_string(result));
  return result;
}

LONG CplHost::Inquire(int applet, CPLINFO* info) {
  return Send(CPL_INQUIRE, applet, reinterpret_cast<LPARAM>(info));
}

LONG CplHost::DblClk(int applet, HWND owner) {
  // The owner is kept, so the later CPL_STOP and CPL_EXIT carry this window too.
  m_owner = owner;
  const LONG result = Send(CPL_DBLCLK, applet, 0);
  return result;
}

LONG CplHost::Stop(int applet) { return Send(CPL_STOP, applet, 0); }

std::string InstallApplet(const std::string& built_file, const std::string& name) {
  return InstallIntoPluginDirectory(built_file, name);
}

}  // namespace zudazad::testing
