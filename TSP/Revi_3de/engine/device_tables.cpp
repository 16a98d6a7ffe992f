/*
 * Manages the records of lines and phones and the call slots inside a line: it allocates, fills
 * and releases them, picks and moves slots, and reports calls and their states to TAPI through the
 * line's event procedure. A line record comes zeroed from AllocZeroed, is filled by
 * InitLineStructure and ends in FreeLineStructure. Two look-up tables stand beside the records,
 * one from call keys to slots and one from addresses to stations; both must forget a record before
 * its memory is released. Functions that hold the engine lock call others that take it again, so
 * the lock has to stay re-entrant.
 */
#include "TSP/Revi_3de/engine/device_tables.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/no_coverage.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

constexpr DWORD EVENT_SWITCH_INDEX_OUT_OF_RANGE = 1006;
constexpr DWORD EVENT_NO_FREE_CALL_SLOT = 1041;

// The call slots in use (any state but free) by their call-data key (the global call linkage
// ID when the slot has one, else its call ID), so that the slots that show a call are found
// without walking every slot of every open line. SetCallState and FreeCallSlot, the only
// writers of a slot's state besides the line's initialisation, and every writer of a slot's
// call ID or linkage ID keep it (NoteCallKey). Guarded by the engine lock.
struct SlotOfKey {
  // The record's address serves as an identity here. SlotsWithCallDataKey resolves it to an open
  // station before it reads anything through it.
  const LINE_STRUCTURE* line;
  DWORD iCall;
};
// The two maps mirror each other: a key noted in filed for a slot has one entry for that slot in
// slots. The copy in filed is needed because a slot's ID may already be overwritten when
// NoteCallKey runs, and the old key is then known only from here.
struct CallKeyIndex {
  std::unordered_map<std::string, std::vector<SlotOfKey>> slots;  // by key octets
  // What each slot of a line is filed under now ("" = nothing).
  std::unordered_map<const LINE_STRUCTURE*, std::vector<std::string>> filed;
};

CallKeyIndex& KeyIndex() {
  static CallKeyIndex index;
  return index;
}

// Takes one slot out of a key's list by moving the last element into its place, so the order of a
// list means nothing. A key whose list becomes empty is erased, which keeps the map from growing
// with the IDs of ended calls.
void Unfile(const std::string& key, const LINE_STRUCTURE* line, DWORD iCall) {
  auto& slots = KeyIndex().slots;
  const auto it = slots.find(key);
  if (it == slots.end()) return;
  std::vector<SlotOfKey>& list = it->second;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].line == line && list[k].iCall == iCall) {
      list[k] = list.back();
      list.pop_back();
      break;
    }
  }
  if (list.empty()) slots.erase(it);
}

// Removes every slot of a line record from the index (a record opened anew or released).
void ForgetLineKeys(const LINE_STRUCTURE* line) {
  // Works from the filed keys and the address alone, so the record's contents don't matter.
  // Without this step a new record at the same address would take over the keys of the old one.
  CallKeyIndex& index = KeyIndex();
  const auto it = index.filed.find(line);
  if (it == index.filed.end()) return;
  for (DWORD k = 0; k < it->second.size(); ++k) {
    if (!it->second[k].empty()) Unfile(it->second[k], line, k);
  }
  index.filed.erase(it);
}

// The octets a slot is filed under; none (nullptr) for a free slot or one without a key.
[[gnu::always_inline]] inline const OCTETS* KeyOctets(const LINE_STRUCTURE* line, DWORD iCall) {
  if (line->dwCallState[iCall] == CALLSTATE_FREE) return nullptr;
  // The linkage ID goes before the call ID: a slot with a linkage ID of 8 octets and a call ID of
  // 4 is filed under the 8 octets. When a slot gets its linkage ID later, its key changes and
  // NoteCallKey must run again.
  const OCTETS& linkage = line->globalCallLinkageID[iCall];
  const OCTETS& key = linkage.length != 0 ? linkage : line->localCallID[iCall];
  if (key.data == nullptr || key.length == 0 || key.length > CALLLINKAGEID_SIZE) return nullptr;
  return &key;
}

// An empty string stands for "not filed", which can't be mistaken for a key because KeyOctets
// refuses length 0. The length is passed explicitly since the octets may contain zeros.
std::string KeyOf(const LINE_STRUCTURE* line, DWORD iCall) {
  const OCTETS* key = KeyOctets(line, iCall);
  if (key == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(key->data), key->length);
}
BOOL NotOneLineMode() { return FALSE; }

bool IsMultiNodeSystem() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }

// Copies text into a fixed field, cut to fit, always terminated.
template <std::size_t N>
void CopyText(char (&field)[N], LPCSTR text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

void Send(LINE_STRUCTURE* line, HTAPICALL htCall, DWORD msg, DWORD_PTR p1, DWORD_PTR p2,
          DWORD_PTR p3) {
  // Without an event procedure nothing is reported and no call handle is filled in; MoveCallToSlot
  // then finds the handle still null and refuses the move.
  if (line->lpfnEventProc != nullptr) line->lpfnEventProc(line->htLine, htCall, msg, p1, p2, p3);
}

// Resets only the pointer and the length and leaves the buffer's octets alone, so that opening a
// line doesn't write to the pages of the ID buffers.
void PointOctets(OCTETS& o, BYTE* buffer) {
  o.data = buffer;
  o.length = 0;
}

void ClearOctets(OCTETS& o, BYTE* buffer, std::size_t size) {
  // Unlike PointOctets, this also wipes the old octets, for a slot that has already held a call.
  std::memset(buffer, 0, size);
  PointOctets(o, buffer);
}

// Appends text to a buffer of DUMP_BUFFER_SIZE characters, cut to fit.
void Append(LPSTR buffer, LPCSTR text) {
  const std::size_t used = std::strlen(buffer);
  // With room for the terminator only, nothing is added; the subtraction below therefore can't
  // wrap below zero.
  if (used + 1 >= DUMP_BUFFER_SIZE) return;
  std::strncat(buffer, text, DUMP_BUFFER_SIZE - 1 - used);
}

}  // namespace

// A replaceable hook: the default answers FALSE, and IsOneLineMode gives the same answer when the
// pointer is null.
BOOL (*pfnIsOneLineMode)() = NotOneLineMode;

BOOL IsOneLineMode() { return pfnIsOneLineMode != nullptr ? pfnIsOneLineMode() : FALSE; }

namespace {

// Blocks of this size and more (the line records) are mapped from the system, not taken from
// the heap: their pages are zero and become resident only when first written, so an open line
// costs the memory of the fields it uses. The heap would hand back memory it had before, which
// calloc then clears whole. Under AddressSanitizer every block comes from its heap, so that a
// write past the end of a record is found.
#if defined(__SANITIZE_ADDRESS__)
#define REVI3DE_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REVI3DE_BLOCKS_FROM_HEAP 1
#endif
#endif
// 65536 bytes. The static_assert at the chunk table demands a line record of more than twice that,
// so line records take the mapped path whenever it is compiled in.
constexpr SIZE_T kMappedBlockBytes = 64 * 1024;

// The size of each mapped block by its address. munmap needs the length, which LocalFree isn't
// given, and an address missing here tells LocalFree that the block came from the heap.
struct MappedBlocks {
  std::mutex mutex;
  std::unordered_map<void*, SIZE_T> sizes;
};
MappedBlocks& Mapped() {
  // Never deleted, so that a record released while static objects are being destroyed still finds
  // the table.
  static auto* blocks = new MappedBlocks;  // lives as long as any record
  return *blocks;
}

}  // namespace

