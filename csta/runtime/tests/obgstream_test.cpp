#include "csta/runtime/obgstream.h"

#include <gtest/gtest.h>

#include <string>

#include "csta/runtime/tests/ber_test_util.h"

namespace CSTA3V6::testing {
namespace {

AsnOcts Octets(const Bytes& bytes) {
  AsnOcts o;
  o.Set(bytes.data(), bytes.size());
  return o;
}

AsnBits ThreeBitsWithBitOne() {
  AsnBits bits(3);
  bits.SetBit(1);
  return bits;
}

struct PrintCase {
  const char* what;
  const AsnType& value;
  const char* plain;
  const char* markup;
};

TEST(ObgstreamPrimitives, PrintTheirValueNotation) {
  const AsnInt i(-42);
  const AsnEnum e(7);
  const AsnBool t(true), f(false);
  const AsnNull n;
  const AsnOcts abc = Octets({0x41, 0x42, 0x43});
  const AsnOcts binary = Octets({0x01, 0x80});
  const AsnOcts empty;
  const AsnOcts edges = Octets({0x20, 0x7E});
  const AsnOcts del = Octets({0x41, 0x7F});
  const AsnOcts high = Octets({0x41, 0xE4});
  const AsnBits bits = ThreeBitsWithBitOne();
  const AsnBits noBits;
  const PrintCase cases[] = {
      {"int", i, " = -42", " = <INT>-42</INT>"},
      {"enum", e, " = 7", " = <INT>7</INT>"},
      {"true", t, " = TRUE", " = TRUE"},
      {"false", f, " = FALSE", " = FALSE"},
      {"null", n, " NULL", "<NULL> NULL</NULL>"},
      {"printable octets", abc, " = \"ABC\" '41 42 43'H",
       " = <OCTA>\"ABC\" </OCTA><OCTH>'41 42 43'H</OCTH>"},
      {"binary octets", binary, " = '01 80'H", " = <OCTH>'01 80'H</OCTH>"},
      {"no octets", empty, " = \"\" ''H", " = <OCTA>\"\" </OCTA><OCTH>''H</OCTH>"},
      {"blank and tilde", edges, " = \" ~\" '20 7E'H",
       " = <OCTA>\" ~\" </OCTA><OCTH>'20 7E'H</OCTH>"},
      {"delete", del, " = '41 7F'H", " = <OCTH>'41 7F'H</OCTH>"},
      {"octet above 0x7F", high, " = '41 E4'H", " = <OCTH>'41 E4'H</OCTH>"},
      {"bits", bits, " = '010'B -- NrBits = 3 --",
       " = <BITS>'010'B</BITS><REM> -- NrBits = 3 --</REM>"},
      {"no bits", noBits, " = ''B -- NrBits = 0 --",
       " = <BITS>''B</BITS><REM> -- NrBits = 0 --</REM>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintValue(c.value), c.plain) << c.what;
    EXPECT_EQ(PrintValue(c.value, true), c.markup) << c.what;
  }
}

TEST(ObgstreamPrimitives, ObjectIdentifiersSpellOutTheirArcs) {
  const struct {
    AsnOid oid;
    const char* text;
  } cases[] = {
      {AsnOid(1, 3, 12, 0, 218),
       "{iso(1) identified-organization(3) icd-ecma(12) standard(0) csta(218)}"},
      {AsnOid(1, 3, 12, 2, 1107, 15),
       "{iso(1) identified-organization(3) icd-ecma(12) standard(2) (1107) (15)}"},
      {AsnOid(1, 3, 12, 0, 285), "{iso(1) identified-organization(3) (12) (0) (285)}"},
      {AsnOid(1, 3, 12, 0), "{iso(1) identified-organization(3) (12) (0)}"},
      {AsnOid(2, 999, 3), "{joint-iso-itu-t(2) (999) (3)}"},
      {AsnOid(1, 2, 840, 7), "{iso(1) member-body(2) (840) (7)}"},
      {AsnOid(1, 0), "{iso(1) standard(0)}"},
      {AsnOid(1, 1, 5), "{iso(1) registration-authority(1) (5)}"},
      {AsnOid(1, 39), "{iso(1) (39)}"},
      {AsnOid(0, 0, 17), "{itu-t(0) recommendation(0) (17)}"},
      {AsnOid(0, 1), "{itu-t(0) question(1)}"},
      {AsnOid(0, 2), "{itu-t(0) administration(2)}"},
      {AsnOid(0, 3, 4294), "{itu-t(0) network-operator(3) (4294)}"},
      {AsnOid(0, 4), "{itu-t(0) (4)}"},
      {AsnOid(2, 3), "{joint-iso-itu-t(2) (3)}"},
      {AsnOid(), "{-- void --}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintValue(c.oid), std::string(" = ") + c.text);
    EXPECT_EQ(PrintValue(c.oid, true), std::string(" = <OID>") + c.text + "</OID>");
  }
}

TEST(ObgstreamPrimitives, UnknownOperationValueTakesALineOfItsOwn) {
  const std::string text = PrintText([](obgstream& os) {
    os << "argument";
    os << AsnType();
    os << "next";
  });
  EXPECT_EQ(text, "argument\n    Unknown operation-value\nnext");
}

TEST(ObgstreamLists, PrintOneElementPerLine) {
  AsnList<AsnInt> list;
  list.Append()->Set(1);
  list.Append()->Set(2);
  EXPECT_EQ(PrintValue(list), "{ -- SEQUENCE OF --\n     = 1, \n     = 2\n}");
  EXPECT_EQ(PrintValue(list, true),
            "{ <REM>-- SEQUENCE OF --</REM>\n     = <INT>1</INT>, \n     = <INT>2</INT>\n}");
  EXPECT_EQ(PrintValue(AsnList<AsnInt>()), "{ -- SEQUENCE OF --\n}");

  // After an element name the list starts on a fresh line at the current indentation.
  const std::string named = PrintText(
      [&](obgstream& os) { os << IndentIn << WriteIndent << "devices" << list << IndentOut; });
  EXPECT_EQ(named, "    devices\n    { -- SEQUENCE OF --\n         = 1, \n         = 2\n    }");

  AsnList<AsnList<AsnNull>> nested;
  nested.Append()->Append();
  EXPECT_EQ(PrintValue(nested),
            "{ -- SEQUENCE OF --\n    { -- SEQUENCE OF --\n         NULL\n    }\n}");
}

TEST(ObgstreamState, TextClearsIndentedAndWriteIndentSetsIt) {
  char buffer[64];
  obgstream os(buffer, sizeof buffer);
  os.indentStep = 2;
  os.indented = false;
  os << IndentIn << IndentIn << WriteIndent;
  EXPECT_TRUE(os.indented);
  EXPECT_EQ(os.indent, 4);
  os << "x";
  EXPECT_FALSE(os.indented);
  os << WriteIndent;
  os << 12;
  EXPECT_FALSE(os.indented);
  os << WriteIndent << AsnNull();
  EXPECT_FALSE(os.indented);
  os << IndentOut << EndLine << WriteIndent << 'c';
  EXPECT_EQ(std::string(os.str(), os.pcount()), "    x    12     NULL\n  c");
}

TEST(ObgstreamState, MarkupTextsAreEmptyOutsideMarkupMode) {
  const struct {
    obgmanip manip;
    const char* plain;
    const char* markup;
  } cases[] = {
      {CnstOpenTag, "", "<CNST>"},
      {CnstCloseTag, "", "</CNST>"},
      {TbitOpenTag, "", "<TBIT>"},
      {TbitCloseTag, "", "</TBIT>"},
      {RemOpenTag, "", "<REM>"},
      {RemCloseTag, "", "</REM>"},
      {SequenceRemark, "-- SEQUENCE -- ", "<REM>-- SEQUENCE -- </REM>"},
      {TrueBitsRemark, "-- true bits -- ", "<REM>-- true bits -- </REM>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintText([&](obgstream& os) { os << c.manip; }), c.plain);
    EXPECT_EQ(PrintText([&](obgstream& os) { os << c.manip; }, true), c.markup);
  }
  char buffer[16];
  obgstream os(buffer, sizeof buffer);
  EXPECT_STREQ(os.SequenceRemark(), "-- SEQUENCE -- ");
  os.markup = true;
  EXPECT_STREQ(os.RemOpenTag(), "<REM>");
}

TEST(ObgstreamState, TextBeyondTheBufferIsCutOff) {
  char buffer[20];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  obgstream os(buffer, 12);
  AsnOcts abc = Octets({0x41, 0x42, 0x43});
  os << "name" << abc;  // "name = \"ABC\" '41 42 43'H"
  EXPECT_EQ(std::string(os.str(), os.pcount()), "name = \"ABC\"");
  os << "more" << EndLine << AsnInt(5);
  EXPECT_EQ(os.pcount(), 12u);
  EXPECT_TRUE(os.fail());
  for (int i = 12; i < 20; ++i) EXPECT_EQ(buffer[i], '#') << i;
}

}  // namespace
}  // namespace CSTA3V6::testing
