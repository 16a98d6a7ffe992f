// Extension versions and device-specific services: the extension ID, the negotiation and
// selection of extension versions, and the device-specific requests of station lines (dial
// digits by key presses, the ACD auto flag, the first destination of a call, a button press)
// and of the extended-services lines and phones, which the extension library serves.
#include <cstring>
#include <string>

#include "TSP/Revi_3de/csta/request_answers.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_mapping.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/request_completion.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/extension_bridge.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/runtime/asn_prim.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

// Both extension ID exports hand out this one value, whichever device is asked about. An
// application compares it to learn which meaning the device-specific data of this provider has.
constexpr LINEEXTENSIONID kExtensionID = {0x3AB39627, 0x9FA111D3, 0xBD250050, 0x046786EB};
// The one nonzero extension version that a station line takes, and only in phase 3. The
// extended-services devices go by ExpectedExtServicesVersion() instead.
constexpr DWORD kStationLineVersion = 0x18000;

// The request types below are the first DWORD of the parameter block of TSPI_lineDevSpecific. Two
// of the values ask for the same dialling.
constexpr DWORD kDialDigits = 1;
constexpr DWORD kDialDigitsAlso = 0xFBFBFBFB;
constexpr DWORD kAcdAutoFlag = 0xFCFCFCFC;
constexpr DWORD kFirstDestination = 0xFDFDFDFD;
// The least size of each request's block, counting the 4-byte type in front: 105 is 4 + 101
// characters of dial string, 8 is 4 + a DWORD flag, 84 is 4 + 80 characters of number. Larger
// blocks pass.
constexpr DWORD kDialDigitsSize = 105;
constexpr DWORD kDialableStringSize = 101;
constexpr DWORD kAcdAutoFlagSize = 8;
constexpr DWORD kFirstDestinationSize = 84;
constexpr DWORD kCallNumberSize = 80;

// Tells the systems in which a device's switch varies, so that it is looked up per station and
// checked against the number of nodes. In the others a station's switch is always 0.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }

// The trace and lock frame of one export.
class Frame {
 public:
  // The member lock_ is constructed before this body runs, so both traces are written with the
  // engine lock already held.
  explicit Frame(const char* name) : name_(name) {
    Trace(std::string("Revi_3de: > ") + name + "\n");
    DebugTrace("Revi_3de: > CRITICALSECTIONFORALLTSPIAPI\n");
  }
  // Hands the error straight back so that an export can trace and return in one statement. The
  // number tells apart refusals that share an error code, so it should differ within an export.
  LONG Refuse(LONG error, DWORD number) const {
    Trace(std::string("Revi_3de: ERROR,") + name_ + "," + std::to_string(number) + "\n");
    return error;
  }
  // The counterpart of Refuse for accepted calls; the result is 0 for a synchronous export and the
  // request ID for an asynchronous one.
  LONG Done(LONG result) const {
    Trace(std::string("Revi_3de: < ") + name_ + "\n");
    return result;
  }
  const char* name() const { return name_; }

 private:
  static void Trace(const std::string& text) { DebugTrace(text.c_str()); }
  // Held as long as the Frame lives. An export therefore declares its Frame first, and every table
  // access after it runs under the lock until the export returns.
  EngineLock lock_;
  // The pointer is kept, not the text, so the name must outlive the Frame; the exports pass string
  // literals.
  const char* name_;
};

// A device of a select or device-specific export: a station's line or phone (index below the
// station count), or the extended-services device of a switch.
struct Device {
  // A default Device means "not found", and the lookups return it as it is. They fill the others
  // by position as {found, extServices, index, sw}, so the order of these members must not change.
  bool found = false;
  bool extServices = false;
  // For an extended-services device index and sw are the same number; for a station they are
  // unrelated.
  DWORD index = 0;   // station index or switch index
  DWORD sw = 0;      // its switch
};

// Caps the configured count at the table size, so that an index below the result is valid in each
// table of MAX_STATIONS entries.
DWORD StationCount() {
  return dadi32Config.dwNumStations < MAX_STATIONS ? dadi32Config.dwNumStations : MAX_STATIONS;
}

// TSPI_providerEnumDevices fills the table from the call numbers. A station whose number gave -1
// holds 0xFFFFFFFF here, which SwitchKnown then refuses.
DWORD StationSwitch(DWORD i) { return MultiNode() ? provider.adwSwitchID[i] : 0; }

