#pragma once
// The engine's tables: the station table (one TAPI line and phone per configured station), the
// per-switch extended-services devices, the records of open lines with their call slots and of
// open phones, the connection and call-data lists, and the invoke table. All of them are members
// of the one global record `provider` or hang off it, and every access happens with the engine
// lock held (engine_lock.h).
#include <cstddef>
#include <list>

#include "TSP/Revi_3de/engine/engine_tapi.h"
#include "platform/oleauto.h"
#include "platform/win_types.h"

namespace revi3de {

inline constexpr DWORD MAX_STATIONS = 5000;  // also stands for "no station"
inline constexpr DWORD MAX_CALLS = 152;      // call slots of one line
inline constexpr DWORD MAX_SWITCHES = 64;    // switch indexes 0..63
inline constexpr DWORD MAX_MULAP_MEMBERS = 20;
inline constexpr DWORD MAX_CONF_MEMBERS = 4;
inline constexpr DWORD MAX_PHONE_BUTTONS = 249;
inline constexpr DWORD PHONE_DISPLAY_SIZE = 192;
inline constexpr DWORD PHONE_DATA_SIZE = 2048;

inline constexpr DWORD DEVICEID_NONE = 0xFFFFFFFF;       // -1: no station
inline constexpr DWORD DEVICEID_PENDING = 0xFFFFFFFE;    // -2: announced, waiting for its ID
inline constexpr DWORD DEVICEID_TEMPORARY = 0xFFFFFFFD;  // -3: the temporary neutral station
inline constexpr DWORD SWITCHID_UNKNOWN = 0xFFFFFFFF;
inline constexpr DWORD CALLSTATE_FREE = 0xFFFFFFFF;  // dwCallState of a free slot

inline constexpr DWORD STATIONFLAG_NEUTRAL = 0x1;
inline constexpr DWORD STATIONFLAG_NEUTRAL_ASSIGNED = 0x2;

// A received CSTA identifier kept in a record: the pointer names a buffer of the same record.
struct OCTETS {
  BYTE* data;
  DWORD length;
};

inline constexpr DWORD CROSSREFID_SIZE = 4;
inline constexpr DWORD CALLID_SIZE = 8;
inline constexpr DWORD CALLLINKAGEID_SIZE = 16;
inline constexpr DWORD THREADID_SIZE = 16;

// The request that prepared a call slot for the call it asks for (make call, pickup and the
// set-up exports). dwOrder is drawn when the slot is prepared (0: no request prepared it) and
// orders the waiting requests, oldest first; dwInvokeID is the request's invoke while it is
// pending (0 once its answer, error or time-out has ended it); wFor is the kind of call it
// waits for; bCallNamed is set once the request's answer named its call, whose call ID the
// slot's localCallID then holds; dwOrigin is the origin the request gave the slot.
struct PREPARED_SLOT {
  DWORD dwInvokeID;
  DWORD dwOrder;
  DWORD dwOrigin;
  WORD wFor;
  WORD bCallNamed;
};

struct CONNECTION_CLIST_ENTRY;
using CONNECTION_CLIST_t = std::list<CONNECTION_CLIST_ENTRY*>;

// The record of an open line; hdLine is its address. A zero-filled block made ready by
// InitLineStructure; it is never copied, because its octets fields point into itself.
struct LINE_STRUCTURE {
  HTAPILINE htLine;
  LINEEVENT lpfnEventProc;
  DWORD dwCallState[MAX_CALLS];
  DWORD dwOrigin[MAX_CALLS];
  HTAPICALL htCall[MAX_CALLS];  // &htCall[iCall] is the hdCall of the slot
  DWORD dwNewCallTickCount[MAX_CALLS];
  int ActiveCall;
  int ConsultCall;
  int ConfCall;
  int aConfMemberCall[MAX_CONF_MEMBERS];
  DWORD dwReason[MAX_CALLS];
  char szForwardDestination[80];
  DWORD dwForwardMode;
  DWORD bDoNotDisturb;
  DWORD bMessageWaiting;
  char CDPN[MAX_CALLS][80];
  char CGPN[MAX_CALLS][80];
  char ConnPN[MAX_CALLS][80];
  char RDPN[MAX_CALLS][80];
  char RGPN[MAX_CALLS][80];
  char szTrunk[MAX_CALLS][80];
  char szHXGTrunk[MAX_CALLS][80];
  char szOneStepTransferDestAddress[MAX_CALLS][80];
  DWORD dwOneStepTransferRequestID[MAX_CALLS];
  DWORD dwCallStateMode[MAX_CALLS];
  SYSTEMTIME tStateEntryTime[MAX_CALLS];
  DWORD dwAppSpecific[MAX_CALLS];
  DWORD bAnswerNotPossible[MAX_CALLS];
  DWORD bEnteringDistributionOnUCD[MAX_CALLS];
  DWORD dwDefaultMediaModes;
  DWORD dwLineStates;
  DWORD dwAddressStates;
  LINEDIALPARAMS DialParams;
  DWORD bPartialDial;
  DWORD MonitorFilterWords[13];
  OCTETS CrossRefID;
  OCTETS localCallID[MAX_CALLS];
  OCTETS globalCallLinkageID[MAX_CALLS];
  OCTETS ThreadID[MAX_CALLS];
  OCTETS PrivPartnerConnection_CallID[MAX_CALLS];
  char szPrivPartnerConnection_DeviceID[MAX_CALLS][80];
  char szPrivPartnerDevice_DeviceID[MAX_CALLS][80];
  char szFirstDestinationCallNumber[MAX_CALLS][80];
  char szChargeInfo[MAX_CALLS][16];
  DWORD bInService;
  DWORD dwCallTreatment[MAX_CALLS];
  DWORD bTrunkDevice;
  DWORD bGroupDevice;
  DWORD bInitialQueryDone;
  DWORD bForwardingKnown;
  DWORD bMessageWaitingKnown;
  DWORD bRepeatGetPhysicalDeviceInformation;
  DWORD bRepeatSnapshotDevice;
  DWORD bRepeatChangeMonitorFilter;
  DWORD bRepeatGetDoNotDisturb;
  DWORD bRepeatGetForwarding;
  DWORD bRepeatGetMessageWaitingIndicator;
  DWORD dwExtVersion;
  DWORD bStationChanged;
  CONNECTION_CLIST_t* CONNECTION_CLIST;
  DWORD bMULAP;
  char aszMULAPgroupMembers[MAX_MULAP_MEMBERS][13];
  char aszMULAPconnectionList[MAX_CALLS][MAX_MULAP_MEMBERS][13];
  // What a request of the station prepared a free slot for (device_tables.h): zero in a slot
  // that no request prepared.
  PREPARED_SLOT aPrepared[MAX_CALLS];

