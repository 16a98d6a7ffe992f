// The line-side results of the monitor start's chain (logical device information, forwarding),
// the two call-control results that change call state beyond a plain completion (consultation
// and single-step transfer) and the escape result that confirms a switch's heartbeat.
#include <cstring>

#include "TSP/Revi_3de/csta/call_events_common.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/csta/device_strings.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/csta/receive_handlers.h"
#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/csta/result_entry.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_get_forwarding.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/private/dozudez_private_data.h"
#include "csta/private/maint.h"
#include "platform/event_log.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// Value of dwEstablishCSTAMode that ModeTwo tests. Only in this mode does the logical device
// information result move a line in or out of service and report it.
constexpr DWORD kEstablishModeLineDevState = 2;
// The two event numbers ReportService chooses between; they travel with the severity, information
// for in service and warning for out of service.
constexpr DWORD kEventInService = 4049;
constexpr DWORD kEventOutOfService = 2019;
// Operation recorded with the make call that follows a consultation, so the invoke table knows
// what the new invoke stands for.
constexpr int32_t kOpMakeCall = 10;

// Only the categories the result handler acts on are listed. The gaps (3, 5, 6) reach its default
// branch and change no flag.
enum DeviceCategoryValue : int32_t {
  kCategoryAcd = 0,
  kCategoryGroup = 1,
  kCategoryNetworkInterface = 2,
  kCategoryRouteingDevice = 4,
  kCategoryOther = 7,
};
// Bit position within groupDeviceAttributes, counted from 0, not a mask.
constexpr AsnLen kGroupAttributeOther = 3;
constexpr int32_t kAppearanceBasicBridged = 2;

// Compared with the dwRequestedFeature stored in the invoke's table entry. The consultation result
// reads it to decide which steps follow the same answer from the switch.
constexpr DWORD REQUESTED_FEATURE_SETUPTRANSFER = 0x20;
constexpr DWORD REQUESTED_FEATURE_PREPAREADDTOCONF = 0x80;
constexpr int kAclMaintAction = 0xC4;

constexpr DWORD kMaintApplication = 6;

// Decides whether service state is derived from the device category at all.
bool ModeTwo() { return dadi32Config.dwEstablishCSTAMode == kEstablishModeLineDevState; }
// With these two system values a line's switch index is looked up in the provider's table; with
// the others the make call below uses index 0.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }
// Returns a pointer into the configuration, not a copy, and does not check iLine: the caller must
// pass a valid station index.
LPCSTR Station(DWORD iLine) { return dadi32Config.szStationID[iLine]; }

// Sends a message for the line as a whole: the call argument is null and the third parameter is 0.
void LineMessage(LINE_STRUCTURE* line, DWORD message, DWORD_PTR p1, DWORD_PTR p2 = 0) {
  SendLineMessage(line, nullptr, message, p1, p2, 0);
}

// The in-service or out-of-service report of a device (trace, event, messages).
void ReportService(DWORD iLine, DWORD dwSwitchID, bool inService) {
  // The device ID appears only in the trace; the event log text carries the station name alone.
  const DWORD device = provider.adwDeviceIDLine[iLine];
  char text[kFormatMaxChars + 1];
  // Both formats take the same arguments in the same order: the name, then the device twice, once
  // for hex and once for decimal. A change to one must be made to the other.
  wsprintf_PS(text,
              inService ? "\n\nRevi_3de.TSP: INFO, C3_OnROSE_result_getLogicalDeviceInformation, "
                          "In-Service of DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n"
                        : "\n\nRevi_3de.TSP: WARNING, C3_OnROSE_result_getLogicalDeviceInformation, "
                          "Out-Of-Service of DeviceID = \"%s\", dwDevice = %08lxH (%ld) \n\n",
              Station(iLine), device, device);
  DebugTrace(text);
  // The buffer is reused for the shorter event text, so the trace has to be written before this.
  wsprintf_PS(text, "\"%s\" in C3_OnROSE_result_getLogicalDeviceInformation", Station(iLine));
  // The switch number goes along as the event's binary data, which is why its size and address are
  // passed.
  ReportTspEvent(nullptr, kTspEventSource,
                 inService ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE, CAT_STATUS,
                 inService ? kEventInService : kEventOutOfService, text, sizeof dwSwitchID,
                 &dwSwitchID);
}

