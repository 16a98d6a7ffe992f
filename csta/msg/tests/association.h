// The association builders of the codec, and readers of the association messages for the
// tests.
#pragma once

#include "csta/asn1/acse_1.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "csta/msg/tests/msg_test_util.h"

namespace CSTA3V6::testing {

inline void SetOcts(AsnOcts& o, const Bytes& b) { o.Assign(b.data(), b.size()); }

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
