// The fake extension library.
#include "testing/fake_extension/fake_extension.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/extension_interface.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/msg/csta_msg.h"

namespace {

// Guards the variables below. Functions that call back into the provider copy the pointer under
// the lock and call it after release, because a callback that leads to another entry point would
// otherwise block on this non-recursive mutex.
std::mutex g_mutex;
std::string g_calls;
int g_selectResult = 1;
LONG g_devSpecificResult = 0;
PEX_COMPLETION g_lineCompletion = nullptr;
PEX_COMPLETION g_phoneCompletion = nullptr;
PEX_EVENT g_lineEvent = nullptr;
PEX_EVENT g_lineFeatureEvent = nullptr;
PEX_EVENT g_phoneEvent = nullptr;
PEX_SEND g_send = nullptr;
PEX_DEVICE_MAPPING g_mapping = nullptr;
bool g_mappingGiven = false;

// Takes g_mutex itself, so the entry points call it before they take their own lock; calling it
// with the lock held would deadlock.
void Note(const std::string& call) {
  std::lock_guard lock(g_mutex);
  g_calls += call;
  g_calls += '\n';
}

// Upper-case digits without prefix or padding: 0x1A gives "1A" and 0 gives "0".
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(value));
  return text;
}

// Encodes an unsigned value as a BER INTEGER: tag 02, length, then the content with the highest
// octet first. It is built back to front, so the length is inserted only once the content is
// final.
std::vector<unsigned char> Integer(DWORD value) {
  std::vector<unsigned char> content;
  // The body runs at least once so that 0 still gets a content octet: 02 01 00.
  do {
    content.insert(content.begin(), static_cast<unsigned char>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  // BER integers are signed, so a leading octet with its top bit set needs a zero before it. 211
  // is D3, which becomes 00 D3 and is encoded as 02 02 00 D3; 127 stays 02 01 7F.
  if (content.front() & 0x80) content.insert(content.begin(), 0);
  content.insert(content.begin(), static_cast<unsigned char>(content.size()));
  content.insert(content.begin(), 0x02);
  return content;
}

}  // namespace

extern "C" {

// The mapping callback is only noted here, not stored, so FakeExtension_MapDevice depends on line
// selections alone. The send callback shares one slot with the line side, and the later selection
// of either kind replaces it. The callbacks are stored whatever result is returned.
__attribute__((visibility("default"))) int fn_pex_phoneOpenAndSelectExtVersion(
    DWORD dwSwitchID, DWORD dwExtVersion, PEX_COMPLETION completion, PEX_EVENT event,
    PEX_SEND send, PEX_DEVICE_MAPPING mapping) {
  Note("phoneOpenAndSelectExtVersion " + std::to_string(dwSwitchID) + " " + Hex(dwExtVersion) +
       (mapping != nullptr ? " mapping" : ""));
  std::lock_guard lock(g_mutex);
  g_phoneCompletion = completion;
  g_phoneEvent = event;
  g_send = send;
  return g_selectResult;
}

// Records only the size of the data, not its contents. No completion follows by itself: a test
// triggers it with FakeExtension_Complete and the request ID noted here.
__attribute__((visibility("default"))) LONG fn_pex_phoneDevSpecific(DWORD dwSwitchID,
                                                                      DWORD dwRequestID,
                                                                      LPVOID, DWORD dwSize) {
  Note("phoneDevSpecific " + std::to_string(dwSwitchID) + " " + std::to_string(dwRequestID) +
       " " + std::to_string(dwSize));
  std::lock_guard lock(g_mutex);
  return g_devSpecificResult;
}

__attribute__((visibility("default"))) int fn_pex_lineOpenAndSelectExtVersion(
    DWORD dwSwitchID, DWORD dwExtVersion, PEX_COMPLETION completion, PEX_EVENT event,
    PEX_EVENT featureEvent, PEX_SEND send, PEX_DEVICE_MAPPING mapping) {
  Note("lineOpenAndSelectExtVersion " + std::to_string(dwSwitchID) + " " + Hex(dwExtVersion) +
       (mapping != nullptr ? " mapping" : ""));
  std::lock_guard lock(g_mutex);
  g_lineCompletion = completion;
  g_lineEvent = event;
  g_lineFeatureEvent = featureEvent;
  g_send = send;
  g_mapping = mapping;
  // Set even when the mapping is null; FakeExtension_MapDevice gives -2 in both cases, before any
  // line selection and after one without a mapping.
  g_mappingGiven = true;
  return g_selectResult;
}

__attribute__((visibility("default"))) LONG fn_pex_lineDevSpecific(DWORD dwSwitchID,
                                                                     DWORD dwRequestID, LPVOID,
                                                                     DWORD dwSize) {
  Note("lineDevSpecific " + std::to_string(dwSwitchID) + " " + std::to_string(dwRequestID) +
       " " + std::to_string(dwSize));
  std::lock_guard lock(g_mutex);
  return g_devSpecificResult;
}

__attribute__((visibility("default"))) LONG fn_pex_lineDevSpecificFeature(
    DWORD dwSwitchID, DWORD dwRequestID, DWORD dwFeature, LPVOID, DWORD dwSize) {
  Note("lineDevSpecificFeature " + std::to_string(dwSwitchID) + " " +
       std::to_string(dwRequestID) + " " + std::to_string(dwFeature) + " " +
       std::to_string(dwSize));
  std::lock_guard lock(g_mutex);
  return g_devSpecificResult;
}

// The result is always 1; FakeExtension_SetSelectResult does not affect it or the monitor entry
// points. A null message is still noted, with " null" at the end of its line.
__attribute__((visibility("default"))) int fn_pex_CSTAfromDerur(DWORD dwSwitchID,
                                                                 const CSTA3V6::CSTAMsg* message) {
  Note("CSTAfromDerur " + std::to_string(dwSwitchID) + (message != nullptr ? "" : " null"));
  return 1;
}

__attribute__((visibility("default"))) int fn_pex_MonitorStart(
    DWORD dwSwitchID, LPCSTR station, const CSTA3V6::MonitorCrossRefID* crossRef) {
  std::string octets;
  // Each octet becomes two hex digits, so a cross reference of 00 07 is noted as "0007". A null
  // one leaves the line ending in the space after the station.
  if (crossRef != nullptr) {
    for (unsigned k = 0; k < crossRef->length; ++k) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", crossRef->data[k]);
      octets += two;
    }
  }
  Note("MonitorStart " + std::to_string(dwSwitchID) + " " + station + " " + octets);
  return 1;
}

__attribute__((visibility("default"))) int fn_pex_MonitorStop(DWORD dwSwitchID, LPCSTR station) {
  Note("MonitorStop " + std::to_string(dwSwitchID) + " " + station);
  return 1;
}

__attribute__((visibility("default"))) int fn_pex_MonitorClear(DWORD dwSwitchID) {
  Note("MonitorClear " + std::to_string(dwSwitchID));
  return 1;
}

__attribute__((visibility("default"))) int FakeExtension_Calls(char* buffer, int size) {
  std::lock_guard lock(g_mutex);
  // One byte is kept for the terminator: with 10 characters noted and size 4, three are copied and
  // 10 is returned. A null buffer or a size of 0 writes nothing and just measures, and the buffer
  // for the whole text needs one byte more than the result.
  if (buffer != nullptr && size > 0) {
    const std::size_t n = g_calls.size() < static_cast<std::size_t>(size - 1)
                              ? g_calls.size()
                              : static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, g_calls.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(g_calls.size());
}

// Clears the notes and restores the default results, but keeps the callbacks, so a selection made
// earlier can still be used after a reset.
__attribute__((visibility("default"))) void FakeExtension_Reset() {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
  g_selectResult = 1;
  g_devSpecificResult = 0;
}

__attribute__((visibility("default"))) void FakeExtension_SetSelectResult(int result) {
  std::lock_guard lock(g_mutex);
  g_selectResult = result;
}

__attribute__((visibility("default"))) void FakeExtension_SetDevSpecificResult(LONG result) {
  std::lock_guard lock(g_mutex);
  g_devSpecificResult = result;
}

__attribute__((visibility("default"))) int FakeExtension_Send(DWORD dwSwitchID, DWORD invokeID) {
  PEX_SEND send;
  {
    std::lock_guard lock(g_mutex);
    send = g_send;
  }
  if (send == nullptr) return -1;
  // A ROSE invoke of systemStatus (211) with the status "normal" (2).
  std::vector<unsigned char> content = Integer(invokeID);
  // These nine octets follow the encoded invoke ID. An ID of 1 takes 3 octets, making 12 in all,
  // and the largest 32-bit ID takes 7, making 16. The total stays below 128, so the single length
  // octet in the header is enough.
  for (unsigned char c : {0x02, 0x02, 0x00, 0xD3, 0x30, 0x03, 0x0A, 0x01, 0x02}) content.push_back(c);
  std::vector<unsigned char> octets = {0xA1, static_cast<unsigned char>(content.size())};
  octets.insert(octets.end(), content.begin(), content.end());
  CSTA3V6::CSTAMsg message;
  // A failed decode gives the same -1 as a missing callback. The message is a local object, so the
  // pointer handed to the callback is valid only during that call.
  if (!CSTA3V6::CSTAMsg::Decode(message, octets.data(), octets.size())) return -1;
  return send(dwSwitchID, &message);
}

__attribute__((visibility("default"))) int FakeExtension_Complete(bool phone, DWORD dwSwitchID,
                                                                   DWORD dwRequestID,
                                                                   LONG lResult) {
  PEX_COMPLETION completion;
  {
    std::lock_guard lock(g_mutex);
    completion = phone ? g_phoneCompletion : g_lineCompletion;
  }
  // Passes on the callback's own result, so a -1 can also come from the provider.
  return completion != nullptr ? completion(dwSwitchID, dwRequestID, lResult) : -1;
}

__attribute__((visibility("default"))) int FakeExtension_Raise(int kind, DWORD dwSwitchID,
                                                                DWORD_PTR p1, DWORD_PTR p2,
                                                                DWORD_PTR p3) {
  PEX_EVENT event;
  {
    std::lock_guard lock(g_mutex);
    // Every kind other than 0 and 1 selects the phone event, not just 2.
    event = kind == 0 ? g_lineEvent : kind == 1 ? g_lineFeatureEvent : g_phoneEvent;
  }
  return event != nullptr ? event(dwSwitchID, p1, p2, p3) : -1;
}

__attribute__((visibility("default"))) int FakeExtension_MapDevice(LPCSTR device) {
  PEX_DEVICE_MAPPING mapping;
  {
    std::lock_guard lock(g_mutex);
    if (!g_mappingGiven) return -2;
    mapping = g_mapping;
  }
  return mapping != nullptr ? mapping(device) : -2;
}

}  // extern "C"
