/*
 * Sends encoded CSTA messages over a switch's link object and measures how full that link's send
 * queue is. A send is traced with its secrets masked, then the link is looked up through the
 * registered access object, the invoke is tied to the switch, and the data is handed over. A
 * not-connected result starts the handling of a lost link. The queue calls share one wrapper,
 * whose level is turned into a percentage of the invoke time-out and compared with the configured
 * maximum. SetSwitchLinkAccess must run first, because without it no link is found.
 */
#include "TSP/Revi_3de/engine/send_path.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "Asn1/asn1_errors.h"
#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "platform/event_log.h"

namespace revi3de {

namespace {

std::atomic<SwitchLinkAccess*> g_links{nullptr};

constexpr DWORD EVENT_NO_LINK_OBJECT = 1010;
constexpr DWORD EVENT_COINITIALIZE_FAILED = 1011;
constexpr DWORD EVENT_LINK_CALL_FAILED = 1016;
constexpr DWORD EVENT_QUEUE_FULL = 2015;

// Gives null when no access object is registered, when the index is outside 0 to 63, or when the
// access object has no link for the switch. Callers have to check for it.
IAsn1Connection* LinkOf(DWORD dwSwitchID) {
  SwitchLinkAccess* links = g_links.load();
  if (links == nullptr || dwSwitchID >= MAX_SWITCHES) return nullptr;
  return links->LinkOf(dwSwitchID);
}

void Report(WORD type, WORD category, DWORD eventId, LPCSTR text, DWORD dataSize, LPCVOID data) {
  ReportTspEvent(nullptr, kTspEventSource, type, category, eventId, text, dataSize, data);
}

// The switch index goes along as the event's raw data, since the text need not contain it.
void ReportWithSwitch(DWORD eventId, LPCSTR text, DWORD dwSwitchID) {
  Report(EVENTLOG_ERROR_TYPE, CAT_ASN1, eventId, text, sizeof dwSwitchID, &dwSwitchID);
}

// Reports a failed CoInitializeEx of `where`; true when it failed.
bool CoInitializeFailed(LPCSTR format) {
  // S_FALSE (COM already initialised on this thread) counts as success and also needs balancing,
  // so after a false return the caller owes exactly one CoUninitialize. After a failure, such as
  // RPC_E_CHANGED_MODE on an apartment-threaded thread, it must not call it.
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) return false;
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, static_cast<DWORD>(hr));
  DebugTrace(text);
  Report(EVENTLOG_ERROR_TYPE, CAT_COM, EVENT_COINITIALIZE_FAILED, text, sizeof hr, &hr);
  return true;
}

// A reader of BER elements over one range, for the masking of the AARQ.
struct Element {
  // The positions are offsets into the whole buffer, not into the enclosing element, and
  // contentEnd is one past the last content octet.
  std::size_t tagStart;
  std::size_t contentStart;
  std::size_t contentEnd;
  BYTE firstTagByte;
  bool constructed() const { return (firstTagByte & 0x20) != 0; }
};

// Reads the element at pos inside [pos, end); false when it does not fit.
bool ReadElement(const std::vector<BYTE>& b, std::size_t pos, std::size_t end, Element* e) {
  if (pos >= end) return false;
  e->tagStart = pos;
  e->firstTagByte = b[pos++];
  if ((e->firstTagByte & 0x1F) == 0x1F) {  // tag number in further octets
    while (pos < end && (b[pos] & 0x80) != 0) ++pos;
    if (pos >= end) return false;
    ++pos;
  }
  if (pos >= end) return false;
  std::size_t length = b[pos++];
  // Long form: the low seven bits count the length octets that follow, high octet first. For
  // example 82 01 2C has count 2 and gives 0x012C, a length of 300. Below 0x80 the octet is the
  // length itself.
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    if (count == 0 || count > 4 || count > end - pos) return false;  // no indefinite form
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | b[pos++];
  }
  // Comparing with the remaining space, instead of adding to pos first, keeps a huge length from
  // wrapping round.
  if (length > end - pos) return false;
  e->contentStart = pos;
  e->contentEnd = pos + length;
  return true;
}

// Overwrites with asterisks without changing the size, so the element lengths and all offsets
// already read stay valid.
void MaskRange(std::vector<BYTE>& b, std::size_t from, std::size_t to) {
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(from),
            b.begin() + static_cast<std::ptrdiff_t>(to), BYTE{0x2A});
}

constexpr BYTE kOid = 0x06;
constexpr BYTE kOctetString = 0x04;

