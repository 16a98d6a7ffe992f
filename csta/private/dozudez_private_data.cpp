#include "csta/private/dozudez_private_data.h"

#include "csta/asn1/gen_support.h"
#include "csta/private/priv_ids.h"
#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

using Element = DozudezPrivateDataElement;
using priv::NumName;
namespace id = priv::element;

constexpr NumName kDisModNames[] = {
    {0, " (DisplayText)"},
    {1, " (Display Text With Attention Ring)"},
    {2, " (Cancel Text)"},
};

constexpr NumName kVivoCseNames[] = {
    {109, " (Not Enough Digits)"},   {116, " (Destination Blocked)"},
    {119, " (Number Unobtainable)"}, {120, " (Wrong Class Of Service)"},
    {135, " (Not Possible)"},        {244, " (Try Again, No Ressources)"},
    {245, " (Next Parameter)"},      {246, " (Last Parameter)"},
    {255, " (Not provided)"},
};

constexpr NumName kInputCtrlNames[] = {
    {1, " (Accept And Echo Input)"},
    {2, " (Input Is Ignored)"},
    {3, " (Accept Input And Echo Asterisks)"},
    {255, " (Not provided)"},
};

constexpr NumName kRoutingModeNames[] = {
    {0, " (allow ServerRouting)"},
    {1, " (prevent ServerRouting)"},
    {2, " (allow ServerRouting if service fails)"},
    {3, " (prevent ServerRouting if service applies)"},
};

// Printed in parentheses after the number.
constexpr AsnNamedNumber kTracerActionNames[] = {
    {162, "Tracer Start"},
    {163, "Tracer Stop"},
    {164, "Get Status Info"},
    {165, "Reset Status Info"},
};

constexpr AsnNamedNumber kRouteNames[] = {{0, "incoming"}, {1, "outgoing"}};

void BitsFromByte(AsnBits& bits, unsigned byte) {
  for (int i = 0; i < 8; ++i) bits.SetBit(i, (byte >> i) & 1);
}

unsigned ByteFromBits(const AsnBits& bits) {
  unsigned byte = 0;
  for (int i = 0; i < 8; ++i)
    if (bits.GetBit(i)) byte |= 1u << i;
  return byte;
}

// A named INTEGER or ENUMERATED print, as the generated types print theirs.
template <std::size_t N>
void NamedNumber(obgstream& os, const AsnInt& v, const AsnNamedNumber (&names)[N]) {
  AsnPrintNamedNumber(os, v, names, N);
}

// A named BIT STRING print with one named bit (bit 0), as the generated types print theirs.
void NamedBits(obgstream& os, const AsnBits& bits, const char* bit0Name) {
  const AsnNamedBit names[] = {{0, bit0Name}};
  AsnPrintNamedBits(os, bits, names, 1);
}

// A one-byte-count octets element (kinds 0, 5, 7, 9 and 19): id, n, n octets.
std::size_t DecodeCounted(const unsigned char* p, std::size_t n, AsnOcts& into, bool zeroEnded) {
  if (n < 2) return 0;
  const std::size_t len = p[1];
  if (2 + len > n) return 0;
  priv::SetOcts(into, p + 2, len, zeroEnded);
  return 2 + len;
}

void EncodeCounted(PrivBytes& out, unsigned elementId, const AsnOcts& o) {
  const std::size_t len = priv::CountFit(priv::Len(o));
  priv::Put8(out, elementId);
  priv::Put8(out, len);
  priv::PutOcts(out, o, len);
}

unsigned IdOfOctetsKind(int kind) {
  switch (kind) {
    case Element::PrivAgentIDCid:
      return id::kAgentID;
    case Element::PrivDeviceIDCid:
      return id::kDeviceID;
    case Element::PrivNewMasterDeviceIDCid:
      return id::kNewMasterDeviceID;
    default:
      return id::kPartnerDeviceID;
  }
}

// Copies a value of the element kind's class; null when it is not of that class.
template <class T>
std::unique_ptr<AsnType> CloneAs(const AsnType& v) {
  if (auto* t = dynamic_cast<const T*>(&v)) return std::make_unique<T>(*t);
  return nullptr;
}

