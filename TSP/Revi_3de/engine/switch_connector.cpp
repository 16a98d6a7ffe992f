/*
 * Runs the association between the provider and each switch, from link up to link loss, and
 * answers the switch's system status requests. The link object calls the connector's events, and
 * each finds its switch number by looking its own address up in the shared table of SwitchLinks.
 * OnConnect sends the login, and OnReceive takes the engine lock and hands the bytes to
 * GetCsta3Data, which decodes them, handles association and system status messages itself and
 * passes the rest to the engine's dispatcher. A switch counts as connected only after its first
 * system status request or after OnPhase2Login, not when the link opens. Releases, aborts and
 * disconnects end in the supervision time-out of that switch.
 */
#include "TSP/Revi_3de/engine/switch_connector.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_threads.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/link_seam.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "TSP/Revi_3de/store/config_client.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "csta/asn1/acse_1.h"
#include "csta/asn1/csta_system_status.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/oleauto.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace revi3de {
namespace {

// Operation value that GetCsta3Data picks out of the incoming invokes and that the result repeats.
constexpr int kOperationSystemStatus = 211;
// Room for one association or status message. When encoding gives length 0, nothing is sent.
constexpr std::size_t kAssociationBufferSize = 256;
constexpr const char* kProviderKey = "Software\\Zudazad\\Revi_3de";
constexpr const char* kDefaultUser = "GWIYWO";
constexpr const char* kDefaultPassword = "58585";
constexpr const char* kRodoDefaultUser = "WRAPAZWY";
constexpr const char* kRodoDefaultPassword = "5kqMirel";
// Six octets, both zeros included, since a braced list adds no terminator of its own. A user name
// "AB" becomes 41 42 00 54 41 50 49 00, which is why login names travel with a length and not as C
// strings.
constexpr const char kTapiSuffix[] = {'\0', 'T', 'A', 'P', 'I', '\0'};

// Overwrites a buffer that held a secret; the writes are not optimised away.
void SecureZeroBuffer(void* data, std::size_t size) {
  volatile BYTE* p = static_cast<volatile BYTE*>(data);
  while (size-- > 0) *p++ = 0;
}

template <class... Args>
void TraceF(const char* format, Args... args) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, args...);
  DebugTrace(text);
}

// An event with the switch number as its data.
void SwitchEvent(WORD type, WORD category, DWORD id, const char* text, DWORD dwSwitchID) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, id, text, sizeof dwSwitchID,
                 &dwSwitchID);
}

template <class... Args>
void SwitchEventF(WORD type, WORD category, DWORD id, DWORD dwSwitchID, const char* format,
                  Args... args) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, args...);
  SwitchEvent(type, category, id, text, dwSwitchID);
}

// Reported when an event comes from a connector that is in no slot of the switch table. The event
// handlers then return without touching the state of any switch.
void NotInTable(const char* where) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, 1006, where, 0,
                 nullptr);
}

// A text field of the block up to its terminating zero, never past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A text value of the provider key, or the default when it is missing, empty or longer than 63
// characters (it is read into a bounded buffer and never cut).
std::string ProviderSetting(const char* name, const char* fallback) {
  HKEY key = nullptr;
  std::string value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char buffer[64] = {};
    DWORD type = 0;
    // One byte less than the buffer, so the last byte stays zero and ends the text. Larger data
    // makes the query fail, which leaves value empty and selects the fallback.
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      value.assign(buffer, strnlen(buffer, sizeof buffer - 1));
    }
    // Wiped for every setting, because the password is read through this same buffer.
    SecureZeroBuffer(buffer, sizeof buffer);
    RegCloseKey(key);
  }
  return value.empty() ? std::string(fallback) : value;
}

