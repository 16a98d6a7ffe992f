// Feeds arbitrary octets to the decoder of every generated type. The first two octets pick
// the row of the type table (big-endian, modulo its size), the rest is the type's encoding; the
// checks of value_checks.h apply to whatever decodes.
//
// Every generated type has a row. A new type gets a new row at the end of the table, so that
// the rows of the seeds stay where they are.
#include <cstddef>
#include <cstdint>

#include "csta/asn1/acse_1.h"
#include "csta/asn1/csta_agent_busy_event.h"
#include "csta/asn1/csta_agent_logged_off_event.h"
#include "csta/asn1/csta_agent_logged_on_event.h"
#include "csta/asn1/csta_agent_not_ready_event.h"
#include "csta/asn1/csta_agent_ready_event.h"
#include "csta/asn1/csta_agent_working_after_call_event.h"
#include "csta/asn1/csta_application_context_information.h"
#include "csta/asn1/csta_application_context_information_csta3.h"
#include "csta/asn1/csta_auto_answer_event.h"
#include "csta/asn1/csta_auto_work_mode_event.h"
#include "csta/asn1/csta_back_in_service_event.h"
#include "csta/asn1/csta_bridged_event.h"
#include "csta/asn1/csta_button_information_event.h"
#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_button_press_event.h"
#include "csta/asn1/csta_call_associated_services.h"
#include "csta/asn1/csta_call_back_event.h"
#include "csta/asn1/csta_call_back_message_event.h"
#include "csta/asn1/csta_call_back_message_non_call_related.h"
#include "csta/asn1/csta_call_back_non_call_related.h"
#include "csta/asn1/csta_call_cleared_event.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_call_information_event.h"
#include "csta/asn1/csta_caller_id_status_event.h"
#include "csta/asn1/csta_cancel_call_back.h"
#include "csta/asn1/csta_cancel_call_back_message.h"
#include "csta/asn1/csta_capability_bits_call_associated.h"
#include "csta/asn1/csta_capability_bits_call_control.h"
#include "csta/asn1/csta_capability_bits_call_events.h"
#include "csta/asn1/csta_capability_bits_cdr_escape.h"
#include "csta/asn1/csta_capability_bits_io.h"
#include "csta/asn1/csta_capability_bits_logical.h"
#include "csta/asn1/csta_capability_bits_physical_events.h"
#include "csta/asn1/csta_capability_bits_routeing_physical.h"
#include "csta/asn1/csta_capability_bits_status.h"
#include "csta/asn1/csta_capability_bits_voice_unit.h"
#include "csta/asn1/csta_capability_components.h"
#include "csta/asn1/csta_capability_lists.h"
#include "csta/asn1/csta_cdr_notification.h"
#include "csta/asn1/csta_cdr_records.h"
#include "csta/asn1/csta_cdr_report.h"
#include "csta/asn1/csta_change_monitor_filter.h"
#include "csta/asn1/csta_change_sys_stat_filter.h"
#include "csta/asn1/csta_charging_event.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_concatenate_message.h"
#include "csta/asn1/csta_conferenced_event.h"
#include "csta/asn1/csta_connection_cleared_event.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_data_collected.h"
#include "csta/asn1/csta_data_collection_resumed.h"
#include "csta/asn1/csta_data_collection_suspended.h"
#include "csta/asn1/csta_data_path_resumed.h"
#include "csta/asn1/csta_data_path_suspended.h"
#include "csta/asn1/csta_delete_message.h"
#include "csta/asn1/csta_delivered_event.h"
#include "csta/asn1/csta_device_caps_changed_event.h"
#include "csta/asn1/csta_device_feature_types.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/asn1/csta_digits_dialed_event.h"
#include "csta/asn1/csta_digits_generated_event.h"
#include "csta/asn1/csta_display_updated_event.h"
#include "csta/asn1/csta_diverted_event.h"
#include "csta/asn1/csta_do_not_disturb_event.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_escape.h"
#include "csta/asn1/csta_escape_register.h"
#include "csta/asn1/csta_escape_register_abort.h"
#include "csta/asn1/csta_escape_register_cancel.h"
#include "csta/asn1/csta_established_event.h"
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_event_report_definitions.h"
#include "csta/asn1/csta_failed_event.h"
#include "csta/asn1/csta_fast_data.h"
#include "csta/asn1/csta_forwarding_event.h"
#include "csta/asn1/csta_get_agent_state.h"
#include "csta/asn1/csta_get_auditory_apparatus_information.h"
#include "csta/asn1/csta_get_auto_answer.h"
#include "csta/asn1/csta_get_auto_work_mode.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_caller_id_status.h"
#include "csta/asn1/csta_get_display.h"
#include "csta/asn1/csta_get_do_not_disturb.h"
#include "csta/asn1/csta_get_forwarding.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_lamp_information.h"
#include "csta/asn1/csta_get_lamp_mode.h"
#include "csta/asn1/csta_get_last_number_dialed.h"
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_message_waiting_indicator.h"
#include "csta/asn1/csta_get_microphone_gain.h"
#include "csta/asn1/csta_get_microphone_mute.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_ringer_status.h"
#include "csta/asn1/csta_get_routeing_mode.h"
#include "csta/asn1/csta_get_speaker_mute.h"
#include "csta/asn1/csta_get_speaker_volume.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_get_switching_function_devices.h"
#include "csta/asn1/csta_held_event.h"
#include "csta/asn1/csta_hookswitch_event.h"
#include "csta/asn1/csta_io_register.h"
#include "csta/asn1/csta_io_register_abort.h"
#include "csta/asn1/csta_io_register_cancel.h"
#include "csta/asn1/csta_lamp_mode_event.h"
#include "csta/asn1/csta_media_attached_event.h"
#include "csta/asn1/csta_media_detached_event.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_message_waiting_event.h"
#include "csta/asn1/csta_microphone_gain_event.h"
#include "csta/asn1/csta_microphone_mute_event.h"
#include "csta/asn1/csta_monitor_start.h"
#include "csta/asn1/csta_monitor_stop.h"
#include "csta/asn1/csta_network_capabilities_changed_event.h"
#include "csta/asn1/csta_network_reached_event.h"
#include "csta/asn1/csta_offered_event.h"
#include "csta/asn1/csta_originated_event.h"
#include "csta/asn1/csta_out_of_service_event.h"
#include "csta/asn1/csta_play_event.h"
#include "csta/asn1/csta_play_message.h"
#include "csta/asn1/csta_private_data_version_selection.h"
#include "csta/asn1/csta_private_event.h"
#include "csta/asn1/csta_query_voice_attribute.h"
#include "csta/asn1/csta_queued_event.h"
#include "csta/asn1/csta_re_route_request.h"
#include "csta/asn1/csta_record_event.h"
#include "csta/asn1/csta_record_message.h"
#include "csta/asn1/csta_reposition.h"
#include "csta/asn1/csta_request_sys_stat.h"
#include "csta/asn1/csta_resume.h"
#include "csta/asn1/csta_resume_data_collection.h"
#include "csta/asn1/csta_resume_data_path.h"
#include "csta/asn1/csta_retrieved_event.h"
#include "csta/asn1/csta_review.h"
#include "csta/asn1/csta_review_event.h"
#include "csta/asn1/csta_ringer_status_event.h"
#include "csta/asn1/csta_route_end_request.h"
#include "csta/asn1/csta_route_register_abort.h"
#include "csta/asn1/csta_route_reject.h"
#include "csta/asn1/csta_route_request.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/asn1/csta_route_used_request.h"
#include "csta/asn1/csta_routeing_mode_event.h"
#include "csta/asn1/csta_security.h"
#include "csta/asn1/csta_send_broadcast_data.h"
#include "csta/asn1/csta_send_data.h"
#include "csta/asn1/csta_send_multicast_data.h"
#include "csta/asn1/csta_send_stored_cdr.h"
#include "csta/asn1/csta_service_completion_failure_event.h"
#include "csta/asn1/csta_service_initiated_event.h"
#include "csta/asn1/csta_set_agent_state.h"
#include "csta/asn1/csta_set_auto_answer.h"
#include "csta/asn1/csta_set_auto_work_mode.h"
#include "csta/asn1/csta_set_button_information.h"
#include "csta/asn1/csta_set_caller_id_status.h"
#include "csta/asn1/csta_set_display.h"
#include "csta/asn1/csta_set_do_not_disturb.h"
#include "csta/asn1/csta_set_forwarding.h"
#include "csta/asn1/csta_set_hookswitch_status.h"
#include "csta/asn1/csta_set_lamp_mode.h"
#include "csta/asn1/csta_set_message_waiting_indicator.h"
#include "csta/asn1/csta_set_microphone_gain.h"
#include "csta/asn1/csta_set_microphone_mute.h"
#include "csta/asn1/csta_set_ringer_status.h"
#include "csta/asn1/csta_set_routeing_mode.h"
#include "csta/asn1/csta_set_speaker_mute.h"
#include "csta/asn1/csta_set_speaker_volume.h"
#include "csta/asn1/csta_set_voice_attribute.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_snapshot_call_data.h"
#include "csta/asn1/csta_snapshot_device_data.h"
#include "csta/asn1/csta_speaker_mute_event.h"
#include "csta/asn1/csta_speaker_volume_event.h"
#include "csta/asn1/csta_start_cdr_transmission.h"
#include "csta/asn1/csta_start_data_collection.h"
#include "csta/asn1/csta_start_data_path.h"
#include "csta/asn1/csta_status_reporting.h"
#include "csta/asn1/csta_stop.h"
#include "csta/asn1/csta_stop_cdr_transmission.h"
#include "csta/asn1/csta_stop_data_collection.h"
#include "csta/asn1/csta_stop_data_path.h"
#include "csta/asn1/csta_stop_event.h"
#include "csta/asn1/csta_suspend.h"
#include "csta/asn1/csta_suspend_data_collection.h"
#include "csta/asn1/csta_suspend_data_path.h"
#include "csta/asn1/csta_suspend_play_event.h"
#include "csta/asn1/csta_suspend_record_event.h"
#include "csta/asn1/csta_sw_function_caps_changed.h"
#include "csta/asn1/csta_sw_function_devices_changed.h"
#include "csta/asn1/csta_switching_function_devices.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/csta_synthesize_message.h"
#include "csta/asn1/csta_system_register.h"
#include "csta/asn1/csta_system_register_abort.h"
#include "csta/asn1/csta_system_register_cancel.h"
#include "csta/asn1/csta_system_status.h"
#include "csta/asn1/csta_telephony_tones_generated_event.h"
#include "csta/asn1/csta_transferred_event.h"
#include "csta/asn1/csta_voice_attributes_change_event.h"
#include "csta/asn1/fuzz/value_checks.h"
#include "csta/asn1/information_framework.h"
#include "csta/asn1/remote_operations_apdus.h"