// TSPI_providerEnumDevices sets the flag when the extension library has loaded, which it does not
// try in one-line mode.
bool ExtensionsLoaded() { return ProviderStartup().bExtendedServicesAvailable != FALSE; }

// Looks among the station lines first; an index at or above the station count leads on to the
// extended-services lines. There the handle is the address of the line's own record, so the search
// compares pointers.
Device LineOfHandle(HDRVLINE hdLine) {
  Device d;
  const DWORD i = FindLineIndex(hdLine);
  if (i < StationCount()) return {true, false, i, StationSwitch(i)};
  if (hdLine != nullptr && ExtensionsLoaded()) {
    for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
      if (provider.apExtServicesLine[s] != nullptr &&
          static_cast<const void*>(provider.apExtServicesLine[s]) == hdLine) {
        return {true, true, s, s};
      }
    }
  }
  return d;
}

// Works as LineOfHandle does, on the phone tables. In both, a found device may still have an
// unknown switch, so the callers run SwitchKnown before they use it.
Device PhoneOfHandle(HDRVPHONE hdPhone) {
  Device d;
  const DWORD i = FindPhoneIndex(hdPhone);
  if (i < StationCount()) return {true, false, i, StationSwitch(i)};
  if (hdPhone != nullptr && ExtensionsLoaded()) {
    for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
      if (provider.apExtServicesPhone[s] != nullptr &&
          static_cast<const void*>(provider.apExtServicesPhone[s]) == hdPhone) {
        return {true, true, s, s};
      }
    }
  }
  return d;
}

// A device ID among the station devices, then the extended-services ones. The value -1 names
// no device (the tables hold it for "none").
Device OfDeviceID(DWORD id, const DWORD* stations, const DWORD* extServices) {
  Device d;
  // Without this, an ID of -1 would match the first unused slot, because TSPI_providerInit fills
  // those slots with DEVICEID_NONE.
  if (id == DEVICEID_NONE) return d;
  // The whole table can be searched, beyond the station count too, since unused slots hold
  // DEVICEID_NONE and that ID is already ruled out. The switch stays 0 for a station; the
  // negotiation exports do not read it.
  for (DWORD i = 0; i < MAX_STATIONS; ++i) {
    if (stations[i] == id) return {true, false, i, 0};
  }
  if (!ExtensionsLoaded()) return d;
  for (DWORD s = 0; s < MAX_SWITCHES; ++s) {
    if (extServices[s] == id) return {true, true, s, s};
  }
  return d;
}

// The switch check of Systems 3 and 5: the device's switch must be one of the nodes.
bool SwitchKnown(const Frame& frame, const Device& d) {
  // With two nodes, switches 0 and 1 pass while 2 and the "no switch" value 0xFFFFFFFF are
  // refused. Systems with a single switch skip the check.
  if (!MultiNode() || d.sw < dadi32Config.dwNumNodes) return true;
  char text[kFormatMaxChars + 1];
  char insert[kFormatMaxChars + 1];
  const DWORD sw = d.sw;
  // An extended-services device has no entry in szStationID; its index there would name an
  // unrelated station, so the message gives the switch index instead.
  if (d.extServices) {
    const std::string index = std::to_string(d.index);
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: ERROR, %s, dwSwitchID not found for Extended Services Line = "
                "%s, dwSwitchID = %08lxH (%ld) \n\n",
                frame.name(), index.c_str(), sw, sw);
    wsprintf_PS(insert, "in %s for Extended Services Line = %s", frame.name(), index.c_str());
  } else {
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: ERROR, %s, dwSwitchID not found for DeviceID = \"%s\", "
                "dwSwitchID = %08lxH (%ld) \n\n",
                frame.name(), dadi32Config.szStationID[d.index], sw, sw);
    wsprintf_PS(insert, "in %s for DeviceID = \"%s\"", frame.name(),
                dadi32Config.szStationID[d.index]);
  }
  DebugTrace(text);
  // The switch number goes along as the event's binary data. As the failure is now traced and
  // logged, the exports return their error without calling Refuse.
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, insert, sizeof sw,
                 &sw);
  return false;
}

// The send-queue check: the switch's queue below its limit, else event 2015.
bool QueueFree(const char* name, DWORD sw) {
  const DWORD fill = GetQueueCurrentStatusPercentage(sw);
  const DWORD limit = dadi32Config.dwAsn1QueueMaxInvokePercentage;
  // The limit itself already counts as full: with a limit of 80, a fill of 79 passes and 80 is
  // refused. A limit of 0 refuses every request.
  if (fill < limit) return true;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "%s, dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = %lu >= %lu",
              name, sw, sw, fill, limit);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_ASN1, 2015, text, 0,
                   nullptr);
  return false;
}

