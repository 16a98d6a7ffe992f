// DozudezPrivateData: the private octets of the PBX family inside CSTA private data, with what
// they decode to: one private ACL message, or a list of private data elements.
#pragma once

#include <cstddef>
#include <memory>

#include "csta/private/acl2.h"
#include "csta/private/priv_bytes.h"
#include "csta/private/priv_compound.h"
#include "csta/runtime/asn.h"

namespace CSTA3V6 {

// Values of the simple private data elements ---------------------------------------------------

class PrivHCSD : public AsnType {
 public:
  int disMod = 0;
  obgstream& Print(obgstream& os) const override;
};

class PrivVivo : public AsnType {
 public:
  int vivoCse = 0;
  int inputCtrl = 0;
  AsnInt applSubId{0};
  obgstream& Print(obgstream& os) const override;
};

class CPrivRoutingOptions : public AsnType {
 public:
  int routingMode = 0;
  AsnInt cycle{0};
  obgstream& Print(obgstream& os) const override;
};

class PrivSDConnectionID : public AsnType {
 public:
  enum Route { incoming = 0, outgoing = 1 };
  AsnOcts callID;
  AsnEnum route{incoming};
  obgstream& Print(obgstream& os) const override;
};

class PrivTracerAction : public AsnEnum {
 public:
  enum { tracerStart = 162, tracerStop = 163, getStatusInfo = 164, resetStatusInfo = 165 };
  PrivTracerAction() : AsnEnum(tracerStart) {}
  explicit PrivTracerAction(int v) : AsnEnum(v) {}
  obgstream& Print(obgstream& os) const override;
};

class PrivDeviceIndication : public AsnBits {
 public:
  enum { userGenerated = 0 };
  PrivDeviceIndication() : AsnBits(8) {}
  obgstream& Print(obgstream& os) const override;
};

class ExtendedRequest : public AsnBits {
 public:
  enum { extendedButtonInfoFlag = 0 };
  ExtendedRequest() : AsnBits(8) {}
  obgstream& Print(obgstream& os) const override;
};

class CPrivInvolvedGroup : public AsnType {
 public:
  AsnOcts group;
  obgstream& Print(obgstream& os) const override;
};

// The base octets hold the id octet.
class ParkPosition : public AsnOcts {
 public:
  AsnOcts lengthOctet;
  AsnOcts position;
};

// One private data element -----------------------------------------------------------------------

class DozudezPrivateDataElement : public AsnType {
 public:
  enum ChoiceIdEnum {
    PrivAgentIDCid = 0,
    PrivHCSDCid = 1,
    PrivCallQLenCid = 2,
    PrivVivoCid = 3,
    PrivPartnerConnectionCid = 4,
    PrivDeviceIDCid = 5,
    PrivDeviceIndicationCid = 6,
    PrivNewMasterDeviceIDCid = 7,
    PrivSDConnectionIDCid = 8,
    PrivPartnerDeviceIDCid = 9,
    PrivTracerActionCid = 10,
    PrivTracerStatusInfoCid = 11,
    PrivButtonInformationCid = 12,
    PrivButtonInformationResultCid = 13,
    PrivButtonPressEventInfoCid = 14,
    PrivCallLinkageCid = 15,
    PrivTrunkInterfaceCid = 18,
    PrivInvolvedGroupCid = 19,
    PrivCdrExtensionsCid = 20,
    PrivExtendedRequestCid = 21,
    PrivParkPositionCid = 22,
    PrivRoutingOptionsCid = 23,
  };

  int choiceId = PrivAgentIDCid;

  DozudezPrivateDataElement() = default;
  DozudezPrivateDataElement(const DozudezPrivateDataElement& other);
  DozudezPrivateDataElement& operator=(const DozudezPrivateDataElement& other);
  ~DozudezPrivateDataElement() override;

  // Reads the element at p (its id byte) from the n octets that remain; returns the bytes
  // consumed, or 0 when the bytes are not an element it can read.
  std::size_t Decode(const unsigned char* p, std::size_t n);
  // Appends the element's bytes; returns how many.
  std::size_t Encode(PrivBytes& out) const;
  obgstream& Print(obgstream& os) const override;

