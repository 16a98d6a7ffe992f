/*
 * Leads from an answer of the switch to the request that waits for it, and reads the first private
 * data item of an answer's arguments. FindPending follows the invoke ID to the table entry, the
 * entry to its station and the station to the open line and phone records, and stops at the first
 * link that does not hold. A caller goes on only after true, because on some failures the entry is
 * already freed. The two private data readers share one lookup and differ in the choice they
 * accept.
 */
#include "TSP/Revi_3de/csta/result_entry.h"

#include <string>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/private/dozudez_private_data.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

const PrivateDataChoiceSeq* FirstPrivateItem(const CSTACommonArguments* extensions) {
  if (extensions == nullptr || extensions->privateData == nullptr) return nullptr;
  if (extensions->privateData->Count() < 1) return nullptr;
  const CSTAPrivateData* first = extensions->privateData->At(0);
  const PrivateDataChoice* choice = first != nullptr ? first->get_private() : nullptr;
  return choice != nullptr ? choice->get_comPrivateData() : nullptr;
}

}  // namespace

void TracePending(LPCSTR handler, LPCSTR what, DWORD invokeID) {
  // The handler and the text become part of the format itself, so neither may contain a percent
  // sign; only the ID is a formatted argument.
  char text[kFormatMaxChars + 1];
  const std::string format =
      std::string("Revi_3de: ") + handler + ", " + what + ", invokeID = %lu\n";
  wsprintf_PS(text, format.c_str(), invokeID);
  DebugTrace(text);
}

bool FindPending(const CSTAMsg& message, DWORD dwSwitchID, LPCSTR handler, Record record,
                 Pending* pending) {
  DebugTrace((std::string("Revi_3de: > ") + handler + "\n").c_str());
  const ROSEapdus* rose = message.get_rOSE();
  const RORSapdu* result = rose == nullptr ? nullptr : rose->get_rors_apdu();
  if (result == nullptr) return false;
  const int32_t id = result->invokeID;
  // The ID comes from the message and indexes the table below, so it is bounded first. The sign is
  // tested before the cast, which would turn -1 into 4294967295.
  if (id < 0 || static_cast<DWORD>(id) > INVOKEID_MAX) return false;
  pending->invokeID = static_cast<DWORD>(id);
  INVOKEIDTABLE_ENTRY* entry = FindInvokeIDtableEntry(pending->invokeID, dwSwitchID);
  if (entry == nullptr) {
    if (provider.InvokeIDtable[pending->invokeID].bInUse) {
      TracePending(handler, "the pending invoke of this ID belongs to another switch",
                   pending->invokeID);
    } else {
      TracePending(handler, "no pending invoke", pending->invokeID);
    }
    return false;
  }
  // Checked before the station indexes the line and phone arrays: it must lie within the
  // configured stations and within the array size.
  if (entry->dwLinePhone >= dadi32Config.dwNumStations || entry->dwLinePhone >= MAX_STATIONS) {
    TracePending(handler, "invoke of no station", pending->invokeID);
    reset_invokeIDtable(pending->invokeID);
    return false;
  }
  pending->entry = entry;
  pending->station = entry->dwLinePhone;
  pending->line = provider.apLine[entry->dwLinePhone];
  pending->phone = provider.apPhone[entry->dwLinePhone];
  // With Record::kNone neither pointer is required, so both may be null although the function
  // returns true.
  if ((record == Record::kLine && pending->line == nullptr) ||
      (record == Record::kPhone && pending->phone == nullptr)) {
    TracePending(handler, "line or phone not open", pending->invokeID);
    reset_invokeIDtable(pending->invokeID);
    return false;
  }
  return true;
}

const DozudezPrivateDataElementList* PrivateElementsOf(const CSTACommonArguments* extensions) {
  const PrivateDataChoiceSeq* item = FirstPrivateItem(extensions);
  if (item == nullptr || item->pnPrivateData.choiceId != DozudezPrivateData::PrivateDataListCid) {
    return nullptr;
  }
  return item->pnPrivateData.dozudezPrivateDataElementList.get();
}

const ACL2* PrivateAclOf(const CSTACommonArguments* extensions) {
  const PrivateDataChoiceSeq* item = FirstPrivateItem(extensions);
  if (item == nullptr || item->pnPrivateData.choiceId != DozudezPrivateData::ACLCid) return nullptr;
  return item->pnPrivateData.aclMessage.get();
}

}  // namespace revi3de
