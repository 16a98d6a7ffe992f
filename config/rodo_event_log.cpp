#include "config/rodo_event_log.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/accounts.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace rodo_log {
namespace {

// The message table of the service's executable; every text ends with a line end.
constexpr platform::MessageTableEntry kMessages[] = {
    {kCategoryService, "Service\r\n"},
    {kCategoryActivity, "Activity\r\n"},
    {kCategoryPerformance, "Performance\r\n"},
    {kCategoryNeedAttention, "NeedAttention\r\n"},
    {kCategoryLink, "Link\r\n"},
    {kCategoryConfiguration, "Configuration\r\n"},
    {MSG_RODO_STARTED, "%1\r\n"},
    {MSG_RODO_STOPPED, "Rodo has been stopped: %1\r\n"},
    {MSG_LISTEN_PORT_OK, "%1: Create Listen-Port OK\r\n"},
    {MSG_ALL_CLIENTS_DISCONNECTED, " %1 All clients disconnected\r\n"},
    {MSG_FILE_VERSION, "File-Version: %1\r\n"},
    {MSG_CSTA_LINK_STARTING, "%1 Started to establish CSTA-Link\r\n"},
    {MSG_CSTA_LINK_ESTABLISHED, "CSTA-Link established: %1\r\n"},
    {MSG_MESSAGE_QUEUE_50, "MessageQueue50: %1\r\n"},
    {MSG_MESSAGE_QUEUE_100, "MessageQueue100: %1\r\n"},
    {MSG_HEARTBEAT_TIMEOUT, "Heartbeat timeout: %1\r\n"},
    {MSG_NEEDS_RESTART, "Rodo needs restart: %1\r\n"},
    {MSG_MESSAGE_LOST, "MESSAGELOST: %1\r\n"},
    {MSG_CSTA_LINK_INTERRUPTED, "CSTA-Link interrupted %1\r\n"},
    {MSG_CONFIGURATION_DATA, "Configuration-Data: %1\r\n"},
    {MSG_CSTA_LINK_ESTABLISH, "CSTA Link Establish: %1\r\n"},
    {MSG_SOCKET_CONNECTION_FAILED, "%1 Create socket-connection failed\r\n"},
    {MSG_CREATE_LISTEN_PORT_FAILED, "Create listenport failed %1\r\n"},
    {MSG_LISTEN_FAILED, "Listing on listenport failed %1\r\n"},
    {MSG_CANNOT_SEND_TO_CLIENT, "Cannot send to Client %1\r\n"},
    {MSG_FAILURE, "Failure: %1\r\n"},
    {MSG_CSTA_ERROR, "CSTA-Error: %1\r\n"},
};

void EnsureMessageTable() {
  static std::once_flag once;
  std::call_once(once, [] { platform::RegisterMessageTable(kSource, kMessages); });
}

std::string SourceKey(LPCSTR source) {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") +
         (source != nullptr ? source : "");
}

bool SetValue(HKEY key, LPCSTR name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// The identifier of the account that runs the process; empty when the name does not fit the
// 11-character buffer or the lookup fails.
std::vector<BYTE> ProcessUserSid() {
  char user[11] = {};
  DWORD userSize = sizeof user;
  if (!GetUserNameA(user, &userSize)) return {};
  DWORD sidSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use = SidTypeUnknown;
  LookupAccountNameA(nullptr, user, nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return {};
  std::vector<BYTE> sid(sidSize);
  std::string domain(domainSize + 1, '\0');
  if (!LookupAccountNameA(nullptr, user, sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    return {};
  }
  return sid;
}

}  // namespace

BOOL RegisterEventSource(LPCSTR lpszSource, LPCSTR lpszMessageFile, DWORD dwTypesSupported) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SourceKey(lpszSource).c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  const std::string file = lpszMessageFile != nullptr ? lpszMessageFile : "";
  const DWORD fileSize = static_cast<DWORD>(file.size() + 1);
  const DWORD categories = 6;
  const bool ok =
      SetValue(key, "EventMessageFile", REG_EXPAND_SZ, file.c_str(), fileSize) &&
      SetValue(key, "CategoryCount", REG_DWORD, &categories, sizeof categories) &&
      SetValue(key, "CategoryMessageFile", REG_EXPAND_SZ, file.c_str(), fileSize) &&
      SetValue(key, "TypesSupported", REG_DWORD, &dwTypesSupported, sizeof dwTypesSupported);
  RegCloseKey(key);
  return ok ? TRUE : FALSE;
}

BOOL UnregisterEventSource(LPCSTR lpszSource) {
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, SourceKey(lpszSource).c_str()) == ERROR_SUCCESS;
}

BOOL ReportEventWithUser(LPCSTR lpszServer, LPCSTR lpszSource, WORD wType, WORD wCategory,
                         DWORD dwEventId, WORD wNumStrings, LPCSTR* lpszStrings) {
  EnsureMessageTable();
  HANDLE log = RegisterEventSourceA(lpszServer, lpszSource);
  if (log == nullptr) return FALSE;
  std::vector<BYTE> sid = ProcessUserSid();
  const BOOL ok = ReportEventA(log, wType, wCategory, dwEventId, sid.empty() ? nullptr : sid.data(),
                               wNumStrings, 0, lpszStrings, nullptr);
  DeregisterEventSource(log);
  return ok ? TRUE : FALSE;
}

BOOL LogEvent(WORD wType, WORD wCategory, DWORD dwEventId, LPCSTR lpszText) {
  LPCSTR strings[1] = {lpszText != nullptr ? lpszText : ""};
  return ReportEventWithUser(nullptr, kSource, wType, wCategory, dwEventId, 1, strings);
}

void DebugTrace(LPCSTR lpszText) {
  const std::string text =
      std::string("Rodo:") + "DEBUG:" + (lpszText != nullptr ? lpszText : "") + "\n";
  OutputDebugStringA(text.c_str());
}

}  // namespace rodo_log
