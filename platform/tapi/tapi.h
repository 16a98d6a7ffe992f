/*
 * Gives the telephony service provider and its host one shared vocabulary: handle types, message
 * numbers, error codes, flag bits, the records they fill for each other and the signatures of the
 * client functions loaded by name. A request passes a handle and often a record, and is answered
 * with a LONG that is negative on failure; an event carries a message number whose parameters use
 * the state and mode flags. Most constant groups are single bits that can be joined into sets, but
 * some are plain numbers that must be compared whole. The records are plain memory with fixed
 * offsets, so a member added, moved or widened changes what the other side reads.
 */
#pragma once
// The telephony (TAPI 2.2) constants and structures that the service provider and the host that
// drives it use: values and layouts as the public TAPI 2.2 reference gives them. The structures
// keep their 32-bit Windows layout (every member 32 bits wide, no padding), since the sizes of
// their fixed parts travel in dwTotalSize, dwNeededSize and dwUsedSize; the static_asserts below
// hold them to it.
#include "platform/com.h"
#include "platform/oleauto.h"
#include "platform/win_types.h"

// ---- Versions --------------------------------------------------------------------------------
inline constexpr DWORD TAPI_VERSION2_0 = 0x00020000;
// The major version is in the high half and the minor one in the low half, so versions can be
// compared as plain numbers: 0x00020001 (2.1) lies between 0x00020000 and 0x00020002.
inline constexpr DWORD TAPI_VERSION2_1 = 0x00020001;
inline constexpr DWORD TAPI_VERSION2_2 = 0x00020002;

// ---- Handles ---------------------------------------------------------------------------------
// The provider's and the telephony service's handles of lines, calls and phones. Each is
// pointer-sized and a type of its own; the provider's handles are its record pointers.
struct HDRVLINE__;
using HDRVLINE = HDRVLINE__*;
using LPHDRVLINE = HDRVLINE*;
// The tag types have no body here, so a handle can be stored, passed and compared but not
// dereferenced. As each tag is a type of its own, a line handle given where a call handle is
// expected does not compile; turning a handle into a record pointer takes an explicit cast.
struct HDRVCALL__;
using HDRVCALL = HDRVCALL__*;
using LPHDRVCALL = HDRVCALL*;
struct HDRVPHONE__;
using HDRVPHONE = HDRVPHONE__*;
using LPHDRVPHONE = HDRVPHONE*;
struct HDRVDIALOGINSTANCE__;
using HDRVDIALOGINSTANCE = HDRVDIALOGINSTANCE__*;
// The HTAPI handles are the telephony service's names for a line, call or phone, the HDRV handles
// the provider's names for the same things. Each side keeps the other's handle and gives it back
// unchanged when it speaks of that object, so the two must not be mixed up.
struct HTAPILINE__;
using HTAPILINE = HTAPILINE__*;
struct HTAPICALL__;
using HTAPICALL = HTAPICALL__*;
using LPHTAPICALL = HTAPICALL*;
struct HTAPIPHONE__;
using HTAPIPHONE = HTAPIPHONE__*;
struct HPROVIDER__;
using HPROVIDER = HPROVIDER__*;
using LPHICON = HICON*;
// An application's line handle as LINECALLINFO carries it: 32 bits wide there.
using HLINE = DWORD;
// An application's registration with TAPI (lineInitialize), as the client functions take it.
struct HLINEAPP__;
using HLINEAPP = HLINEAPP__*;

using DRV_REQUESTID = DWORD;

// ---- Line messages (dwMsg of LINEEVENT) -------------------------------------------------------
inline constexpr DWORD LINE_ADDRESSSTATE = 0;
// Messages are plain numbers, not bits, and must be compared whole: a test such as message &
// LINE_LINEDEVSTATE (8) would also accept LINE_REPLY (12).
inline constexpr DWORD LINE_CALLINFO = 1;
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_CLOSE = 3;
inline constexpr DWORD LINE_DEVSPECIFIC = 4;
inline constexpr DWORD LINE_DEVSPECIFICFEATURE = 5;
inline constexpr DWORD LINE_GATHERDIGITS = 6;
inline constexpr DWORD LINE_GENERATE = 7;
inline constexpr DWORD LINE_LINEDEVSTATE = 8;
inline constexpr DWORD LINE_MONITORDIGITS = 9;
inline constexpr DWORD LINE_MONITORMEDIA = 10;
inline constexpr DWORD LINE_MONITORTONE = 11;
inline constexpr DWORD LINE_REPLY = 12;
inline constexpr DWORD LINE_REQUEST = 13;
// Line and phone messages share one range of numbers: 14 to 18 are phone messages, 19 is a line
// message again and 20 a phone one. As no number is used twice, MessageName can tell the message
// from the number alone. A new message needs a number free in both groups.
inline constexpr DWORD LINE_CREATE = 19;
inline constexpr DWORD LINE_REMOVE = 25;
// Messages that only a service provider sends.
inline constexpr DWORD TSPI_MESSAGE_BASE = 500;
// These become 500, 501 and 502, well clear of the client messages, whose highest number here is
// 26.
inline constexpr DWORD LINE_NEWCALL = TSPI_MESSAGE_BASE + 0;
inline constexpr DWORD LINE_CALLDEVSPECIFIC = TSPI_MESSAGE_BASE + 1;
inline constexpr DWORD LINE_CALLDEVSPECIFICFEATURE = TSPI_MESSAGE_BASE + 2;

// ---- Phone messages (dwMsg of PHONEEVENT) -----------------------------------------------------
inline constexpr DWORD PHONE_BUTTON = 14;
inline constexpr DWORD PHONE_CLOSE = 15;
inline constexpr DWORD PHONE_DEVSPECIFIC = 16;
inline constexpr DWORD PHONE_REPLY = 17;
inline constexpr DWORD PHONE_STATE = 18;
inline constexpr DWORD PHONE_CREATE = 20;
inline constexpr DWORD PHONE_REMOVE = 26;

// ---- Line errors -------------------------------------------------------------------------------
inline constexpr LONG LineErr(DWORD code) { return static_cast<LONG>(0x80000000u | code); }
// The top bit makes each of these negative as a LONG: LINEERR_CONFERENCEFULL is 0x80000007, which
// is -2147483641. Zero is left for success and positive values for request IDs, so a test for less
// than zero finds the errors.
inline constexpr LONG LINEERR_CONFERENCEFULL = LineErr(0x07);
inline constexpr LONG LINEERR_DIALBILLING = LineErr(0x08);
inline constexpr LONG LINEERR_DIALDIALTONE = LineErr(0x09);
inline constexpr LONG LINEERR_DIALPROMPT = LineErr(0x0A);
inline constexpr LONG LINEERR_DIALQUIET = LineErr(0x0B);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = LineErr(0x0C);
inline constexpr LONG LINEERR_INCOMPATIBLEEXTVERSION = LineErr(0x0D);
// The codes have gaps, here from 0x0D to 0x10, so they suit a lookup by value and not an array
// index.
inline constexpr LONG LINEERR_INVALADDRESS = LineErr(0x10);
inline constexpr LONG LINEERR_INVALADDRESSID = LineErr(0x11);
inline constexpr LONG LINEERR_INVALADDRESSMODE = LineErr(0x12);
inline constexpr LONG LINEERR_INVALBEARERMODE = LineErr(0x16);
inline constexpr LONG LINEERR_INVALCALLHANDLE = LineErr(0x18);
inline constexpr LONG LINEERR_INVALCALLPARAMS = LineErr(0x19);
inline constexpr LONG LINEERR_INVALCALLSTATE = LineErr(0x1C);
inline constexpr LONG LINEERR_INVALDEVICECLASS = LineErr(0x23);
inline constexpr LONG LINEERR_INVALDIGITMODE = LineErr(0x27);
inline constexpr LONG LINEERR_INVALLINEHANDLE = LineErr(0x2B);
inline constexpr LONG LINEERR_INVALMEDIAMODE = LineErr(0x2F);
inline constexpr LONG LINEERR_INVALPARAM = LineErr(0x32);
inline constexpr LONG LINEERR_INVALPOINTER = LineErr(0x35);
inline constexpr LONG LINEERR_NODEVICE = LineErr(0x42);
inline constexpr LONG LINEERR_NOMEM = LineErr(0x44);
inline constexpr LONG LINEERR_OPERATIONFAILED = LineErr(0x48);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = LineErr(0x49);
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = LineErr(0x4B);
inline constexpr LONG LINEERR_REQUESTOVERRUN = LineErr(0x4C);
// Stands for a record whose dwTotalSize does not even hold its fixed part, such as a VARSTRING of
// fewer than 24 bytes. A record that holds the fixed part but not the variable parts is no error:
// dwNeededSize then tells the caller what to allocate for a second call.
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = LineErr(0x4D);
inline constexpr LONG LINEERR_INVALFEATURE = LineErr(0x55);
inline constexpr LONG LINEERR_NOMULTIPLEINSTANCE = LineErr(0x56);

