// Element values of several fields.
#include "csta/private/priv_compound.h"

#include <gtest/gtest.h>

#include "csta/private/tests/priv_test_util.h"

namespace CSTA3V6 {
namespace {

using test::Bytes;
using test::PrintText;

template <class T>
PrivBytes Encoded(const T& v) {
  PrivBytes out;
  const std::size_t n = v.Encode(out);
  EXPECT_EQ(n, out.size());
  return out;
}

AsnOcts Octs(const char* text) {
  AsnOcts o;
  o.Set(text);
  return o;
}

TEST(PartnerConnection, DeviceIdRightAfterTheHeaderIsItsDevicePart) {
  const PrivBytes wire = Bytes({0xEF, 0x00, 0xD3, 0x02, 0x31, 0x32});
  PrivPartnerConnection pc;
  EXPECT_EQ(pc.Decode(wire.data(), wire.size()), 6u);
  EXPECT_FALSE(pc.callID);
  ASSERT_TRUE(pc.deviceID);
  EXPECT_EQ(std::string(pc.deviceID->Text()), "12");
  EXPECT_EQ(PrintText(pc),
            "{ -- Partner Connection --\n"
            "  DeviceID = \"12\" '31 32'H\n"
            "}");
}

TEST(PartnerConnection, EncodesThePartsPresent) {
  PrivPartnerConnection device;
  device.deviceID = Octs("7");
  EXPECT_EQ(Encoded(device), Bytes({0xEF, 0x03, 0xD3, 0x01, 0x37}));

  PrivPartnerConnection both;
  both.callID = Octs("\x01\x02");
  both.deviceID = Octs("7");
  const PrivBytes wire = Encoded(both);
  EXPECT_EQ(wire, Bytes({0xEF, 0x07, 0xC3, 0x02, 0x01, 0x02, 0xD3, 0x01, 0x37}));
  PrivPartnerConnection back;
  EXPECT_EQ(back.Decode(wire.data(), wire.size()), wire.size());
  EXPECT_EQ(PrintText(back),
            "{ -- Partner Connection --\n"
            "  CallID = '01 02'H,\n"
            "  DeviceID = \"7\" '37'H\n"
            "}");

  EXPECT_EQ(Encoded(PrivPartnerConnection()), Bytes({0xEF, 0x00}));
}

TEST(PartnerConnection, CountsNeverExceedOneByte) {
  PrivPartnerConnection pc;
  pc.callID = Octs(std::string(200, 'c').c_str());
  pc.deviceID = Octs(std::string(200, 'd').c_str());
  const PrivBytes wire = Encoded(pc);
  ASSERT_EQ(wire.size(), 257u);
  EXPECT_EQ(wire[1], 255);  // every byte after the count byte is counted
  PrivPartnerConnection back;
  EXPECT_EQ(back.Decode(wire.data(), wire.size()), wire.size());
  EXPECT_EQ(back.callID->length + back.deviceID->length + 4, 255u);
}

// A part that would make the element longer than its count byte can describe ends the element
// before it; the encoder could not write it back.
TEST(PartnerConnection, PartsBeyondWhatTheCountByteDescribesEndTheElement) {
  PrivBytes wire = Bytes({0xEF, 0xFC, 0xC3, 0xFA});
  wire.insert(wire.end(), 0xFA, 'c');
  wire.insert(wire.end(), {0xD3, 0x02, '1', '2'});
  PrivPartnerConnection pc;
  EXPECT_EQ(pc.Decode(wire.data(), wire.size()), 254u);
  EXPECT_EQ(pc.callID->length, 250u);
  EXPECT_FALSE(pc.deviceID) << "2 + 252 + 4 octets are more than an element holds";
  EXPECT_EQ(Encoded(pc), PrivBytes(wire.begin(), wire.begin() + 254));

  PrivCdrExtensions cdr;
  PrivBytes cdrWire = Bytes({0xE4, 0x00, 0xC7, 0xFF});
  cdrWire.insert(cdrWire.end(), 0xFF, 'm');
  EXPECT_EQ(cdr.Decode(cdrWire.data(), cdrWire.size()), 2u);
  EXPECT_FALSE(cdr.msn);
}

TEST(TracerStatus, BigEndianCounters) {
  PrivTracerStatusInfo t;
  t.maxQueuedMessages = 1;
  t.presentQueuedMessages = 2;
  t.maxUsedCTITasks = 3;
  t.presentUsedCTITasks = 4;
  t.maxSendBytes = 5;
  t.maxReceiveBytes = 6;
  const PrivBytes wire =
      Bytes({0xB0, 0x06, 0x00, 0x01, 0x00, 0x02, 0xB1, 0x06, 0x00, 0x03, 0x00, 0x04,
             0xB2, 0x06, 0x00, 0x00, 0x00, 0x05, 0xB3, 0x06, 0x00, 0x00, 0x00, 0x06});
  EXPECT_EQ(Encoded(t), wire);
  PrivTracerStatusInfo back;
  EXPECT_EQ(back.Decode(wire.data(), wire.size()), 24u);
  EXPECT_EQ(PrintText(back),
            "{ -- Tracer Status Info --\n"
            "  Max Queued Messages = 1,\n"
            "  Present Queued Messages = 2,\n"
            "  Max Used CTI Tasks = 3,\n"
            "  Present Used CTI Tasks = 4,\n"
            "  Max Send Bytes = 5,\n"
            "  Max Receive Bytes = 6\n"
            "}");

  t.maxSendBytes = 65536;
  const PrivBytes big = Encoded(t);
  EXPECT_EQ(PrivBytes(big.begin() + 14, big.begin() + 18), Bytes({0x00, 0x01, 0x00, 0x00}));
  const PrivBytes high = Bytes({0xB0, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0xB1, 0x06, 0, 0, 0, 0,
                                0xB2, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xB3, 0x06, 0, 0, 0, 0});
  ASSERT_EQ(back.Decode(high.data(), high.size()), 24u);
  EXPECT_EQ(int(back.maxQueuedMessages), 65535) << "16-bit counters are unsigned";
  EXPECT_EQ(Encoded(back), high);
}

TEST(CallLinkage, GlobalCallIdAndThreadId) {
  CPrivCallLinkage gidOnly;
  gidOnly.aclGid.Decode(Bytes({0x11, 0x22}).data(), 2);
  gidOnly.linkageLength = 4;
  const PrivBytes six = Encoded(gidOnly);
  EXPECT_EQ(six, Bytes({0xE7, 0x04, 0xC4, 0x02, 0x11, 0x22}));

  CPrivCallLinkage both = gidOnly;
  const PrivBytes tid = Bytes({0x01, 0x02, 0x03});
  both.aclTid.Decode(tid.data(), tid.size());
  both.linkageLength = 9;
  const PrivBytes eleven = Encoded(both);
  ASSERT_EQ(eleven.size(), 11u);
  EXPECT_EQ(eleven[6], 0xC5);

  CPrivCallLinkage back;
  EXPECT_EQ(back.Decode(eleven.data(), eleven.size()), 11u);
  EXPECT_EQ(back.aclGid.length, 2);
  EXPECT_EQ(back.aclTid.length, 3);
  EXPECT_EQ(back.aclGid.octets.data[0], 0x11);
  EXPECT_EQ(PrintText(back),
            "{ -- PrivCallLinkage --\n"
            "   GID  = '11 22'H\n"
            "   TID  = '01 02 03'H\n"
            "\n"
            "}");
  EXPECT_EQ(Encoded(back), eleven);
}

TEST(CallLinkage, PartsStayInsideTheElement) {
  const struct {
    const char* what;
    PrivBytes wire;
    std::size_t consumed;
    int gid;  // lengths of the parts kept
    int tid;
  } cases[] = {
      {"zero count byte", Bytes({0xE7, 0x00, 0xC4, 0x00, 0x00}), 0, 0, 0},
      {"count runs past", Bytes({0xE7, 0x09, 0xC4, 0x02, 0x11, 0x22}), 0, 0, 0},
      // A part that runs past the element's count is left out; the element keeps its size.
      {"global call id runs past", Bytes({0xE7, 0x03, 0xC4, 0x07, 0x11}), 5, 0, 0},
      {"global call id runs past the count only",
       Bytes({0xE7, 0x04, 0xC4, 0x06, 0x11, 0x22, 0xEE, 0x04, 0x07, 0x00}), 6, 0, 0},
      {"thread id runs past", Bytes({0xE7, 0x06, 0xC4, 0x01, 0x11, 0xC5, 0x05, 0x01}), 8, 1, 0},
      {"thread id runs past the count only",
       Bytes({0xE7, 0x06, 0xC4, 0x01, 0x11, 0xC5, 0x02, 0x01, 0x02}), 8, 1, 0},
      {"thread id beyond the count", Bytes({0xE7, 0x03, 0xC4, 0x01, 0x11, 0xC5, 0x01, 0x01}), 5, 1,
       0},
      {"count longer than the parts", Bytes({0xE7, 0x05, 0xC4, 0x02, 0x11, 0x22, 0x00}), 7, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPrivCallLinkage l;
    EXPECT_EQ(l.Decode(c.wire.data(), c.wire.size()), c.consumed);
    if (c.consumed == 0) continue;
    EXPECT_EQ(l.aclGid.length, c.gid);
    EXPECT_EQ(l.aclTid.length, c.tid);
  }
}

TEST(CallLinkage, CountIsWhatFollowsIt) {
  CPrivCallLinkage l;
  const PrivBytes wire = Bytes({0xE7, 0x05, 0xC4, 0x02, 0x11, 0x22, 0x00});
  ASSERT_EQ(l.Decode(wire.data(), wire.size()), 7u);
  EXPECT_EQ(Encoded(l), Bytes({0xE7, 0x04, 0xC4, 0x02, 0x11, 0x22}));
  l.linkageLength = 0;  // a built value with no count set
  const PrivBytes tid = Bytes({0x33});
  l.aclTid.Decode(tid.data(), tid.size());
  EXPECT_EQ(Encoded(l), Bytes({0xE7, 0x07, 0xC4, 0x02, 0x11, 0x22, 0xC5, 0x01, 0x33}));

  CPrivCallLinkage big;
  const PrivBytes gid(300, 0x44);
  big.aclGid.Decode(gid.data(), gid.size());
  big.aclTid.Decode(gid.data(), 10);
  const PrivBytes out = Encoded(big);
  EXPECT_EQ(out[1], 255) << "the count never exceeds one byte";
  EXPECT_EQ(out.size(), 257u);
  EXPECT_EQ(out[3], 250) << "room is left for the thread id";
  CPrivCallLinkage back;
  EXPECT_EQ(back.Decode(out.data(), out.size()), out.size());
  EXPECT_EQ(Encoded(back), out);
}

TEST(CdrExtensions, PartsInOrder) {
  PrivCdrExtensions cbc;
  cbc.providerCBC = Octs("99");
  EXPECT_EQ(Encoded(cbc), Bytes({0xE4, 0x04, 0xC8, 0x02, '9', '9'}));

  PrivCdrExtensions ring;
  ring.ringDuration.emplace();
  ring.ringDuration->min.Set("\x01");
  ring.ringDuration->sec.Set("\x1E");
  EXPECT_EQ(Encoded(ring), Bytes({0xE4, 0x04, 0xC6, 0x02, 0x01, 0x1E}));

  const PrivBytes all =
      Bytes({0xE4, 0x0B, 0xC6, 0x02, 0x00, 0x05, 0xC7, 0x01, '3', 0xC8, 0x02, '4', '5'});
  PrivCdrExtensions back;
  EXPECT_EQ(back.Decode(all.data(), all.size()), all.size());
  EXPECT_EQ(PrintText(back),
            "{ -- CDR Extensions --\n"
            "  { -- Ring Duration --\n"
            "    min = '00'H,\n"
            "    sec = '05'H\n"
            "  },\n"
            "  MSN = \"3\" '33'H,\n"
            "  ProviderCBC = \"45\" '34 35'H\n"
            "}");
  EXPECT_EQ(Encoded(back), all);
}

TEST(CdrExtensions, StopsAtTheFirstUnknownPartAndNeverReadsPast) {
  const struct {
    const char* what;
    PrivBytes wire;
    std::size_t consumed;
  } cases[] = {
      {"only the header", Bytes({0xE4, 0x00, 0xD3}), 2},
      {"unknown part", Bytes({0xE4, 0x04, 0xC7, 0x01, 0x31, 0xD3, 0x01, 0x31}), 5},
      {"ring duration runs past", Bytes({0xE4, 0x04, 0xC6, 0x02, 0x01}), 0},
      {"ring duration count runs past", Bytes({0xE4, 0x04, 0xC6, 0x09, 0x01, 0x02}), 0},
      {"msn runs past", Bytes({0xE4, 0x04, 0xC7, 0x05, 0x31}), 0},
      {"msn count missing", Bytes({0xE4, 0x04, 0xC7}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrivCdrExtensions e;
    EXPECT_EQ(e.Decode(c.wire.data(), c.wire.size()), c.consumed);
  }
}

TEST(RingDuration, OnItsOwnWritesOnlyItsFourBytes) {
  CRingDuration r;
  r.min.Set("\x02");
  r.sec.Set("\x03");
  EXPECT_EQ(Encoded(r), Bytes({0xC6, 0x02, 0x02, 0x03}));
  CRingDuration back;
  const PrivBytes wire = Bytes({0xC6, 0x02, 0x04, 0x05});
  EXPECT_EQ(back.Decode(wire.data(), wire.size()), 4u);
  EXPECT_EQ(back.sec.data[0], 0x05);
  EXPECT_EQ(back.Decode(wire.data(), 3), 0u);
}

TEST(TrunkInterface, DecodesTheVariablePartAndReturnsWhatItWrites) {
  const PrivBytes wire = Bytes({0xE6, 0x04, 0x07, 0x02, 0x31, 0x32});
  TrunkInterface t;
  EXPECT_EQ(t.Decode(wire.data(), wire.size()), wire.size());
  EXPECT_EQ(std::string(t.trunkID.Text()), "12");
  EXPECT_EQ(t.thirdOctet.data[0], 0x07);
  EXPECT_EQ(Encoded(t), wire);

  TrunkInterface built;
  built.trunkID.Set("123");  // lengthOctet left empty: still only what is written is counted
  EXPECT_EQ(Encoded(built), Bytes({0xE6, 0x00, 0x00, 0x03, '1', '2', '3'}));

  EXPECT_EQ(t.Decode(wire.data(), 5), 0u) << "trunk id runs past";
  EXPECT_EQ(t.Decode(wire.data(), 3), 0u);
}

TEST(ButtonElements, DecodeEncodeAndPrint) {
  PrivButtonInformation info;
  const PrivBytes infoWire = Bytes({0xEC, 0x00, 0x41, 0x42, 0x43, 0x00});
  EXPECT_EQ(info.Decode(infoWire.data(), infoWire.size()), 6u);
  EXPECT_EQ(PrintText(info), "buttonFunction = \"ABC\" '41 42 43'H\n");
  EXPECT_EQ(Encoded(info), Bytes({0xEC, 0, 0x41, 0x42, 0x43, 0})) << "the function passes through";
  EXPECT_EQ(Encoded(PrivButtonInformation()), Bytes({0xEC, 0, 0, 0, 0, 0}));

  // The result encodes as it decodes: count and ids where the decoder reads them.
  const struct {
    PrivBytes wire;
    const char* print;
    PrivBytes encoded;
  } results[] = {
      {Bytes({0xED, 0x01, 0x31}), "number of BLFS  = 1\n id  = \"1\" '31'H",
       Bytes({0xED, 0x01, 0x31, 0x00})},
      {Bytes({0xED, 0x02, 0x31, 0x32, 0x99}),
       "number of BLFS  = 2\n id 1  = \"1\" '31'H\n id 2  = \"2\" '32'H",
       Bytes({0xED, 0x02, 0x31, 0x32})},
      {Bytes({0xED, 0x03, 0x31, 0x32, 0x33}), "number of BLFS  = 3\n",
       Bytes({0xED, 0x03, 0x00, 0x00})},
  };
  for (const auto& r : results) {
    PrivButtonInformationResult res;
    EXPECT_EQ(res.Decode(r.wire.data(), r.wire.size()), r.wire.size());
    EXPECT_EQ(PrintText(res), r.print);
    const PrivBytes encoded = Encoded(res);
    EXPECT_EQ(encoded, r.encoded);
    PrivButtonInformationResult back;
    EXPECT_EQ(back.Decode(encoded.data(), encoded.size()), 4u);
    EXPECT_EQ(PrintText(back), r.print);
  }
  PrivButtonInformationResult shortRes;
  EXPECT_EQ(shortRes.Decode(Bytes({0xED, 0x02, 0x31}).data(), 3), 0u);

  PrivButtonPressEventInfo press;
  const PrivBytes pressWire = Bytes({0xEB, 0x02, 0x01, 0xFF});
  EXPECT_EQ(press.Decode(pressWire.data(), pressWire.size()), 4u);
  EXPECT_TRUE(press.buttonModeService);
  EXPECT_EQ(PrintText(press), "ButtonMode Service = TRUE");
  EXPECT_EQ(Encoded(press), pressWire);
  EXPECT_EQ(Encoded(PrivButtonPressEventInfo()), Bytes({0xEB, 0x02, 0x00, 0xFF}));
}

}  // namespace
}  // namespace CSTA3V6
