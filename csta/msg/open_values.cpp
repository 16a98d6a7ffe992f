// The open values of the ROSE APDUs: the invoke's argument and the result's result, created,
// encoded, decoded and copied as the type that the APDU's operation value binds.
#include <typeinfo>

#include "csta/asn1/gen_support.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/operation_table.h"

namespace CSTA3V6 {
namespace {

AsnType* Create(const OpenTypeOps* ops) { return ops ? ops->create() : new AsnType; }

// A value whose object is not of the bound type cannot be written: the encode fails.
AsnLen Encode(const OpenTypeOps* ops, const AsnType* value, AsnBuf& b) {
  if (!ops || !value) return 0;
  if (!ops->holds(*value)) {
    AsnEncodeFail(b);
    return 0;
  }
  return ops->encode(*value, b);
}

// Makes sure that slot holds an object of the bound type before it is decoded or assigned.
AsnType& Bound(const OpenTypeOps& ops, AsnType*& slot) {
  if (!slot || !ops.holds(*slot)) {
    delete slot;
    slot = nullptr;
    slot = ops.create();
  }
  return *slot;
}

void Decode(const OpenTypeOps* ops, AsnType*& slot, AsnBuf& b, AsnLen& bytesDecoded,
            DecodeEnv& env) {
  if (!ops) return;  // nothing of an unknown value is read
  ops->decode(Bound(*ops, slot), b, bytesDecoded, env);
}

AsnType* Assign(const OpenTypeOps* ops, AsnType*& slot, const AsnType* source) {
  if (!ops) {
    // An unknown value has nothing to copy: its open value is a bare AsnType.
    if (!slot || typeid(*slot) != typeid(AsnType)) {
      delete slot;
      slot = nullptr;
      slot = new AsnType;
    }
    return slot;
  }
  AsnType& target = Bound(*ops, slot);
  if (source && source != slot && ops->holds(*source)) ops->assign(target, *source);
  return slot;
}

}  // namespace

AsnType* ROIVapdu::CreateArgument() const { return Create(ArgumentOps(operation_value)); }

AsnLen ROIVapdu::EncodeArgument(AsnBuf& b) const {
  return Encode(ArgumentOps(operation_value), argument, b);
}

void ROIVapdu::DecodeArgument(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  Decode(ArgumentOps(operation_value), argument, b, bytesDecoded, env);
}

AsnType* ROIVapdu::AssignArgument(const ROIVapdu& other) {
  return Assign(ArgumentOps(operation_value), argument, other.argument);
}

AsnType* RORSapduSeq::CreateResult() const { return Create(ResultOps(operation_value)); }

AsnLen RORSapduSeq::EncodeResult(AsnBuf& b) const {
  return Encode(ResultOps(operation_value), result, b);
}

void RORSapduSeq::DecodeResult(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env) {
  Decode(ResultOps(operation_value), result, b, bytesDecoded, env);
}

// A copied result carries the content of the source's result, not only an object of its type.
AsnType* RORSapduSeq::AssignResult(const RORSapduSeq& other) {
  return Assign(ResultOps(operation_value), result, other.result);
}

}  // namespace CSTA3V6