LPVOID AllocZeroed(SIZE_T bytes) {
#ifndef REVI3DE_BLOCKS_FROM_HEAP
  if (bytes >= kMappedBlockBytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED and not with null. It is turned into nullptr so that
    // callers need one check for both kinds of block.
    if (block == MAP_FAILED) return nullptr;
    MappedBlocks& mapped = Mapped();
    std::lock_guard lock(mapped.mutex);
    mapped.sizes.emplace(block, bytes);
    return block;
  }
#endif
  return std::calloc(1, bytes);
}

void LocalFree(LPVOID block) {
  if (block == nullptr) return;
  {
    MappedBlocks& mapped = Mapped();
    std::lock_guard lock(mapped.mutex);
    auto it = mapped.sizes.find(block);
    if (it != mapped.sizes.end()) {
      // Unmapping and erasing happen under one lock. Once the block is unmapped the system may
      // give the same address to another thread's AllocZeroed, whose emplace would change nothing
      // if the old size were still entered.
      munmap(block, it->second);
      mapped.sizes.erase(it);
      return;
    }
  }
  std::free(block);
}

// For heap blocks only. A block that AllocZeroed mapped has to go to LocalFree, because free can't
// release it.
void FreeMem(LPVOID block) { std::free(block); }

void InitLineStructure(LINE_STRUCTURE* line, DWORD iLine) {
  // The record is zero-filled (AllocZeroed): only what is not zero at open is written, so the
  // numbers, texts and buffers of the call slots stay untouched until a call uses them. A
  // slot's state entry time is written when the slot is taken (its first state, or a request
  // preparing it), not here.
  const DWORD now = GetTickCount();
  {
    EngineLock lock;
    ForgetLineKeys(line);
  }
  for (DWORD i = 0; i < MAX_CALLS; ++i) {
    line->dwCallState[i] = CALLSTATE_FREE;
    line->dwOrigin[i] = LINECALLORIGIN_UNKNOWN;
    line->dwNewCallTickCount[i] = now;
    PointOctets(line->localCallID[i], line->localCallIDBuffer[i]);
    PointOctets(line->globalCallLinkageID[i], line->globalCallLinkageIDBuffer[i]);
    PointOctets(line->ThreadID[i], line->ThreadIDBuffer[i]);
    PointOctets(line->PrivPartnerConnection_CallID[i], line->PrivPartnerConnection_CallIDBuffer[i]);
  }
  line->ActiveCall = 0;
  // Slot numbers start at 0, so "no slot" has to be written as -1 for the consultation call, the
  // conference and its members; the zeroed record would name slot 0. The active call does start at
  // slot 0.
  line->ConsultCall = -1;
  line->ConfCall = -1;
  for (int& member : line->aConfMemberCall) member = -1;
  line->szForwardDestination[0] = '\0';
  line->dwForwardMode = 0;
  line->bDoNotDisturb = 0;
  line->bMessageWaiting = 0;
  line->dwDefaultMediaModes = 0;
  line->dwLineStates = 0;
  line->dwAddressStates = 0;
  line->DialParams = {2000, 95, 95, 60000};
  line->bPartialDial = 0;
  static constexpr DWORD kFilter[13] = {0, 0, 0, 0xD4, 0x1800, 0, 0, 0, 0, 0x70, 0, 0, 0};
  std::memcpy(line->MonitorFilterWords, kFilter, sizeof kFilter);
  PointOctets(line->CrossRefID, line->CrossRefIDBuffer);
  line->bInService = 0;
  // On the multi-node systems the configuration tells an ACD group's or a trunk's line.
  const char* number = iLine < MAX_STATIONS ? dadi32Config.szStationID[iLine] : "";
  // Both look-ups also give -1 for the empty number of an index beyond the station table, which
  // leaves the two flags 0.
  line->bTrunkDevice = fn_pex_GetDerurIDForTrunk(number, 0, 0) != -1 ? 1 : 0;
  line->bGroupDevice = fn_pex_GetDerurIDForACDGrp(number) != -1 ? 1 : 0;
  line->bInitialQueryDone = 0;
  line->bForwardingKnown = 0;
  line->bMessageWaitingKnown = 0;
  line->bRepeatGetPhysicalDeviceInformation = 0;
  line->bRepeatSnapshotDevice = 0;
  line->bRepeatChangeMonitorFilter = 0;
  line->bRepeatGetDoNotDisturb = 0;
  line->bRepeatGetForwarding = 0;
  line->bRepeatGetMessageWaitingIndicator = 0;
  line->dwExtVersion = 0;
  line->bStationChanged = 0;
  line->bMULAP = 0;
  for (auto& member : line->aszMULAPgroupMembers) member[0] = '\0';
  {
    EngineLock lock;
    // The pointer is overwritten without a look at its old value, so the record must not already
    // own a list. FreeLineStructure deletes this list together with the entries left in it.
    line->CONNECTION_CLIST = new CONNECTION_CLIST_t;
  }
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: InitLineStructure, CLIST Tracking, new CONNECTION_CLIST (1), "
              "iLine = %08xH (%d) \n\n",
              iLine, iLine);
  DebugTrace(text);
}

namespace {
// Declared ahead because the address table is defined further down, while FreeLineStructure must
// take the record out of it.
void ForgetLineChunks(const LINE_STRUCTURE* line);
}  // namespace

void FreeLineStructure(LINE_STRUCTURE* line) {
  if (line == nullptr) return;
  EngineLock lock;
  // Both tables drop the record while its address still belongs to it. A later record may be
  // mapped at the same address and must not be found through these entries.
  ForgetLineKeys(line);
  ForgetLineChunks(line);
  CONNECTION_CLIST_t* list = line->CONNECTION_CLIST;
  DWORD count = 0;
  if (list != nullptr) {
    // Counted before the loop empties the list, so that the trace below shows how many entries
    // were deleted.
    count = static_cast<DWORD>(list->size());
    while (!list->empty()) {
      CONNECTION_CLIST_ENTRY* entry = list->back();
      // The list owns its entries through plain pointers. Each is taken out before it is deleted,
      // so the list doesn't hold a pointer to freed memory at any time.
      list->pop_back();
      Dump_connection_clist_entry(entry, "FreeLineStructure",
                                  "!CONNECTION_CLIST.IsEmpty => CONNECTION_CLIST.RemoveTail");
      delete entry;
    }
  }
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: FreeLineStructure, CLIST Tracking, delete CONNECTION_CLIST, "
              "CONNECTION_CLIST.GetCount() = %08xH (%d) \n\n",
              count, count);
  DebugTrace(text);
  delete list;
  line->CONNECTION_CLIST = nullptr;
  // The record is released last. The station table's pointer to it isn't cleared here, which
  // leaves that to the caller.
  LocalFree(line);
}

