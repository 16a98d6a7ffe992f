// The association messages that the service side and the provider send to the PBX and to their
// clients: the AARQ with its login, the AARE, the RLRE and the ABRT.
#pragma once

#include <vector>

#include "csta/msg/csta_msg.h"

namespace CSTA3V6 {

class AARE_apdu;
class AARQ_apdu;

// An AARQ of the CSTA application context with authentication required, the login name and
// password as the external authentication, and the CSTA user information (versionFour).
CSTAMsg Aarq(const std::vector<unsigned char>& name, const std::vector<unsigned char>& password);

// An AARE with the result, the acse-service-user diagnostic, the APS stamp and the system
// version as the responding authentication, and the same user information as the AARQ.
CSTAMsg Aare(int result, int diagnostic, const std::vector<unsigned char>& apsStamp,
             const std::vector<unsigned char>& version);

// An RLRE with the reason.
CSTAMsg Rlre(int reason);

// An ABRT with the source and the diagnostic.
CSTAMsg Abrt(int source, int diagnostic);

}  // namespace CSTA3V6
