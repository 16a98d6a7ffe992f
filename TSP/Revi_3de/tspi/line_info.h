#pragma once
// What the capability, status and call-treatment exports share: the call treatments a station
// offers and the configured range of announcement numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tapi/tapi.h"

namespace revi3de {

// Announcement x is offered and asked for as 0x80000000 + x, music as LINECALLTREATMENT_MUSIC.
inline constexpr DWORD kTreatmentAnnouncementBase = 0x80000000;
inline constexpr DWORD kRcaByIndexCount = 16;

struct CallTreatment {
  DWORD id;
  std::string name;
};

// The announcement numbers szMOHRCALow to szMOHRCAHigh, read in 64 bits; count 0 for a range
// that runs backwards.
struct RcaRange {
  bool both = false;  // both ends configured
  std::int64_t low = 0;
  std::uint64_t count = 0;
};
RcaRange ConfiguredRcaRange();

// The call treatments of a station as its address capabilities list them, music first; at most
// `limit` of them are made, however large a range is configured, and `count` is the number of
// them all.
std::vector<CallTreatment> CallTreatmentsOf(DWORD iLine, std::uint64_t limit, std::uint64_t* count);

struct LINE_STRUCTURE;

// The state, mode and features of a call slot as LINECALLSTATUS reports them (a free slot as
// UNKNOWN without features).
void CallStatusFeatures(const LINE_STRUCTURE* line, DWORD iCall, LINECALLSTATUS* status);

// A trunk's number as LINECALLINFO reports it (0xFFFFFFFF for none).
DWORD TrunkNumber(LPCSTR szTrunk);

// The address an application shows for a call, from the restricted caller and connected IDs.
std::string DisplayableAddress(const LINE_STRUCTURE* line, DWORD iCall, const std::string& caller,
                               const std::string& connected);

}  // namespace revi3de
