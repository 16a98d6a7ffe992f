// Device strings of the SFR format and the copy, compare and test helpers of decoded CSTA
// values.
#include "TSP/Revi_3de/csta/device_strings.h"

#include <cstring>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/private/dozudez_private_data.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// SFR device strings ---------------------------------------------------------------------------

constexpr const char* kSfrSeparators = "N<!&/%>";
// One of these directly after the leading N, or after N<, means that the number part is empty.
constexpr const char* kNoDnAfter = "!%&/>";

// Expects a text that is not null; the format test in its caller ensures that.
int CountOf(LPCSTR text, char c) {
  int n = 0;
  for (; *text != '\0'; ++text) n += *text == c ? 1 : 0;
  return n;
}

// The first token of text from its first anchor character on into destination.
LPSTR CopyFirstToken(LPSTR destination, LPCSTR text, char anchor) {
  // With "N<1234>Desk", anchor N yields "1234" and anchor > yields "Desk"; with "N1234/56", anchor
  // / yields "56". Without the anchor the destination stays as it was.
  const char* from = std::strchr(text, anchor);
  if (from == nullptr) return destination;
  // The buffer starts as zeros because strncpy adds no terminator when it copies the full
  // kSfrMaxLength characters.
  char work[kSfrBufferSize] = {};
  std::strncpy(work, from, kSfrMaxLength);
  // Skips the anchor and any separators directly behind it, so N< is passed in one step.
  const char* token = work + std::strspn(work, kSfrSeparators);
  const std::size_t length = std::strcspn(token, kSfrSeparators);
  // An empty token does not erase the destination; the caller keeps what was there.
  if (length == 0) return destination;
  // The token comes from the work copy, so destination may be the text itself.
  std::memcpy(destination, token, length);
  // No size is passed in, so the destination needs room for the longest possible token,
  // kSfrMaxLength characters, and this terminator.
  destination[length] = '\0';
  return destination;
}

// Traces of values that do not fit their field -------------------------------------------------

void TraceRefused(LPCSTR helper, std::size_t length, DWORD capacity) {
  // For identifiers, which are refused whole: a shortened ID would not compare equal to the one
  // the switch sends.
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "Revi_3de: WARNING, %s, %lu octets from the PBX do not fit the field of %lu "
              "octets: not stored\n",
              helper, static_cast<DWORD>(length), capacity);
  DebugTrace(text);
}

// For texts, which are shortened instead. The field size must be at least 1, as one character goes
// to the terminator; CopyText ensures that.
void TraceCut(LPCSTR helper, std::size_t length, std::size_t size) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "Revi_3de: WARNING, %s, a text of %lu characters from the PBX is cut to the "
              "%lu of its field\n",
              helper, static_cast<DWORD>(length), static_cast<DWORD>(size - 1));
  DebugTrace(text);
}

// length characters of chars, cut to the field, and a terminator.
LPSTR CopyText(LPSTR destination, std::size_t size, const char* chars, std::size_t length,
               LPCSTR helper) {
  // Without a field there is nowhere to put even a terminator, so nothing is written.
  if (destination == nullptr || size == 0) return destination;
  // Equal length is already too long because of the terminator: 8 characters for a field of 8 are
  // cut to 7.
  if (length >= size) {
    TraceCut(helper, length, size);
    length = size - 1;
  }
  // Skipped for an empty text, whose pointer may be null; the field then becomes the empty string.
  if (length != 0) std::memcpy(destination, chars, length);
  destination[length] = '\0';
  return destination;
}

// Leaves data and length untouched when the source is absent or too long, so the previous ID stays
// valid as a pair. A source that is present but empty does count and sets the length to 0.
void CopyOctets(BYTE* data, DWORD* length, DWORD capacity, const AsnOcts* source, LPCSTR helper) {
  if (source == nullptr || data == nullptr || length == nullptr) return;
  // Tested before anything is written, so there is never a half-copied value.
  if (source->length > capacity) {
    TraceRefused(helper, source->length, capacity);
    return;
  }
  if (source->length != 0) std::memcpy(data, source->data, source->length);
  *length = static_cast<DWORD>(source->length);
}

// An absent value equals nothing, not even another absent value. The compare functions below
// therefore return TRUE only when the message really carries the value.
bool Equal(const AsnOcts* octets, const AsnOcts* value) {
  return octets != nullptr && value != nullptr && *octets == *value;
}

// Paths through the decoded values -------------------------------------------------------------