// The trace number of a refused extended-services version.
DWORD VersionRefusal() {
  // The number follows from the version the provider expects, not from the one the application
  // asked for, so the trace shows which extension was configured.
  switch (ExpectedExtServicesVersion()) {
    case 0x20000: return 21;
    case 0x30000: return 31;
    default: return 41;
  }
}

// Logs a warning whose binary data is the library's own error code; the caller returns that same
// code to TAPI.
void ExtensionFailed(const char* text, LONG result) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_WARNING_TYPE, CAT_EXTENSION, 2001, text,
                 sizeof result, &result);
}

void SelectFailed(const char* text, DWORD sw) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_EXTENSION, 1012, text,
                 sizeof sw, &sw);
}

// A device-specific request of an extended-services device: the extension serves it once the
// device has the expected extension version selected; answers the request ID or its error.
template <typename Serve>
LONG ServeByExtension(const Frame& frame, DRV_REQUESTID dwRequestID, DWORD selected,
                      LONG unavailable, const char* failure, Serve serve) {
  // The match must be exact. The version is the one stored by the select export, so a device on
  // which none was selected, or another one, is refused before the library is called.
  if (selected != ExpectedExtServicesVersion()) {
    return frame.Refuse(unavailable, VersionRefusal());
  }
  // Noted before the library is called, so that a completion arriving while the call still runs
  // finds the request already noted.
  NoteTapiRequestPending(dwRequestID);
  const LONG r = serve();
  // A negative value is an error and goes back to TAPI unchanged. Zero or a positive value means
  // accepted, and the request ID is returned in its place, as TAPI expects of an asynchronous
  // request.
  if (r < 0) {
    ExtensionFailed(failure, r);
    return frame.Refuse(r, 2);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

// A station line serves device-specific requests only with the station extension version.
bool StationVersionSelected(const Frame& frame, const LINE_STRUCTURE* line) {
  // A line whose version was set back to 0 is refused as well. The callers answer
  // LINEERR_OPERATIONUNAVAIL.
  if (line->dwExtVersion == kStationLineVersion) return true;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\n\nRevi_3de.TSP: %s FAILED, currently selected dwExtVersion = %08lxH != "
              "%08lxH\n\n",
              frame.name(), line->dwExtVersion, kStationLineVersion);
  DebugTrace(text);
  return false;
}

// The one-octet button identifier of a dial-string character; 0 for a character that is none.
BYTE KeyOf(char c) {
  // The digit 0 becomes 0x0A because the value 0 is taken for "no key": '5' gives 5, '0' gives
  // 0x0A and '#' gives 0x0C.
  if (c >= '1' && c <= '9') return static_cast<BYTE>(c - '0');
  if (c == '0') return 0x0A;
  if (c == '*') return 0x0B;
  if (c == '#') return 0x0C;
  return 0;
}

// Ends a request from inside the export, which afterwards still returns the request ID. Success
// and failure both reach the application through the completion, not through the return value.
void CompleteNow(DWORD dwRequestID, LONG result) {
  NoteTapiRequestPending(dwRequestID);
  CompleteTapiRequest(dwRequestID, result, GetAsyncCompletionProc());
}

// Copies the bytes because the application's block need not be aligned for a DWORD. The caller
// must have checked that the block reaches offset + 4.
DWORD ReadDword(const void* params, DWORD offset) {
  DWORD value;
  std::memcpy(&value, static_cast<const BYTE*>(params) + offset, sizeof value);
  return value;
}

// Presses the keys of a dial string at the station, one buttonPress each, all recorded for the
// request: the last answer completes it.
LONG DialDigits(const Frame& frame, DRV_REQUESTID dwRequestID, DWORD i, DWORD sw,
                HDRVCALL hdCall, const BYTE* params, DWORD dwSize) {
  // Checked once for the whole string, not for each key, so a long string can carry the queue past
  // the limit.
  if (!QueueFree(frame.name(), sw)) return frame.Refuse(LINEERR_REQUESTOVERRUN, 2015);
  // This check lets the loop below read up to 101 characters after the type without leaving the
  // block.
  if (dwSize < kDialDigitsSize) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (ZUDAZADLINE_DIAL_DIGITS) for normal line "
                "FAILED, dwSize = %08lxH (%ld) too small\n\n",
                dwSize, dwSize);
    DebugTrace(text);
    return LINEERR_OPERATIONFAILED;
  }
  // Dialling works on the station, not on a call, so a call handle is refused instead of ignored.
  if (hdCall != nullptr) return frame.Refuse(LINEERR_INVALCALLHANDLE, 41112);
  // A nested hold of the lock that the frame already has. An answer cannot be handled under the
  // lock before its invoke has been entered in the table.
  EngineLock again;
  const char* keys = reinterpret_cast<const char*>(params + 4);
  // pressed counts the characters that are keys, sent those for which an invoke went out. The two
  // together decide below whether an answer will come to complete the request.
  int sent = 0;
  int pressed = 0;
  // Stops at the terminator or after 101 characters, so an unterminated string stays within the
  // block. Characters that are no keys are passed over: "0 12-3#" presses 0x0A, 1, 2, 3 and 0x0C.
  for (DWORD k = 0; k < kDialableStringSize && keys[k] != '\0'; ++k) {
    const BYTE key = KeyOf(keys[k]);
    if (key == 0) continue;
    ++pressed;
    CSTA3V6::AsnOcts button;
    button.Set(&key, 1);
    // An invoke ID of 0 means that nothing was sent. The loop goes on with the next key, so the
    // request can succeed with some of its keys missing.
    const DWORD invokeID = C3_Send_CSTA_Button_press(dadi32Config.szStationID[i], button, sw);
    if (invokeID == 0) continue;
    // All presses carry the same request ID, and the feature code for many presses marks them as
    // parts of one request.
    RecordInvokeIDtable(invokeID, sw, 260, dwRequestID, i, REQUESTED_FEATURE_BUTTONPRESS_MANY, 0);
    ++sent;
  }
  // A text without keys has nothing to wait for; keys of which none left fail at once.
  if (pressed == 0) CompleteNow(dwRequestID, 0);
  else if (sent == 0) CompleteNow(dwRequestID, LINEERR_OPERATIONFAILED);
  // Returned also when the request was just completed with an error, because TAPI has had the
  // outcome through the completion.
  return static_cast<LONG>(dwRequestID);
}

