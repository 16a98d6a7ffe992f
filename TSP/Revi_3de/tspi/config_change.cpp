// Applying a changed configuration, and the answers of TAPI to the devices it announces.
//
// The evaluation runs on the notify thread while the exports and the dispatch thread work on
// the same tables, so it holds the engine lock for one station at a time (never across the
// create and remove callbacks to TAPI) and reads and writes the running block under it too.
#include "TSP/Revi_3de/tspi/config_change.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/config_block_check.h"
#include "TSP/Revi_3de/tspi/export_frame.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/threads.h"

namespace revi3de {
namespace {

constexpr DWORD kNoSwitch = 0xFFFFFFFF;
// Sizes of one number and one name in the station tables. The new block has the same type as the
// running one, so they bound the fields of both.
constexpr std::size_t kNumberField = sizeof dadi32Config.szStationID[0];
constexpr std::size_t kNameField = sizeof dadi32Config.szStationName[0];

// The array size is deduced, so this accepts real char arrays and no pointers. Text that is too
// long is cut to N - 1 characters, and the last byte is set because strncpy adds no terminator
// when it fills the buffer.
template <std::size_t N>
void CopyText(char (&to)[N], const char* from) {
  std::strncpy(to, from, N - 1);
  to[N - 1] = '\0';
}

// Stops at the field's end even if no terminator is found. The result points into the table
// itself, so text from the running table has to be copied before the lock is released.
std::string_view Field(const char* text, std::size_t size) {
  return std::string_view(text, strnlen(text, size));
}

// Limits the count to the size of the tables, so that loops over the running stations cannot index
// past them. Callers hold the lock.
DWORD RunningCount() {
  return dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
}

// The key of running entry i: a group's own number when the entry stands for a group (its
// station number is then the group's virtual member), else its station number. Under the lock.
std::string RunningKey(DWORD i) {
  const char* group = provider.aszGroupCallNumber[i];
  // The new block lists a group under the group's number, so this is the value to compare with.
  // For a group "800" whose entry holds member "4711" as its station number, the key is "800";
  // comparing "4711" would make the group look removed.
  if (fn_pex_GetDerurIDForGroup(group) != -1) {
    return std::string(Field(group, sizeof provider.aszGroupCallNumber[i]));
  }
  return std::string(Field(dadi32Config.szStationID[i], kNumberField));
}

// An entry whose station was removed while its line or phone stayed open: it waits for the
// close and is no station of the configuration any more.
bool RemovalPending(DWORD i) {
  const LINE_STRUCTURE* line = provider.apLine[i];
  const PHONE_STRUCTURE* phone = provider.apPhone[i];
  return (line != nullptr && line->bStationChanged != 0) ||
         (phone != nullptr && phone->bRemoved != 0);
}

// The three excluded values mark an entry as free or as not yet given an ID by TAPI. Only an entry
// with a real ID can be named in a LINE_REMOVE or PHONE_REMOVE.
bool IsDeviceID(DWORD id) {
  return id != DEVICEID_NONE && id != DEVICEID_PENDING && id != DEVICEID_TEMPORARY;
}

bool Neutral(DWORD i) {
  return (provider.adwStationFlags[i] & (STATIONFLAG_NEUTRAL | STATIONFLAG_NEUTRAL_ASSIGNED)) != 0;
}

// The callbacks are copied out of the startup state so that they can be called later without the
// lock. Either may be null, which is checked before each call.
struct CreateProcs {
  LINEEVENT line = nullptr;
  PHONEEVENT phone = nullptr;
  DWORD_PTR provider = 0;
};

// Kept at enumeration, which writes them under the lock.
CreateProcs TakeCreateProcs() {
  EngineLock lock;
  const StartupState& state = ProviderStartup();
  return {state.lpfnLineCreateProc, state.lpfnPhoneCreateProc,
          reinterpret_cast<DWORD_PTR>(state.hProvider)};
}

// A station of the running table as it was read under the lock.
struct Station {
  // Holds copies, not references, because the removal is traced and reported after the lock has
  // been released.
  DWORD index = 0;
  DWORD line = 0;
  DWORD phone = 0;
  DWORD switchId = 0;
  std::string key;
  std::string name;
};

// Takes one station out of service, phone first and then line. For each, an open device is marked
// and its own event procedure called under the lock, then TAPI is told through the create
// procedure without it. The caller must not hold the lock either.
void Remove(const Station& s, const CreateProcs& procs) {
  TraceFormatted(
      "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_Station_Part, removed: iLine / iPhone = "
      "%08lxH (%ld), dwDeviceIDLine = %08lxH (%ld), dwDeviceIDPhone = %08lxH (%ld), StationID = "
      "\"%s\", StationName = \"%s\"\n\n",
      s.index, s.index, s.line, s.line, s.phone, s.phone, s.key.c_str(), s.name.c_str());
  ReportLineEvent(CAT_NORMAL_LINE, 4044, s.switchId,
                  "LINE_REMOVE / PHONE_REMOVE for iLine / iPhone = %08lxH (%ld), dwDeviceIDLine = "
                  "%08lxH (%ld), dwDeviceIDPhone = %08lxH (%ld), StationID = \"%s\", StationName "
                  "= \"%s\"",
                  s.index, s.index, s.line, s.line, s.phone, s.phone, s.key.c_str(),
                  s.name.c_str());
  {
    EngineLock lock;
    // The pointer is read again under this lock, since the phone may have been closed after the
    // station was copied. The mark is set before the event goes out, so RemovalPending already
    // holds when the event is handled.
    if (PHONE_STRUCTURE* phone = provider.apPhone[s.index]) {
      phone->bRemoved = 1;
      if (phone->lpfnPhoneEventProc != nullptr) {
        phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_REMOVED, 0, 0);
      }
    }
  }
  if (procs.phone != nullptr) procs.phone(nullptr, PHONE_REMOVE, s.phone, 0, 0);
  {
    EngineLock lock;
    if (LINE_STRUCTURE* line = provider.apLine[s.index]) {
      line->bStationChanged = 1;
      if (line->lpfnEventProc != nullptr) {
        line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_REMOVED, 0, 0);
      }
    }
  }
  if (procs.line != nullptr) procs.line(nullptr, nullptr, LINE_REMOVE, s.line, 0, 0);
  // The lock is taken again because the callback to TAPI ran without it, and a close may have
  // happened meanwhile.
  EngineLock lock;
  // An open line or phone keeps the entry until it closes; the close clears it then.
  if (provider.apLine[s.index] == nullptr && provider.apPhone[s.index] == nullptr) {
    ClearStationEntry(s.index);
  }
}

}  // namespace

