#pragma once
// The first steps every handler of a result shares: the ROSE result of the message, its value as
// the type of its operation, and the pending invoke-table entry it answers with the record of
// the line or phone the invoke was sent for. The handlers hold the engine lock while they use
// the entry.
#include "TSP/Revi_3de/engine/provider_record.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class ACL2;
class CSTACommonArguments;
class DozudezPrivateDataElement;
template <class T>
class AsnList;
}  // namespace CSTA3V6

namespace revi3de {

// The result value of the answer as type T; nullptr when the answer carries none or another.
template <class T>
const T* ResultValue(const CSTA3V6::CSTAMsg& message) {
  const CSTA3V6::ROSEapdus* rose = message.get_rOSE();
  const CSTA3V6::RORSapdu* result = rose == nullptr ? nullptr : rose->get_rors_apdu();
  if (result == nullptr || result->rORSapduSeq == nullptr) return nullptr;
  return dynamic_cast<const T*>(result->rORSapduSeq->result);
}

// The pending entry of an answer and the records of its station.
struct Pending {
  DWORD invokeID = 0;
  INVOKEIDTABLE_ENTRY* entry = nullptr;
  DWORD station = MAX_STATIONS;
  LINE_STRUCTURE* line = nullptr;
  PHONE_STRUCTURE* phone = nullptr;
};

// Which record the answer needs open.
enum class Record { kLine, kPhone, kNone };

// The checks every result handler starts with, under the caller's lock. An entry that is free,
// belongs to no station, or whose line (or phone) is closed is freed and nothing else is done
// (false). An entry of another switch under the same invoke ID is not this answer's: it is left
// as it is.
bool FindPending(const CSTA3V6::CSTAMsg& message, DWORD dwSwitchID, LPCSTR handler,
                 Record record, Pending* pending);

// "Revi_3de: <handler>, <what>, invokeID = <id>" to the debug output.
void TracePending(LPCSTR handler, LPCSTR what, DWORD invokeID);

// What the first item of a result's private data holds: its list of private data elements, or
// its private ACL message; nullptr when it holds the other or nothing.
const CSTA3V6::AsnList<CSTA3V6::DozudezPrivateDataElement>* PrivateElementsOf(
    const CSTA3V6::CSTACommonArguments* extensions);
const CSTA3V6::ACL2* PrivateAclOf(const CSTA3V6::CSTACommonArguments* extensions);

}  // namespace revi3de