std::unique_ptr<AsnType> CloneValue(int kind, const AsnType* v) {
  if (!v) return nullptr;
  switch (kind) {
    case Element::PrivAgentIDCid:
    case Element::PrivDeviceIDCid:
    case Element::PrivNewMasterDeviceIDCid:
    case Element::PrivPartnerDeviceIDCid:
      return CloneAs<AsnOcts>(*v);
    case Element::PrivHCSDCid:
      return CloneAs<PrivHCSD>(*v);
    case Element::PrivCallQLenCid:
      return CloneAs<AsnInt>(*v);
    case Element::PrivVivoCid:
      return CloneAs<PrivVivo>(*v);
    case Element::PrivPartnerConnectionCid:
      return CloneAs<PrivPartnerConnection>(*v);
    case Element::PrivDeviceIndicationCid:
      return CloneAs<PrivDeviceIndication>(*v);
    case Element::PrivSDConnectionIDCid:
      return CloneAs<PrivSDConnectionID>(*v);
    case Element::PrivTracerActionCid:
      return CloneAs<PrivTracerAction>(*v);
    case Element::PrivTracerStatusInfoCid:
      return CloneAs<PrivTracerStatusInfo>(*v);
    case Element::PrivButtonInformationCid:
      return CloneAs<PrivButtonInformation>(*v);
    case Element::PrivButtonInformationResultCid:
      return CloneAs<PrivButtonInformationResult>(*v);
    case Element::PrivButtonPressEventInfoCid:
      return CloneAs<PrivButtonPressEventInfo>(*v);
    case Element::PrivCallLinkageCid:
      return CloneAs<CPrivCallLinkage>(*v);
    case Element::PrivTrunkInterfaceCid:
      return CloneAs<TrunkInterface>(*v);
    case Element::PrivInvolvedGroupCid:
      return CloneAs<CPrivInvolvedGroup>(*v);
    case Element::PrivCdrExtensionsCid:
      return CloneAs<PrivCdrExtensions>(*v);
    case Element::PrivExtendedRequestCid:
      return CloneAs<ExtendedRequest>(*v);
    case Element::PrivParkPositionCid:
      return CloneAs<ParkPosition>(*v);
    case Element::PrivRoutingOptionsCid:
      return CloneAs<CPrivRoutingOptions>(*v);
    default:
      return nullptr;
  }
}

}  // namespace

// Value prints ---------------------------------------------------------------------------------

obgstream& PrivHCSD::Print(obgstream& os) const {
  os << "DisMod = ";
  priv::NumberAndName(os, kDisModNames, disMod);
  return os;
}

obgstream& PrivVivo::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- Vivo --");
  b.Member() << "VivoCse = ";
  priv::NumberAndName(os, kVivoCseNames, vivoCse);
  b.Member() << "InputCtrl = ";
  priv::NumberAndName(os, kInputCtrlNames, inputCtrl);
  b.Member() << "ApplSubId";
  priv::Value(os, applSubId);
  return os;
}

obgstream& CPrivRoutingOptions::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- private Routing Options --");
  b.Member() << "RoutingMode = ";
  priv::Number(os, routingMode);
  const char* name = priv::NameOf(kRoutingModeNames, routingMode);
  os << (name ? name : " (Not provided)");
  b.Member() << "Cycle";
  priv::Value(os, cycle);
  return os;
}

obgstream& PrivSDConnectionID::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- Connection Route --");
  b.Member() << "CallID";
  priv::Value(os, callID);
  b.Member() << "Route";
  NamedNumber(os, route, kRouteNames);
  return os;
}

obgstream& PrivTracerAction::Print(obgstream& os) const {
  NamedNumber(os, *this, kTracerActionNames);
  return os;
}

obgstream& PrivDeviceIndication::Print(obgstream& os) const {
  NamedBits(os, *this, "User generated");
  return os;
}

obgstream& ExtendedRequest::Print(obgstream& os) const {
  NamedBits(os, *this, "ExtendedButtonInfoFlag");
  return os;
}

obgstream& CPrivInvolvedGroup::Print(obgstream& os) const {
  os << " Group : ";
  priv::Value(os, group);
  return os;
}

// Element --------------------------------------------------------------------------------------

DozudezPrivateDataElement::DozudezPrivateDataElement(const DozudezPrivateDataElement& other)
    : AsnType(other),
      choiceId(other.choiceId),
      value_(CloneValue(other.choiceId, other.value_.get())) {}

DozudezPrivateDataElement& DozudezPrivateDataElement::operator=(
    const DozudezPrivateDataElement& other) {
  if (this != &other) {
    value_ = CloneValue(other.choiceId, other.value_.get());
    choiceId = other.choiceId;
  }
  return *this;
}

DozudezPrivateDataElement::~DozudezPrivateDataElement() = default;