// Masks the primitive contents inside [from, to), keeping object identifiers and, where
// `keepFirstOctetString` holds, the first OCTET STRING (the login name of the sender's
// authentication). A range that does not read as elements is masked whole.
void MaskInside(std::vector<BYTE>& b, std::size_t from, std::size_t to,
                const std::vector<BYTE>& path) {
  // The path holds the first tag octets of the constructed elements entered so far, outermost
  // first, counted from inside the calling authentication element, for which MaskSecretsForTrace
  // passes an empty path.
  std::size_t pos = from;
  // Kept per call, that is per enclosing element: of two OCTET STRINGs directly inside the sender
  // authentication, the first stays readable and the second is masked.
  bool firstOctetString = true;
  // The sender authentication is external [2] > encoding [0] > sender-authentication [0].
  const bool inSender = path.size() == 3 && path[0] == 0xA2 && path[1] == 0xA0 && path[2] == 0xA0;
  while (pos < to) {
    Element e;
    if (!ReadElement(b, pos, to, &e)) {
      MaskRange(b, pos, to);
      return;
    }
    if (e.constructed()) {
      // Each child gets its own copy of the path, so a tag pushed for one element does not count
      // for its siblings.
      std::vector<BYTE> inner = path;
      inner.push_back(e.firstTagByte);
      MaskInside(b, e.contentStart, e.contentEnd, inner);
    } else if (e.firstTagByte == kOid) {
      // the direct reference: no secret
    } else if (inSender && e.firstTagByte == kOctetString && firstOctetString) {
      firstOctetString = false;
    } else {
      MaskRange(b, e.contentStart, e.contentEnd);
    }
    pos = e.contentEnd;
  }
}

constexpr BYTE kAarqTag = 0x60;                   // [APPLICATION 0] constructed
constexpr BYTE kCallingAuthenticationTag = 0xAC;  // [12] constructed

void TraceLine(LPCSTR text) { DebugTrace(text); }

}  // namespace

// Only the pointer is kept, so the object must outlive its registration; storing null makes later
// lookups find no link.
void SetSwitchLinkAccess(SwitchLinkAccess* access) { g_links.store(access); }

// Writes three characters per octet, the last bar included: the octets 0A FF become "0A|FF|".
std::string BytesToHexString(const BYTE* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length * 3);
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
    text += '|';
  }
  return text;
}

// Works on a copy, so the octets that are sent or decoded keep their values. Only a message
// starting with the AARQ tag is changed, and when it reads properly only inside its calling
// authentication elements.
std::vector<BYTE> MaskSecretsForTrace(const BYTE* data, std::size_t length) {
  std::vector<BYTE> copy(data, data + length);
  if (length == 0 || copy[0] != kAarqTag) return copy;
  Element aarq;
  if (!ReadElement(copy, 0, copy.size(), &aarq)) {
    // Mask everything after the tag and the first length octet.
    MaskRange(copy, std::min<std::size_t>(2, copy.size()), copy.size());
    return copy;
  }
  std::size_t pos = aarq.contentStart;
  while (pos < aarq.contentEnd) {
    Element e;
    if (!ReadElement(copy, pos, aarq.contentEnd, &e)) {
      // Once an element cannot be read, the start of the next one is unknown, so the whole rest is
      // masked rather than shown.
      MaskRange(copy, pos, aarq.contentEnd);
      break;
    }
    if (e.firstTagByte == kCallingAuthenticationTag) {
      MaskInside(copy, e.contentStart, e.contentEnd, {});
    }
    pos = e.contentEnd;
  }
  return copy;
}

// Both checks come before the masking and the hex conversion, which would be wasted work when no
// trace is written here.
void TraceAsn1Stream(bool received, DWORD dwSwitchID, const BYTE* data, std::size_t length) {
  if (ZuvovoWritesTraces()) return;
  if (!TraceSwitch()) return;
  const std::vector<BYTE> shown = MaskSecretsForTrace(data, length);
  char text[kFormatMaxChars + 1];
  const DWORD len = static_cast<DWORD>(length);
  if (length <= kHexTracePieceBytes) {
    const std::string hex = BytesToHexString(shown.data(), shown.size());
    wsprintf_PS(text,
                received
                    ? "\nRevi_3de.TSP: GetCsta3Data: SwitchID: %lu,  len: %i,  ASN1Stream: %s\n\n"
                    : "\nRevi_3de.TSP: SendOutCstaData: SwitchID: %lu,  len: %i,  ASN1Stream: "
                      "%s\n\n",
                dwSwitchID, len, hex.c_str());
    TraceLine(text);
    return;
  }
  // A long message is split because each trace line goes through one fixed-size text buffer.
  // Masking has already run over the whole message, so a secret that crosses a piece boundary is
  // masked in both pieces. A message of two and a half pieces gives one "1st part" line and two
  // continued lines, the last one half as long.
  std::string hex = BytesToHexString(shown.data(), kHexTracePieceBytes);
  wsprintf_PS(text,
              received ? "\n\nRevi_3de.TSP: GetCsta3Data: SwitchID: %lu,  len: %i,  "
                         "ASN1Stream(1st part): %s\n"
                       : "\n\nRevi_3de.TSP: SendOutCstaData: SwitchID: %lu,  len: %i,  "
                         "ASN1Stream(1st part): %s\n",
              dwSwitchID, len, hex.c_str());
  TraceLine(text);
  for (std::size_t at = kHexTracePieceBytes; at < length; at += kHexTracePieceBytes) {
    const std::size_t piece = std::min(kHexTracePieceBytes, length - at);
    hex = BytesToHexString(shown.data() + at, piece);
    wsprintf_PS(text,
                received ? "Revi_3de.TSP: GetCsta3Data: ASN1Stream(continued): %s\n"
                         : "Revi_3de.TSP: SendOutCstaData: ASN1Stream(continued): %s\n",
                hex.c_str());
    TraceLine(text);
  }
}