// The octets of the three text forms of a device identifier.
const AsnOcts* DeviceText(const DeviceID* device) {
  // Null stands for any missing step on the way to the text. The helpers of this section pass that
  // null along, and the copy and compare functions at the end handle it in one place.
  if (device == nullptr || device->deviceIdentifier == nullptr) return nullptr;
  const DeviceIDChoice& id = *device->deviceIdentifier;
  // Each getter gives null unless its form is the one present, so the first hit is the text; the
  // last getter's null covers all other forms.
  if (const AsnOcts* o = id.get_dialingNumber()) return o;
  if (const AsnOcts* o = id.get_implicitPublic()) return o;
  return id.get_implicitPrivate();
}

const AsnOcts* LocalDeviceText(const LocalDeviceID* local) {
  // Only the static form of a local device has a text; other forms count as no device.
  return local != nullptr ? DeviceText(local->get_staticID()) : nullptr;
}

// Reads the device from a connection that carries call and device together.
const AsnOcts* BothDeviceText(const ConnectionID* connection) {
  const ConnectionIDSeq* both = connection != nullptr ? connection->get_both() : nullptr;
  return both != nullptr ? LocalDeviceText(both->deviceID) : nullptr;
}

// Reads the device from a connection that carries nothing but the device.
const AsnOcts* DeviceOnlyText(const ConnectionID* connection) {
  return connection != nullptr ? LocalDeviceText(connection->get_deviceID()) : nullptr;
}

// Lets callers ignore which form the connection has: the combined form is tried first, then the
// device alone.
const AsnOcts* ConnectionDeviceText(const ConnectionID* connection) {
  const AsnOcts* text = BothDeviceText(connection);
  return text != nullptr ? text : DeviceOnlyText(connection);
}

// The result points into the decoded message and is valid only as long as that message. In the
// combined form the call ID is a member, so the pointer is not null even if the ID is empty.
const AsnOcts* ConnectionCall(const ConnectionID* connection) {
  if (connection == nullptr) return nullptr;
  if (const ConnectionIDSeq* both = connection->get_both()) return &both->callID;
  return connection->get_callID();
}

// The device text of alternative 0 of a role-tagged device identifier.
template <class RoleTagged>
const AsnOcts* RoleDeviceText(const RoleTagged* device) {
  // The alternative number is checked before the value is cast, since the value's type depends on
  // it. Should the cast still not fit, it gives null, which DeviceText accepts.
  if (device == nullptr || device->choiceId != 0) return nullptr;
  return DeviceText(dynamic_cast<const DeviceID*>(device->value));
}

template <class RoleTagged>
BOOL IsNotKnown(const RoleTagged* device, int notKnownCid) {
  // An absent device is not the same as one reported as not known: null gives FALSE.
  return device != nullptr && device->choiceId == notKnownCid ? TRUE : FALSE;
}

LPSTR CopyDeviceText(LPSTR destination, std::size_t size, const AsnOcts* text, LPCSTR helper) {
  // A missing text leaves the destination as it was. Callers that must not show an old value clear
  // the field first.
  if (text == nullptr) return destination;
  // The decoder terminates the octets, so the text ends at the first zero.
  const char* chars = text->Text();
  return CopyText(destination, size, chars, std::strlen(chars), helper);
}

// Follows the optional parts of the linkage down to the globally unique form of the ID and gives
// null as soon as one is absent.
const AsnOcts* GlobalLinkage(const CallLinkageData* linkage) {
  if (linkage == nullptr || linkage->globalCallData == nullptr) return nullptr;
  const GlobalCallLinkageID* id = linkage->globalCallData->globalCallLinkageID;
  return id != nullptr ? id->get_globallyUniqueCallLinkageID() : nullptr;
}

// Same walk as GlobalLinkage through the thread part. The two are independent: one linkage may
// carry either ID, both or neither.
const AsnOcts* ThreadLinkage(const CallLinkageData* linkage) {
  if (linkage == nullptr || linkage->threadData == nullptr) return nullptr;
  const ThreadLinkageID* id = linkage->threadData->threadLinkageID;
  return id != nullptr ? id->get_globallyUniqueThreadID() : nullptr;
}

// Picks the new linkage of the list; the result may be null, which both walks above accept.
const CallLinkageData* NewLinkage(const CallLinkageDataList* list) {
  return list != nullptr ? list->newCallLinkageData : nullptr;
}

