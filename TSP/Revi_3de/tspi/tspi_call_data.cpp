// Call data and forwarding of a station line. Call data lives in the process-wide list keyed by
// the call's global call linkage ID (its call ID when it has none), so every line that shows
// the call reports the same data, and each slot that shows it hears of a change. Forwarding and
// do-not-disturb go to the switch as logical-device invokes; the switch keeps their state.
#include <cstring>
#include <new>
#include <string>

#include "TSP/Revi_3de/csta/dial_helpers.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/export_frame.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/text.h"

namespace revi3de {

namespace {

constexpr DWORD kMaxCallData = 65536;
constexpr int32_t kOpSetDoNotDisturb = 316;
constexpr int32_t kOpSetForwarding = 317;
constexpr std::size_t kAddressChars = 80;

bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }

void FreeEntry(GLOBALCALL_CLIST_ENTRY* entry) {
  delete[] entry->CallLinkageID.data;
  delete[] static_cast<BYTE*>(entry->lpCallData);
  delete entry;
}

// Sends one invoke of a forwarding request and records it under one more hold of the lock.
template <typename Send>
void SendForLine(Send send, int32_t operation, DWORD dwRequestID, DWORD iLine, DWORD feature,
                 DWORD sw) {
  EngineLock lock;
  const DWORD invokeID = send();
  RecordInvokeIDtable(invokeID, sw, operation, dwRequestID, iLine, feature, 0);
}

// The forward mode's CSTA forwarding type; false for a mode the switch has none for.
bool ForwardingTypeOf(DWORD dwForwardMode, int* type) {
  switch (dwForwardMode) {
    case LINEFORWARDMODE_UNCOND: *type = 0; return true;
    case LINEFORWARDMODE_UNCONDINTERNAL: *type = 7; return true;
    case LINEFORWARDMODE_UNCONDEXTERNAL: *type = 8; return true;
    default: return false;
  }
}

}  // namespace

}  // namespace revi3de

using namespace revi3de;

