// The cross-reference ID map: a hash map from (switch, ID) to the station index, and per
// station the key it was entered under, so that a line's close removes its entry at once.
#include "TSP/Revi_3de/engine/crossref_map.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "TSP/Revi_3de/diagnostics/no_coverage.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/provider_record.h"

namespace revi3de {

namespace {

// An ID of up to CROSSREFID_SIZE octets with its length and switch as one key; 0 is no key.
std::uint64_t KeyOf(DWORD dwSwitchID, const BYTE* octets, DWORD length) {
  if (length == 0 || length > CROSSREFID_SIZE || dwSwitchID >= MAX_SWITCHES) return 0;
  std::uint64_t value = 0;
  for (DWORD i = 0; i < length; ++i) value = (value << 8) | octets[i];
  return (std::uint64_t{1} << 63) | (std::uint64_t{dwSwitchID} << 40) |
         (std::uint64_t{length} << 32) | value;
}

struct CrossRefMap {
  std::unordered_map<std::uint64_t, DWORD> lines;
  std::vector<std::uint64_t> keyOfStation = std::vector<std::uint64_t>(MAX_STATIONS, 0);
};

CrossRefMap& Map() {
  static CrossRefMap map;
  return map;
}

}  // namespace

void RememberLineCrossRef(DWORD iLine, DWORD dwSwitchID) {
  if (iLine >= MAX_STATIONS) return;
  ForgetLineCrossRef(iLine);
  const LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line == nullptr) return;
  const std::uint64_t key = KeyOf(dwSwitchID, line->CrossRefID.data, line->CrossRefID.length);
  if (key == 0) return;
  CrossRefMap& map = Map();
  map.lines[key] = iLine;
  map.keyOfStation[iLine] = key;
}

void ForgetLineCrossRef(DWORD iLine) {
  if (iLine >= MAX_STATIONS) return;
  CrossRefMap& map = Map();
  const std::uint64_t key = map.keyOfStation[iLine];
  if (key == 0) return;
  map.keyOfStation[iLine] = 0;
  auto it = map.lines.find(key);
  if (it != map.lines.end() && it->second == iLine) map.lines.erase(it);
}

DWORD FindLineByCrossRefID(DWORD dwSwitchID, const BYTE* octets, DWORD length) {
  const std::uint64_t key = KeyOf(dwSwitchID, octets, length);
  if (key == 0) return MAX_STATIONS;
  CrossRefMap& map = Map();
  auto it = map.lines.find(key);
  if (it == map.lines.end()) return MAX_STATIONS;
  const DWORD iLine = it->second;
  const LINE_STRUCTURE* line = provider.apLine[iLine];
  if (line != nullptr) {
    // The ID's buffer lies on another page of the record than the ID, and the first lines of the
    // record (its handles and call states) are what the event's handler reads next: fetched
    // together, their misses overlap instead of following one another.
    __builtin_prefetch(line->CrossRefIDBuffer);
    __builtin_prefetch(&line->dwCallState[0]);
    __builtin_prefetch(&line->ActiveCall);
  }
  // The line may have been freed or given another ID without passing here.
  if (line == nullptr || map.keyOfStation[iLine] != key || line->CrossRefID.length != length ||
      std::memcmp(line->CrossRefID.data, octets, length) != 0) {
    map.lines.erase(it);
    if (map.keyOfStation[iLine] == key) map.keyOfStation[iLine] = 0;
    return MAX_STATIONS;
  }
  return iLine;
}

// (A test aid that a fuzz target runs for every input, outside the coverage that guides it.)
REVI3DE_NO_COVERAGE void ResetCrossRefMap() {
  CrossRefMap& map = Map();
  map.lines.clear();
  map.keyOfStation.assign(MAX_STATIONS, 0);
}

}  // namespace revi3de