// The first element of kind in the element list of the first private data entry, when the
// list holds at least minCount elements.
const DozudezPrivateDataElement* FirstElement(const CSTACommonArguments* extensions, int kind,
                                              int minCount) {
  // Only the first private data entry is examined; elements in later entries are not found.
  if (extensions == nullptr || extensions->privateData == nullptr) return nullptr;
  if (extensions->privateData->Count() < 1) return nullptr;
  const CSTAPrivateData* entry = extensions->privateData->At(0);
  const PrivateDataChoice* choice = entry != nullptr ? entry->get_private() : nullptr;
  const PrivateDataChoiceSeq* seq = choice != nullptr ? choice->get_comPrivateData() : nullptr;
  if (seq == nullptr) return nullptr;
  const DozudezPrivateData& octets = seq->pnPrivateData;
  // The element list is filled in only for this alternative, so the choice is checked before the
  // list is used.
  if (octets.choiceId != DozudezPrivateData::PrivateDataListCid) return nullptr;
  const DozudezPrivateDataElementList* elements = octets.dozudezPrivateDataElementList.get();
  // The minimum counts all elements of the list, not those of the wanted kind: with a minimum of
  // 2, a list holding just the wanted element gives null.
  if (elements == nullptr || elements->Count() < minCount) return nullptr;
  for (int i = 0; i < elements->Count(); ++i) {
    const DozudezPrivateDataElement* e = elements->At(i);
    // The first match ends the search, so a second element of the same kind has no effect.
    if (e != nullptr && e->choiceId == kind) return e;
  }
  return nullptr;
}

// The call ID is optional within the element; null is returned both when the element is missing
// and when it lacks the ID.
const AsnOcts* PartnerCallID(const CSTACommonArguments* extensions) {
  const auto* e = FirstElement(extensions, DozudezPrivateDataElement::PrivPartnerConnectionCid, 1);
  const PrivPartnerConnection* p = e != nullptr ? e->partnerConnection() : nullptr;
  return p != nullptr && p->callID.has_value() ? &*p->callID : nullptr;
}

// Reads the same element as PartnerCallID, but its device part, which is optional on its own.
const AsnOcts* PartnerConnectionDevice(const CSTACommonArguments* extensions) {
  const auto* e = FirstElement(extensions, DozudezPrivateDataElement::PrivPartnerConnectionCid, 1);
  const PrivPartnerConnection* p = e != nullptr ? e->partnerConnection() : nullptr;
  return p != nullptr && p->deviceID.has_value() ? &*p->deviceID : nullptr;
}

// A different element from the partner connection, and one that is accepted only in a list of at
// least two.
const AsnOcts* PartnerDevice(const CSTACommonArguments* extensions) {
  const auto* e = FirstElement(extensions, DozudezPrivateDataElement::PrivPartnerDeviceIDCid, 2);
  return e != nullptr ? e->partnerDeviceID() : nullptr;
}

// Also needs at least two elements. The trunk ID is a plain member, so once the element is found
// there is a value, possibly an empty one.
const AsnOcts* TrunkID(const CSTACommonArguments* extensions) {
  const auto* e = FirstElement(extensions, DozudezPrivateDataElement::PrivTrunkInterfaceCid, 2);
  const TrunkInterface* t = e != nullptr ? e->PrivTrunkInterface() : nullptr;
  return t != nullptr ? &t->trunkID : nullptr;
}

// A partner text: as many characters as the octets, and a terminator.
LPSTR CopyPartnerText(LPSTR destination, std::size_t size, const AsnOcts* octets, LPCSTR helper) {
  // The length comes from the octets and not from a terminator. A zero among them is copied too,
  // and the text then ends there for anyone who reads it as a string.
  if (destination == nullptr) return nullptr;
  if (octets == nullptr) return destination;
  return CopyText(destination, size, reinterpret_cast<const char*>(octets->data), octets->length,
                  helper);
}

}  // namespace

void C3_copy_Octets_to_holder(BYTE* data, DWORD* length, DWORD capacity, const AsnOcts* source,
                              LPCSTR caller) {
  // Gives code outside this file the same store-or-refuse rule; the caller's name appears in the
  // trace when a value does not fit.
  CopyOctets(data, length, capacity, source, caller);
}

// SFR device strings ---------------------------------------------------------------------------

BOOL C3_is_SFR_format(LPCSTR text) {
  // Checks only the leading N and the length, from 2 to kSfrMaxLength. The tests below build on
  // it, which is why they need no null check of their own.
  if (text == nullptr || text[0] != 'N') return FALSE;
  const std::size_t length = std::strlen(text);
  return length >= 2 && length <= kSfrMaxLength ? TRUE : FALSE;
}