LONG AcdAutoFlag(const Frame& frame, DRV_REQUESTID dwRequestID, DWORD i, HDRVCALL hdCall,
                 const BYTE* params, DWORD dwSize) {
  if (dwSize < kAcdAutoFlagSize) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (DEVSPECIFIC_STRUCT_ACDAUTOFLAG) for normal "
                "line FAILED, dwSize = %08lxH (%ld) too small\n\n",
                dwSize, dwSize);
    DebugTrace(text);
    return LINEERR_OPERATIONFAILED;
  }
  if (hdCall != nullptr) return frame.Refuse(LINEERR_INVALCALLHANDLE, 41111);
  // Either of the two flags is enough to refuse: the ACD flag is not kept for neutral lines,
  // whether or not one is assigned.
  if ((provider.adwStationFlags[i] & (STATIONFLAG_NEUTRAL | STATIONFLAG_NEUTRAL_ASSIGNED)) != 0) {
    DebugTrace(
        "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (DEVSPECIFIC_STRUCT_ACDAUTOFLAG) NOT supported "
        "for neutral line\n\n");
    return LINEERR_OPERATIONUNAVAIL;
  }
  // The store keeps the flag by the station's own store entry.
  GetStartupServices().SetACDautoFlag(static_cast<int>(provider.anStn[i]),
                                      ReadDword(params, 4) != 0);
  // The flag was written to the store without any message to the switch, so no answer will come
  // and the request is completed here.
  CompleteNow(dwRequestID, 0);
  return static_cast<LONG>(dwRequestID);
}

