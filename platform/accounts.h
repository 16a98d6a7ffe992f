#pragma once
// The account that runs the process, and the security identifier of an account, as the event-log
// writers attach it to their events. A user's identifier is S-1-22-1-<uid>, the usual mapping of
// Unix users to Windows identifiers; its domain is the host name.
#include <string>

#include "platform/win_types.h"

enum SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};
using PSID_NAME_USE = SID_NAME_USE*;

// `size` is in characters: the buffer's room on the way in; on success the length with the
// terminating zero, on ERROR_INSUFFICIENT_BUFFER the room needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
// Only the local machine (a null system name) is known.
BOOL LookupAccountNameA(LPCSTR system_name, LPCSTR account_name, PSID sid, LPDWORD sid_size,
                        LPSTR domain, LPDWORD domain_size, PSID_NAME_USE use);

inline constexpr auto& GetUserName = GetUserNameA;
inline constexpr auto& LookupAccountName = LookupAccountNameA;

namespace platform {

// The account name of an identifier made by LookupAccountNameA, else its "S-1-..." form; "N/A"
// for none.
std::string AccountOfSid(PSID sid);

}  // namespace platform
