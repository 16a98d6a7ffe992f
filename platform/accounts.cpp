#include "platform/accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

constexpr BYTE kUnixUserAuthority = 22;
constexpr DWORD kSidSize = 16;  // revision, count, authority (6), two sub-authorities

// Account names and numbers do not change while the system runs; the user database is asked
// once per account (each look-up may read files or ask a name service).
struct AccountCache {
  std::mutex mutex;
  std::unordered_map<uid_t, std::string> names;
  std::unordered_map<std::string, uid_t> uids;
};

AccountCache& Cache() {
  static auto* cache = new AccountCache;
  return *cache;
}

std::string UserName(uid_t uid) {
  AccountCache& cache = Cache();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.names.find(uid); it != cache.names.end()) return it->second;
  }
  passwd pw{};
  passwd* result = nullptr;
  std::vector<char> buffer(4096);
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
    return std::to_string(uid);
  }
  std::string name = pw.pw_name;
  std::lock_guard lock(cache.mutex);
  cache.names.emplace(uid, name);
  return name;
}

bool UidOfName(const char* name, uid_t* uid) {
  AccountCache& cache = Cache();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.uids.find(name); it != cache.uids.end()) {
      *uid = it->second;
      return true;
    }
  }
  passwd pw{};
  passwd* result = nullptr;
  std::vector<char> buffer(4096);
  if (getpwnam_r(name, &pw, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
    return false;
  }
  *uid = pw.pw_uid;
  std::lock_guard lock(cache.mutex);
  cache.uids.emplace(name, pw.pw_uid);
  return true;
}

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "localhost";
  return host;
}

}  // namespace

std::string AccountOfSid(PSID sid) {
  if (sid == nullptr) return "N/A";
  const auto* b = static_cast<const BYTE*>(sid);
  const int count = b[1];
  std::uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | b[i];
  std::vector<DWORD> subs(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) std::memcpy(&subs[i], b + 8 + 4 * i, 4);
  if (b[0] == 1 && authority == kUnixUserAuthority && count == 2 && subs[0] == 1) {
    return UserName(static_cast<uid_t>(subs[1]));
  }
  std::string text = "S-" + std::to_string(b[0]) + "-" + std::to_string(authority);
  for (DWORD sub : subs) text += "-" + std::to_string(sub);
  return text;
}

}  // namespace platform

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string name = platform::UserName(geteuid());
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

BOOL LookupAccountNameA(LPCSTR system_name, LPCSTR account_name, PSID sid, LPDWORD sid_size,
                        LPSTR domain, LPDWORD domain_size, PSID_NAME_USE use) {
  if (account_name == nullptr || sid_size == nullptr || domain_size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uid_t uid = 0;
  if ((system_name != nullptr && *system_name != '\0') ||
      !platform::UidOfName(account_name, &uid)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const std::string host = platform::HostName();
  const auto domain_needed = static_cast<DWORD>(host.size() + 1);
  if (sid == nullptr || *sid_size < platform::kSidSize || domain == nullptr ||
      *domain_size < domain_needed) {
    *sid_size = platform::kSidSize;
    *domain_size = domain_needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* b = static_cast<BYTE*>(sid);
  std::memset(b, 0, platform::kSidSize);
  b[0] = 1;
  b[1] = 2;
  b[7] = platform::kUnixUserAuthority;
  const DWORD subs[2] = {1, static_cast<DWORD>(uid)};
  std::memcpy(b + 8, subs, sizeof subs);
  *sid_size = platform::kSidSize;
  std::memcpy(domain, host.c_str(), domain_needed);
  *domain_size = domain_needed - 1;
  if (use != nullptr) *use = SidTypeUser;
  return TRUE;
}
