#pragma once
// A number directory for tests: each table names the switch that owns a number of its kind,
// and the directory answers with the virtual node ID of that switch's node record, so that the
// look-ups map the number back to the switch. NameNodes gives the node records distinct IDs.
#include <functional>
#include <map>
#include <string>

#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"

namespace revi3de {

class FakeNumberDirectory : public NumberDirectory {
 public:
  std::map<std::string, int> extensions, acdGroups, groups, trunks;
  // When set, consulted for numbers that the tables do not hold.
  std::function<int(const char*)> anyExtension;
  std::function<int(const char*, int nTransportSelect, BOOL bTransportSelected)> anyTrunk;

  FakeNumberDirectory() { SetNumberDirectory(this); }
  ~FakeNumberDirectory() override { SetNumberDirectory(nullptr); }
  FakeNumberDirectory(const FakeNumberDirectory&) = delete;
  FakeNumberDirectory& operator=(const FakeNumberDirectory&) = delete;

  static constexpr int kVNodeBase = 700;
  static void NameNodes() {
    for (int k = 0; k < kMaxNodes; ++k) dadi32Config.node_id[k].nVNodeID = kVNodeBase + k;
  }

  int FindExtension(LPCSTR number) override {
    auto it = extensions.find(number);
    if (it != extensions.end()) return VNode(it->second);
    return anyExtension ? VNode(anyExtension(number)) : -1;
  }
  int FindACDGroup(LPCSTR number) override { return Find(acdGroups, number); }
  int FindGroup(LPCSTR number) override { return Find(groups, number); }
  int FindTrunk(LPCSTR number, int nTransportSelect, BOOL bTransportSelected) override {
    auto it = trunks.find(number);
    if (it != trunks.end()) return VNode(it->second);
    return anyTrunk ? VNode(anyTrunk(number, nTransportSelect, bTransportSelected)) : -1;
  }

 private:
  static int VNode(int s) {
    return s >= 0 && s < kMaxNodes ? dadi32Config.node_id[s].nVNodeID : -1;
  }
  static int Find(const std::map<std::string, int>& table, LPCSTR number) {
    auto it = table.find(number);
    return it != table.end() ? VNode(it->second) : -1;
  }
};

}  // namespace revi3de