void InitPhoneStructure(PHONE_STRUCTURE* phone, DWORD /*iPhone*/) {
  // Every octet becomes a blank and none a terminator, so the display has to be handled by its
  // size.
  std::memset(phone->szDisplay, ' ', sizeof phone->szDisplay);
  phone->dwHandsetHookSwitchMode = PHONEHOOKSWITCHMODE_UNKNOWN;
  phone->dwHeadsetHookSwitchMode = PHONEHOOKSWITCHMODE_UNKNOWN;
  phone->dwSpeakerHookSwitchMode = PHONEHOOKSWITCHMODE_UNKNOWN;
  phone->dwPhoneStates = phone->dwButtonModes = phone->dwButtonStates = 0;
  phone->dwHandsetVolume = phone->dwSpeakerVolume = phone->dwHeadsetVolume = 0;
  phone->dwHandsetGain = phone->dwSpeakerGain = phone->dwHeadsetGain = 0;
  std::memset(phone->PhoneData, 0, sizeof phone->PhoneData);
  phone->dwStatusFlags = 0;
  for (PHONE_BUTTON_RECORD& button : phone->Buttons) {
    button.dwButtonFunction = 0;
    button.szButtonText[0] = '\0';
    button.dwButtonMode = PHONEBUTTONMODE_DUMMY;
    button.byButtonState[0] = button.byButtonState[1] = 0;
  }
  phone->bDisplayInUse = 0;
  phone->bRemoved = 0;
  phone->bInitialPhoneQueryCompleted = 0;
  phone->dwQueryTimeOutTick = 0;
}

// Returns a slot to its empty state without sending TAPI any event; a caller that must report the
// end of the call does so before, while the handle is still in the slot. An index out of range is
// ignored.
void FreeCallSlot(LINE_STRUCTURE* line, DWORD iCall, bool clearMulapList) {
  if (iCall >= MAX_CALLS) return;
  EngineLock lock;
  // The state is set to free before NoteCallKey runs: a free slot has no key, so the call takes
  // the slot out of the index. In the opposite order the slot would stay filed under the ended
  // call.
  line->dwCallState[iCall] = CALLSTATE_FREE;
  NoteCallKey(line, iCall);
  line->dwOrigin[iCall] = LINECALLORIGIN_UNKNOWN;
  line->htCall[iCall] = nullptr;
  line->dwReason[iCall] = 0;
  // Only the first character of each text is cleared, which makes it empty as a string; the rest
  // of the old text stays in the field.
  for (char* text :
       {line->CDPN[iCall], line->CGPN[iCall], line->ConnPN[iCall], line->RDPN[iCall],
        line->RGPN[iCall], line->szTrunk[iCall], line->szHXGTrunk[iCall],
        line->szOneStepTransferDestAddress[iCall], line->szPrivPartnerConnection_DeviceID[iCall],
        line->szPrivPartnerDevice_DeviceID[iCall], line->szFirstDestinationCallNumber[iCall],
        line->szChargeInfo[iCall]}) {
    text[0] = '\0';
  }
  line->dwOneStepTransferRequestID[iCall] = 0;
  ClearOctets(line->localCallID[iCall], line->localCallIDBuffer[iCall], CALLID_SIZE);
  ClearOctets(line->globalCallLinkageID[iCall], line->globalCallLinkageIDBuffer[iCall],
              CALLLINKAGEID_SIZE);
  ClearOctets(line->ThreadID[iCall], line->ThreadIDBuffer[iCall], THREADID_SIZE);
  ClearOctets(line->PrivPartnerConnection_CallID[iCall],
              line->PrivPartnerConnection_CallIDBuffer[iCall], CALLID_SIZE);
  line->bAnswerNotPossible[iCall] = 0;
  line->bEnteringDistributionOnUCD[iCall] = 0;
  line->dwCallTreatment[iCall] = 0;
  line->dwNewCallTickCount[iCall] = GetTickCount();
  GetSystemTime(&line->tStateEntryTime[iCall]);
  // With false, the slot's connection list outlives the release.
  if (clearMulapList) {
    for (auto& member : line->aszMULAPconnectionList[iCall]) member[0] = '\0';
  }
  // Drops the preparation together with its invoke ID, so a late reply to that request no longer
  // finds the slot. ReturnSlotToRequest saves the preparation first for this reason.
  line->aPrepared[iCall] = PREPARED_SLOT{};
}

namespace {

// The order in which slots are prepared, across all lines; never 0.
DWORD g_preparedOrder = 0;

template <std::size_t N>
void CopyField(char (&to)[N], const char (&from)[N]) {
  std::memcpy(to, from, N);
}

void CopyOctets(OCTETS& to, BYTE* toBuffer, const OCTETS& from, std::size_t size) {
  // The target keeps its own buffer and receives the octets, not the source's pointer. Sharing the
  // pointer would let a later release of the source slot wipe the ID of the moved call. A longer
  // ID is cut to the size of the buffer.
  ClearOctets(to, toBuffer, size);
  to.length = from.length <= size ? from.length : static_cast<DWORD>(size);
  if (to.length != 0) std::memcpy(toBuffer, from.data, to.length);
}

}  // namespace

void MarkSlotPrepared(LINE_STRUCTURE* line, DWORD iCall, PreparedFor kind, DWORD origin) {
  if (iCall >= MAX_CALLS) return;
  EngineLock lock;
  // The counter skips 0 when it wraps: 0xFFFFFFFF is followed by 1.
  if (++g_preparedOrder == 0) g_preparedOrder = 1;
  line->aPrepared[iCall] = PREPARED_SLOT{0, g_preparedOrder, origin, static_cast<WORD>(kind), 0};
}

void NoteSlotRequest(LINE_STRUCTURE* line, DWORD iCall, DWORD invokeID) {
  // Called once the request has its invoke ID. A slot that no request holds is left alone, so a
  // late call can't tie it to a foreign reply.
  if (iCall >= MAX_CALLS || !IsRequestedSlot(line, iCall)) return;
  line->aPrepared[iCall].dwInvokeID = invokeID;
}

DWORD NextSlotOfRequest(const LINE_STRUCTURE* line, DWORD invokeID, DWORD after) {
  // 0 means that no request is noted, so a search for it would match slots that wait for nothing.
  if (invokeID == 0) return MAX_CALLS;
  // The search starts behind `after`: 2 begins at slot 3, and a value of MAX_CALLS or more begins
  // at slot 0. This lets a caller walk the slots of one request by passing back the last result.
  for (DWORD k = after >= MAX_CALLS ? 0 : after + 1; k < MAX_CALLS; ++k) {
    if (line->aPrepared[k].dwInvokeID == invokeID && IsRequestedSlot(line, k)) return k;
  }
  return MAX_CALLS;
}

void EndSlotRequest(LINE_STRUCTURE* line, DWORD invokeID, bool failed) {
  if (line == nullptr || invokeID == 0) return;
  EngineLock lock;
  for (DWORD k = NextSlotOfRequest(line, invokeID); k < MAX_CALLS;
       k = NextSlotOfRequest(line, invokeID, k)) {
    // The invoke ID is cleared first, whatever follows: the reply has come and can't be matched
    // again. A slot that is no longer prepared loses nothing else and keeps its call.
    line->aPrepared[k].dwInvokeID = 0;
    if (!IsSlotPrepared(line, k)) continue;
    if (failed) {
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text,
                  "\nRevi_3de.TSP: INFO, EndSlotRequest: iCall-Slot %lu freed, its request "
                  "(invokeID = %lu) failed\n",
                  k, invokeID);
      DebugTrace(text);
      FreeCallSlot(line, k);
    } else {
      // The request's call, named or not, may still be on its way: its time-out runs anew.
      line->dwNewCallTickCount[k] = GetTickCount();
    }
  }
}

