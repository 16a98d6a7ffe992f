#include "csta/private/amhost.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

using priv::NumName;

// Element types that the print treats on their own.
constexpr int kCauseType = 0xAD;
constexpr int kDssInfoType = 0xAF;
constexpr int kLedBroadcastType = 0xB0;
constexpr int kFeaturesType = 0xE6;
constexpr int kFeatures2Type = 0xE7;

constexpr NumName kElementNames[] = {
    {0xA1, "COS Day/Night"},
    {0xA2, "Call/Subscriber Number"},
    {0xA3, "Name"},
    {0xA5, "Personal Identification Number"},
    {0xA8, "SwitchMode"},
    {0xA9, "Switch Type"},
    {0xAB, "Device Type"},
    {kCauseType, "Cause"},
    {kDssInfoType, " DSSINFO "},
    {kLedBroadcastType, " LEDBROADCASTELEMENT "},
    {0xD3, "Device ID"},
    {0xD4, "Announcement 1 ID"},
    {0xD5, "Announcement 2 ID"},
    {0xD6, "Music On Hold 1 ID"},
    {0xD7, "Music On Hold 2 ID"},
    {0xD8, "Device ID Night"},
    {0xD9, "Overflow Device ID"},
    {0xE1, "Announcement 1 Time"},
    {0xE3, "Announcement 2 Recycle Time"},
    {0xE4, "Announcement 2 Time"},
    {kFeaturesType, "Features"},
    {kFeatures2Type, "Features2"},
    {0xED, "Night Dial Number"},
    {0xEE, "NITEPWD"},
    {0xF1, "Overflow Threshold"},
    {0xF2, "Overflow Time"},
    {0xF3, "Pre-Announcement 1 Time"},
    {0xF4, "Pre-Announcement 2 Time"},
    {0xF5, "Queue Threshold Maximum"},
    {0xF6, "Queue Threshold Minimum"},
    {0xF8, "Time"},
};

constexpr NumName kNounNames[] = {
    {1, " (Station)"},
    {2, " (Connection Group Switch Over)"},
    {6, " (Group Definition)"},
    {7, " (Group Assignment)"},
    {8, " (Time)"},
    {10, " (ServerFlagDSS) "},
    {11, " (LedBroadcast) "},
};

constexpr NumName kVerbNames[] = {
    {1, " (Change)"}, {2, " (Display)"}, {4, " (Switch)"}, {5, " (Add)"},
    {6, " (Move)"},   {7, " (Delete)"},  {8, " (Set)"},
};

constexpr NumName kMessageTypeNames[] = {
    {1, " (Register)"},  {2, " (RegisterAck)"}, {3, " (RegisterReject)"}, {4, " (Cancel)"},
    {5, " (CancelAck)"}, {6, " (Data)"},        {7, " (DataAck)"},        {8, " (DataNak)"},
};

constexpr NumName kCauseNames[] = {
    {1, " (No AMHOST Header)"},
    {2, " (WrongNounNumber)"},
    {4, " (Wrong Verb Number)"},
    {5, " (Wrong Parameter)"},
    {6, " (Missing Parameter)"},
    {12, " (No Contents)"},
    {13, " (Undefined Error)"},
    {20, " (Element Out Of Range)"},
    {48, " (No Station)"},
    {49, " (Station Does Not Exist)"},
    {60, " (Group Does Not Exist)"},
    {62, " (Overflow Destination Does Not Exist)"},
    {66, " (Night Destination Does NotExist)"},
    {68, " (Member Does Not Exist)"},
    {71, " (Not Member Of Group)"},
    {73, " (RCDA Does Not Exist)"},
    {82, " (Member Already In An ACD Group)"},
    {84, " (Call Number Does Not Exist)"},
};

constexpr unsigned char kHeaderId = 0x1E;
constexpr std::size_t kHeaderSize = 8;

int KindOf(int type) { return AmhostElementKinds[static_cast<unsigned char>(type)]; }

