#pragma once
// CString: the class library's text, 8-bit characters in the ANSI code page (Windows-1252),
// carried by std::string with the few members of the class library the system calls.
#include <string>

class CString : public std::string {
 public:
  using std::string::string;
  CString() = default;
  CString(const std::string& text)
      : std::string(text) {}  // NOLINT: implicit, as the class library's
  CString(std::string&& text) : std::string(std::move(text)) {}  // NOLINT

  int GetLength() const { return static_cast<int>(size()); }
  bool IsEmpty() const { return empty(); }
  void Empty() { clear(); }
  const char* GetString() const { return c_str(); }
  // Replaces every old by new; returns how many were replaced.
  int Replace(char oldChar, char newChar);
  // printf-style formatting in the "C" conventions of the process.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
