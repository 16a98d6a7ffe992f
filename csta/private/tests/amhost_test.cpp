#include "csta/private/amhost.h"

#include <gtest/gtest.h>

#include "csta/private/tests/priv_test_util.h"

namespace CSTA3V6 {
namespace {

using test::Bytes;
using test::PrintText;

// The kind table is a constant: usable before any static initialiser has run.
static_assert(AmhostElementKinds[0xA3] == AmhostFramedText);
static_assert(AmhostElementKinds[0x41] == AmhostNoLayout);

PrivBytes Encoded(const AMHOST& m) {
  PrivBytes out;
  const std::size_t n = m.Encode(out);
  EXPECT_EQ(n, out.size());
  return out;
}

TEST(Amhost, StationDisplayMessageDecodesPrintsAndReencodes) {
  const PrivBytes wire = Bytes({0x1E, 0x08, 0x01, 0x02, 0x00, 0x00, 0x06, 0x00,  //
                                0xA3, 0x07, 0x03, 0x41, 0x42, 0x43, 0x00});
  AMHOST m;
  m.Decode(wire.data(), wire.size());
  EXPECT_EQ(m.nounNr, 1);
  EXPECT_EQ(m.verbNr, 2);
  EXPECT_EQ(m.messageType, 6);
  ASSERT_EQ(m.elements.Count(), 1);
  const AMHOST_Element& e = *m.elements.At(0);
  EXPECT_EQ(e.type, 0xA3);
  EXPECT_EQ(e.kind, AmhostFramedText);
  EXPECT_EQ(std::string(e.octets.Text()), "ABC");
  EXPECT_EQ(e.octets.data[3], 0) << "octets are zero-ended";

  EXPECT_EQ(Encoded(m), wire);
  EXPECT_EQ(PrintText(m),
            "{ -- AMHOST --\n"
            "  NounNr = 1 (Station),\n"
            "  VerbNr = 2 (Display),\n"
            "  MessageType = 6 (Data),\n"
            "  Elements\n"
            "  { -- SEQUENCE OF --\n"
            "    Name = \"ABC\" '41 42 43'H\n"
            "  }\n"
            "}");
  EXPECT_EQ(PrintText(m, true).substr(0, 26), "{ <REM>-- AMHOST --</REM>\n");
}

TEST(Amhost, HeaderNamesPrintOnlyForKnownNumbers) {
  AMHOST m;
  m.nounNr = 11;
  m.verbNr = 3;
  m.messageType = 8;
  EXPECT_EQ(PrintText(m),
            "{ -- AMHOST --\n"
            "  NounNr = 11 (LedBroadcast) ,\n"
            "  VerbNr = 3,\n"
            "  MessageType = 8 (DataNak)\n"
            "}");
}

struct ElementCase {
  const char* what;
  PrivBytes wire;
  std::size_t consumed;
  std::string print;
};

TEST(Amhost, ElementLayoutsDecodeAndPrint) {
  const ElementCase cases[] = {
      {"one-byte number", Bytes({0xA1, 0x04, 0x07, 0x00}), 4, "COS Day/Night = 7"},
      {"16-bit little-endian", Bytes({0xE1, 0x04, 0x2C, 0x01}), 4, "Announcement 1 Time = 300"},
      {"counted text", Bytes({0xD3, 0x03, 0x31, 0x32, 0x33}), 5, "Device ID = \"123\" '31 32 33'H"},
      {"time", Bytes({0xF8, 0x06, 0x99, 0x09, 0x05, 0x3B}), 6, "Time = 09:05:59"},
      {"cause with text", Bytes({0xAD, 0x04, 0x31, 0x00}), 4,
       "Cause = 49 (Station Does Not Exist)"},
      {"cause without text", Bytes({0xAD, 0x04, 0x03, 0x00}), 4, "Cause = 3"},
      {"host controlled distribution", Bytes({0xE6, 0x04, 0x11, 0x00}), 4,
       "Features = 17 (Host Controlled Distribution)"},
      {"no value", Bytes({0x0A, 0x02}), 2, "???"},
      {"unknown code", Bytes({0x50, 0x03, 0x01}), 3, "???"},
      {"flag", Bytes({0xAF, 0x03, 0x01}), 3, " DSSINFO \n DSS - Status :  = TRUE"},
      {"led broadcast", Bytes({0xB0, 0x06, 0x35, 0x02, 0x31, 0x32}), 6,
       " LEDBROADCASTELEMENT \n"
       "device  = \"12\" '31 32'H\n"
       " button  = \"5\" '35'H\n"
       " mode  = '02'H"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    AMHOST_Element e;
    EXPECT_EQ(e.Decode(c.wire.data(), c.wire.size()), c.consumed);
    EXPECT_EQ(PrintText(e), c.print);
  }
}

TEST(Amhost, Features2PrintsTheBitSetsAndCallReject) {
  AMHOST_Element e;
  const PrivBytes wire = Bytes({0xE7, 0x06, 0x80, 0x00, 0x80, 0x00});
  ASSERT_EQ(e.Decode(wire.data(), wire.size()), 6u);
  EXPECT_TRUE(e.bitfield.GetBit(7));
  EXPECT_TRUE(e.mask.GetBit(7));
  EXPECT_EQ(PrintText(e),
            "Features2\n"
            "{ \n"
            "  Bitfield = '0000000100000000'B -- NrBits = 16 --\n"
            "  Mask = '0000000100000000'B -- NrBits = 16 --\n"
            "  {\n"
            "    CallReject = 1\n"
            "  }\n"
            "} ");
  PrivBytes out;
  EXPECT_EQ(e.Encode(out), 6u);
  EXPECT_EQ(out, wire);

  AMHOST_Element noMask;
  const PrivBytes clear = Bytes({0xE7, 0x06, 0x80, 0x01, 0x00, 0x00});
  ASSERT_EQ(noMask.Decode(clear.data(), clear.size()), 6u);
  EXPECT_TRUE(noMask.bitfield.GetBit(8));
  EXPECT_EQ(PrintText(noMask),
            "Features2\n"
            "{ \n"
            "  Bitfield = '0000000110000000'B -- NrBits = 16 --\n"
            "  Mask = '0000000000000000'B -- NrBits = 16 --\n"
            "} ");
}

TEST(Amhost, ElementsWithoutLayoutStayInTheListButAreNotEncoded) {
  const PrivBytes wire = Bytes({0x1E, 0x08, 0x06, 0x01, 0x00, 0x00, 0x06, 0x00,  //
                                0x0A, 0x02,                                      //
                                0xAF, 0x03, 0x01,                                //
                                0xA1, 0x04, 0x05, 0x00});
  AMHOST m;
  m.Decode(wire.data(), wire.size());
  ASSERT_EQ(m.elements.Count(), 3);
  EXPECT_EQ(m.elements.At(1)->dssStatus.value, true);
  EXPECT_EQ(Encoded(m), Bytes({0x1E, 0x08, 0x06, 0x01, 0x00, 0x00, 0x06, 0x00,  //
                               0xA1, 0x04, 0x05, 0x00}));
}

struct StopCase {
  const char* what;
  PrivBytes payload;
  int elements;
};

TEST(Amhost, DecodingStopsWithoutReadingPastThePayload) {
  const StopCase cases[] = {
      {"count byte 0 ends after its element", Bytes({0x41, 0x00, 0xA1, 0x04, 0x01, 0x00}), 1},
      {"count byte 0 right after the header ends after its element",
       Bytes({0x1E, 0x08, 0x01, 0x02, 0x00, 0x00, 0x06, 0x00, 0xA1, 0x00, 0x01, 0x00}), 1},
      {"single byte left", Bytes({0xA1, 0x04, 0x01, 0x00, 0xA1}), 1},
      {"count runs past", Bytes({0xA1, 0x04, 0x01, 0x00, 0xD3, 0x09, 0x31}), 1},
      {"framed text runs past", Bytes({0xA3, 0x07, 0x09, 0x41, 0x42}), 0},
      {"framed text frame runs past", Bytes({0xA3, 0x09, 0x01, 0x41, 0x00}), 0},
      {"word runs past", Bytes({0xE1, 0x04, 0x2C}), 0},
      {"time runs past", Bytes({0xF8, 0x06, 0x00, 0x01, 0x02}), 0},
      {"bit sets run past", Bytes({0xE7, 0x06, 0x00, 0x01, 0x02}), 0},
      {"led device runs past", Bytes({0xB0, 0x08, 0x01, 0x02, 0x31}), 0},
      {"unknown code runs past", Bytes({0x50, 0x05, 0x01}), 0},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    AMHOST m;
    // Copy into an exact-size allocation so that any read past the payload is caught.
    std::vector<unsigned char> exact(c.payload);
    m.Decode(exact.data(), exact.size());
    EXPECT_EQ(m.elements.Count(), c.elements);
  }
}

TEST(Amhost, LedBroadcastCountBelowFourDoesNotWrap) {
  AMHOST_Element e;
  const PrivBytes wire = Bytes({0xB0, 0x02, 0x35, 0x02});
  EXPECT_EQ(e.Decode(wire.data(), wire.size()), 2u);
  EXPECT_EQ(e.device.length, 0u);
}

TEST(Amhost, EncodingBuildsEveryLayout) {
  AMHOST m;
  m.nounNr = 1;
  m.verbNr = 1;
  m.messageType = 6;
  AMHOST_Element* name = m.elements.Append();
  name->type = 0xA3;
  name->octets.Set("Bob");
  AMHOST_Element* word = m.elements.Append();
  word->type = 0xF2;
  word->value = 0x1234;
  AMHOST_Element* dev = m.elements.Append();
  dev->type = 0xD3;
  dev->octets.Set("77");
  AMHOST_Element* tm = m.elements.Append();
  tm->type = 0xF8;
  tm->time[0] = 12;
  tm->time[1] = 30;
  tm->time[2] = 45;
  AMHOST_Element* led = m.elements.Append();
  led->type = 0xB0;
  led->device.Set("12");
  led->button.Set("5");
  led->mode.Set("\x02");
  EXPECT_EQ(Encoded(m), Bytes({0x1E, 0x08, 0x01, 0x01, 0x00, 0x00, 0x06, 0x00,  //
                               0xA3, 0x07, 0x03, 'B',  'o',  'b',  0x00,        //
                               0xF2, 0x04, 0x34, 0x12,                          //
                               0xD3, 0x02, '7',  '7',                           //
                               0xF8, 0x06, 0x00, 12,   30,   45,                //
                               0xB0, 0x06, '5',  0x02, '1',  '2'}));
}

TEST(Amhost, TextsLongerThanTheCountByteAreCutToFit) {
  const std::string big(300, 'x');
  AMHOST_Element framed;
  framed.type = 0xA3;
  framed.octets.Set(big.c_str());
  PrivBytes out;
  EXPECT_EQ(framed.Encode(out), 255u);
  ASSERT_EQ(out.size(), 255u);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 251);

  AMHOST_Element reread;
  EXPECT_EQ(reread.Decode(out.data(), out.size()), 255u);
  EXPECT_EQ(reread.octets.length, 251u);

  AMHOST_Element counted;
  counted.type = 0xD4;
  counted.octets.Set(big.c_str());
  out.clear();
  EXPECT_EQ(counted.Encode(out), 257u);
  EXPECT_EQ(out[1], 255);
}

TEST(Amhost, CopiesAreDeep) {
  AMHOST m;
  AMHOST_Element* e = m.elements.Append();
  e->type = 0xA3;
  e->octets.Set("Ann");
  AMHOST copy(m);
  m.elements.At(0)->octets.Assign("Zed");
  m.elements.RemoveAll();
  ASSERT_EQ(copy.elements.Count(), 1);
  EXPECT_EQ(std::string(copy.elements.At(0)->octets.Text()), "Ann");
}

}  // namespace
}  // namespace CSTA3V6