// Finds the prepared slot a call belongs in. A slot already named for this call ID is returned at
// once; failing that, the result is the longest-waiting slot of the wanted kind that has no call
// named yet. MAX_CALLS means there is none. `besides` is a slot that must not be the answer.
DWORD PreparedSlotOfCall(const LINE_STRUCTURE* line, const BYTE* callID, DWORD length,
                         PreparedFor kind, DWORD besides) {
  // With neither an ID nor a kind there is nothing to match by.
  if (length == 0 && kind == PreparedFor::kNone) return MAX_CALLS;
  DWORD oldest = MAX_CALLS;
  bool namedBesides = false;  // the first slot named for the call is `besides`
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    if (!IsSlotPrepared(line, k)) continue;
    if (IsSlotCallNamed(line, k)) {
      const OCTETS& id = line->localCallID[k];
      if (namedBesides || length == 0 || id.length != length ||
          std::memcmp(id.data, callID, length) != 0) {
        continue;
      }
      if (k != besides) return k;
      // From here on other named slots are passed over, so only a slot still waiting without a
      // name can be the result.
      namedBesides = true;
      continue;
    }
    if (kind == PreparedFor::kNone || k == besides || SlotPreparedFor(line, k) != kind) continue;
    // The order is a wrapping counter: the older of two is the one the other is ahead of.
    if (oldest == MAX_CALLS ||
        static_cast<int32_t>(line->aPrepared[k].dwOrder - line->aPrepared[oldest].dwOrder) < 0) {
      oldest = k;
    }
  }
  return oldest;
}

// Moves a call's data into a free slot and reports it there as a call of its own. The target's
// handle is settled first, so a false result means nothing has been copied. The source slot keeps
// its contents; releasing it is up to the caller.
bool MoveCallToSlot(LINE_STRUCTURE* line, DWORD from, DWORD to) {
  if (from >= MAX_CALLS || to >= MAX_CALLS || from == to) return false;
  if (line->dwCallState[to] != CALLSTATE_FREE) return false;
  EngineLock lock;
  // A slot that is free by its state may still have a handle, as ReturnSlotToRequest leaves it;
  // that call is then used and no second one is announced.
  if (line->htCall[to] == nullptr) {
    // A call of its own for TAPI, in this very slot.
    HTAPICALL* handle = &line->htCall[to];
    Send(line, nullptr, LINE_NEWCALL, reinterpret_cast<DWORD_PTR>(handle),
         reinterpret_cast<DWORD_PTR>(handle), 0);
    // TAPI gave no handle, so the call can't be shown in this slot.
    if (*handle == nullptr) return false;
    Send(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_OTHER, 0);
    Send(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER, 0, 0);
    Send(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_NUMCALLS, 0);
    Send(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS, 0, 0);
  }
  line->dwNewCallTickCount[to] = GetTickCount();
  line->dwOrigin[to] = line->dwOrigin[from];
  line->dwReason[to] = line->dwReason[from];
  CopyField(line->CDPN[to], line->CDPN[from]);
  CopyField(line->CGPN[to], line->CGPN[from]);
  CopyField(line->ConnPN[to], line->ConnPN[from]);
  CopyField(line->RDPN[to], line->RDPN[from]);
  CopyField(line->RGPN[to], line->RGPN[from]);
  CopyField(line->szTrunk[to], line->szTrunk[from]);
  CopyField(line->szHXGTrunk[to], line->szHXGTrunk[from]);
  CopyField(line->szOneStepTransferDestAddress[to], line->szOneStepTransferDestAddress[from]);
  line->dwOneStepTransferRequestID[to] = line->dwOneStepTransferRequestID[from];
  line->dwAppSpecific[to] = line->dwAppSpecific[from];
  line->bAnswerNotPossible[to] = line->bAnswerNotPossible[from];
  line->bEnteringDistributionOnUCD[to] = line->bEnteringDistributionOnUCD[from];
  line->dwCallTreatment[to] = line->dwCallTreatment[from];
  CopyOctets(line->localCallID[to], line->localCallIDBuffer[to], line->localCallID[from],
             CALLID_SIZE);
  CopyOctets(line->globalCallLinkageID[to], line->globalCallLinkageIDBuffer[to],
             line->globalCallLinkageID[from], CALLLINKAGEID_SIZE);
  CopyOctets(line->ThreadID[to], line->ThreadIDBuffer[to], line->ThreadID[from], THREADID_SIZE);
  CopyOctets(line->PrivPartnerConnection_CallID[to], line->PrivPartnerConnection_CallIDBuffer[to],
             line->PrivPartnerConnection_CallID[from], CALLID_SIZE);
  CopyField(line->szPrivPartnerConnection_DeviceID[to],
            line->szPrivPartnerConnection_DeviceID[from]);
  CopyField(line->szPrivPartnerDevice_DeviceID[to], line->szPrivPartnerDevice_DeviceID[from]);
  CopyField(line->szFirstDestinationCallNumber[to], line->szFirstDestinationCallNumber[from]);
  CopyField(line->szChargeInfo[to], line->szChargeInfo[from]);
  std::memcpy(line->aszMULAPconnectionList[to], line->aszMULAPconnectionList[from],
              sizeof line->aszMULAPconnectionList[to]);
  const int f = static_cast<int>(from);
  const int t = static_cast<int>(to);
  // Indexes that named the old slot follow the call. This comes before the state is reported,
  // because the mode of a conferenced call is taken from ConfCall just below.
  for (int* index : {&line->ActiveCall, &line->ConsultCall, &line->ConfCall}) {
    if (*index == f) *index = t;
  }
  for (int& member : line->aConfMemberCall) {
    if (member == f) member = t;
  }
  // The state is reported to TAPI's call of the slot as any new state is.
  const DWORD state = line->dwCallState[from];
  DWORD_PTR mode = line->dwCallStateMode[from];
  if (state == LINECALLSTATE_CONFERENCED && line->ConfCall >= 0 &&
      line->ConfCall < static_cast<int>(MAX_CALLS)) {
    // A conferenced call's mode is the handle of its conference. SetCallState stores only the low
    // 32 bits of a mode, so the full handle is taken anew from the conference's slot.
    mode = reinterpret_cast<DWORD_PTR>(line->htCall[line->ConfCall]);
  }
  // By now the slot's data is complete, so an application that asks for the call's details on this
  // event gets those of the moved call.
  SetCallState(line, state, mode, line->htCall[to]);
  NoteCallKey(line, to);
  const HTAPICALL htCall = line->htCall[to];
  const auto info = [&](DWORD bit) { Send(line, htCall, LINE_CALLINFO, bit, 0, 0); };
  // Origin, call ID and related call ID are announced for each moved call, the other items only
  // when the slot has a value for them.
  info(LINECALLINFOSTATE_ORIGIN);
  if (line->dwReason[to] != 0) info(LINECALLINFOSTATE_REASON);
  if (line->CGPN[to][0] != '\0') info(LINECALLINFOSTATE_CALLERID);
  if (line->CDPN[to][0] != '\0') info(LINECALLINFOSTATE_CALLEDID);
  if (line->ConnPN[to][0] != '\0') info(LINECALLINFOSTATE_CONNECTEDID);
  if (line->RGPN[to][0] != '\0') info(LINECALLINFOSTATE_REDIRECTINGID);
  if (line->RDPN[to][0] != '\0') info(LINECALLINFOSTATE_REDIRECTIONID);
  if (line->szTrunk[to][0] != '\0') info(LINECALLINFOSTATE_TRUNK);
  info(LINECALLINFOSTATE_CALLID);
  info(LINECALLINFOSTATE_RELATEDCALLID);
  return true;
}

