// Values that must never appear in a trace: the password of a login and whatever else an
// authentication value carries. They code as an OCTET STRING or a BIT STRING; their print
// shows one asterisk per octet or bit and nothing of the value itself.
#pragma once

#include "csta/runtime/asn_prim.h"

namespace CSTA3V6 {

class SecretOcts : public AsnOcts {
 public:
  SecretOcts() = default;
  SecretOcts(const SecretOcts&) = default;
  SecretOcts& operator=(const SecretOcts&) = default;

  obgstream& Print(obgstream& os) const override;
};

class SecretBits : public AsnBits {
 public:
  SecretBits() = default;
  SecretBits(const SecretBits&) = default;
  SecretBits& operator=(const SecretBits&) = default;

  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
