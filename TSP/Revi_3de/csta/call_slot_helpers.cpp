// The MULAP connection lists of the call slots and the search of the slot of a call.
#include "TSP/Revi_3de/csta/call_slot_helpers.h"

#include <cstring>

#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/runtime/asn_prim.h"

namespace revi3de {

namespace {

using MulapList = char[MAX_MULAP_MEMBERS][MULAP_ENTRY_CHARS + 1];

// The list of slot iCall of line iLine, or null when the line or slot does not exist.
MulapList* ListOf(DWORD iLine, DWORD iCall) {
  // The tests run before line and slot are used as indexes. The station number must be below both
  // the configured count and the array bound, because the count comes from the configuration and
  // does not itself limit the array.
  if (iLine >= dadi32Config.dwNumStations || iLine >= MAX_STATIONS || iCall >= MAX_CALLS) {
    return nullptr;
  }
  LINE_STRUCTURE* line = provider.apLine[iLine];
  return line != nullptr ? &line->aszMULAPconnectionList[iCall] : nullptr;
}

// The EXT part of an SFR device text, cut to what an entry holds; empty when there is none.
void ExtPart(LPCSTR device, char (&ext)[kSfrBufferSize], LPCSTR helper) {
  // Zeroed first, so ext reads as an empty string even if the copy below writes nothing for a
  // device without an EXT part.
  std::memset(ext, 0, sizeof ext);
  C3_strcpy_SFR_format_EXT(ext, device);
  const std::size_t length = std::strlen(ext);
  // Adding, searching and removing share this cut, so a part of 15 characters is stored as its
  // first 12 and found again by the same 12. Two devices that agree in those 12 count as one
  // member.
  if (length > MULAP_ENTRY_CHARS) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "Revi_3de: WARNING, %s, the EXT part \"%s\" of %lu characters is cut to the %lu "
                "of a MULAP entry\n",
                helper, static_cast<LPCSTR>(ext), static_cast<DWORD>(length), MULAP_ENTRY_CHARS);
    DebugTrace(text);
    ext[MULAP_ENTRY_CHARS] = '\0';
  }
}

void Dump(const MulapList& list) {
  for (DWORD i = 0; i < MAX_MULAP_MEMBERS; ++i) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "Revi_3de: INFO, C3_dump_aszMULAPconnectionList, SFR format EXT entry # %i of "
                "%i: \"%s\"\n",
                i + 1, MAX_MULAP_MEMBERS, static_cast<LPCSTR>(list[i]));
    DebugTrace(text);
  }
}

}  // namespace

void C3_dump_aszMULAPconnectionList(DWORD iLine, DWORD iCall) {
  if (const MulapList* list = ListOf(iLine, iCall)) Dump(*list);
}

BOOL C3_is_aszMULAPconnectionList_empty(DWORD iLine, DWORD iCall) {
  const MulapList* list = ListOf(iLine, iCall);
  if (list == nullptr) return TRUE;
  // Removal leaves gaps, so an empty entry does not mark the end of the list and the whole array
  // has to be looked at.
  for (const auto& entry : *list) {
    if (entry[0] != '\0') return FALSE;
  }
  return TRUE;
}

BOOL C3_is_SFR_format_EXT_in_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device) {
  const MulapList* list = ListOf(iLine, iCall);
  if (list == nullptr) return FALSE;
  char ext[kSfrBufferSize];
  ExtPart(device, ext, "C3_is_SFR_format_EXT_in_aszMULAPconnectionList");
  // An empty text would compare equal to an unused entry and be reported as a member.
  if (ext[0] == '\0') return FALSE;
  for (const auto& entry : *list) {
    if (std::strcmp(entry, ext) == 0) return TRUE;
  }
  return FALSE;
}

DWORD C3_add_SFR_format_EXT_to_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device) {
  MulapList* list = ListOf(iLine, iCall);
  if (list == nullptr) return MAX_MULAP_MEMBERS;
  char ext[kSfrBufferSize];
  ExtPart(device, ext, "C3_add_SFR_format_EXT_to_aszMULAPconnectionList");
  if (ext[0] == '\0') return MAX_MULAP_MEMBERS;
  DWORD result = MAX_MULAP_MEMBERS;
  // The whole list is searched for the text before a free entry is taken. With entry 0 empty and
  // "201" in entry 1, adding "201" returns 1; taking the first gap at once would store it twice.
  for (DWORD i = 0; i < MAX_MULAP_MEMBERS && result == MAX_MULAP_MEMBERS; ++i) {
    if (std::strcmp((*list)[i], ext) == 0) result = i;
  }
  for (DWORD i = 0; i < MAX_MULAP_MEMBERS && result == MAX_MULAP_MEMBERS; ++i) {
    if ((*list)[i][0] == '\0') {
      // ExtPart leaves at most MULAP_ENTRY_CHARS characters, so the text and its terminator fit
      // the entry exactly.
      std::strcpy((*list)[i], ext);
      result = i;
    }
  }
  Dump(*list);
  return result;
}

DWORD C3_remove_SFR_format_EXT_to_aszMULAPconnectionList(DWORD iLine, DWORD iCall, LPCSTR device) {
  MulapList* list = ListOf(iLine, iCall);
  if (list == nullptr) return MAX_MULAP_MEMBERS;
  char ext[kSfrBufferSize];
  ExtPart(device, ext, "C3_remove_SFR_format_EXT_to_aszMULAPconnectionList");
  // Without this test an unused entry would match and its index would be returned as a removal.
  if (ext[0] == '\0') return MAX_MULAP_MEMBERS;
  DWORD result = MAX_MULAP_MEMBERS;
  for (DWORD i = 0; i < MAX_MULAP_MEMBERS; ++i) {
    if (std::strcmp((*list)[i], ext) == 0) {
      // Only this entry is cleared and later ones are not moved up, so the indexes of the other
      // members stay the same.
      std::memset((*list)[i], 0, sizeof(*list)[i]);
      result = i;
      break;
    }
  }
  Dump(*list);
  return result;
}

DWORD C3_SearchExistingCall(DWORD iLine, const CSTA3V6::ConnectionID* connection, DWORD stateMask) {
  if (iLine >= MAX_STATIONS || provider.apLine[iLine] == nullptr) return MAX_CALLS;
  const LINE_STRUCTURE& line = *provider.apLine[iLine];
  // The connection's call ID is taken once; each slot's is compared with it in place.
  const CSTA3V6::AsnOcts* callID = C3_get_Connection_Call(connection);
  if (callID == nullptr) return MAX_CALLS;
  DWORD result = MAX_CALLS;
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    const DWORD state = line.dwCallState[k];
    // A call ID still standing in a free or idle slot must not match, so such slots are passed
    // over before the IDs are compared.
    if (state == CALLSTATE_FREE || state == LINECALLSTATE_IDLE) continue;
    const OCTETS& slotCall = line.localCallID[k];
    if (slotCall.length != callID->length) continue;
    // Lengths are equal here, so the comparison stays inside both IDs. Two IDs of length zero
    // count as equal without their data pointers being touched.
    if (slotCall.length != 0 && std::memcmp(slotCall.data, callID->data, slotCall.length) != 0) {
      continue;
    }
    if (stateMask == 0 || (state & stateMask) != 0) return k;
    // Remembers the first match as the fallback while the search for a state in the mask goes on.
    // If slots 1 and 3 carry the call and only slot 3 has a masked state, 3 is returned; if
    // neither has one, 1 is.
    if (result == MAX_CALLS) result = k;
  }
  return result;
}

}  // namespace revi3de