// Gives a slot back to the request that prepared it after a call has used it. The slot is emptied
// like a released one, but the TAPI handle, the preparation and the tick count are carried over.
void ReturnSlotToRequest(LINE_STRUCTURE* line, DWORD iCall) {
  if (iCall >= MAX_CALLS || !IsRequestedSlot(line, iCall)) return;
  EngineLock lock;
  const HTAPICALL htCall = line->htCall[iCall];
  const PREPARED_SLOT prepared = line->aPrepared[iCall];
  // FreeCallSlot would set the current tick. The old one is put back so that the request's waiting
  // time goes on and doesn't start again.
  const DWORD tick = line->dwNewCallTickCount[iCall];
  FreeCallSlot(line, iCall);
  line->htCall[iCall] = htCall;
  line->aPrepared[iCall] = prepared;
  // With no call named, PreparedSlotOfCall can choose the slot by its kind again.
  line->aPrepared[iCall].bCallNamed = 0;
  line->dwOrigin[iCall] = prepared.dwOrigin;
  line->dwNewCallTickCount[iCall] = tick;
}

void ClearStationEntry(DWORD iLine) {
  if (iLine >= MAX_STATIONS) return;
  EngineLock lock;
  provider.adwDeviceIDPhone[iLine] = DEVICEID_NONE;
  provider.adwDeviceIDLine[iLine] = DEVICEID_NONE;
  provider.adwSwitchID[iLine] = SWITCHID_UNKNOWN;
  dadi32Config.szStationID[iLine][0] = '\0';
  dadi32Config.szStationName[iLine][0] = '\0';
  // MAX_STATIONS is one past the last valid index and so stands for "no station".
  provider.anStn[iLine] = MAX_STATIONS;
  provider.adwStationFlags[iLine] = 0;
}

DWORD NumberOfSwitches() {
  if (!IsMultiNodeSystem()) return 1;
  // Limited to MAX_SWITCHES, so an index below the result fits tables of that size even when the
  // configured count is larger.
  return dadi32Config.dwNumNodes < MAX_SWITCHES ? dadi32Config.dwNumNodes : MAX_SWITCHES;
}

DWORD SwitchOfStation(DWORD iLine) {
  // With a single switch the answer is 0 for any index, even one beyond the station table.
  if (!IsMultiNodeSystem()) return 0;
  return iLine < MAX_STATIONS ? provider.adwSwitchID[iLine] : SWITCHID_UNKNOWN;
}

void ReportSwitchIndexOutOfRange(LPCSTR where, DWORD iLine, DWORD dwSwitchID) {
  // `where` becomes part of a format string, so it must not contain a percent sign.
  const std::string format = std::string(where) + " for DeviceID = \"%s\"";
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format.c_str(),
              static_cast<LPCSTR>(iLine < MAX_STATIONS ? dadi32Config.szStationID[iLine] : ""));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1,
                 EVENT_SWITCH_INDEX_OUT_OF_RANGE, text, sizeof dwSwitchID, &dwSwitchID);
}

// Gives the station's switch through dwSwitchID and returns 0, or traces and logs the error and
// returns the caller's `refusal`. With two nodes, switch 1 passes and 2 is refused. The output is
// 0 after a refusal too, so only the return value tells the cases apart. iLine isn't checked on
// multi-node systems and must be below MAX_STATIONS.
LONG CheckStationSwitch(LPCSTR name, DWORD iLine, DWORD* dwSwitchID, LONG refusal) {
  *dwSwitchID = 0;
  if (!IsMultiNodeSystem()) return 0;
  const DWORD sw = provider.adwSwitchID[iLine];
  if (sw < NumberOfSwitches()) {
    *dwSwitchID = sw;
    return 0;
  }
  char text[kFormatMaxChars + 1];
  const std::string format = std::string("\n\nRevi_3de.TSP: ERROR, ") + name +
                             ", dwSwitchID not found for DeviceID = \"%s\", dwSwitchID = "
                             "%08lxH (%ld) \n\n";
  wsprintf_PS(text, format.c_str(), static_cast<LPCSTR>(dadi32Config.szStationID[iLine]), sw, sw);
  DebugTrace(text);
  ReportSwitchIndexOutOfRange((std::string("in ") + name).c_str(), iLine, sw);
  return refusal;
}

DWORD LowestOpenSlot(const LINE_STRUCTURE* line, DWORD after) {
  for (DWORD k = after >= MAX_CALLS ? 0 : after + 1; k < MAX_CALLS; ++k) {
    if (IsSlotOpen(line, k)) return k;
  }
  return MAX_CALLS;
}

// Sets a call's state and tells TAPI. A null htCall means a new call: a slot is chosen, TAPI is
// asked for a handle, and the code then goes on as for a known call. A handle that no slot of the
// line holds is ignored.
void SetCallState(LINE_STRUCTURE* line, DWORD dwCallState, DWORD_PTR dwCallStateMode,
                  HTAPICALL htCall) {
  if (line == nullptr) return;
  EngineLock lock;
  if (htCall == nullptr) {
    // A call that TAPI doesn't know yet can't end, so no new call is created just to report it
    // idle.
    if (dwCallState == LINECALLSTATE_IDLE) return;
    // A slot a pending request prepared waits for that request's call: never taken here.
    const DWORD slot = LowestOpenSlot(line);
    if (slot == MAX_CALLS) {
      // No open slot: the new call is given up and the line's whole state array goes into the
      // event log as data.
      const DWORD iLine = FindLineIndex(line);
      if (iLine == MAX_STATIONS) return;
      const DWORD sw = SwitchOfStation(iLine);
      if (sw >= NumberOfSwitches()) ReportSwitchIndexOutOfRange("in SetCallState", iLine, sw);
      char text[kFormatMaxChars + 1];
      wsprintf_PS(text, "in SetCallState for DeviceID = \"%s\"",
                  static_cast<LPCSTR>(dadi32Config.szStationID[iLine]));
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_RESOURCE_UNAVAILABLE,
                     EVENT_NO_FREE_CALL_SLOT, text, sizeof line->dwCallState, line->dwCallState);
      return;
    }
    HTAPICALL* handle = &line->htCall[slot];
    // The address of the slot's htCall element is passed twice: as the driver's own handle for the
    // call, and as the place where TAPI writes its handle. FindCallSlot later turns that address
    // back into line and slot, so the record must not move while the line is open.
    Send(line, nullptr, LINE_NEWCALL, reinterpret_cast<DWORD_PTR>(handle),
         reinterpret_cast<DWORD_PTR>(handle), 0);
    if (*handle == nullptr) return;  // TAPI refused the call
    line->dwNewCallTickCount[slot] = GetTickCount();
    Send(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_OTHER, 0);
    Send(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_OTHER, 0, 0);
    Send(line, nullptr, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_NUMCALLS, 0);
    Send(line, nullptr, LINE_LINEDEVSTATE, LINEDEVSTATE_NUMCALLS, 0, 0);
    htCall = *handle;
  }
  DWORD slot = 0;
  while (slot < MAX_CALLS && line->htCall[slot] != htCall) ++slot;
  if (slot == MAX_CALLS) return;
  const DWORD storedMode = static_cast<DWORD>(dwCallStateMode);
  // The same state with the same mode isn't reported twice, and its entry time stays. The key is
  // still refreshed, because the caller may have changed the slot's IDs before the call.
  if (line->dwCallState[slot] == dwCallState && line->dwCallStateMode[slot] == storedMode) {
    NoteCallKey(line, slot);
    return;
  }
  // The state has to be stored before NoteCallKey: a slot leaving the free state has no key until
  // then and would not be filed.
  line->dwCallState[slot] = dwCallState;
  NoteCallKey(line, slot);
  line->dwCallStateMode[slot] = storedMode;
  GetSystemTime(&line->tStateEntryTime[slot]);
  // The event carries the mode in full width, while the slot keeps only 32 bits of it.
  Send(line, htCall, LINE_CALLSTATE, dwCallState, dwCallStateMode, LINEMEDIAMODE_INTERACTIVEVOICE);
}

