#pragma once
// Small conversions the pages share: a module's file version and IPv4 addresses as text.
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

// The FileVersion text of the file's version record (first translation), or an empty text.
CString GetModuleFileVersion(const CString& file);
// "%d.%d.%d.%d" of an address held with its first octet in the top byte.
CString IpToDotted(DWORD address);
// The address of a dotted text: up to four parts, each as strtol reads it, low 8 bits kept.
DWORD DottedToIp(const CString& text);