  // The buffers of the octets fields above.
  BYTE CrossRefIDBuffer[CROSSREFID_SIZE];
  BYTE localCallIDBuffer[MAX_CALLS][CALLID_SIZE];
  BYTE globalCallLinkageIDBuffer[MAX_CALLS][CALLLINKAGEID_SIZE];
  BYTE ThreadIDBuffer[MAX_CALLS][THREADID_SIZE];
  BYTE PrivPartnerConnection_CallIDBuffer[MAX_CALLS][CALLID_SIZE];
};

struct PHONE_BUTTON_RECORD {
  DWORD dwButtonFunction;  // PHONEBUTTONFUNCTION_ value + 0x40000000; 0 = none
  char szButtonText[80];
  DWORD dwButtonMode;
  BYTE byButtonState[2];
};

// The record of an open phone; hdPhone is its address.
struct PHONE_STRUCTURE {
  HTAPIPHONE htPhone;
  PHONEEVENT lpfnPhoneEventProc;
  char szDisplay[PHONE_DISPLAY_SIZE];  // no terminator
  DWORD dwHandsetHookSwitchMode;
  DWORD dwHeadsetHookSwitchMode;
  DWORD dwSpeakerHookSwitchMode;
  DWORD dwPhoneStates;
  DWORD dwButtonModes;
  DWORD dwButtonStates;
  DWORD dwHandsetVolume;
  DWORD dwSpeakerVolume;
  DWORD dwHeadsetVolume;
  DWORD dwHandsetGain;
  DWORD dwSpeakerGain;
  DWORD dwHeadsetGain;
  BYTE PhoneData[PHONE_DATA_SIZE];
  DWORD dwStatusFlags;
  PHONE_BUTTON_RECORD Buttons[MAX_PHONE_BUTTONS];
  DWORD bDisplayInUse;  // an application's text is on the display
  DWORD bRemoved;       // the station left the configuration while the phone was open
  DWORD bInitialPhoneQueryCompleted;  // none of the phone's initial queries is outstanding
  DWORD dwQueryTimeOutTick;  // when one of them timed out; 0 = none did
};

// The extended-services line and phone of one switch.
struct EXT_SERVICES_LINE {
  HTAPILINE htLine;
  LINEEVENT lpfnEventProc;
  DWORD dwExtVersion;
  DWORD dwLineStates;
  DWORD dwAddressStates;
};

struct EXT_SERVICES_PHONE {
  HTAPIPHONE htPhone;
  PHONEEVENT lpfnPhoneEventProc;
  DWORD dwExtVersion;
  DWORD dwPhoneStates;
  DWORD dwButtonModes;
  DWORD dwButtonStates;
};

// A snapshot of one call slot, a separate heap block owned by the line's list.
struct CONNECTION_CLIST_ENTRY {
  HTAPICALL htCall;
  DWORD dwCallState;
  DWORD dwCallStateMode;
  DWORD dwOrigin;
  DWORD dwReason;
  DWORD dwAppSpecific;
  DWORD dwCallTreatment;
  DWORD dwNewCallTickCount;
  SYSTEMTIME tStateEntryTime;
  char CDPN[80];
  char CGPN[80];
  char ConnPN[80];
  char RDPN[80];
  char RGPN[80];
  char szTrunk[80];
  char szHXGTrunk[80];
  OCTETS CallID;
  OCTETS CallLinkageID;
  OCTETS ThreadID;
  OCTETS PrivPartnerConnection_CallID;
  char szPrivPartnerConnection_DeviceID[80];
  char szPrivPartnerDevice_DeviceID[80];
  char szFirstDestinationCallNumber[80];
  char szChargeInfo[16];
  char szOneStepTransferDestAddress[80];
  DWORD dwOneStepTransferRequestID;
  DWORD bAnswerNotPossible;
  DWORD bEnteringDistributionOnUCD;