// The members of a MULAP group from one of the result's device lists; at most 20 are kept.
// traceFormat names the list and takes the member's number, the count and the member.
void CopyMulapMembers(LINE_STRUCTURE* line, const AsnList<DeviceID>& list, LPCSTR traceFormat) {
  // Cleared first for two reasons: a shorter list must not leave members of an earlier one behind,
  // and an entry without a device text leaves its slot untouched by the copy, so it then reads as
  // empty.
  std::memset(line->aszMULAPgroupMembers, 0, sizeof line->aszMULAPgroupMembers);
  // The full count is kept for the trace. A list of 25 stores 20 members and traces them as 1 of
  // 25 up to 20 of 25.
  const DWORD count = static_cast<DWORD>(list.Count());
  for (DWORD i = 0; i < count && i < MAX_MULAP_MEMBERS; ++i) {
    char* member = line->aszMULAPgroupMembers[i];
    C3_strcpy_DeviceID(member, sizeof line->aszMULAPgroupMembers[i],
                       list.At(static_cast<int>(i)));
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, traceFormat, i + 1, count, static_cast<LPCSTR>(member));
    DebugTrace(text);
  }
}

// Needs all the marks together: group attributes present with the bit set, no physical element,
// and the basic bridged appearance. The null test must stay first, since the bit is read through
// that pointer.
bool IsMulapGroup(const GetLogicalDeviceInformationResult& r) {
  return r.groupDeviceAttributes != nullptr &&
         r.groupDeviceAttributes->GetBit(kGroupAttributeOther) && !r.hasPhysicalElement &&
         static_cast<int32_t>(r.appearanceType) == kAppearanceBasicBridged;
}

// The first slot in use (neither free nor idle) that carries the connection's call.
DWORD UsedSlotOf(LINE_STRUCTURE* line, const ConnectionID* connection) {
  // Returns MAX_CALLS when no slot matches, so the caller must test the result before using it as
  // an index. A connection without a call ID matches nothing.
  for (DWORD k = 0; k < MAX_CALLS; ++k) {
    const DWORD state = line->dwCallState[k];
    if (state == CALLSTATE_FREE || state == LINECALLSTATE_IDLE) continue;
    // The stored ID is put into an AsnOcts because the compare helper takes both sides in that
    // form.
    AsnOcts callID;
    callID.Set(line->localCallID[k].data, line->localCallID[k].length);
    if (C3_compare_Connection_Call(&callID, connection)) return k;
  }
  return MAX_CALLS;
}

// Lengths are compared first, so memcmp never reads past the shorter value, and it is skipped for
// two empty values, whose data pointers may be null.
bool SameOctets(const OCTETS& stored, const AsnOcts& value) {
  return stored.length == value.length &&
         (value.length == 0 || std::memcmp(stored.data, value.data, value.length) == 0);
}

}  // namespace