std::vector<BYTE> Octets(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

std::size_t EncodeInto(const CSTA3V6::CSTAMsg& msg, BYTE (&buffer)[kAssociationBufferSize]) {
  return msg.Encode(buffer, sizeof buffer);
}

// Encodes, traces and sends one message the provider itself makes.
void SendOwnMessage(const CSTA3V6::CSTAMsg& msg, DWORD dwSwitchID, ULONG ulReqId) {
  BYTE buffer[kAssociationBufferSize];
  const std::size_t length = EncodeInto(msg, buffer);
  // A message that cannot be encoded is neither shown in the CSTA trace as sent nor handed to the
  // link.
  if (length == 0) {
    TraceF("\n\nRevi_3de.TSP: ERROR, encoding FAILED, dwSwitchID: %lu, ulReqId: %lxH\n\n",
           dwSwitchID, static_cast<DWORD>(ulReqId));
    return;
  }
  TraceCstaMessage(0, msg);
  SendOutCstaData(buffer, length, dwSwitchID, ulReqId);
}

// Names for the trace in OnSend, which handles the invoke IDs 1 to 0x7FFF before it asks for a
// name.
const char* RequestIdName(ULONG id) {
  switch (id) {
    case ASN1_REQID_PHASE2LOGOFF_SHUTDOWN:
      return "ASN1_REQID_PHASE2LOGOFF_SHUTDOWN";
    case ASN1_REQID_PHASE2LOGOFF_TIMEOUT:
      return "ASN1_REQID_PHASE2LOGOFF_TIMEOUT";
    case ASN1_REQID_PHASE2SYSLOGIN_ONCONNECT:
      return "ASN1_REQID_PHASE2SYSLOGIN_ONCONNECT";
    case ASN1_REQID_EXTENSION_CSTA2:
      return "ASN1_REQID_EXTENSION_CSTA2";
    case ASN1_REQID_EXTENSION_CSTA3:
      return "ASN1_REQID_EXTENSION_CSTA3";
    case ASN1_REQID_REJECT_CSTA2:
      return "ASN1_REQID_REJECT_CSTA2";
    case ASN1_REQID_REJECT_CSTA3:
      return "ASN1_REQID_REJECT_CSTA3";
    case ASN1_REQID_AARQ:
      return "ASN1_REQID_AARQ";
    case ASN1_REQID_RLRE:
      return "ASN1_REQID_RLRE";
    case ASN1_REQID_ABRT:
      return "ASN1_REQID_ABRT";
    case ASN1_REQID_SYSTEMSTATUS_RESULT:
      return "ASN1_REQID_SYSTEMSTATUS_RESULT";
    default:
      return "unknown RequestID";
  }
}

// The link is up: flag, event, the events of the devices.
void MarkSwitchUp(DWORD dwSwitchID, const char* phase) {
  SwitchLinkState& links = SwitchLinks();
  // The flag is set before the event is signalled, so a thread woken by the event already finds
  // the switch connected.
  links.abSwitchConnected[dwSwitchID] = 1;
  SetEvent(links.ahSwitchConnected[dwSwitchID]);
  SwitchEvent(EVENTLOG_INFORMATION_TYPE, CAT_CSTA, 4002, phase, dwSwitchID);
}

}  // namespace

// ---- link state ----

namespace {

// How the send path reaches the links of the switch table.
class SwitchTableAccess : public SwitchLinkAccess {
 public:
  // A number outside the table is treated like a switch without a link object, so the array is
  // never read past its end.
  IAsn1Connection* LinkOf(DWORD dwSwitchID) override {
    return dwSwitchID < kMaxSwitches ? SwitchLinks().aSwitchConnector[dwSwitchID].Link()
                                     : nullptr;
  }
  bool IsSwitchLinkLost(DWORD dwSwitchID) override {
    return dwSwitchID < kMaxSwitches && SwitchLinks().abSwitchLinkLost[dwSwitchID] != 0;
  }
  // Each switch has its own timer message, TIMERMSG_HEARTBEAT plus its number: switch 3 uses
  // TIMERMSG_HEARTBEAT + 3. The IDs directly above the base must therefore stay free for the whole
  // switch table.
  void SupervisionTimeOut(DWORD dwSwitchID) override { TimeOut(TIMERMSG_HEARTBEAT + dwSwitchID); }
};

}  // namespace

// Defined with the provider's other process-wide objects, in their order.
extern SwitchLinkState g_switchLinks;