extern "C" {

LONG TSPI_lineSetCallData(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPVOID lpCallData,
                          DWORD dwSize) {
  ExportFrame frame("TSPI_lineSetCallData");
  DWORD iLine = 0;
  DWORD iCall = 0;
  if (!FindCallSlot(hdCall, &iLine, &iCall) || iLine >= dadi32Config.dwNumStations) {
    return frame.Refuse(LINEERR_INVALCALLHANDLE, 11);
  }
  if (dwSize != 0 && lpCallData == nullptr) return frame.Refuse(LINEERR_INVALPARAM, 0);
  if (dwSize > kMaxCallData) return frame.Refuse(LINEERR_NOMEM, 1);
  LINE_STRUCTURE* line = provider.apLine[iLine];
  const OCTETS& linkage = line->globalCallLinkageID[iCall];
  const OCTETS& key = linkage.length != 0 ? linkage : line->localCallID[iCall];
  // A call the switch has not yet named has no key its data could be found by.
  if (key.length == 0 || key.length > CALLLINKAGEID_SIZE) {
    return frame.Refuse(LINEERR_INVALCALLSTATE, 12);
  }
  DWORD sw = 0;
  if (LONG r = CheckStationSwitch(frame.name(), iLine, &sw, LINEERR_OPERATIONFAILED)) return r;
  BYTE keyOctets[CALLLINKAGEID_SIZE];
  const DWORD keyLength = key.length;
  std::memcpy(keyOctets, key.data, keyLength);
  {
    EngineLock lock;
    // The call's one entry, matched by the exact key, is replaced.
    if (GLOBALCALL_CLIST_ENTRY* old = FindCallData(line, iCall)) {
      globalcall_clist_all_nodes.remove(old);
      ++globalcall_clist_removals;  // a garbage walk between its steps must not use its place
      FreeEntry(old);
    }
    if (dwSize != 0) {
      auto* entry = new (std::nothrow) GLOBALCALL_CLIST_ENTRY{};
      BYTE* keyCopy = new (std::nothrow) BYTE[CALLLINKAGEID_SIZE]();
      BYTE* data = new (std::nothrow) BYTE[dwSize];
      if (entry == nullptr || keyCopy == nullptr || data == nullptr) {
        delete entry;
        delete[] keyCopy;
        delete[] data;
        return frame.Refuse(LINEERR_NOMEM, 3);
      }
      std::memcpy(keyCopy, keyOctets, keyLength);
      std::memcpy(data, lpCallData, dwSize);
      entry->CallLinkageID = {keyCopy, keyLength};
      entry->lpCallData = data;
      entry->dwCallDataSize = dwSize;
      entry->bValidCallData = 1;
      globalcall_clist_all_nodes.push_front(entry);
    }
  }
  // Every slot whose call-data key is the call's reports the new data: the slots are taken from
  // the index the call events keep, and each is checked again before its message, as an
  // earlier message's callback may have changed the lines.
  for (const CallSlotRef& ref : SlotsWithCallDataKey(keyOctets, keyLength)) {
    LINE_STRUCTURE* other = provider.apLine[ref.iLine];
    if (other == nullptr || other->dwCallState[ref.iCall] == CALLSTATE_FREE ||
        !SameCallDataKey(other, ref.iCall, keyOctets, keyLength)) {
      continue;
    }
    if (other->lpfnEventProc != nullptr) {
      other->lpfnEventProc(other->htLine, other->htCall[ref.iCall], LINE_CALLINFO,
                           LINECALLINFOSTATE_CALLDATA, 0, 0);
    }
  }
  NoteTapiRequestPending(dwRequestID);
  CompleteTapiRequest(dwRequestID, 0, GetAsyncCompletionProc());
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_lineForward(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD bAllAddresses,
                      DWORD dwAddressID, LPLINEFORWARDLIST const lpForwardList, DWORD,
                      HTAPICALL, LPHDRVCALL lphdConsultCall, LPLINECALLPARAMS const) {
  ExportFrame frame("TSPI_lineForward");
  if (hdLine == nullptr) {
    DebugTrace("Revi_3de: ERROR, TSPI_lineForward, hdLine not found,2\n");
    return LINEERR_INVALLINEHANDLE;
  }
  const DWORD iLine = FindLineIndex(hdLine);
  if (iLine >= dadi32Config.dwNumStations) {
    if (ProviderStartup().bExtendedServicesAvailable) {
      for (DWORD j = 0; j < MAX_SWITCHES; ++j) {
        if (provider.apExtServicesLine[j] == static_cast<const void*>(hdLine)) {
          return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 501);
        }
      }
    }
    DebugTrace("Revi_3de: ERROR, TSPI_lineForward, hdLine not found,1\n");
    return LINEERR_INVALLINEHANDLE;
  }
  if (bAllAddresses == 0 && dwAddressID != 0) return frame.Refuse(LINEERR_INVALADDRESSID, 5);
  if (lphdConsultCall != nullptr) *lphdConsultCall = nullptr;
  LINE_STRUCTURE* line = provider.apLine[iLine];
  DWORD sw = 0;
  if (LONG r = CheckStationSwitch(frame.name(), iLine, &sw, LINEERR_OPERATIONFAILED)) return r;
  if (LONG r = CheckSendQueue(frame.name(), sw, LINEERR_REQUESTOVERRUN)) return r;
  if (LONG r = CheckLineMaySend(frame.name(), sw, line)) return r;

  // The list is read only within its own size.
  enum class Kind { kReset, kForward, kDoNotDisturb } kind = Kind::kReset;
  std::string destination;
  int forwardingType = 0;
  if (lpForwardList != nullptr) {
    const DWORD total = lpForwardList->dwTotalSize;
    if (total < 2 * sizeof(DWORD)) return frame.Refuse(LINEERR_INVALPARAM, 6);
    const DWORD entries = lpForwardList->dwNumEntries;
    if (entries > 1) return frame.Refuse(LINEERR_INVALPARAM, 6);
    if (entries == 1) {
      constexpr DWORD kEntryEnd = 2 * sizeof(DWORD) + sizeof(LINEFORWARD);
      if (total < kEntryEnd) return frame.Refuse(LINEERR_INVALPARAM, 6);
      const LINEFORWARD& forward = lpForwardList->ForwardList[0];
      const DWORD size = forward.dwDestAddressSize;
      const DWORD offset = forward.dwDestAddressOffset;
      if (size != 0 && (offset > total || size > total - offset ||
                        offset % sizeof(char16_t) != 0)) {
        return frame.Refuse(LINEERR_INVALPARAM, 7);
      }
      if (size != 0) {
        const auto* wide = reinterpret_cast<const char16_t*>(
            reinterpret_cast<const BYTE*>(lpForwardList) + offset);
        std::u16string_view text(wide, size / sizeof(char16_t));
        if (const std::size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) {
          text = text.substr(0, nul);
        }
        const std::string ansi = platform::WideToAnsi(text);
        if (ansi.size() >= kAddressChars || CheckDialableAddress(ansi.c_str()) != 0) {
          return frame.Refuse(LINEERR_INVALADDRESS, 8);
        }
        char digits[kAddressChars] = {};
        CopyDialDigits(digits, ansi.c_str());
        destination = digits;
      }
      if (size == 0) {
        kind = Kind::kDoNotDisturb;
      } else if (!destination.empty()) {
        kind = Kind::kForward;
        if (SpeaksPhase3() && !ForwardingTypeOf(forward.dwForwardMode, &forwardingType)) {
          return frame.Refuse(LINEERR_INVALPARAM, 73);
        }
      }
    }
  }
  // A Phase 2 switch has no forwarding services: the request is refused, never left pending.
  if (!SpeaksPhase3()) return frame.Refuse(LINEERR_OPERATIONUNAVAIL, 201);

  LPCSTR station = dadi32Config.szStationID[iLine];
  switch (kind) {
    case Kind::kReset:
      // Both invokes carry the request: the first failure completes it, and either result
      // completes it only once the other is answered.
      SendForLine([&] { return C3_Send_CSTA_setDoNotDisturb(station, FALSE, sw); },
                  kOpSetDoNotDisturb, dwRequestID, iLine, 0, sw);
      SendForLine([&] { return C3_Send_CSTA_setForwarding(station, nullptr, 0, FALSE, sw); },
                  kOpSetForwarding, dwRequestID, iLine, REQUESTED_FEATURE_FORWARD_CONSULT, sw);
      break;
    case Kind::kForward:
      SendForLine(
          [&] {
            return C3_Send_CSTA_setForwarding(station, destination.c_str(), forwardingType, TRUE,
                                              sw);
          },
          kOpSetForwarding, dwRequestID, iLine, REQUESTED_FEATURE_FORWARD, sw);
      break;
    case Kind::kDoNotDisturb:
      SendForLine([&] { return C3_Send_CSTA_setDoNotDisturb(station, TRUE, sw); },
                  kOpSetDoNotDisturb, dwRequestID, iLine, REQUESTED_FEATURE_DONOTDISTURB, sw);
      break;
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

}  // extern "C"