// Turns the device category into the line's group, trunk and service flags and tells the
// application what changed. Once the pending invoke is found, each way out releases it.
void C3_OnROSE_result_getLogicalDeviceInformation(const CSTAMsg& message, DWORD dwSwitchID) {
  // Held to the end of the handler, so the line record and the invoke table change together as
  // other engine threads see them.
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getLogicalDeviceInformation",
                   Record::kLine, &p)) {
    return;
  }
  const auto* r = ResultValue<GetLogicalDeviceInformationResult>(message);
  // Without a category nothing can be decided about the device, but the invoke is still answered
  // and must not stay in the table.
  if (r == nullptr || r->deviceCategory == nullptr) {
    reset_invokeIDtable(p.invokeID);
    return;
  }
  LINE_STRUCTURE* line = p.line;
  const DWORD iLine = p.station;
  const int32_t category = *r->deviceCategory;
  if (category == kCategoryGroup && IsMulapGroup(*r)) {
    line->bMULAP = 1;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "Revi_3de: INFO, C3_OnROSE_result_getLogicalDeviceInformation, "
                "otherPhysicalDeviceList, MULAP group \"%s\" detected.\n",
                Station(iLine));
    DebugTrace(text);
    // The physical device list wins whenever it is present, even when empty; the associated groups
    // are read only when it is absent. The copy clears the member table, so running both would
    // lose the first list.
    if (r->otherPhysicalDeviceList != nullptr) {
      CopyMulapMembers(line, *r->otherPhysicalDeviceList,
                       "Revi_3de: INFO, C3_OnROSE_result_getLogicalDeviceInformation, "
                       "otherPhysicalDeviceList, MULAP group member # %i of %i: \"%s\"\n");
    } else if (r->associatedGroupList != nullptr) {
      CopyMulapMembers(line, *r->associatedGroupList,
                       "Revi_3de: INFO, C3_OnROSE_result_getLogicalDeviceInformation, "
                       "associatedGroupList, MULAP group member # %i of %i: \"%s\"\n");
    }
    // Only the change from out of service to in service is reported, so a repeated query of a
    // working group sends nothing. The flag is set before the messages go out.
    if (ModeTwo() && line->bInService == 0) {
      line->bInService = 1;
      LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE);
      ReportService(iLine, dwSwitchID, true);
      // The 0 is the address ID; the state itself travels in the second parameter.
      LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_INUSEONE);
    }
    line->bInitialQueryDone = 1;
  }
  switch (category) {
    case kCategoryAcd:
    case kCategoryGroup:
      // The flag makes the capability change a one-time message. A MULAP group comes through here
      // as well, since its category is also group.
      if (line->bGroupDevice == 0) {
        line->bGroupDevice = 1;
        LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE);
      }
      break;
    case kCategoryNetworkInterface:
    case kCategoryRouteingDevice:
      // Same one-time rule as for groups; network interfaces and routeing devices share the trunk
      // flag.
      if (line->bTrunkDevice == 0) {
        line->bTrunkDevice = 1;
        LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_CAPSCHANGE);
      }
      break;
    default:
      break;
  }
  // Category 7 cannot also be the group category 1, so one result never reports a line both in and
  // out of service.
  if (ModeTwo() && category == kCategoryOther) {
    line->bInService = 0;
    LineMessage(line, LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE);
    ReportService(iLine, dwSwitchID, false);
  }
  reset_invokeIDtable(p.invokeID);
}