SwitchLinkState& SwitchLinks() {
  // Never destroyed: a process that ends without the provider's shutdown stops the dispatch
  // thread in the table's destructor, and that thread may still send through this view until
  // it ends. A static object would be built after the table and so go before it.
  static SwitchTableAccess* const access = new SwitchTableAccess;
  // The static initialiser installs the access once, on the first call, before any caller receives
  // the state. Later calls do not install it again.
  static const bool registered = (SetSwitchLinkAccess(access), true);
  (void)registered;
  return g_switchLinks;
}

// Gives 0 when the export may send. Only the mode that ties the lines to the device state is
// checked, and there both the switch and the line must be up. In the other modes line is not read
// at all.
LONG CheckLineMaySend(LPCSTR name, DWORD dwSwitchID, const LINE_STRUCTURE* line) {
  if (dadi32Config.dwEstablishCSTAMode != ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) return 0;
  if (SwitchLinks().abSwitchConnected[dwSwitchID] != 0 && line->bInService != 0) return 0;
  DebugTrace((std::string("Revi_3de: ERROR, ") + name +
              ", ESTABLISHCSTAMODE_LINE_LINEDEVSTATE, LINEERR_RESOURCEUNAVAIL due to CSTA Link not "
              "established or device not in service\n")
                 .c_str());
  return LINEERR_RESOURCEUNAVAIL;
}

// Puts every slot of the table back to not connected, not only the configured switches. The events
// are reset as well, so that a later wait does not pass on a signal from an earlier connection.
void ResetSwitchLinkState() {
  SwitchLinkState& links = SwitchLinks();
  for (DWORD i = 0; i < kMaxSwitches; ++i) {
    links.abSwitchConnected[i] = 0;
    links.abSwitchLinkLost[i] = 0;
    links.abLinkFailureReported[i] = 0;
    links.adwHeartbeatRef[i] = 0xFFFFFFFF;
    ResetEvent(links.ahSwitchConnected[i]);
  }
}

// Compares addresses only, slot by slot, and gives -1 for a connector that is not entered. The
// event handlers need a non-negative result before they index the state arrays.
int FindSwitchOf(const CKv3_ASN1Connector* connector) {
  SwitchLinkState& links = SwitchLinks();
  for (DWORD i = 0; i < kMaxSwitches; ++i) {
    if (links.apSwitchConnector[i].load() == connector) return static_cast<int>(i);
  }
  return -1;
}

// The port number alone selects the link: 0 is ISDN, 1 to 8 are serial ports, and 9 or more means
// TCP.
LinkType CurrentLinkType() {
  const DWORD port = dadi32Config.dwPort;
  if (port == 0) return LinkType::kIsdnS0;
  if (port >= 1 && port <= 8) return LinkType::kV24;
  return LinkType::kTcp;
}

// Systems 1 and 4 log in through the link object's phase 2 call and have their received data
// ignored in OnReceive. All other values use the CSTA 3 messages built here.
bool IsPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }

// Only systems 3 and 5 have several nodes. Their number is capped at kMaxSwitches so that loops
// over it stay inside the state arrays, and a configured 0 gives 0. Every other system has one
// switch.
DWORD ConfiguredSwitchCount() {
  if (dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5) {
    return dadi32Config.dwNumNodes < kMaxSwitches ? dadi32Config.dwNumNodes : kMaxSwitches;
  }
  return 1;
}

// ---- the login ----

AarqLogin ChooseAarqLogin() {
  AarqLogin login;
  // System 5 takes both values from the provider's registry key, with defaults of its own, and its
  // user name gets no suffix.
  if (dadi32Config.dwSystem == 5) {
    login.user = Octets(ProviderSetting(kRodoUserValue, kRodoDefaultUser));
    std::string password = ProviderSetting(kRodoPasswordValue, kRodoDefaultPassword);
    login.password = Octets(password);
    SecureZeroBuffer(password.data(), password.size());
    return login;
  }
  std::string user = FieldText(dadi32Config.szCSTAUser);
  if (user.empty()) user = kDefaultUser;
  std::string password = FieldText(dadi32Config.szAMHOSTpassword);
  if (password.empty()) password = kDefaultPassword;
  login.password = Octets(password);
  // The local text is wiped once its octets are in login. The caller must wipe login.password
  // after use, as OnConnect does.
  SecureZeroBuffer(password.data(), password.size());
  login.user = Octets(user);
  // In one-line mode the user name goes out as configured, without the suffix.
  const bool oneLine = IsOneLineMode() != FALSE;
  if (!oneLine) {
    // The whole configured name, however long the field allows it, then the suffix.
    login.user.insert(login.user.end(), std::begin(kTapiSuffix), std::end(kTapiSuffix));
  }
  return login;
}

