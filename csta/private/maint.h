// MAINT: heartbeat and loop-back messages of private ACL application 6.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

class MAINT : public AsnType {
 public:
  enum MessageType {
    LoopBackMessage = 1,
    HeartbeatMessage = 2,
    SwitchHeartbeatOn = 3,
    SwitchHeartbeatOff = 4,
  };

  int messageType = HeartbeatMessage;
  AsnInt crossRef;
  std::optional<std::array<unsigned char, 3>> date;
  std::optional<std::array<unsigned char, 3>> time;
  std::optional<AsnInt> repetitionTime;  // 16 bits little-endian on the wire
  std::optional<AsnOcts> loopData;

  MAINT() = default;
  MAINT(const MAINT&) = default;
  MAINT& operator=(const MAINT&) = default;
  ~MAINT() override = default;

  void Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
