// Private data element values made of several fields: partner connection, tracer status, call
// linkage, CDR extensions, trunk interface and the button elements.
//
// Decode gets a pointer to the element-id byte and the octets that remain, and returns the bytes
// consumed, or 0 when the bytes are not such an element or a part runs past the octets.
// Encode appends the element and returns the bytes appended.
#pragma once

#include <cstddef>
#include <optional>

#include "csta/private/priv_bytes.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

class PrivPartnerConnection : public AsnType {
 public:
  std::optional<AsnOcts> callID;
  std::optional<AsnOcts> deviceID;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class PrivTracerStatusInfo : public AsnType {
 public:
  static constexpr std::size_t kSize = 24;

  AsnInt maxQueuedMessages;      // 16 bits
  AsnInt presentQueuedMessages;  // 16 bits
  AsnInt maxUsedCTITasks;        // 16 bits
  AsnInt presentUsedCTITasks;    // 16 bits
  AsnInt maxSendBytes;           // 32 bits
  AsnInt maxReceiveBytes;        // 32 bits

  PrivTracerStatusInfo();
  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

// Global call id (0xC4) and thread id (0xC5) parts of a call linkage.
class CAclGid : public AsnType {
 public:
  int length = 0;  // 0: absent
  AsnOcts octets;

  int Decode(const unsigned char* p, std::size_t n);
  obgstream& Print(obgstream& os) const override;
};

class CAclTid : public AsnType {
 public:
  int length = 0;  // 0: absent
  AsnOcts octets;

  int Decode(const unsigned char* p, std::size_t n);
  obgstream& Print(obgstream& os) const override;
};

class CPrivCallLinkage : public AsnType {
 public:
  int linkageLength = 0;  // the element's count byte
  CAclGid aclGid;
  CAclTid aclTid;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class CRingDuration : public AsnType {
 public:
  AsnOcts min;
  AsnOcts sec;

  // The 4-byte part C6 02 min sec.
  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class PrivCdrExtensions : public AsnType {
 public:
  std::optional<CRingDuration> ringDuration;
  std::optional<AsnOcts> msn;
  std::optional<AsnOcts> providerCBC;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

// The base octets hold the id octet.
class TrunkInterface : public AsnOcts {
 public:
  AsnOcts lengthOctet;
  AsnOcts thirdOctet;
  AsnOcts trunkID;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
};

class PrivButtonInformation : public AsnType {
 public:
  static constexpr std::size_t kSize = 6;

  AsnOcts buttonFunction;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class PrivButtonInformationResult : public AsnType {
 public:
  AsnInt numberOfBLFS;
  AsnOcts id1;
  AsnOcts id2;

  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

class PrivButtonPressEventInfo : public AsnType {
 public:
  AsnBool buttonModeService;

  PrivButtonPressEventInfo();
  std::size_t Decode(const unsigned char* p, std::size_t n);
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;
};

}  // namespace CSTA3V6
