#pragma once
// The provider's startup services in the test process: every step succeeds, no module is loaded
// and no event is waited for; the lookup form answers the group members from a table of the test.
#include <map>
#include <string>

#include "TSP/Revi_3de/tspi/tspi_startup.h"

namespace revi3de::testing {

class StubStartupServices : public StartupServices {
 public:
  bool GetConfigInstance() override { return true; }
  bool InitConfigStructure() override { return true; }
  bool AttachNotifyClient() override { return true; }
  void RemoveConfigInstance() override {}
  bool IsOneLineMode() override { return false; }
  bool ZaraBoxLoad() override { return false; }
  BOOL ZuvovoLoad() override { return FALSE; }
  void ZuvovoUnLoad() override {}
  bool CreateSwitchConnectedEvent(DWORD) override { return true; }
  void ResetSwitchConnectedEvent(DWORD) override {}
  void CloseSwitchConnectedEvent(DWORD) override {}
  void PumpMessagesFor(DWORD) override {}
};

// The virtual members of the configuration's groups (which switch serves a number, and which
// numbers are groups, the number directory of the test says).
class LookupServices : public StubStartupServices {
 public:
  std::map<std::string, std::string> members;

  std::string FindVirtualGroupMember(const char* number) override {
    auto it = members.find(number);
    return it != members.end() ? it->second : std::string();
  }
};

}  // namespace revi3de::testing