// True means only that the link object accepted the data; the switch's answer arrives separately.
// The trace is written before the link is looked up, so a message that could not be sent also
// appears there.
bool SendOutCstaData(const BYTE* data, std::size_t length, DWORD dwSwitchID, ULONG ulReqId) {
  TraceAsn1Stream(false, dwSwitchID, data, length);
  if (CoInitializeFailed(
          "SendOutCstaData, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED and returned: "
          "%lxH")) {
    return false;
  }
  IAsn1Connection* link = LinkOf(dwSwitchID);
  if (link == nullptr) {
    CoUninitialize();
    ReportWithSwitch(EVENT_NO_LINK_OBJECT, "SendOutCstaData, ReqSend", dwSwitchID);
    return false;
  }
  // The answer to an invoke is matched to the switch it was sent to.
  if (IsInvokeReqId(ulReqId)) NoteInvokeSwitch(ulReqId, dwSwitchID);
  // The switch has been noted before this call, so the invoke entry already names it by the time
  // an answer can arrive.
  const HRESULT hr = link->ReqSend(const_cast<BYTE*>(data), static_cast<LONG>(length), ulReqId);
  CoUninitialize();
  if (hr >= 0) return true;

  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, "SendOutCstaData, ReqSend = %lxH", static_cast<DWORD>(hr));
  ReportWithSwitch(EVENT_LINK_CALL_FAILED, text, dwSwitchID);
  char trace[kFormatMaxChars + 1];
  wsprintf_PS(trace, "\nRevi_3de.TSP: SendOutCstaData, SwitchID: %lu, ReqSend = %lxH\n", dwSwitchID,
              static_cast<DWORD>(hr));
  TraceLine(trace);
  // Other failures are only reported; this one means that the connection is gone. The check for a
  // link already marked lost keeps further failed sends from starting the loss handling again.
  if (hr == ASN1_E_NOT_CONNECTED) {
    SwitchLinkAccess* links = g_links.load();
    if (links != nullptr && !links->IsSwitchLinkLost(dwSwitchID)) {
      links->SupervisionTimeOut(dwSwitchID);
    }
  }
  return false;
}

namespace {

enum class QueueCall { kCurrent, kHighWaterMark, kReset };

// Returns the queue level, or a negative code: -2 without a link object, -1 when the link offers
// no IQueueInfo, -3 when the queue call fails. A successful reset returns 0, because level is left
// untouched. COM is not initialised here.
int QueueWrapper(LPCSTR name, LPCSTR operation, DWORD dwSwitchID, QueueCall call) {
  char text[kFormatMaxChars + 1];
  IAsn1Connection* link = LinkOf(dwSwitchID);
  if (link == nullptr) {
    wsprintf_PS(text, "%s, GetInterfacePtr(), IQueueInfoPtr", name);
    ReportWithSwitch(EVENT_NO_LINK_OBJECT, text, dwSwitchID);
    char trace[kFormatMaxChars + 1];
    wsprintf_PS(trace, "\nRevi_3de.TSP: %s, SwitchID: %lu, no link object\n", name, dwSwitchID);
    TraceLine(trace);
    return -2;
  }
  IQueueInfo* queue = nullptr;
  const HRESULT qi = link->QueryInterface(IID_IQueueInfo, reinterpret_cast<void**>(&queue));
  if (FAILED(qi) || queue == nullptr) {
    wsprintf_PS(text, "%s, IQueueInfoPtr pQueue == NULL", name);
    ReportWithSwitch(EVENT_NO_LINK_OBJECT, text, dwSwitchID);
    return -1;
  }
  INT level = 0;
  HRESULT hr = S_OK;
  switch (call) {
    case QueueCall::kCurrent:
      hr = queue->GetQueueCurrentStatus(&level);
      break;
    case QueueCall::kHighWaterMark:
      hr = queue->GetQueueHighWaterMark(&level);
      break;
    case QueueCall::kReset:
      hr = queue->ResetQueueHighWaterMark();
      break;
  }
  // Gives back the reference taken by QueryInterface before hr is examined, so the failure path
  // releases it too.
  queue->Release();
  if (FAILED(hr)) {
    const std::string what = std::string(name) + ", " + operation;
    wsprintf_PS(text, "%s = %lxH", what.c_str(), static_cast<DWORD>(hr));
    ReportWithSwitch(EVENT_LINK_CALL_FAILED, text, dwSwitchID);
    return -3;
  }
  return level;
}

}  // namespace