// Reports the end of a tone or digit generation on the active call. False means nothing was sent,
// because no valid active slot exists or the slot has no TAPI call.
bool SendGenerateEnd(LINE_STRUCTURE* line, DWORD endToEndID, DWORD termination) {
  const int active = line->ActiveCall;
  if (active < 0 || static_cast<DWORD>(active) >= MAX_CALLS) return false;
  const HTAPICALL htCall = line->htCall[active];
  if (htCall == nullptr) return false;
  Send(line, htCall, LINE_GENERATE, termination, endToEndID, GetTickCount());
  return true;
}

// Brings the index in line with a slot's present state and IDs. It must run after each change to
// either; a call without a change costs one comparison of keys and alters nothing.
void NoteCallKey(const LINE_STRUCTURE* line, DWORD iCall) {
  if (line == nullptr || iCall >= MAX_CALLS) return;
  EngineLock lock;
  CallKeyIndex& index = KeyIndex();
  std::string key = KeyOf(line, iCall);
  auto it = index.filed.find(line);
  if (it == index.filed.end()) {
    // A line gets its table of filed keys only with its first key, so lines without calls take no
    // space in the index.
    if (key.empty()) return;
    it = index.filed.emplace(line, std::vector<std::string>(MAX_CALLS)).first;
  }
  std::string& filed = it->second[iCall];
  if (filed == key) return;
  // The old entry is removed by the filed copy of the key, not by the slot's octets, which already
  // hold the new ID. Unfile changes only the other map, so the reference `filed` stays valid.
  if (!filed.empty()) Unfile(filed, line, iCall);
  if (!key.empty()) index.slots[key].push_back({line, iCall});
  filed = std::move(key);
}

std::vector<CallSlotRef> SlotsWithCallDataKey(const BYTE* key, DWORD length) {
  // The result is a copy, so the caller may change states or free slots while going through it,
  // although that alters the index. The order of the slots is arbitrary.
  std::vector<CallSlotRef> out;
  if (key == nullptr || length == 0) return out;
  EngineLock lock;
  const auto it = KeyIndex().slots.find(std::string(reinterpret_cast<const char*>(key), length));
  if (it == KeyIndex().slots.end()) return out;
  for (const SlotOfKey& slot : it->second) {
    const DWORD iLine = FindLineIndex(slot.line);
    if (iLine == MAX_STATIONS) continue;  // a record no longer open
    // The index is only a pointer to candidates: a slot counts if its record still carries this
    // key and isn't free.
    if (SameCallDataKey(slot.line, slot.iCall, key, length) &&
        slot.line->dwCallState[slot.iCall] != CALLSTATE_FREE) {
      out.push_back({iLine, slot.iCall});
    }
  }
  return out;
}

// The check runs after every message of the fuzz target, where it is not what is fuzzed: it
// is left out of the coverage that guides the fuzzer, and it walks the index once instead of
// looking up every slot in it.
REVI3DE_NO_COVERAGE std::string CallKeyIndexMismatches() {
  // Lists the used slots of open lines that the index doesn't have under their present key; an
  // empty text means none is missing. Entries that are merely out of date are passed over and not
  // reported.
  EngineLock lock;
  const DWORD stations = dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations
                                                                   : MAX_STATIONS;
  // A slot is found when the index lists it under the key it has now: each entry of the index
  // that names a slot of an open line whose key is the entry's marks that slot.
  std::vector<bool> found(std::size_t{stations} * MAX_CALLS, false);
  for (const auto& [filedKey, list] : KeyIndex().slots) {
    for (const SlotOfKey& slot : list) {
      DWORD i = 0;
      while (i < stations && provider.apLine[i] != slot.line) ++i;
      if (i == stations || slot.iCall >= MAX_CALLS) continue;
      const OCTETS* key = KeyOctets(slot.line, slot.iCall);
      if (key != nullptr && key->length == filedKey.size() &&
          std::memcmp(key->data, filedKey.data(), key->length) == 0) {
        // One flag per slot, station after station: slot 3 of station 2 is at 2 * MAX_CALLS + 3.
        found[std::size_t{i} * MAX_CALLS + slot.iCall] = true;
      }
    }
  }
  std::string out;
  for (DWORD i = 0; i < stations; ++i) {
    const LINE_STRUCTURE* line = provider.apLine[i];
    if (line == nullptr) continue;
    for (DWORD k = 0; k < MAX_CALLS; ++k) {
      if (KeyOctets(line, k) == nullptr || found[std::size_t{i} * MAX_CALLS + k]) continue;
      out += "line " + std::to_string(i) + " slot " + std::to_string(k) + "; ";
    }
  }
  return out;
}

bool SameCallDataKey(const LINE_STRUCTURE* line, DWORD iCall, const BYTE* key, DWORD length) {
  // Two missing keys don't count as equal: length 0 is refused. The slot's state isn't looked at,
  // so callers that want only used slots check it themselves.
  if (line == nullptr || iCall >= MAX_CALLS || length == 0) return false;
  const OCTETS& linkage = line->globalCallLinkageID[iCall];
  const OCTETS& own = linkage.length != 0 ? linkage : line->localCallID[iCall];
  return own.length == length && std::memcmp(own.data, key, length) == 0;
}

GLOBALCALL_CLIST_ENTRY* FindCallData(const LINE_STRUCTURE* line, DWORD iCall) {
  if (line == nullptr || iCall >= MAX_CALLS) return nullptr;
  const OCTETS& linkage = line->globalCallLinkageID[iCall];
  const OCTETS& key = linkage.length != 0 ? linkage : line->localCallID[iCall];
  if (key.length == 0) return nullptr;
  // The lock ends with this function, while the returned entry still belongs to the global list. A
  // caller must hold the engine lock itself for as long as it uses the entry.
  EngineLock lock;
  for (GLOBALCALL_CLIST_ENTRY* entry : globalcall_clist_all_nodes) {
    if (entry == nullptr || entry->CallLinkageID.length != key.length) continue;
    if (std::memcmp(entry->CallLinkageID.data, key.data, key.length) == 0) return entry;
  }
  return nullptr;
}