std::size_t DozudezPrivateDataElement::Decode(const unsigned char* p, std::size_t n) {
  if (n == 0) return 0;
  switch (p[0]) {
    case id::kAgentID:
      return DecodeCounted(p, n, Make<AsnOcts>(PrivAgentIDCid), true);
    case id::kDeviceID:
      return DecodeCounted(p, n, Make<AsnOcts>(PrivDeviceIDCid), true);
    case id::kNewMasterDeviceID:
      return DecodeCounted(p, n, Make<AsnOcts>(PrivNewMasterDeviceIDCid), true);
    case id::kPartnerDeviceID:
      return DecodeCounted(p, n, Make<AsnOcts>(PrivPartnerDeviceIDCid), true);
    case id::kHCSD:
      if (n < 3) return 0;
      Make<PrivHCSD>(PrivHCSDCid).disMod = p[2];
      return 3;
    case id::kCallQLen:
      if (n < 4) return 0;
      Make<AsnInt>(PrivCallQLenCid) = p[2];
      return 4;
    case id::kVivo: {
      if (n < 5) return 0;
      PrivVivo& v = Make<PrivVivo>(PrivVivoCid);
      v.vivoCse = p[2];
      v.inputCtrl = p[3];
      v.applSubId = p[4];
      return 5;
    }
    case id::kDeviceIndication:
      if (n < 3) return 0;
      BitsFromByte(Make<PrivDeviceIndication>(PrivDeviceIndicationCid), p[2]);
      return 3;
    case id::kExtendedRequest:
      if (n < 3) return 0;
      BitsFromByte(Make<ExtendedRequest>(PrivExtendedRequestCid), p[2]);
      return 3;
    case id::kSDConnectionID: {
      if (n < 6) return 0;
      PrivSDConnectionID& v = Make<PrivSDConnectionID>(PrivSDConnectionIDCid);
      priv::SetOcts(v.callID, p + 2, 2, true);
      v.route = p[4];
      return 6;
    }
    case id::kTracerAction:
      if (n < 4) return 0;
      Make<PrivTracerAction>(PrivTracerActionCid).value = p[3];
      return 4;
    case id::kInvolvedGroup:
      return DecodeCounted(p, n, Make<CPrivInvolvedGroup>(PrivInvolvedGroupCid).group, false) ? n
                                                                                              : 0;
    case id::kParkPosition: {
      if (n < 3) return 0;
      ParkPosition& v = Make<ParkPosition>(PrivParkPositionCid);
      priv::SetOcts(v, p, 1, false);
      priv::SetOcts(v.lengthOctet, p + 1, 1, false);
      priv::SetOcts(v.position, p + 2, 1, false);
      return n;
    }
    case id::kRoutingOptions: {
      if (n < 4) return 0;
      CPrivRoutingOptions& v = Make<CPrivRoutingOptions>(PrivRoutingOptionsCid);
      v.routingMode = p[2];
      v.cycle = p[3];
      return 4;
    }
    case id::kPartnerConnection:
      // Down to the empty element "EF 00" that the encoder writes.
      if (n < 2) return 0;
      return Make<PrivPartnerConnection>(PrivPartnerConnectionCid).Decode(p, n);
    case id::kTracerStatusInfo:
      if (n < PrivTracerStatusInfo::kSize) return 0;
      return Make<PrivTracerStatusInfo>(PrivTracerStatusInfoCid).Decode(p, n);
    case id::kButtonInformation:
      if (n < PrivButtonInformation::kSize) return 0;
      return Make<PrivButtonInformation>(PrivButtonInformationCid).Decode(p, n);
    case id::kButtonInformationResult:
      if (n < 2 || p[1] == 0) return 0;
      return Make<PrivButtonInformationResult>(PrivButtonInformationResultCid).Decode(p, n);
    case id::kButtonPressEventInfo:
      return Make<PrivButtonPressEventInfo>(PrivButtonPressEventInfoCid).Decode(p, n);
    case id::kCallLinkage:
      // Down to the linkage without a global call id "E7 02 C4 00" that the encoder writes.
      if (n < 2) return 0;
      return Make<CPrivCallLinkage>(PrivCallLinkageCid).Decode(p, n);
    case id::kTrunkInterface:
      return Make<TrunkInterface>(PrivTrunkInterfaceCid).Decode(p, n);
    case id::kCdrExtensions:
      // Down to the empty element "E4 00" that the encoder writes.
      if (n < 2) return 0;
      return Make<PrivCdrExtensions>(PrivCdrExtensionsCid).Decode(p, n);
    default:
      return 0;
  }
}

