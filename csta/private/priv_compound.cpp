#include "csta/private/priv_compound.h"

#include "csta/private/priv_ids.h"
#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

namespace element = priv::element;
namespace part = priv::part;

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

// A count byte describes at most 255 bytes after it, so no element is longer than this. The
// parts of the partner connection and the CDR extensions are read without their element's
// count byte; one that would take its element beyond this size ends the element before it (the
// bytes are then read as what follows), so that every element decoded encodes as it was read.
constexpr std::size_t kMaxElementSize = 2 + 255;

enum class Part { kTaken, kPastTheOctets, kPastTheElement };

// Takes the part "id, n, n octets" at p[pos] into into (zero-ended) and moves pos past it.
Part TakePart(const unsigned char* p, std::size_t n, std::size_t& pos, AsnOcts& into) {
  if (pos + 2 > n || pos + 2 + p[pos + 1] > n) return Part::kPastTheOctets;
  if (pos + 2 + p[pos + 1] > kMaxElementSize) return Part::kPastTheElement;
  const bool taken = ReadPart(p, n, pos, into, true);
  return taken ? Part::kTaken : Part::kPastTheOctets;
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
  if (n < 2 || p[0] != element::kPartnerConnection) return 0;
  std::size_t pos = 2;
  if (pos < n && p[pos] == part::kCallID) {
    AsnOcts o;
    const Part taken = TakePart(p, n, pos, o);
    if (taken == Part::kPastTheOctets) return 0;
    if (taken == Part::kPastTheElement) return pos;
    callID = std::move(o);
  }
  if (pos < n && p[pos] == part::kDeviceID) {
    AsnOcts o;
    const Part taken = TakePart(p, n, pos, o);
    if (taken == Part::kPastTheOctets) return 0;
    if (taken == Part::kPastTheElement) return pos;
    deviceID = std::move(o);
  }
  return pos;
}

std::size_t PrivPartnerConnection::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const std::size_t callLen = callID ? priv::CountFit(priv::Len(*callID), 4) : 0;
  const std::size_t used = callID ? callLen + 2 : 0;
  const std::size_t devLen = deviceID ? priv::CountFit(priv::Len(*deviceID), used + 2) : 0;
  priv::Put8(out, element::kPartnerConnection);
  priv::Put8(out, used + (deviceID ? devLen + 2 : 0));
  if (callID) PutPart(out, part::kCallID, *callID, callLen);
  if (deviceID) PutPart(out, part::kDeviceID, *deviceID, devLen);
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
  if (n < kSize || p[0] != element::kTracerStatusInfo) return 0;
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
  priv::Put8(out, part::kTracerQueue);
  priv::Put8(out, 0x06);
  priv::PutBE16(out, u(maxQueuedMessages) & 0xFFFF);
  priv::PutBE16(out, u(presentQueuedMessages) & 0xFFFF);
  priv::Put8(out, part::kTracerTasks);
  priv::Put8(out, 0x06);
  priv::PutBE16(out, u(maxUsedCTITasks) & 0xFFFF);
  priv::PutBE16(out, u(presentUsedCTITasks) & 0xFFFF);
  priv::Put8(out, part::kTracerSend);
  priv::Put8(out, 0x06);
  priv::PutBE32(out, u(maxSendBytes));
  priv::Put8(out, part::kTracerReceive);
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
  if (n < 2 || p[0] != element::kCallLinkage) return 0;
  linkageLength = p[1];
  if (linkageLength == 0) return 0;
  const std::size_t total = std::size_t(linkageLength) + 2;
  if (total > n) return 0;
  // The parts are read within the element's own count; one that runs past it is left out, and
  // what follows the element is the next element.
  std::size_t g = 0;
  if (p[2] == part::kGlobalCallID && total >= 4) {
    g = p[3];
    if (4 + g <= total) {
      aclGid.Decode(p + 4, g);
    } else {
      g = 0;
    }
  }
  const std::size_t tid = 4 + g;
  if (g + 2 < std::size_t(linkageLength) && tid + 1 < total && p[tid] == part::kThreadID) {
    const std::size_t t = p[tid + 1];
    if (tid + 2 + t <= total) aclTid.Decode(p + tid + 2, t);
  }
  return total;
}