LONG FirstDestination(DRV_REQUESTID dwRequestID, DWORD i, HDRVCALL hdCall, const BYTE* params,
                      DWORD dwSize) {
  // Guarantees the 80 characters after the type that the copy below may read.
  if (dwSize < kFirstDestinationSize) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (DEVSPECIFIC_STRUCT_FIRSTDESTINATION) for "
                "normal line FAILED, dwSize = %08lxH (%ld) too small\n\n",
                dwSize, dwSize);
    DebugTrace(text);
    return LINEERR_OPERATIONFAILED;
  }
  if (!MultiNode()) {
    DebugTrace(
        "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (DEVSPECIFIC_STRUCT_FIRSTDESTINATION) for normal "
        "line FAILED, only supported for Dovad\n\n");
    return LINEERR_OPERATIONUNAVAIL;
  }
  // Both start at values beyond the tables, so they name no line or call until FindCallSlot has
  // found one.
  DWORD iLine = MAX_STATIONS;
  DWORD iCall = MAX_CALLS;
  // A null handle is caught before the lookup. The last test refuses a valid call that belongs to
  // another line, so iCall is sure to index a call of this line afterwards.
  if (hdCall == nullptr || !FindCallSlot(hdCall, &iLine, &iCall) || iLine != i) {
    DebugTrace(
        "\n\nRevi_3de.TSP: TSPI_lineDevSpecific (DEVSPECIFIC_STRUCT_FIRSTDESTINATION) for normal "
        "line FAILED, LINEERR_INVALCALLHANDLE\n\n");
    return LINEERR_INVALCALLHANDLE;
  }
  char* field = provider.apLine[i]->szFirstDestinationCallNumber[iCall];
  const char* number = reinterpret_cast<const char*>(params + 4);
  // Takes at most 79 characters, which leaves room for the terminator: a text of 80 characters
  // without a terminator is cut to its first 79.
  const std::size_t n = strnlen(number, kCallNumberSize - 1);
  std::memcpy(field, number, n);
  field[n] = '\0';
  // The number is only stored with the call and nothing is sent to the switch, so the request is
  // complete already.
  CompleteNow(dwRequestID, 0);
  return static_cast<LONG>(dwRequestID);
}

}  // namespace
}  // namespace revi3de

using namespace revi3de;  // NOLINT: the exports below are TAPI's global names

extern "C" {

LONG TSPI_lineGetExtensionID(DWORD, DWORD, LPLINEEXTENSIONID lpExtensionID) {
  EngineLock lock;
  // A null pointer is tolerated, and the call still succeeds. The device ID and the TSPI version
  // are not looked at.
  if (lpExtensionID != nullptr) *lpExtensionID = kExtensionID;
  return 0;
}

LONG TSPI_phoneGetExtensionID(DWORD, DWORD, LPPHONEEXTENSIONID lpExtensionID) {
  EngineLock lock;
  if (lpExtensionID != nullptr) *lpExtensionID = kExtensionID;
  return 0;
}

LONG TSPI_lineNegotiateExtVersion(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwLowVersion,
                                  DWORD dwHighVersion, LPDWORD lpdwExtVersion) {
  Frame frame("TSPI_lineNegotiateExtVersion");
  const Device d =
      OfDeviceID(dwDeviceID, provider.adwDeviceIDLine, provider.adwDeviceIDExtServicesLine);
  if (!d.found) return frame.Refuse(LINEERR_OPERATIONFAILED, 500);
  DWORD version;
  if (!d.extServices) {
    // Outside phase 3 a station line has no extension. It offers version 0, which fits only a
    // range starting at 0.
    if (!IsPhase3()) {
      *lpdwExtVersion = 0;
      if (dwLowVersion > 0) return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, 10);
      return frame.Done(0);
    }
    version = kStationLineVersion;
    *lpdwExtVersion = version;
    // The version has been written out by now, so the caller learns it even when its range is
    // refused. A range of 0x10000 to 0x20000 contains 0x18000 and passes; 0x10000 to 0x17000 does
    // not.
    if (dwLowVersion > version || dwHighVersion < version) {
      return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, 11);
    }
  } else {
    version = ExpectedExtServicesVersion();
    *lpdwExtVersion = version;
    if (dwLowVersion > version || dwHighVersion < version) {
      return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, VersionRefusal());
    }
  }
  // Takes TSPI versions 2.0 to 2.2, which are coded as 0x20000 to 0x20002.
  if (dwTSPIVersion < 0x20000 || dwTSPIVersion > 0x20002) {
    return frame.Refuse(LINEERR_INCOMPATIBLEAPIVERSION, 2);
  }
  return frame.Done(0);
}