BOOL C3_has_SFR_format_DN(LPCSTR text) {
  if (!C3_is_SFR_format(text)) return FALSE;
  // The deciding character is the one after N, or after N< in the bracketed form: "N1234" and
  // "N<1234>Desk" have a number, "N<>Desk" and "N/56" do not.
  char next = text[1];
  if (next == '<') {
    next = text[2];
    if (next == '\0') return FALSE;
  }
  return std::strchr(kNoDnAfter, next) == nullptr ? TRUE : FALSE;
}

BOOL C3_has_SFR_format_NM(LPCSTR text) {
  if (!C3_is_SFR_format(text)) return FALSE;
  // A name needs the bracketed form with exactly one pair of brackets. "N<1234>" passes as well,
  // but its name is empty, so the copy below leaves the destination unchanged.
  return text[1] == '<' && CountOf(text, '<') == 1 && CountOf(text, '>') == 1 ? TRUE : FALSE;
}

BOOL C3_has_SFR_format_EXT(LPCSTR text) {
  // A slash anywhere is enough; whether an extension follows it shows only when the token is
  // copied.
  if (!C3_is_SFR_format(text)) return FALSE;
  return std::strchr(text, '/') != nullptr ? TRUE : FALSE;
}

// Copies just the number part. If the text has none, the destination keeps its content and is
// returned all the same, so the return value does not tell success.
LPSTR C3_strcpy_SFR_format_DN(LPSTR destination, LPCSTR text) {
  return C3_has_SFR_format_DN(text) ? CopyFirstToken(destination, text, 'N') : destination;
}

// Starts at the closing bracket, so the number inside the brackets is passed over.
LPSTR C3_strcpy_SFR_format_NM(LPSTR destination, LPCSTR text) {
  return C3_has_SFR_format_NM(text) ? CopyFirstToken(destination, text, '>') : destination;
}

// Takes what follows the first slash, up to the next separator.
LPSTR C3_strcpy_SFR_format_EXT(LPSTR destination, LPCSTR text) {
  return C3_has_SFR_format_EXT(text) ? CopyFirstToken(destination, text, '/') : destination;
}

// Connections ----------------------------------------------------------------------------------

BOOL C3_checkConnection_both_Device(const ConnectionID* connection) {
  // Answers for the combined form only. A connection that carries the device alone gives FALSE
  // here and TRUE in the next test.
  return BothDeviceText(connection) != nullptr ? TRUE : FALSE;
}

BOOL C3_checkConnection_device_only_Device(const ConnectionID* connection) {
  return DeviceOnlyText(connection) != nullptr ? TRUE : FALSE;
}

BOOL C3_checkConnection_both_Call(const ConnectionID* connection) {
  // No look at the ID itself is needed, because the combined form has the call ID as a member.
  return connection != nullptr && connection->get_both() != nullptr ? TRUE : FALSE;
}

BOOL C3_checkConnection_call_only_Call(const ConnectionID* connection) {
  return connection != nullptr && connection->get_callID() != nullptr ? TRUE : FALSE;
}

// Accepts both connection forms and follows the text rules: a long name is cut, a missing one
// leaves the destination unchanged.
LPSTR C3_strcpy_Connection_Device(LPSTR destination, std::size_t size,
                                  const ConnectionID* connection) {
  return CopyDeviceText(destination, size, ConnectionDeviceText(connection),
                        "C3_strcpy_Connection_Device");
}

// Compares the full octets, whereas the copy above stops at the first zero.
BOOL C3_compare_Connection_Device(const AsnOcts* octets, const ConnectionID* connection) {
  return Equal(octets, ConnectionDeviceText(connection)) ? TRUE : FALSE;
}

// Unlike the device name, a call ID is never shortened: it is stored complete or not at all.
void C3_copy_Connection_Call(BYTE* data, DWORD* length, DWORD capacity,
                             const ConnectionID* connection) {
  CopyOctets(data, length, capacity, ConnectionCall(connection), "C3_copy_Connection_Call");
}

// Hands out the octets without a copy; they belong to the message, so a caller that needs them
// longer has to store them.
const AsnOcts* C3_get_Connection_Call(const ConnectionID* connection) {
  return ConnectionCall(connection);
}

