// SysTRACE: tracer and queue-status commands of private ACL application 240.
#pragma once

#include <cstddef>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

class SysTRACE : public AsnType {
 public:
  unsigned char header[3] = {0x1A, 0x04, 0xF0};
  int action = 0;

  SysTRACE() = default;
  SysTRACE(const SysTRACE&) = default;
  SysTRACE& operator=(const SysTRACE&) = default;
  ~SysTRACE() override = default;

  // Reads the whole ACL message, its header included.
  void Decode(const unsigned char* p, std::size_t n);
  // Appends one group 1A 04 F0 action; returns 4.
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
