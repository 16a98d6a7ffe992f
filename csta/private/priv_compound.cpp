#include "csta/private/priv_compound.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

// Reads a part "id, n, n octets" at p[pos]; false when it runs past n.
bool ReadPart(const unsigned char* p, std::size_t n, std::size_t& pos, AsnOcts& into,
              bool zeroEnded) {
  if (pos + 2 > n) return false;
  const std::size_t len = p[pos + 1];
  if (pos + 2 + len > n) return false;
  priv::SetOcts(into, p + pos + 2, len, zeroEnded);
  pos += 2 + len;
  return true;
}

void PutPart(PrivBytes& out, unsigned id, const AsnOcts& o, std::size_t len) {
  priv::Put8(out, id);
  priv::Put8(out, len);
  priv::PutOcts(out, o, len);
}

std::uint32_t BE16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t BE32(const unsigned char* p) { return BE16(p) << 16 | BE16(p + 2); }

void OctetsMember(priv::BannerPrint& b, obgstream& os, const char* name, const AsnOcts& o) {
  b.Member() << name;
  priv::Value(os, o);
}

}  // namespace

// Partner connection ---------------------------------------------------------------------------

std::size_t PrivPartnerConnection::Decode(const unsigned char* p, std::size_t n) {
  if (n < 2 || p[0] != 0xEF) return 0;
  std::size_t pos = 2;
  if (pos < n && p[pos] == 0xC3) {
    AsnOcts o;
    if (!ReadPart(p, n, pos, o, true)) return 0;
    callID = std::move(o);
  }
  if (pos < n && p[pos] == 0xD3) {
    AsnOcts o;
    if (!ReadPart(p, n, pos, o, true)) return 0;
    deviceID = std::move(o);
  }
  return pos;
}

std::size_t PrivPartnerConnection::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const std::size_t callLen = callID ? priv::CountFit(priv::Len(*callID), 4) : 0;
  const std::size_t used = callID ? callLen + 2 : 0;
  const std::size_t devLen = deviceID ? priv::CountFit(priv::Len(*deviceID), used + 2) : 0;
  priv::Put8(out, 0xEF);
  priv::Put8(out, used + (deviceID ? devLen + 2 : 0));
  if (callID) PutPart(out, 0xC3, *callID, callLen);
  if (deviceID) PutPart(out, 0xD3, *deviceID, devLen);
  return out.size() - start;
}

obgstream& PrivPartnerConnection::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- Partner Connection --");
  if (callID) OctetsMember(b, os, "CallID", *callID);
  if (deviceID) OctetsMember(b, os, "DeviceID", *deviceID);
  return os;
}

// Tracer status --------------------------------------------------------------------------------

PrivTracerStatusInfo::PrivTracerStatusInfo()
    : maxQueuedMessages(0),
      presentQueuedMessages(0),
      maxUsedCTITasks(0),
      presentUsedCTITasks(0),
      maxSendBytes(0),
      maxReceiveBytes(0) {}

std::size_t PrivTracerStatusInfo::Decode(const unsigned char* p, std::size_t n) {
  if (n < kSize || p[0] != 0xB0) return 0;
  maxQueuedMessages = static_cast<int>(BE16(p + 2));
  presentQueuedMessages = static_cast<int>(BE16(p + 4));
  maxUsedCTITasks = static_cast<int>(BE16(p + 8));
  presentUsedCTITasks = static_cast<int>(BE16(p + 10));
  maxSendBytes = static_cast<int>(BE32(p + 14));
  maxReceiveBytes = static_cast<int>(BE32(p + 20));
  return kSize;
}

std::size_t PrivTracerStatusInfo::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  auto u = [](const AsnInt& v) { return static_cast<std::uint32_t>(int(v)); };
  priv::Put8(out, 0xB0);
  priv::Put8(out, 0x06);
  priv::PutBE16(out, u(maxQueuedMessages) & 0xFFFF);
  priv::PutBE16(out, u(presentQueuedMessages) & 0xFFFF);
  priv::Put8(out, 0xB1);
  priv::Put8(out, 0x06);
  priv::PutBE16(out, u(maxUsedCTITasks) & 0xFFFF);
  priv::PutBE16(out, u(presentUsedCTITasks) & 0xFFFF);
  priv::Put8(out, 0xB2);
  priv::Put8(out, 0x06);
  priv::PutBE32(out, u(maxSendBytes));
  priv::Put8(out, 0xB3);
  priv::Put8(out, 0x06);
  priv::PutBE32(out, u(maxReceiveBytes));
  return out.size() - start;
}