// ---- Phone errors ------------------------------------------------------------------------------
inline constexpr LONG PhoneErr(DWORD code) { return static_cast<LONG>(0x90000000u | code); }
// The prefix differs from that of the line errors because the low codes overlap: 0x12 is
// LINEERR_INVALADDRESSMODE as 0x80000012, but PHONEERR_INVALPARAM as 0x90000012. Phone functions
// therefore need the PHONEERR_ constant even where a line error has a similar name.
inline constexpr LONG PHONEERR_INCOMPATIBLEAPIVERSION = PhoneErr(0x03);
inline constexpr LONG PHONEERR_INCOMPATIBLEEXTVERSION = PhoneErr(0x04);
inline constexpr LONG PHONEERR_INVALPARAM = PhoneErr(0x12);
inline constexpr LONG PHONEERR_INVALPHONEHANDLE = PhoneErr(0x13);
inline constexpr LONG PHONEERR_NODEVICE = PhoneErr(0x18);
inline constexpr LONG PHONEERR_NOMEM = PhoneErr(0x1A);
inline constexpr LONG PHONEERR_OPERATIONFAILED = PhoneErr(0x1C);
inline constexpr LONG PHONEERR_OPERATIONUNAVAIL = PhoneErr(0x1D);
inline constexpr LONG PHONEERR_RESOURCEUNAVAIL = PhoneErr(0x1F);
inline constexpr LONG PHONEERR_REQUESTOVERRUN = PhoneErr(0x20);
inline constexpr LONG PHONEERR_STRUCTURETOOSMALL = PhoneErr(0x21);

// ---- Call states (LINECALLSTATE_) ------------------------------------------------------------
inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
// A call is in one state at a time, yet each state has its own bit so that members such as
// dwCallStates can hold a set of them. OFFERING with CONNECTED is 0x102: a good set but no state,
// and LineCallStateName gives nullptr for it.
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr DWORD LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr DWORD LINECALLSTATE_DIALTONE = 0x00000008;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x00000010;
inline constexpr DWORD LINECALLSTATE_RINGBACK = 0x00000020;
inline constexpr DWORD LINECALLSTATE_BUSY = 0x00000040;
inline constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x00000080;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr DWORD LINECALLSTATE_PROCEEDING = 0x00000200;
// There are three hold states, and this is only the plain one. A check for any held call also has
// to include ONHOLDPENDCONF and ONHOLDPENDTRANSFER, which makes the mask 0x3400.
inline constexpr DWORD LINECALLSTATE_ONHOLD = 0x00000400;
inline constexpr DWORD LINECALLSTATE_CONFERENCED = 0x00000800;
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDCONF = 0x00001000;
inline constexpr DWORD LINECALLSTATE_ONHOLDPENDTRANSFER = 0x00002000;
// The far end is gone, but the call still exists and its handle is still in use. It ends with
// LINECALLSTATE_IDLE, so the two states are not interchangeable when records are cleaned up.
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;
inline constexpr DWORD LINECALLSTATE_UNKNOWN = 0x00008000;

// Call-state modes.
inline constexpr DWORD LINEDIALTONEMODE_NORMAL = 0x01;
// The modes of each state start again at 0x01, so a mode has no meaning without its state: 0x02 is
// a special dial tone, a busy trunk or an inactive connection. In LINECALLSTATUS, dwCallState
// therefore has to be read before dwCallStateMode.
inline constexpr DWORD LINEDIALTONEMODE_SPECIAL = 0x02;
inline constexpr DWORD LINEDIALTONEMODE_INTERNAL = 0x04;
inline constexpr DWORD LINEDIALTONEMODE_EXTERNAL = 0x08;
inline constexpr DWORD LINEDIALTONEMODE_UNKNOWN = 0x10;
inline constexpr DWORD LINEDIALTONEMODE_UNAVAIL = 0x20;

inline constexpr DWORD LINEBUSYMODE_STATION = 0x01;
inline constexpr DWORD LINEBUSYMODE_TRUNK = 0x02;
// UNKNOWN says that the detail is not known now but may be later, UNAVAIL that it will not become
// known. Their values differ from group to group (UNKNOWN is 0x04 here, 0x10 for dial tones and
// 0x08 for special information), so the constant of the right group must be used.
inline constexpr DWORD LINEBUSYMODE_UNKNOWN = 0x04;
inline constexpr DWORD LINEBUSYMODE_UNAVAIL = 0x08;

inline constexpr DWORD LINESPECIALINFO_NOCIRCUIT = 0x01;
inline constexpr DWORD LINESPECIALINFO_CUSTIRREG = 0x02;
inline constexpr DWORD LINESPECIALINFO_REORDER = 0x04;
inline constexpr DWORD LINESPECIALINFO_UNKNOWN = 0x08;
inline constexpr DWORD LINESPECIALINFO_UNAVAIL = 0x10;

inline constexpr DWORD LINEOFFERINGMODE_ACTIVE = 0x01;
inline constexpr DWORD LINEOFFERINGMODE_INACTIVE = 0x02;

inline constexpr DWORD LINECONNECTEDMODE_ACTIVE = 0x01;
inline constexpr DWORD LINECONNECTEDMODE_INACTIVE = 0x02;
// Held here means held by the far party, so the call state stays LINECALLSTATE_CONNECTED. A call
// that this side holds is in LINECALLSTATE_ONHOLD instead.
inline constexpr DWORD LINECONNECTEDMODE_ACTIVEHELD = 0x04;
inline constexpr DWORD LINECONNECTEDMODE_INACTIVEHELD = 0x08;
inline constexpr DWORD LINECONNECTEDMODE_CONFIRMED = 0x10;

// A disconnected call reports one of these reasons, while dwDisconnectModes of LINEADDRESSCAPS
// joins all those the address can report: NORMAL, BUSY and NOANSWER together are 0x61. A reason
// newly reported for calls therefore belongs in that set too.
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x00000001;
inline constexpr DWORD LINEDISCONNECTMODE_UNKNOWN = 0x00000002;
inline constexpr DWORD LINEDISCONNECTMODE_REJECT = 0x00000004;
inline constexpr DWORD LINEDISCONNECTMODE_PICKUP = 0x00000008;
inline constexpr DWORD LINEDISCONNECTMODE_FORWARDED = 0x00000010;
inline constexpr DWORD LINEDISCONNECTMODE_BUSY = 0x00000020;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x00000040;
inline constexpr DWORD LINEDISCONNECTMODE_BADADDRESS = 0x00000080;
inline constexpr DWORD LINEDISCONNECTMODE_UNREACHABLE = 0x00000100;
inline constexpr DWORD LINEDISCONNECTMODE_CONGESTION = 0x00000200;
inline constexpr DWORD LINEDISCONNECTMODE_INCOMPATIBLE = 0x00000400;
inline constexpr DWORD LINEDISCONNECTMODE_UNAVAIL = 0x00000800;
inline constexpr DWORD LINEDISCONNECTMODE_NODIALTONE = 0x00001000;
inline constexpr DWORD LINEDISCONNECTMODE_NUMBERCHANGED = 0x00002000;
inline constexpr DWORD LINEDISCONNECTMODE_OUTOFORDER = 0x00004000;
inline constexpr DWORD LINEDISCONNECTMODE_TEMPFAILURE = 0x00008000;
inline constexpr DWORD LINEDISCONNECTMODE_QOSUNAVAIL = 0x00010000;
inline constexpr DWORD LINEDISCONNECTMODE_BLOCKED = 0x00020000;
inline constexpr DWORD LINEDISCONNECTMODE_DONOTDISTURB = 0x00040000;
inline constexpr DWORD LINEDISCONNECTMODE_CANCELLED = 0x00080000;

// ---- Line device states (LINEDEVSTATE_) ------------------------------------------------------
inline constexpr DWORD LINEDEVSTATE_OTHER = 0x00000001;
// These bits report changes of the line device, not of a call: CONNECTED is 0x04 here and means
// the line's own connection, while LINECALLSTATE_CONNECTED is 0x100.
inline constexpr DWORD LINEDEVSTATE_RINGING = 0x00000002;
inline constexpr DWORD LINEDEVSTATE_CONNECTED = 0x00000004;
inline constexpr DWORD LINEDEVSTATE_DISCONNECTED = 0x00000008;
// On and off are two separate events, but the lasting condition is the single flag
// LINEDEVSTATUSFLAGS_MSGWAIT. CONNECTED with DISCONNECTED and INSERVICE with OUTOFSERVICE pair up
// in the same way.
inline constexpr DWORD LINEDEVSTATE_MSGWAITON = 0x00000010;
inline constexpr DWORD LINEDEVSTATE_MSGWAITOFF = 0x00000020;
inline constexpr DWORD LINEDEVSTATE_INSERVICE = 0x00000040;
inline constexpr DWORD LINEDEVSTATE_OUTOFSERVICE = 0x00000080;
inline constexpr DWORD LINEDEVSTATE_MAINTENANCE = 0x00000100;
inline constexpr DWORD LINEDEVSTATE_OPEN = 0x00000200;
inline constexpr DWORD LINEDEVSTATE_CLOSE = 0x00000400;
inline constexpr DWORD LINEDEVSTATE_NUMCALLS = 0x00000800;
inline constexpr DWORD LINEDEVSTATE_NUMCOMPLETIONS = 0x00001000;
inline constexpr DWORD LINEDEVSTATE_TERMINALS = 0x00002000;
inline constexpr DWORD LINEDEVSTATE_ROAMMODE = 0x00004000;
inline constexpr DWORD LINEDEVSTATE_BATTERY = 0x00008000;
inline constexpr DWORD LINEDEVSTATE_SIGNAL = 0x00010000;
inline constexpr DWORD LINEDEVSTATE_DEVSPECIFIC = 0x00020000;
inline constexpr DWORD LINEDEVSTATE_REINIT = 0x00040000;
inline constexpr DWORD LINEDEVSTATE_LOCK = 0x00080000;
// Tells that a LINEDEVCAPS record read earlier is out of date and has to be read again.
// LINEADDRESSSTATE_CAPSCHANGE does the same for LINEADDRESSCAPS.
inline constexpr DWORD LINEDEVSTATE_CAPSCHANGE = 0x00100000;
inline constexpr DWORD LINEDEVSTATE_CONFIGCHANGE = 0x00200000;
inline constexpr DWORD LINEDEVSTATE_TRANSLATECHANGE = 0x00400000;
inline constexpr DWORD LINEDEVSTATE_COMPLCANCEL = 0x00800000;
inline constexpr DWORD LINEDEVSTATE_REMOVED = 0x01000000;

