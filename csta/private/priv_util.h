// The few runtime operations the private codecs use, in one place: octet strings, the
// printer's layout steps and the pieces shared by the records of typed elements.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6::priv {

// Octet strings --------------------------------------------------------------------------------

inline std::size_t Len(const AsnOcts& o) { return static_cast<std::size_t>(o.length); }
inline const unsigned char* Data(const AsnOcts& o) {
  return reinterpret_cast<const unsigned char*>(o.data);
}
inline unsigned First(const AsnOcts& o) { return Len(o) != 0 ? Data(o)[0] : 0; }

// Replaces the octets; `zeroEnded` keeps a terminating zero after them in memory.
inline void SetOcts(AsnOcts& o, const unsigned char* p, std::size_t n, bool zeroEnded) {
  o.Assign(reinterpret_cast<const char*>(p), n, zeroEnded);
}

// Appends at most `maxLen` octets of `o`; returns how many.
inline std::size_t PutOcts(PrivBytes& out, const AsnOcts& o, std::size_t maxLen) {
  const std::size_t n = Len(o) < maxLen ? Len(o) : maxLen;
  PutRaw(out, Data(o), n);
  return n;
}

// Printer --------------------------------------------------------------------------------------

inline bool Indented(const obgstream& os) { return os.indented; }
inline bool Markup(const obgstream& os) { return os.markup; }

// Writes a value's print and leaves the stream as `operator<<` of a value does.
inline void Value(obgstream& os, const AsnType& v) { os << v; }

// "{ " and the banner as a remark: the opening of a SEQUENCE print with its own banner text.
inline void OpenBrace(obgstream& os, const char* banner) {
  if (!Indented(os)) {
    EndLine(os);
    WriteIndent(os);
  }
  os << "{ ";
  if (Markup(os)) os << "<REM>";
  os << banner;
  if (Markup(os)) os << "</REM>";
}

// A print between "{ <banner>" and "}" for one scope: opens it and indents, and at the end of
// the scope goes back out and writes the closing "}" on a line of its own.
class BannerBlock {
 public:
  BannerBlock(obgstream& os, const char* banner) : os_(os) {
    OpenBrace(os_, banner);
    IndentIn(os_);
  }
  BannerBlock(const BannerBlock&) = delete;
  BannerBlock& operator=(const BannerBlock&) = delete;
  ~BannerBlock() {
    IndentOut(os_);
    EndLine(os_);
    WriteIndent(os_);
    os_ << "}";
  }

 private:
  obgstream& os_;
};

// Prints the members of a record between "{ <banner>" and "}", with "," and a line end only
// between the members actually printed.
class BannerPrint {
 public:
  BannerPrint(obgstream& os, const char* banner) : os_(os), block_(os, banner) { EndLine(os_); }
  BannerPrint(const BannerPrint&) = delete;
  BannerPrint& operator=(const BannerPrint&) = delete;

  // Starts the next member's line and returns the stream to write it to.
  obgstream& Member() {
    if (printed_) {
      os_ << ",";
      EndLine(os_);
    }
    printed_ = true;
    WriteIndent(os_);
    return os_;
  }

 private:
  obgstream& os_;
  BannerBlock block_;
  bool printed_ = false;
};

// Name texts of small number tables.
struct NumName {
  int value;
  const char* name;
};

template <std::size_t N>
constexpr const char* NameOf(const NumName (&table)[N], int value) {
  for (const NumName& e : table)
    if (e.value == value) return e.name;
  return nullptr;
}

inline void Number(obgstream& os, long long v) { os << v; }

// Three bytes as two-digit numbers joined by `sep`: a time "09:05:59" or a date "31.12.24".
inline void ThreeNumbers(obgstream& os, const unsigned char* v, char sep) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", v[0], sep, v[1], sep, v[2]);
  os << text;
}

template <std::size_t N>
void NumberAndName(obgstream& os, const NumName (&table)[N], int value) {
  Number(os, value);
  if (const char* n = NameOf(table, value)) os << n;
}

// Records of a header and typed elements (AMHOST, MR) ------------------------------------------

// Element "t, 04, value, 00".
inline void PutByteElement(PrivBytes& out, unsigned t, unsigned value) {
  Put8(out, t);
  Put8(out, 0x04);
  Put8(out, value);
  Put8(out, 0x00);
}

// Element "t, n + 4, n, n octets, 00", the text cut to what the count byte can describe.
inline void PutFramedText(PrivBytes& out, unsigned t, const AsnOcts& o) {
  const std::size_t len = CountFit(Len(o), 4);
  Put8(out, t);
  Put8(out, len + 4);
  Put8(out, len);
  PutOcts(out, o, len);
  Put8(out, 0x00);
}

// Takes the text of a framed-text element at p into o (zero-ended) when it lies within the n
// octets; returns the octets its layout reads.
inline std::size_t ReadFramedText(const unsigned char* p, std::size_t n, AsnOcts& o) {
  const std::size_t needed = n >= 3 ? 3 + std::size_t{p[2]} : 3;
  if (n >= needed) SetOcts(o, p + 3, p[2], true);
  return needed;
}

// Reads a payload of headers and elements. Each pass takes a header when at least `headerSize`
// octets remain and the first is `headerId` (`readHeader` gets a pointer to it), then one element
// when more than one octet remains. Decoding stops after an element that consumes nothing (a
// count byte of 0) and before an element whose bytes run past the payload, which is not kept.
template <class Element, class ReadHeader>
void DecodeElements(const unsigned char* p, std::size_t n, unsigned char headerId,
                    std::size_t headerSize, ReadHeader&& readHeader, AsnList<Element>& elements) {
  for (;;) {
    if (n >= headerSize && p[0] == headerId) {
      readHeader(p);
      p += headerSize;
      n -= headerSize;
    }
    if (n < 2) return;
    const std::optional<std::size_t> used = elements.Append()->Decode(p, n);
    if (!used) {
      elements.RemoveAt(elements.Count() - 1);
      return;
    }
    if (*used == 0) return;
    p += *used;
    n -= *used;
  }
}

}  // namespace CSTA3V6::priv
