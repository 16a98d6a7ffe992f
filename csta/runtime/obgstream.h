// The printer of ASN.1 values: a character output stream over a fixed buffer of the caller,
// with indentation state and an optional mark-up mode.
//
// Print operations write through the operator<< overloads below, which keep the stream's type
// and clear `indented` with every text; values print through their virtual Print.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <type_traits>

namespace CSTA3V6 {

class AsnType;

// Fills a fixed character array; what does not fit is dropped and the stream fails.
class FixedCharBuf : public std::streambuf {
 public:
  FixedCharBuf(char* buffer, std::size_t size) { setp(buffer, buffer + size); }
  // Appends what fits of the n characters; false when not all of them fit.
  bool Append(const char* text, std::size_t n) {
    const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
    const std::size_t fits = n < room ? n : room;
    if (fits != 0) {
      std::char_traits<char>::copy(pptr(), text, fits);
      pbump(static_cast<int>(fits));
    }
    return fits == n;
  }
  std::size_t Count() const { return static_cast<std::size_t>(pptr() - pbase()); }
  char* Start() const { return pbase(); }
};

namespace detail {
// Holds the character buffer so that it exists before the stream base that writes into it.
struct FixedCharBufHolder {
  FixedCharBufHolder(char* buffer, std::size_t size) : buf_(buffer, size) {}
  FixedCharBuf buf_;
};
}  // namespace detail

class obgstream : private detail::FixedCharBufHolder, public std::ostream {
 public:
  // The stream writes only; mode is accepted for the usual stream constructor form.
  obgstream(char* buffer, std::size_t size, std::ios_base::openmode mode = std::ios_base::out);
  obgstream(const obgstream&) = delete;
  obgstream& operator=(const obgstream&) = delete;

  // The characters written so far (no terminating zero) and their count.
  char* str() const { return buf_.Start(); }
  std::size_t pcount() const { return buf_.Count(); }

  // Mark-up texts: the tag in mark-up mode, an empty text otherwise.
  const char* CnstOpenTag() const { return markup ? "<CNST>" : ""; }
  const char* CnstCloseTag() const { return markup ? "</CNST>" : ""; }
  const char* TbitOpenTag() const { return markup ? "<TBIT>" : ""; }
  const char* TbitCloseTag() const { return markup ? "</TBIT>" : ""; }
  const char* RemOpenTag() const { return markup ? "<REM>" : ""; }
  const char* RemCloseTag() const { return markup ? "</REM>" : ""; }
  const char* SequenceRemark() const {
    return markup ? "<REM>-- SEQUENCE -- </REM>" : "-- SEQUENCE -- ";
  }
  const char* TrueBitsRemark() const {
    return markup ? "<REM>-- true bits -- </REM>" : "-- true bits -- ";
  }
  // A primitive's own mark-up tag (for example "<INT>"), only in mark-up mode.
  const char* Tag(const char* tag) const { return markup ? tag : ""; }

  // Appends n characters straight to the buffer, without the set-up of the standard stream
  // operations; what does not fit fails the stream, which then takes no more text.
  void Put(const char* text, std::size_t n) {
    if (rdstate() == goodbit && !buf_.Append(text, n)) setstate(badbit);
  }

  bool indented = false;        // the line holds only indentation so far
  bool markup = false;          // write the mark-up tags
  std::int16_t indent = 0;      // current indentation in blanks
  std::int16_t indentStep = 0;  // blanks added by IndentIn, removed by IndentOut
};

// Texts and numbers: written, and `indented` cleared.
inline obgstream& operator<<(obgstream& os, std::string_view text) {
  os.Put(text.data(), text.size());
  os.indented = false;
  return os;
}
inline obgstream& operator<<(obgstream& os, const char* text) {
  if (text) {
    os.Put(text, std::char_traits<char>::length(text));
  } else {
    os.setstate(std::ios_base::badbit);  // as the standard stream does with a null text
  }
  os.indented = false;
  return os;
}
inline obgstream& operator<<(obgstream& os, char c) {
  os.Put(&c, 1);
  os.indented = false;
  return os;
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) obgstream&
operator<<(obgstream& os, T number) {
  if constexpr (std::is_integral_v<T>) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    os.Put(digits, static_cast<std::size_t>(end - digits));
  } else {
    static_cast<std::ostream&>(os) << number;
  }
  os.indented = false;
  return os;
}

// A value: its Print, then `indented` cleared.
obgstream& operator<<(obgstream& os, const AsnType& value);

// Manipulators.
using obgmanip = obgstream& (*)(obgstream&);
inline obgstream& operator<<(obgstream& os, obgmanip manip) { return manip(os); }
obgstream& IndentIn(obgstream& os);
obgstream& IndentOut(obgstream& os);
obgstream& WriteIndent(obgstream& os);
obgstream& EndLine(obgstream& os);
// The mark-up texts as manipulators: os << RemOpenTag writes os.RemOpenTag().
obgstream& CnstOpenTag(obgstream& os);
obgstream& CnstCloseTag(obgstream& os);
obgstream& TbitOpenTag(obgstream& os);
obgstream& TbitCloseTag(obgstream& os);
obgstream& RemOpenTag(obgstream& os);
obgstream& RemCloseTag(obgstream& os);
obgstream& SequenceRemark(obgstream& os);
obgstream& TrueBitsRemark(obgstream& os);

}  // namespace CSTA3V6
