// The copy check shared by the message tests: copies of a decoded message must not depend on it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "csta/msg/csta_msg.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {

// A copy and an assigned copy of msg still encode to wire and print as printed once msg is
// cleared; anything they share with it shows under the address sanitizer.
inline void ExpectCopiesOutliveSource(CSTAMsg& msg, const Bytes& wire, const std::string& printed) {
  CSTAMsg copy(msg);
  CSTAMsg assigned;
  assigned = msg;
  msg = CSTAMsg();
  EXPECT_EQ(HexOf(EncodeMsg(copy)), HexOf(wire));
  EXPECT_EQ(HexOf(EncodeMsg(assigned)), HexOf(wire));
  EXPECT_EQ(PrintMsg(copy), printed);
  EXPECT_EQ(PrintMsg(assigned), printed);
}

}  // namespace CSTA3V6::testing
