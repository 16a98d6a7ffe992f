// The account database that the trust checks consult for a group that can write, replaced for
// a test, so that a group-writable file or folder is judged the same whoever runs the test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/detail/private_group.h"

namespace zudazad::testing {

class AccountsForTests {
 public:
  using Account = platform::detail::AccountEntry;

  // `accounts` is the passwd database; `members` lists the members of every group there is.
  AccountsForTests(std::vector<Account> accounts, std::vector<std::string> members) {
    platform::detail::SetAccountDatabase(
        {[accounts] { return accounts; },
         [members](gid_t) { return std::optional<std::vector<std::string>>(members); }});
  }
  ~AccountsForTests() { platform::detail::SetAccountDatabase({}); }
  AccountsForTests(const AccountsForTests&) = delete;
  AccountsForTests& operator=(const AccountsForTests&) = delete;

  // Every group has another account as a member: what its group can write is shared.
  static constexpr uid_t kOtherUid = 4343;
  static AccountsForTests SharedGroups() {
    return AccountsForTests({{"zz-other", kOtherUid, kOtherUid}}, {"zz-other"});
  }
};

}  // namespace zudazad::testing
