#include "csta/private/mr.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

using priv::NumName;

constexpr NumName kElementNames[] = {
    {0x79, "Calling Party Number"},
    {0xA0, "Account Code"},
    {0xB2, "Source Extension"},
    {0xB3, "Source Trunk"},
    {0xB5, "Destination Extension"},
    {0xB6, "Destination Trunk"},
    {0xB8, "Call Start Date"},
    {0xB9, "Call Start Time"},
    {0xBA, "Hours"},
    {0xBB, "Minutes"},
    {0xBC, "Seconds"},
    {0xBE, "Listed Directory Number"},
    {0xC6, "Charge Units"},
    {0xC9, "Call Forwarding To Central Office"},
    {0xCF, "Communication Service"},
    {0xD0, "Cause"},
    {0xD1, "Record Type"},
};

constexpr NumName kMessageTypeNames[] = {
    {1, " (Register)"},         {2, " (Register Acknowledge)"},      {3, " (Register Reject)"},
    {4, " (Cancel)"},           {5, " (Cancel Acknowledge)"},        {6, " (Data)"},
    {7, " (Data Acknowledge)"}, {8, " (Data Negative Acknowledge)"},
};

constexpr NumName kCauseNames[] = {
    {1, " (Database Can Not Be Activated)"},
    {2, " (MR Type Not Configured)"},
    {3, " (Wrong Version)"},
};

constexpr unsigned char kHeaderId = 0x21;
constexpr std::size_t kHeaderSize = 6;

int KindOf(int type) { return MrElementKinds[static_cast<unsigned char>(type)]; }

void PutThree(PrivBytes& out, unsigned t, const unsigned char (&v)[3]) {
  priv::Put8(out, t);
  priv::Put8(out, 0x08);
  priv::Put8(out, 0x00);
  priv::Put8(out, 0x00);
  priv::PutRaw(out, v, 3);
  priv::Put8(out, 0x00);
}

}  // namespace

std::optional<std::size_t> MR_Element::Decode(const unsigned char* p, std::size_t n) {
  if (n < 2) return std::nullopt;
  type = p[0];
  kind = KindOf(type);
  const std::size_t size = p[1];  // the element's whole size
  std::size_t needed = 0;
  switch (kind) {
    case MrByte:
      needed = 3;
      if (n >= needed) value = p[2];
      break;
    case MrText:
      needed = priv::ReadFramedText(p, n, octets);
      break;
    case MrTime:
      needed = 7;
      if (n >= needed) {
        time[0] = p[4];
        time[1] = p[5];
        time[2] = p[6];
      }
      break;
    case MrNumber:
      needed = 7;
      if (n >= needed)
        value = static_cast<int>(std::uint32_t{p[3]} | std::uint32_t{p[4]} << 8 |
                                 std::uint32_t{p[5]} << 16 | std::uint32_t{p[6]} << 24);
      break;
    case MrDate:
      needed = 7;
      if (n >= needed) {
        date[0] = p[4];
        date[1] = p[5];
        date[2] = p[6];
      }
      break;
    default:
      break;
  }
  if (needed > n || size > n) return std::nullopt;
  return size;
}

std::size_t MR_Element::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const unsigned t = static_cast<unsigned char>(type);
  switch (KindOf(type)) {
    case MrByte:
      priv::PutByteElement(out, t, static_cast<unsigned>(int(value)));
      break;
    case MrText:
      priv::PutFramedText(out, t, octets);
      break;
    case MrTime:
      PutThree(out, t, time);
      break;
    case MrNumber: {
      const auto v = static_cast<std::uint32_t>(int(value));
      priv::Put8(out, t);
      priv::Put8(out, 0x08);
      priv::Put8(out, 0x00);
      priv::PutLE16(out, v & 0xFFFF);
      priv::PutLE16(out, v >> 16);
      priv::Put8(out, 0x00);
      break;
    }
    case MrDate:
      PutThree(out, t, date);
      break;
    default:
      break;
  }
  return out.size() - start;
}

obgstream& MR_Element::Print(obgstream& os) const {
  const char* name = priv::NameOf(kElementNames, type);
  os << (name ? name : "???");
  switch (KindOf(type)) {
    case MrByte:
    case MrNumber:
      priv::Value(os, value);
      break;
    case MrText:
      priv::Value(os, octets);
      break;
    case MrTime:
      os << " = ";
      priv::ThreeNumbers(os, time, ':');
      break;
    case MrDate:
      os << " = ";
      priv::ThreeNumbers(os, date, '.');
      break;
    default:
      break;
  }
  if (type == 0xD0) {
    if (const char* cause = priv::NameOf(kCauseNames, int(value))) os << cause;
  }
  return os;
}

void MR::Decode(const unsigned char* p, std::size_t n) {
  priv::DecodeElements(
      p, n, kHeaderId, kHeaderSize, [this](const unsigned char* h) { messageType = h[4]; },
      elements);
}

std::size_t MR::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const unsigned char header[kHeaderSize] = {
      kHeaderId, 0x06, 0x00, 0x00, static_cast<unsigned char>(messageType), 0x00};
  priv::PutRaw(out, header, kHeaderSize);
  for (const auto* e = elements.first; e; e = e->next) e->value.Encode(out);
  return out.size() - start;
}

obgstream& MR::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- MR --");
  b.Member() << "MessageType = ";
  priv::NumberAndName(os, kMessageTypeNames, messageType);
  if (elements.Count() > 0) {
    b.Member() << "Elements";
    priv::Value(os, elements);
  }
  return os;
}

}  // namespace CSTA3V6
