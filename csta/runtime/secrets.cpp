#include "csta/runtime/secrets.h"

#include "csta/runtime/obgstream.h"

namespace CSTA3V6 {

obgstream& SecretOcts::Print(obgstream& os) const {
  os << " = " << os.Tag("<OCTA>") << '"';
  for (AsnLen i = 0; i < length && os; ++i) os << '*';
  return os << '"' << os.Tag("</OCTA>");
}

obgstream& SecretBits::Print(obgstream& os) const {
  os << " = " << os.Tag("<BITS>") << '\'';
  for (AsnLen i = 0; i < bitLength && os; ++i) os << '*';
  return os << "'B" << os.Tag("</BITS>");
}

}  // namespace CSTA3V6