// The user name comes with its length because it may contain zero octets from the suffix. The
// password must end with a zero, and only the octets before the first zero are sent.
void C3_Send_CSTA_AARQ_apdu(const BYTE* user, DWORD userLength, const char* password,
                            DWORD dwSwitchID) {
  const std::vector<BYTE> name(user, user + userLength);
  std::vector<BYTE> secret(password, password + std::strlen(password));
  const CSTA3V6::CSTAMsg msg = CSTA3V6::Aarq(name, secret);
  BYTE buffer[kAssociationBufferSize];
  const std::size_t length = EncodeInto(msg, buffer);
  // The CSTA trace (and a trace library it may hand the message to) sees the password's
  // octets masked; the send path masks them in its hex trace.
  const std::vector<BYTE> stars(secret.size(), '*');
  // Wiped before the length check, so that the early return is covered too.
  SecureZeroBuffer(secret.data(), secret.size());
  if (length == 0) {
    TraceF("\n\nRevi_3de.TSP: ERROR, AARQ encoding FAILED, dwSwitchID: %lu\n\n", dwSwitchID);
    return;
  }
  // The trace gets a second AARQ built with the stars. The message that is really sent must not be
  // passed here.
  TraceCstaMessage(0, CSTA3V6::Aarq(name, stars));
  SendOutCstaData(buffer, length, dwSwitchID, ASN1_REQID_AARQ);
  // The encoded message contains the password's octets, so the buffer is wiped after the
  // hand-over.
  SecureZeroBuffer(buffer, sizeof buffer);
}

void C3_Send_CSTA_RLRE_apdu(DWORD dwSwitchID) {
  SendOwnMessage(CSTA3V6::Rlre(0), dwSwitchID, ASN1_REQID_RLRE);
}

void C3_Send_CSTA_ABRT_apdu(DWORD dwSwitchID) {
  SendOwnMessage(CSTA3V6::Abrt(0, 1), dwSwitchID, ASN1_REQID_ABRT);
}

// The result repeats the invoke ID of the request, which is how the switch matches the answer to
// its question. It carries no data beyond the operation value.
void C3_Send_CSTA_result_systemStatus(DWORD dwSwitchID, int invokeID) {
  CSTA3V6::CSTAMsg msg;
  CSTA3V6::RORSapdu& result = msg.set_rOSE().set_rors_apdu();
  result.invokeID = invokeID;
  result.rORSapduSeq = new CSTA3V6::RORSapduSeq;
  result.rORSapduSeq->operation_value = kOperationSystemStatus;
  auto* status = new CSTA3V6::SystemStatusRes;
  status->set_noData();
  result.rORSapduSeq->result = status;
  SendOwnMessage(msg, dwSwitchID, ASN1_REQID_SYSTEMSTATUS_RESULT);
}

// ---- association handlers ----

