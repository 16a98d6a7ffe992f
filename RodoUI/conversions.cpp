#include "RodoUI/conversions.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/version.h"

CString GetModuleFileVersion(const CString& file) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  if (size == 0) return "";
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(file.c_str(), handle, size, block.data())) return "";
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) ||
      length < 4) {
    return "";
  }
  const auto* pair = static_cast<const WORD*>(value);
  char sub[64];
  std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
  if (!VerQueryValueA(block.data(), sub, &value, &length) || value == nullptr) return "";
  return CString(static_cast<const char*>(value));
}

CString IpToDotted(DWORD address) {
  char text[20];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                static_cast<int>(address & 0xFF));
  return text;
}

DWORD DottedToIp(const CString& text) {
  std::string rest = text;
  DWORD address = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = rest.find('.');
    const std::string part = rest.substr(0, dot);
    rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    const long value = std::strtol(part.c_str(), nullptr, 10);
    address = (address << 8) | (static_cast<DWORD>(value) & 0xFF);
  }
  return address;
}
