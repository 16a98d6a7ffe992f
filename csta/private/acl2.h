// ACL2: the private ACL message envelope (header 1A 04 application action) and its payload.
#pragma once

#include <cstddef>
#include <memory>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

class ACL2 : public AsnType {
 public:
  enum Application {
    Vivo = 1,
    AmhostApplication = 2,
    MrApplication = 3,
    MaintApplication = 6,
    CpstreqApplication = 7,
    SysTraceApplication = 240,
  };

  int application = 255;
  int action = 0;
  // AMHOST, MR, MAINT, CPSTREQ or SysTRACE, by application; null when absent.
  std::unique_ptr<AsnType> payload;

  ACL2() = default;
  ACL2(const ACL2& other);
  ACL2& operator=(const ACL2& other);
  ~ACL2() override;

  // Reads one message of n octets starting at its 0x1A.
  void Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