// Nothing is changed unless the whole block passes the check. Stations are evaluated first, then
// the settings; both parts run whatever the first one returns, and the result is TRUE only if both
// succeeded.
BOOL EvaluateChangedConfiguration(ZEVO_CFG_t* block, DWORD mode) {
  std::string fault;
  if (block == nullptr || !CheckConfigBlock(*block, &fault)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: EvaluateChangedConfiguration, the new configuration is not "
                "applied: %s\n\n",
                block == nullptr ? "no block" : fault.c_str());
    OutputDebugString(text);
    return FALSE;
  }
  const BOOL stations = EvaluateChangedConfiguration_Station_Part(block, mode);
  const BOOL settings = EvaluateChangedConfiguration_NonStation_Part(block, mode);
  return stations && settings ? TRUE : FALSE;
}

// Works in three passes: match the running stations against the new block to rename or remove
// them, add the numbers that are left over, then announce the added ones to TAPI. The first pass
// also builds runningIndex, from which the second tells what is new.
BOOL EvaluateChangedConfiguration_Station_Part(const ZEVO_CFG_t* block, DWORD mode) {
  const ZEVO_CFG_t& fresh = *block;
  const DWORD freshCount =
      fresh.dwNumStations < MAX_STATIONS ? fresh.dwNumStations : MAX_STATIONS;
  const CreateProcs procs = TakeCreateProcs();

  // The new block's numbers, each indexed once: its first index.
  std::unordered_map<std::string_view, DWORD> freshIndex;
  freshIndex.reserve(freshCount);
  for (DWORD j = 0; j < freshCount; ++j) {
    // The keys are views into the new block, which must therefore stay unchanged for the whole
    // call. emplace keeps the first entry, so a number found at indexes 2 and 7 is known by index
    // 2.
    freshIndex.emplace(Field(fresh.szStationID[j], kNumberField), j);
  }

  {
    EngineLock lock;
    // The count is raised but not lowered here: removed stations leave free entries in the middle
    // of the table, and running stations may lie behind them.
    if (dadi32Config.dwNumStations < freshCount) dadi32Config.dwNumStations = freshCount;
  }

  // Renames and removals; on the way, the keys of the running stations.
  std::unordered_map<std::string, DWORD> runningIndex;
  runningIndex.reserve(freshCount + 16);
  // The entries announced before and not yet answered, and those added below.
  std::vector<DWORD> pending;
  for (DWORD i = 0;; ++i) {
    Station removed;
    {
      // The lock covers this inner block only, so leaving it by continue or break, or reaching its
      // end, releases it before Remove is called.
      EngineLock lock;
      if (i >= RunningCount()) break;
      const DWORD lineID = provider.adwDeviceIDLine[i];
      // An entry waiting for its close is passed over and stays out of runningIndex. If its number
      // is in the new block, the station is therefore added again at another index, while the old
      // entry stays occupied until the close.
      if (lineID == DEVICEID_NONE || Neutral(i) || RemovalPending(i)) continue;
      std::string key = RunningKey(i);
      const auto found = freshIndex.find(key);
      // A running station that is about to be removed is not recorded. An entry still waiting for
      // its answer is, even if the new block lacks its number, so that a number already announced
      // is not added twice.
      if (!IsDeviceID(lineID) || found != freshIndex.end()) runningIndex.emplace(key, i);
      // Without a device ID there is nothing TAPI could be told to remove, so such an entry is
      // neither renamed nor removed in this run.
      if (!IsDeviceID(lineID)) {  // announced and not yet answered
        pending.push_back(i);
        continue;
      }
      if (found != freshIndex.end()) {
        const DWORD j = found->second;
        // Links the running entry to its index in the new block when the change comes from the
        // store. For other modes it gets MAX_STATIONS, one past the highest valid index.
        provider.anStn[i] = mode == kChangeFromStore ? j : MAX_STATIONS;
        char* name = dadi32Config.szStationName[i];
        if (std::strncmp(name, fresh.szStationName[j], kNameField) == 0) continue;
        const DWORD phoneID = provider.adwDeviceIDPhone[i];
        TraceFormatted(
            "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_Station_Part, iLine / iPhone = "
            "%08lxH (%ld), dwDeviceIDLine = %08lxH (%ld), dwDeviceIDPhone = %08lxH (%ld), old "
            "StationName = \"%s\", new StationName = \"%s\"\n\n",
            i, i, lineID, lineID, phoneID, phoneID, name, fresh.szStationName[j]);
        // The name is stored before the CAPSCHANGE events go out, so that whoever asks for the
        // capabilities in response gets the new one.
        CopyText(dadi32Config.szStationName[i], fresh.szStationName[j]);
        if (PHONE_STRUCTURE* phone = provider.apPhone[i]) {
          if (phone->lpfnPhoneEventProc != nullptr) {
            phone->lpfnPhoneEventProc(phone->htPhone, PHONE_STATE, PHONESTATE_CAPSCHANGE, 0, 0);
          }
        }
        if (LINE_STRUCTURE* line = provider.apLine[i]) {
          if (line->lpfnEventProc != nullptr) {
            line->lpfnEventProc(line->htLine, nullptr, LINE_LINEDEVSTATE,
                                LINEDEVSTATE_CAPSCHANGE, 0, 0);
          }
        }
        continue;
      }
      removed = {i,
                 lineID,
                 provider.adwDeviceIDPhone[i],
                 provider.adwSwitchID[i],
                 std::move(key),
                 std::string(Field(dadi32Config.szStationName[i], kNameField))};
    }
    Remove(removed, procs);
  }

  // New stations, at the lowest free indexes.
  StartupServices& services = GetStartupServices();
  bool added = false;
  // Only moves forward. An entry just filled is no longer DEVICEID_NONE, so the next search steps
  // over it; an index freed behind this position is not used again in this run.
  DWORD nextFree = 0;
  for (DWORD j = 0; j < freshCount; ++j) {
    const std::string_view number = Field(fresh.szStationID[j], kNumberField);
    if (runningIndex.count(std::string(number)) != 0) continue;
    EngineLock lock;
    while (nextFree < MAX_STATIONS && provider.adwDeviceIDLine[nextFree] != DEVICEID_NONE) {
      ++nextFree;
    }
    if (nextFree >= MAX_STATIONS) break;  // no room: the station is not added
    const DWORD d = nextFree;
    // Keeps the new entry inside the counted range. With 10 stations counted and indexes 0 to 9
    // occupied, the new one goes to index 10 and the count becomes 11; otherwise loops bounded by
    // RunningCount would miss it.
    if (d >= dadi32Config.dwNumStations) dadi32Config.dwNumStations = d + 1;
    TraceFormatted(
        "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_Station_Part, new: iLine / iPhone / "
        "TempDeviceId = %08lxH (%ld), StationID = \"%s\", StationName = \"%s\"\n\n",
        d, d, fresh.szStationID[j], fresh.szStationName[j]);
    CopyText(dadi32Config.szStationID[d], fresh.szStationID[j]);
    CopyText(dadi32Config.szStationName[d], fresh.szStationName[j]);
    // A reused index carries no former group's number.
    provider.aszGroupCallNumber[d][0] = '\0';
    // Looked up while szStationID still holds the number from the new block, which for a group is
    // replaced by its member's number below.
    provider.adwSwitchID[d] =
        static_cast<DWORD>(fn_pex_GetDerurIDForCallNumber(dadi32Config.szStationID[d]));
    if (fn_pex_GetDerurIDForGroup(dadi32Config.szStationID[d]) != -1) {
      // The group's number must be saved before the member overwrites it. Group "800" with member
      // "4711" ends up with "800" in aszGroupCallNumber and "4711" in szStationID, and RunningKey
      // finds "800" at the next evaluation.
      CopyText(provider.aszGroupCallNumber[d], dadi32Config.szStationID[d]);
      const std::string member = services.FindVirtualGroupMember(provider.aszGroupCallNumber[d]);
      CopyText(dadi32Config.szStationID[d], member.c_str());
    }
    provider.adwStationFlags[d] = 0;
    provider.anStn[d] = mode == kChangeFromStore ? j : MAX_STATIONS;
    // Marks the entry as occupied and as waiting for TAPI. The announcement below checks the
    // line's mark.
    provider.adwDeviceIDLine[d] = DEVICEID_PENDING;
    provider.adwDeviceIDPhone[d] = DEVICEID_PENDING;
    // Recorded under the number from the new block, so that a second occurrence of it later in
    // that block is skipped.
    runningIndex.emplace(std::string(number), d);
    pending.push_back(d);
    added = true;
  }

  // Announcing every station that waits for its device IDs, in the order of their indexes.
  if (!added) return TRUE;
  std::sort(pending.begin(), pending.end());
  for (const DWORD d : pending) {
    std::string number;
    std::string name;
    DWORD switchId = 0;
    {
      EngineLock lock;
      // The lock was free since the entry was noted, so its state is checked again: one that has
      // received its ID in the meantime must not be announced a second time. Entries marked
      // DEVICEID_TEMPORARY are also passed over here.
      if (d >= RunningCount() || provider.adwDeviceIDLine[d] != DEVICEID_PENDING) continue;
      number = Field(dadi32Config.szStationID[d], kNumberField);
      name = Field(dadi32Config.szStationName[d], kNameField);
      switchId = provider.adwSwitchID[d];
    }
    const DWORD thread = GetCurrentThreadId();
    TraceFormatted(
        "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_Station_Part, GetCurrentThreadId() = "
        "%08lxH (%ld), LINE_CREATE / PHONE_CREATE, TempDeviceId = %08lxH (%ld), StationID = "
        "\"%s\", StationName = \"%s\"\n\n",
        thread, thread, d, d, number.c_str(), name.c_str());
    ReportLineEvent(CAT_NORMAL_LINE, 4045, switchId,
                    "LINE_CREATE / PHONE_CREATE with TempDeviceId = %08lxH (%ld), StationID = "
                    "\"%s\", StationName = \"%s\"",
                    d, d, number.c_str(), name.c_str());
    // The table index serves as the temporary device ID, which identifies the entry when TAPI
    // answers. The lock is not held during either callback.
    if (procs.line != nullptr) procs.line(nullptr, nullptr, LINE_CREATE, procs.provider, d, 0);
    if (procs.phone != nullptr) procs.phone(nullptr, PHONE_CREATE, procs.provider, d, 0);
  }
  return TRUE;
}

