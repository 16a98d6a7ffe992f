// The messages of the codec benchmarks: the AARQ with its login, the AARE, a ROSE invoke of an
// operation without a bound argument type, a ROSE reject, the event report of a delivered event
// as a PBX sends it (76 octets), the makeCall invoke with its result and the switching
// function's full capability report of the simulated PBX. bench_csta_codec times them,
// bench_csta_codec_count runs them under callgrind.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "testing/pbxsim/capability_results.h"
#include "testing/support/hex.h"

namespace CSTA3V6::bench {

inline constexpr int kMessageCount = 8;

inline const char* const kMessageNames[kMessageCount] = {
    "AarqWithLogin",        "Aare",           "InvokeUnbound",  "Reject",
    "EventReportDelivered", "MakeCallInvoke", "MakeCallResult", "SwitchingFunctionCapsFull"};

// Decodes one of the fixed messages below; they are all valid, so a failure is a codec fault.
inline void MustDecode(CSTAMsg& msg, const zudazad::testing::Bytes& octets) {
  if (!CSTAMsg::Decode(msg, octets.data(), octets.size())) std::abort();
}

inline CSTAMsg Message(int which) {
  using zudazad::testing::Bytes;
  using zudazad::testing::Hex;
  CSTAMsg msg;
  switch (which) {
    case 0:
      return Aarq(Hex("54 41 50 49 48 4F 53 54"), Hex("70 61 73 73 77 6F 72 64"));
    case 1:
      return Aare(0, 0, Hex("31 32 33 34"), Hex("56 31 2E 30"));
    case 2: {
      // Operation value 3, which names no operation: the argument is a bare value, which is
      // printed but not sent.
      MustDecode(msg, Hex("A1 06 02 01 05 02 01 03"));
      auto& iv = *static_cast<ROIVapdu*>(static_cast<ROSEapdus*>(msg.value)->value);
      iv.argument = iv.CreateArgument();
      return msg;
    }
    case 3:
      MustDecode(msg, Hex("A4 05 05 00 81 01 01"));
      return msg;
    case 4:
      // cSTAEventReport of a delivered event: 76 octets.
      MustDecode(msg, Hex("a14a0201020201153042550400000001a03aa4386b0f300d80020001a1073005"
                          "80033130306308300680043230303161073005800331303062083006800432"
                          "303031640287004e01020a0116"));
      return msg;
    case 5:
      // makeCall from "100" to "2001"
      MustDecode(msg, Hex("a11a02010102010a3012300580033130303006800432303031830100"));
      return msg;
    case 6:
      // its result: the new call at the calling device
      MustDecode(msg, Hex("A2 1B 02 01 01 30 16 02 01 0A 30 11 6B 0F 30 0D 80 02 00 01 A1 07 30 "
                          "05 80 03 31 30 30"));
      return msg;
    default: {
      // getSwitchingFunctionCapabilities: every element, every capability list.
      const pbxsim::Bytes result = *pbxsim::CapabilityResultMessage(203, 1);
      MustDecode(msg, Bytes(result.begin(), result.end()));
      return msg;
    }
  }
}

}  // namespace CSTA3V6::bench