void C3_OnACSE_AARE(DWORD dwSwitchID, const CSTA3V6::AARE_apdu& aare) {
  // An accepted login is only traced here. The switch is marked connected later, by its first
  // system status request. The two rejections write an error event, and any other value is just
  // traced.
  const int result = static_cast<int>(aare.result);
  if (result == 0) {
    TraceF("\n\nRevi_3de.TSP: ACSE_AARE accepted, dwSwitchID: %lu\n\n", dwSwitchID);
  } else if (result == 1) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_CSTA, 1032, "aCSE->aare->result = rejected_permanent",
                dwSwitchID);
  } else if (result == 2) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_CSTA, 1032, "aCSE->aare->result = rejected_transient",
                dwSwitchID);
  } else {
    TraceF("\n\nRevi_3de.TSP: ACSE_AARE NOT accepted, dwSwitchID: %lu\n\n", dwSwitchID);
  }
  // The stamp and version are optional and deeply nested, so each level is checked and a missing
  // one ends the handler quietly. This part also runs after a rejection.
  const CSTA3V6::Authentication_value* value = aare.responding_authentication_value;
  if (value == nullptr) return;
  const CSTA3V6::PrivatExtPassword* ext = value->get_external();
  if (ext == nullptr || ext->encoding == nullptr) return;
  const CSTA3V6::External_authentication* auth = ext->encoding->get_single_ASN1_type();
  if (auth == nullptr || auth->responding_authentication == nullptr) return;
  const CSTA3V6::Responding_authentication& r = *auth->responding_authentication;
  auto text = [](const CSTA3V6::AsnOcts& o) {
    // The octets are counted and need not end with a zero, so the length is used. Missing data
    // gives an empty text.
    return o.data ? std::string(reinterpret_cast<const char*>(o.data), o.length) : std::string();
  };
  const std::string stamp = text(r.aps_stamp);
  const std::string version = text(r.system_version);
  SwitchEvent(EVENTLOG_INFORMATION_TYPE, CAT_VERSION, 4003, stamp.c_str(), dwSwitchID);
  TraceF("\n\nRevi_3de.TSP: dwSwitchID: %lu,  aps_stamp: %hs, system_version: %hs\n\n",
         dwSwitchID, stamp.c_str(), version.c_str());
  // Kept in the connector until OnDisconnect clears it.
  SwitchLinks().aSwitchConnector[dwSwitchID].m_sApsStamp = stamp;
}

void C3_OnACSE_RLRQ(DWORD dwSwitchID, const CSTA3V6::RLRQ_apdu& rlrq) {
  if (rlrq.reason != nullptr) {
    TraceF("\n\nRevi_3de.TSP: ACSE_RLRQ, reason: %lxH\n\n", static_cast<DWORD>(*rlrq.reason));
  }
  // The answer is handed over before the supervision time-out runs for the switch.
  C3_Send_CSTA_RLRE_apdu(dwSwitchID);
  TimeOut(TIMERMSG_HEARTBEAT + dwSwitchID);
}

void C3_OnACSE_RLRE(DWORD dwSwitchID, const CSTA3V6::RLRE_apdu& rlre) {
  if (rlre.reason != nullptr) {
    TraceF("\n\nRevi_3de.TSP: ACSE_RLRE, reason: %lxH\n\n", static_cast<DWORD>(*rlre.reason));
  }
  TimeOut(TIMERMSG_HEARTBEAT + dwSwitchID);
}

// An abort expects no answer, so only the supervision time-out follows.
void C3_OnACSE_ABRT(DWORD dwSwitchID, const CSTA3V6::ABRT_apdu& abrt) {
  if (abrt.abort_diagnostic != nullptr) {
    TraceF("\n\nRevi_3de.TSP: ACSE_ABRT, abort_diagnostic: %lxH\n\n",
           static_cast<DWORD>(*abrt.abort_diagnostic));
  }
  TimeOut(TIMERMSG_HEARTBEAT + dwSwitchID);
}

// Every request is answered, but the steps after the return below run only for the first one since
// the switch was last down.
void C3_OnROSE_invoke_systemStatus(DWORD dwSwitchID, const CSTA3V6::ROIVapdu& invoke) {
  C3_Send_CSTA_result_systemStatus(dwSwitchID, static_cast<int>(invoke.invokeID));
  SwitchLinkState& links = SwitchLinks();
  if (links.abSwitchConnected[dwSwitchID] != 0) return;
  // Comes before the lines are reported and monitoring is set up again, because CheckLineMaySend
  // refuses requests in that mode while the connected flag is 0.
  MarkSwitchUp(dwSwitchID, "3");
  if (EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    Fire_STATE_CONNECTED(dwSwitchID);
    Reestablish_All_Monitoring();
  }
  // Asked for on each new connection, in every establish mode.
  RequestSwitchingFunctionCaps(dwSwitchID);
}

