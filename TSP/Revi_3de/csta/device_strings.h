#pragma once
// Small operations on decoded CSTA values that the event and result handlers share: device
// strings of the SFR format, and the copy, compare and test helpers of connections, devices,
// call linkage IDs and the partner values of the private data.
//
// Every helper takes values that may be null at any level. A missing level ends the walk with
// the neutral result: a copy leaves its destination unchanged and returns it, a compare or a
// test gives FALSE. Every destination has a fixed size: a longer value never overruns it. An
// octets holder refuses a value longer than its buffer (it keeps what it held), a text is cut
// to its field; both are traced.
#include <cstddef>

#include "platform/win_types.h"

namespace CSTA3V6 {
class AsnOcts;
class CallLinkageData;
class CallLinkageDataList;
class CalledDeviceID;
class CallingDeviceID;
class ConnectionID;
class ConnectionListSeqChoice;
class CSTACommonArguments;
class DeviceID;
class RedirectionDeviceID;
class SubjectDeviceID;
}  // namespace CSTA3V6

namespace revi3de {

// SFR device strings -----------------------------------------------------------------------

// The longest SFR device string, and the size of the work copy its parts are cut from.
inline constexpr std::size_t kSfrMaxLength = 64;
inline constexpr std::size_t kSfrBufferSize = kSfrMaxLength + 1;

// Not null, 2 to 64 characters, the first one "N".
BOOL C3_is_SFR_format(LPCSTR text);
// DN: the second character is none of "!%&/>" (after "<" the third one is none of them).
BOOL C3_has_SFR_format_DN(LPCSTR text);
// NM: exactly one "<", at the second position, and exactly one ">".
BOOL C3_has_SFR_format_NM(LPCSTR text);
// EXT: the text holds a "/".
BOOL C3_has_SFR_format_EXT(LPCSTR text);
// Copy the part's first token (tokens are split at any of "N<!&/%>") with its terminator into
// destination, which may be the text itself and holds at least kSfrBufferSize characters; a
// missing part or token leaves it unchanged. They return destination.
LPSTR C3_strcpy_SFR_format_DN(LPSTR destination, LPCSTR text);
LPSTR C3_strcpy_SFR_format_NM(LPSTR destination, LPCSTR text);
LPSTR C3_strcpy_SFR_format_EXT(LPSTR destination, LPCSTR text);

// Connections ----------------------------------------------------------------------------------

// A device text: the dialling number, implicit public or implicit private form of a DeviceID.
BOOL C3_checkConnection_both_Device(const CSTA3V6::ConnectionID* connection);
BOOL C3_checkConnection_device_only_Device(const CSTA3V6::ConnectionID* connection);
BOOL C3_checkConnection_both_Call(const CSTA3V6::ConnectionID* connection);
BOOL C3_checkConnection_call_only_Call(const CSTA3V6::ConnectionID* connection);

// The device text of the both form, else of the device-only form.
LPSTR C3_strcpy_Connection_Device(LPSTR destination, std::size_t size,
                                  const CSTA3V6::ConnectionID* connection);
BOOL C3_compare_Connection_Device(const CSTA3V6::AsnOcts* octets,
                                  const CSTA3V6::ConnectionID* connection);
// The call ID of the both form, else of the call ID form.
const CSTA3V6::AsnOcts* C3_get_Connection_Call(const CSTA3V6::ConnectionID* connection);
BOOL C3_compare_Connection_Call(const CSTA3V6::AsnOcts* octets,
                                const CSTA3V6::ConnectionID* connection);

// Devices: the device text of the identifier (of alternative 0 of the role-tagged ones).
LPSTR C3_strcpy_DeviceID(LPSTR destination, std::size_t size, const CSTA3V6::DeviceID* device);
LPSTR C3_strcpy_CallingDeviceID(LPSTR destination, std::size_t size,
                                const CSTA3V6::CallingDeviceID* device);
LPSTR C3_strcpy_CalledDeviceID(LPSTR destination, std::size_t size,
                               const CSTA3V6::CalledDeviceID* device);
LPSTR C3_strcpy_SubjectDeviceID(LPSTR destination, std::size_t size,
                                const CSTA3V6::SubjectDeviceID* device);
LPSTR C3_strcpy_RedirectionDeviceID(LPSTR destination, std::size_t size,
                                    const CSTA3V6::RedirectionDeviceID* device);
LPSTR C3_strcpy_ConnectionListSeqChoice(LPSTR destination, std::size_t size,
                                        const CSTA3V6::ConnectionListSeqChoice* endpoint);
BOOL C3_compare_SubjectDeviceID(const CSTA3V6::AsnOcts* octets,
                                const CSTA3V6::SubjectDeviceID* device);
BOOL C3_Is_CallingDeviceID_notKnown(const CSTA3V6::CallingDeviceID* device);
BOOL C3_Is_SubjectDeviceID_notKnown(const CSTA3V6::SubjectDeviceID* device);
BOOL C3_Is_ConnectionListSeqChoice_notKnown(const CSTA3V6::ConnectionListSeqChoice* endpoint);

// Call linkage: globallyUniqueCallLinkageID and globallyUniqueThreadID; the _List_new forms
// take the newCallLinkageData of a list.
BOOL C3_compare_globallyUniqueCallLinkageID(const CSTA3V6::AsnOcts* octets,
                                            const CSTA3V6::CallLinkageData* linkage);
BOOL C3_compare_globallyUniqueThreadID(const CSTA3V6::AsnOcts* octets,
                                       const CSTA3V6::CallLinkageData* linkage);
BOOL C3_compare_globallyUniqueCallLinkageID_List_new(const CSTA3V6::AsnOcts* octets,
                                                     const CSTA3V6::CallLinkageDataList* list);
BOOL C3_compare_globallyUniqueThreadID_List_new(const CSTA3V6::AsnOcts* octets,
                                                const CSTA3V6::CallLinkageDataList* list);

// Partner values of the private data of extensions: the first partner connection element,
// the first partner device element and the first trunk interface element (the last two only
// in a list of at least two elements). The text copies take as many characters as the octets
// and return null, copying nothing, for a null destination.
BOOL C3_compare_PrivPartnerConnection_callID(const CSTA3V6::AsnOcts* octets,
                                             const CSTA3V6::CSTACommonArguments* extensions);
LPSTR C3_copy_PrivPartnerConnection_deviceID(LPSTR destination, std::size_t size,
                                             const CSTA3V6::CSTACommonArguments* extensions);
BOOL C3_compare_PrivPartnerConnection_deviceID(const CSTA3V6::AsnOcts* octets,
                                               const CSTA3V6::CSTACommonArguments* extensions);
LPSTR C3_copy_PrivPartnerDevice_deviceID(LPSTR destination, std::size_t size,
                                         const CSTA3V6::CSTACommonArguments* extensions);
BOOL C3_compare_PrivPartnerDevice_deviceID(const CSTA3V6::AsnOcts* octets,
                                           const CSTA3V6::CSTACommonArguments* extensions);
LPSTR C3_copy_PrivPartnerTrunkInterface_trunkID(LPSTR destination, std::size_t size,
                                                const CSTA3V6::CSTACommonArguments* extensions);
BOOL C3_compare_PrivPartnerTrunkInterface_trunkID(LPCSTR text,
                                                  const CSTA3V6::CSTACommonArguments* extensions);

// Copies source into a holder of a record: a buffer of capacity octets and the length in use.
// A value longer than capacity is refused (the holder keeps what it held) and traced under the
// caller's name. The handlers that fill other holders, such as a line's 4-octet monitor
// cross-reference ID, store through it too.
void C3_copy_Octets_to_holder(BYTE* data, DWORD* length, DWORD capacity,
                              const CSTA3V6::AsnOcts* source, LPCSTR caller);

// The octet copies into a holder of a record: a buffer of capacity octets and the length in
// use. A value longer than capacity is refused: the holder keeps what it held.
void C3_copy_Connection_Call(BYTE* data, DWORD* length, DWORD capacity,
                             const CSTA3V6::ConnectionID* connection);
void C3_copy_globallyUniqueCallLinkageID(BYTE* data, DWORD* length, DWORD capacity,
                                         const CSTA3V6::CallLinkageData* linkage);
void C3_copy_globallyUniqueThreadID(BYTE* data, DWORD* length, DWORD capacity,
                                    const CSTA3V6::CallLinkageData* linkage);
void C3_copy_globallyUniqueCallLinkageID_List_new(BYTE* data, DWORD* length, DWORD capacity,
                                                  const CSTA3V6::CallLinkageDataList* list);
void C3_copy_globallyUniqueThreadID_List_new(BYTE* data, DWORD* length, DWORD capacity,
                                             const CSTA3V6::CallLinkageDataList* list);
void C3_copy_PrivPartnerConnection_callID(BYTE* data, DWORD* length, DWORD capacity,
                                          const CSTA3V6::CSTACommonArguments* extensions);

}  // namespace revi3de
