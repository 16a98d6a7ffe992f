#pragma once
// The provider's side of one PBX switch link: the connector that receives the link object's
// events, the per-switch link state of all 64 switches, and the association with the switch
// (AARQ/AARE, the first systemStatus, release and abort in Phase 3; the system login and
// logoff in Phase 2).
#include <atomic>
#include <string>
#include <vector>

#include "Rodo/asn1_mfc_client.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTAMsg;
class AARE_apdu;
class RLRQ_apdu;
class RLRE_apdu;
class ABRT_apdu;
class ROIVapdu;
}  // namespace CSTA3V6

namespace revi3de {

struct LINE_STRUCTURE;

inline constexpr DWORD kMaxSwitches = 64;

class CKv3_ASN1Connector : public CAsn1MfcClient {
 public:
  CKv3_ASN1Connector() = default;
  ~CKv3_ASN1Connector() override = default;

  void OnConnect() override;
  void OnDisconnect(DWORD dwCause) override;
  void OnSend(HRESULT hResult, ULONG ulReqId) override;
  void OnReceive(HRESULT hResult, BYTE* pData, LONG nLen) override;
  void OnError(DWORD dwError) override;
  void OnPhase2Login(BSTR strApsStamp, BSTR strSystemVersion, DATE dtUserCreated,
                     DATE dtUserLastUsed) override;
  void OnRawTxBuffer(BYTE*, LONG) override {}
  void OnRawRxBuffer(BYTE*, LONG) override {}

  CKv3_ASN1Connector* ReturnThis() { return this; }
  IAsn1Connection* Link() const { return m_pAsn1Connection; }

  // The APS stamp the switch reported; empty before the association and after a disconnect.
  // Touched on the dispatch thread only.
  std::string m_sApsStamp;
};

// The link state of every switch, indexed by the switch index 0..63. The flags are read by
// every engine thread and written by the dispatch and timer threads.
struct SwitchLinkState {
  SwitchLinkState() {
    for (auto& ref : adwHeartbeatRef) ref = 0xFFFFFFFF;
  }
  // Ends the provider's threads first, when a process ends without the provider's shutdown.
  ~SwitchLinkState();
  SwitchLinkState(const SwitchLinkState&) = delete;
  SwitchLinkState& operator=(const SwitchLinkState&) = delete;

  CKv3_ASN1Connector aSwitchConnector[kMaxSwitches];
  std::atomic<CKv3_ASN1Connector*> apSwitchConnector[kMaxSwitches] = {};
  // Manual reset, signalled while the link is up. Provider start-up creates them and shutdown
  // closes them (tspi_startup.cpp); the connector and the engine threads only set, reset and
  // wait on them.
  HANDLE ahSwitchConnected[kMaxSwitches] = {};
  std::atomic<DWORD> abSwitchConnected[kMaxSwitches] = {};
  std::atomic<DWORD> abSwitchLinkLost[kMaxSwitches] = {};
  std::atomic<DWORD> abLinkFailureReported[kMaxSwitches] = {};
  std::atomic<DWORD> adwHeartbeatRef[kMaxSwitches];
};

// The one table of the provider, one of the process-wide objects (process_objects.cpp). The
// first call also makes it the send path's view of the links.
SwitchLinkState& SwitchLinks();
// Puts every switch into the down state (flags cleared, events reset, heartbeat -1) without
// touching the link objects.
void ResetSwitchLinkState();
// The check of establish mode 2 that a line export makes before it sends: the switch's link
// must be up and the line in service. Otherwise the export's trace and LINEERR_RESOURCEUNAVAIL;
// 0 when it may send.
LONG CheckLineMaySend(LPCSTR name, DWORD dwSwitchID, const LINE_STRUCTURE* line);

// The switch index of a connector, or -1 when it is not in apSwitchConnector.
int FindSwitchOf(const CKv3_ASN1Connector* connector);

// How the configuration reaches the switches (the link type of config_client.h), from dwPort of
// the running block.
enum class LinkType;
LinkType CurrentLinkType();
bool IsPhase3();
// Switches in use: the node count in Systems 3 and 5, else one.
DWORD ConfiguredSwitchCount();

// The login of the AARQ, as the configuration and the mode give it.
struct AarqLogin {
  std::vector<BYTE> user;      // exactly the octets of authentication-name
  std::vector<BYTE> password;  // the password text without its terminating zero
};
AarqLogin ChooseAarqLogin();

// The System 5 login: registry values of the provider key, defaults "WRAPAZWY"/"5kqMirel".
inline constexpr const char* kRodoUserValue = "RodoCSTAUser";
inline constexpr const char* kRodoPasswordValue = "RodoPassWord";

// Association messages the provider sends; each is encoded, traced and sent.
void C3_Send_CSTA_AARQ_apdu(const BYTE* user, DWORD userLength, const char* password,
                            DWORD dwSwitchID);
void C3_Send_CSTA_RLRE_apdu(DWORD dwSwitchID);
void C3_Send_CSTA_ABRT_apdu(DWORD dwSwitchID);
void C3_Send_CSTA_result_systemStatus(DWORD dwSwitchID, int invokeID);

// Handlers of the association messages and the systemStatus invoke (lock held).
void C3_OnACSE_AARE(DWORD dwSwitchID, const CSTA3V6::AARE_apdu& aare);
void C3_OnACSE_RLRQ(DWORD dwSwitchID, const CSTA3V6::RLRQ_apdu& rlrq);
void C3_OnACSE_RLRE(DWORD dwSwitchID, const CSTA3V6::RLRE_apdu& rlre);
void C3_OnACSE_ABRT(DWORD dwSwitchID, const CSTA3V6::ABRT_apdu& abrt);
void C3_OnROSE_invoke_systemStatus(DWORD dwSwitchID, const CSTA3V6::ROIVapdu& invoke);

// The ROSE reject sent for a message that does not decode: invoke ID NULL, general problem
// badlyStructuredAPDU.
void C3_Send_CSTA_reject(DWORD dwSwitchID);

// The receive path's handling of octets that do not decode: the trace, event 1002 with the
// octets, the partly filled message to the CSTA trace, and the reject.
void C3_OnUndecodableMessage(const CSTA3V6::CSTAMsg& partlyDecoded, const BYTE* pData,
                             DWORD nLen, DWORD dwSwitchID);

// Decodes one received message of a switch and hands it to its handler (lock held); FALSE when
// it does not decode. A message while the link is up restarts the switch's supervision timer.
BOOL GetCsta3Data(DWORD nLen, const BYTE* pData, DWORD dwSwitchID);

// The link-up actions (dwEstablishCSTAMode 2 only): the devices of the switch are told it is
// connected; the monitoring of every open line of the switches that are up is started again.
void Fire_STATE_CONNECTED(DWORD dwSwitchID);
void Reestablish_All_Monitoring();
// The lost switch's devices told and their pending requests failed (supervision, lock taken).
void SwitchDevicesLost(DWORD dwSwitchID);
// The MAINT heartbeat of a switch: still waiting for its answer; started and recorded.
bool HeartbeatPending(DWORD dwSwitchID);
void StartHeartbeat(DWORD dwSwitchID);
// getSwitchingFunctionCapabilities sent and recorded at link-up.
void RequestSwitchingFunctionCaps(DWORD dwSwitchID);

}  // namespace revi3de
