// A group that is not this user's own for what a test gives to it, and the account database
// that the trust checks consult for that group replaced for a test.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/detail/private_group.h"

namespace zudazad::testing {

// The group "nogroup": the primary group of the account nobody, never this user's private group.
inline constexpr gid_t kOtherGroup = 65534;

// Gives `path` to kOtherGroup, so that what its group can write is writable by others; false
// where this user may not (that needs root, or a membership of that group).
inline bool GiveToOtherGroup(const std::string& path) {
  return chown(path.c_str(), static_cast<uid_t>(-1), kOtherGroup) == 0;
}

// While it lives, kOtherGroup has these members, and the passwd database (as far as that group
// is concerned) these accounts.
class AccountsForTests {
 public:
  using Account = platform::detail::AccountEntry;

  AccountsForTests(std::vector<Account> accounts, std::vector<std::string> members) {
    platform::detail::SetAccountDatabase(
        {[](gid_t gid) { return gid == kOtherGroup; }, [accounts] { return accounts; },
         [members](gid_t) { return std::optional<std::vector<std::string>>(members); }});
  }
  ~AccountsForTests() { platform::detail::SetAccountDatabase({}); }
  AccountsForTests(const AccountsForTests&) = delete;
  AccountsForTests& operator=(const AccountsForTests&) = delete;
};

}  // namespace zudazad::testing