obgstream& PrivTracerStatusInfo::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- Tracer Status Info --");
  const struct {
    const char* name;
    const AsnInt& v;
  } members[] = {
      {"Max Queued Messages", maxQueuedMessages},
      {"Present Queued Messages", presentQueuedMessages},
      {"Max Used CTI Tasks", maxUsedCTITasks},
      {"Present Used CTI Tasks", presentUsedCTITasks},
      {"Max Send Bytes", maxSendBytes},
      {"Max Receive Bytes", maxReceiveBytes},
  };
  for (const auto& m : members) {
    b.Member() << m.name;
    priv::Value(os, m.v);
  }
  return os;
}

// Call linkage ---------------------------------------------------------------------------------

int CAclGid::Decode(const unsigned char* p, std::size_t n) {
  length = static_cast<int>(n);
  if (n != 0) priv::SetOcts(octets, p, n, false);
  return length;
}

obgstream& CAclGid::Print(obgstream& os) const {
  os << " GID ";
  priv::Value(os, octets);
  EndLine(os);
  return os;
}

int CAclTid::Decode(const unsigned char* p, std::size_t n) {
  length = static_cast<int>(n);
  if (n != 0) priv::SetOcts(octets, p, n, false);
  return length;
}

obgstream& CAclTid::Print(obgstream& os) const {
  if (length == 0) return os;
  os << " TID ";
  priv::Value(os, octets);
  EndLine(os);
  return os;
}

std::size_t CPrivCallLinkage::Decode(const unsigned char* p, std::size_t n) {
  if (n < 2 || p[0] != 0xE7) return 0;
  linkageLength = p[1];
  if (linkageLength == 0) return 0;
  const std::size_t total = std::size_t(linkageLength) + 2;
  if (total > n) return 0;
  std::size_t g = 0;
  if (n > 2 && p[2] == 0xC4) {
    if (n < 4) return 0;
    g = p[3];
    if (4 + g > n) return 0;
    aclGid.Decode(p + 4, g);
  }
  if (g + 2 < std::size_t(linkageLength) && 4 + g < n && p[4 + g] == 0xC5) {
    if (5 + g >= n) return 0;
    const std::size_t t = p[5 + g];
    if (6 + g + t > n) return 0;
    aclTid.Decode(p + 6 + g, t);
  }
  return total;
}

std::size_t CPrivCallLinkage::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const std::size_t g = priv::CountFit(priv::Len(aclGid.octets));
  const std::size_t t = priv::CountFit(priv::Len(aclTid.octets));
  priv::Put8(out, 0xE7);
  priv::Put8(out, static_cast<unsigned>(linkageLength));
  PutPart(out, 0xC4, aclGid.octets, g);
  if (aclTid.length != 0) PutPart(out, 0xC5, aclTid.octets, t);
  return out.size() - start;
}

obgstream& CPrivCallLinkage::Print(obgstream& os) const {
  priv::BannerBlock block(os, "-- PrivCallLinkage --");
  EndLine(os);
  WriteIndent(os);
  priv::Value(os, aclGid);
  if (aclTid.length != 0) {
    WriteIndent(os);
    priv::Value(os, aclTid);
  }
  return os;
}

// CDR extensions -------------------------------------------------------------------------------

std::size_t CRingDuration::Decode(const unsigned char* p, std::size_t n) {
  if (n < 4) return 0;
  if (p[0] == 0xC6) {
    priv::SetOcts(min, p + 2, 1, false);
    priv::SetOcts(sec, p + 3, 1, false);
  }
  return 4;
}

std::size_t CRingDuration::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  priv::Put8(out, 0xC6);
  priv::Put8(out, 0x02);
  priv::Put8(out, priv::First(min));
  priv::Put8(out, priv::First(sec));
  return out.size() - start;
}

obgstream& CRingDuration::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- Ring Duration --");
  OctetsMember(b, os, "min", min);
  OctetsMember(b, os, "sec", sec);
  return os;
}

std::size_t PrivCdrExtensions::Decode(const unsigned char* p, std::size_t n) {
  if (n < 1 || p[0] != 0xE4) return 0;
  std::size_t pos = 2;
  if (n <= pos) return n < pos ? 0 : pos;
  if (p[2] == 0xC6) {
    if (n < 6) return 0;
    const std::size_t next = std::size_t{p[3]} + 4;
    if (next > n) return 0;
    CRingDuration r;
    priv::SetOcts(r.min, p + 4, 1, false);
    priv::SetOcts(r.sec, p + 5, 1, false);
    ringDuration = std::move(r);
    pos = next;
  }
  if (pos < n && p[pos] == 0xC7) {
    AsnOcts o;
    if (!ReadPart(p, n, pos, o, true)) return 0;
    msn = std::move(o);
  }
  if (pos < n && p[pos] == 0xC8) {
    AsnOcts o;
    if (!ReadPart(p, n, pos, o, true)) return 0;
    providerCBC = std::move(o);
  }
  return pos;
}

