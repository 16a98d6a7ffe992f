// A hand-written OCTET STRING type that a generated module refers to by name: it prints its
// octets in its own way, so tests can tell that the generated code went through it.
#pragma once

#include "csta/runtime/asn_prim.h"
#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {

class HandOctets : public AsnOcts {
 public:
  obgstream& Print(obgstream& os) const override {
    return os << " = hand(" << static_cast<int>(length) << ")";
  }
};

}  // namespace CSTA3V6
