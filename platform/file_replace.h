#pragma once
// Files that hold secrets are written owner-only and atomically: the new content goes to a
// file of its own beside the destination, is synced, and then renamed over it, so that a reader
// (or a crash) sees the old file or the new one, never a part.
#include <string>
#include <string_view>

namespace platform {

// Writes data to path as above, mode 0600. 0 on success, else the errno of the failing step
// (the destination is then untouched and no file is left aside).
int WriteFileAtomically(const std::string& path, std::string_view data);

// Reads a whole regular file into *data. 0 on success, else the errno.
int ReadWholeFile(const std::string& path, std::string* data);

// Copies source over destination with WriteFileAtomically. 0 on success, else the errno.
int CopyFileAtomically(const std::string& source, const std::string& destination);

}  // namespace platform