namespace {

// Where the open lines' records lie, so that a line or call handle is found without walking the
// station table. The address space is cut into chunks smaller than half a line record: the start
// of a record and each end of its call-handle array lie in chunks no other open record reaches,
// so a chunk names at most one open line. An entry is made when a handle is first found by the
// walk and is checked against the station table on every use; a line closed or reopened
// elsewhere since is never answered from it.
constexpr unsigned kChunkShift = 16;
static_assert(sizeof(LINE_STRUCTURE) >
                  2 * (std::size_t{1} << kChunkShift) + sizeof(HTAPICALL) * MAX_CALLS,
              "a chunk must not reach two line records");

// Chunk number to station index, a chunk being 65536 bytes: address 0x12345678 falls in chunk
// 0x1234.
std::unordered_map<std::uintptr_t, DWORD>& LineChunks() {
  static std::unordered_map<std::uintptr_t, DWORD> chunks;
  return chunks;
}

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Whether `address` is the record of open line i (exact) or lies in its call-handle array.
bool Holds(DWORD i, std::uintptr_t address, bool exact) {
  const LINE_STRUCTURE* line = provider.apLine[i];
  if (line == nullptr) return false;
  if (exact) return Address(line) == address;
  const std::uintptr_t first = Address(&line->htCall[0]);
  return address >= first && address < Address(&line->htCall[MAX_CALLS]);
}

// The chunks by which a record is found: its start and the two ends of its call-handle array.
std::array<std::uintptr_t, 3> ChunksOf(const LINE_STRUCTURE* line) {
  // The last chunk is taken from the array's final octet, hence the minus one: the address just
  // past the array may already lie in the next chunk. Only addresses are computed; the record's
  // contents aren't read.
  return {Address(line) >> kChunkShift, Address(&line->htCall[0]) >> kChunkShift,
          (Address(&line->htCall[MAX_CALLS]) - 1) >> kChunkShift};
}

void Remember(DWORD i) {
  auto& chunks = LineChunks();
  // An open line needs at most three entries, so the limit of four per station is passed only when
  // old ones have piled up. Clearing them all costs no more than one walk per line to find it
  // again.
  if (chunks.size() > 4 * MAX_STATIONS) chunks.clear();  // entries of long-closed lines
  for (std::uintptr_t chunk : ChunksOf(provider.apLine[i])) chunks[chunk] = i;
}

// A released record's entries go with it (a look-up that finds no entry walks the table).
void ForgetLineChunks(const LINE_STRUCTURE* line) {
  for (std::uintptr_t chunk : ChunksOf(line)) LineChunks().erase(chunk);
}

// The station index of the open line the address belongs to, or MAX_STATIONS.
DWORD FindOpenLine(std::uintptr_t address, bool exact) {
  auto& chunks = LineChunks();
  if (const auto it = chunks.find(address >> kChunkShift); it != chunks.end()) {
    // The entry is only a hint. If the station's record no longer covers the address, the full
    // walk below decides and renews the entry.
    if (it->second < MAX_STATIONS && Holds(it->second, address, exact)) return it->second;
  }
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (Holds(i, address, exact)) {
      Remember(i);
      return i;
    }
  }
  return MAX_STATIONS;
}

}  // namespace

// The handle is compared as an address and never read through, so one left over from a closed line
// can be passed; it gives MAX_STATIONS unless a new record has taken that address.
DWORD FindLineIndex(const void* hdLine) {
  if (hdLine == nullptr) return MAX_STATIONS;
  EngineLock lock;
  return FindOpenLine(Address(hdLine), true);
}

DWORD FindPhoneIndex(const void* hdPhone) {
  if (hdPhone == nullptr) return MAX_STATIONS;
  EngineLock lock;
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (provider.apPhone[i] == hdPhone) return i;
  }
  return MAX_STATIONS;
}

// Turns the driver's call handle, the address of an htCall element, back into station and slot.
// With handles of 8 bytes an offset of 24 is slot 3, and an offset of 20 is refused. The outputs
// are written only on success.
bool FindCallSlot(const void* hdCall, DWORD* iLine, DWORD* iCall) {
  if (hdCall == nullptr) return false;
  EngineLock lock;
  const std::uintptr_t address = Address(hdCall);
  const DWORD i = FindOpenLine(address, false);
  if (i == MAX_STATIONS) return false;
  const std::uintptr_t first = Address(&provider.apLine[i]->htCall[0]);
  if ((address - first) % sizeof(HTAPICALL) != 0) return false;  // inside an element
  *iLine = i;
  *iCall = static_cast<DWORD>((address - first) / sizeof(HTAPICALL));
  return true;
}

// Reads an ID as a big-endian number: octets 01 02 give 0102H, or 258. Of 16 octets the last four
// count. Any other length above 4, as well as 0 or a null pointer, gives 0, which is therefore no
// proof of a real ID.
DWORD callID2dw(const BYTE* octets, DWORD length) {
  if (octets == nullptr) return 0;
  const BYTE* from = octets;
  DWORD count = length;
  if (length == 16) {
    from = octets + 12;
    count = 4;
  } else if (length == 0 || length > 4) {
    return 0;
  }
  DWORD value = 0;
  for (DWORD i = 0; i < count; ++i) value = (value << 8) | from[i];
  return value;
}

// Derives a line's permanent ID from its number alone, so that it is the same after each start.
// The last four characters are read in base 12, with * as 10 and # as 11: "1234" gives 1728 + 288
// + 36 + 4 = 2056, and "*21" gives 1440 + 24 + 1 = 1465.
WORD PermanentLineIdFactory(DWORD iLine) {
  if (iLine >= MAX_STATIONS) return 0;
  char text[13];
  const char* group = provider.aszGroupCallNumber[iLine];
  // The group call number is used only when the directory knows it as a group; otherwise, as on
  // systems with a single switch, the station's own number is.
  const bool isGroup = fn_pex_GetDerurIDForGroup(group) != -1;
  std::memcpy(text, isGroup ? group : dadi32Config.szStationID[iLine], sizeof text);
  text[sizeof text - 1] = '\0';
  for (char& c : text) {
    if (c == '*') c = 'A';
    if (c == '#') c = 'B';
  }
  const std::size_t length = std::strlen(text);
  const char* digits = length > 4 ? text + length - 4 : text;
  DWORD value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (*p == 'A' || *p == 'a') {
      digit = 10;
    } else if (*p == 'B' || *p == 'b') {
      digit = 11;
    } else {
      // Any other character ends the number: "12x4" counts as "12", which is 14.
      break;
    }
    value = value * 12 + static_cast<DWORD>(digit);
  }
  WORD id = static_cast<WORD>(value & 0xFFFF);
  // Marks numbers longer than four characters. Four base-12 digits reach 20735 at most, so the top
  // bit is free: "51234" gives 2056 + 32768 = 34824, apart from the 2056 of "1234".
  if (length > 4) id |= 0x8000;
  return id;
}

// A station's phone and its line have the same permanent ID.
WORD PermanentPhoneIdFactory(DWORD iPhone) { return PermanentLineIdFactory(iPhone); }