// Continues the request according to the feature stored with the invoke. Paths that answer the
// application call asyncCompletion; paths that only drop the invoke, or hand the request on, call
// reset_invokeIDtable.
void C3_OnROSE_result_ConsultationCall(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_ConsultationCall", Record::kLine,
                   &p)) {
    return;
  }
  LINE_STRUCTURE* line = p.line;
  // The result names the consultation call: the call of the request's slot.
  if (const auto* r = ResultValue<ConsultationCallResult>(message)) {
    RequestNamesCall(p.station, p.invokeID, r->initiatedCall);
  }
  switch (p.entry->dwRequestedFeature) {
    case REQUESTED_FEATURE_SETUPTRANSFER:
      asyncCompletion(p.invokeID, 0);
      return;
    // The application gets its reply first and the conference call's states afterwards. The early
    // returns below therefore skip only the state changes, not the answer.
    case REQUESTED_FEATURE_SETUPCONFERENCE: {
      asyncCompletion(p.invokeID, 0);
      const int conf = line->ConfCall;
      // The conference slot must be a valid index and still free; a slot already in use keeps its
      // state.
      if (!IsSlotIndex(conf) || !IsSlotFree(line, static_cast<DWORD>(conf))) return;
      const HTAPICALL confCall = line->htCall[conf];
      if (confCall == nullptr) return;  // no TAPI call was prepared for the conference
      SetCallState(line, LINECALLSTATE_ONHOLDPENDCONF, 0, confCall);
      // The origin is stored before CallInfo announces that it changed, so an application that
      // asks at once reads the new value.
      line->dwOrigin[conf] = LINECALLORIGIN_CONFERENCE;
      CallInfo(line, static_cast<DWORD>(conf), LINECALLINFOSTATE_ORIGIN);
      const int member = line->aConfMemberCall[0];
      if (IsSlotIndex(member)) {
        // The parent call of TAPI's CONFERENCED state goes where the mode goes.
        SetCallState(line, LINECALLSTATE_CONFERENCED, reinterpret_cast<DWORD_PTR>(confCall),
                     line->htCall[member]);
      }
      // From here on the conference slot is both the active and the consultation call of the line.
      line->ActiveCall = conf;
      line->ConsultCall = conf;
      return;
    }
    case REQUESTED_FEATURE_PREPAREADDTOCONF: {
      asyncCompletion(p.invokeID, 0);
      const int conf = line->ConfCall;
      // The conference exists already in this case, so it only goes back to on hold pending
      // conference; ActiveCall is left as it is.
      if (IsSlotIndex(conf)) SetCallState(line, LINECALLSTATE_ONHOLDPENDCONF, 0, line->htCall[conf]);
      line->ConsultCall = conf;
      return;
    }
    // First half of a transfer made of two switch requests: the consultation has succeeded, and
    // the call to the stored destination is started now under the same TAPI request.
    case REQUESTED_FEATURE_CONSULTATION_MAKECALL: {
      const DWORD iLine = p.station;
      DWORD sw = 0;
      if (MultiNode()) {
        sw = provider.adwSwitchID[iLine];
        // The index must lie below the number of switches: with two switches, 0 and 1 pass and 2
        // fails the request.
        if (sw >= NumberOfSwitches()) {
          char text[kFormatMaxChars + 1];
          wsprintf_PS(text,
                      "\n\nRevi_3de.TSP: ERROR, C3_OnROSE_result_ConsultationCall, dwSwitchID not "
                      "found for DeviceID = \"%s\", dwSwitchID = %08lxH (%ld) \n\n",
                      Station(iLine), sw, sw);
          DebugTrace(text);
          ReportSwitchIndexOutOfRange("in C3_OnROSE_result_ConsultationCall", iLine, sw);
          // The request fails here: no call is made for it.
          asyncCompletion(p.invokeID, LINEERR_OPERATIONFAILED);
          return;
        }
      }
      const DWORD request = p.entry->dwRequestID;
      // Request 0 is excluded because 0 also marks a slot without a waiting transfer (it is
      // written back below), so it would match an unrelated slot.
      for (DWORD k = 0; request != 0 && k < MAX_CALLS; ++k) {
        if (line->dwOneStepTransferRequestID[k] != request) continue;
        const DWORD made = C3_Send_CSTA_Make_call(Station(iLine),
                                                  line->szOneStepTransferDestAddress[k], sw);
        // The new invoke carries the old request ID and feature, which lets the result of the make
        // call be matched to the application's request.
        RecordInvokeIDtable(made, sw, kOpMakeCall, request, iLine,
                            REQUESTED_FEATURE_CONSULTATION_MAKECALL, 0);
        // The request goes on under the make call: its slot is that invoke's now.
        for (DWORD x = NextSlotOfRequest(line, p.invokeID); x < MAX_CALLS;
             x = NextSlotOfRequest(line, p.invokeID, x)) {
          NoteSlotRequest(line, x, made);
        }
        // Cleared only after the make call has read the destination. With both fields reset, the
        // slot cannot start this transfer a second time.
        line->szOneStepTransferDestAddress[k][0] = '\0';
        line->dwOneStepTransferRequestID[k] = 0;
        // Dropped without a completion: the application's request is still open and now belongs to
        // the make call.
        reset_invokeIDtable(p.invokeID);
        return;
      }
      // No slot was waiting with this request ID, so there is no destination to call and the
      // application is told that the request failed.
      asyncCompletion(p.invokeID, LINEERR_OPERATIONFAILED);
      return;
    }
    default:
      reset_invokeIDtable(p.invokeID);
      return;
  }
}

