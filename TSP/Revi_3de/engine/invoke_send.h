#pragma once
// The part every invoke builder shares: the message with its ROSE invoke, and the step that
// encodes, traces and sends it.
#include <cstdint>
#include <utility>

#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"

namespace CSTA3V6 {
class CSTACommonArguments;
}

namespace revi3de {

// Encodes message into a buffer of kInvokeBufferSize octets, hands it to the CSTA trace as
// sent and to the send step with invokeID as request ID. A message that does not fit is
// traced and not sent.
void EncodeTraceAndSend(const CSTA3V6::CSTAMsg& message, DWORD invokeID, DWORD dwSwitchID,
                        LPCSTR builder);

// Builds the invoke of operation op with a new argument of class Arg, lets fill set its
// members, sends it and returns the invoke ID. The message and all it holds are destroyed
// before the return, also when fill throws.
template <class Arg, class Fill>
DWORD SendInvoke(LPCSTR builder, std::int32_t op, DWORD dwSwitchID, Fill&& fill) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROIVapdu& invoke = message.set_rOSE().set_roiv_apdu();
  const DWORD invokeID = GetNextInvokeID();
  invoke.invokeID = static_cast<std::int32_t>(invokeID);
  invoke.operation_value = op;
  Arg* argument = new Arg;
  invoke.argument = argument;
  std::forward<Fill>(fill)(*argument);
  EncodeTraceAndSend(message, invokeID, dwSwitchID, builder);
  return invokeID;
}

// Private data of the PBX family: a new entry of kind plain octets, or of kind element list
// with one device element (kind 5) or one extended request element (kind 21) with bit 0 set.
void AppendPlainPrivateData(CSTA3V6::CSTACommonArguments& extensions, const BYTE* octets,
                            std::size_t count);
void AppendDeviceElementPrivateData(CSTA3V6::CSTACommonArguments& extensions, LPCSTR device);
void AppendExtendedRequestPrivateData(CSTA3V6::CSTACommonArguments& extensions);

}  // namespace revi3de
