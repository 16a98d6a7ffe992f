// Builders of the association messages that the service and the provider send, as the tests
// need them.
#pragma once

#include "csta/asn1/acse_1.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {

template <class T>
T* Choose(AsnType*& value, int& choiceId, int id) {
  auto* v = new T;
  delete value;
  value = v;
  choiceId = id;
  return v;
}

inline void SetOcts(AsnOcts& o, const Bytes& b) { o.Assign(b.data(), b.size()); }

// user-information: one EXTERNAL holding newDefinition with only versionFour set.
inline AsnList<ExtInformationForCSTA>* CstaUserInformation() {
  auto* list = new AsnList<ExtInformationForCSTA>;
  ExtInformationForCSTA* ext = list->Append();
  ext->encoding = new EncodingCsta;
  auto* info = Choose<ACSEUserInformationForCSTA>(ext->encoding->value, ext->encoding->choiceId,
                                                  EncodingCsta::single_ASN1_typeCid);
  auto* def = Choose<NewACSEUserInformationForCSTA>(info->value, info->choiceId,
                                                    ACSEUserInformationForCSTA::newDefinitionCid);
  def->cSTAVersion.SetBit(3);
  return list;
}

inline ACSE_requirements* AuthenticationRequired() {
  auto* r = new ACSE_requirements;
  r->SetBit(0);
  return r;
}

// The External_authentication inside an authentication value `external`.
inline External_authentication* ExternalAuthentication(Authentication_value*& slot) {
  slot = new Authentication_value;
  auto* ext = Choose<PrivatExtPassword>(slot->value, slot->choiceId,
                                        Authentication_value::externalCid);
  ext->encoding = new EncodingPassword;
  return Choose<External_authentication>(ext->encoding->value, ext->encoding->choiceId,
                                         EncodingPassword::single_ASN1_typeCid);
}

inline CSTAMsg Aarq(const Bytes& name, const Bytes& password) {
  CSTAMsg msg;
  auto* acse = Choose<ACSE_apdu>(msg.value, msg.choiceId, CSTAMsg::aCSECid);
  auto* aarq = Choose<AARQ_apdu>(acse->value, acse->choiceId, ACSE_apdu::aarqCid);
  aarq->application_context_name = CstaApplicationContextOid();
  aarq->sender_acse_requirements = AuthenticationRequired();
  External_authentication* auth = ExternalAuthentication(aarq->calling_authentication_value);
  auth->sender_authentication = new Sender_authentication;
  SetOcts(auth->sender_authentication->authentication_name, name);
  SetOcts(auth->sender_authentication->authentication_password, password);
  aarq->user_information = CstaUserInformation();
  return msg;
}

inline CSTAMsg Aare(int result, int diagnostic, const Bytes& apsStamp, const Bytes& version) {
  CSTAMsg msg;
  auto* acse = Choose<ACSE_apdu>(msg.value, msg.choiceId, CSTAMsg::aCSECid);
  auto* aare = Choose<AARE_apdu>(acse->value, acse->choiceId, ACSE_apdu::aareCid);
  aare->application_context_name = CstaApplicationContextOid();
  aare->result = result;
  aare->result_source_diagnostic = new Associate_source_diagnostic;
  *Choose<Associate_source_diagnosticInt>(aare->result_source_diagnostic->value,
                                          aare->result_source_diagnostic->choiceId,
                                          Associate_source_diagnostic::acse_service_userCid) =
      diagnostic;
  aare->responder_acse_requirements = AuthenticationRequired();
  External_authentication* auth = ExternalAuthentication(aare->responding_authentication_value);
  auth->responding_authentication = new Responding_authentication;
  SetOcts(auth->responding_authentication->aps_stamp, apsStamp);
  SetOcts(auth->responding_authentication->system_version, version);
  aare->user_information = CstaUserInformation();
  return msg;
}

inline CSTAMsg Rlre(int reason) {
  CSTAMsg msg;
  auto* acse = Choose<ACSE_apdu>(msg.value, msg.choiceId, CSTAMsg::aCSECid);
  auto* rlre = Choose<RLRE_apdu>(acse->value, acse->choiceId, ACSE_apdu::rlreCid);
  rlre->reason = new Release_response_reason(reason);
  return msg;
}

inline CSTAMsg Abrt(int source, int diagnostic) {
  CSTAMsg msg;
  auto* acse = Choose<ACSE_apdu>(msg.value, msg.choiceId, CSTAMsg::aCSECid);
  auto* abrt = Choose<ABRT_apdu>(acse->value, acse->choiceId, ACSE_apdu::abrtCid);
  abrt->abort_source = source;
  abrt->abort_diagnostic = new ABRT_diagnostic(diagnostic);
  return msg;
}

// The APDU of a decoded or built association message.
template <class T>
T& Apdu(const CSTAMsg& msg) {
  return *static_cast<T*>(static_cast<ACSE_apdu*>(msg.value)->value);
}

// The External_authentication of an AARQ or AARE.
inline External_authentication& AuthenticationOf(const Authentication_value& v) {
  auto& ext = *static_cast<PrivatExtPassword*>(v.value);
  return *static_cast<External_authentication*>(ext.encoding->value);
}

}  // namespace CSTA3V6::testing