LONG TSPI_phoneNegotiateExtVersion(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwLowVersion,
                                   DWORD dwHighVersion, LPDWORD lpdwExtVersion) {
  Frame frame("TSPI_phoneNegotiateExtVersion");
  const Device d =
      OfDeviceID(dwDeviceID, provider.adwDeviceIDPhone, provider.adwDeviceIDExtServicesPhone);
  if (!d.found) return frame.Refuse(PHONEERR_OPERATIONFAILED, 500);
  // Station phones have no extension in any phase, unlike station lines, so only a range that
  // includes 0 is accepted.
  if (!d.extServices) {
    *lpdwExtVersion = 0;
    if (dwLowVersion > 0) return frame.Refuse(PHONEERR_INCOMPATIBLEEXTVERSION, 10);
    return frame.Done(0);
  }
  const DWORD version = ExpectedExtServicesVersion();
  *lpdwExtVersion = version;
  if (dwLowVersion > version || dwHighVersion < version) {
    return frame.Refuse(PHONEERR_INCOMPATIBLEEXTVERSION, VersionRefusal());
  }
  if (dwTSPIVersion < 0x20000 || dwTSPIVersion > 0x20002) {
    return frame.Refuse(PHONEERR_INCOMPATIBLEAPIVERSION, 2);
  }
  return frame.Done(0);
}

// The version is checked before it is stored, so a refused version leaves the former selection in
// force. The stored value is what the device-specific exports test later.
LONG TSPI_lineSelectExtVersion(HDRVLINE hdLine, DWORD dwExtVersion) {
  Frame frame("TSPI_lineSelectExtVersion");
  const Device d = LineOfHandle(hdLine);
  if (!d.found) return frame.Refuse(LINEERR_INVALLINEHANDLE, 1);
  if (!SwitchKnown(frame, d)) return LINEERR_OPERATIONFAILED;
  if (!d.extServices) {
    if (!IsPhase3()) {
      if (dwExtVersion != 0) return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, 10);
      return frame.Done(0);
    }
    // Version 0 is always allowed, because TAPI uses it to cancel a selection.
    if (dwExtVersion != 0 && dwExtVersion != kStationLineVersion) {
      return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, 11);
    }
    provider.apLine[d.index]->dwExtVersion = dwExtVersion;
    return frame.Done(0);
  }
  if (dwExtVersion != 0 && dwExtVersion != ExpectedExtServicesVersion()) {
    return frame.Refuse(LINEERR_INCOMPATIBLEEXTVERSION, VersionRefusal());
  }
  provider.apExtServicesLine[d.index]->dwExtVersion = dwExtVersion;
  // Outside phase 3 the selection is kept in the record and the library is not told of it.
  if (!IsPhase3()) return frame.Done(0);
  const ExtensionEntryPoints& ext = Extension();
  // The library gets the callbacks through which it reports completions and events. It gets a
  // device-to-switch lookup only with several nodes. A missing entry point gives 0, just like a
  // failed call.
  const int done =
      ext.lineOpenAndSelectExtVersion != nullptr
          ? ext.lineOpenAndSelectExtVersion(
                d.index, dwExtVersion, &fn_pex_Async_Completion_Ext_Services_Line,
                &fn_pex_LineEventProc_DevSpecific, &fn_pex_LineEventProc_DevSpecificFeature,
                &fn_pex_CSTAtoDerur_C3, MultiNode() ? &fn_pex_GetDerurIDForDevice : nullptr)
          : 0;
  if (done == 0) {
    SelectFailed("TSPI_lineSelectExtVersion / fn_pex_lineOpenAndSelectExtVersion FAILED", d.index);
    return frame.Refuse(LINEERR_OPERATIONFAILED, 2);
  }
  return frame.Done(0);
}

// Follows the steps of TSPI_lineSelectExtVersion. A station phone accepts only version 0, and the
// library gets no callback for device-specific features, which exist for lines alone.
LONG TSPI_phoneSelectExtVersion(HDRVPHONE hdPhone, DWORD dwExtVersion) {
  Frame frame("TSPI_phoneSelectExtVersion");
  const Device d = PhoneOfHandle(hdPhone);
  if (!d.found) return frame.Refuse(PHONEERR_INVALPHONEHANDLE, 1);
  if (!SwitchKnown(frame, d)) return PHONEERR_OPERATIONFAILED;
  if (!d.extServices) {
    if (dwExtVersion != 0) return frame.Refuse(PHONEERR_INCOMPATIBLEEXTVERSION, 10);
    return frame.Done(0);
  }
  if (dwExtVersion != 0 && dwExtVersion != ExpectedExtServicesVersion()) {
    return frame.Refuse(PHONEERR_INCOMPATIBLEEXTVERSION, VersionRefusal());
  }
  provider.apExtServicesPhone[d.index]->dwExtVersion = dwExtVersion;
  if (!IsPhase3()) return frame.Done(0);
  const ExtensionEntryPoints& ext = Extension();
  const int done =
      ext.phoneOpenAndSelectExtVersion != nullptr
          ? ext.phoneOpenAndSelectExtVersion(
                d.index, dwExtVersion, &fn_pex_Async_Completion_Ext_Services_Phone,
                &fn_pex_PhoneEventProc_DevSpecific, &fn_pex_CSTAtoDerur_C3,
                MultiNode() ? &fn_pex_GetDerurIDForDevice : nullptr)
          : 0;
  if (done == 0) {
    SelectFailed("TSPI_phoneSelectExtVersion / fn_pex_phoneOpenAndSelectExtVersion FAILED",
                 d.index);
    return frame.Refuse(PHONEERR_OPERATIONFAILED, 32);
  }
  return frame.Done(0);
}