std::size_t DozudezPrivateDataElement::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  switch (choiceId) {
    case PrivAgentIDCid:
    case PrivDeviceIDCid:
    case PrivNewMasterDeviceIDCid:
    case PrivPartnerDeviceIDCid:
      if (const AsnOcts* o = Get<AsnOcts>(choiceId))
        EncodeCounted(out, IdOfOctetsKind(choiceId), *o);
      break;
    case PrivHCSDCid:
      if (const PrivHCSD* v = hcsd()) {
        priv::Put8(out, id::kHCSD);
        priv::Put8(out, 0x01);
        priv::Put8(out, static_cast<unsigned>(v->disMod));
      }
      break;
    case PrivCallQLenCid:
      if (const AsnInt* v = callQLen())
        priv::PutByteElement(out, id::kCallQLen, static_cast<unsigned>(int(*v)));  // value, filler
      break;
    case PrivVivoCid:
      if (const PrivVivo* v = vivo()) {
        priv::Put8(out, id::kVivo);
        priv::Put8(out, 0x03);
        priv::Put8(out, static_cast<unsigned>(v->vivoCse));
        priv::Put8(out, static_cast<unsigned>(v->inputCtrl));
        priv::Put8(out, static_cast<unsigned>(int(v->applSubId)));
      }
      break;
    case PrivDeviceIndicationCid:
      if (const AsnBits* v = deviceIndication()) {
        priv::Put8(out, id::kDeviceIndication);
        priv::Put8(out, 0x01);
        priv::Put8(out, ByteFromBits(*v));
      }
      break;
    case PrivExtendedRequestCid:
      if (const AsnBits* v = extendedRequest()) {
        priv::Put8(out, id::kExtendedRequest);
        priv::Put8(out, 0x01);
        priv::Put8(out, ByteFromBits(*v));
      }
      break;
    case PrivSDConnectionIDCid:
      if (const PrivSDConnectionID* v = sdConnectionID()) {
        const bool two = priv::Len(v->callID) == 2;
        priv::Put8(out, id::kSDConnectionID);
        priv::Put8(out, 0x06);
        priv::Put8(out, two ? priv::Data(v->callID)[0] : 0);
        priv::Put8(out, two ? priv::Data(v->callID)[1] : 0);
        priv::Put8(out, static_cast<unsigned>(int(v->route)));
        priv::Put8(out, 0x00);  // filler
      }
      break;
    case PrivTracerActionCid:
      if (const PrivTracerAction* v = tracerAction()) {
        priv::Put8(out, id::kTracerAction);
        priv::Put8(out, 0x04);
        priv::Put8(out, priv::kTracerActionMark);
        priv::Put8(out, static_cast<unsigned>(int(*v)));
      }
      break;
    case PrivInvolvedGroupCid:
      if (const CPrivInvolvedGroup* v = involvedGroup())
        EncodeCounted(out, id::kInvolvedGroup, v->group);
      break;
    case PrivParkPositionCid:
      if (const ParkPosition* v = parkPosition()) {
        priv::Put8(out, id::kParkPosition);
        priv::Put8(out, priv::First(v->lengthOctet));
        priv::Put8(out, priv::First(v->position));
      }
      break;
    case PrivRoutingOptionsCid:
      if (const CPrivRoutingOptions* v = routingOptions()) {
        priv::Put8(out, id::kRoutingOptions);
        priv::Put8(out, 0x02);
        priv::Put8(out, static_cast<unsigned>(v->routingMode));
        priv::Put8(out, static_cast<unsigned>(int(v->cycle)));
      }
      break;
    case PrivPartnerConnectionCid:
      if (auto* v = partnerConnection()) v->Encode(out);
      break;
    case PrivTracerStatusInfoCid:
      if (auto* v = tracerStatusInfo()) v->Encode(out);
      break;
    case PrivButtonInformationCid:
      if (auto* v = buttonInformation()) v->Encode(out);
      break;
    case PrivButtonInformationResultCid:
      if (auto* v = buttonInformationResult()) v->Encode(out);
      break;
    case PrivButtonPressEventInfoCid:
      if (auto* v = buttonPressEventInfo()) v->Encode(out);
      break;
    case PrivCallLinkageCid:
      if (auto* v = callLinkage()) v->Encode(out);
      break;
    case PrivTrunkInterfaceCid:
      if (auto* v = PrivTrunkInterface()) v->Encode(out);
      break;
    case PrivCdrExtensionsCid:
      if (auto* v = cdrExtensions()) v->Encode(out);
      break;
    default:  // kinds 16, 17 and values outside the table
      break;
  }
  return out.size() - start;
}