std::size_t PrivCdrExtensions::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  std::size_t used = ringDuration ? 4 : 0;
  const std::size_t msnLen = msn ? priv::CountFit(priv::Len(*msn), used + 2) : 0;
  used += msn ? msnLen + 2 : 0;
  const std::size_t cbcLen = providerCBC ? priv::CountFit(priv::Len(*providerCBC), used + 2) : 0;
  used += providerCBC ? cbcLen + 2 : 0;
  priv::Put8(out, 0xE4);
  priv::Put8(out, used);
  if (ringDuration) ringDuration->Encode(out);
  if (msn) PutPart(out, 0xC7, *msn, msnLen);
  if (providerCBC) PutPart(out, 0xC8, *providerCBC, cbcLen);
  return out.size() - start;
}

obgstream& PrivCdrExtensions::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- CDR Extensions --");
  if (ringDuration) {
    b.Member();
    priv::Value(os, *ringDuration);
  }
  if (msn) OctetsMember(b, os, "MSN", *msn);
  if (providerCBC) OctetsMember(b, os, "ProviderCBC", *providerCBC);
  return os;
}

// Trunk interface ------------------------------------------------------------------------------

std::size_t TrunkInterface::Decode(const unsigned char* p, std::size_t n) {
  if (n < 4) return 0;
  const std::size_t len = p[3];
  if (4 + len > n) return 0;
  priv::SetOcts(*this, p, 1, false);
  priv::SetOcts(lengthOctet, p + 1, 1, false);
  priv::SetOcts(thirdOctet, p + 2, 1, false);
  priv::SetOcts(trunkID, p + 4, len, false);
  return n;
}

std::size_t TrunkInterface::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const std::size_t len = priv::CountFit(priv::Len(trunkID));
  priv::Put8(out, 0xE6);
  priv::Put8(out, priv::First(lengthOctet));
  priv::Put8(out, priv::First(thirdOctet));
  priv::Put8(out, len);
  priv::PutOcts(out, trunkID, len);
  return out.size() - start;
}

// Button elements ------------------------------------------------------------------------------

std::size_t PrivButtonInformation::Decode(const unsigned char* p, std::size_t n) {
  if (n < kSize) return 0;
  priv::SetOcts(buttonFunction, p + 2, 3, true);
  return kSize;
}

std::size_t PrivButtonInformation::Encode(PrivBytes& out) const {
  const unsigned char bytes[kSize] = {0xEC, 0, 0, 0, 0, 0};
  priv::PutRaw(out, bytes, kSize);
  return kSize;
}

obgstream& PrivButtonInformation::Print(obgstream& os) const {
  os << "buttonFunction";
  priv::Value(os, buttonFunction);
  EndLine(os);
  return os;
}

std::size_t PrivButtonInformationResult::Decode(const unsigned char* p, std::size_t n) {
  if (n < 2) return 0;
  const int count = p[1];
  if ((count == 1 && n < 3) || (count == 2 && n < 4)) return 0;
  numberOfBLFS = count;
  if (count == 1 || count == 2) priv::SetOcts(id1, p + 2, 1, true);
  if (count == 2) priv::SetOcts(id2, p + 3, 1, true);
  return n;
}

std::size_t PrivButtonInformationResult::Encode(PrivBytes& out) const {
  const unsigned char filler[4] = {0, 0, 0, 0};
  priv::PutRaw(out, filler, sizeof filler);
  return sizeof filler;
}

obgstream& PrivButtonInformationResult::Print(obgstream& os) const {
  os << "number of BLFS ";
  priv::Value(os, numberOfBLFS);
  EndLine(os);
  if (int(numberOfBLFS) == 1) {
    WriteIndent(os);
    os << " id ";
    priv::Value(os, id1);
  } else if (int(numberOfBLFS) == 2) {
    WriteIndent(os);
    os << " id 1 ";
    priv::Value(os, id1);
    EndLine(os);
    WriteIndent(os);
    os << " id 2 ";
    priv::Value(os, id2);
  }
  return os;
}

PrivButtonPressEventInfo::PrivButtonPressEventInfo() : buttonModeService(false) {}

std::size_t PrivButtonPressEventInfo::Decode(const unsigned char* p, std::size_t n) {
  if (n < 3) return 0;
  buttonModeService = p[2] == 1;
  return n;
}

std::size_t PrivButtonPressEventInfo::Encode(PrivBytes& out) const {
  const unsigned char bytes[4] = {0xEB, 0x02, static_cast<unsigned char>(bool(buttonModeService)),
                                  0xFF};
  priv::PutRaw(out, bytes, sizeof bytes);
  return sizeof bytes;
}

obgstream& PrivButtonPressEventInfo::Print(obgstream& os) const {
  os << "ButtonMode Service";
  priv::Value(os, buttonModeService);
  return os;
}

}  // namespace CSTA3V6
