// CPSTREQ: call-processing state of a device, carried by private ACL application 7.
#pragma once

#include <cstddef>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

struct CpstreqState {
  int actFeat = 0;  // active features, 16 bits little-endian on the wire
  int cpState = 0;
  int cid = 0;
};

class CpstreqForwarding : public AsnOcts {
 public:
  int redirectionType = 0;
};

class CPSTREQ : public AsnType {
 public:
  AsnOcts device;
  std::optional<CpstreqState> state;
  std::optional<CpstreqForwarding> forwardingDestination;
  std::optional<int> redirectionReason;

  CPSTREQ() = default;
  CPSTREQ(const CPSTREQ&) = default;
  CPSTREQ& operator=(const CPSTREQ&) = default;
  ~CPSTREQ() override = default;

  void Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