LONG TSPI_lineDevSpecific(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD, HDRVCALL hdCall,
                          LPVOID lpParams, DWORD dwSize) {
  Frame frame("TSPI_lineDevSpecific");
  // The trace number tells the two cases apart: 12 for a size without a block, 13 for neither
  // block nor size.
  if (lpParams == nullptr) return frame.Refuse(LINEERR_OPERATIONFAILED, dwSize != 0 ? 12 : 13);
  if (dwSize == 0) return frame.Refuse(LINEERR_OPERATIONFAILED, 11);
  const Device d = LineOfHandle(hdLine);
  if (!d.found) return frame.Refuse(LINEERR_INVALLINEHANDLE, 1);
  if (!SwitchKnown(frame, d)) return LINEERR_OPERATIONFAILED;
  // The block goes to the extension library without being interpreted; the request types at the
  // top apply to station lines only.
  if (d.extServices) {
    return ServeByExtension(frame, dwRequestID, provider.apExtServicesLine[d.index]->dwExtVersion,
                            LINEERR_OPERATIONUNAVAIL,
                            "TSPI_lineDevSpecific / fn_pex_lineDevSpecific FAILED", [&] {
                              return Extension().lineDevSpecific(d.index, dwRequestID, lpParams,
                                                                 dwSize);
                            });
  }
  if (!StationVersionSelected(frame, provider.apLine[d.index])) return LINEERR_OPERATIONUNAVAIL;
  char text[kFormatMaxChars + 1];
  // The type takes 4 bytes, so a shorter block cannot even be told apart by request.
  if (dwSize < 4) {
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: TSPI_lineDevSpecific for normal line FAILED, dwSize = %08lxH too "
                "small\n\n",
                dwSize);
    DebugTrace(text);
    return LINEERR_OPERATIONFAILED;
  }
  const auto* params = static_cast<const BYTE*>(lpParams);
  const DWORD type = ReadDword(params, 0);
  LONG r;
  switch (type) {
    case kDialDigits:
    case kDialDigitsAlso:
      r = DialDigits(frame, dwRequestID, d.index, d.sw, hdCall, params, dwSize);
      break;
    case kAcdAutoFlag:
      r = AcdAutoFlag(frame, dwRequestID, d.index, hdCall, params, dwSize);
      break;
    case kFirstDestination:
      r = FirstDestination(dwRequestID, d.index, hdCall, params, dwSize);
      break;
    default:
      wsprintf_PS(text,
                  "\n\nRevi_3de.TSP: TSPI_lineDevSpecific for normal line FAILED, dwStructType = "
                  "%lxH not defined\n\n",
                  type);
      DebugTrace(text);
      return LINEERR_OPERATIONFAILED;
  }
  // The helpers return the request ID once they have taken the request over, even if it was
  // completed with an error. Any other value is an error they have traced themselves.
  return r == static_cast<LONG>(dwRequestID) ? frame.Done(r) : r;
}