// These flags give the present condition, in dwDevStatusFlags of LINEDEVSTATUS, where the
// LINEDEVSTATE_ bits report a change. The bits do not line up (INSERVICE is 0x04 here and 0x40
// there), so one set cannot be copied into the other and each flag is mapped by itself.
inline constexpr DWORD LINEDEVSTATUSFLAGS_CONNECTED = 0x01;
inline constexpr DWORD LINEDEVSTATUSFLAGS_MSGWAIT = 0x02;
inline constexpr DWORD LINEDEVSTATUSFLAGS_INSERVICE = 0x04;
inline constexpr DWORD LINEDEVSTATUSFLAGS_LOCKED = 0x08;

// ---- Address states (LINEADDRESSSTATE_) ------------------------------------------------------
inline constexpr DWORD LINEADDRESSSTATE_OTHER = 0x00000001;
inline constexpr DWORD LINEADDRESSSTATE_DEVSPECIFIC = 0x00000002;
// The number of users is told in three steps: 0 gives 0x04, 1 gives 0x08 and anything above gives
// 0x10. They exclude one another, so only one of the three describes an address at a given moment.
inline constexpr DWORD LINEADDRESSSTATE_INUSEZERO = 0x00000004;
inline constexpr DWORD LINEADDRESSSTATE_INUSEONE = 0x00000008;
inline constexpr DWORD LINEADDRESSSTATE_INUSEMANY = 0x00000010;
inline constexpr DWORD LINEADDRESSSTATE_NUMCALLS = 0x00000020;
inline constexpr DWORD LINEADDRESSSTATE_FORWARD = 0x00000040;
inline constexpr DWORD LINEADDRESSSTATE_TERMINALS = 0x00000080;
inline constexpr DWORD LINEADDRESSSTATE_CAPSCHANGE = 0x00000100;

// ---- Call information states (LINECALLINFOSTATE_) --------------------------------------------
inline constexpr DWORD LINECALLINFOSTATE_OTHER = 0x00000001;
// Each bit names a part of LINECALLINFO that has changed, so the receiver knows what to read
// again. Several changes can go in one LINE_CALLINFO message: CALLERID with CALLEDID is 0x18000.
inline constexpr DWORD LINECALLINFOSTATE_DEVSPECIFIC = 0x00000002;
inline constexpr DWORD LINECALLINFOSTATE_BEARERMODE = 0x00000004;
inline constexpr DWORD LINECALLINFOSTATE_RATE = 0x00000008;
inline constexpr DWORD LINECALLINFOSTATE_MEDIAMODE = 0x00000010;
inline constexpr DWORD LINECALLINFOSTATE_APPSPECIFIC = 0x00000020;
inline constexpr DWORD LINECALLINFOSTATE_CALLID = 0x00000040;
inline constexpr DWORD LINECALLINFOSTATE_RELATEDCALLID = 0x00000080;
inline constexpr DWORD LINECALLINFOSTATE_ORIGIN = 0x00000100;
inline constexpr DWORD LINECALLINFOSTATE_REASON = 0x00000200;
inline constexpr DWORD LINECALLINFOSTATE_COMPLETIONID = 0x00000400;
// Owners have one bit for a gain and one for a loss, while a change in the number of monitors has
// a single bit for both directions.
inline constexpr DWORD LINECALLINFOSTATE_NUMOWNERINCR = 0x00000800;
inline constexpr DWORD LINECALLINFOSTATE_NUMOWNERDECR = 0x00001000;
inline constexpr DWORD LINECALLINFOSTATE_NUMMONITORS = 0x00002000;
inline constexpr DWORD LINECALLINFOSTATE_TRUNK = 0x00004000;
// This bit and the next four stand for one party each. Each covers that party's five members in
// LINECALLINFO: the flags and the size and offset of both its ID and its name.
inline constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x00008000;
inline constexpr DWORD LINECALLINFOSTATE_CALLEDID = 0x00010000;
inline constexpr DWORD LINECALLINFOSTATE_CONNECTEDID = 0x00020000;
inline constexpr DWORD LINECALLINFOSTATE_REDIRECTIONID = 0x00040000;
inline constexpr DWORD LINECALLINFOSTATE_REDIRECTINGID = 0x00080000;
inline constexpr DWORD LINECALLINFOSTATE_DISPLAY = 0x00100000;
inline constexpr DWORD LINECALLINFOSTATE_USERUSERINFO = 0x00200000;
inline constexpr DWORD LINECALLINFOSTATE_HIGHLEVELCOMP = 0x00400000;
inline constexpr DWORD LINECALLINFOSTATE_LOWLEVELCOMP = 0x00800000;
inline constexpr DWORD LINECALLINFOSTATE_CHARGINGINFO = 0x01000000;
inline constexpr DWORD LINECALLINFOSTATE_TERMINAL = 0x02000000;
inline constexpr DWORD LINECALLINFOSTATE_DIALPARAMS = 0x04000000;
inline constexpr DWORD LINECALLINFOSTATE_MONITORMODES = 0x08000000;
inline constexpr DWORD LINECALLINFOSTATE_TREATMENT = 0x10000000;
inline constexpr DWORD LINECALLINFOSTATE_QOS = 0x20000000;
inline constexpr DWORD LINECALLINFOSTATE_CALLDATA = 0x40000000;

// ---- Call origin, reason, party ID ------------------------------------------------------------
inline constexpr DWORD LINECALLORIGIN_OUTBOUND = 0x01;
// INTERNAL and EXTERNAL calls are incoming ones as well, so a test for any incoming call needs
// INTERNAL, EXTERNAL and INBOUND together, 0x86. The value 0x08 has no name in this group.
inline constexpr DWORD LINECALLORIGIN_INTERNAL = 0x02;
inline constexpr DWORD LINECALLORIGIN_EXTERNAL = 0x04;
inline constexpr DWORD LINECALLORIGIN_UNKNOWN = 0x10;
inline constexpr DWORD LINECALLORIGIN_UNAVAIL = 0x20;
inline constexpr DWORD LINECALLORIGIN_CONFERENCE = 0x40;
inline constexpr DWORD LINECALLORIGIN_INBOUND = 0x80;

inline constexpr DWORD LINECALLREASON_DIRECT = 0x0001;
// Forwarded calls have three reasons, so a test for any forwarding uses FWDBUSY, FWDNOANSWER and
// FWDUNCOND together, 0x0E.
inline constexpr DWORD LINECALLREASON_FWDBUSY = 0x0002;
inline constexpr DWORD LINECALLREASON_FWDNOANSWER = 0x0004;
inline constexpr DWORD LINECALLREASON_FWDUNCOND = 0x0008;
inline constexpr DWORD LINECALLREASON_PICKUP = 0x0010;
inline constexpr DWORD LINECALLREASON_UNPARK = 0x0020;
inline constexpr DWORD LINECALLREASON_REDIRECT = 0x0040;
inline constexpr DWORD LINECALLREASON_CALLCOMPLETION = 0x0080;
inline constexpr DWORD LINECALLREASON_TRANSFER = 0x0100;
inline constexpr DWORD LINECALLREASON_REMINDER = 0x0200;
inline constexpr DWORD LINECALLREASON_UNKNOWN = 0x0400;
inline constexpr DWORD LINECALLREASON_UNAVAIL = 0x0800;
inline constexpr DWORD LINECALLREASON_INTRUDE = 0x1000;
inline constexpr DWORD LINECALLREASON_PARKED = 0x2000;
inline constexpr DWORD LINECALLREASON_CAMPEDON = 0x4000;
inline constexpr DWORD LINECALLREASON_ROUTEREQUEST = 0x8000;

// These flags say which ID members of a party can be used, so they are read before the sizes and
// offsets. NAME and ADDRESS can stand together as 0x0C; BLOCKED, OUTOFAREA, UNKNOWN and UNAVAIL
// give the reason why there is no ID.
inline constexpr DWORD LINECALLPARTYID_BLOCKED = 0x01;
inline constexpr DWORD LINECALLPARTYID_OUTOFAREA = 0x02;
inline constexpr DWORD LINECALLPARTYID_NAME = 0x04;
inline constexpr DWORD LINECALLPARTYID_ADDRESS = 0x08;
inline constexpr DWORD LINECALLPARTYID_PARTIAL = 0x10;
inline constexpr DWORD LINECALLPARTYID_UNKNOWN = 0x20;
inline constexpr DWORD LINECALLPARTYID_UNAVAIL = 0x40;

// NONE is a bit of its own, not zero, so a test for any privilege has to look for MONITOR or OWNER
// instead of comparing with 0.
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x01;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x02;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x04;