void BitsFromBytes(AsnBits& bits, unsigned b0, unsigned b1) {
  for (int i = 0; i < 8; ++i) {
    bits.SetBit(i, (b0 >> i) & 1);
    bits.SetBit(8 + i, (b1 >> i) & 1);
  }
}

void BytesFromBits(PrivBytes& out, const AsnBits& bits) {
  unsigned b0 = 0, b1 = 0;
  for (int i = 0; i < 8; ++i) {
    if (bits.GetBit(i)) b0 |= 1u << i;
    if (bits.GetBit(8 + i)) b1 |= 1u << i;
  }
  priv::Put8(out, b0);
  priv::Put8(out, b1);
}

}  // namespace

std::optional<std::size_t> AMHOST_Element::Decode(const unsigned char* p, std::size_t n) {
  if (n < 2) return std::nullopt;
  type = p[0];
  kind = KindOf(type);
  const std::size_t count = p[1];
  std::size_t consumed = count;  // most kinds consume their count byte's worth
  std::size_t needed = 0;        // octets the layout reads
  switch (kind) {
    case AmhostByte:
      needed = 3;
      if (n >= needed) value = p[2];
      break;
    case AmhostFramedText:
      needed = priv::ReadFramedText(p, n, octets);
      break;
    case AmhostWord:
      needed = 4;
      if (n >= needed) value = p[2] + 256 * p[3];
      break;
    case AmhostCountedText:
      needed = 2 + count;
      consumed = 2 + count;
      if (n >= needed) priv::SetOcts(octets, p + 2, count, true);
      break;
    case AmhostTime:
      needed = 6;
      if (n >= needed) {
        time[0] = p[3];
        time[1] = p[4];
        time[2] = p[5];
      }
      break;
    case AmhostBitSets:
      needed = 6;
      if (n >= needed) {
        BitsFromBytes(bitfield, p[2], p[3]);
        BitsFromBytes(mask, p[4], p[5]);
      }
      break;
    case AmhostLedBroadcast: {
      const std::size_t deviceLen = count >= 4 ? count - 4 : 0;
      needed = 4 + deviceLen;
      if (n >= needed) {
        priv::SetOcts(button, p + 2, 1, true);
        priv::SetOcts(mode, p + 3, 1, true);
        priv::SetOcts(device, p + 4, deviceLen, true);
      }
      break;
    }
    case AmhostFlag:
      needed = 3;
      if (n >= needed) dssStatus = p[2] != 0;
      break;
    default:  // no value: skipped by its count byte
      break;
  }
  if (needed > n || consumed > n) return std::nullopt;
  return consumed;
}

std::size_t AMHOST_Element::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const unsigned t = static_cast<unsigned char>(type);
  switch (KindOf(type)) {
    case AmhostByte:
      priv::PutByteElement(out, t, static_cast<unsigned>(int(value)));
      break;
    case AmhostFramedText:
      priv::PutFramedText(out, t, octets);
      break;
    case AmhostWord:
      priv::Put8(out, t);
      priv::Put8(out, 0x04);
      priv::PutLE16(out, static_cast<unsigned>(int(value)));
      break;
    case AmhostCountedText: {
      const std::size_t len = priv::CountFit(priv::Len(octets));
      priv::Put8(out, t);
      priv::Put8(out, len);
      priv::PutOcts(out, octets, len);
      break;
    }
    case AmhostTime:
      priv::Put8(out, t);
      priv::Put8(out, 0x06);
      priv::Put8(out, 0x00);  // filler
      priv::PutRaw(out, time, 3);
      break;
    case AmhostBitSets:
      priv::Put8(out, t);
      priv::Put8(out, 0x06);
      BytesFromBits(out, bitfield);
      BytesFromBits(out, mask);
      break;
    case AmhostLedBroadcast: {
      const std::size_t len = priv::CountFit(priv::Len(device), 4);
      priv::Put8(out, t);
      priv::Put8(out, len + 4);
      priv::Put8(out, priv::First(button));
      priv::Put8(out, priv::First(mode));
      priv::PutOcts(out, device, len);
      break;
    }
    default:  // kinds 0, 8 and 9 are not encoded
      break;
  }
  return out.size() - start;
}

