// Octets that must never appear in a trace, such as a login password. They code as an OCTET
// STRING; their print shows one asterisk per octet and nothing of the octets themselves.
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

}  // namespace CSTA3V6
