#include "csta/private/systrace.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

constexpr priv::NumName kActionNames[] = {
    {162, " Tracer Start"},
    {163, " Tracer Stop "},
    {164, "  Queue Status Get  "},
    {165, " Queue Status ReSet  "},
};

constexpr std::size_t kGroupSize = 4;

}  // namespace

void SysTRACE::Decode(const unsigned char* p, std::size_t n) {
  while (n >= kGroupSize && p[0] == header[0]) {
    action = p[3];
    p += kGroupSize;
    n -= kGroupSize;
  }
}

std::size_t SysTRACE::Encode(PrivBytes& out) const {
  // The group repeats the ACL header, so the action decodes back from its fourth byte.
  priv::Put8(out, header[0]);
  priv::Put8(out, 0x04);
  priv::Put8(out, 0xF0);
  priv::Put8(out, static_cast<unsigned>(action));
  return kGroupSize;
}

obgstream& SysTRACE::Print(obgstream& os) const {
  if (!priv::Indented(os)) {
    EndLine(os);
    WriteIndent(os);
  }
  const char* title = action > 163 ? " -- QUEUE -- " : " -- TRACER -- ";
  if (priv::Markup(os))
    os << "{ "
       << "<REM>" << title << "</REM>";
  else
    os << " { " << title;
  IndentIn(os);
  EndLine(os);
  WriteIndent(os);
  priv::NumberAndName(os, kActionNames, action);
  IndentOut(os);
  EndLine(os);
  WriteIndent(os);
  os << "}";
  return os;
}

}  // namespace CSTA3V6
