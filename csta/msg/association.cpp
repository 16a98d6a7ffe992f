#include "csta/msg/association.h"

#include "csta/asn1/acse_1.h"
#include "csta/asn1/csta_application_context_information_csta3.h"

namespace CSTA3V6 {
namespace {

void SetOcts(AsnOcts& o, const std::vector<unsigned char>& b) { o.Assign(b.data(), b.size()); }

// user-information: one EXTERNAL holding newDefinition with only versionFour set.
AsnList<ExtInformationForCSTA>* CstaUserInformation() {
  auto* list = new AsnList<ExtInformationForCSTA>;
  ExtInformationForCSTA* ext = list->Append();
  ext->encoding = new EncodingCsta;
  ext->encoding->set_single_ASN1_type().set_newDefinition().cSTAVersion.SetBit(3);
  return list;
}

ACSE_requirements* AuthenticationRequired() {
  auto* r = new ACSE_requirements;
  r->SetBit(0);
  return r;
}

// The External_authentication inside a new authentication value `external` in slot.
External_authentication& ExternalAuthentication(Authentication_value*& slot) {
  slot = new Authentication_value;
  PrivatExtPassword& ext = slot->set_external();
  ext.encoding = new EncodingPassword;
  return ext.encoding->set_single_ASN1_type();
}

}  // namespace

CSTAMsg Aarq(const std::vector<unsigned char>& name, const std::vector<unsigned char>& password) {
  CSTAMsg msg;
  AARQ_apdu& aarq = msg.set_aCSE().set_aarq();
  aarq.application_context_name = CstaApplicationContextOid();
  aarq.sender_acse_requirements = AuthenticationRequired();
  External_authentication& auth = ExternalAuthentication(aarq.calling_authentication_value);
  auth.sender_authentication = new Sender_authentication;
  SetOcts(auth.sender_authentication->authentication_name, name);
  SetOcts(auth.sender_authentication->authentication_password, password);
  aarq.user_information = CstaUserInformation();
  return msg;
}

CSTAMsg Aare(int result, int diagnostic, const std::vector<unsigned char>& apsStamp,
             const std::vector<unsigned char>& version) {
  CSTAMsg msg;
  AARE_apdu& aare = msg.set_aCSE().set_aare();
  aare.application_context_name = CstaApplicationContextOid();
  aare.result = result;
  aare.result_source_diagnostic = new Associate_source_diagnostic;
  aare.result_source_diagnostic->set_acse_service_user(diagnostic);
  aare.responder_acse_requirements = AuthenticationRequired();
  External_authentication& auth = ExternalAuthentication(aare.responding_authentication_value);
  auth.responding_authentication = new Responding_authentication;
  SetOcts(auth.responding_authentication->aps_stamp, apsStamp);
  SetOcts(auth.responding_authentication->system_version, version);
  aare.user_information = CstaUserInformation();
  return msg;
}

CSTAMsg Rlre(int reason) {
  CSTAMsg msg;
  msg.set_aCSE().set_rlre().reason = new Release_response_reason(reason);
  return msg;
}

CSTAMsg Abrt(int source, int diagnostic) {
  CSTAMsg msg;
  ABRT_apdu& abrt = msg.set_aCSE().set_abrt();
  abrt.abort_source = source;
  abrt.abort_diagnostic = new ABRT_diagnostic(diagnostic);
  return msg;
}

}  // namespace CSTA3V6
