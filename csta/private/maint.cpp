#include "csta/private/maint.h"

#include "csta/private/priv_util.h"

namespace CSTA3V6 {
namespace {

constexpr priv::NumName kMessageTypeNames[] = {
    {MAINT::LoopBackMessage, " (LoopBackMessage)"},
    {MAINT::HeartbeatMessage, " (HeartbeatMessage)"},
    {MAINT::SwitchHeartbeatOn, " (SwitchHeartbeatOn)"},
    {MAINT::SwitchHeartbeatOff, " (SwitchHeartbeatOff)"},
};

constexpr unsigned char kHeaderId = 0x22;
constexpr unsigned char kDateId = 0xB8;
constexpr unsigned char kTimeId = 0xB9;
constexpr unsigned char kRepetitionId = 0x23;

void PutThree(PrivBytes& out, unsigned id, const std::array<unsigned char, 3>& v) {
  priv::Put8(out, id);
  priv::Put8(out, 0x06);
  priv::Put8(out, 0x00);
  priv::PutRaw(out, v.data(), v.size());
}

}  // namespace

void MAINT::Decode(const unsigned char* p, std::size_t n) {
  while (n > 0) {
    std::size_t used = 0;
    if (n >= 4 && p[0] == kHeaderId) {
      messageType = p[2];
      crossRef = p[3];
      p += 4;
      n -= 4;
      used += 4;
    }
    if (messageType == LoopBackMessage) {
      AsnOcts data;
      priv::SetOcts(data, p, n, false);
      loopData = std::move(data);
      return;
    }
    if (n >= 6 && p[0] == kDateId) {
      date = std::array<unsigned char, 3>{p[3], p[4], p[5]};
      p += 6;
      n -= 6;
      used += 6;
      if (n >= 6 && p[0] == kTimeId) {
        time = std::array<unsigned char, 3>{p[3], p[4], p[5]};
        p += 6;
        n -= 6;
        used += 6;
      }
    }
    if (n >= 4 && p[0] == kRepetitionId) {
      repetitionTime = AsnInt(p[2] + 256 * p[3]);
      p += 4;
      n -= 4;
      used += 4;
    }
    if (used == 0) return;
  }
}

std::size_t MAINT::Encode(PrivBytes& out) const {
  const std::size_t start = out.size();
  auto header = [&] {
    priv::Put8(out, kHeaderId);
    priv::Put8(out, 0x04);
    priv::Put8(out, static_cast<unsigned>(messageType));
    priv::Put8(out, static_cast<unsigned>(int(crossRef)));
  };
  // Everything after the header of a loop-back message is its loop data, so the items of one
  // (which only arrive ahead of its header) are written ahead of it.
  const bool loopBack = messageType == LoopBackMessage;
  if (!loopBack) header();
  if (date) PutThree(out, kDateId, *date);
  if (time) PutThree(out, kTimeId, *time);
  if (repetitionTime) {
    priv::Put8(out, kRepetitionId);
    priv::Put8(out, 0x04);
    priv::PutLE16(out, static_cast<unsigned>(int(*repetitionTime)));
  }
  if (loopBack) header();
  if (loopData) priv::PutOcts(out, *loopData, priv::Len(*loopData));
  return out.size() - start;
}

obgstream& MAINT::Print(obgstream& os) const {
  priv::BannerPrint b(os, "-- MAINT --");
  b.Member() << "MessageType";
  priv::Value(os, AsnInt(messageType));
  if (const char* name = priv::NameOf(kMessageTypeNames, messageType)) os << name;
  b.Member() << "CrossRef";
  priv::Value(os, crossRef);
  if (date) {
    b.Member() << "Date = ";
    priv::ThreeNumbers(os, date->data(), '.');
  }
  if (time) {
    b.Member() << "Time = ";
    priv::ThreeNumbers(os, time->data(), ':');
  }
  if (repetitionTime) {
    b.Member() << "RepetitionTime";
    priv::Value(os, *repetitionTime);
  }
  if (loopData) {
    b.Member() << "LoopData";
    priv::Value(os, *loopData);
  }
  return os;
}

}  // namespace CSTA3V6
