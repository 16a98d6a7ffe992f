#include "csta/private/acl2.h"

#include "csta/private/amhost.h"
#include "csta/private/cpstreq.h"
#include "csta/private/maint.h"
#include "csta/private/mr.h"
#include "csta/private/priv_ids.h"
#include "csta/private/priv_util.h"
#include "csta/private/systrace.h"

namespace CSTA3V6 {
namespace {

constexpr priv::NumName kActionNames[] = {
    {162, " TRACER_START "}, {163, " TRACER_STOP "}, {164, " QUEUE_STATUS "},
    {165, " RESET_QUEUE "},  {192, "START"},         {193, "STOP"},
    {194, "STARTACK"},       {195, "STARTNACK"},     {196, "AINFO"},
};

constexpr priv::NumName kApplicationNames[] = {
    {ACL2::Vivo, " (Vivo)"},
    {ACL2::AmhostApplication, " (AMHOST)"},
    {ACL2::MrApplication, " (MR)"},
    {ACL2::MaintApplication, " (MAINT)"},
    {ACL2::CpstreqApplication, " (CPSTREQ)"},
};

constexpr std::size_t kHeaderSize = 4;

bool HasCodec(int application) {
  switch (application) {
    case ACL2::AmhostApplication:
    case ACL2::MrApplication:
    case ACL2::MaintApplication:
    case ACL2::CpstreqApplication:
    case ACL2::SysTraceApplication:
      return true;
    default:
      return false;
  }
}

// Calls f with the payload as its own class; false when it is none of the payload classes.
template <class F>
bool WithPayload(const AsnType& payload, F&& f) {
  if (auto* a = dynamic_cast<const AMHOST*>(&payload)) return f(*a), true;
  if (auto* m = dynamic_cast<const MR*>(&payload)) return f(*m), true;
  if (auto* m = dynamic_cast<const MAINT*>(&payload)) return f(*m), true;
  if (auto* c = dynamic_cast<const CPSTREQ*>(&payload)) return f(*c), true;
  if (auto* s = dynamic_cast<const SysTRACE*>(&payload)) return f(*s), true;
  return false;
}

std::unique_ptr<AsnType> ClonePayload(const AsnType* payload) {
  std::unique_ptr<AsnType> copy;
  if (payload)
    WithPayload(*payload,
                [&](const auto& p) { copy = std::make_unique<std::decay_t<decltype(p)>>(p); });
  return copy;
}

template <class T>
std::unique_ptr<AsnType> DecodedPayload(const unsigned char* p, std::size_t n) {
  auto m = std::make_unique<T>();
  m->Decode(p, n);
  return m;
}

}  // namespace

ACL2::ACL2(const ACL2& other)
    : AsnType(other),
      application(other.application),
      action(other.action),
      payload(ClonePayload(other.payload.get())) {}

ACL2& ACL2::operator=(const ACL2& other) {
  if (this != &other) {
    application = other.application;
    action = other.action;
    payload = ClonePayload(other.payload.get());
  }
  return *this;
}

ACL2::~ACL2() = default;

void ACL2::Decode(const unsigned char* p, std::size_t n) {
  if (n < kHeaderSize || p[0] != priv::kAclId) return;
  application = p[2];
  action = p[3];
  const unsigned char* body = p + kHeaderSize;
  const std::size_t bodyLen = n - kHeaderSize;
  switch (application) {
    case AmhostApplication:
      payload = DecodedPayload<AMHOST>(body, bodyLen);
      break;
    case MrApplication:
      payload = DecodedPayload<MR>(body, bodyLen);
      break;
    case MaintApplication:
      payload = DecodedPayload<MAINT>(body, bodyLen);
      break;
    case CpstreqApplication:
      payload = DecodedPayload<CPSTREQ>(body, bodyLen);
      break;
    // SysTRACE reads the ACL header as its first group.
    case SysTraceApplication:
      payload = DecodedPayload<SysTRACE>(p, n);
      break;
    default:
      payload.reset();
      break;
  }
}

std::size_t ACL2::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  priv::Put8(out, priv::kAclId);
  priv::Put8(out, 0x04);
  priv::Put8(out, static_cast<unsigned>(application));
  priv::Put8(out, static_cast<unsigned>(action));
  if (payload && HasCodec(application))
    WithPayload(*payload, [&](const auto& p) { p.Encode(out); });
  return out.size() - start;
}

obgstream& ACL2::Print(obgstream& os) const {
  priv::BannerBlock block(os, "-- ACL --");
  EndLine(os);
  WriteIndent(os);
  os << "Action = ";
  if (const char* name = priv::NameOf(kActionNames, action))
    os << name;
  else
    priv::Number(os, action);
  os << ",";
  EndLine(os);
  WriteIndent(os);
  os << "Application = ";
  priv::NumberAndName(os, kApplicationNames, application);
  if (payload && HasCodec(application)) priv::Value(os, *payload);
  return os;
}

}  // namespace CSTA3V6
