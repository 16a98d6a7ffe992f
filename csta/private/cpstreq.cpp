#include "csta/private/cpstreq.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

using priv::NumName;

constexpr NumName kActFeatBits[] = {
    {0x02, "Call Forwarding Active"},
    {0x04, "Do Not Disturb Active"},
    {0x08, "Stop Hunt Active"},
    {0x10, "Unavailable Active"},
};

constexpr NumName kCpStateNames[] = {
    {0, " (Idle)"},
    {1, " (Dialing)"},
    {2, " (DialingExternal)"},
    {3, " (RingBack)"},
    {4, " (Ringing)"},
    {5, " (TalkingInternal)"},
    {6, " (TalkingOutgoing)"},
    {7, " (TalkingIncoming)"},
    {8, " (Busy)"},
    {9, " (Held)"},
    {10, " (LineLockout)"},
    {11, " (Overriding)"},
    {255, " (Unknown)"},
};

constexpr NumName kCidNames[] = {{255, " (Call Processing Not Active)"}};
constexpr NumName kRedirectionTypeNames[] = {{218, " (InternalDevice)"},
                                             {219, " (ExternalDevice)"}};
constexpr NumName kRedirectionReasonNames[] = {{0, " (ReasonUnknown)"},
                                               {15, " (CallForwardingAllCalls)"}};

constexpr unsigned char kDeviceId = 0xF3;
// Second byte of the device item; the decoder does not read it.
constexpr unsigned char kDeviceMark = 0xD3;
constexpr unsigned char kStateId = 0xF1;
constexpr unsigned char kForwardingId = 0xE2;
constexpr unsigned char kReasonId = 0xED;

// An item of id, one byte, count and counted octets; true when it lies within n.
bool CountedItemFits(const unsigned char* p, std::size_t n) {
  return n >= 3 && 3 + std::size_t{p[2]} <= n;
}

}  // namespace

void CPSTREQ::Decode(const unsigned char* p, std::size_t n) {
  while (n > 0) {
    std::size_t used = 0;
    if (n > 2 && p[0] == kDeviceId) {
      if (!CountedItemFits(p, n)) return;
      const std::size_t len = p[2];
      priv::SetOcts(device, p + 3, len, true);
      p += 3 + len;
      n -= 3 + len;
      used += 3 + len;
    }
    // The forwarding item follows the device item, or the state item as our encoder writes it.
    const auto forwarding = [&]() -> bool {
      if (n == 0 || p[0] != kForwardingId) return true;
      if (!CountedItemFits(p, n)) return false;
      const std::size_t flen = p[2];
      CpstreqForwarding f;
      f.redirectionType = p[1];
      priv::SetOcts(f, p + 3, flen, true);
      forwardingDestination = std::move(f);
      p += 3 + flen;
      n -= 3 + flen;
      used += 3 + flen;
      return true;
    };
    if (used > 0 && !forwarding()) return;
    if (n >= 6 && p[0] == kStateId) {
      state = CpstreqState{p[2] + 256 * p[3], p[4], p[5]};
      p += 6;
      n -= 6;
      used += 6;
      if (!forwarding()) return;
    }
    if (n >= 4 && p[0] == kReasonId) {
      redirectionReason = p[2];
      p += 4;
      n -= 4;
      used += 4;
    }
    if (used == 0) return;
  }
}

std::size_t CPSTREQ::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const std::size_t len = priv::CountFit(priv::Len(device));
  priv::Put8(out, kDeviceId);
  priv::Put8(out, kDeviceMark);
  priv::Put8(out, len);
  priv::PutOcts(out, device, len);
  if (state) {
    priv::Put8(out, kStateId);
    priv::Put8(out, 0x06);
    priv::PutLE16(out, static_cast<unsigned>(state->actFeat));
    priv::Put8(out, static_cast<unsigned>(state->cpState));
    priv::Put8(out, static_cast<unsigned>(state->cid));
  }
  if (forwardingDestination) {
    const std::size_t flen = priv::CountFit(priv::Len(*forwardingDestination));
    priv::Put8(out, kForwardingId);
    priv::Put8(out, static_cast<unsigned>(forwardingDestination->redirectionType));
    priv::Put8(out, flen);
    priv::PutOcts(out, *forwardingDestination, flen);
  }
  if (redirectionReason)
    priv::PutByteElement(out, kReasonId, static_cast<unsigned>(*redirectionReason));
  return out.size() - start;
}

obgstream& CPSTREQ::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- CPSTREQ --");
  b.Member() << "Device";
  priv::Value(os, device);
  if (state) {
    b.Member() << "ActFeat = ";
    priv::Number(os, state->actFeat);
    if (state->actFeat > 0) {
      EndLine(os);
      WriteIndent(os);
      os << "{";
      IndentIn(os);
      bool first = true;
      for (const NumName& bit : kActFeatBits) {
        if (!(state->actFeat & 0xFF & bit.value)) continue;
        if (!first) os << ",";
        first = false;
        EndLine(os);
        WriteIndent(os);
        os << bit.name;
      }
      EndLine(os);
      IndentOut(os);
      WriteIndent(os);
      os << "}";
    }
    b.Member() << "CPState = ";
    priv::NumberAndName(os, kCpStateNames, state->cpState);
    b.Member() << "Cid = ";
    priv::NumberAndName(os, kCidNames, state->cid);
  }
  if (forwardingDestination) {
    b.Member() << "ForwardingDestination";
    priv::Value(os, static_cast<const AsnOcts&>(*forwardingDestination));
    b.Member() << "RedirectionType = ";
    priv::NumberAndName(os, kRedirectionTypeNames, forwardingDestination->redirectionType);
  }
  if (redirectionReason) {
    b.Member() << "RedirectionReason = ";
    priv::NumberAndName(os, kRedirectionReasonNames, *redirectionReason);
  }
  return os;
}

}  // namespace CSTA3V6