// FALSE also when the connection has no call ID, so a search over the call slots simply finds
// none.
BOOL C3_compare_Connection_Call(const AsnOcts* octets, const ConnectionID* connection) {
  return Equal(octets, ConnectionCall(connection)) ? TRUE : FALSE;
}

// Devices --------------------------------------------------------------------------------------

LPSTR C3_strcpy_DeviceID(LPSTR destination, std::size_t size, const DeviceID* device) {
  return CopyDeviceText(destination, size, DeviceText(device), "C3_strcpy_DeviceID");
}

// The functions for the different device roles differ only in type. Each reads the plain device
// identifier and treats not known and similar alternatives as no text.
LPSTR C3_strcpy_CallingDeviceID(LPSTR destination, std::size_t size,
                                const CallingDeviceID* device) {
  return CopyDeviceText(destination, size, RoleDeviceText(device), "C3_strcpy_CallingDeviceID");
}

LPSTR C3_strcpy_CalledDeviceID(LPSTR destination, std::size_t size, const CalledDeviceID* device) {
  return CopyDeviceText(destination, size, RoleDeviceText(device), "C3_strcpy_CalledDeviceID");
}

LPSTR C3_strcpy_SubjectDeviceID(LPSTR destination, std::size_t size,
                                const SubjectDeviceID* device) {
  return CopyDeviceText(destination, size, RoleDeviceText(device), "C3_strcpy_SubjectDeviceID");
}

LPSTR C3_strcpy_RedirectionDeviceID(LPSTR destination, std::size_t size,
                                    const RedirectionDeviceID* device) {
  return CopyDeviceText(destination, size, RoleDeviceText(device), "C3_strcpy_RedirectionDeviceID");
}

LPSTR C3_strcpy_ConnectionListSeqChoice(LPSTR destination, std::size_t size,
                                        const ConnectionListSeqChoice* endpoint) {
  return CopyDeviceText(destination, size, RoleDeviceText(endpoint),
                        "C3_strcpy_ConnectionListSeqChoice");
}

// A subject given as not known has no text and so compares unequal to every stored device.
BOOL C3_compare_SubjectDeviceID(const AsnOcts* octets, const SubjectDeviceID* device) {
  return Equal(octets, RoleDeviceText(device)) ? TRUE : FALSE;
}

// TRUE only when the switch states outright that the device is not known, so it can be told apart
// from a missing one, which the copy functions do not show.
BOOL C3_Is_CallingDeviceID_notKnown(const CallingDeviceID* device) {
  return IsNotKnown(device, CallingDeviceID::notKnownCid);
}

BOOL C3_Is_SubjectDeviceID_notKnown(const SubjectDeviceID* device) {
  return IsNotKnown(device, SubjectDeviceID::notKnownCid);
}

BOOL C3_Is_ConnectionListSeqChoice_notKnown(const ConnectionListSeqChoice* endpoint) {
  return IsNotKnown(endpoint, ConnectionListSeqChoice::notKnownCid);
}

// Call linkage ---------------------------------------------------------------------------------

void C3_copy_globallyUniqueCallLinkageID(BYTE* data, DWORD* length, DWORD capacity,
                                         const CallLinkageData* linkage) {
  // Replaces the stored ID only if the linkage carries a global one that fits; otherwise the
  // caller's ID and length remain.
  CopyOctets(data, length, capacity, GlobalLinkage(linkage), "C3_copy_globallyUniqueCallLinkageID");
}

// FALSE can mean a different ID or none in the message, so it does not by itself prove that the
// call has changed.
BOOL C3_compare_globallyUniqueCallLinkageID(const AsnOcts* octets, const CallLinkageData* linkage) {
  return Equal(octets, GlobalLinkage(linkage)) ? TRUE : FALSE;
}

// Independent of the global ID: a linkage without thread data leaves the stored thread ID alone.
void C3_copy_globallyUniqueThreadID(BYTE* data, DWORD* length, DWORD capacity,
                                    const CallLinkageData* linkage) {
  CopyOctets(data, length, capacity, ThreadLinkage(linkage), "C3_copy_globallyUniqueThreadID");
}

BOOL C3_compare_globallyUniqueThreadID(const AsnOcts* octets, const CallLinkageData* linkage) {
  return Equal(octets, ThreadLinkage(linkage)) ? TRUE : FALSE;
}