  BYTE CallIDBuffer[CALLID_SIZE];
  BYTE CallLinkageIDBuffer[CALLLINKAGEID_SIZE];
  BYTE ThreadIDBuffer[THREADID_SIZE];
  BYTE PrivPartnerConnection_CallIDBuffer[CALLID_SIZE];
};

// The call data of one call, kept in the process-wide list by the call's linkage ID (or its
// call ID when it has none).
struct GLOBALCALL_CLIST_ENTRY {
  OCTETS CallLinkageID;  // a 16-octet heap buffer
  LPVOID lpCallData;
  DWORD dwCallDataSize;
  DWORD bValidCallData;
};
using GLOBALCALL_CLIST_t = std::list<GLOBALCALL_CLIST_ENTRY*>;
extern GLOBALCALL_CLIST_t globalcall_clist_all_nodes;
// Raised, under the engine lock, whenever entries leave the list other than through the garbage
// collection's own ageing (the provider's shutdown empties it): a walk over the list that gives
// the lock up between its steps keeps its place only while this is unchanged.
extern DWORD globalcall_clist_removals;

// Invoke IDs run from 1 to 0x7FFF; the table is indexed by the ID directly.
inline constexpr DWORD INVOKEID_MAX = 0x7FFF;
inline constexpr DWORD INVOKEIDTABLE_SIZE = 0x8000;
inline constexpr DWORD INVOKE_NONE_LINEPHONE = 5000;

// What one outstanding invoke was for. dwSwitchID is the switch the invoke was sent to; an
// answer is matched to the entry only when it comes from that switch.
struct INVOKEIDTABLE_ENTRY {
  DWORD bInUse;
  int32_t operation_value;
  DWORD dwInvokeTickCount;
  DWORD dwRequestID;
  DWORD dwLinePhone;
  DWORD dwRequestedFeature;
  DWORD bPhone;
  DWORD dwSwitchID;
};

// The provider's global record.
struct PROVIDER {
  // Station table, indexed by the station index iLine (which is also iPhone).
  LINE_STRUCTURE* apLine[MAX_STATIONS];
  PHONE_STRUCTURE* apPhone[MAX_STATIONS];
  DWORD adwDeviceIDLine[MAX_STATIONS];
  DWORD adwDeviceIDPhone[MAX_STATIONS];
  DWORD adwSwitchID[MAX_STATIONS];
  char aszGroupCallNumber[MAX_STATIONS][13];
  DWORD adwStationFlags[MAX_STATIONS];
  DWORD anStn[MAX_STATIONS];

  // Per-switch devices, indexed by dwSwitchID.
  EXT_SERVICES_LINE* apExtServicesLine[MAX_SWITCHES];
  EXT_SERVICES_PHONE* apExtServicesPhone[MAX_SWITCHES];
  DWORD adwDeviceIDExtServicesLine[MAX_SWITCHES];
  DWORD adwDeviceIDExtServicesPhone[MAX_SWITCHES];

  INVOKEIDTABLE_ENTRY InvokeIDtable[INVOKEIDTABLE_SIZE];
};
extern PROVIDER provider;

}  // namespace revi3de
