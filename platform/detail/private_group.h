#pragma once
// Internal to the platform layer: when a file or folder that its group can write still counts
// as its owner's alone. That is so when the group is the owner's private group: the owner is
// its only account, no other one is a member of it or has it as its primary group (as many
// distributions give each user, with umask 002).
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace platform::detail {

struct AccountEntry {
  std::string name;
  uid_t uid;
  gid_t gid;  // the primary group
};

// Where the rule looks accounts up for the groups it covers: every account of the passwd
// database, and the members (names) that the group database lists for a group, nullopt for a
// group that is not there.
struct AccountDatabase {
  std::function<bool(gid_t)> covers;
  std::function<std::vector<AccountEntry>()> accounts;
  std::function<std::optional<std::vector<std::string>>(gid_t)> group_members;
};

// Replaces the system's databases for the groups it covers, for tests; an empty one (no
// functions) restores them.
void SetAccountDatabase(AccountDatabase database);

// Whether `gid` is the private group of the account `owner`: the owner is a member of it (as
// its primary group or listed) and no other account is.
bool IsPrivateGroup(gid_t gid, uid_t owner);

// Whether anyone but the owner can write what `st` describes: others can, or its group can and
// that group is not the owner's private group.
bool OthersCanWrite(const struct stat& st);

}  // namespace platform::detail
