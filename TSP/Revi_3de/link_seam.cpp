// The send path and queue measures as the switch links use them, over the link objects of the
// switch table.
#include "TSP/Revi_3de/link_seam.h"

#include <string>

#include "TSP/Revi_3de/checked_format.h"
#include "TSP/Revi_3de/engine_threads.h"
#include "TSP/Revi_3de/switch_connector.h"
#include "TSP/Revi_3de/tsp_event_log.h"
#include "TSP/Revi_3de/tsp_trace.h"
#include "TSP/Revi_3de/zevo_cfg.h"
#include "Asn1/asn1_errors.h"
#include "platform/com.h"
#include "platform/event_log.h"

namespace revi3de {

CRITICAL_SECTION CRITICALSECTIONFORALLTSPIAPI;

LinkEngineOps& EngineOps() {
  static LinkEngineOps ops;
  return ops;
}

namespace {

void SwitchEvent(DWORD id, const char* text, DWORD dwSwitchID) {
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_ASN1, id, text,
                 sizeof dwSwitchID, &dwSwitchID);
}

IAsn1Connection* LinkOf(DWORD dwSwitchID) {
  if (dwSwitchID >= kMaxSwitches) return nullptr;
  return SwitchLinks().aSwitchConnector[dwSwitchID].Link();
}

// The queue interface of a switch's link; level -2 without a link object, -1 without the
// interface.
int WithQueue(DWORD dwSwitchID, const char* wrapper, HRESULT (*call)(IQueueInfo*, INT*)) {
  IAsn1Connection* link = LinkOf(dwSwitchID);
  if (link == nullptr) {
    SwitchEvent(1010, (std::string(wrapper) + ", GetInterfacePtr(), IQueueInfoPtr").c_str(),
                dwSwitchID);
    return -2;
  }
  IQueueInfo* queue = nullptr;
  if (FAILED(link->QueryInterface(IID_IQueueInfo, reinterpret_cast<void**>(&queue))) ||
      queue == nullptr) {
    SwitchEvent(1010, (std::string(wrapper) + ", IQueueInfoPtr pQueue == NULL").c_str(),
                dwSwitchID);
    return -1;
  }
  INT level = 0;
  const HRESULT hr = call(queue, &level);
  queue->Release();
  if (FAILED(hr)) {
    SwitchEvent(1016, wrapper, dwSwitchID);
    return -3;
  }
  return level;
}

std::string HexOf(const BYTE* data, int length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * 3);
  for (int i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0xF];
    text += '|';
  }
  return text;
}

}  // namespace

void TraceSendOutCstaData(const BYTE* data, int length, DWORD dwSwitchID) {
  constexpr int kPiece = 300;
  char head[128];
  std::string line;
  if (length <= kPiece) {
    wsprintf_PS(head, "\nRevi_3de.TSP: SendOutCstaData: SwitchID: %lu,  len: %i,  ASN1Stream: ",
                dwSwitchID, static_cast<DWORD>(length));
    DebugTrace((head + HexOf(data, length) + "\n\n").c_str());
    return;
  }
  wsprintf_PS(head,
              "\n\nRevi_3de.TSP: SendOutCstaData: SwitchID: %lu,  len: %i,  ASN1Stream(1st part): ",
              dwSwitchID, static_cast<DWORD>(length));
  DebugTrace((head + HexOf(data, kPiece) + "\n").c_str());
  for (int at = kPiece; at < length; at += kPiece) {
    const int piece = length - at < kPiece ? length - at : kPiece;
    DebugTrace(("Revi_3de.TSP: SendOutCstaData: ASN1Stream(continued): " + HexOf(data + at, piece) +
                "\n")
                   .c_str());
  }
}

BOOL SendOutCstaData(const BYTE* data, int length, DWORD dwSwitchID, ULONG ulReqId) {
  TraceSendOutCstaData(data, length, dwSwitchID);
  return SendOutCstaDataUntraced(data, length, dwSwitchID, ulReqId);
}

BOOL SendOutCstaDataUntraced(const BYTE* data, int length, DWORD dwSwitchID, ULONG ulReqId) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(init)) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "SendOutCstaData, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED and returned: "
                "%lxH",
                static_cast<DWORD>(init));
    ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_COM, 1011, text, sizeof init,
                   &init);
    return FALSE;
  }
  IAsn1Connection* link = LinkOf(dwSwitchID);
  if (link == nullptr) {
    CoUninitialize();
    SwitchEvent(1010, "SendOutCstaData, ReqSend", dwSwitchID);
    return FALSE;
  }
  const HRESULT hr = link->ReqSend(const_cast<BYTE*>(data), length, ulReqId);
  CoUninitialize();
  if (hr >= 0) return TRUE;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "SendOutCstaData, ReqSend = %lxH", static_cast<DWORD>(hr));
  SwitchEvent(1016, text, dwSwitchID);
  if (hr == ASN1_E_NOT_CONNECTED && SwitchLinks().abSwitchLinkLost[dwSwitchID] == 0) {
    TimeOut(TIMERMSG_HEARTBEAT + dwSwitchID);
  }
  return FALSE;
}

void ResetInvokeIDtableTickCountOnSend(ULONG) {}

int ASN1Connector_GetQueueCurrentStatus(DWORD dwSwitchID) {
  return WithQueue(dwSwitchID, "ASN1Connector_GetQueueCurrentStatus",
                   [](IQueueInfo* q, INT* level) { return q->GetQueueCurrentStatus(level); });
}

int ASN1Connector_GetQueueHighWaterMark(DWORD dwSwitchID) {
  return WithQueue(dwSwitchID, "ASN1Connector_GetQueueHighWaterMark",
                   [](IQueueInfo* q, INT* level) { return q->GetQueueHighWaterMark(level); });
}

void ASN1Connector_ResetQueueHighWaterMark(DWORD dwSwitchID) {
  WithQueue(dwSwitchID, "ASN1Connector_ResetQueueHighWaterMark",
            [](IQueueInfo* q, INT*) { return q->ResetQueueHighWaterMark(); });
}

DWORD GetQueueCurrentStatusPercentage(DWORD dwSwitchID) {
  const int level = ASN1Connector_GetQueueCurrentStatus(dwSwitchID);
  const DWORD divisor = dadi32Config.dwMaxInvokeTimeOut * 1000;
  if (level < 0 || divisor == 0) return 0;
  return static_cast<DWORD>(level) * dadi32Config.dwTransmissionInterval * 100 / divisor;
}

}  // namespace revi3de