BOOL EvaluateChangedConfiguration_NonStation_Part(const ZEVO_CFG_t* block, DWORD) {
  const ZEVO_CFG_t& fresh = *block;
  ZEVO_CFG_t& running = dadi32Config;
  // Each setting is read and written under the lock, so that the engine's threads see whole
  // values.
  auto setting = [](LPCSTR what, DWORD& value, DWORD now, auto adjust) {
    EngineLock lock;
    // An unchanged value ends the call without a trace. Otherwise adjust decides what is stored,
    // while the trace shows the value as configured.
    if (value == now) return;
    const DWORD old = value;
    value = adjust(now);
    const std::string format =
        std::string("\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config "
                    "CHANGED, ") +
        what + "\n\n";
    TraceFormatted(format.c_str(), old, now);
  };
  auto same = [](DWORD v) { return v; };
  setting("Heart-Beat: old dwCheckTimeOut = %ld sec., new dwCheckTimeOut = %ld sec.",
          running.dwCheckTimeOut, fresh.dwCheckTimeOut, same);
  setting("Consistency-Check: old dwGarbage = %ld sec., new dwGarbage = %ld sec.",
          running.dwGarbage, fresh.dwGarbage,
          [](DWORD v) { return v >= 1 && v <= 9 ? DWORD{10} : v; });
  {
    // This value is reached through its own pair of functions and not as a field of the running
    // block, so the setting helper, which needs a reference, cannot be used for it.
    const DWORD old = ZuvovoSetting();
    if (old != fresh.dwZuvovo) {
      SetZuvovoSetting(fresh.dwZuvovo);
      TraceFormatted(
          "\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config CHANGED, "
          "CSTA-Trace: old dwZuvovo = %d, new dwZuvovo = %ld\n\n",
          old, fresh.dwZuvovo);
    }
  }
  setting("CSTA-Link-Check: old dwEstablishCSTAMode = %ld sec., new dwEstablishCSTAMode = %ld "
          "sec.",
          running.dwEstablishCSTAMode, fresh.dwEstablishCSTAMode, same);
  // Has to come before dwEstablishCSTA, whose lower limit is worked out from the running value
  // stored here.
  setting("CSTA-Link-Check: old dwEstablishCSTATimeOut = %ld sec., new dwEstablishCSTATimeOut = "
          "%ld sec.",
          running.dwEstablishCSTATimeOut, fresh.dwEstablishCSTATimeOut, same);
  setting("CSTA-Link-Check: old dwEstablishCSTA = %ld sec., new dwEstablishCSTA = %ld sec.",
          running.dwEstablishCSTA, fresh.dwEstablishCSTA, [&running](DWORD v) {
            // Each node gets its time to come up before the link is given up.
            const DWORD perNode =
                running.dwEstablishCSTATimeOut > 3 ? running.dwEstablishCSTATimeOut : 3;
            // Computed in 64 bits so that the product cannot wrap, then capped to fit a DWORD.
            // With a timeout of 10, dwSystem 3 and four nodes the minimum is 40, so 30 is raised
            // to 40 and 60 is kept. A timeout of 2 counts as 3 per node, giving 12. For other
            // systems the number of nodes does not matter.
            std::uint64_t minimum = perNode;
            if (running.dwSystem == 3 || running.dwSystem == 5) minimum *= running.dwNumNodes;
            if (minimum > 0xFFFFFFFFu) minimum = 0xFFFFFFFFu;
            return v < minimum ? static_cast<DWORD>(minimum) : v;
          });
  setting("Consistency-Check: old dwMaxInvokeTimeOut = %ld sec., new dwMaxInvokeTimeOut = %ld "
          "sec.",
          running.dwMaxInvokeTimeOut, fresh.dwMaxInvokeTimeOut,
          [](DWORD v) { return v < 5 ? DWORD{5} : v; });

  // Treats low and high as one setting: if either differs, both are traced and copied. The result
  // tells the caller whether anything changed, so that events can be sent for it.
  auto range = [&](LPCSTR what, char(&low)[13], char(&high)[13], const char(&newLow)[13],
                   const char(&newHigh)[13]) {
    EngineLock lock;
    if (std::strncmp(high, newHigh, sizeof high) == 0 &&
        std::strncmp(low, newLow, sizeof low) == 0) {
      return false;
    }
    const std::string format =
        std::string("\n\nRevi_3de.TSP: EvaluateChangedConfiguration_NonStation_Part, Config "
                    "CHANGED, ") +
        what + "\n\n";
    // The old values are copied out before the fields are overwritten, with their length bounded
    // by the field.
    const std::string oldLow(Field(low, sizeof low));
    const std::string oldHigh(Field(high, sizeof high));
    TraceFormatted(format.c_str(), oldLow.c_str(), newLow, oldHigh.c_str(), newHigh);
    CopyText(low, newLow);
    CopyText(high, newHigh);
    return true;
  };
  range("Trunk-Range: old szTrunkLow = \"%s\", new szTrunkLow = \"%s\", old szTrunkHigh = "
        "\"%s\", new szTrunkHigh = \"%s\"",
        running.szTrunkLow, running.szTrunkHigh, fresh.szTrunkLow, fresh.szTrunkHigh);
  if (range("MOH/RCA-Range: old szMOH_RCA_Low = \"%s\", new szMOH_RCA_Low = \"%s\", old "
            "szMOH_RCA_High = \"%s\", new szMOH_RCA_High = \"%s\"",
            running.szMOHRCALow, running.szMOHRCAHigh, fresh.szMOHRCALow, fresh.szMOHRCAHigh)) {
    // The address capabilities name the range: every open line hears of it.
    for (DWORD i = 0;; ++i) {
      // Taken anew for each line, so that other threads get their turn in between; the count is
      // checked again each time because the table may have changed.
      EngineLock lock;
      if (i >= RunningCount()) break;
      LINE_STRUCTURE* line = provider.apLine[i];
      if (line == nullptr || line->lpfnEventProc == nullptr) continue;
      line->lpfnEventProc(line->htLine, nullptr, LINE_ADDRESSSTATE, 0,
                          LINEADDRESSSTATE_CAPSCHANGE, 0);
    }
  }
  return TRUE;
}

}  // namespace revi3de
