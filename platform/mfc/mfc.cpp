#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/mfc/afx_collections.h"
#include "platform/mfc/afx_exceptions.h"
#include "platform/mfc/afx_file.h"
#include "platform/mfc/afx_file_dialog.h"
#include "platform/mfc/afx_string.h"

// CString -----------------------------------------------------------------------------------

int CString::Replace(char oldChar, char newChar) {
  int n = 0;
  for (char& c : *this) {
    if (c == oldChar) {
      c = newChar;
      ++n;
    }
  }
  return n;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    clear();
    return;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, again);
  va_end(again);
  out.resize(static_cast<size_t>(n));
  assign(out);
}

// Exceptions --------------------------------------------------------------------------------

namespace {

std::string FileErrorText(int cause, int osError, const std::string& name) {
  std::string text;
  switch (cause) {
    case CFileException::fileNotFound:
      text = "The file could not be found";
      break;
    case CFileException::accessDenied:
      text = "Access to the file was denied";
      break;
    case CFileException::endOfFile:
      text = "An attempt was made to read past the end of the file";
      break;
    case CFileException::diskFull:
      text = "The disk is full";
      break;
    default:
      text = "A file error occurred";
  }
  if (!name.empty()) text += ": " + name;
  if (osError != 0) text += std::string(" (") + std::strerror(osError) + ")";
  return text + ".";
}

int CauseOf(int osError) {
  switch (osError) {
    case ENOENT:
      return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return CFileException::accessDenied;
    case EMFILE:
    case ENFILE:
      return CFileException::tooManyOpenFiles;
    case ENOSPC:
      return CFileException::diskFull;
    default:
      return CFileException::genericException;
  }
}

}  // namespace

CFileException::CFileException(int cause, int osError, std::string fileName)
    : CException(FileErrorText(cause, osError, fileName)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)) {}

CArchiveException::CArchiveException(int cause, std::string text)
    : CException(std::move(text)), m_cause(cause) {}

