#include "csta/runtime/obgstream.h"

#include <algorithm>
#include <cstdint>

#include "csta/runtime/asn_prim.h"

namespace CSTA3V6 {

obgstream::obgstream(char* buffer, std::size_t size, std::ios_base::openmode /*mode*/)
    : detail::FixedCharBufHolder(buffer, size), std::ostream(&buf_) {}

obgstream& operator<<(obgstream& os, const AsnType& value) {
  value.Print(os);
  os.indented = false;
  return os;
}

obgstream& IndentIn(obgstream& os) {
  os.indent = static_cast<std::int16_t>(os.indent + os.indentStep);
  return os;
}

obgstream& IndentOut(obgstream& os) {
  os.indent = static_cast<std::int16_t>(os.indent - os.indentStep);
  return os;
}

obgstream& WriteIndent(obgstream& os) {
  static constexpr char kBlanks[] =
      "                                                                ";
  constexpr int kChunk = sizeof kBlanks - 1;
  for (int left = os.indent; left > 0; left -= kChunk) {
    os.Put(kBlanks, static_cast<std::size_t>(std::min(left, kChunk)));
  }
  os.indented = true;
  return os;
}

obgstream& EndLine(obgstream& os) {
  os.Put("\n", 1);  // the fixed buffer keeps its text until its owner copies it: no flush
  return os;
}

obgstream& CnstOpenTag(obgstream& os) { return os << os.CnstOpenTag(); }
obgstream& CnstCloseTag(obgstream& os) { return os << os.CnstCloseTag(); }
obgstream& TbitOpenTag(obgstream& os) { return os << os.TbitOpenTag(); }
obgstream& TbitCloseTag(obgstream& os) { return os << os.TbitCloseTag(); }
obgstream& RemOpenTag(obgstream& os) { return os << os.RemOpenTag(); }
obgstream& RemCloseTag(obgstream& os) { return os << os.RemCloseTag(); }
obgstream& SequenceRemark(obgstream& os) { return os << os.SequenceRemark(); }
obgstream& TrueBitsRemark(obgstream& os) { return os << os.TrueBitsRemark(); }

// ---- print forms of the universal types ------------------------------------------------------

obgstream& AsnType::Print(obgstream& os) const {
  return os << EndLine << IndentIn << WriteIndent << "Unknown operation-value" << IndentOut
            << EndLine;
}

obgstream& AsnInt::Print(obgstream& os) const {
  return os << " = " << os.Tag("<INT>") << value << os.Tag("</INT>");
}

obgstream& AsnBool::Print(obgstream& os) const { return os << (value ? " = TRUE" : " = FALSE"); }

obgstream& AsnNull::Print(obgstream& os) const {
  return os << os.Tag("<NULL>") << " NULL" << os.Tag("</NULL>");
}

obgstream& AsnOcts::Print(obgstream& os) const {
  os << " = ";
  const bool printable = length == 0 || std::all_of(data, data + length, [](unsigned char c) {
                           return c >= 0x20 && c <= 0x7E;
                         });
  if (printable) {
    os << os.Tag("<OCTA>") << '"' << std::string_view(Text(), length) << "\" " << os.Tag("</OCTA>");
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  os << os.Tag("<OCTH>") << '\'';
  for (AsnLen i = 0; i < length && os; ++i) {
    if (i != 0) os << ' ';
    os << kHex[data[i] >> 4] << kHex[data[i] & 0x0F];
  }
  return os << "'H" << os.Tag("</OCTH>");
}

obgstream& AsnBits::Print(obgstream& os) const {
  os << " = " << os.Tag("<BITS>") << '\'';
  for (AsnLen i = 0; i < bitLength && os; ++i) os << (GetBit(i) ? '1' : '0');
  return os << "'B" << os.Tag("</BITS>") << RemOpenTag << " -- NrBits = " << bitLength << " --"
            << RemCloseTag;
}

namespace {

// Reads one base-128 subidentifier starting at pos; pos moves past it.
std::uint64_t NextSubidentifier(const unsigned char* octets, AsnLen length, AsnLen& pos) {
  std::uint64_t value = 0;
  while (pos < length) {
    const unsigned char octet = octets[pos++];
    value = (value << 7) | (octet & 0x7F);
    if ((octet & 0x80) == 0) break;
  }
  return value;
}

void PrintArcs(obgstream& os, const AsnOid& oid) {
  if (oid == CstaApplicationContextOid()) {
    os << "{iso(1) identified-organization(3) icd-ecma(12) standard(0) csta(218)}";
    return;
  }
  if (oid == CstaPrivateOid()) {
    os << "{iso(1) identified-organization(3) icd-ecma(12) standard(2) (1107) (15)}";
    return;
  }
  os << '{';
  if (oid.length == 0) {
    os << "-- void --";
  } else {
    static constexpr const char* kRoots[] = {"itu-t", "iso", "joint-iso-itu-t"};
    static constexpr const char* kItuArcs[] = {"recommendation", "question", "administration",
                                               "network-operator"};
    static constexpr const char* kIsoArcs[] = {"standard", "registration-authority", "member-body",
                                               "identified-organization"};
    AsnLen pos = 0;
    const std::uint64_t first = NextSubidentifier(oid.data, oid.length, pos);
    const std::uint64_t root = std::min<std::uint64_t>(first / 40, 2);
    const std::uint64_t second = first - 40 * root;
    os << kRoots[root] << '(' << root << ") ";
    if (root < 2 && second < 4) os << (root == 0 ? kItuArcs : kIsoArcs)[second];
    os << '(' << second << ')';
    while (pos < oid.length) os << " (" << NextSubidentifier(oid.data, oid.length, pos) << ')';
  }
  os << '}';
}

}  // namespace

obgstream& AsnOid::Print(obgstream& os) const {
  os << " = " << os.Tag("<OID>");
  PrintArcs(os, *this);
  return os << os.Tag("</OID>");
}

}  // namespace CSTA3V6
