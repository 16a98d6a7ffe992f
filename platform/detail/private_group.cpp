#include "platform/detail/private_group.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform::detail {
namespace {

std::mutex& DatabaseMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

AccountDatabase& Replaced() {
  static auto* database = new AccountDatabase;
  return *database;
}

// The passwd database's enumeration keeps one position per process: it is walked under the lock.
std::vector<AccountEntry> SystemAccounts() {
  std::vector<AccountEntry> all;
  std::vector<char> buffer(16384);
  setpwent();
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) break;
    all.push_back({found->pw_name, found->pw_uid, found->pw_gid});
  }
  endpwent();
  return all;
}

std::optional<std::vector<std::string>> SystemGroupMembers(gid_t gid) {
  std::vector<char> buffer(16384);
  for (;;) {
    struct group entry {};
    struct group* found = nullptr;
    const int error = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return std::nullopt;
    std::vector<std::string> members;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
      members.emplace_back(*member);
    }
    return members;
  }
}

}  // namespace

void SetAccountDatabase(AccountDatabase database) {
  std::lock_guard lock(DatabaseMutex());
  Replaced() = std::move(database);
}

bool IsPrivateGroup(gid_t gid, uid_t owner) {
  std::lock_guard lock(DatabaseMutex());
  const AccountDatabase& replaced = Replaced();
  const bool covered = replaced.covers && replaced.covers(gid);
  const std::optional<std::vector<std::string>> members =
      covered ? replaced.group_members(gid) : SystemGroupMembers(gid);
  if (!members) return false;
  const std::vector<AccountEntry> accounts = covered ? replaced.accounts() : SystemAccounts();
  bool owner_is_member = false;
  for (const AccountEntry& account : accounts) {
    if (account.gid != gid) continue;
    if (account.uid != owner) return false;
    owner_is_member = true;
  }
  for (const std::string& name : *members) {
    bool owners_name = false;
    for (const AccountEntry& account : accounts) {
      if (account.name == name) {
        owners_name = account.uid == owner;
        break;
      }
    }
    // A member that is another account, or that names no account at all, is not the owner.
    if (!owners_name) return false;
    owner_is_member = true;
  }
  // A group of no member at all (as a program's set-group-ID group) is nobody's private group.
  return owner_is_member;
}

bool OthersCanWrite(const struct stat& st) {
  if ((st.st_mode & S_IWOTH) != 0) return true;
  if ((st.st_mode & S_IWGRP) == 0) return false;
  return !IsPrivateGroup(st.st_gid, st.st_uid);
}

}  // namespace platform::detail