obgstream& DozudezPrivateDataElement::Print(obgstream& os) const {
  if (!value_) return os;
  const char* label = nullptr;
  switch (choiceId) {
    case PrivAgentIDCid:
      label = "AgentID";
      break;
    case PrivCallQLenCid:
      label = "CallQLen";
      break;
    case PrivDeviceIDCid:
      label = "DeviceID";
      break;
    case PrivDeviceIndicationCid:
      label = "DeviceIndication";
      break;
    case PrivNewMasterDeviceIDCid:
      label = "New Master DeviceID";
      break;
    case PrivPartnerDeviceIDCid:
      label = "PartnerDeviceID";
      break;
    case PrivTracerActionCid:
      label = "Tracer Action";
      break;
    case PrivExtendedRequestCid:
      label = "ExtendedRequest";
      break;
    case PrivTrunkInterfaceCid:
      if (const TrunkInterface* t = PrivTrunkInterface()) {
        os << " TrunkInterface :";
        priv::Value(os, t->trunkID);
      }
      return os;
    case PrivParkPositionCid:
      if (const ParkPosition* pp = parkPosition()) {
        os << " ParkPosition :";
        priv::Value(os, pp->position);
      }
      return os;
    case 16:
    case 17:
      return os;
    default:
      if (choiceId < 0 || choiceId > PrivRoutingOptionsCid) return os;
      break;
  }
  if (label) os << label;
  priv::Value(os, *value_);
  return os;
}

// DozudezPrivateData
// -------------------------------------------------------------------------------

DozudezPrivateData::DozudezPrivateData() = default;

DozudezPrivateData::DozudezPrivateData(const DozudezPrivateData& other) : AsnOcts(other) {
  CopyDecoded(other);
}

DozudezPrivateData& DozudezPrivateData::operator=(const DozudezPrivateData& other) {
  if (this == &other) return *this;
  AsnOcts::operator=(other);
  CopyDecoded(other);
  return *this;
}

void DozudezPrivateData::CopyDecoded(const DozudezPrivateData& other) {
  choiceId = other.choiceId;
  aclMessage = other.aclMessage ? std::make_unique<ACL2>(*other.aclMessage) : nullptr;
  dozudezPrivateDataElementList =
      other.dozudezPrivateDataElementList
          ? std::make_unique<DozudezPrivateDataElementList>(*other.dozudezPrivateDataElementList)
          : nullptr;
}

DozudezPrivateData::~DozudezPrivateData() = default;

void DozudezPrivateData::DecodePrivate(const unsigned char* p, std::size_t n) {
  aclMessage.reset();
  dozudezPrivateDataElementList.reset();
  if (n > 3 && p[0] == priv::kAclId) {
    choiceId = ACLCid;
    aclMessage = std::make_unique<ACL2>();
    aclMessage->Decode(p, n);
    return;
  }
  choiceId = PrivateDataListCid;
  dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  DozudezPrivateDataElementList& list = *dozudezPrivateDataElementList;
  while (n > 0) {
    DozudezPrivateDataElement* e = list.Append();
    const std::size_t used = e->Decode(p, n);
    if (used == 0 || used > n) {
      list.RemoveAt(list.Count() - 1);
      return;
    }
    p += used;
    n -= used;
  }
}

std::size_t DozudezPrivateData::EncodePrivate(PrivBytes& out) const {
  const std::size_t start = out.size();
  if (choiceId == ACLCid) {
    if (aclMessage) aclMessage->Encode(out);
  } else if (choiceId == PrivateDataListCid) {
    if (dozudezPrivateDataElementList) {
      for (const auto* e = dozudezPrivateDataElementList->first; e; e = e->next)
        e->value.Encode(out);
    }
  }
  return out.size() - start;
}

void DozudezPrivateData::BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded,
                                     DecodeEnv& env) {
  AsnOcts::BDecContent(b, tag, len, bytesDecoded, env);
  DecodePrivate(priv::Data(*this), priv::Len(*this));
}

AsnLen DozudezPrivateData::BEncContent(AsnBuf& b) const {
  if (choiceId == PlainOctetsCid) return AsnOcts::BEncContent(b);
  PrivBytes bytes;
  EncodePrivate(bytes);
  b.PutSegmentReverse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return bytes.size();
}

obgstream& DozudezPrivateData::Print(obgstream& os) const {
  AsnOcts::Print(os);
  if (choiceId == ACLCid && aclMessage) {
    priv::Value(os, *aclMessage);
  } else if (choiceId == PrivateDataListCid && dozudezPrivateDataElementList) {
    priv::BannerBlock block(os, "-- Private Data --");
    for (const auto* e = dozudezPrivateDataElementList->first; e; e = e->next) {
      EndLine(os);
      WriteIndent(os);
      priv::Value(os, e->value);
      if (e->next) os << ", ";
    }
  }
  return os;
}

}  // namespace CSTA3V6
