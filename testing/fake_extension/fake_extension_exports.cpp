// The fake's entry points as the exports of a module without a file.
#include <string>
#include <vector>

#include "testing/fake_extension/fake_extension.h"


#include "TSP/Revi_3de/tspi/extension_interface.h"

extern "C" {
int fn_pex_phoneOpenAndSelectExtVersion(DWORD, DWORD, PEX_COMPLETION, PEX_EVENT, PEX_SEND,
                                        PEX_DEVICE_MAPPING);
LONG fn_pex_phoneDevSpecific(DWORD, DWORD, LPVOID, DWORD);
int fn_pex_lineOpenAndSelectExtVersion(DWORD, DWORD, PEX_COMPLETION, PEX_EVENT, PEX_EVENT,
                                       PEX_SEND, PEX_DEVICE_MAPPING);
LONG fn_pex_lineDevSpecific(DWORD, DWORD, LPVOID, DWORD);
LONG fn_pex_lineDevSpecificFeature(DWORD, DWORD, DWORD, LPVOID, DWORD);
int fn_pex_CSTAfromDerur(DWORD, const CSTA3V6::CSTAMsg*);
int fn_pex_MonitorStart(DWORD, LPCSTR, const CSTA3V6::MonitorCrossRefID*);
int fn_pex_MonitorStop(DWORD, LPCSTR);
int fn_pex_MonitorClear(DWORD);
}

std::vector<platform::ModuleExport> FakeExtensionExports(const std::string& without) {
  const std::vector<platform::ModuleExport> all = {
      {"fn_pex_phoneOpenAndSelectExtVersion",
       reinterpret_cast<FARPROC>(&fn_pex_phoneOpenAndSelectExtVersion)},
      {"fn_pex_phoneDevSpecific", reinterpret_cast<FARPROC>(&fn_pex_phoneDevSpecific)},
      {"fn_pex_lineOpenAndSelectExtVersion",
       reinterpret_cast<FARPROC>(&fn_pex_lineOpenAndSelectExtVersion)},
      {"fn_pex_lineDevSpecific", reinterpret_cast<FARPROC>(&fn_pex_lineDevSpecific)},
      {"fn_pex_lineDevSpecificFeature", reinterpret_cast<FARPROC>(&fn_pex_lineDevSpecificFeature)},
      {"fn_pex_CSTAfromDerur", reinterpret_cast<FARPROC>(&fn_pex_CSTAfromDerur)},
      {"fn_pex_MonitorStart", reinterpret_cast<FARPROC>(&fn_pex_MonitorStart)},
      {"fn_pex_MonitorStop", reinterpret_cast<FARPROC>(&fn_pex_MonitorStop)},
      {"fn_pex_MonitorClear", reinterpret_cast<FARPROC>(&fn_pex_MonitorClear)},
  };
  std::vector<platform::ModuleExport> chosen;
  for (const platform::ModuleExport& e : all) {
    if (e.name != without) chosen.push_back(e);
  }
  return chosen;
}
