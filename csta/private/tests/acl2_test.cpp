// The private ACL envelope and MAINT.
#include "csta/private/acl2.h"

#include <gtest/gtest.h>

#include "csta/private/amhost.h"
#include "csta/private/cpstreq.h"
#include "csta/private/maint.h"
#include "csta/private/mr.h"
#include "csta/private/systrace.h"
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

ACL2 Decoded(const PrivBytes& wire) {
  ACL2 a;
  a.Decode(wire.data(), wire.size());
  return a;
}

TEST(Acl2, HeartbeatMessage) {
  const ACL2 a = Decoded(Bytes({0x1A, 0x04, 0x06, 0xC0, 0x22, 0x04, 0x02, 0x07}));
  EXPECT_EQ(a.application, 6);
  EXPECT_EQ(a.action, 192);
  const auto* m = dynamic_cast<const MAINT*>(a.payload.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->messageType, MAINT::HeartbeatMessage);
  EXPECT_EQ(int(m->crossRef), 7);
  EXPECT_EQ(PrintText(a),
            "{ -- ACL --\n"
            "  Action = START,\n"
            "  Application = 6 (MAINT)\n"
            "  { -- MAINT --\n"
            "    MessageType = 2 (HeartbeatMessage),\n"
            "    CrossRef = 7\n"
            "  }\n"
            "}");
  EXPECT_EQ(PrintText(a, true).substr(0, 23), "{ <REM>-- ACL --</REM>\n");
  EXPECT_EQ(Encoded(a), Bytes({0x1A, 0x04, 0x06, 0xC0, 0x22, 0x04, 0x02, 0x07}));
}

TEST(Acl2, LoopBackMessageKeepsItsDataAndReencodes) {
  const PrivBytes wire = Bytes({0x1A, 0x04, 0x06, 0x00, 0x22, 0x04, 0x01, 0x05, 0x41, 0x42, 0x43});
  const ACL2 a = Decoded(wire);
  const auto* m = dynamic_cast<const MAINT*>(a.payload.get());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->loopData);
  EXPECT_EQ(std::string(m->loopData->Text()), "ABC");
  EXPECT_EQ(Encoded(a), wire);

  // Items ahead of the header stay items: after it they would be loop data.
  const PrivBytes items =
      Bytes({0x1A, 0x04, 0x06, 0x00, 0x23, 0x04, 0x2C, 0x01, 0x22, 0x04, 0x01, 0x05, 0x41});
  const ACL2 withItems = Decoded(items);
  const auto* im = dynamic_cast<const MAINT*>(withItems.payload.get());
  ASSERT_NE(im, nullptr);
  ASSERT_TRUE(im->repetitionTime && im->loopData);
  EXPECT_EQ(Encoded(withItems), items);
  EXPECT_EQ(PrintText(Decoded(Encoded(withItems))), PrintText(withItems));
}

TEST(Acl2, HeaderOnlyApplications) {
  const struct {
    PrivBytes wire;
    int application;
    const char* print;
  } cases[] = {
      {Bytes({0x1A, 0x04, 0x01, 0x09}), 1,
       "{ -- ACL --\n  Action = 9,\n  Application = 1 (Vivo)\n}"},
      {Bytes({0x1A, 0x04, 0x63, 0xA2}), 99,
       "{ -- ACL --\n  Action =  TRACER_START ,\n  Application = 99\n}"},
  };
  for (const auto& c : cases) {
    const ACL2 a = Decoded(c.wire);
    EXPECT_EQ(a.application, c.application);
    EXPECT_EQ(a.payload, nullptr);
    EXPECT_EQ(PrintText(a), c.print);
    EXPECT_EQ(Encoded(a), c.wire);
  }
}

