// The applet module "RodoUI.cpl": its start at load and its one export.
#include "RodoUI/rodo_app.h"

namespace {

struct ModuleLoad {
  ModuleLoad() { CRodoUIApp::Instance().InitInstance(); }
} g_moduleLoad;

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG CPlApplet(HWND hwndCPl, UINT uMsg,
                                                                 LPARAM lParam1, LPARAM lParam2) {
  return RodoCPlApplet(hwndCPl, uMsg, lParam1, lParam2);
}