void C3_Send_CSTA_reject(DWORD dwSwitchID) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::RORJapdu& reject = message.set_rOSE().set_rorj_apdu();
  reject.invokeID = new CSTA3V6::RORJapduChoice;
  // The received bytes could not be decoded, so there is no invoke ID to quote and the null choice
  // is sent instead.
  reject.invokeID->set_null();
  reject.problem = new CSTA3V6::RORJapduChoice1;
  reject.problem->set_generalProblem() = 2;  // badlyStructuredAPDU
  BYTE buffer[256];
  const std::size_t length = message.Encode(buffer, sizeof buffer);
  TraceCstaMessage(0, message);
  if (length == 0) return;
  SendOutCstaData(buffer, length, dwSwitchID, ASN1_REQID_REJECT_CSTA3);
}

// The partly filled message serves only the trace. The error event carries the raw bytes, and the
// reject is built without using either.
void C3_OnUndecodableMessage(const CSTA3V6::CSTAMsg& partlyDecoded, const BYTE* pData, DWORD nLen,
                             DWORD dwSwitchID) {
  DebugTrace("\n\nRevi_3de.TSP:  CSTA3.LIB: ASN1Stream decode FAILED\n\n");
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1002, "3", nLen, pData);
  TraceCstaMessage(1, partlyDecoded);
  C3_Send_CSTA_reject(dwSwitchID);
}

// Expects the engine lock, which OnReceive holds. FALSE means only that the bytes could not be
// decoded. A message that nobody handles still gives TRUE.
BOOL GetCsta3Data(DWORD nLen, const BYTE* pData, DWORD dwSwitchID) {
  SwitchLinkState& links = SwitchLinks();
  // Traced before decoding, so that bytes which fail to decode also appear in the trace.
  TraceAsn1Stream(true, dwSwitchID, pData, nLen);
  // Any message from a connected switch restarts its supervision, even one that fails to decode.
  // An interval of 30 and a time-out of 10 seconds give 40 x 1000 = 40000 ms. An interval of 0
  // switches this off.
  if (dadi32Config.dwCheckInterval != 0 && links.abSwitchConnected[dwSwitchID] != 0) {
    SetThreadTimer(TIMERMSG_HEARTBEAT + dwSwitchID,
                   (dadi32Config.dwCheckInterval + dadi32Config.dwCheckTimeOut) * 1000);
  }
  CSTA3V6::CSTAMsg msg;
  if (!CSTA3V6::CSTAMsg::Decode(msg, pData, nLen)) {
    // Traced, logged and answered with a reject.
    C3_OnUndecodableMessage(msg, pData, nLen, dwSwitchID);
    return FALSE;
  }
  TraceCstaMessage(1, msg);
  // Association messages end here and never reach the dispatcher, not even a kind without a
  // handler.
  if (const CSTA3V6::ACSE_apdu* acse = msg.get_aCSE()) {
    if (const auto* aare = acse->get_aare()) {
      C3_OnACSE_AARE(dwSwitchID, *aare);
    } else if (const auto* rlrq = acse->get_rlrq()) {
      C3_OnACSE_RLRQ(dwSwitchID, *rlrq);
    } else if (const auto* rlre = acse->get_rlre()) {
      C3_OnACSE_RLRE(dwSwitchID, *rlre);
    } else if (const auto* abrt = acse->get_abrt()) {
      C3_OnACSE_ABRT(dwSwitchID, *abrt);
    }
    return TRUE;
  }
  if (const CSTA3V6::ROSEapdus* rose = msg.get_rOSE()) {
    const CSTA3V6::ROIVapdu* invoke = rose->get_roiv_apdu();
    if (invoke != nullptr &&
        static_cast<int>(invoke->operation_value) == kOperationSystemStatus) {
      C3_OnROSE_invoke_systemStatus(dwSwitchID, *invoke);
      return TRUE;
    }
  }
  // Everything else goes to the engine. While no dispatcher is installed the message is dropped
  // after its trace.
  if (EngineOps().dispatchMessage) EngineOps().dispatchMessage(dwSwitchID, msg);
  return TRUE;
}

