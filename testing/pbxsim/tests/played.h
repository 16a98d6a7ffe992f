// Reading back what the simulated PBX plays: a message decoded by the codec, as the trace
// prints it and encoded again.
#pragma once

#include <sstream>
#include <string>

#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/block.h"

namespace pbxsim::testing {

struct Played {
  bool ok = false;
  std::string text;  // the decoded message as the trace prints it; the error when not ok
  Bytes reencoded;
};

inline Played Play(const Bytes& invoke) {
  Played p;
  CSTA3V6::CSTAMsg msg;
  std::ostringstream err;
  p.ok = CSTA3V6::CSTAMsg::Decode(msg, invoke.data(), invoke.size(), &err, nullptr);
  if (!p.ok) {
    p.text = err.str();
    return p;
  }
  std::ostringstream os;
  msg.PrintText(os, false, 2);
  p.text = os.str();
  Bytes out(4096);
  out.resize(msg.Encode(out.data(), out.size()));
  p.reencoded = out;
  return p;
}

}  // namespace pbxsim::testing