// Completes the request, then takes over the linkage IDs that the switch may send for the
// transferred call in its private data.
void C3_OnROSE_result_SingleStepTransfer(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_SingleStepTransfer", Record::kLine,
                   &p)) {
    return;
  }
  LINE_STRUCTURE* line = p.line;
  // The answer depends only on the result having arrived. Missing linkage data below ends the
  // handler but does not fail the transfer.
  asyncCompletion(p.invokeID, 0);
  const auto* r = ResultValue<SingleStepTransResult>(message);
  if (r == nullptr || r->transferredCall == nullptr) return;
  const DozudezPrivateDataElementList* elements = PrivateElementsOf(r->extensions);
  if (elements == nullptr) return;
  // All elements are visited, so if several carry a linkage, the values of the last one remain in
  // the slot.
  for (int i = 0; i < elements->Count(); ++i) {
    const DozudezPrivateDataElement* e = elements->At(i);
    const CPrivCallLinkage* linkage = e != nullptr ? e->callLinkage() : nullptr;
    // Elements of another kind give no linkage and are passed over.
    if (linkage == nullptr) continue;
    const DWORD k = UsedSlotOf(line, r->transferredCall);
    if (k == MAX_CALLS) continue;
    const AsnOcts& gid = linkage->aclGid.octets;
    // An empty or unchanged ID is ignored, which avoids a needless key update and message.
    if (gid.length >= 1 && !SameOctets(line->globalCallLinkageID[k], gid)) {
      // An ID longer than CALLLINKAGEID_SIZE is refused whole and the slot keeps its earlier value
      // and length.
      C3_copy_Octets_to_holder(line->globalCallLinkageIDBuffer[k], &line->globalCallLinkageID[k].length,
                               CALLLINKAGEID_SIZE, &gid, "C3_OnROSE_result_SingleStepTransfer");
      NoteCallKey(line, k);
      // The related call ID is announced only on systems with several nodes, and only when the
      // slot really holds an ID.
      if (line->globalCallLinkageID[k].length > 0 && MultiNode()) {
        CallInfo(line, k, LINECALLINFOSTATE_RELATEDCALLID);
      }
    }
    const AsnOcts& tid = linkage->aclTid.octets;
    // The thread ID follows the same rule for empty and unchanged values but is stored without a
    // message.
    if (tid.length >= 1 && !SameOctets(line->ThreadID[k], tid)) {
      C3_copy_Octets_to_holder(line->ThreadIDBuffer[k], &line->ThreadID[k].length, THREADID_SIZE,
                               &tid, "C3_OnROSE_result_SingleStepTransfer");
    }
  }
}

// Takes the line's forwarding state from the first entry of the list; further entries are not
// looked at.
void C3_OnROSE_result_getForwarding(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  Pending p;
  if (!FindPending(message, dwSwitchID, "C3_OnROSE_result_getForwarding", Record::kLine, &p)) {
    return;
  }
  LINE_STRUCTURE* line = p.line;
  const auto* r = ResultValue<GetForwardingResult>(message);
  const ForwardListSeq* first =
      r != nullptr && r->forwardingList.Count() > 0 ? r->forwardingList.At(0) : nullptr;
  if (first != nullptr && first->forwardingType != nullptr) {
    const bool on = first->forwardStatus;
    // The type picks the mode and the status switches it: type 7 with status true gives
    // LINEFORWARDMODE_UNCONDINTERNAL, with status false 0. Other types give UNKNOWN whatever their
    // status.
    switch (static_cast<int32_t>(*first->forwardingType)) {
      case 0:  // forwardImmediate
        line->dwForwardMode = on ? LINEFORWARDMODE_UNCOND : 0;
        break;
      case 7:  // forwardImmInt
        line->dwForwardMode = on ? LINEFORWARDMODE_UNCONDINTERNAL : 0;
        break;
      case 8:  // forwardImmExt
        line->dwForwardMode = on ? LINEFORWARDMODE_UNCONDEXTERNAL : 0;
        break;
      default:
        line->dwForwardMode = LINEFORWARDMODE_UNKNOWN;
        break;
    }
    // Emptied before the copy, because the copy leaves the field alone when the device has no text
    // and an old destination would then stay visible.
    line->szForwardDestination[0] = '\0';
    if (on && first->forwardDN != nullptr) {
      C3_strcpy_DeviceID(line->szForwardDestination, sizeof line->szForwardDestination,
                         first->forwardDN);
    }
    LineMessage(line, LINE_ADDRESSSTATE, 0, LINEADDRESSSTATE_FORWARD);
  }
  // Set even when the result held no usable entry: the switch has answered, and the mode and
  // destination stay as they were.
  line->bForwardingKnown = 1;
  reset_invokeIDtable(p.invokeID);
}