// ---- the connector's events ----

void CKv3_ASN1Connector::OnConnect() {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnConnect");
  const DWORD sw = static_cast<DWORD>(found);
  TraceF("\n\nRevi_3de.TSP: ASN1Connector::OnConnect, dwSwitchID: %lu\n\n", sw);
  // Cleared before the login is sent, because the send path runs the supervision time-out for an
  // unconnected link only while the switch is not marked lost.
  SwitchLinks().abSwitchLinkLost[sw] = 0;
  if (IsPhase3()) {
    // On a serial link an abort goes ahead of the login, so that an association the switch may
    // still hold ends before a new one is requested.
    if (CurrentLinkType() == LinkType::kV24) C3_Send_CSTA_ABRT_apdu(sw);
    AarqLogin login = ChooseAarqLogin();
    // The send function finds the password's end with strlen, so the zero is needed, for an empty
    // password as well.
    login.password.push_back(0);
    C3_Send_CSTA_AARQ_apdu(login.user.data(), static_cast<DWORD>(login.user.size()),
                           reinterpret_cast<const char*>(login.password.data()), sw);
    SecureZeroBuffer(login.password.data(), login.password.size());
    return;
  }
  if (m_pAsn1Connection == nullptr) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1010, "OnConnect, ReqPhase2SysLogin", sw);
    return;
  }
  BYTE password[sizeof dadi32Config.szPassWord];
  std::memcpy(password, dadi32Config.szPassWord, sizeof password);
  // The configured length is limited to the size of the field, so the login call never reads past
  // the copy.
  const LONG length = dadi32Config.byPassWordLength < sizeof password
                          ? dadi32Config.byPassWordLength
                          : static_cast<LONG>(sizeof password);
  const HRESULT hr =
      m_pAsn1Connection->ReqPhase2SysLogin(password, length, ASN1_REQID_PHASE2SYSLOGIN_ONCONNECT);
  SecureZeroBuffer(password, sizeof password);
  // Success here means only that the request was taken. The login itself is confirmed by
  // OnPhase2Login, which marks the switch connected.
  if (FAILED(hr)) {
    SwitchEvent(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1016, "CKv3_ASN1Connector::OnConnect, ReqPhase2SysLogin",
                sw);
  }
}

void CKv3_ASN1Connector::OnDisconnect(DWORD dwCause) {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnDisconnect");
  const DWORD sw = static_cast<DWORD>(found);
  SwitchLinkState& links = SwitchLinks();
  TraceF("\nRevi_3de.TSP: ASN1Connector::OnDisconnect FAILED, dwSwitchID: %lu, dwCause: %lxH\n\n",
         sw, dwCause);
  // Read before TimeOut runs, since the time-out may change the link state. For a switch already
  // marked lost there is no further event and no second time-out.
  const bool lost = links.abSwitchLinkLost[sw] != 0;
  // A failure already reported writes no second event, but the time-out below still runs.
  if (!lost && links.abLinkFailureReported[sw] == 0) {
    SwitchEventF(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1009, sw, "dwCause: %lxH", dwCause);
  }
  if (!lost) TimeOut(TIMERMSG_HEARTBEAT + sw);
  m_sApsStamp.clear();
}

void CKv3_ASN1Connector::OnSend(HRESULT hResult, ULONG ulReqId) {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnSend");
  const DWORD sw = static_cast<DWORD>(found);
  const DWORD hr = static_cast<DWORD>(hResult);
  const DWORD id = static_cast<DWORD>(ulReqId);
  if (hResult != 0) {
    TraceF(
        "\n\nRevi_3de.TSP: ASN1Connector::OnSend FAILED, dwSwitchID: %lu,  hResult: %lxH,  "
        "ulReqId: %lxH\n\n",
        sw, hr, id);
    SwitchEventF(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1014, sw, "hResult: %lxH, ulReqId: %lxH", hr, id);
    return;
  }
  // This range holds the invoke IDs of requests. Their tick count in the invoke table is reset now
  // that the link reports the send, not when the message entered the queue. ID 0x12 is traced as
  // 12H and as invokeID 18.
  if (ulReqId >= 1 && ulReqId <= 0x7FFF) {
    TraceF(
        "\n\nRevi_3de.TSP: ASN1Connector::OnSend ASN1_REQID_CSTA_INVOKE, dwSwitchID: %lu,  "
        "hResult: %lxH,  ulReqId: %lxH,  invokeID: %lu\n\n",
        sw, hr, id, id);
    ResetInvokeIDtableTickCountOnSend(ulReqId, sw);
    return;
  }
  TraceF("\n\nRevi_3de.TSP: ASN1Connector::OnSend %hs, dwSwitchID: %lu,  ulReqId: %lxH\n\n",
         RequestIdName(ulReqId), sw, id);
}