// ---- Features ----------------------------------------------------------------------------------
inline constexpr DWORD LINECALLFEATURE_ACCEPT = 0x00000001;
// In LINECALLSTATUS these bits tell what can be done with a call in its present state, so the set
// changes along with the state; in LINEADDRESSCAPS they tell what calls on the address can offer
// at all. An offered call that can be answered or dropped has ANSWER and DROP, 0x84.
inline constexpr DWORD LINECALLFEATURE_ADDTOCONF = 0x00000002;
inline constexpr DWORD LINECALLFEATURE_ANSWER = 0x00000004;
inline constexpr DWORD LINECALLFEATURE_BLINDTRANSFER = 0x00000008;
inline constexpr DWORD LINECALLFEATURE_COMPLETECALL = 0x00000010;
inline constexpr DWORD LINECALLFEATURE_COMPLETETRANSF = 0x00000020;
inline constexpr DWORD LINECALLFEATURE_DIAL = 0x00000040;
inline constexpr DWORD LINECALLFEATURE_DROP = 0x00000080;
inline constexpr DWORD LINECALLFEATURE_GATHERDIGITS = 0x00000100;
inline constexpr DWORD LINECALLFEATURE_GENERATEDIGITS = 0x00000200;
inline constexpr DWORD LINECALLFEATURE_GENERATETONE = 0x00000400;
inline constexpr DWORD LINECALLFEATURE_HOLD = 0x00000800;
inline constexpr DWORD LINECALLFEATURE_MONITORDIGITS = 0x00001000;
inline constexpr DWORD LINECALLFEATURE_MONITORMEDIA = 0x00002000;
inline constexpr DWORD LINECALLFEATURE_MONITORTONES = 0x00004000;
inline constexpr DWORD LINECALLFEATURE_PARK = 0x00008000;
inline constexpr DWORD LINECALLFEATURE_PREPAREADDCONF = 0x00010000;
inline constexpr DWORD LINECALLFEATURE_REDIRECT = 0x00020000;
inline constexpr DWORD LINECALLFEATURE_REMOVEFROMCONF = 0x00040000;
inline constexpr DWORD LINECALLFEATURE_SECURECALL = 0x00080000;
inline constexpr DWORD LINECALLFEATURE_SENDUSERUSER = 0x00100000;
inline constexpr DWORD LINECALLFEATURE_SETCALLPARAMS = 0x00200000;
inline constexpr DWORD LINECALLFEATURE_SETMEDIACONTROL = 0x00400000;
inline constexpr DWORD LINECALLFEATURE_SETTERMINAL = 0x00800000;
inline constexpr DWORD LINECALLFEATURE_SETUPCONF = 0x01000000;
inline constexpr DWORD LINECALLFEATURE_SETUPTRANSFER = 0x02000000;
inline constexpr DWORD LINECALLFEATURE_SWAPHOLD = 0x04000000;
inline constexpr DWORD LINECALLFEATURE_UNHOLD = 0x08000000;
inline constexpr DWORD LINECALLFEATURE_RELEASEUSERUSERINFO = 0x10000000;
inline constexpr DWORD LINECALLFEATURE_SETTREATMENT = 0x20000000;
inline constexpr DWORD LINECALLFEATURE_SETQOS = 0x40000000;
// This is the last of the 32 bits, so the word is full and further features have a word of their
// own, LINECALLFEATURE2_. The value depends on DWORD being unsigned: held in a LONG it would be
// negative.
inline constexpr DWORD LINECALLFEATURE_SETCALLDATA = 0x80000000;

// These belong in dwCallFeatures2 and use the same values as the first group: 0x01 means
// NOHOLDCONFERENCE here but ACCEPT there. The compiler cannot catch a bit put into the wrong word,
// since both are DWORDs.
inline constexpr DWORD LINECALLFEATURE2_NOHOLDCONFERENCE = 0x00000001;
inline constexpr DWORD LINECALLFEATURE2_ONESTEPTRANSFER = 0x00000002;
// The four COMPL bits refine LINECALLFEATURE_COMPLETECALL by naming the ways a call can be
// completed, and the two TRANSFER bits do the same for LINECALLFEATURE_COMPLETETRANSF.
inline constexpr DWORD LINECALLFEATURE2_COMPLCAMPON = 0x00000004;
inline constexpr DWORD LINECALLFEATURE2_COMPLCALLBACK = 0x00000008;
inline constexpr DWORD LINECALLFEATURE2_COMPLINTRUDE = 0x00000010;
inline constexpr DWORD LINECALLFEATURE2_COMPLMESSAGE = 0x00000020;
inline constexpr DWORD LINECALLFEATURE2_TRANSFERNORM = 0x00000040;
inline constexpr DWORD LINECALLFEATURE2_TRANSFERCONF = 0x00000080;

// Features exist at three levels: line (LINEFEATURE_), address (LINEADDRFEATURE_) and call
// (LINECALLFEATURE_). Like names have different values: MAKECALL is 0x008 for a line and 0x0002
// for an address, FORWARD 0x004 and 0x0001.
inline constexpr DWORD LINEFEATURE_DEVSPECIFIC = 0x001;
inline constexpr DWORD LINEFEATURE_DEVSPECIFICFEAT = 0x002;
inline constexpr DWORD LINEFEATURE_FORWARD = 0x004;
inline constexpr DWORD LINEFEATURE_MAKECALL = 0x008;
inline constexpr DWORD LINEFEATURE_SETMEDIACONTROL = 0x010;
inline constexpr DWORD LINEFEATURE_SETTERMINAL = 0x020;
inline constexpr DWORD LINEFEATURE_SETDEVSTATUS = 0x040;
inline constexpr DWORD LINEFEATURE_FORWARDFWD = 0x080;
inline constexpr DWORD LINEFEATURE_FORWARDDND = 0x100;

inline constexpr DWORD LINEADDRFEATURE_FORWARD = 0x0001;
inline constexpr DWORD LINEADDRFEATURE_MAKECALL = 0x0002;
inline constexpr DWORD LINEADDRFEATURE_PICKUP = 0x0004;
inline constexpr DWORD LINEADDRFEATURE_SETMEDIACONTROL = 0x0008;
inline constexpr DWORD LINEADDRFEATURE_SETTERMINAL = 0x0010;
inline constexpr DWORD LINEADDRFEATURE_SETUPCONF = 0x0020;
inline constexpr DWORD LINEADDRFEATURE_UNCOMPLETECALL = 0x0040;
inline constexpr DWORD LINEADDRFEATURE_UNPARK = 0x0080;
inline constexpr DWORD LINEADDRFEATURE_PICKUPHELD = 0x0100;
inline constexpr DWORD LINEADDRFEATURE_PICKUPGROUP = 0x0200;
inline constexpr DWORD LINEADDRFEATURE_PICKUPDIRECT = 0x0400;
inline constexpr DWORD LINEADDRFEATURE_PICKUPWAITING = 0x0800;
inline constexpr DWORD LINEADDRFEATURE_FORWARDFWD = 0x1000;
inline constexpr DWORD LINEADDRFEATURE_FORWARDDND = 0x2000;

// ---- Forwarding --------------------------------------------------------------------------------
inline constexpr DWORD LINEFORWARDMODE_UNCOND = 0x00000001;
// The modes come in fours: all callers, internal, external and specific callers. Each condition is
// the group before it shifted by four bits, so external callers are 0x04 unconditionally, 0x40 on
// busy, 0x400 on no answer and 0x4000 on busy or no answer.
inline constexpr DWORD LINEFORWARDMODE_UNCONDINTERNAL = 0x00000002;
inline constexpr DWORD LINEFORWARDMODE_UNCONDEXTERNAL = 0x00000004;
inline constexpr DWORD LINEFORWARDMODE_UNCONDSPECIFIC = 0x00000008;
inline constexpr DWORD LINEFORWARDMODE_BUSY = 0x00000010;
inline constexpr DWORD LINEFORWARDMODE_BUSYINTERNAL = 0x00000020;
inline constexpr DWORD LINEFORWARDMODE_BUSYEXTERNAL = 0x00000040;
inline constexpr DWORD LINEFORWARDMODE_BUSYSPECIFIC = 0x00000080;
inline constexpr DWORD LINEFORWARDMODE_NOANSW = 0x00000100;
inline constexpr DWORD LINEFORWARDMODE_NOANSWINTERNAL = 0x00000200;
inline constexpr DWORD LINEFORWARDMODE_NOANSWEXTERNAL = 0x00000400;
inline constexpr DWORD LINEFORWARDMODE_NOANSWSPECIFIC = 0x00000800;
// Busy or no answer is one mode with its own bit. It is not BUSY joined with NOANSW, which would
// be 0x110 and stand for two separate modes.
inline constexpr DWORD LINEFORWARDMODE_BUSYNA = 0x00001000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNAINTERNAL = 0x00002000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNAEXTERNAL = 0x00004000;
inline constexpr DWORD LINEFORWARDMODE_BUSYNASPECIFIC = 0x00008000;
inline constexpr DWORD LINEFORWARDMODE_UNKNOWN = 0x00010000;
inline constexpr DWORD LINEFORWARDMODE_UNAVAIL = 0x00020000;

// ---- Modes of devices, addresses and calls -----------------------------------------------------
inline constexpr DWORD LINEADDRESSMODE_ADDRESSID = 0x01;
// Tells which member of LINECALLPARAMS names the originating address: with ADDRESSID it is the
// number in dwAddressID, with DIALABLEADDR the string found by the dwOrigAddress pair. Address IDs
// count from 0 to dwNumAddresses - 1.
inline constexpr DWORD LINEADDRESSMODE_DIALABLEADDR = 0x02;

inline constexpr DWORD LINEADDRESSSHARING_PRIVATE = 0x01;

