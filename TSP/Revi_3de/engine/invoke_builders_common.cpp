// The identifiers, monitor filters and private data that the invoke builders share, and their
// common send step.
#include <cstring>
#include <memory>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/invoke_send.h"
#include "TSP/Revi_3de/engine/send_path.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/private/dozudez_private_data.h"

namespace revi3de {

using namespace CSTA3V6;

namespace {

// The outlet shared by EncodeTraceAndSend and SendThroughInvokeSender. It starts as
// SendOutCstaData, and a replacement affects both paths at once.
CstaInvokeSender g_sender = &SendOutCstaData;

// The octets of one filter word: its least significant byte first.
template <class Bits>
Bits* NewFilter(DWORD word) {
  // The shifts fix the octet order whatever the byte order of the host: the word 0x00000102 gives
  // 02 01 00 00.
  const BYTE octets[4] = {static_cast<BYTE>(word), static_cast<BYTE>(word >> 8),
                          static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 24)};
  auto* bits = new Bits;
  // The length comes from the filter type, not from the word, so the types can differ in size. It
  // must not exceed 32 bits, as the four octets hold no more.
  bits->Assign(octets, bits->bitLength);
  return bits;
}

// Creates the list on first use and appends on later calls, so several private entries can share
// one extensions object. The caller fills pnPrivateData through the returned reference.
PrivateDataChoiceSeq& NewPrivateEntry(CSTACommonArguments& extensions) {
  if (extensions.privateData == nullptr) extensions.privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq = extensions.privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  return seq;
}

// Starts a new element list, replacing one that octets already held, and returns its single
// element for the caller to give a kind and a value.
DozudezPrivateDataElement& NewElement(DozudezPrivateData& octets) {
  octets.choiceId = DozudezPrivateData::PrivateDataListCid;
  octets.dozudezPrivateDataElementList = std::make_unique<DozudezPrivateDataElementList>();
  return *octets.dozudezPrivateDataElementList->Append();
}

}  // namespace

// Returns the sender that was in place, so a caller can put it back later. Null is accepted and
// turns sending off in both send functions.
CstaInvokeSender SetCstaInvokeSender(CstaInvokeSender sender) {
  CstaInvokeSender previous = g_sender;
  g_sender = sender;
  return previous;
}

// The caller takes over the returned object. Until release, the unique_ptr frees it if a later
// step throws.
DeviceID* C3_new_DeviceID(LPCSTR deviceText) {
  auto device = std::make_unique<DeviceID>();
  device->deviceIdentifier = new DeviceIDChoice;
  device->deviceIdentifier->set_dialingNumber().Assign(deviceText);
  return device.release();
}

// Wraps the device text as the static ID alternative; choiceId and value must be set together,
// since the first tells how to read the second.
LocalDeviceID* C3_new_LocalDeviceID(LPCSTR deviceText) {
  auto local = std::make_unique<LocalDeviceID>();
  local->choiceId = LocalDeviceID::staticIDCid;
  local->value = C3_new_DeviceID(deviceText);
  return local.release();
}

// Call ID and device together give the combined form, one of them alone gives its own form, and
// two nulls give a ConnectionID with no alternative chosen. The test is for null, so an empty
// device text still counts as a device.
ConnectionID* C3_new_ConnectionID(const AsnOcts* callID, LPCSTR deviceText) {
  auto connection = std::make_unique<ConnectionID>();
  if (callID != nullptr && deviceText != nullptr) {
    ConnectionIDSeq& both = connection->set_both();
    both.callID.Assign(callID->data, callID->length);
    both.deviceID = C3_new_LocalDeviceID(deviceText);
  } else if (callID != nullptr) {
    connection->set_callID().Assign(callID->data, callID->length);
  } else if (deviceText != nullptr) {
    connection->choiceId = ConnectionID::deviceIDCid;
    connection->value = C3_new_LocalDeviceID(deviceText);
  }
  return connection.release();
}

// Reads exactly eight words, so w must point to at least eight. The index alone ties a word to its
// event group: w[0] is call control, w[7] the private events.
MonitorFilter* C3_new_MonitorFilter(const DWORD* w) {
  auto filter = std::make_unique<MonitorFilter>();
  filter->callControl = NewFilter<CallControlEvents>(w[0]);
  filter->callAssociated = NewFilter<CallAssociatedEvents>(w[1]);
  filter->mediaAttachment = NewFilter<MediaAttachmentEvents>(w[2]);
  filter->physicalDeviceFeature = NewFilter<PhysicalDeviceFeatureEvents>(w[3]);
  filter->logicalDeviceFeature = NewFilter<LogicalDeviceFeatureEvents>(w[4]);
  filter->maintenance = NewFilter<DeviceMaintenanceEvents>(w[5]);
  filter->voiceUnit = NewFilter<VoiceUnitEvents>(w[6]);
  filter->private_ = NewFilter<VendorSpecEvents>(w[7]);
  return filter.release();
}

void AppendPlainPrivateData(CSTACommonArguments& extensions, const BYTE* octets,
                            std::size_t count) {
  NewPrivateEntry(extensions).pnPrivateData.Assign(octets, static_cast<AsnLen>(count));
}

// Wraps the device in a typed element inside pnPrivateData, where AppendPlainPrivateData puts raw
// octets into the same field.
void AppendDeviceElementPrivateData(CSTACommonArguments& extensions, LPCSTR device) {
  NewElement(NewPrivateEntry(extensions).pnPrivateData)
      .Make<AsnOcts>(DozudezPrivateDataElement::PrivDeviceIDCid)
      .Assign(device);
}

void AppendExtendedRequestPrivateData(CSTACommonArguments& extensions) {
  NewElement(NewPrivateEntry(extensions).pnPrivateData)
      .Make<ExtendedRequest>(DozudezPrivateDataElement::PrivExtendedRequestCid)
      .SetBit(ExtendedRequest::extendedButtonInfoFlag);
}

// Takes octets that are already encoded, and neither traces nor checks them. The result is false
// without a sender, otherwise whatever the sender reports.
bool SendThroughInvokeSender(const BYTE* data, std::size_t length, DWORD dwSwitchID,
                             ULONG ulReqId) {
  return g_sender != nullptr && g_sender(data, length, dwSwitchID, ulReqId);
}

// Encodes first, traces next and sends last, so a message that fails to encode still appears in
// the trace.
void EncodeTraceAndSend(const CSTAMsg& message, DWORD invokeID, DWORD dwSwitchID, LPCSTR builder) {
  BYTE buffer[kInvokeBufferSize];
  // A result of zero is the failure signal tested below; any other value is the number of octets
  // to send.
  const std::size_t length = message.Encode(buffer, sizeof buffer);
  TraceCstaMessage(0, message);
  if (length == 0) {
    // Nothing half-written leaves: the entry the caller records fails by the invoke time-out.
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "Revi_3de: ERROR, %s, invoke ID %lu not sent: its message does not encode "
                "into %lu octets\n",
                builder, invokeID, static_cast<DWORD>(kInvokeBufferSize));
    DebugTrace(text);
    return;
  }
  // With the sender set to null the message has been encoded and traced, but goes no further.
  if (g_sender != nullptr) {
    g_sender(buffer, length, dwSwitchID, static_cast<ULONG>(invokeID));
  }
}

}  // namespace revi3de