void CKv3_ASN1Connector::OnReceive(HRESULT hResult, BYTE* pData, LONG nLen) {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnReceive");
  const DWORD sw = static_cast<DWORD>(found);
  if (hResult != 0) {
    TraceF("\n\nRevi_3de.TSP: ASN1Connector::OnReceive FAILED, dwSwitchID: %lu, hResult: %lxH\n\n",
           sw, static_cast<DWORD>(hResult));
    SwitchEventF(EVENTLOG_ERROR_TYPE, CAT_ASN1, 1013, sw, "hResult: %lxH",
                 static_cast<DWORD>(hResult));
    return;
  }
  // Held until the handler returns, through decoding, all message handlers and the catch block.
  EngineLock lock;
  // Phase 2 systems and empty deliveries are dropped without a trace.
  if (!IsPhase3() || pData == nullptr || nLen <= 0) return;
  try {
    GetCsta3Data(static_cast<DWORD>(nLen), pData, sw);
  } catch (...) {
    TraceF(
        "\n\nRevi_3de.TSP: ASN1Connector::OnReceive, exception was catched while processing "
        "ASN1Stream, SwitchID: %lu, len: %i\n\n",
        sw, static_cast<DWORD>(nLen));
    char text[16];
    wsprintf_PS(text, "%lu", sw);
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1034, text,
                   static_cast<DWORD>(nLen), pData);
  }
}

// Only reports the error. The link state does not change here; OnDisconnect handles the loss of a
// link.
void CKv3_ASN1Connector::OnError(DWORD dwError) {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnError");
  const DWORD sw = static_cast<DWORD>(found);
  TraceF("\n\nRevi_3de.TSP: ASN1Connector::OnError FAILED, dwSwitchID: %lu, dwError: %lxH\n\n", sw,
         dwError);
  SwitchEventF(EVENTLOG_WARNING_TYPE, CAT_ASN1, 2009, sw, "dwError: %lxH", dwError);
}

void CKv3_ASN1Connector::OnPhase2Login(BSTR strApsStamp, BSTR strSystemVersion, DATE, DATE) {
  const int found = FindSwitchOf(this);
  if (found < 0) return NotInTable("in ::OnPhase2Login");
  const DWORD sw = static_cast<DWORD>(found);
  // The link server hands plain zero-terminated texts here, not counted strings.
  auto text = [](const OLECHAR* w) {
    return w ? platform::WideToAnsi(std::u16string_view(w)) : std::string();
  };
  const std::string stamp = text(strApsStamp);
  const std::string version = text(strSystemVersion);
  TraceF(
      "\n\nRevi_3de.TSP: ASN1Connector::OnPhase2Login, dwSwitchID: %lu,  aps_stamp: %hs, "
      "system_version: %hs\n\n",
      sw, stamp.c_str(), version.c_str());
  SwitchEvent(EVENTLOG_INFORMATION_TYPE, CAT_VERSION, 4003, stamp.c_str(), sw);
  // For phase 2 systems this takes the place of the first system status request: the switch is
  // marked connected first, then the lines and monitors follow. The switching function
  // capabilities are not requested on this path.
  MarkSwitchUp(sw, "2");
  if (EstablishMode() == ESTABLISHCSTAMODE_LINE_LINEDEVSTATE) {
    Fire_STATE_CONNECTED(sw);
    Reestablish_All_Monitoring();
  }
  m_sApsStamp = stamp;
}

}  // namespace revi3de