// These four go into dwAddrCapFlags of LINEADDRESSCAPS. They are a family apart from the
// LINEADDRESSSHARING_ constants on either side of them, which go into dwAddressSharing.
inline constexpr DWORD LINEADDRCAPFLAGS_QUEUE = 0x01000000;
inline constexpr DWORD LINEADDRCAPFLAGS_ROUTEPOINT = 0x02000000;
// This flag and the next state what an address cannot do, so leaving both clear claims that it
// handles internal and external calls alike.
inline constexpr DWORD LINEADDRCAPFLAGS_NOINTERNALCALLS = 0x08000000;
inline constexpr DWORD LINEADDRCAPFLAGS_NOEXTERNALCALLS = 0x10000000;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDEXCL = 0x02;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDNEW = 0x04;
inline constexpr DWORD LINEADDRESSSHARING_BRIDGEDSHARED = 0x08;
inline constexpr DWORD LINEADDRESSSHARING_MONITORED = 0x10;

// The answer mode tells what becomes of the call already active when another one on the line is
// answered: it is left alone, dropped or put on hold.
inline constexpr DWORD LINEANSWERMODE_NONE = 0x01;
inline constexpr DWORD LINEANSWERMODE_DROP = 0x02;
inline constexpr DWORD LINEANSWERMODE_HOLD = 0x04;

inline constexpr DWORD LINEBEARERMODE_VOICE = 0x01;
inline constexpr DWORD LINEBEARERMODE_SPEECH = 0x02;
inline constexpr DWORD LINEBEARERMODE_MULTIUSE = 0x04;
inline constexpr DWORD LINEBEARERMODE_DATA = 0x08;
inline constexpr DWORD LINEBEARERMODE_ALTSPEECHDATA = 0x10;
inline constexpr DWORD LINEBEARERMODE_NONCALLSIGNALING = 0x20;
inline constexpr DWORD LINEBEARERMODE_PASSTHROUGH = 0x40;
inline constexpr DWORD LINEBEARERMODE_RESTRICTEDDATA = 0x80;

// The named values start at 0x0002. UNKNOWN is a bit that can stand beside others while the kind
// of a call is not settled: a voice call that a person or a machine may take is UNKNOWN,
// INTERACTIVEVOICE and AUTOMATEDVOICE, 0x0E. A comparison with a single mode would miss such a
// call.
inline constexpr DWORD LINEMEDIAMODE_UNKNOWN = 0x0002;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x0004;
inline constexpr DWORD LINEMEDIAMODE_AUTOMATEDVOICE = 0x0008;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x0010;
inline constexpr DWORD LINEMEDIAMODE_G3FAX = 0x0020;
inline constexpr DWORD LINEMEDIAMODE_TDD = 0x0040;
inline constexpr DWORD LINEMEDIAMODE_G4FAX = 0x0080;
inline constexpr DWORD LINEMEDIAMODE_DIGITALDATA = 0x0100;

inline constexpr DWORD LINEDIGITMODE_PULSE = 0x01;
inline constexpr DWORD LINEDIGITMODE_DTMF = 0x02;
// DTMF reports the start of a tone and DTMFEND its end, so both edges need both bits, 0x06.
inline constexpr DWORD LINEDIGITMODE_DTMFEND = 0x04;

inline constexpr DWORD LINEGENERATETERM_DONE = 0x01;
inline constexpr DWORD LINEGENERATETERM_CANCEL = 0x02;

inline constexpr DWORD LINEROAMMODE_UNKNOWN = 0x01;
inline constexpr DWORD LINEROAMMODE_UNAVAIL = 0x02;
inline constexpr DWORD LINEROAMMODE_HOME = 0x04;
inline constexpr DWORD LINEROAMMODE_ROAMA = 0x08;
inline constexpr DWORD LINEROAMMODE_ROAMB = 0x10;

// Treatments are plain numbers: BUSY (3) is not SILENCE with RINGBACK. They are the IDs that
// dwCallTreatment of LINECALLINFO and the entries of LINECALLTREATMENTENTRY carry.
inline constexpr DWORD LINECALLTREATMENT_SILENCE = 1;
inline constexpr DWORD LINECALLTREATMENT_RINGBACK = 2;
inline constexpr DWORD LINECALLTREATMENT_BUSY = 3;
inline constexpr DWORD LINECALLTREATMENT_MUSIC = 4;

inline constexpr DWORD LINECALLSELECT_LINE = 0x01;
inline constexpr DWORD LINECALLSELECT_ADDRESS = 0x02;
inline constexpr DWORD LINECALLSELECT_CALL = 0x04;
inline constexpr DWORD LINECALLSELECT_DEVICEID = 0x08;
inline constexpr DWORD LINECALLSELECT_CALLID = 0x10;

// Three exclusive answers for dwRemoveFromConfCaps: no party can be removed from a conference,
// only the one added last, or any. They are plain numbers, so ANY (3) must not be read as NONE
// with LAST.
inline constexpr DWORD LINEREMOVEFROMCONF_NONE = 1;
inline constexpr DWORD LINEREMOVEFROMCONF_LAST = 2;
inline constexpr DWORD LINEREMOVEFROMCONF_ANY = 3;

// Completing a transfer either joins the other two parties and releases this one, or keeps all
// three in a conference. The values are bits so that dwTransferModes can offer both, 0x03.
inline constexpr DWORD LINETRANSFERMODE_TRANSFER = 0x01;
inline constexpr DWORD LINETRANSFERMODE_CONFERENCE = 0x02;

inline constexpr DWORD LINECALLPARAMFLAGS_SECURE = 0x01;
inline constexpr DWORD LINECALLPARAMFLAGS_IDLE = 0x02;
inline constexpr DWORD LINECALLPARAMFLAGS_BLOCKID = 0x04;
inline constexpr DWORD LINECALLPARAMFLAGS_ORIGOFFHOOK = 0x08;
inline constexpr DWORD LINECALLPARAMFLAGS_DESTOFFHOOK = 0x10;
// This flag and ONESTEPTRANSFER ask for what the LINECALLFEATURE2_ bits of the same names offer,
// but with other values: 0x20 against 0x01, and 0x80 against 0x02. An offered feature word cannot
// be passed on as call parameter flags.
inline constexpr DWORD LINECALLPARAMFLAGS_NOHOLDCONFERENCE = 0x20;
inline constexpr DWORD LINECALLPARAMFLAGS_PREDICTIVEDIAL = 0x40;
inline constexpr DWORD LINECALLPARAMFLAGS_ONESTEPTRANSFER = 0x80;

// Plain numbers again: UNICODE (3) is not ASCII with DBCS. The format says how to read bytes whose
// size is also given in bytes, so a five-letter UTF-16 text with its terminating zero has a size
// of 12, not 6.
inline constexpr DWORD STRINGFORMAT_ASCII = 1;
inline constexpr DWORD STRINGFORMAT_DBCS = 2;
inline constexpr DWORD STRINGFORMAT_UNICODE = 3;
inline constexpr DWORD STRINGFORMAT_BINARY = 4;

// ---- Phone values ------------------------------------------------------------------------------
inline constexpr DWORD PHONESTATE_OTHER = 0x00000001;
inline constexpr DWORD PHONESTATE_CONNECTED = 0x00000002;
inline constexpr DWORD PHONESTATE_DISCONNECTED = 0x00000004;
inline constexpr DWORD PHONESTATE_OWNER = 0x00000008;
inline constexpr DWORD PHONESTATE_MONITORS = 0x00000010;
inline constexpr DWORD PHONESTATE_DISPLAY = 0x00000020;
inline constexpr DWORD PHONESTATE_LAMP = 0x00000040;
inline constexpr DWORD PHONESTATE_RINGMODE = 0x00000080;
inline constexpr DWORD PHONESTATE_RINGVOLUME = 0x00000100;
// Handset, speaker and headset each have three bits, for hook switch, volume and gain, and each
// device is three bits above the one before: the hook switches are 0x200, 0x1000 and 0x8000, the
// volumes 0x400, 0x2000 and 0x10000.
inline constexpr DWORD PHONESTATE_HANDSETHOOKSWITCH = 0x00000200;
inline constexpr DWORD PHONESTATE_HANDSETVOLUME = 0x00000400;
inline constexpr DWORD PHONESTATE_HANDSETGAIN = 0x00000800;
inline constexpr DWORD PHONESTATE_SPEAKERHOOKSWITCH = 0x00001000;
inline constexpr DWORD PHONESTATE_SPEAKERVOLUME = 0x00002000;
inline constexpr DWORD PHONESTATE_SPEAKERGAIN = 0x00004000;
inline constexpr DWORD PHONESTATE_HEADSETHOOKSWITCH = 0x00008000;
inline constexpr DWORD PHONESTATE_HEADSETVOLUME = 0x00010000;
inline constexpr DWORD PHONESTATE_HEADSETGAIN = 0x00020000;
inline constexpr DWORD PHONESTATE_SUSPEND = 0x00040000;
inline constexpr DWORD PHONESTATE_RESUME = 0x00080000;
inline constexpr DWORD PHONESTATE_DEVSPECIFIC = 0x00100000;
inline constexpr DWORD PHONESTATE_REINIT = 0x00200000;
inline constexpr DWORD PHONESTATE_CAPSCHANGE = 0x00400000;
inline constexpr DWORD PHONESTATE_REMOVED = 0x00800000;

// Conditions for dwStatusFlags of PHONESTATUS, not events. SUSPENDED is set between
// PHONESTATE_SUSPEND and PHONESTATE_RESUME, and a clear CONNECTED bit is the only sign of a
// disconnected phone, as there is no flag for it.
inline constexpr DWORD PHONESTATUSFLAGS_CONNECTED = 0x01;
inline constexpr DWORD PHONESTATUSFLAGS_SUSPENDED = 0x02;