TEST(Acl2, PayloadClassFollowsTheApplication) {
  const struct {
    int application;
    bool (*is)(const AsnType*);
  } cases[] = {
      {2, [](const AsnType* p) { return dynamic_cast<const AMHOST*>(p) != nullptr; }},
      {3, [](const AsnType* p) { return dynamic_cast<const MR*>(p) != nullptr; }},
      {6, [](const AsnType* p) { return dynamic_cast<const MAINT*>(p) != nullptr; }},
      {7, [](const AsnType* p) { return dynamic_cast<const CPSTREQ*>(p) != nullptr; }},
      {240, [](const AsnType* p) { return dynamic_cast<const SysTRACE*>(p) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.application);
    const ACL2 a = Decoded(Bytes({0x1A, 0x04, c.application, 0xA2}));
    EXPECT_TRUE(c.is(a.payload.get()));
    const ACL2 copy(a);
    EXPECT_TRUE(c.is(copy.payload.get()));
    EXPECT_NE(copy.payload.get(), a.payload.get());
  }
}

TEST(Acl2, SystemTraceIsReadFromTheHeaderAndRoundTrips) {
  const ACL2 a = Decoded(Bytes({0x1A, 0x04, 0xF0, 0xA4}));
  const auto* s = dynamic_cast<const SysTRACE*>(a.payload.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->action, 164);
  EXPECT_EQ(PrintText(a),
            "{ -- ACL --\n"
            "  Action =  QUEUE_STATUS ,\n"
            "  Application = 240\n"
            "   {  -- QUEUE -- \n"
            "    164  Queue Status Get  \n"
            "  }\n"
            "}");
  const PrivBytes out = Encoded(a);
  EXPECT_EQ(out, Bytes({0x1A, 0x04, 0xF0, 0xA4, 0x1A, 0x04, 0xF0, 0xA4}));
  const ACL2 back = Decoded(out);
  EXPECT_EQ(dynamic_cast<const SysTRACE*>(back.payload.get())->action, 164);
}

TEST(Acl2, NewMessageAndShortOctets) {
  EXPECT_EQ(Encoded(ACL2()), Bytes({0x1A, 0x04, 0xFF, 0x00}));
  const ACL2 shortMsg = Decoded(Bytes({0x1A, 0x04, 0x02}));
  EXPECT_EQ(shortMsg.application, 255);
  EXPECT_EQ(shortMsg.payload, nullptr);
}

TEST(Acl2, CopyAndAssignmentAreDeep) {
  ACL2 a = Decoded(Bytes({0x1A, 0x04, 0x02, 0x00, 0x1E, 0x08, 0x01, 0x02, 0x00, 0x00, 0x06, 0x00,
                          0xA3, 0x07, 0x03, 0x41, 0x42, 0x43, 0x00}));
  ACL2 b;
  b = a;
  a.payload.reset();
  const auto* m = dynamic_cast<const AMHOST*>(b.payload.get());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->elements.Count(), 1);
  EXPECT_EQ(std::string(m->elements.At(0)->octets.Text()), "ABC");
  b = a;
  EXPECT_EQ(b.payload, nullptr);
}

// MAINT ---------------------------------------------------------------------------------------

TEST(Maint, EncodesEveryItemInOrder) {
  MAINT m;
  m.messageType = MAINT::SwitchHeartbeatOn;
  m.crossRef = 3;
  m.date = std::array<unsigned char, 3>{24, 12, 31};
  m.time = std::array<unsigned char, 3>{10, 20, 30};
  m.repetitionTime = AsnInt(300);
  EXPECT_EQ(Encoded(m), Bytes({0x22, 0x04, 0x03, 0x03,          //
                               0xB8, 0x06, 0x00, 24,   12, 31,  //
                               0xB9, 0x06, 0x00, 10,   20, 30,  //
                               0x23, 0x04, 0x2C, 0x01}));
  EXPECT_EQ(PrintText(m),
            "{ -- MAINT --\n"
            "  MessageType = 3 (SwitchHeartbeatOn),\n"
            "  CrossRef = 3,\n"
            "  Date = 24.12.31,\n"
            "  Time = 10:20:30,\n"
            "  RepetitionTime = 300\n"
            "}");
  const PrivBytes wire = Encoded(m);
  MAINT back;
  back.Decode(wire.data(), wire.size());
  ASSERT_TRUE(back.date && back.time && back.repetitionTime);
  EXPECT_EQ(int(*back.repetitionTime), 300);
  EXPECT_EQ(Encoded(back), wire);
}

TEST(Maint, ItemsThatDoNotFitEndTheDecoding) {
  const struct {
    const char* what;
    PrivBytes wire;
    bool date;
    bool repetition;
  } cases[] = {
      {"date with five bytes", Bytes({0x22, 0x04, 0x02, 0x01, 0xB8, 0x06, 0x00, 0x01, 0x02}), false,
       false},
      {"repetition after a bad id", Bytes({0x22, 0x04, 0x02, 0x01, 0x99, 0x23, 0x04, 0x01, 0x00}),
       false, false},
      {"repetition with three bytes", Bytes({0x22, 0x04, 0x02, 0x01, 0x23, 0x04, 0x01}), false,
       false},
      {"date then repetition",
       Bytes({0x22, 0x04, 0x02, 0x01, 0xB8, 0x06, 0x00, 0x01, 0x02, 0x03, 0x23, 0x04, 0x01, 0x00}),
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MAINT m;
    m.Decode(c.wire.data(), c.wire.size());
    EXPECT_EQ(int(m.crossRef), 1);
    EXPECT_EQ(bool(m.date), c.date);
    EXPECT_EQ(bool(m.repetitionTime), c.repetition);
  }
}

}  // namespace
}  // namespace CSTA3V6
