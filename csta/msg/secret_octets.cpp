#include "csta/msg/secret_octets.h"

#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {

obgstream& SecretOcts::Print(obgstream& os) const {
  os << " = " << os.Tag("<OCTA>") << '"';
  for (AsnLen i = 0; i < length && os; ++i) os << '*';
  return os << '"' << os.Tag("</OCTA>");
}

}  // namespace CSTA3V6
