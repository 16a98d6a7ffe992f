/*
 * Turns errno values into Win32 error numbers, Win32 error numbers into message texts, and answers
 * whether a 32-bit program runs on a 64-bit kernel. The texts cover more numbers than the errno
 * mapping can give, such as the registry errors.
 */
#include "platform/system_info.h"

#include <errno.h>
#include <sys/utsname.h>

namespace platform {

std::string SystemErrorText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_DATA:
      return "The data is invalid.";
    case ERROR_DISK_FULL:
      return "There is not enough space on the disk.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_BAD_EXE_FORMAT:
      // The %1 stays in the text as it is: no file name is put in its place here.
      return "%1 is not a valid Win32 application.";
    case ERROR_BADDB:
      return "The configuration registry database is corrupt.";
    case ERROR_BADKEY:
      return "The configuration registry key is invalid.";
    case ERROR_CANTOPEN:
      return "The configuration registry key could not be opened.";
    case ERROR_CANTREAD:
      return "The configuration registry key could not be read.";
    case ERROR_CANTWRITE:
      return "The configuration registry key could not be written.";
    case ERROR_KEY_DELETED:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case ERROR_IO_DEVICE:
      return "The request could not be performed because of an I/O device error.";
    case ERROR_NOT_ALL_ASSIGNED:
      return "Not all privileges or groups referenced are assigned to the caller.";
    default:
      return "";
  }
}

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    // An errno value with no case of its own, such as EIO, becomes ERROR_IO_DEVICE, so a failure
    // is never turned into ERROR_SUCCESS.
    default:
      return ERROR_IO_DEVICE;
  }
}

// Both conditions must hold: 32 with "x86_64" gives true, 64 with "x86_64" gives false, and 32
// with "i686" gives false. An "aarch64" kernel counts as well, since only the digits are looked
// for.
bool IsWow64(int process_bits, const std::string& machine) {
  return process_bits == 32 && machine.find("64") != std::string::npos;
}

bool RunsUnderWow64() {
  struct utsname u {};
  if (uname(&u) != 0) return false;
  // The pointer width is fixed when the program is built: 4 bytes times 8 gives 32.
  return IsWow64(static_cast<int>(sizeof(void*) * 8), u.machine);
}

}  // namespace platform