// For events that bring a linkage list: only its new entry is read, with the same rules as for a
// single linkage.
void C3_copy_globallyUniqueCallLinkageID_List_new(BYTE* data, DWORD* length, DWORD capacity,
                                                  const CallLinkageDataList* list) {
  CopyOctets(data, length, capacity, GlobalLinkage(NewLinkage(list)),
             "C3_copy_globallyUniqueCallLinkageID_List_new");
}

BOOL C3_compare_globallyUniqueCallLinkageID_List_new(const AsnOcts* octets,
                                                     const CallLinkageDataList* list) {
  return Equal(octets, GlobalLinkage(NewLinkage(list))) ? TRUE : FALSE;
}

// Thread counterpart of the list copy above; a list without a new entry stores nothing.
void C3_copy_globallyUniqueThreadID_List_new(BYTE* data, DWORD* length, DWORD capacity,
                                             const CallLinkageDataList* list) {
  CopyOctets(data, length, capacity, ThreadLinkage(NewLinkage(list)),
             "C3_copy_globallyUniqueThreadID_List_new");
}

BOOL C3_compare_globallyUniqueThreadID_List_new(const AsnOcts* octets,
                                                const CallLinkageDataList* list) {
  return Equal(octets, ThreadLinkage(NewLinkage(list))) ? TRUE : FALSE;
}

// Partner values of the private data ----------------------------------------------------------

void C3_copy_PrivPartnerConnection_callID(BYTE* data, DWORD* length, DWORD capacity,
                                          const CSTACommonArguments* extensions) {
  // An absent partner connection leaves the stored partner call as it was.
  CopyOctets(data, length, capacity, PartnerCallID(extensions),
             "C3_copy_PrivPartnerConnection_callID");
}

BOOL C3_compare_PrivPartnerConnection_callID(const AsnOcts* octets,
                                             const CSTACommonArguments* extensions) {
  return Equal(octets, PartnerCallID(extensions)) ? TRUE : FALSE;
}

LPSTR C3_copy_PrivPartnerConnection_deviceID(LPSTR destination, std::size_t size,
                                             const CSTACommonArguments* extensions) {
  // The device name is text, so it may be cut to the field, while the call ID of the same element
  // may not.
  return CopyPartnerText(destination, size, PartnerConnectionDevice(extensions),
                         "C3_copy_PrivPartnerConnection_deviceID");
}

BOOL C3_compare_PrivPartnerConnection_deviceID(const AsnOcts* octets,
                                               const CSTACommonArguments* extensions) {
  return Equal(octets, PartnerConnectionDevice(extensions)) ? TRUE : FALSE;
}

LPSTR C3_copy_PrivPartnerDevice_deviceID(LPSTR destination, std::size_t size,
                                         const CSTACommonArguments* extensions) {
  // Reads the separate partner device element; a name inside a partner connection is not used as a
  // substitute.
  return CopyPartnerText(destination, size, PartnerDevice(extensions),
                         "C3_copy_PrivPartnerDevice_deviceID");
}

BOOL C3_compare_PrivPartnerDevice_deviceID(const AsnOcts* octets,
                                           const CSTACommonArguments* extensions) {
  return Equal(octets, PartnerDevice(extensions)) ? TRUE : FALSE;
}

LPSTR C3_copy_PrivPartnerTrunkInterface_trunkID(LPSTR destination, std::size_t size,
                                                const CSTACommonArguments* extensions) {
  // Stores the trunk ID as text, and the compare below works on that text form.
  return CopyPartnerText(destination, size, TrunkID(extensions),
                         "C3_copy_PrivPartnerTrunkInterface_trunkID");
}

// Takes a string and not octets, because the stored trunk ID is one.
BOOL C3_compare_PrivPartnerTrunkInterface_trunkID(LPCSTR text,
                                                  const CSTACommonArguments* extensions) {
  const AsnOcts* trunk = TrunkID(extensions);
  // An absent trunk ID matches no text, not even an empty one; a trunk ID that is present but
  // empty does match the empty text.
  if (text == nullptr || trunk == nullptr) return FALSE;
  // The text the copy gives: the octets up to a zero among them.
  const std::size_t n =
      trunk->length != 0 ? strnlen(reinterpret_cast<const char*>(trunk->data), trunk->length) : 0;
  // For octets 1, 2, zero, 7 as characters n is 2, so the text "12" matches and "127" does not.
  // The length test also keeps memcmp within both values.
  return std::strlen(text) == n && (n == 0 || std::memcmp(text, trunk->data, n) == 0) ? TRUE
                                                                                      : FALSE;
}

}  // namespace revi3de
