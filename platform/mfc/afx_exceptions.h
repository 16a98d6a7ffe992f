#pragma once
// The class library's exceptions that the system raises or catches: invalid arguments (an index
// outside an array), file errors and archive errors. Each carries a cause and a readable text.
#include <exception>
#include <string>

class CException : public std::exception {
 public:
  explicit CException(std::string text) : m_strText(std::move(text)) {}
  const char* what() const noexcept override { return m_strText.c_str(); }

 private:
  std::string m_strText;
};

class CInvalidArgException : public CException {
 public:
  CInvalidArgException() : CException("Invalid argument.") {}
};

class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  CFileException(int cause, int osError, std::string fileName);

  int m_cause;
  int m_lOsError;
  std::string m_strFileName;
};

class CArchiveException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
    bufferFull = 8,
  };
  CArchiveException(int cause, std::string text);

  int m_cause;
};