inline constexpr DWORD PHONEHOOKSWITCHDEV_HANDSET = 0x01;
inline constexpr DWORD PHONEHOOKSWITCHDEV_SPEAKER = 0x02;
inline constexpr DWORD PHONEHOOKSWITCHDEV_HEADSET = 0x04;

inline constexpr DWORD PHONEHOOKSWITCHMODE_ONHOOK = 0x01;
inline constexpr DWORD PHONEHOOKSWITCHMODE_MIC = 0x02;
inline constexpr DWORD PHONEHOOKSWITCHMODE_SPEAKER = 0x04;
// Microphone and speaker both on is a mode with its own bit, 0x08. In a set of possible modes, MIC
// with SPEAKER (0x06) only says that each can be on alone.
inline constexpr DWORD PHONEHOOKSWITCHMODE_MICSPEAKER = 0x08;
inline constexpr DWORD PHONEHOOKSWITCHMODE_UNKNOWN = 0x10;

// Buttons and lamps share one numbering, counted by dwNumButtonLamps. DUMMY fills the place of a
// lamp that has no button, and PHONELAMPMODE_DUMMY that of a button without a lamp, so the
// positions of the two arrays keep matching.
inline constexpr DWORD PHONEBUTTONMODE_DUMMY = 0x01;
inline constexpr DWORD PHONEBUTTONMODE_CALL = 0x02;
inline constexpr DWORD PHONEBUTTONMODE_FEATURE = 0x04;
inline constexpr DWORD PHONEBUTTONMODE_KEYPAD = 0x08;
inline constexpr DWORD PHONEBUTTONMODE_LOCAL = 0x10;
inline constexpr DWORD PHONEBUTTONMODE_DISPLAY = 0x20;

inline constexpr DWORD PHONELAMPMODE_DUMMY = 0x01;
inline constexpr DWORD PHONELAMPMODE_OFF = 0x02;
inline constexpr DWORD PHONELAMPMODE_STEADY = 0x04;
inline constexpr DWORD PHONELAMPMODE_WINK = 0x08;
inline constexpr DWORD PHONELAMPMODE_FLASH = 0x10;
inline constexpr DWORD PHONELAMPMODE_FLUTTER = 0x20;
inline constexpr DWORD PHONELAMPMODE_BROKENFLUTTER = 0x40;
inline constexpr DWORD PHONELAMPMODE_UNKNOWN = 0x80;

// Functions are plain numbers, and UNKNOWN is zero here, unlike the UNKNOWN bits of the modes and
// states around it. An entry of the function array that was only cleared therefore reads as
// unknown.
inline constexpr DWORD PHONEBUTTONFUNCTION_UNKNOWN = 0x00;
inline constexpr DWORD PHONEBUTTONFUNCTION_VOLUMEUP = 0x13;
inline constexpr DWORD PHONEBUTTONFUNCTION_VOLUMEDOWN = 0x14;

inline constexpr DWORD PHONEBUTTONSTATE_UP = 0x01;
inline constexpr DWORD PHONEBUTTONSTATE_DOWN = 0x02;
inline constexpr DWORD PHONEBUTTONSTATE_UNKNOWN = 0x04;
inline constexpr DWORD PHONEBUTTONSTATE_UNAVAIL = 0x08;

// ---- UI-DLL object types ----------------------------------------------------------------------
inline constexpr DWORD TUISPIDLL_OBJECT_LINEID = 1;
// The object type says how the ID that comes with it is to be read. It is needed because the ID
// alone is ambiguous: line and phone devices are numbered separately, so device 0 can be either.
inline constexpr DWORD TUISPIDLL_OBJECT_PHONEID = 2;
inline constexpr DWORD TUISPIDLL_OBJECT_PROVIDERID = 3;
inline constexpr DWORD TUISPIDLL_OBJECT_DIALOGINSTANCE = 4;

// ---- Structures --------------------------------------------------------------------------------
// Each variable-size structure starts with dwTotalSize (what the caller allocated), dwNeededSize
// (what everything would take) and dwUsedSize (what was filled); its variable parts follow the
// fixed part and are found by their Size/Offset pairs.

// A provider's extension ID (lineGetExtensionID, phoneGetExtensionID).
struct LINEEXTENSIONID {
  // The four parts make up one 128-bit ID and are compared together; two IDs that differ in a
  // single part name different extensions.
  DWORD dwExtensionID0;
  DWORD dwExtensionID1;
  DWORD dwExtensionID2;
  DWORD dwExtensionID3;
};
using LPLINEEXTENSIONID = LINEEXTENSIONID*;
using PHONEEXTENSIONID = LINEEXTENSIONID;
using LPPHONEEXTENSIONID = PHONEEXTENSIONID*;

// With dwTotalSize 64 and a text of 12 bytes placed right after the fixed part, dwStringOffset is
// 24, dwStringSize 12, and dwNeededSize and dwUsedSize are 36. With dwTotalSize 30 the text does
// not fit: dwNeededSize is still 36, and the caller tries again with that much. Offsets count from
// the start of the record.
struct VARSTRING {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwStringFormat;
  DWORD dwStringSize;
  DWORD dwStringOffset;
};
using LPVARSTRING = VARSTRING*;

// The telephony service's list of installed providers (lineGetProviderList): a fixed part and
// dwNumProviders LINEPROVIDERENTRY records at dwProviderListOffset, each naming its file name
// (ANSI, zero-terminated) by offset and size from the start of the list.
struct LINEPROVIDERLIST {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwNumProviders;
  DWORD dwProviderListSize;
  DWORD dwProviderListOffset;
};
using LPLINEPROVIDERLIST = LINEPROVIDERLIST*;
// Entries are 12 bytes and stand one after another: with the list right after the fixed part, two
// providers are at 24 and 36, and their file names can follow from 48.
struct LINEPROVIDERENTRY {
  // This is the ID that lineAddProvider gives back and lineRemoveProvider takes; the position in
  // the list is not a substitute for it.
  DWORD dwPermanentProviderID;
  DWORD dwProviderFilenameSize;
  DWORD dwProviderFilenameOffset;
};

// Embedded by value in LINEDEVCAPS (three times), LINECALLINFO and LINECALLPARAMS, so a change
// here moves every later member of those records. The times are in milliseconds.
struct LINEDIALPARAMS {
  DWORD dwDialPause;
  DWORD dwDialSpeed;
  DWORD dwDigitDuration;
  DWORD dwWaitForDialtone;
};
using LPLINEDIALPARAMS = LINEDIALPARAMS*;

// The fixed part is 39 DWORDs (156 bytes), three sets of dial parameters (48), 12 more DWORDs (48)
// and the GUID (16), together 268. Variable parts can start at offset 268 at the earliest.
struct LINEDEVCAPS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwProviderInfoSize;
  DWORD dwProviderInfoOffset;
  DWORD dwSwitchInfoSize;
  DWORD dwSwitchInfoOffset;
  // Identifies the line across restarts, where its device ID can change, so settings that are
  // stored for a line belong under this ID.
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize;
  DWORD dwLineNameOffset;
  DWORD dwStringFormat;
  DWORD dwAddressModes;
  DWORD dwNumAddresses;
  DWORD dwBearerModes;
  DWORD dwMaxRate;
  DWORD dwMediaModes;
  DWORD dwGenerateToneModes;
  DWORD dwGenerateToneMaxNumFreq;
  DWORD dwGenerateDigitModes;
  DWORD dwMonitorToneMaxNumFreq;
  DWORD dwMonitorToneMaxNumEntries;
  DWORD dwMonitorDigitModes;
  DWORD dwGatherDigitsMinTimeout;
  DWORD dwGatherDigitsMaxTimeout;
  DWORD dwMedCtlDigitMaxListSize;
  DWORD dwMedCtlMediaMaxListSize;
  DWORD dwMedCtlToneMaxListSize;
  DWORD dwMedCtlCallStateMaxListSize;
  DWORD dwDevCapFlags;
  DWORD dwMaxNumActiveCalls;
  DWORD dwAnswerMode;
  DWORD dwRingModes;
  DWORD dwLineStates;
  DWORD dwUUIAcceptSize;
  DWORD dwUUIAnswerSize;
  DWORD dwUUIMakeCallSize;
  DWORD dwUUIDropSize;
  DWORD dwUUISendUserUserInfoSize;
  DWORD dwUUICallInfoSize;
  LINEDIALPARAMS MinDialParams;
  LINEDIALPARAMS MaxDialParams;
  LINEDIALPARAMS DefaultDialParams;
  DWORD dwNumTerminals;
  DWORD dwTerminalCapsSize;
  DWORD dwTerminalCapsOffset;
  // Terminal texts are entries of one fixed size, so the text of terminal i starts at
  // dwTerminalTextOffset + i * dwTerminalTextEntrySize. With entries of 32 bytes, that of terminal
  // 2 is 64 bytes in.
  DWORD dwTerminalTextEntrySize;
  DWORD dwTerminalTextSize;
  DWORD dwTerminalTextOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwLineFeatures;
  DWORD dwSettableDevStatus;
  // The device classes are a list of zero-terminated names closed by one more zero, and the size
  // covers these zeros too.
  DWORD dwDeviceClassesSize;
  DWORD dwDeviceClassesOffset;
  GUID PermanentLineGuid;
};
using LPLINEDEVCAPS = LINEDEVCAPS*;

