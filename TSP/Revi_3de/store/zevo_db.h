#pragma once
// What the database side of the configuration store needs from its surroundings, with seams for
// tests: the host's addresses, and the limits of the wait for the service that fills the
// database.
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace revi3de {

// The service that fills the configuration database, and the INI item it keeps at "0" meanwhile.
inline constexpr const char* kDatabaseOwnerService = "ZeziriDezeroz";
inline constexpr DWORD kDatabaseOwnerPollMs = 3000;
inline constexpr DWORD kDatabaseOwnerWaitMs = 900000;

// The Phase 2 login password of the database form has this many characters at most.
inline constexpr std::size_t kDatabasePasswordLength = 6;

// The host's name and its IPv4 addresses (host order, in the resolver's order).
struct HostAddresses {
  bool has_name = false;       // false: the host name could not be read
  bool resolved = false;       // false: the name could not be resolved
  std::vector<DWORD> addresses;
};

// The host's addresses as the resolver gives them.
HostAddresses QueryHostAddresses();

// Replaces QueryHostAddresses for tests (an empty function: the resolver again).
void SetHostAddressesForTesting(std::function<HostAddresses()> source);

}  // namespace revi3de