int ASN1Connector_GetQueueCurrentStatus(DWORD dwSwitchID) {
  return QueueWrapper("ASN1Connector_GetQueueCurrentStatus", "GetQueueCurrentStatus", dwSwitchID,
                      QueueCall::kCurrent);
}

int ASN1Connector_GetQueueHighWaterMark(DWORD dwSwitchID) {
  return QueueWrapper("ASN1Connector_GetQueueHighWaterMark", "GetQueueHighWaterMark", dwSwitchID,
                      QueueCall::kHighWaterMark);
}

void ASN1Connector_ResetQueueHighWaterMark(DWORD dwSwitchID) {
  QueueWrapper("ASN1Connector_ResetQueueHighWaterMark", "ResetQueueHighWaterMark", dwSwitchID,
               QueueCall::kReset);
}

// Compares the time needed to send the waiting messages with the invoke time-out; the factor 1000
// brings the time-out to the unit of the interval. With level 30, interval 100 and time-out 10,
// 300000 / 10000 gives 30 percent. The result can exceed 100.
DWORD QueuePercentage(int level, DWORD dwTransmissionInterval, DWORD dwMaxInvokeTimeOut) {
  // A zero time-out gives no measure rather than a division by zero; 64-bit arithmetic keeps a
  // long queue from wrapping round to a small percentage.
  if (level <= 0 || dwMaxInvokeTimeOut == 0) return 0;
  const std::uint64_t waiting = static_cast<std::uint64_t>(level) * dwTransmissionInterval * 100u;
  const std::uint64_t percent = waiting / (static_cast<std::uint64_t>(dwMaxInvokeTimeOut) * 1000u);
  // Caps the value, since a plain cast would keep only the low 32 bits and could turn an overlong
  // queue into a small percentage.
  return percent > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(percent);
}

DWORD GetQueueCurrentStatusPercentage(DWORD dwSwitchID) {
  if (CoInitializeFailed(
          "GetQueueCurrentStatusPercentage, CoInitializeEx(NULL, COINIT_MULTITHREADED) FAILED "
          "and returned: %lxH")) {
    return 0;
  }
  // A negative error code becomes 0 percent in QueuePercentage, so a queue that cannot be read
  // counts as empty; the trace below still shows the code.
  const int level = ASN1Connector_GetQueueCurrentStatus(dwSwitchID);
  const DWORD percent =
      QueuePercentage(level, dadi32Config.dwTransmissionInterval, dadi32Config.dwMaxInvokeTimeOut);
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text,
              "\nRevi_3de.TSP: GetQueueCurrentStatusPercentage, SwitchID: %lu, "
              "QueueCurrentStatusLevel: %i, QueueCurrentStatusPercentage: %lu\n",
              dwSwitchID, static_cast<DWORD>(level), percent);
  TraceLine(text);
  CoUninitialize();
  return percent;
}

// Returns 0 when the request may be sent, otherwise the caller's own refusal value. Reaching the
// maximum already refuses: with a maximum of 80, 79 passes and 80 does not. A maximum of 0 refuses
// every request.
LONG CheckSendQueue(LPCSTR name, DWORD dwSwitchID, LONG refusal) {
  const DWORD percentage = GetQueueCurrentStatusPercentage(dwSwitchID);
  const DWORD maximum = dadi32Config.dwAsn1QueueMaxInvokePercentage;
  if (percentage < maximum) return 0;
  // The body serves as format string for both the trace and the event, so name must not contain a
  // percent sign. The switch index is passed twice because it is printed in hex and in decimal.
  const std::string body = std::string(name) +
                           ", dwSwitchID = %08lxH (%ld), QueueCurrentStatusPercentage = %lu >= "
                           "%lu";
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, ("\n\nRevi_3de.TSP: " + body + " \n\n").c_str(), dwSwitchID, dwSwitchID,
              percentage, maximum);
  DebugTrace(text);
  wsprintf_PS(text, body.c_str(), dwSwitchID, dwSwitchID, percentage, maximum);
  Report(EVENTLOG_WARNING_TYPE, CAT_ASN1, EVENT_QUEUE_FULL, text, 0, nullptr);
  return refusal;
}

}  // namespace revi3de
