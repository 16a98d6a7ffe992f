#include "TSP/Revi_3de/store/config_block_check.h"

#include <cstring>

namespace revi3de {
namespace {

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

bool Fail(std::string* fault, std::string text) {
  if (fault != nullptr) *fault = std::move(text);
  return false;
}

}  // namespace

bool CheckConfigBlock(const ZEVO_CFG_t& block, std::string* fault) {
  if (block.dwNumStations > static_cast<DWORD>(kMaxStations)) {
    return Fail(fault, "station count " + std::to_string(block.dwNumStations) + " above " +
                           std::to_string(kMaxStations));
  }
  if (block.dwNumNodes > static_cast<DWORD>(kMaxNodes)) {
    return Fail(fault, "node count " + std::to_string(block.dwNumNodes) + " above " +
                           std::to_string(kMaxNodes));
  }
  const struct {
    const char* name;
    bool terminated;
  } settings[] = {
      {"szUSBSaddr", Terminated(block.szUSBSaddr)},
      {"szPassWord", Terminated(block.szPassWord)},
      {"szTrunkLow", Terminated(block.szTrunkLow)},
      {"szTrunkHigh", Terminated(block.szTrunkHigh)},
      {"szMOHRCALow", Terminated(block.szMOHRCALow)},
      {"szMOHRCAHigh", Terminated(block.szMOHRCAHigh)},
      {"szCapiDll", Terminated(block.szCapiDll)},
      {"szAMHOSTpassword", Terminated(block.szAMHOSTpassword)},
      {"szCSTAUser", Terminated(block.szCSTAUser)},
  };
  for (const auto& s : settings) {
    if (!s.terminated) return Fail(fault, std::string(s.name) + " not terminated");
  }
  for (DWORD i = 0; i < block.dwNumStations; ++i) {
    if (!Terminated(block.szStationID[i])) {
      return Fail(fault, "szStationID[" + std::to_string(i) + "] not terminated");
    }
    if (!Terminated(block.szStationName[i])) {
      return Fail(fault, "szStationName[" + std::to_string(i) + "] not terminated");
    }
  }
  for (DWORD n = 0; n < block.dwNumNodes; ++n) {
    const ZEVO_NODE_ID_t& node = block.node_id[n];
    if (!Terminated(node.szBoxName) || !Terminated(node.szCountryCode) ||
        !Terminated(node.szLocalAreaCode) || !Terminated(node.szPBXNumber) ||
        !Terminated(node.szCurrencyType)) {
      return Fail(fault, "a text of node " + std::to_string(n) + " not terminated");
    }
  }
  return true;
}

}  // namespace revi3de
