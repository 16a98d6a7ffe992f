// The types that the operation value of a ROSE invoke or result selects for its open argument or
// result. A value without a bound type (outside 1..511, or not bound yet) has no entry: its open
// value is a bare AsnType that nothing encodes or decodes.
#pragma once

#include <cstdint>

#include "csta/runtime/asn_buf.h"

namespace CSTA3V6 {

class AsnType;

// The members of one bound type, reached through the open value's AsnType pointer. The value
// handed in must be an object of that type (Create made it, or a builder put one there).
struct OpenTypeOps {
  AsnType* (*create)();
  AsnLen (*encode)(const AsnType& value, AsnBuf& b);
  void (*decode)(AsnType& value, AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  void (*assign)(AsnType& to, const AsnType& from);
  // Whether value is an object of the bound type.
  bool (*holds)(const AsnType& value);
};

// The argument type of an invoke with this operation value, or null.
const OpenTypeOps* ArgumentOps(std::int32_t operationValue);
// The result type of a result with this operation value, or null.
const OpenTypeOps* ResultOps(std::int32_t operationValue);

}  // namespace CSTA3V6