obgstream& AMHOST_Element::Print(obgstream& os) const {
  const char* name = priv::NameOf(kElementNames, type);
  os << (name ? name : "???");
  if (type == kDssInfoType || type == kLedBroadcastType) EndLine(os);
  switch (KindOf(type)) {
    case AmhostByte:
    case AmhostWord:
      priv::Value(os, value);
      break;
    case AmhostFramedText:
    case AmhostCountedText:
      priv::Value(os, octets);
      break;
    case AmhostTime:
      os << " = ";
      priv::ThreeNumbers(os, time, ':');
      break;
    case AmhostLedBroadcast:
      WriteIndent(os);
      WriteIndent(os);
      os << "device ";
      priv::Value(os, device);
      EndLine(os);
      WriteIndent(os);
      WriteIndent(os);
      os << " button ";
      priv::Value(os, button);
      EndLine(os);
      WriteIndent(os);
      WriteIndent(os);
      os << " mode ";
      priv::Value(os, mode);
      break;
    case AmhostFlag:
      WriteIndent(os);
      os << " DSS - Status : ";
      priv::Value(os, dssStatus);
      break;
    default:
      break;
  }
  if (type == kCauseType) {
    if (const char* cause = priv::NameOf(kCauseNames, int(value))) os << cause;
  }
  if (type == kFeaturesType && (int(value) & 0x10)) os << " (Host Controlled Distribution)";
  if (type == kFeatures2Type && KindOf(type) == AmhostBitSets) {
    EndLine(os);
    WriteIndent(os);
    os << "{ ";
    IndentIn(os);
    EndLine(os);
    WriteIndent(os);
    os << "Bitfield";
    priv::Value(os, bitfield);
    EndLine(os);
    WriteIndent(os);
    os << "Mask";
    priv::Value(os, mask);
    if (!mask.AllZero()) {
      EndLine(os);
      WriteIndent(os);
      os << "{";
      IndentIn(os);
      if (mask.GetBit(7)) {
        EndLine(os);
        WriteIndent(os);
        os << "CallReject = " << (bitfield.GetBit(7) ? "1" : "0");
      }
      EndLine(os);
      IndentOut(os);
      WriteIndent(os);
      os << "}";
    }
    EndLine(os);
    IndentOut(os);
    WriteIndent(os);
    os << "} ";
  }
  return os;
}

void AMHOST::Decode(const unsigned char* p, std::size_t n) {
  priv::DecodeElements(
      p, n, kHeaderId, kHeaderSize,
      [this](const unsigned char* h) {
        nounNr = h[2];
        verbNr = h[3];
        messageType = h[6];
      },
      elements);
}

std::size_t AMHOST::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  const unsigned char header[kHeaderSize] = {
      kHeaderId, 0x08, static_cast<unsigned char>(nounNr),      static_cast<unsigned char>(verbNr),
      0x00,      0x00, static_cast<unsigned char>(messageType), 0x00};
  priv::PutRaw(out, header, kHeaderSize);
  for (const auto* e = elements.first; e; e = e->next) e->value.Encode(out);
  return out.size() - start;
}

obgstream& AMHOST::Print(obgstream& os) const {
  priv::BannerBlock block(os, "-- AMHOST --");
  EndLine(os);
  WriteIndent(os);
  os << "NounNr = ";
  priv::NumberAndName(os, kNounNames, nounNr);
  os << ",";
  EndLine(os);
  WriteIndent(os);
  os << "VerbNr = ";
  priv::NumberAndName(os, kVerbNames, verbNr);
  os << ",";
  EndLine(os);
  WriteIndent(os);
  os << "MessageType = ";
  priv::NumberAndName(os, kMessageTypeNames, messageType);
  if (elements.Count() > 0) {
    os << ",";
    EndLine(os);
    WriteIndent(os);
    os << "Elements";
    priv::Value(os, elements);
  }
  return os;
}

}  // namespace CSTA3V6