// Describes what one address of a line can do; its present condition is in LINEADDRESSSTATUS. The
// fixed part is 57 DWORDs, 228 bytes. The sets of states, modes and features in it announce what
// calls on the address may later report, so they have to cover the values sent in messages and
// status records.
struct LINEADDRESSCAPS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwLineDeviceID;
  DWORD dwAddressSize;
  DWORD dwAddressOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwAddressSharing;
  DWORD dwAddressStates;
  DWORD dwCallInfoStates;
  DWORD dwCallerIDFlags;
  DWORD dwCalledIDFlags;
  DWORD dwConnectedIDFlags;
  DWORD dwRedirectionIDFlags;
  DWORD dwRedirectingIDFlags;
  DWORD dwCallStates;
  DWORD dwDialToneModes;
  DWORD dwBusyModes;
  DWORD dwSpecialInfo;
  DWORD dwDisconnectModes;
  DWORD dwMaxNumActiveCalls;
  DWORD dwMaxNumOnHoldCalls;
  DWORD dwMaxNumOnHoldPendingCalls;
  DWORD dwMaxNumConference;
  DWORD dwMaxNumTransConf;
  DWORD dwAddrCapFlags;
  DWORD dwCallFeatures;
  DWORD dwRemoveFromConfCaps;
  DWORD dwRemoveFromConfState;
  DWORD dwTransferModes;
  DWORD dwParkModes;
  DWORD dwForwardModes;
  DWORD dwMaxForwardEntries;
  DWORD dwMaxSpecificEntries;
  // The limits for the number of rings before a no-answer forwarding takes effect.
  DWORD dwMinFwdNumRings;
  DWORD dwMaxFwdNumRings;
  DWORD dwMaxCallCompletions;
  DWORD dwCallCompletionConds;
  DWORD dwCallCompletionModes;
  DWORD dwNumCompletionMessages;
  // The completion messages are laid out like the terminal texts: entries of one fixed size, with
  // message i at i * dwCompletionMsgTextEntrySize from the text offset.
  DWORD dwCompletionMsgTextEntrySize;
  DWORD dwCompletionMsgTextSize;
  DWORD dwCompletionMsgTextOffset;
  DWORD dwAddressFeatures;
  DWORD dwPredictiveAutoTransferStates;
  DWORD dwNumCallTreatments;
  DWORD dwCallTreatmentListSize;
  DWORD dwCallTreatmentListOffset;
  DWORD dwDeviceClassesSize;
  DWORD dwDeviceClassesOffset;
  DWORD dwMaxCallDataSize;
  DWORD dwCallFeatures2;
  // The upper limit for dwNoAnswerTimeout of LINECALLPARAMS, in seconds.
  DWORD dwMaxNoAnswerTimeout;
  DWORD dwConnectedModes;
  DWORD dwOfferingModes;
  DWORD dwAvailableMediaModes;
};
using LPLINEADDRESSCAPS = LINEADDRESSCAPS*;

// The entries form an array at dwCallTreatmentListOffset, entry i at 12 * i from there. The name
// offset counts from the start of the LINEADDRESSCAPS that holds the array, not from the entry.
struct LINECALLTREATMENTENTRY {
  DWORD dwCallTreatmentID;
  DWORD dwCallTreatmentNameSize;
  DWORD dwCallTreatmentNameOffset;
};
using LPLINECALLTREATMENTENTRY = LINECALLTREATMENTENTRY*;

struct LINEDEVSTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwNumOpens;
  DWORD dwOpenMediaModes;
  // Calls are counted in three separate groups. A call held while a transfer or conference is set
  // up belongs in dwNumOnHoldPendCalls and not in dwNumOnHoldCalls, in line with its call state.
  DWORD dwNumActiveCalls;
  DWORD dwNumOnHoldCalls;
  DWORD dwNumOnHoldPendCalls;
  DWORD dwLineFeatures;
  DWORD dwNumCallCompletions;
  DWORD dwRingMode;
  DWORD dwSignalLevel;
  DWORD dwBatteryLevel;
  DWORD dwRoamMode;
  DWORD dwDevStatusFlags;
  DWORD dwTerminalModesSize;
  DWORD dwTerminalModesOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwAvailableMediaModes;
  DWORD dwAppInfoSize;
  DWORD dwAppInfoOffset;
};
using LPLINEDEVSTATUS = LINEDEVSTATUS*;

struct LINEADDRESSSTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwNumInUse;
  DWORD dwNumActiveCalls;
  DWORD dwNumOnHoldCalls;
  DWORD dwNumOnHoldPendCalls;
  DWORD dwAddressFeatures;
  DWORD dwNumRingsNoAnswer;
  // The forwardings are an array of LINEFORWARD records of 24 bytes at dwForwardOffset, so three
  // of them take 72 bytes before their address strings. The offsets inside them count from the
  // start of this record.
  DWORD dwForwardNumEntries;
  DWORD dwForwardSize;
  DWORD dwForwardOffset;
  DWORD dwTerminalModesSize;
  DWORD dwTerminalModesOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
};
using LPLINEADDRESSSTATUS = LINEADDRESSSTATUS*;

// The caller address matters only for the SPECIFIC modes, which forward calls from that one
// address. Its offsets count from the start of the enclosing record, so an entry copied into
// another record needs new ones.
struct LINEFORWARD {
  DWORD dwForwardMode;
  DWORD dwCallerAddressSize;
  DWORD dwCallerAddressOffset;
  DWORD dwDestCountryCode;
  DWORD dwDestAddressSize;
  DWORD dwDestAddressOffset;
};
using LPLINEFORWARD = LINEFORWARD*;

// ForwardList is declared with one entry but holds dwNumEntries of them. The fixed size of 32
// already counts the first, so n entries take 8 + 24 * n bytes: 80 for three. As the record is
// input only, it has dwTotalSize but no needed or used size.
struct LINEFORWARDLIST {
  DWORD dwTotalSize;
  DWORD dwNumEntries;
  LINEFORWARD ForwardList[1];
};
using LPLINEFORWARDLIST = LINEFORWARDLIST*;

struct LINECALLSTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwCallState;
  DWORD dwCallStateMode;
  DWORD dwCallPrivilege;
  DWORD dwCallFeatures;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwCallFeatures2;
  // The time, in UTC, at which the call entered its present state, so it is recorded when the
  // state changes and not when this record is filled.
  SYSTEMTIME tStateEntryTime;
};
using LPLINECALLSTATUS = LINECALLSTATUS*;

// Holds what is known of a call apart from its state, which is in LINECALLSTATUS. The fixed part
// is 16 DWORDs (64 bytes), the dial parameters (16) and 61 more DWORDs (244), together 324.
struct LINECALLINFO {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  // A pointer-sized handle here would be 8 bytes on a 64-bit system and shift every member after
  // it.
  HLINE hLine;
  DWORD dwLineDeviceID;
  DWORD dwAddressID;
  DWORD dwBearerMode;
  DWORD dwRate;
  DWORD dwMediaMode;
  DWORD dwAppSpecific;
  DWORD dwCallID;
  DWORD dwRelatedCallID;
  DWORD dwCallParamFlags;
  DWORD dwCallStates;
  DWORD dwMonitorDigitModes;
  DWORD dwMonitorMediaModes;
  LINEDIALPARAMS DialParams;
  DWORD dwOrigin;
  DWORD dwReason;
  DWORD dwCompletionID;
  DWORD dwNumOwners;
  DWORD dwNumMonitors;
  DWORD dwCountryCode;
  DWORD dwTrunk;
  // Five parties follow with the same five members each, 20 bytes apart: caller at offset 108,
  // called at 128, connected at 148, redirection at 168 and redirecting at 188. Code that treats
  // the parties alike relies on this order.
  DWORD dwCallerIDFlags;
  DWORD dwCallerIDSize;
  DWORD dwCallerIDOffset;
  DWORD dwCallerIDNameSize;
  DWORD dwCallerIDNameOffset;
  DWORD dwCalledIDFlags;
  DWORD dwCalledIDSize;
  DWORD dwCalledIDOffset;
  DWORD dwCalledIDNameSize;
  DWORD dwCalledIDNameOffset;
  DWORD dwConnectedIDFlags;
  DWORD dwConnectedIDSize;
  DWORD dwConnectedIDOffset;
  DWORD dwConnectedIDNameSize;
  DWORD dwConnectedIDNameOffset;
  // The redirection ID is the party the call was sent on to; the redirecting ID below is the party
  // that sent it on.
  DWORD dwRedirectionIDFlags;
  DWORD dwRedirectionIDSize;
  DWORD dwRedirectionIDOffset;
  DWORD dwRedirectionIDNameSize;
  DWORD dwRedirectionIDNameOffset;
  DWORD dwRedirectingIDFlags;
  DWORD dwRedirectingIDSize;
  DWORD dwRedirectingIDOffset;
  DWORD dwRedirectingIDNameSize;
  DWORD dwRedirectingIDNameOffset;
  DWORD dwAppNameSize;
  DWORD dwAppNameOffset;
  DWORD dwDisplayableAddressSize;
  DWORD dwDisplayableAddressOffset;
  DWORD dwCalledPartySize;
  DWORD dwCalledPartyOffset;
  DWORD dwCommentSize;
  DWORD dwCommentOffset;
  DWORD dwDisplaySize;
  DWORD dwDisplayOffset;
  DWORD dwUserUserInfoSize;
  DWORD dwUserUserInfoOffset;
  DWORD dwHighLevelCompSize;
  DWORD dwHighLevelCompOffset;
  DWORD dwLowLevelCompSize;
  DWORD dwLowLevelCompOffset;
  DWORD dwChargingInfoSize;
  DWORD dwChargingInfoOffset;
  DWORD dwTerminalModesSize;
  DWORD dwTerminalModesOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwCallTreatment;
  DWORD dwCallDataSize;
  DWORD dwCallDataOffset;
  DWORD dwSendingFlowspecSize;
  DWORD dwSendingFlowspecOffset;
  DWORD dwReceivingFlowspecSize;
  DWORD dwReceivingFlowspecOffset;
};
using LPLINECALLINFO = LINECALLINFO*;