// Looks up its invoke itself instead of using FindPending, because this result belongs to a switch
// and no line is involved.
void C3_OnROSE_result_Escape(const CSTAMsg& message, DWORD dwSwitchID) {
  EngineLock lock;
  const ROSEapdus* rose = message.get_rOSE();
  const RORSapdu* rors = rose != nullptr ? rose->get_rors_apdu() : nullptr;
  if (rors == nullptr) return;
  const int32_t id = rors->invokeID;
  // The sign is tested before the cast, since a negative ID would turn into a large DWORD. Zero is
  // not accepted as an ID either.
  if (id <= 0 || static_cast<DWORD>(id) > INVOKEID_MAX) return;
  const DWORD invokeID = static_cast<DWORD>(id);
  // The invoke must be pending for this very switch; the same number from another one is only
  // traced.
  if (FindInvokeIDtableEntry(invokeID, dwSwitchID) == nullptr) {
    TracePending("C3_OnROSE_result_Escape", "no pending invoke", invokeID);
    return;
  }
  const auto* r = ResultValue<EscapeResult>(message);
  const CSTACommonArguments* extensions = r != nullptr ? r->get_extensions() : nullptr;
  const ACL2* acl = PrivateAclOf(extensions);
  if (acl != nullptr) {
    // Indexed by the application number from 0 to 7. The trace falls back to entry 0 for anything
    // outside, so no value reads past the table.
    static constexpr const char* kNames[] = {"other", "Vivo", "GWIYWO", "MR", "other", "other",
                                             "MAINT", "CPSTREQ"};
    const int application = acl->application;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "Revi_3de: INFO, C3_OnROSE_result_Escape, application %s (%lu), action %lu\n",
                kNames[application >= 0 && application <= 7 ? application : 0],
                static_cast<DWORD>(application), static_cast<DWORD>(acl->action));
    DebugTrace(text);
    // Gives null for an absent payload or one of another type, which the condition below then
    // rejects.
    const auto* maint = dynamic_cast<const MAINT*>(acl->payload.get());
    // The switch number is checked here because it indexes the heartbeat references in the next
    // statement.
    if (application == static_cast<int>(kMaintApplication) && acl->action == kAclMaintAction &&
        maint != nullptr && maint->messageType == MAINT::HeartbeatMessage &&
        dwSwitchID < MAX_SWITCHES) {
      SwitchLinks().adwHeartbeatRef[dwSwitchID] =
          static_cast<DWORD>(static_cast<int32_t>(maint->crossRef));
      // Each confirmation sets the timer anew for the interval plus the timeout, times 1000: 60
      // and 10 give 70000. The timer ID includes the switch number, so switches do not disturb
      // each other. An interval of 0 removes the timer.
      if (dadi32Config.dwCheckInterval != 0) {
        SetThreadTimer(TIMERMSG_HEARTBEAT + dwSwitchID,
                       (dadi32Config.dwCheckInterval + dadi32Config.dwCheckTimeOut) * 1000);
      } else {
        DeleteThreadTimer(TIMERMSG_HEARTBEAT + dwSwitchID);
      }
      wsprintf_PS(text,
                  "Revi_3de: INFO, C3_OnROSE_result_Escape, heartbeat of dwSwitchID %lu "
                  "confirmed, CrossRef %lu\n",
                  dwSwitchID, static_cast<DWORD>(SwitchLinks().adwHeartbeatRef[dwSwitchID]));
      DebugTrace(text);
    }
  }
  // Reached with or without a heartbeat in the answer: any escape result that matched a pending
  // invoke releases it.
  reset_invokeIDtable(invokeID);
}

}  // namespace revi3de
