#pragma once
// A service manager for tests: services are added by name with a state and start type, and
// every start is recorded. A start moves the service to the state given by `state_after_start`
// (running unless the test says otherwise). Installed with platform::ScopedServiceManager.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/service_manager.h"

namespace zudazad::testing {

class FakeServiceManager : public platform::ServiceManager {
 public:
  struct Service {
    DWORD state = SERVICE_STOPPED;
    DWORD start_type = SERVICE_AUTO_START;
    DWORD start_error = ERROR_SUCCESS;  // what Start answers
    DWORD state_after_start = SERVICE_RUNNING;
    DWORD stop_error = ERROR_SUCCESS;  // what Stop answers
    DWORD state_after_stop = SERVICE_STOPPED;
    std::vector<std::string> dependents{};  // the services that need this one
  };
  // Every start and stop in the order asked, as "start NAME" / "stop NAME", with the time of
  // the clock in use (platform::NowMs) when it was asked.
  struct Call {
    std::string what;
    std::uint64_t at_ms;
  };

  void Add(const std::string& name, Service service) {
    std::lock_guard lock(mutex_);
    services_[name] = service;
  }
  void Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    services_.erase(name);
  }
  void SetState(const std::string& name, DWORD state) {
    std::lock_guard lock(mutex_);
    services_[name].state = state;
  }
  // Makes the manager unreachable (Connect and every query fail).
  void SetReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
  }
  std::vector<std::string> starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
  }

  DWORD Connect() override {
    std::lock_guard lock(mutex_);
    return reachable_ ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
  }
  DWORD Query(const std::string& name, platform::ServiceInfo* info) override {
    std::lock_guard lock(mutex_);
    ++queries_;
    if (!reachable_) return RPC_S_SERVER_UNAVAILABLE;
    auto it = services_.find(name);
    if (it == services_.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    info->current_state = it->second.state;
    info->start_type = it->second.start_type;
    info->display_name = name;
    return ERROR_SUCCESS;
  }
  DWORD Start(const std::string& name) override {
    std::lock_guard lock(mutex_);
    starts_.push_back(name);
    calls_.push_back({"start " + name, platform::NowMs()});
    auto it = services_.find(name);
    if (it == services_.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    if (it->second.start_error != ERROR_SUCCESS) return it->second.start_error;
    it->second.state = it->second.state_after_start;
    return ERROR_SUCCESS;
  }
  DWORD Stop(const std::string& name) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({"stop " + name, platform::NowMs()});
    auto it = services_.find(name);
    if (it == services_.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    if (it->second.stop_error != ERROR_SUCCESS) return it->second.stop_error;
    it->second.state = it->second.state_after_stop;
    return ERROR_SUCCESS;
  }
  DWORD Dependents(const std::string& name, std::vector<std::string>* names) override {
    std::lock_guard lock(mutex_);
    if (!reachable_) return RPC_S_SERVER_UNAVAILABLE;
    auto it = services_.find(name);
    if (it == services_.end()) return ERROR_SERVICE_DOES_NOT_EXIST;
    *names = it->second.dependents;
    return ERROR_SUCCESS;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Service> services_;
  std::vector<std::string> starts_;
  std::vector<Call> calls_;
  int queries_ = 0;
  bool reachable_ = true;
};

}  // namespace zudazad::testing