LONG TSPI_lineDevSpecificFeature(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD dwFeature,
                                 LPVOID lpParams, DWORD dwSize) {
  Frame frame("TSPI_lineDevSpecificFeature");
  // Block and size must be both given or both absent. Having neither is allowed here for the
  // extension's sake; a station line refuses it further down.
  if (lpParams != nullptr && dwSize == 0) return frame.Refuse(LINEERR_OPERATIONFAILED, 11);
  if (lpParams == nullptr && dwSize != 0) return frame.Refuse(LINEERR_OPERATIONFAILED, 12);
  const Device d = LineOfHandle(hdLine);
  if (!d.found) return frame.Refuse(LINEERR_INVALLINEHANDLE, 1);
  if (!SwitchKnown(frame, d)) return LINEERR_OPERATIONFAILED;
  if (d.extServices) {
    return ServeByExtension(
        frame, dwRequestID, provider.apExtServicesLine[d.index]->dwExtVersion,
        LINEERR_OPERATIONUNAVAIL,
        "TSPI_lineDevSpecificFeature / fn_pex_lineDevSpecificFeature FAILED", [&] {
          return Extension().lineDevSpecificFeature(d.index, dwRequestID, dwFeature, lpParams,
                                                    dwSize);
        });
  }
  if (!StationVersionSelected(frame, provider.apLine[d.index])) return LINEERR_OPERATIONUNAVAIL;
  char text[kFormatMaxChars + 1];
  if (dwFeature != 0) {
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: TSPI_lineDevSpecificFeature LINEERR_INVALFEATURE, dwFeature = "
                "%08lxH (%ld) != 0 (PHONEBUTTONFUNCTION_UNKNOWN)\n\n",
                dwFeature, dwFeature);
    DebugTrace(text);
    return LINEERR_INVALFEATURE;
  }
  if (!QueueFree(frame.name(), d.sw)) return frame.Refuse(LINEERR_REQUESTOVERRUN, 2015);
  if (lpParams == nullptr) return frame.Refuse(LINEERR_OPERATIONFAILED, 221);
  // A station line takes exactly one DWORD, the button or lamp ID, so larger blocks are refused
  // too.
  if (dwSize != 4) return frame.Refuse(LINEERR_OPERATIONFAILED, 222);
  const DWORD id = ReadDword(lpParams, 0);
  wsprintf_PS(text, "\n\nRevi_3de.TSP: TSPI_lineDevSpecificFeature: button/lampID = %08lxH (%ld)\n\n",
              id, id);
  DebugTrace(text);
  // The switch takes a one-octet identifier: an ID of 0x0C is sent as 0x0C, the same octet KeyOf
  // gives for '#'.
  const BYTE key = static_cast<BYTE>(id & 0xFF);
  CSTA3V6::AsnOcts button;
  button.Set(&key, 1);
  EngineLock again;
  const DWORD invokeID = C3_Send_CSTA_Button_press(dadi32Config.szStationID[d.index], button, d.sw);
  // A press that could not be sent still ends as an accepted request; the error reaches the
  // application through the completion.
  if (invokeID == 0) {
    CompleteNow(dwRequestID, LINEERR_OPERATIONFAILED);
  } else {
    // A single press, so its one answer completes the request; DialDigits uses the code for many
    // presses instead.
    RecordInvokeIDtable(invokeID, d.sw, 260, dwRequestID, d.index,
                        REQUESTED_FEATURE_BUTTONPRESS_ONE, 0);
  }
  return frame.Done(static_cast<LONG>(dwRequestID));
}

LONG TSPI_phoneDevSpecific(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, LPVOID lpParams,
                           DWORD dwSize) {
  Frame frame("TSPI_phoneDevSpecific");
  if (lpParams == nullptr) return frame.Refuse(PHONEERR_OPERATIONFAILED, dwSize != 0 ? 12 : 13);
  if (dwSize == 0) return frame.Refuse(PHONEERR_OPERATIONFAILED, 11);
  const Device d = PhoneOfHandle(hdPhone);
  if (!d.found) return frame.Refuse(PHONEERR_INVALPHONEHANDLE, 1);
  if (!SwitchKnown(frame, d)) return PHONEERR_OPERATIONFAILED;
  // The range test comes first because it guards the table access after it. Without an open link
  // the request is refused before the kind of phone is considered.
  if (d.sw >= MAX_SWITCHES || SwitchLinks().abSwitchConnected[d.sw] == 0) {
    DebugTrace("Revi_3de: ERROR, TSPI_phoneDevSpecific, Link not open,22\n");
    return PHONEERR_RESOURCEUNAVAIL;
  }
  if (!d.extServices) return frame.Refuse(PHONEERR_OPERATIONUNAVAIL, 501);
  return ServeByExtension(frame, dwRequestID, provider.apExtServicesPhone[d.index]->dwExtVersion,
                          PHONEERR_OPERATIONUNAVAIL,
                          "TSPI_phoneDevSpecific / fn_pex_phoneDevSpecific FAILED", [&] {
                            return Extension().phoneDevSpecific(d.index, dwRequestID, lpParams,
                                                                dwSize);
                          });
}

}  // extern "C"