// CFile -------------------------------------------------------------------------------------

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
  CFileException error(CFileException::none, 0, {});
  if (!Open(lpszFileName, nOpenFlags, &error)) throw error;
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_fd >= 0) Close();
  m_strFileName = lpszFileName != nullptr ? lpszFileName : "";
  int flags = O_CLOEXEC;
  switch (nOpenFlags & 3) {
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
  }
  if (nOpenFlags & modeCreate) flags |= O_CREAT | O_TRUNC;
  m_fd = ::open(m_strFileName.c_str(), flags, 0666);
  if (m_fd < 0) {
    const int err = errno;
    if (pError != nullptr) *pError = CFileException(CauseOf(err), err, m_strFileName);
    return false;
  }
  return true;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (m_fd < 0) Fail(CFileException::genericException, EBADF);
  auto* p = static_cast<char*>(lpBuf);
  UINT done = 0;
  while (done < nCount) {
    const ssize_t n = ::read(m_fd, p + done, nCount - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(CauseOf(errno), errno);
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (m_fd < 0) Fail(CFileException::genericException, EBADF);
  const auto* p = static_cast<const char*>(lpBuf);
  UINT done = 0;
  while (done < nCount) {
    const ssize_t n = ::write(m_fd, p + done, nCount - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? CauseOf(errno) : CFileException::diskFull, n < 0 ? errno : 0);
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::GetLength() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) Fail(CFileException::genericException, errno);
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Close() {
  if (m_fd < 0) return;
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(CauseOf(errno), errno);
}

void CFile::Fail(int cause, int osError) const {
  throw CFileException(cause, osError, m_strFileName);
}

// CArchive ----------------------------------------------------------------------------------

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode), m_buffer(static_cast<size_t>(std::max(nBufSize, 16))) {}

CArchive::~CArchive() {
  try {
    Close();
  } catch (const CException&) {
  }
}

void CArchive::RequireMode(Mode mode) const {
  if (m_pFile == nullptr)
    throw CArchiveException(CArchiveException::genericException, "The archive is closed.");
  if (m_nMode != static_cast<UINT>(mode)) {
    throw mode == store
        ? CArchiveException(CArchiveException::readOnly, "The archive is for loading.")
        : CArchiveException(CArchiveException::writeOnly, "The archive is for storing.");
  }
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  RequireMode(store);
  const auto* p = static_cast<const uint8_t*>(lpBuf);
  while (nMax > 0) {
    if (m_nUsed == m_buffer.size()) Flush();
    const size_t n = std::min<size_t>(nMax, m_buffer.size() - m_nUsed);
    std::memcpy(m_buffer.data() + m_nUsed, p, n);
    m_nUsed += n;
    p += n;
    nMax -= static_cast<UINT>(n);
  }
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
  RequireMode(load);
  auto* p = static_cast<uint8_t*>(lpBuf);
  UINT done = 0;
  while (done < nMax) {
    if (m_nPos == m_nUsed) {
      m_nPos = 0;
      m_nUsed = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
      if (m_nUsed == 0) break;
    }
    const size_t n = std::min<size_t>(nMax - done, m_nUsed - m_nPos);
    std::memcpy(p + done, m_buffer.data() + m_nPos, n);
    m_nPos += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::ReadExactly(void* lpBuf, UINT nCount) {
  if (Read(lpBuf, nCount) != nCount) {
    throw CArchiveException(CArchiveException::endOfFile, "The archive ends early.");
  }
}

void CArchive::Flush() {
  if (m_pFile == nullptr || !IsStoring() || m_nUsed == 0) return;
  const size_t n = m_nUsed;
  m_nUsed = 0;
  m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
}

void CArchive::Close() {
  if (m_pFile == nullptr) return;
  if (IsStoring()) Flush();
  m_pFile = nullptr;
}

void CArchive::WriteCount(ULONGLONG count) {
  if (count < 0xFFFF) {
    *this << static_cast<uint16_t>(count);
    return;
  }
  *this << static_cast<uint16_t>(0xFFFF);
  if (count < 0xFFFFFFFFull) {
    *this << static_cast<uint32_t>(count);
    return;
  }
  *this << static_cast<uint32_t>(0xFFFFFFFFu) << static_cast<uint64_t>(count);
}

ULONGLONG CArchive::ReadCount() {
  uint16_t w = 0;
  *this >> w;
  if (w != 0xFFFF) return w;
  uint32_t d = 0;
  *this >> d;
  if (d != 0xFFFFFFFFu) return d;
  uint64_t q = 0;
  *this >> q;
  return q;
}

CArchive& CArchive::operator<<(const CString& s) {
  const size_t n = s.size();
  if (n < 0xFF) {
    *this << static_cast<uint8_t>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(n);
  } else {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF)
          << static_cast<uint32_t>(n);
  }
  Write(s.data(), static_cast<UINT>(n));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  uint8_t b = 0;
  *this >> b;
  uint64_t n = b;
  if (b == 0xFF) {
    uint16_t w = 0;
    *this >> w;
    n = w;
    if (w == 0xFFFE) {
      throw CArchiveException(CArchiveException::badSchema, "The archive holds wide text.");
    }
    if (w == 0xFFFF) {
      uint32_t d = 0;
      *this >> d;
      n = d;
    }
  }
  // Read in pieces, so that a length beyond the file's end costs no allocation of that size.
  std::string text;
  char chunk[4096];
  while (n > 0) {
    const UINT want = static_cast<UINT>(std::min<uint64_t>(n, sizeof chunk));
    ReadExactly(chunk, want);
    text.append(chunk, want);
    n -= want;
  }
  s = std::move(text);
  return *this;
}

// CFileDialog -------------------------------------------------------------------------------

namespace {

std::mutex& PresenterMutex() {
  static std::mutex m;
  return m;
}
CFileDialog::Presenter& ThePresenter() {
  static CFileDialog::Presenter p;
  return p;
}

}  // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt != nullptr ? lpszDefExt : ""),
      m_strFileName(lpszFileName != nullptr ? lpszFileName : ""),
      m_dwFlags(dwFlags),
      m_strFilter(lpszFilter != nullptr ? lpszFilter : "") {}

int CFileDialog::DoModal() {
  Presenter presenter;
  {
    std::lock_guard lock(PresenterMutex());
    presenter = ThePresenter();
  }
  std::string path;
  if (!presenter || !presenter(*this, path)) return IDCANCEL;
  m_strPathName = path;
  return IDOK;
}

void CFileDialog::SetPresenter(Presenter presenter) {
  std::lock_guard lock(PresenterMutex());
  ThePresenter() = std::move(presenter);
}