namespace CSTA3V6 {
namespace {

struct TypeRow {
  const char* name;
  fuzzcheck::TypeOps ops;
};

#define ROW(...) \
  { #__VA_ARGS__, fuzzcheck::OpsOf < __VA_ARGS__>() }

constexpr TypeRow kRows[] = {
    // acse_1.asn1
    ROW(AARQ_apduBits),
    ROW(AP_title),
    ROW(AE_qualifier),
    ROW(ACSE_requirements),
    ROW(Sender_authentication),
    ROW(Responding_authentication),
    ROW(External_authentication),
    ROW(EncodingPassword),
    ROW(PrivatExtPassword),
    ROW(Authentication_value),
    ROW(EncodingCsta),
    ROW(ExtInformationForCSTA),
    ROW(AARQ_apdu),
    ROW(AARE_apduBits),
    ROW(Associate_result),
    ROW(Associate_source_diagnosticInt),
    ROW(Associate_source_diagnosticInt1),
    ROW(Associate_source_diagnostic),
    ROW(AARE_apdu),
    ROW(Release_request_reason),
    ROW(RLRQ_apdu),
    ROW(Release_response_reason),
    ROW(RLRE_apdu),
    ROW(ABRT_source),
    ROW(ABRT_diagnostic),
    ROW(ABRT_apdu),
    ROW(ACSE_apdu),
    ROW(AE_title),
    // csta_application_context_information.asn1
    ROW(SwitchingFunctionServicesC2),
    ROW(EventReportServicesC2),
    ROW(ComputingFunctionServicesC2),
    ROW(BidirectionalServicesC2),
    ROW(StatusReportingServicesC2),
    ROW(InputOutputServicesC2),
    ROW(VoiceUnitServicesC2),
    ROW(CSTAFunctionality),
    ROW(CSTAVersionC2),
    ROW(ACSEUserInformationForCSTAC2),
    // csta_application_context_information_csta3.asn1
    ROW(CSTAVersion),
    ROW(OldACSEUserInformationForCSTA),
    ROW(NewACSEUserInformationForCSTA),
    ROW(ACSEUserInformationForCSTA),
    ROW(CallControlServices),
    ROW(CallAssociatedServices),
    ROW(MediaAttachmentServices),
    ROW(RouteingServices),
    ROW(VoiceUnitServices),
    ROW(CallControlEvents),
    ROW(CallAssociatedEvents),
    ROW(MediaAttachmentEvents),
    ROW(PhysicalDeviceFeatureEvents),
    ROW(LogicalDeviceFeatureEvents),
    ROW(DeviceMaintenanceEvents),
    ROW(VoiceUnitEvents),
    ROW(VendorSpecEvents),
    // csta_call_connection_identifiers.asn1
    ROW(LocalDeviceID),
    ROW(ConnectionIDSeq),
    ROW(ConnectionID),
    // csta_call_control.asn1
    ROW(CallCharacteristics),
    ROW(ConsultOptions),
    ROW(AutoOriginate),
    ROW(ProgressIndicatorEnum),
    ROW(ProgressIndicatorEnum1),
    ROW(ProgressIndicator),
    ROW(NetworkCapabilityEnum),
    ROW(NetworkCapabilityBits),
    ROW(NetworkCapability),
    ROW(ServicesPermitted),
    ROW(GlobalCallLinkageID),
    ROW(ThreadLinkageID),
    ROW(GlobalCallData),
    ROW(ThreadData),
    ROW(CallLinkageData),
    ROW(CallLinkageDataList),
    // csta_common_arguments.asn1
    ROW(PrivateDataChoiceSeq),
    ROW(IOServicesServPrivParamsEnum),
    ROW(IOServicesServPrivParamsEnum1),
    ROW(IOServicesServPrivParams),
    ROW(CapCategory),
    ROW(PrivateDataChoiceSeq1),
    ROW(PrivateDataChoice),
    ROW(CSTAPrivateData),
    ROW(CSTACommonArguments),
    // csta_connection_states.asn1
    ROW(ConnectionListSeqChoice),
    ROW(ConnectionListSeqChoice1),
    ROW(ConnectionListSeq),
    ROW(LocalConnectionState),
    ROW(ConnectionList),
    // csta_device_feature_types.asn1
    ROW(AgentState),
    ROW(PendingAgentState),
    ROW(ForwardingType),
    ROW(ForwardDefault),
    ROW(ForwardListSeq),
    ROW(CallOrigination),
    ROW(RouteingCrossRefID),
    ROW(SelectValue),
    ROW(RetryValue),
    ROW(SystemStatus),
    ROW(UserData),
    ROW(TelephonyTone),
    ROW(ParticipationType),
    ROW(EncodingAlgorithm),
    ROW(CurrentState),
    ROW(AttributeInfo),
    ROW(TerminatingConditions),
    ROW(ControlDataEnum),
    ROW(ControlData),
    ROW(DataPathType),
    ROW(IOCrossRefID),
    ROW(DisplayAttributeList),
    ROW(ForwardList),
    // csta_device_identifiers.asn1
    ROW(PublicTON),
    ROW(PrivateTON),
    ROW(DeviceIDChoice),
    ROW(DeviceID),
    ROW(CallingDeviceID),
    ROW(CalledDeviceID),
    ROW(SubjectDeviceID),
    ROW(RedirectionDeviceID),
    ROW(AssociatedCallingDeviceID),
    ROW(AssociatedCalledDeviceID),
    ROW(NetworkCallingDeviceID),
    ROW(NetworkCalledDeviceID),
    // csta_error_definition.asn1
    ROW(OperationErrors),
    ROW(SecurityErrors),
    ROW(StateIncompatibilityErrors),
    ROW(SystemResourceAvailabilityErrors),
    ROW(SubscribedResourceAvailabilityErrors),
    ROW(PerformanceManagementErrors),
    ROW(PrivateDataInfoErrors),
    ROW(UniversalFailure),
    // csta_event_cause.asn1
    ROW(EventCause),
    // csta_media_services.asn1
    ROW(MediaClass),
    ROW(MediaCallCharacteristicsEnum),
    ROW(MediaCallCharacteristicsEnum1),
    ROW(MediaCallCharacteristics),
    ROW(ConnectionInformationEnum),
    ROW(ConnectionInformation),
    ROW(MediaServiceType),
    ROW(ConnectionMode),
    ROW(ConnectionModeBMap),
    // csta_security.asn1
    ROW(SecurityInfo),
    ROW(CSTASecurityData),
    // csta_shared_elements.asn1
    ROW(NumberOfChargingUnitsSeq),
    ROW(NumberOfCurrencyUnitsEnum),
    ROW(NumberOfCurrencyUnits),
    ROW(NumberUnits),
    ROW(ChargingInfoEnum),
    ROW(ChargingInfo),
    ROW(AuditoryApparatusListSeqEnum),
    ROW(AuditoryApparatusListSeqBits),
    ROW(AuditoryApparatusListSeqBits1),
    ROW(AuditoryApparatusListSeqBits2),
    ROW(AuditoryApparatusListSeq),
    ROW(CharacterSet),
    ROW(LampBrightness),
    ROW(LampColor),
    ROW(LampMode1),
    ROW(RingMode),
    ROW(VolInc),
    ROW(Volume),
    ROW(MicGainInc),
    ROW(MicrophoneGain1),
    ROW(NumberOfChargingUnits),
    ROW(AuditoryApparatusList),
    // csta_status_reporting.asn1
    ROW(MonitorCrossRefID),
    ROW(MonitorType),
    ROW(MonitorMediaClass),
    ROW(MonitorFilter),
    ROW(SimpleCallState),
    ROW(CallState),
    ROW(CallMediaInfoListSeq),
    ROW(DeviceMediaInfoListSeq),
    ROW(SnapshotDeviceResponseInfo),
    ROW(SnapshotCallResponseInfo),
    ROW(CallMediaInfoList),
    ROW(DeviceMediaInfoList),
    // csta_switching_function_objects.asn1
    ROW(CSTAObject),
    // information_framework.asn1
    ROW(AttributeValueAssertion),
    ROW(Name),
    // remote_operations_apdus.asn1
    ROW(Operation_Value),
    ROW(ROIVapdu),
    ROW(RORSapduSeq),
    ROW(RORSapdu),
    ROW(ROERapdu),
    ROW(RORJapduChoice),
    ROW(GeneralProblem),
    ROW(InvokeProblem),
    ROW(ReturnResultProblem),
    ROW(ReturnErrorProblem),
    ROW(RORJapduChoice1),
    ROW(RORJapdu),
    ROW(ROSEapdus),
    // lists that stand in other types without a name of their own
    ROW(AsnList<SnapshotDeviceResponseInfo>),
    ROW(AsnList<SnapshotCallResponseInfo>),
    ROW(AsnList<CSTAPrivateData>),
    // csta_bridged_event.asn1
    ROW(BridgedEvent),
    // csta_call_cleared_event.asn1
    ROW(CallClearedEvent),
    // csta_conferenced_event.asn1
    ROW(ConferencedEvent),
    // csta_connection_cleared_event.asn1
    ROW(ConnectionClearedEvent),
    // csta_delivered_event.asn1
    ROW(DeliveredEvent),
    // csta_digits_dialed_event.asn1
    ROW(DigitsDialedEvent),
    // csta_diverted_event.asn1
    ROW(DivertedEvent),
    // csta_established_event.asn1
    ROW(EstablishedEvent),
    // csta_event_report_definitions.asn1
    ROW(CallControlEvents1),
    ROW(CallAssociatedEvents1),
    ROW(MediaAttachmentEvents1),
    ROW(PhysicalDeviceFeatureEvents1),
    ROW(LogicalDeviceFeatureEvents1),
    ROW(DeviceMaintenanceEvents1),
    ROW(VoiceUnitEvents1),
    ROW(VendorSpecEvents1),
    ROW(EventSpecificInfo),
    ROW(CSTAEventReportArgument),
    // csta_failed_event.asn1
    ROW(FailedEvent),
    // csta_held_event.asn1
    ROW(HeldEvent),
    // csta_network_capabilities_changed_event.asn1
    ROW(NetworkCapabilitiesChangedEvent),
    // csta_network_reached_event.asn1
    ROW(NetworkReachedEvent),
    // csta_offered_event.asn1
    ROW(OfferedEvent),
    // csta_originated_event.asn1
    ROW(OriginatedEvent),
    // csta_queued_event.asn1
    ROW(QueuedEvent),
    // csta_retrieved_event.asn1
    ROW(RetrievedEvent),
    // csta_service_initiated_event.asn1
    ROW(ServiceInitiatedEvent),
    // csta_transferred_event.asn1
    ROW(TransferredEvent),
    // csta_capability_bits_call_associated.asn1
    ROW(AssociateData),
    ROW(CancelTelephonyTones),
    ROW(GenerateDigits),
    ROW(GenerateTelephonyTones),
    ROW(SendUserInformation),
    ROW(CallInformation),
    ROW(Charging),
    ROW(DigitsGenerated),
    ROW(TelephonyTonesGenerated),
    ROW(ServiceCompletionFailure),
    ROW(AttachMediaService),
    ROW(DetachMediaService),
    ROW(MediaAttached),
    ROW(MediaDetached),
    // csta_capability_bits_call_control.asn1
    ROW(AcceptCall),
    ROW(AlternateCall),
    ROW(AnswerCall),
    ROW(CallBack),
    ROW(CallBackMessage),
    ROW(CampOnCall),
    ROW(ClearCall),
    ROW(ClearConnection),
    ROW(ConferenceCall),
    ROW(ConsultationCall),
    ROW(DeflectCall),
    ROW(DialDigits),
    ROW(DirectedPickupCall),
    ROW(GroupPickupCall),
    ROW(HoldCall),
    ROW(IntrudeCall),
    ROW(JoinCall),
    ROW(MakeCall),
    ROW(MakePredictiveCall),
    ROW(ParkCall),
    ROW(ReconnectCall),
    ROW(RetrieveCall),
    ROW(SingleStepConference),
    ROW(SingleStepTransfer),
    ROW(TransferCall),
    // csta_capability_bits_call_events.asn1
    ROW(Bridged),
    ROW(CallCleared),
    ROW(Conferenced),
    ROW(ConnectionCleared),
    ROW(Delivered),
    ROW(DigitsDialed),
    ROW(Diverted),
    ROW(Established),
    ROW(Failed),
    ROW(Held),
    ROW(NetwCapsChanged),
    ROW(NetwReached),
    ROW(Offered),
    ROW(Originated),
    ROW(Queued),
    ROW(Retrieved),
    ROW(ServiceInitiated),
    ROW(Transferred),
    // csta_capability_bits_cdr_escape.asn1
    ROW(CdrNotification),
    ROW(CdrReport),
    ROW(SendStoredCDRs),
    ROW(StartCDRTransmission),
    ROW(StopCDRTransmission),
    ROW(EscapeRegister),
    ROW(EscapeRegisterCancel),
    ROW(EscapeRegisterAbort),
    ROW(Escape),
    ROW(PrivateDataVersionSelection),
    // csta_capability_bits_io.asn1
    ROW(BackInService),
    ROW(DeviceCapsChanged),
    ROW(OutOfService),
    ROW(IoRegister),
    ROW(IoRegisterAbort),
    ROW(IoRegisterCancel),
    ROW(DataPathResumed),
    ROW(DataPathSuspended),
    ROW(FastData),
    ROW(ResumeDataPath),
    ROW(SendBroadcastData),
    ROW(SendData),
    ROW(SendMulticastData),
    ROW(StartDataPath),
    ROW(StopDataPath),
    ROW(SuspendDataPath),
    ROW(DataCollected),
    ROW(DataCollectionResumed),
    ROW(DataCollectionSuspended),
    ROW(ResumeDataCollection),
    ROW(StartDataCollection),
    ROW(StopDataCollection),
    ROW(SuspendDataCollection),
    // csta_capability_bits_logical.asn1
    ROW(CallBackNonCallRel),
    ROW(CallBackMsgNonCallRel),
    ROW(CancelCallBack),
    ROW(CancelCallBackMsg),
    ROW(GetAgentState),
    ROW(GetAutoAnswer),
    ROW(GetAutoWorkMode),
    ROW(GetCallerIDStatus),
    ROW(GetDoNotDisturb),
    ROW(GetForwarding),
    ROW(GetLastNumberDialed),
    ROW(GetRouteingMode),
    ROW(SetAgentState),
    ROW(SetAutoAnswer),
    ROW(SetAutoWorkMode),
    ROW(SetCallerIDStatus),
    ROW(SetDoNotDisturb),
    ROW(SetForwarding),
    ROW(SetRouteingMode),
    ROW(AgentBusy),
    ROW(AgentLoggedOff),
    ROW(AgentLoggedOn),
    ROW(AgentNotReady),
    ROW(AgentReady),
    ROW(AgentWorkingAfterCall),
    ROW(AutoAnswer),
    ROW(AutoWorkMode),
    ROW(CallBackEvent),
    ROW(CallBackMessageEvent),
    ROW(CallerIDStatus),
    ROW(DoNotDisturb),
    ROW(Forwarding),
    ROW(RouteingMode),
    // csta_capability_bits_physical_events.asn1
    ROW(ButtonInformation),
    ROW(ButtonPressEvent),
    ROW(DisplayUpdated),
    ROW(Hookswitch),
    ROW(LampMode),
    ROW(MessageWaiting),
    ROW(MicrophoneGain),
    ROW(MicrophoneMute),
    ROW(RingerStatus),
    ROW(SpeakerMute),
    ROW(SpeakerVolume),
    // csta_capability_bits_routeing_physical.asn1
    ROW(RouteRegister),
    ROW(RouteRegisterAbort),
    ROW(RouteRegisterCancel),
    ROW(ReRoute),
    ROW(RouteEnd),
    ROW(RouteReject),
    ROW(RouteRequest),
    ROW(RouteSelect),
    ROW(RouteUsed),
    ROW(ButtonPress),
    ROW(GetAuditoryApparatusInfo),
    ROW(GetButtonInformation),
    ROW(GetDisplay),
    ROW(GetHookSwitchStatus),
    ROW(GetLampInfo),
    ROW(GetLampMode),
    ROW(GetMessageWaitingIndicator),
    ROW(GetMicrophoneGain),
    ROW(GetMicrophoneMute),
    ROW(GetRingerStatus),
    ROW(GetSpeakerMute),
    ROW(GetSpeakerVolume),
    ROW(SetButtonInformation),
    ROW(SetDisplay),
    ROW(SetHookSwitchStatus),
    ROW(SetLampMode),
    ROW(SetMessageWaitingIndicator),
    ROW(SetMicrophoneGain),
    ROW(SetMicrophoneMute),
    ROW(SetRingerStatus),
    ROW(SetSpeakerMute),
    ROW(SetSpeakerVolume),
    // csta_capability_bits_status.asn1
    ROW(GetLogicalDeviceInformation),
    ROW(GetPhysicalDeviceInformation),
    ROW(GetSwitchingFunctionDevices),
    ROW(SwitchingFunctionDevices),
    ROW(ChangeSystemStatusFilter),
    ROW(SystemRegister),
    ROW(SystemStatusRegisterCancel),
    ROW(SystemStatusRegisterAbort),
    ROW(RequestSystemStatus),
    ROW(SystemStatus1),
    ROW(SwFunctionCapsChanged),
    ROW(SwFunctionDevicesChanged),
    ROW(ChangeMonitorFilter),
    ROW(MonitorStart),
    ROW(MonitorStop),
    ROW(SnapshotCall),
    ROW(SnapshotDevice),
    ROW(SnapshotCallData),
    ROW(SnapshotDeviceData),
    // csta_capability_bits_voice_unit.asn1
    ROW(ConcatenateMsg),
    ROW(DeleteMsg),
    ROW(PlayMsg),
    ROW(QueryVoiceAttrib),
    ROW(RecordMsg),
    ROW(Reposition),
    ROW(Resume),
    ROW(Review),
    ROW(SetVoiceAttrib),
    ROW(Stop),
    ROW(Suspend),
    ROW(SynthesizeMsg),
    ROW(Play),
    ROW(Record),
    ROW(ReviewEvent),
    ROW(StopEvent),
    ROW(SuspendPlay),
    ROW(SuspendRecord),
    ROW(VoiceAttribChanged),
    // csta_capability_components.asn1
    ROW(DeviceIDFormat),
    ROW(SwDomainFeatures),
    ROW(SwAppearanceAddressability),
    ROW(SwAppearanceTypes),
    ROW(TimeStampMode),
    ROW(MiscMonitorCaps),
    ROW(GroupDeviceAttributes),
    ROW(ACDModels),
    ROW(AgentLogOnModels),
    ROW(TransAndConfSetup),
    ROW(IgnoreUnsupportedParameters),
    ROW(DeviceCategory),
    ROW(NamedDeviceTypes),
    ROW(AppearanceType),
    // csta_agent_busy_event.asn1
    ROW(AgentBusyEvent),
    // csta_agent_logged_off_event.asn1
    ROW(AgentLoggedOffEvent),
    // csta_agent_logged_on_event.asn1
    ROW(AgentLoggedOnEvent),
    // csta_agent_not_ready_event.asn1
    ROW(AgentNotReadyEvent),
    // csta_agent_ready_event.asn1
    ROW(AgentReadyEvent),
    // csta_agent_working_after_call_event.asn1
    ROW(AgentWorkingAfterCallEventEnum),
    ROW(AgentWorkingAfterCallEvent),
    // csta_auto_answer_event.asn1
    ROW(AutoAnswerEvent),
    // csta_auto_work_mode_event.asn1
    ROW(AutoWorkModeEvent),
    // csta_back_in_service_event.asn1
    ROW(BackInServiceEvent),
    // csta_button_information_event.asn1
    ROW(ButtonInformationEvent),
    // csta_button_press_event.asn1
    ROW(ButtonPressEvent1),
    // csta_call_back_event.asn1
    ROW(CallBackEvent1),
    // csta_call_back_message_event.asn1
    ROW(CallBackMessageEvent1),
    // csta_call_information_event.asn1
    ROW(CallInformationEvent),
    // csta_caller_id_status_event.asn1
    ROW(CallerIDStatusEvent),
    // csta_charging_event.asn1
    ROW(ChargingEvent),
    // csta_device_caps_changed_event.asn1
    ROW(DeviceCapsChangedEvent),
    // csta_digits_generated_event.asn1
    ROW(DigitsGeneratedEvent),
    // csta_display_updated_event.asn1
    ROW(DisplayUpdatedEvent),
    // csta_do_not_disturb_event.asn1
    ROW(DoNotDisturbEvent),
    // csta_forwarding_event.asn1
    ROW(ForwardingEvent),
    // csta_hookswitch_event.asn1
    ROW(HookswitchEvent),
    // csta_lamp_mode_event.asn1
    ROW(LampModeEvent),
    // csta_media_attached_event.asn1
    ROW(MediaAttachedEvent),
    // csta_media_detached_event.asn1
    ROW(MediaDetachedEvent),
    // csta_message_waiting_event.asn1
    ROW(MessageWaitingEvent),
    // csta_microphone_gain_event.asn1
    ROW(MicrophoneGainEvent),
    // csta_microphone_mute_event.asn1
    ROW(MicrophoneMuteEvent),
    // csta_out_of_service_event.asn1
    ROW(OutOfServiceEvent),
    // csta_play_event.asn1
    ROW(PlayEvent),
    // csta_private_event.asn1
    ROW(PrivateEvent1),
    // csta_record_event.asn1
    ROW(RecordEvent),
    // csta_review_event.asn1
    ROW(ReviewEvent1),
    // csta_ringer_status_event.asn1
    ROW(RingerStatusEvent),
    // csta_routeing_mode_event.asn1
    ROW(RouteingModeEvent),
    // csta_service_completion_failure_event.asn1
    ROW(PrimaryOrSecondaryCall),
    ROW(OtherCall),
    ROW(ServiceCompletionFailureEvent),
    ROW(AsnList<OtherCall>),
    // csta_speaker_mute_event.asn1
    ROW(SpeakerMuteEvent),
    // csta_speaker_volume_event.asn1
    ROW(SpeakerVolumeEvent),
    // csta_stop_event.asn1
    ROW(StopEvent1),
    // csta_suspend_play_event.asn1
    ROW(SuspendPlayEvent),
    // csta_suspend_record_event.asn1
    ROW(SuspendRecordEvent),
    // csta_telephony_tones_generated_event.asn1
    ROW(TelephonyTonesGeneratedEvent),
    // csta_voice_attributes_change_event.asn1
    ROW(VoiceAttributesChangeEvent),
    // lists of the events that have no name of their own
    ROW(AsnList<DeviceID>),
    // csta_monitor_start.asn1
    ROW(MonitorStartArgument),
    ROW(MonitorStartResult),
    // csta_change_monitor_filter.asn1
    ROW(ChangeMonitorFilterArgument),
    ROW(ChangeMonitorFilterResult),
    // csta_monitor_stop.asn1
    ROW(MonitorStopArgument),
    ROW(MonitorStopResult),
    // csta_system_status.asn1
    ROW(SystemStatusArg),
    ROW(SystemStatusRes),
    // csta_escape.asn1
    ROW(EscapeArgument),
    ROW(EscapeResult),
    // csta_escape_register.asn1
    ROW(EscapeRegisterArgument),
    ROW(EscapeRegisterResult),
    // csta_escape_register_cancel.asn1
    ROW(EscapeRegisterCancelArgument),
    ROW(EscapeRegisterCancelResult),
    // csta_private_data_version_selection.asn1
    ROW(PrivateDataVersionSelectionResult),
    // csta_cdr_records.asn1
    ROW(CDRInformationItem),
    ROW(CDRTimePeriod),
    ROW(ChargedDevice),
    ROW(NodeNumber),
    // csta_cdr_notification.asn1
    ROW(CDRNotificationArgument),
    ROW(CDRNotificationResult),
    // csta_cdr_report.asn1
    ROW(CDRReportArgument),
    ROW(CDRReportResult),
    // csta_send_stored_cdr.asn1
    ROW(SendStoredCDRArgument),
    ROW(SendStoredCDRResult),
    // csta_start_cdr_transmission.asn1
    ROW(StartCDRTransmissionArgument),
    ROW(StartCDRTransmissionResult),
    // csta_stop_cdr_transmission.asn1
    ROW(StopCDRTransmissionArgument),
    ROW(StopCDRTransmissionResult),
    // csta_start_data_path.asn1
    ROW(StartDataPathArgument),
    ROW(StartDataPathResult),
    // csta_stop_data_path.asn1
    ROW(StopDataPathArgument),
    ROW(StopDataPathResult),
    // csta_suspend_data_path.asn1
    ROW(SuspendDataPathArgument),
    ROW(SuspendDataPathResult),
    // csta_data_path_suspended.asn1
    ROW(DataPathSuspendedArgument),
    ROW(DataPathSuspendedResult),
    // csta_resume_data_path.asn1
    ROW(ResumeDataPathArgument),
    ROW(ResumeDataPathResult),
    // csta_data_path_resumed.asn1
    ROW(DataPathResumedArgument),
    ROW(DataPathResumedResult),
    // csta_send_data.asn1
    ROW(SendDataArgument),
    ROW(SendDataResult),
    // csta_send_multicast_data.asn1
    ROW(SendMulticastDataArgument),
    ROW(SendMulticastDataResult),
    // csta_send_broadcast_data.asn1
    ROW(SendBroadcastDataArgument),
    ROW(SendBroadcastDataResult),
    // csta_fast_data.asn1
    ROW(FastDataArgument),
    ROW(FastDataResult),
    ROW(DisplayAttribute),
    // csta_io_register.asn1
    ROW(IORegisterArgument),
    ROW(IORegisterResult),
    // csta_io_register_cancel.asn1
    ROW(IORegisterCancelArgument),
    ROW(IORegisterCancelResult),
    // csta_start_data_collection.asn1
    ROW(StartDataCollectionArgument),
    ROW(StartDataCollectionResult),
    ROW(CallObject),
    ROW(DigitsReportingCriteria),
    // csta_stop_data_collection.asn1
    ROW(StopDataCollectionArgument),
    ROW(StopDataCollectionResult),
    // csta_suspend_data_collection.asn1
    ROW(SuspendDataCollectionArgument),
    ROW(SuspendDataCollectionResult),
    // csta_resume_data_collection.asn1
    ROW(ResumeDataCollectionArgument),
    ROW(ResumeDataCollectionResult),
    // csta_data_collected.asn1
    ROW(DataCollectedArgument),
    ROW(DataCollectedResult),
    ROW(DigitsData),
    ROW(TelTonesData),
    // csta_data_collection_resumed.asn1
    ROW(DataCollectionResumedArgument),
    ROW(DataCollectionResumedResult),
    // csta_data_collection_suspended.asn1
    ROW(DataCollectionSuspendedArgument),
    ROW(DataCollectionSuspendedResult),
    // csta_play_message.asn1
    ROW(PlayMessageArgument),
    ROW(PlayMessageResult),
    // csta_reposition.asn1
    ROW(RepositionArgument),
    ROW(RepositionResult),
    ROW(Period),
    // csta_resume.asn1
    ROW(ResumeArgument),
    ROW(ResumeResult),
    // csta_review.asn1
    ROW(ReviewArgument),
    ROW(ReviewResult),
    ROW(PeriodToReview),
    // csta_stop.asn1
    ROW(StopArgument),
    ROW(StopResult),
    // csta_suspend.asn1
    ROW(SuspendArgument),
    ROW(SuspendResult),
    // csta_record_message.asn1
    ROW(RecordMessageArgument),
    ROW(RecordMessageResult),
    // csta_concatenate_message.asn1
    ROW(ConcatenateMessageArgument),
    ROW(ConcatenateMessageResult),
    // csta_delete_message.asn1
    ROW(DeleteMessageArgument),
    ROW(DeleteMessageResult),
    // csta_query_voice_attribute.asn1
    ROW(QueryVoiceAttributeArgument),
    ROW(QueryVoiceAttributeResult),
    // csta_set_voice_attribute.asn1
    ROW(SetVoiveAttributeArgument),
    ROW(SetVoiveAttributeResult),
    ROW(AttributeToSet),
    // csta_synthesize_message.asn1
    ROW(SynthesizeMessageArgument),
    ROW(SynthesizeMessageResult),
    // csta_cdr_report.asn1
    ROW(AsnList<CDRInformationItem>),
    // csta_send_multicast_data.asn1
    ROW(AsnList<IOCrossRefID>),
    // csta_get_lamp_mode.asn1
    ROW(LampModeListSeq),
    ROW(GetLampModeArgument),
    ROW(GetLampModeResult),
    ROW(AsnList<LampModeListSeq>),
    // csta_get_lamp_information.asn1
    ROW(LampListSeq),
    ROW(GetLampInformationArgument),
    ROW(GetLampInformationResult),
    // csta_get_hookswitch_status.asn1
    ROW(HookswitchStatusListSeq),
    ROW(GetHookswitchStatusArgument),
    ROW(GetHookswitchStatusResult),
    // csta_get_display.asn1
    ROW(DisplayListSeq),
    ROW(GetDisplayArgument),
    ROW(GetDisplayResult),
    // csta_get_button_information.asn1
    ROW(GetButtonInformationArgument),
    ROW(ButtonListSeq),
    ROW(GetButtonInformationResult),
    // csta_get_auditory_apparatus_information.asn1
    ROW(GetAuditoryApparatusInformationArgument),
    ROW(GetAuditoryApparatusInformationResult),
    // csta_button_press.asn1
    ROW(ButtonPressArgument),
    ROW(ButtonPressResult),
    // csta_call_control_services.asn1
    ROW(AlternateCallArgument),
    ROW(AlternateCallResult),
    ROW(AnswerCallArgument),
    ROW(AnswerCallResult),
    ROW(ClearCallArgument),
    ROW(ClearCallResult),
    ROW(ClearConnectionArgument),
    ROW(ClearConnectionResult),
    ROW(ConferenceCallArgument),
    ROW(ConferenceCallResult),
    ROW(ConsultationCallArgument),
    ROW(ConsultationCallResult),
    ROW(HoldCallArgument),
    ROW(HoldCallResult),
    ROW(MakeCallArgument),
    ROW(MakeCallResult),
    ROW(SignallingCondition),
    ROW(SignallingConditionsAction),
    ROW(SignallingDetection),
    ROW(DestinationCondition),
    ROW(DetectionAction),
    ROW(DestinationDetectionSeq),
    ROW(MakePredictiveCallArgument),
    ROW(MakePredictiveCallResult),
    ROW(ReconnectCallArgument),
    ROW(ReconnectCallResult),
    ROW(RetrieveCallArgument),
    ROW(RetrieveCallResult),
    ROW(TransferCallArgument),
    ROW(TransferCallResult),
    ROW(ParkCallArgument),
    ROW(ParkCallResult),
    ROW(SingleStepConfArgument),
    ROW(SingleStepConfResult),
    ROW(SingleStepTransArgument),
    ROW(SingleStepTransResult),
    // csta_call_control_services_more.asn1
    ROW(AcceptCallArgument),
    ROW(AcceptCallResult),
    ROW(CallBackArgument),
    ROW(CallBackResult),
    ROW(CallBackMessageArgument),
    ROW(CallBackMessageResult),
    ROW(CamponCallArgument),
    ROW(CamponCallResult),
    ROW(DeflectCallArgument),
    ROW(DeflectCallResult),
    ROW(DialDigitsArgument),
    ROW(DialDigitsResult),
    ROW(DirectedPickupCallArgument),
    ROW(DirectedPickupCallResult),
    ROW(GroupPickupCallArgument),
    ROW(GroupPickupCallResult),
    ROW(IntrudeCallArgument),
    ROW(IntrudeCallResult),
    ROW(JoinCallArgument),
    ROW(JoinCallResult),
    // csta_call_associated_services.asn1
    ROW(AssociateDataArgument),
    ROW(AssociateDataResult),
    ROW(CancelTelephonyTonesArgument),
    ROW(CancelTelephonyTonesResult),
    ROW(DigitMode),
    ROW(GenerateDigitsArgument),
    ROW(GenerateDigitsResult),
    ROW(GenerateTelephonyTonesArgument),
    ROW(GenerateTelephonyTonesResult),
    ROW(SendUserInfoArgument),
    ROW(SendUserInfoResult),
    // csta_media_routeing_snapshot_services.asn1
    ROW(AttachMediaServiceArgument),
    ROW(AttachMediaServiceResult),
    ROW(DetachMediaServiceArgument),
    ROW(DetachMediaServiceResult),
    ROW(RouteRegisterArgument),
    ROW(RouteRegisterResult),
    ROW(RouteRegisterCancelArgument),
    ROW(RouteRegisterCancelResult),
    ROW(SnapshotDeviceArgument),
    ROW(SnapshotDeviceResultChoice),
    ROW(SnapshotDeviceResult),
    ROW(SnapshotCallArgument),
    ROW(SnapshotCallResultChoice),
    ROW(SnapshotCallResultSeq),
    ROW(SnapshotCallResultSeq1),
    ROW(SnapshotCallResult),
    // csta_call_back_message_non_call_related.asn1
    ROW(CallBackMessageNonCallRelatedArgument),
    ROW(CallBackMessageNonCallRelatedResult),
    // csta_call_back_non_call_related.asn1
    ROW(CallBackNonCallRelatedArgument),
    ROW(CallBackNonCallRelatedResult),
    // csta_cancel_call_back.asn1
    ROW(CancelCallBackArgument),
    ROW(CancelCallBackResult),
    // csta_cancel_call_back_message.asn1
    ROW(CancelCallBackMessageArgument),
    ROW(CancelCallBackMessageResult),
    // csta_get_agent_state.asn1
    ROW(GetAgentStateArgument),
    ROW(AgentStateCondition),
    ROW(AgentInfo),
    ROW(AgentStateEntry),
    ROW(GetAgentStateResult),
    ROW(AsnList<AgentInfo>),
    ROW(AsnList<AgentStateEntry>),
    // csta_get_auto_answer.asn1
    ROW(GetAutoAnswerArgument),
    ROW(GetAutoAnswerResult),
    // csta_get_auto_work_mode.asn1
    ROW(GetAutoWorkModeArgument),
    ROW(GetAutoWorkModeResult),
    // csta_get_caller_id_status.asn1
    ROW(GetCallerIDStatusArgument),
    ROW(GetCallerIDStatusResult),
    // csta_get_do_not_disturb.asn1
    ROW(GetDoNotDisturbArgument),
    ROW(GetDoNotDisturbResult),
    // csta_get_forwarding.asn1
    ROW(GetForwardingArgument),
    ROW(GetForwardingResult),
    // csta_get_last_number_dialed.asn1
    ROW(GetLastNumberDialedArgument),
    ROW(GetLastNumberDialedResult),
    // csta_get_message_waiting_indicator.asn1
    ROW(GetMessageWaitingIndicatorArgument),
    ROW(GetMessageWaitingIndicatorResult),
    // csta_get_microphone_gain.asn1
    ROW(MicrophoneGainListSeq),
    ROW(GetMicrophoneGainArgument),
    ROW(GetMicrophoneGainResult),
    ROW(AsnList<MicrophoneGainListSeq>),
    // csta_get_microphone_mute.asn1
    ROW(MicrophoneMuteListSeq),
    ROW(GetMicrophoneMuteArgument),
    ROW(GetMicrophoneMuteResult),
    ROW(AsnList<MicrophoneMuteListSeq>),
    // csta_get_ringer_status.asn1
    ROW(RingerStatusListSeq),
    ROW(GetRingerStatusArgument),
    ROW(GetRingerStatusResult),
    ROW(AsnList<RingerStatusListSeq>),
    // csta_get_routeing_mode.asn1
    ROW(GetRouteingModeArgument),
    ROW(GetRouteingModeResult),
    // csta_get_speaker_mute.asn1
    ROW(SpeakerMuteListSeq),
    ROW(GetSpeakerMuteArgument),
    ROW(GetSpeakerMuteResult),
    ROW(AsnList<SpeakerMuteListSeq>),
    // csta_get_speaker_volume.asn1
    ROW(SpeakerVolumeListSeq),
    ROW(GetSpeakerVolumeArgument),
    ROW(GetSpeakerVolumeResult),
    ROW(AsnList<SpeakerVolumeListSeq>),
    // csta_set_agent_state.asn1
    ROW(SetAgentStateResult),
    ROW(ReqAgentState),
    ROW(SetAgentStateArgument),
    // csta_set_auto_answer.asn1
    ROW(SetAutoAnswerArgument),
    ROW(SetAutoAnswerResult),
    // csta_set_auto_work_mode.asn1
    ROW(SetAutoWorkModeArgument),
    ROW(SetAutoWorkModeResult),
    // csta_set_button_information.asn1
    ROW(SetButtonInformationArgument),
    ROW(SetButtonInformationResult),
    // csta_set_caller_id_status.asn1
    ROW(SetCallerIDStatusArgument),
    ROW(SetCallerIDStatusResult),
    // csta_set_display.asn1
    ROW(SetDisplayArgument),
    ROW(SetDisplayResult),
    // csta_set_do_not_disturb.asn1
    ROW(SetDoNotDisturbResult),
    ROW(SetDoNotDisturbArgument),
    // csta_set_forwarding.asn1
    ROW(SetForwardingArgument),
    ROW(SetForwardingResult),
    // csta_set_hookswitch_status.asn1
    ROW(SetHookswitchStatusArgument),
    ROW(SetHookswitchStatusResult),
    // csta_set_lamp_mode.asn1
    ROW(SetLampModeArgument),
    ROW(SetLampModeResult),
    // csta_set_message_waiting_indicator.asn1
    ROW(SetMessageWaitingIndicatorArgument),
    ROW(SetMessageWaitingIndicatorResult),
    // csta_set_microphone_gain.asn1
    ROW(SetMicrophoneGainArgument),
    ROW(SetMicrophoneGainResult),
    // csta_set_microphone_mute.asn1
    ROW(SetMicrophoneMuteArgument),
    ROW(SetMicrophoneMuteResult),
    // csta_set_ringer_status.asn1
    ROW(SetRingerStatusArgument),
    ROW(SetRingerStatusResult),
    // csta_set_routeing_mode.asn1
    ROW(SetRouteingModeArgument),
    ROW(SetRouteingModeResult),
    // csta_set_speaker_mute.asn1
    ROW(SetSpeakerMuteArgument),
    ROW(SetSpeakerMuteResult),
    // csta_set_speaker_volume.asn1
    ROW(SetSpeakerVolumeArgument),
    ROW(SetSpeakerVolumeResult),
    // csta_system_register.asn1
    ROW(SystemRegisterArgument),
    ROW(SystemRegisterResult),
    ROW(StatusFilter),
    ROW(RequestTypes),
    // csta_change_sys_stat_filter.asn1
    ROW(ChangeSysStatFilterArg),
    ROW(ChangeSysStatFilterRes),
    // csta_system_register_cancel.asn1
    ROW(SystemRegisterCancelArgument),
    ROW(SystemRegisterCancelResult),
    // csta_system_register_abort.asn1
    ROW(SystemRegisterAbortArgument),
    // csta_request_sys_stat.asn1
    ROW(RequestSysStatArg),
    ROW(RequestSysStatRes),
    // csta_sw_function_caps_changed.asn1
    ROW(SwFunctionCapsChangedArg),
    ROW(SwFunctionCapsChangedRes),
    // csta_sw_function_devices_changed.asn1
    ROW(SwFunctionDevicesChangedArg),
    ROW(SwFunctionDevicesChangedRes),
    // csta_escape_register_abort.asn1
    ROW(EscapeRegisterAbortArgument),
    // csta_io_register_abort.asn1
    ROW(IORegisterAbortArgument),
    // csta_snapshot_call_data.asn1
    ROW(SnapshotCallDataArgument),
    // csta_snapshot_device_data.asn1
    ROW(SnapshotDeviceDataArgument),
    // csta_get_switching_function_devices.asn1
    ROW(GetSwitchingFunctionDevicesArgument),
    ROW(GetSwitchingFunctionDevicesResult),
    ROW(ReqDeviceCategory),
    // csta_switching_function_devices.asn1
    ROW(SwitchingFunctionDevicesArgument),
    ROW(DeviceListSeq),
    ROW(DeviceAttributes),
    // csta_get_physical_device_information.asn1
    ROW(GetPhysicalDeviceInformationArgument),
    ROW(GetPhysicalDeviceInformationResult),
    // csta_get_logical_device_information.asn1
    ROW(GetLogicalDeviceInformationArgument),
    ROW(GetLogicalDeviceInformationResult),
    // csta_get_switching_function_caps.asn1
    ROW(GetSwitchingFunctionCapsArgument),
    ROW(GetSwitchingFunctionCapsResult),
    ROW(MonitorFilterItems),
    ROW(StatusReportingServList),
    ROW(ServEvtsList),
    // csta_capability_lists.asn1
    ROW(MediaServiceCapsListSeq),
    ROW(CallControlServList),
    ROW(CallControlEvtsList),
    ROW(CallAssociatedServList),
    ROW(CallAssociatedEvtsList),
    ROW(MediaServList),
    ROW(MediaEvtsList),
    ROW(LogicalServList),
    ROW(LogicalEvtsList),
    ROW(IOServicesServList),
    ROW(DataCollectionServList),
    ROW(VoiceUnitServList),
    ROW(VoiceUnitEvtsList),
    ROW(LogDevServList),
    ROW(LogDevEvtsList),
    ROW(CapExchangeServList),
    ROW(SystemStatusServList),
    ROW(MonitoringServList),
    ROW(SnapshotServList),
    ROW(RouteingServList),
    ROW(PhysDevServList),
    ROW(PhysDevEvtsList),
    ROW(DeviceMaintEvtsList),
    ROW(CDRServList),
    ROW(VendorSpecificServList),
    ROW(VendorSpecificEvtsList),
    ROW(MaxLengthParameters),
    ROW(FilterThreshold),
    // csta_route_request.asn1
    ROW(RouteRequestArgument),
    // csta_re_route_request.asn1
    ROW(ReRouteRequestArgument),
    // csta_route_select_request.asn1
    ROW(RouteSelectRequestArgument),
    // csta_route_used_request.asn1
    ROW(RouteUsedRequestArgument),
    // csta_route_end_request.asn1
    ROW(RouteEndRequestArgument),
    // csta_route_reject.asn1
    ROW(RouteRejectArgument),
    ROW(RejectCause),
    // csta_route_register_abort.asn1
    ROW(RouteRegisterAbortArgument),
};

#undef ROW

}  // namespace
}  // namespace CSTA3V6

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace CSTA3V6;
  if (size < 2) return 0;
  constexpr std::size_t kCount = sizeof kRows / sizeof kRows[0];
  const TypeRow& row = kRows[(std::size_t{data[0]} << 8 | data[1]) % kCount];
  fuzzcheck::Subject() = row.name;
  fuzzcheck::Exercise(row.ops, data + 2, size - 2);
  return 0;
}
