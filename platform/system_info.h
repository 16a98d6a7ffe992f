#pragma once
// What the setup tools ask of the system: the texts of Win32 error numbers, the number for an
// errno value, and whether the process runs under WOW64.
#include <string>

#include "platform/win_types.h"

namespace platform {

inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;

// The system's message text of a Win32 error number, without its line break; empty for a number
// it has no text for.
std::string SystemErrorText(DWORD code);

// The Win32 error number that stands for an errno value of a file or process operation.
DWORD Win32ErrorFromErrno(int error);

// WOW64 is a 32-bit program on a 64-bit kernel: process_bits is the program's pointer width,
// machine the kernel's machine name (uname -m).
bool IsWow64(int process_bits, const std::string& machine);
// The same for this process: false when the kernel cannot be asked.
bool RunsUnderWow64();

}  // namespace platform
