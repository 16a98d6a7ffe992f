// Edge cases of the system status, capability exchange and routeing types: the octets a decode
// consumes, the end-of-contents warning on standard error, and the prints in mark-up mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_request_sys_stat.h"
#include "csta/asn1/csta_route_reject.h"
#include "csta/asn1/csta_route_request.h"
#include "csta/asn1/csta_sw_function_caps_changed.h"
#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {
namespace {

constexpr const char* kEocWarning = "Warning - second octet of EOC not zero\n";

struct CountCase {
  const char* name;
  std::function<Decoded(const Bytes&)> decode;
  const char* hex;
  AsnLen bytes;  // octets consumed
  bool warning;  // the end-of-contents warning on standard error
};

template <class T>
std::function<Decoded(const Bytes&)> As() {
  return [](const Bytes& in) {
    T value;
    return Decode(value, in);
  };
}

TEST(SystemCapabilityEdges, DecodesCountTheirOctetsAndWarnOfALooseEndOfContents) {
  const CountCase cases[] = {
      {"status request empty", As<RequestSysStatArg>(), "30 00", 2, false},
      {"status request end of contents", As<RequestSysStatArg>(), "30 80 00 00", 4, false},
      {"status request loose end of contents", As<RequestSysStatArg>(), "30 80 00 01", 4, true},
      {"caps changed loose end of contents", As<SwFunctionCapsChangedArg>(), "30 80 00 09", 4,
       true},
      {"route reject definite", As<RouteRejectArgument>(), "30 03 58 01 01", 5, false},
      {"route reject indefinite", As<RouteRejectArgument>(), "30 80 58 01 01 00 00", 7, false},
      {"route reject loose end", As<RouteRejectArgument>(), "30 80 58 01 01 00 07", 7, true},
      {"media list empty", As<MediaServList>(), "30 00", 2, false},
      {"media list indefinite empty", As<MediaServList>(), "30 80 00 00", 4, false},
      {"media list loose end", As<MediaServList>(), "30 80 00 05", 4, true},
      {"media events one element, loose end", As<MediaEvtsList>(), "30 80 80 02 01 80 00 05", 8,
       true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const Decoded d = c.decode(Hex(c.hex));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(d.ok) << d.code << " " << d.error;
    EXPECT_EQ(d.bytesDecoded, c.bytes);
    EXPECT_EQ(err, c.warning ? kEocWarning : "");
    EXPECT_EQ(d.error, "");
  }
}

TEST(SystemCapabilityEdges, StrictEndAfterTheLastElementWritesNoWarning) {
  MediaEvtsList events;
  ::testing::internal::CaptureStderr();
  const Decoded d = Decode(events, Hex("30 80 80 02 01 80 81 02 01 80 00 05"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.code, -12);
}

struct PrintCase {
  const char* name;
  std::function<std::string(bool)> print;
  const char* plain;
  const char* markup;
};

TEST(SystemCapabilityEdges, PrintsInPlainAndMarkUpMode) {
  const PrintCase cases[] = {
      {"named algorithm",
       [](bool m) {
         SelectValue v;
         v = 3;
         return PrintText(v, m);
       },
       " = 3 (aCD)", " = <INT>3</INT><CNST> (aCD)</CNST>"},
      {"reject cause",
       [](bool m) {
         RejectCause v;
         v = 2;
         return PrintText(v, m);
       },
       " = 2 (queueTimeOverflow)", " = <INT>2</INT><CNST> (queueTimeOverflow)</CNST>"},
      {"unnamed reject cause",
       [](bool m) {
         RejectCause v;
         v = 6;
         return PrintText(v, m);
       },
       " = 6", " = <INT>6</INT><CNST></CNST>"},
      {"empty sequence",
       [](bool m) { return PrintText(RequestSysStatArg(), m); },
       "{ -- SEQUENCE -- \n\n}", "{ <REM>-- SEQUENCE -- </REM>\n\n}"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.print(false), c.plain);
    EXPECT_EQ(c.print(true), c.markup);
  }
}

}  // namespace
}  // namespace CSTA3V6::testing