// Writes a readable listing of one slot into the caller's buffer, which must hold DUMP_BUFFER_SIZE
// characters; longer text is cut. After a wrong index the buffer comes back untouched, without
// even a terminator set.
LPSTR Dump_call_slot_entry(LPSTR buffer, DWORD iLine, DWORD iCall) {
  if (iLine >= dadi32Config.dwNumStations || iLine >= MAX_STATIONS) {
    OutputDebugStringA(
        "Revi_3de: ERROR, Dump_call_slot_entry, iLine >= dadi32Config.dwNumStations,1\n");
    return buffer;
  }
  if (iCall >= MAX_CALLS) {
    OutputDebugStringA("Revi_3de: ERROR, Dump_call_slot_entry, iCall >= MAX_CALLS,1\n");
    return buffer;
  }
  EngineLock lock;
  const DWORD sw = SwitchOfStation(iLine);
  if (sw >= NumberOfSwitches()) ReportSwitchIndexOutOfRange("in Dump_call_slot_entry", iLine, sw);
  const LINE_STRUCTURE* line = provider.apLine[iLine];
  // The switch index may be unknown, so it is checked before it selects a node record. 0xFFFFFFFF
  // appears as -1 in the signed part of the listing.
  const DWORD nVNodeID =
      sw < MAX_SWITCHES ? static_cast<DWORD>(dadi32Config.node_id[sw].nVNodeID) : 0xFFFFFFFF;
  buffer[0] = '\0';
  char piece[kFormatMaxChars + 1];
  auto number = [&](LPCSTR format, DWORD value) {
    // The value is passed twice because each format shows it in hexadecimal and in decimal.
    wsprintf_PS(piece, format, value, value);
    Append(buffer, piece);
  };
  auto text = [&](LPCSTR format, LPCSTR value) {
    wsprintf_PS(piece, format, value);
    Append(buffer, piece);
  };
  number("\n iLine               = %08xH (%u)", iLine);
  number("\n iCall               = %08xH (%u)", iCall);
  number("\n nVNodeID            = %08lxH (%li)", nVNodeID);
  number("\n dwSwitchID          = %08lxH (%lu)", sw);
  number("\n CrossRefID          = %08lxH (%lu)", line ? callID2dw(line->CrossRefID) : 0);
  text("\n DeviceID            = \"%s\"", dadi32Config.szStationID[iLine]);
  number("\n dwDeviceID          = %08lxH (%lu)", provider.adwDeviceIDLine[iLine]);
  // For a closed line only the station's own data is listed.
  if (line != nullptr) {
    number("\n localCallID         = %08lxH (%lu)", callID2dw(line->localCallID[iCall]));
    number("\n globalCallLinkageID = %08lxH (%lu)", callID2dw(line->globalCallLinkageID[iCall]));
    number("\n ActiveCall          = %08xH (%i)", static_cast<DWORD>(line->ActiveCall));
    number("\n ConsultCall         = %08xH (%i)", static_cast<DWORD>(line->ConsultCall));
    number("\n ConfCall            = %08xH (%i)", static_cast<DWORD>(line->ConfCall));
    number("\n dwCallState         = %08lxH (%lu)", line->dwCallState[iCall]);
    number("\n dwCallStateMode     = %08lxH (%lu)", line->dwCallStateMode[iCall]);
    text("\n CDPN                = \"%s\"", line->CDPN[iCall]);
    text("\n CGPN                = \"%s\"", line->CGPN[iCall]);
    text("\n ConnPN              = \"%s\"", line->ConnPN[iCall]);
    text("\n RDPN                = \"%s\"", line->RDPN[iCall]);
    text("\n RGPN                = \"%s\"", line->RGPN[iCall]);
    text("\n szTrunk             = \"%s\"", line->szTrunk[iCall]);
    text("\n szHXGTrunk          = \"%s\"", line->szHXGTrunk[iCall]);
    number("\n htCall              = %08xH (%i)",
           static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(line->htCall[iCall])));
  }
  Append(buffer, "\n\n");
  return buffer;
}

namespace {

void DumpOctets(LPCSTR name, const OCTETS& o) {
  // A null pointer or a zero length is shown as an empty octet string, while pointer and length
  // are still printed.
  const std::string hex =
      o.data != nullptr && o.length > 0 ? BytesToHexString(o.data, o.length) : std::string();
  const std::string format =
      std::string("\nCONNECTION_CLIST_ENTRY.") + name + " = %08lxH, .octetLen = %lu, .octs = %s ";
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format.c_str(), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(o.data)),
              o.length, hex.c_str());
  DebugTrace(text);
}

}  // namespace

// Writes a list entry to the debug trace in several pieces, each of which has to fit a buffer of
// kFormatMaxChars. The headline appears only when both `caller` and `what` are given; the overload
// below passes null for both after writing its own.
void Dump_connection_clist_entry(const CONNECTION_CLIST_ENTRY* e, LPCSTR caller, LPCSTR what) {
  if (e == nullptr) return;
  char text[kFormatMaxChars + 1];
  if (caller != nullptr && what != nullptr) {
    wsprintf_PS(text, "\nRevi_3de.TSP: %s, CLIST Tracking, %s, ", caller, what);
    DebugTrace(text);
  }
  wsprintf_PS(text,
              "\nCONNECTION_CLIST_ENTRY.htCall = %08lxH, .dwCallState = %08lxH (%ld), "
              ".dwCallStateMode = %08lxH (%ld) ",
              static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(e->htCall)), e->dwCallState,
              e->dwCallState, e->dwCallStateMode, e->dwCallStateMode);
  DebugTrace(text);
  wsprintf_PS(text,
              "\nCONNECTION_CLIST_ENTRY.dwOrigin = %08lxH, .dwReason = %08lxH, .dwAppSpecific = "
              "%08lxH, .dwCallTreatment = %08lxH, .dwNewCallTickCount = %lu ",
              e->dwOrigin, e->dwReason, e->dwAppSpecific, e->dwCallTreatment,
              e->dwNewCallTickCount);
  DebugTrace(text);
  wsprintf_PS(text,
              "\nCONNECTION_CLIST_ENTRY.CDPN = \"%s\", .CGPN = \"%s\", .ConnPN = \"%s\", .RDPN = "
              "\"%s\" ",
              e->CDPN, e->CGPN, e->ConnPN, e->RDPN);
  DebugTrace(text);
  wsprintf_PS(text, "\nCONNECTION_CLIST_ENTRY.RGPN = \"%s\" ", e->RGPN);
  DebugTrace(text);
  wsprintf_PS(text, "\nCONNECTION_CLIST_ENTRY.szTrunk = \"%s\", .szHXGTrunk = \"%s\" ", e->szTrunk,
              e->szHXGTrunk);
  DebugTrace(text);
  DumpOctets("CallID", e->CallID);
  DumpOctets("CallLinkageID", e->CallLinkageID);
  DumpOctets("ThreadID", e->ThreadID);
  DumpOctets("PrivPartnerConnection_CallID", e->PrivPartnerConnection_CallID);
  wsprintf_PS(text,
              "\nCONNECTION_CLIST_ENTRY.szPrivPartnerConnection_DeviceID = \"%s\", "
              ".szPrivPartnerDevice_DeviceID = \"%s\", .szFirstDestinationCallNumber = \"%s\", "
              ".szChargeInfo = \"%s\" ",
              e->szPrivPartnerConnection_DeviceID, e->szPrivPartnerDevice_DeviceID,
              e->szFirstDestinationCallNumber, e->szChargeInfo);
  DebugTrace(text);
  wsprintf_PS(text,
              "\nCONNECTION_CLIST_ENTRY.szOneStepTransferDestAddress = \"%s\", "
              ".dwOneStepTransferRequestID = %08lxH, .bAnswerNotPossible = %lu, "
              ".bEnteringDistributionOnUCD = %lu ",
              e->szOneStepTransferDestAddress, e->dwOneStepTransferRequestID, e->bAnswerNotPossible,
              e->bEnteringDistributionOnUCD);
  DebugTrace(text);
}

void Dump_connection_clist_entry(const CONNECTION_CLIST_ENTRY* entry, LPCSTR caller, LPCSTR what,
                                 const LINE_STRUCTURE* line) {
  // A missing line or list counts as 0 entries, so this can be called while a line is being set up
  // or released.
  const DWORD count = line != nullptr && line->CONNECTION_CLIST != nullptr
                          ? static_cast<DWORD>(line->CONNECTION_CLIST->size())
                          : 0;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(
      text, "\n\nRevi_3de.TSP: %s, CLIST Tracking, %s, CONNECTION_CLIST.GetCount() = %08xH (%d) ,",
      caller != nullptr ? caller : "", what != nullptr ? what : "", count, count);
  DebugTrace(text);
  Dump_connection_clist_entry(entry, nullptr, nullptr);
}

}  // namespace revi3de
