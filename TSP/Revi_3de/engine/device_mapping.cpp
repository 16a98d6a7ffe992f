/*
 * Finds the switch index a number belongs to, or -1. The device look-up scans the configured
 * station numbers, while the others ask a NumberDirectory for the number's virtual node ID and let
 * SwitchOfVNode turn that into the index of a node record. The directory in use is one shared
 * pointer, set by SetNumberDirectory and read anew at each look-up.
 */
#include "TSP/Revi_3de/engine/device_mapping.h"

#include <cstring>

#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"

namespace revi3de {
namespace {

class StoreDirectory : public NumberDirectory {
 public:
  int FindExtension(LPCSTR number) override { return g_configClient.FindExtension(number); }
  int FindACDGroup(LPCSTR number) override { return g_configClient.FindACDGroup(number); }
  int FindGroup(LPCSTR number) override { return g_configClient.FindGroup(number); }
  int FindTrunk(LPCSTR number, int nTransportSelect, BOOL bTransportSelected) override {
    return g_configClient.FindTrunk(number, nTransportSelect, bTransportSelected);
  }
};

NumberDirectory* g_directory = nullptr;

NumberDirectory& Directory() {
  // Built at the first look-up and kept for good; it holds no data of its own and passes each
  // question on to g_configClient.
  static StoreDirectory store;
  return g_directory != nullptr ? *g_directory : store;
}

// The store is asked only on the multi-node Systems, and only for a number.
bool Askable(LPCSTR number) {
  return (dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5) && number != nullptr &&
         number[0] != '\0';
}

// The switch of a virtual node: the first node record below the node count that names it.
int SwitchOfVNode(int nVNodeID) {
  // -1 is the directory's answer for an unknown number. It must not reach the comparison below,
  // where a node record that itself holds -1 would match.
  if (nVNodeID == -1) return -1;
  const DWORD nodes = dadi32Config.dwNumNodes < static_cast<DWORD>(kMaxNodes)
                          ? dadi32Config.dwNumNodes
                          : static_cast<DWORD>(kMaxNodes);
  for (DWORD k = 0; k < nodes; ++k) {
    // With node IDs 10, 20, 20 the ID 20 gives index 1: the lowest record wins.
    if (dadi32Config.node_id[k].nVNodeID == nVNodeID) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

void SetNumberDirectory(NumberDirectory* directory) { g_directory = directory; }

int fn_pex_GetDerurIDForDevice(LPCSTR szDevice) {
  // A number that does not fit the station field (13 with its zero) is no station's.
  constexpr std::size_t kField = sizeof dadi32Config.szStationID[0];
  if (szDevice == nullptr || strnlen(szDevice, kField) == kField) return -1;
  const DWORD stations =
      dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
  for (DWORD j = 0; j < stations; ++j) {
    if (std::strncmp(dadi32Config.szStationID[j], szDevice, kField) == 0) {
      return static_cast<int>(provider.adwSwitchID[j]);
    }
  }
  return -1;
}

int fn_pex_GetDerurIDForStation(LPCSTR szStation) {
  return Askable(szStation) ? SwitchOfVNode(Directory().FindExtension(szStation)) : -1;
}

int fn_pex_GetDerurIDForACDGrp(LPCSTR szACDGrp) {
  return Askable(szACDGrp) ? SwitchOfVNode(Directory().FindACDGroup(szACDGrp)) : -1;
}

int fn_pex_GetDerurIDForTrunk(LPCSTR szTrunk, BYTE bTransportSelected, int nTransportSelect) {
  if (!Askable(szTrunk)) return -1;
  return SwitchOfVNode(
      Directory().FindTrunk(szTrunk, nTransportSelect, bTransportSelected != 0 ? TRUE : FALSE));
}

int fn_pex_GetDerurIDForGroup(LPCSTR szGroup) {
  return Askable(szGroup) ? SwitchOfVNode(Directory().FindGroup(szGroup)) : -1;
}

int fn_pex_GetDerurIDForCallNumber(LPCSTR szNumber) {
  // Each later kind is asked only when the one before gave -1. That is also the result when the
  // directory knows the number but no node record has its virtual node, so the search then goes on
  // as well.
  int s = fn_pex_GetDerurIDForStation(szNumber);
  if (s == -1) s = fn_pex_GetDerurIDForACDGrp(szNumber);
  if (s == -1) s = fn_pex_GetDerurIDForTrunk(szNumber, 0, 0);
  if (s == -1) s = fn_pex_GetDerurIDForGroup(szNumber);
  return s;
}

}  // namespace revi3de
