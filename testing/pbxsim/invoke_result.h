#pragma once
// Return results for ROSE invokes: what the simulated PBX needs of an invoke (its invoke ID and
// operation value) to answer it with a result of its own making.
#include <cstdint>
#include <optional>

#include "testing/pbxsim/block.h"

namespace pbxsim {

struct InvokeHeader {
  Bytes invoke_id;  // the content octets of the invoke ID, as received
  int32_t operation = 0;
};

// The invoke ID and operation value of a ROSE invoke (definite lengths); nothing for another
// message or one that does not hold them.
std::optional<InvokeHeader> ParseInvoke(const Bytes& message);

// The return result of that invoke: the same invoke ID, the operation value and the result
// octets (an empty result gives a return result without operation value and result).
Bytes ReturnResult(const InvokeHeader& invoke, const Bytes& result);

// The return error of that invoke: a universal failure carrying the operation error `error`.
Bytes OperationErrorOf(const InvokeHeader& invoke, uint8_t error = 12);

}  // namespace pbxsim
