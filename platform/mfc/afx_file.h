#pragma once
// CFile and CArchive: a binary file and the class library's archive over it, little-endian,
// written and read through a buffer. Failures raise CFileException or CArchiveException.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/afx_exceptions.h"
#include "platform/mfc/afx_string.h"
#include "platform/win_types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyWrite = 0x0020,
    modeCreate = 0x1000,
    typeBinary = 0x8000,
  };

  CFile() = default;
  // Opens or raises CFileException.
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // modeCreate replaces an existing file. A new file gets the mode 0666 less the umask.
  virtual bool Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG GetLength() const;
  virtual void Close();
  const std::string& GetFilePath() const { return m_strFileName; }

 private:
  [[noreturn]] void Fail(int cause, int osError) const;

  int m_fd = -1;
  std::string m_strFileName;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
  // Writes what is still buffered when storing; a failure then is not reported (call Close).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_nMode == load; }
  bool IsStoring() const { return m_nMode == store; }

  void Write(const void* lpBuf, UINT nMax);
  // Reads up to nMax bytes; fewer only at the end of the file.
  UINT Read(void* lpBuf, UINT nMax);
  void Flush();
  // Flushes when storing and detaches from the file (which stays open).
  void Close();

  // A count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits below 0xFFFFFFFF, else 0xFFFFFFFF
  // and 64 bits.
  void WriteCount(ULONGLONG count);
  ULONGLONG ReadCount();

  CArchive& operator<<(uint8_t v) { return Put(v); }
  CArchive& operator<<(uint16_t v) { return Put(v); }
  CArchive& operator<<(int32_t v) { return Put(v); }
  CArchive& operator<<(uint32_t v) { return Put(v); }
  CArchive& operator<<(int64_t v) { return Put(v); }
  CArchive& operator<<(uint64_t v) { return Put(v); }
  // The length (8 bits below 0xFF, else 0xFF and 16 bits below 0xFFFE, else 0xFF, 0xFFFF and
  // 32 bits), then the characters.
  CArchive& operator<<(const CString& s);

  CArchive& operator>>(uint8_t& v) { return Get(v); }
  CArchive& operator>>(uint16_t& v) { return Get(v); }
  CArchive& operator>>(int32_t& v) { return Get(v); }
  CArchive& operator>>(uint32_t& v) { return Get(v); }
  CArchive& operator>>(int64_t& v) { return Get(v); }
  CArchive& operator>>(uint64_t& v) { return Get(v); }
  CArchive& operator>>(CString& s);

 private:
  template <class T>
  CArchive& Put(T v) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
    Write(bytes, sizeof(T));
    return *this;
  }
  template <class T>
  CArchive& Get(T& v) {
    uint8_t bytes[sizeof(T)];
    ReadExactly(bytes, sizeof(T));
    uint64_t x = 0;
    for (size_t i = 0; i < sizeof(T); ++i) x |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    v = static_cast<T>(x);
    return *this;
  }
  void ReadExactly(void* lpBuf, UINT nCount);
  void RequireMode(Mode mode) const;

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<uint8_t> m_buffer;
  size_t m_nUsed = 0;  // storing: bytes waiting; loading: bytes in the buffer
  size_t m_nPos = 0;   // loading: next byte to hand out
};
