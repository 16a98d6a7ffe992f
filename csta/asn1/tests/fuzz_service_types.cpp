// Fuzzes the decoders of the service argument and result types: the first octet picks the type,
// the rest is its BER encoding. What decodes is printed in both modes, copied (the copy must outlive its
// source), encoded, and must decode from that encoding to a value that encodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_cdr_notification.h"
#include "csta/asn1/csta_cdr_records.h"
#include "csta/asn1/csta_cdr_report.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_concatenate_message.h"
#include "csta/asn1/csta_data_collected.h"
#include "csta/asn1/csta_data_collection_resumed.h"
#include "csta/asn1/csta_data_collection_suspended.h"
#include "csta/asn1/csta_data_path_resumed.h"
#include "csta/asn1/csta_data_path_suspended.h"
#include "csta/asn1/csta_delete_message.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_escape_register.h"
#include "csta/asn1/csta_escape_register_cancel.h"
#include "csta/asn1/csta_fast_data.h"
#include "csta/asn1/csta_io_register.h"
#include "csta/asn1/csta_io_register_cancel.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_monitor_stop.h"
#include "csta/asn1/csta_play_message.h"
#include "csta/asn1/csta_private_data_version_selection.h"
#include "csta/asn1/csta_query_voice_attribute.h"
#include "csta/asn1/csta_record_message.h"
#include "csta/asn1/csta_reposition.h"
#include "csta/asn1/csta_resume.h"
#include "csta/asn1/csta_resume_data_collection.h"
#include "csta/asn1/csta_resume_data_path.h"
#include "csta/asn1/csta_review.h"
#include "csta/asn1/csta_security.h"
#include "csta/asn1/csta_send_broadcast_data.h"
#include "csta/asn1/csta_send_data.h"
#include "csta/asn1/csta_send_multicast_data.h"
#include "csta/asn1/csta_send_stored_cdr.h"
#include "csta/asn1/csta_set_voice_attribute.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_start_cdr_transmission.h"
#include "csta/asn1/csta_start_data_collection.h"
#include "csta/asn1/csta_start_data_path.h"
#include "csta/asn1/csta_stop.h"
#include "csta/asn1/csta_stop_cdr_transmission.h"
#include "csta/asn1/csta_stop_data_collection.h"
#include "csta/asn1/csta_stop_data_path.h"
#include "csta/asn1/csta_suspend.h"
#include "csta/asn1/csta_suspend_data_collection.h"
#include "csta/asn1/csta_suspend_data_path.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/csta_synthesize_message.h"
#include "csta/asn1/csta_system_status.h"
#include "csta/runtime/asn.h"