  // The value, as the class of the element's kind; null when the element has no value of
  // that kind.
  AsnOcts* agentID() const { return Get<AsnOcts>(PrivAgentIDCid); }
  PrivHCSD* hcsd() const { return Get<PrivHCSD>(PrivHCSDCid); }
  AsnInt* callQLen() const { return Get<AsnInt>(PrivCallQLenCid); }
  PrivVivo* vivo() const { return Get<PrivVivo>(PrivVivoCid); }
  PrivPartnerConnection* partnerConnection() const {
    return Get<PrivPartnerConnection>(PrivPartnerConnectionCid);
  }
  AsnOcts* deviceID() const { return Get<AsnOcts>(PrivDeviceIDCid); }
  PrivDeviceIndication* deviceIndication() const {
    return Get<PrivDeviceIndication>(PrivDeviceIndicationCid);
  }
  AsnOcts* newMasterDeviceID() const { return Get<AsnOcts>(PrivNewMasterDeviceIDCid); }
  PrivSDConnectionID* sdConnectionID() const {
    return Get<PrivSDConnectionID>(PrivSDConnectionIDCid);
  }
  AsnOcts* partnerDeviceID() const { return Get<AsnOcts>(PrivPartnerDeviceIDCid); }
  PrivTracerAction* tracerAction() const { return Get<PrivTracerAction>(PrivTracerActionCid); }
  PrivTracerStatusInfo* tracerStatusInfo() const {
    return Get<PrivTracerStatusInfo>(PrivTracerStatusInfoCid);
  }
  PrivButtonInformation* buttonInformation() const {
    return Get<PrivButtonInformation>(PrivButtonInformationCid);
  }
  PrivButtonInformationResult* buttonInformationResult() const {
    return Get<PrivButtonInformationResult>(PrivButtonInformationResultCid);
  }
  PrivButtonPressEventInfo* buttonPressEventInfo() const {
    return Get<PrivButtonPressEventInfo>(PrivButtonPressEventInfoCid);
  }
  CPrivCallLinkage* callLinkage() const { return Get<CPrivCallLinkage>(PrivCallLinkageCid); }
  TrunkInterface* PrivTrunkInterface() const { return Get<TrunkInterface>(PrivTrunkInterfaceCid); }
  CPrivInvolvedGroup* involvedGroup() const {
    return Get<CPrivInvolvedGroup>(PrivInvolvedGroupCid);
  }
  PrivCdrExtensions* cdrExtensions() const { return Get<PrivCdrExtensions>(PrivCdrExtensionsCid); }
  ExtendedRequest* extendedRequest() const { return Get<ExtendedRequest>(PrivExtendedRequestCid); }
  ParkPosition* parkPosition() const { return Get<ParkPosition>(PrivParkPositionCid); }
  CPrivRoutingOptions* routingOptions() const {
    return Get<CPrivRoutingOptions>(PrivRoutingOptionsCid);
  }

  // Makes the element one of the given kind with a new value of class T in its initial state,
  // and returns that value.
  template <class T>
  T& Make(int kind) {
    auto v = std::make_unique<T>();
    T& ref = *v;
    value_ = std::move(v);
    choiceId = kind;
    return ref;
  }
  void Clear() {
    value_.reset();
    choiceId = PrivAgentIDCid;
  }
  const AsnType* value() const { return value_.get(); }

 private:
  template <class T>
  T* Get(int kind) const {
    return choiceId == kind ? dynamic_cast<T*>(value_.get()) : nullptr;
  }

  std::unique_ptr<AsnType> value_;
};

using DozudezPrivateDataElementList = AsnList<DozudezPrivateDataElement>;

// The private octets
// -------------------------------------------------------------------------------

class DozudezPrivateData : public AsnOcts {
 public:
  enum ChoiceIdEnum { PlainOctetsCid = 0, ACLCid = 1, PrivateDataListCid = 2 };

  int choiceId = PlainOctetsCid;
  std::unique_ptr<ACL2> aclMessage;
  std::unique_ptr<DozudezPrivateDataElementList> dozudezPrivateDataElementList;

  DozudezPrivateData();
  DozudezPrivateData(const DozudezPrivateData& other);
  DozudezPrivateData& operator=(const DozudezPrivateData& other);
  ~DozudezPrivateData() override;

  // Reads the OCTET STRING content (primitive or constructed) and decodes what it holds.
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
  // Writes the content octets: the plain octets, or the encoding of the decoded content.
  AsnLen BEncContent(AsnBuf& b) const;
  obgstream& Print(obgstream& os) const override;

  // Decodes n private octets into the ACL message or the element list.
  void DecodePrivate(const unsigned char* p, std::size_t n);
  // Appends the encoding of the decoded content (nothing for plain octets).
  std::size_t EncodePrivate(PrivBytes& out) const;

 private:
  // Takes the kind of other and its own copies of other's message or list.
  void CopyDecoded(const DozudezPrivateData& other);
};

}  // namespace CSTA3V6