// The caller fills this record, so it has dwTotalSize but no needed or used size. A Size/Offset
// pair can be used only when its offset plus its size stays within dwTotalSize: with 200 bytes in
// all, an offset of 176 leaves room for 24. The fixed part is 40 DWORDs and the dial parameters,
// 176 bytes.
struct LINECALLPARAMS {
  DWORD dwTotalSize;
  DWORD dwBearerMode;
  DWORD dwMinRate;
  DWORD dwMaxRate;
  DWORD dwMediaMode;
  DWORD dwCallParamFlags;
  DWORD dwAddressMode;
  DWORD dwAddressID;
  LINEDIALPARAMS DialParams;
  DWORD dwOrigAddressSize;
  DWORD dwOrigAddressOffset;
  DWORD dwDisplayableAddressSize;
  DWORD dwDisplayableAddressOffset;
  DWORD dwCalledPartySize;
  DWORD dwCalledPartyOffset;
  DWORD dwCommentSize;
  DWORD dwCommentOffset;
  DWORD dwUserUserInfoSize;
  DWORD dwUserUserInfoOffset;
  DWORD dwHighLevelCompSize;
  DWORD dwHighLevelCompOffset;
  DWORD dwLowLevelCompSize;
  DWORD dwLowLevelCompOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  // Has a meaning for predictive dialling (LINECALLPARAMFLAGS_PREDICTIVEDIAL): the set of call
  // states in which the call is passed on to the target address given next.
  DWORD dwPredictiveAutoTransferStates;
  DWORD dwTargetAddressSize;
  DWORD dwTargetAddressOffset;
  DWORD dwSendingFlowspecSize;
  DWORD dwSendingFlowspecOffset;
  DWORD dwReceivingFlowspecSize;
  DWORD dwReceivingFlowspecOffset;
  DWORD dwDeviceClassSize;
  DWORD dwDeviceClassOffset;
  DWORD dwDeviceConfigSize;
  DWORD dwDeviceConfigOffset;
  DWORD dwCallDataSize;
  DWORD dwCallDataOffset;
  DWORD dwNoAnswerTimeout;
  DWORD dwCallingPartyIDSize;
  DWORD dwCallingPartyIDOffset;
};
using LPLINECALLPARAMS = LINECALLPARAMS*;

struct PHONECAPS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwProviderInfoSize;
  DWORD dwProviderInfoOffset;
  DWORD dwPhoneInfoSize;
  DWORD dwPhoneInfoOffset;
  DWORD dwPermanentPhoneID;
  DWORD dwPhoneNameSize;
  DWORD dwPhoneNameOffset;
  DWORD dwStringFormat;
  DWORD dwPhoneStates;
  DWORD dwHookSwitchDevs;
  DWORD dwHandsetHookSwitchModes;
  DWORD dwSpeakerHookSwitchModes;
  DWORD dwHeadsetHookSwitchModes;
  DWORD dwVolumeFlags;
  DWORD dwGainFlags;
  DWORD dwDisplayNumRows;
  DWORD dwDisplayNumColumns;
  DWORD dwNumRingModes;
  // Gives the length of three parallel arrays, the button modes, button functions and lamp modes.
  // Each has one DWORD for each position, so 10 positions take 40 bytes in each.
  DWORD dwNumButtonLamps;
  DWORD dwButtonModesSize;
  DWORD dwButtonModesOffset;
  DWORD dwButtonFunctionsSize;
  DWORD dwButtonFunctionsOffset;
  DWORD dwLampModesSize;
  DWORD dwLampModesOffset;
  DWORD dwNumSetData;
  DWORD dwSetDataSize;
  DWORD dwSetDataOffset;
  DWORD dwNumGetData;
  DWORD dwGetDataSize;
  DWORD dwGetDataOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwDeviceClassesSize;
  DWORD dwDeviceClassesOffset;
  DWORD dwPhoneFeatures;
  // What a hook switch can be set to and what it can report are listed apart from the modes it
  // has, since a phone may have a mode that software can neither set nor see.
  DWORD dwSettableHandsetHookSwitchModes;
  DWORD dwSettableSpeakerHookSwitchModes;
  DWORD dwSettableHeadsetHookSwitchModes;
  DWORD dwMonitoredHandsetHookSwitchModes;
  DWORD dwMonitoredSpeakerHookSwitchModes;
  DWORD dwMonitoredHeadsetHookSwitchModes;
  GUID PermanentPhoneGuid;
};
using LPPHONECAPS = PHONECAPS*;

// The present condition of a phone, against the fixed abilities in PHONECAPS. Lamp modes are again
// one DWORD for each position, in the numbering of dwNumButtonLamps.
struct PHONESTATUS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwStatusFlags;
  DWORD dwNumOwners;
  DWORD dwNumMonitors;
  DWORD dwRingMode;
  DWORD dwRingVolume;
  DWORD dwHandsetHookSwitchMode;
  DWORD dwHandsetVolume;
  DWORD dwHandsetGain;
  DWORD dwSpeakerHookSwitchMode;
  DWORD dwSpeakerVolume;
  DWORD dwSpeakerGain;
  DWORD dwHeadsetHookSwitchMode;
  DWORD dwHeadsetVolume;
  DWORD dwHeadsetGain;
  DWORD dwDisplaySize;
  DWORD dwDisplayOffset;
  DWORD dwLampModesSize;
  DWORD dwLampModesOffset;
  DWORD dwOwnerNameSize;
  DWORD dwOwnerNameOffset;
  DWORD dwDevSpecificSize;
  DWORD dwDevSpecificOffset;
  DWORD dwPhoneFeatures;
};
using LPPHONESTATUS = PHONESTATUS*;

// The fixed parts as TAPI 2.2 on 32-bit Windows has them.
static_assert(sizeof(GUID) == 16 && sizeof(SYSTEMTIME) == 16);
// Six DWORDs. Should DWORD or a member become 64 bits wide, the build stops here instead of the
// two sides reading different offsets.
static_assert(sizeof(VARSTRING) == 24);
static_assert(sizeof(LINEPROVIDERLIST) == 24 && sizeof(LINEPROVIDERENTRY) == 12);
static_assert(sizeof(LINEDIALPARAMS) == 16);
// A new member makes this fail even at the end of the record, since callers compute sizes and
// offsets from the fixed part.
static_assert(sizeof(LINEDEVCAPS) == 268);
static_assert(sizeof(LINEADDRESSCAPS) == 228);

// The client functions of "tapi32.dll" that the provider and its configuration UI load by name.
// The provider list functions take and give ANSI file names.
using PFN_lineAddProvider = LONG (*)(LPCSTR lpszProviderFilename, HWND hwndOwner,
                                     LPDWORD lpdwPermanentProviderID);
using PFN_lineGetProviderList = LONG (*)(DWORD dwAPIVersion, LPLINEPROVIDERLIST lpProviderList);
using PFN_lineRemoveProvider = LONG (*)(DWORD dwPermanentProviderID, HWND hwndOwner);
using PFN_lineGetAddressCaps = LONG (*)(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID,
                                        DWORD dwAPIVersion, DWORD dwExtVersion,
                                        LPLINEADDRESSCAPS lpAddressCaps);
// An application's message procedure (lineInitialize) and the two client functions that
// register and unregister the application.
using LINECALLBACK = void (*)(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance,
                              DWORD_PTR dwParam1, DWORD_PTR dwParam2, DWORD_PTR dwParam3);
using PFN_lineInitialize = LONG (*)(HLINEAPP* lphLineApp, HINSTANCE hInstance,
                                    LINECALLBACK lpfnCallback, LPCSTR lpszAppName,
                                    DWORD* lpdwNumDevs);
using PFN_lineShutdown = LONG (*)(HLINEAPP hLineApp);
static_assert(sizeof(LINECALLTREATMENTENTRY) == 12);
static_assert(sizeof(LINEDEVSTATUS) == 88);
static_assert(sizeof(LINEADDRESSSTATUS) == 64);
static_assert(sizeof(LINEFORWARD) == 24);
// 8 bytes in front and the one declared LINEFORWARD of 24.
static_assert(sizeof(LINEFORWARDLIST) == 32);
// Ten DWORDs and the 16 bytes of SYSTEMTIME.
static_assert(sizeof(LINECALLSTATUS) == 56);
static_assert(sizeof(LINECALLINFO) == 324);
static_assert(sizeof(LINECALLPARAMS) == 176);
// 45 DWORDs (180 bytes) and the GUID, which therefore starts at offset 180 without padding.
static_assert(sizeof(PHONECAPS) == 196);
static_assert(sizeof(PHONESTATUS) == 104);

namespace platform::tapi {

// The constant name of a single call state ("LINECALLSTATE_CONNECTED"); nullptr for a value that
// is not exactly one of the sixteen states.
const char* LineCallStateName(DWORD state);

// The constant name of a line or phone message ("LINE_CALLSTATE", "PHONE_STATE"); nullptr for a
// number that names none.
const char* MessageName(DWORD message);

}  // namespace platform::tapi