std::size_t CPrivCallLinkage::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  // A thread id without octets would read back as none, so it is not written.
  const bool withTid = aclTid.length != 0 && priv::Len(aclTid.octets) != 0;
  // The global call id leaves room for at least one octet of thread id.
  const std::size_t g = priv::CountFit(priv::Len(aclGid.octets), 2 + (withTid ? 3 : 0));
  const std::size_t t = withTid ? priv::CountFit(priv::Len(aclTid.octets), 4 + g) : 0;
  // The count is what follows it, whatever count the value was decoded with.
  priv::Put8(out, element::kCallLinkage);
  priv::Put8(out, static_cast<unsigned>(2 + g + (withTid ? 2 + t : 0)));
  PutPart(out, part::kGlobalCallID, aclGid.octets, g);
  if (withTid) PutPart(out, part::kThreadID, aclTid.octets, t);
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
  if (p[0] == part::kRingDuration) {
    priv::SetOcts(min, p + 2, 1, false);
    priv::SetOcts(sec, p + 3, 1, false);
  }
  return 4;
}

std::size_t CRingDuration::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  priv::Put8(out, part::kRingDuration);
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
  if (n < 1 || p[0] != element::kCdrExtensions) return 0;
  std::size_t pos = 2;
  if (n <= pos) return n < pos ? 0 : pos;
  if (p[2] == part::kRingDuration) {
    if (n < 6) return 0;
    const std::size_t next = std::size_t{p[3]} + 4;
    if (next > n) return 0;
    if (next > kMaxElementSize) return pos;
    CRingDuration r;
    priv::SetOcts(r.min, p + 4, 1, false);
    priv::SetOcts(r.sec, p + 5, 1, false);
    ringDuration = std::move(r);
    pos = next;
  }
  if (pos < n && p[pos] == part::kMsn) {
    AsnOcts o;
    const Part taken = TakePart(p, n, pos, o);
    if (taken == Part::kPastTheOctets) return 0;
    if (taken == Part::kPastTheElement) return pos;
    msn = std::move(o);
  }
  if (pos < n && p[pos] == part::kProviderCBC) {
    AsnOcts o;
    const Part taken = TakePart(p, n, pos, o);
    if (taken == Part::kPastTheOctets) return 0;
    if (taken == Part::kPastTheElement) return pos;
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
  priv::Put8(out, element::kCdrExtensions);
  priv::Put8(out, used);
  if (ringDuration) ringDuration->Encode(out);
  if (msn) PutPart(out, part::kMsn, *msn, msnLen);
  if (providerCBC) PutPart(out, part::kProviderCBC, *providerCBC, cbcLen);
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
  priv::Put8(out, element::kTrunkInterface);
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

// The bytes after the id carry no field of a request; the function stands where the decoder
// reads it, so that a decoded element passes through unchanged.
std::size_t PrivButtonInformation::Encode(PrivBytes& out) const {
  unsigned char bytes[kSize] = {element::kButtonInformation, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < priv::Len(buttonFunction); ++i) {
    bytes[2 + i] = priv::Data(buttonFunction)[i];
  }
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

// Four bytes laid out as the decoder reads them: the id, the count and the ids it names (0
// where none), so that a decoded element passes through unchanged rather than turning into
// other elements.
std::size_t PrivButtonInformationResult::Encode(PrivBytes& out) const {
  const int count = int(numberOfBLFS);
  const unsigned char bytes[4] = {
      element::kButtonInformationResult, static_cast<unsigned char>(count),
      static_cast<unsigned char>(count == 1 || count == 2 ? priv::First(id1) : 0),
      static_cast<unsigned char>(count == 2 ? priv::First(id2) : 0)};
  priv::PutRaw(out, bytes, sizeof bytes);
  return sizeof bytes;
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
  const unsigned char bytes[4] = {element::kButtonPressEventInfo, 0x02,
                                  static_cast<unsigned char>(bool(buttonModeService)), 0xFF};
  priv::PutRaw(out, bytes, sizeof bytes);
  return sizeof bytes;
}

obgstream& PrivButtonPressEventInfo::Print(obgstream& os) const {
  os << "ButtonMode Service";
  priv::Value(os, buttonModeService);
  return os;
}

}  // namespace CSTA3V6