namespace {

using namespace CSTA3V6;

char printBuffer[65536];

void PrintIt(const AsnType& value) {
  for (bool markup : {false, true}) {
    obgstream os(printBuffer, sizeof printBuffer);
    os.markup = markup;
    os.indentStep = 4;
    os.indented = true;
    os << value;
  }
}

template <class T>
std::vector<unsigned char> EncodeOrAbort(const T& value, std::size_t room) {
  std::vector<unsigned char> block(room);
  AsnBuf out;
  out.Init(block.data(), block.size());
  out.ResetForWrite();
  const AsnLen written = value.BEnc(out);
  if (out.WriteError() || written != out.DataLength()) std::abort();
  return {out.DataStart(), out.DataStart() + out.DataLength()};
}

template <class T>
bool DecodeInto(T& value, const unsigned char* data, std::size_t size, AsnLen& counted) {
  AsnBuf in;
  in.InitForRead(data, size);
  DecodeEnv env;
  try {
    value.BDec(in, counted, env);
  } catch (const DecodeError& e) {
    if (e.Code() >= 0) std::abort();
    return false;
  }
  return !in.ReadError();
}

template <class T>
void Exercise(const std::uint8_t* data, std::size_t size) {
  auto value = std::make_unique<T>();
  AsnLen counted = 0;
  const bool ok = DecodeInto(*value, data, size, counted);
  PrintIt(*value);  // a partial value prints too
  if (!ok) return;
  if (counted > size) std::abort();

  auto copy = std::make_unique<T>(*value);
  const std::size_t room = size * 2 + 64;
  const std::vector<unsigned char> first = EncodeOrAbort(*value, room);
  value.reset();
  if (EncodeOrAbort(*copy, room) != first) std::abort();
  PrintIt(*copy);

  T back;
  AsnLen counted2 = 0;
  if (!DecodeInto(back, first.data(), first.size(), counted2)) std::abort();
  if (counted2 != first.size()) std::abort();
  if (EncodeOrAbort(back, room) != first) std::abort();
}

using Exerciser = void (*)(const std::uint8_t*, std::size_t);

constexpr Exerciser kTypes[] = {
    &Exercise<MonitorStartArgument>,
    &Exercise<MonitorStartResult>,
    &Exercise<ChangeMonitorFilterArgument>,
    &Exercise<ChangeMonitorFilterResult>,
    &Exercise<MonitorStopArgument>,
    &Exercise<MonitorStopResult>,
    &Exercise<SystemStatusArg>,
    &Exercise<SystemStatusRes>,
    &Exercise<EscapeArgument>,
    &Exercise<EscapeResult>,
    &Exercise<EscapeRegisterArgument>,
    &Exercise<EscapeRegisterResult>,
    &Exercise<EscapeRegisterCancelArgument>,
    &Exercise<EscapeRegisterCancelResult>,
    &Exercise<PrivateDataVersionSelectionResult>,
    &Exercise<CDRInformationItem>,
    &Exercise<CDRTimePeriod>,
    &Exercise<ChargedDevice>,
    &Exercise<NodeNumber>,
    &Exercise<CDRNotificationArgument>,
    &Exercise<CDRNotificationResult>,
    &Exercise<CDRReportArgument>,
    &Exercise<CDRReportResult>,
    &Exercise<SendStoredCDRArgument>,
    &Exercise<SendStoredCDRResult>,
    &Exercise<StartCDRTransmissionArgument>,
    &Exercise<StartCDRTransmissionResult>,
    &Exercise<StopCDRTransmissionArgument>,
    &Exercise<StopCDRTransmissionResult>,
    &Exercise<StartDataPathArgument>,
    &Exercise<StartDataPathResult>,
    &Exercise<StopDataPathArgument>,
    &Exercise<StopDataPathResult>,
    &Exercise<SuspendDataPathArgument>,
    &Exercise<SuspendDataPathResult>,
    &Exercise<DataPathSuspendedArgument>,
    &Exercise<DataPathSuspendedResult>,
    &Exercise<ResumeDataPathArgument>,
    &Exercise<ResumeDataPathResult>,
    &Exercise<DataPathResumedArgument>,
    &Exercise<DataPathResumedResult>,
    &Exercise<SendDataArgument>,
    &Exercise<SendDataResult>,
    &Exercise<SendMulticastDataArgument>,
    &Exercise<SendMulticastDataResult>,
    &Exercise<SendBroadcastDataArgument>,
    &Exercise<SendBroadcastDataResult>,
    &Exercise<FastDataArgument>,
    &Exercise<FastDataResult>,
    &Exercise<DisplayAttribute>,
    &Exercise<IORegisterArgument>,
    &Exercise<IORegisterResult>,
    &Exercise<IORegisterCancelArgument>,
    &Exercise<IORegisterCancelResult>,
    &Exercise<StartDataCollectionArgument>,
    &Exercise<StartDataCollectionResult>,
    &Exercise<CallObject>,
    &Exercise<DigitsReportingCriteria>,
    &Exercise<StopDataCollectionArgument>,
    &Exercise<StopDataCollectionResult>,
    &Exercise<SuspendDataCollectionArgument>,
    &Exercise<SuspendDataCollectionResult>,
    &Exercise<ResumeDataCollectionArgument>,
    &Exercise<ResumeDataCollectionResult>,
    &Exercise<DataCollectedArgument>,
    &Exercise<DataCollectedResult>,
    &Exercise<DigitsData>,
    &Exercise<TelTonesData>,
    &Exercise<DataCollectionResumedArgument>,
    &Exercise<DataCollectionResumedResult>,
    &Exercise<DataCollectionSuspendedArgument>,
    &Exercise<DataCollectionSuspendedResult>,
    &Exercise<PlayMessageArgument>,
    &Exercise<PlayMessageResult>,
    &Exercise<RepositionArgument>,
    &Exercise<RepositionResult>,
    &Exercise<Period>,
    &Exercise<ResumeArgument>,
    &Exercise<ResumeResult>,
    &Exercise<ReviewArgument>,
    &Exercise<ReviewResult>,
    &Exercise<PeriodToReview>,
    &Exercise<StopArgument>,
    &Exercise<StopResult>,
    &Exercise<SuspendArgument>,
    &Exercise<SuspendResult>,
    &Exercise<RecordMessageArgument>,
    &Exercise<RecordMessageResult>,
    &Exercise<ConcatenateMessageArgument>,
    &Exercise<ConcatenateMessageResult>,
    &Exercise<DeleteMessageArgument>,
    &Exercise<DeleteMessageResult>,
    &Exercise<QueryVoiceAttributeArgument>,
    &Exercise<QueryVoiceAttributeResult>,
    &Exercise<SetVoiveAttributeArgument>,
    &Exercise<SetVoiveAttributeResult>,
    &Exercise<AttributeToSet>,
    &Exercise<SynthesizeMessageArgument>,
    &Exercise<SynthesizeMessageResult>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::size_t kCount = sizeof kTypes / sizeof kTypes[0];
  kTypes[data[0] % kCount](data + 1, size - 1);
  return 0;
}
