// Every supported-parameter bit string and capability component bit string: its bit count, its
// highest named bit, a round trip with every bit set and with none, which name each bit prints
// and the order in which the names are printed.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/tests/codec_test_util.h"

namespace CSTA3V6::testing {
namespace {

struct BitsType {
  const char* name;
  std::unique_ptr<AsnBits> (*make)();
  AsnLen count;
  AsnLen highest;     // the highest bit that has a name
  const char* order;  // "bit name" pairs in the order the names are printed
};

void PrintTo(const BitsType& t, std::ostream* os) { *os << t.name; }

template <class T>
std::unique_ptr<AsnBits> New() {
  return std::make_unique<T>();
}

// The tones to send, bits 0 to 120 of both telephony tone bit strings.
#define TONES_TO_SEND                                                                     \
  "0 toneToSendBeep 1 toneToSendBilling 2 toneToSendBusy 3 toneToSendCarrier "            \
  "4 toneToSendConfirmation 5 toneToSendDial 6 toneToSendFaxCNG 7 toneToSendHold "        \
  "8 toneToSendHowler 9 toneToSendIntrusion 10 toneToSendModemCNG 11 toneToSendPark "     \
  "12 toneToSendRecordWarning 13 toneToSendReorder 14 toneToSendRingback "                \
  "15 toneToSendSilence 16 toneToSendSitVC 17 toneToSendSitIC 18 toneToSendSitRO "        \
  "19 toneToSendSitNC 20 toneToSendSf0 21 toneToSendSf1 22 toneToSendSf2 "                \
  "23 toneToSendSf3 24 toneToSendSf4 25 toneToSendSf5 26 toneToSendSf6 27 toneToSendSf7 " \
  "28 toneToSendSf8 29 toneToSendSf9 30 toneToSendSf10 31 toneToSendSf11 "                \
  "32 toneToSendSf12 33 toneToSendSf13 34 toneToSendSf14 35 toneToSendSf15 "              \
  "36 toneToSendSf16 37 toneToSendSf17 38 toneToSendSf18 39 toneToSendSf19 "              \
  "40 toneToSendSf20 41 toneToSendSf21 42 toneToSendSf22 43 toneToSendSf23 "              \
  "44 toneToSendSf24 45 toneToSendSf25 46 toneToSendSf26 47 toneToSendSf27 "              \
  "48 toneToSendSf28 49 toneToSendSf29 50 toneToSendSf30 51 toneToSendSf31 "              \
  "52 toneToSendSf32 53 toneToSendSf33 54 toneToSendSf34 55 toneToSendSf35 "              \
  "56 toneToSendSf36 57 toneToSendSf37 58 toneToSendSf38 59 toneToSendSf39 "              \
  "60 toneToSendSf40 61 toneToSendSf41 62 toneToSendSf42 63 toneToSendSf43 "              \
  "64 toneToSendSf44 65 toneToSendSf45 66 toneToSendSf46 67 toneToSendSf47 "              \
  "68 toneToSendSf48 69 toneToSendSf49 70 toneToSendSf50 71 toneToSendSf51 "              \
  "72 toneToSendSf52 73 toneToSendSf53 74 toneToSendSf54 75 toneToSendSf55 "              \
  "76 toneToSendSf56 77 toneToSendSf57 78 toneToSendSf58 79 toneToSendSf59 "              \
  "80 toneToSendSf60 81 toneToSendSf61 82 toneToSendSf62 83 toneToSendSf63 "              \
  "84 toneToSendSf64 85 toneToSendSf65 86 toneToSendSf66 87 toneToSendSf67 "              \
  "88 toneToSendSf68 89 toneToSendSf69 90 toneToSendSf70 91 toneToSendSf71 "              \
  "92 toneToSendSf72 93 toneToSendSf73 94 toneToSendSf74 95 toneToSendSf75 "              \
  "96 toneToSendSf76 97 toneToSendSf77 98 toneToSendSf78 99 toneToSendSf79 "              \
  "100 toneToSendSf80 101 toneToSendSf81 102 toneToSendSf82 103 toneToSendSf83 "          \
  "104 toneToSendSf84 105 toneToSendSf85 106 toneToSendSf86 107 toneToSendSf87 "          \
  "108 toneToSendSf88 109 toneToSendSf89 110 toneToSendSf90 111 toneToSendSf91 "          \
  "112 toneToSendSf92 113 toneToSendSf93 114 toneToSendSf94 115 toneToSendSf95 "          \
  "116 toneToSendSf96 117 toneToSendSf97 118 toneToSendSf98 119 toneToSendSf99 "          \
  "120 toneToSendSf100 "

// The lamp modes, brightnesses and colours, bits 0 to 204 of both lamp mode bit strings.
#define LAMP_MODES_AND_COLORS                                                             \
  "0 lampModeBrokenFlutter 1 lampModeFlutter 2 lampModeOff 3 lampModeSteady "             \
  "4 lampModeWink 5 lampModeReserved 6 lampModeSf0 7 lampModeSf1 8 lampModeSf2 "          \
  "9 lampModeSf3 10 lampModeSf4 11 lampModeSf5 12 lampModeSf6 13 lampModeSf7 "            \
  "14 lampModeSf8 15 lampModeSf9 16 lampModeSf10 17 lampModeSf11 18 lampModeSf12 "        \
  "19 lampModeSf13 20 lampModeSf14 21 lampModeSf15 22 lampModeSf16 23 lampModeSf17 "      \
  "24 lampModeSf18 25 lampModeSf19 26 lampModeSf20 27 lampModeSf21 28 lampModeSf22 "      \
  "29 lampModeSf23 30 lampModeSf24 31 lampModeSf25 32 lampModeSf26 33 lampModeSf27 "      \
  "34 lampModeSf28 35 lampModeSf29 36 lampModeSf30 37 lampModeSf31 38 lampModeSf32 "      \
  "39 lampModeSf33 40 lampModeSf34 41 lampModeSf35 42 lampModeSf36 43 lampModeSf37 "      \
  "44 lampModeSf38 45 lampModeSf39 46 lampModeSf40 47 lampModeSf41 48 lampModeSf42 "      \
  "49 lampModeSf43 50 lampModeSf44 51 lampModeSf45 52 lampModeSf46 53 lampModeSf47 "      \
  "54 lampModeSf48 55 lampModeSf49 56 lampModeSf50 57 lampModeSf51 58 lampModeSf52 "      \
  "59 lampModeSf53 60 lampModeSf54 61 lampModeSf55 62 lampModeSf56 63 lampModeSf57 "      \
  "64 lampModeSf58 65 lampModeSf59 66 lampModeSf60 67 lampModeSf61 68 lampModeSf62 "      \
  "69 lampModeSf63 70 lampModeSf64 71 lampModeSf65 72 lampModeSf66 73 lampModeSf67 "      \
  "74 lampModeSf68 75 lampModeSf69 76 lampModeSf70 77 lampModeSf71 78 lampModeSf72 "      \
  "79 lampModeSf73 80 lampModeSf74 81 lampModeSf75 82 lampModeSf76 83 lampModeSf77 "      \
  "84 lampModeSf78 85 lampModeSf79 86 lampModeSf80 87 lampModeSf81 88 lampModeSf82 "      \
  "89 lampModeSf83 90 lampModeSf84 91 lampModeSf85 92 lampModeSf86 93 lampModeSf87 "      \
  "94 lampModeSf88 95 lampModeSf89 96 lampModeSf90 97 lampModeSf91 98 lampModeSf92 "      \
  "99 lampModeSf93 100 lampModeSf94 101 lampBrightnessNormal 102 lampBrightnessDim "      \
  "103 lampBrightnessBright 104 lampColorNoColor 105 lampColorRed 106 lampColorYellow "   \
  "107 lampColorGreen 108 lampColorBlue 109 lampColorReserved 110 lampColorSf0 "          \
  "111 lampColorSf1 112 lampColorSf2 113 lampColorSf3 114 lampColorSf4 115 lampColorSf5 " \
  "116 lampColorSf6 117 lampColorSf7 118 lampColorSf8 119 lampColorSf9 "                  \
  "120 lampColorSf10 121 lampColorSf11 122 lampColorSf12 123 lampColorSf13 "              \
  "124 lampColorSf14 125 lampColorSf15 126 lampColorSf16 127 lampColorSf17 "              \
  "128 lampColorSf18 129 lampColorSf19 130 lampColorSf20 131 lampColorSf21 "              \
  "132 lampColorSf22 133 lampColorSf23 134 lampColorSf24 135 lampColorSf25 "              \
  "136 lampColorSf26 137 lampColorSf27 138 lampColorSf28 139 lampColorSf29 "              \
  "140 lampColorSf30 141 lampColorSf31 142 lampColorSf32 143 lampColorSf33 "              \
  "144 lampColorSf34 145 lampColorSf35 146 lampColorSf36 147 lampColorSf37 "              \
  "148 lampColorSf38 149 lampColorSf39 150 lampColorSf40 151 lampColorSf41 "              \
  "152 lampColorSf42 153 lampColorSf43 154 lampColorSf44 155 lampColorSf45 "              \
  "156 lampColorSf46 157 lampColorSf47 158 lampColorSf48 159 lampColorSf49 "              \
  "160 lampColorSf50 161 lampColorSf51 162 lampColorSf52 163 lampColorSf53 "              \
  "164 lampColorSf54 165 lampColorSf55 166 lampColorSf56 167 lampColorSf57 "              \
  "168 lampColorSf58 169 lampColorSf59 170 lampColorSf60 171 lampColorSf61 "              \
  "172 lampColorSf62 173 lampColorSf63 174 lampColorSf64 175 lampColorSf65 "              \
  "176 lampColorSf66 177 lampColorSf67 178 lampColorSf68 179 lampColorSf69 "              \
  "180 lampColorSf70 181 lampColorSf71 182 lampColorSf72 183 lampColorSf73 "              \
  "184 lampColorSf74 185 lampColorSf75 186 lampColorSf76 187 lampColorSf77 "              \
  "188 lampColorSf78 189 lampColorSf79 190 lampColorSf80 191 lampColorSf81 "              \
  "192 lampColorSf82 193 lampColorSf83 194 lampColorSf84 195 lampColorSf85 "              \
  "196 lampColorSf86 197 lampColorSf87 198 lampColorSf88 199 lampColorSf89 "              \
  "200 lampColorSf90 201 lampColorSf91 202 lampColorSf92 203 lampColorSf93 "              \
  "204 lampColorSf94 "

#define ROW(T, count, highest, order) \
  { #T, &New < T>, count, highest, order }

const BitsType kTypes[] = {
    // Capability exchange, system status, monitoring and snapshot services.
    ROW(GetLogicalDeviceInformation, 22, 21,
        "0 privateDataInReq 1 namedDeviceTypeInAck 2 shortFormDeviceIDInAck "
        "3 miscMonitorCapsInAck 4 maxCallBacksInAck 5 maxAutoAnswerRingsInAck "
        "6 maxActiveCallsInAck 7 maxHeldCallsInAck 8 maxFwdSettingsInAck "
        "9 maxDevicesInConfInAck 10 transAndConfSetupParameter "
        "11 transAndConfSetupConsultationInAck 12 transAndConfSetupHoldMakeInAck "
        "13 transAndConfSetupAlternateInAck 14 transAndConfSetupTwoCallsHoldInAck "
        "15 transAndConfSetupTwoCallsConnectedInAck 16 mediaClassSupportInAck "
        "17 connectionRateListInAck 18 delayToleranceListInAck 19 numberOfChannelsInAck "
        "20 maxChannelBindInAck 21 privateDataInAck"),
    ROW(GetPhysicalDeviceInformation, 9, 8,
        "0 privateDataInReq 1 namedDeviceTypesInAck 2 otherLogicalDeviceListInAck "
        "3 deviceModelNameInAck 4 maxDisplaysInAck 5 maxButtonsInAck 6 maxLampsInAck "
        "7 maxRingPatternsInAck 8 privateDataInAck"),
    ROW(GetSwitchingFunctionDevices, 14, 13,
        "0 requestedDeviceID 1 requestedDeviceCategoryACD 2 requestedDeviceCategoryACDGroup "
        "3 requestedDeviceCategoryHuntGroup 4 requestedDeviceCategoryPickGroup "
        "5 requestedDeviceCategoryOtherGroup 6 requestedDeviceCategoryNetwInterface "
        "7 requestedDeviceCategoryPark 8 requestedDeviceCategoryRouteingDevice "
        "9 requestedDeviceCategoryStation 10 requestedDeviceCategoryVoiceUnit "
        "11 requestedDeviceCategoryOther 12 privateData 13 privateDataInAck"),
    ROW(SwitchingFunctionDevices, 6, 5,
        "0 segmentID 1 deviceListDeviceCategory 2 deviceListNamedDeviceTypes "
        "3 deviceListDeviceAttributes 4 deviceListDeviceModelName 5 privateData"),
    ROW(ChangeSystemStatusFilter, 11, 10,
        "0 requestedStatusFilterInitializing 1 requestedStatusFilterEnabled "
        "2 requestedStatusFilterNormal 3 requestedStatusFilterMessageLost "
        "4 requestedStatusFilterDisabled 5 requestedStatusFilterPartiallyDisabled "
        "6 requestedStatusFilterOverloadImminent 7 requestedStatusFilterOverloadReached "
        "8 requestedStatusFilterOverloadRelieved 9 privateData 10 privateDataInAck"),
    ROW(SystemRegister, 17, 16,
        "0 requestTypesSystemStatus 1 requestTypesRequestSystemStatus "
        "2 requestTypesSwitchingFunctionCapsChanged "
        "3 requestTypesSwitchingFuncionDevicesChanged 4 statusFilterInitializing "
        "5 statusFilterEnabled 6 statusFilterNormal 7 statusFilterMessageLost "
        "8 statusFilterDisabled 9 statusFilterPartiallyDisabled "
        "10 statusFilterOverloadImminent 11 statusFilterOverloadReached "
        "12 statusFilterOverloadRelieved 13 privateDataOctetString 14 privateData "
        "15 privateDataOctetStringInAck 16 privateDataInAck"),
    ROW(SystemStatusRegisterCancel, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(SystemStatusRegisterAbort, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(RequestSystemStatus, 13, 12,
        "0 privateDataInReq 1 systemStatusInitializing 2 systemStatusEnabled "
        "3 systemStatusNormal 4 systemStatusMessageLost 5 systemStatusDisabled "
        "6 systemStatusPartiallyDisabled 7 systemStatusOverloadImminent "
        "8 systemStatusOverloadReached 9 systemStatusOverloadRelieved 10 privateDataInAck "
        "11 switchingFunctionSupportsSending 12 switchingFunctionSupportsReceiving"),
    ROW(SystemStatus1, 13, 12,
        "0 systemStatusInitializing 1 systemStatusEnabled 2 systemStatusNormal "
        "3 systemStatusMessageLost 4 systemStatusDisabled 5 systemStatusPartiallyDisabled "
        "6 systemStatusOverloadImminent 7 systemStatusOverloadReached "
        "8 systemStatusOverloadRelieved 9 privateData 10 privateDataInAck "
        "11 switchingFunctionSupportsSending 12 switchingFunctionSupportsReceiving"),
    ROW(SwFunctionCapsChanged, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(SwFunctionDevicesChanged, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(ChangeMonitorFilter, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(MonitorStart, 14, 13,
        "0 monitorObjectDevice 1 monitorObjectCall 2 requestedMonitorFilter 3 monitorTypeCall "
        "4 monitorTypeDevice 5 monitorMediaClassParameter 6 monitorMediaClassAudio "
        "7 monitorMediaClassData 8 monitorMediaClassImage 9 monitorMediaClassVoice "
        "10 monitorExistingCallsInAck 11 privateDataInAck 12 callIDOnly "
        "13 swDomainDefaultForMonitorTypeIsDevice"),
    ROW(MonitorStop, 4, 3,
        "0 privateData 1 privateDataInAck 2 switchingFunctionSupportsSending "
        "3 switchingFunctionSupportsReceiving"),
    ROW(SnapshotCall, 14, 13,
        "0 privateData 1 locaConnectionStateInAck 2 mediaServiceInfoListInAck "
        "3 mediaServiceVersionInAck 4 mediaServiceInstanceInAck 5 mediaStreamID "
        "6 connectionInformation 7 mediaCallCharacteristicsInAck 8 callCharacteristicsInAck "
        "9 callingDeviceInAck 10 calledDeviceInAck 11 privateDataInAck 12 callIDOnly "
        "13 reportsWithSnapsCallData"),
    ROW(SnapshotDevice, 12, 11,
        "0 privateData 1 localCallStateCompoundCallState 2 localCallStateSimpleCallState "
        "3 localCallStateUnknown 4 mediaServiceInfoListInAck 5 mediaServiceVersionInAck "
        "6 mediaServiceInstanceInAck 7 mediaStreamID 8 connectionInformation "
        "9 mediaCallCharacteristicsInAck 10 privateDataInAck 11 reportsWithSnapsDeviceData"),
    ROW(SnapshotCallData, 8, 7,
        "0 segmentID 1 localConnectionState 2 mediaServiceInformationList "
        "3 mediaServiceVersion 4 mediaServiceInstance 5 mediaStreamID 6 connectionInformation "
        "7 privateData"),
    ROW(SnapshotDeviceData, 11, 10,
        "0 segmentID 1 localCallStateCompoundCallState 2 localCallStateSimpleCallState "
        "3 localCallStateUnknown 4 mediaServiceInformationList 5 mediaServiceVersion "
        "6 mediaServiceInstance 7 mediaStreamID 8 connectionInformation "
        "9 mediaCallCharacteristics 10 privateData"),
    // Capability components.
    ROW(DeviceIDFormat, 31, 30,
        "0 dialableDigitsAsterix 1 dialableDigitsHash 2 dialableDigitsABCD "
        "3 dialableDigitsExclamation 4 dialableDigitsP 5 dialableDigitsT "
        "6 dialableDigitsComma 7 dialableDigitsW 8 dialableDigitsAt 9 dialableDigitsDollar "
        "10 dialableDigitsSemicolon 11 sFReprExclamation 12 sFReprEt 13 sFReprSlash "
        "14 sFReprPercent 15 sFReprNM 16 sFReprGeneric 17 sFReprImplicitTON "
        "18 sFReprPubTONUnkown 19 sFReprPubTONInternal 20 sFReprPubTONNational "
        "21 sFReprPubTONSubscriber 22 sFReprPubTONAbbreviated 23 sFReprPriTONUnknown "
        "24 sFReprPriTONLevel3 25 sFReprPriTONLevel2 26 sFReprPriTONLevel1 "
        "27 sFReprPriTONLocal 28 sFReprPriTONAbbreviated 29 sFReprOther 30 deviceNumber"),
    ROW(SwDomainFeatures, 15, 14,
        "0 isForwardingBefore 1 isForwardingAfter 2 swFunctionDefaultSettings 3 userSpecific "
        "4 userSpecificDefaultFowardingType 5 userSpecificDefaultForwardDestination "
        "6 negativeAcknowledgment 7 supportFailedWithAssConn 8 supportFailedWithoutAssConn "
        "9 supportFailedWithAssConnNotReportet 10 recall 11 callBack 12 extCallsIncoming "
        "13 extCallsOutgoing 14 prompting"),
    ROW(SwAppearanceAddressability, 2, 1, "0 nonAddressable 1 addressable"),
    ROW(SwAppearanceTypes, 6, 5,
        "0 selectedStandard 1 basicStandard 2 basicBridged 3 exclusiveBridged "
        "4 independentSharedBridged 5 interDependentSharedBridged"),
    ROW(TimeStampMode, 3, 2, "0 allEvents 1 allAcks 2 allServReqs"),
    ROW(MiscMonitorCaps, 5, 4,
        "0 groupInclusivModel 1 groupExclusiveModel 2 monitorPhysicalElement "
        "3 acdDeviceInclusiv 4 acdDeviceExclusiv"),
    ROW(GroupDeviceAttributes, 4, 3, "0 acd 1 hunt 2 pick 3 other"),
    ROW(ACDModels, 2, 1, "0 visibleACDRelatedDevices 1 nonVisibleACDRelatedDevices"),
    ROW(AgentLogOnModels, 4, 3,
        "0 logOnToACDDevice 1 logOnToACDGroupExplOneStep 2 logOnToACDGroupExplTwoSteps "
        "3 logOnToACDImplOneStep"),
    ROW(TransAndConfSetup, 5, 4,
        "0 consultationCall 1 holdCallMakeCall 2 alternateCall 3 twoCallsInHold "
        "4 twoCallsInConnected"),
    ROW(ConnectionModeBMap, 10, 9,
        "0 consultationConference 1 consultationConferenceHold 2 deflect 3 directedPickup "
        "4 join 5 singleStepConference 6 singleStepConferenceHold 7 singleStepTransfer "
        "8 transfer 9 direct"),
    // Call control services.
    ROW(AcceptCall, 6, 5,
        "0 correlatorData 1 userData 2 privateData 3 privateDataInAck 4 deviceIDOnly "
        "5 ackModelMultiStep"),
    ROW(AlternateCall, 13, 12,
        "0 alerting 1 hold 2 queued 3 connectionReservation 4 consultOptionConsultOnly "
        "5 consultOptionTransferOnly 6 consultOptionConferenceOnly "
        "7 consultOptionUnrestricted 8 privateData 9 privateDataInAck 10 deviceIDOnly "
        "11 ackModelMultiStep 12 supportsOfferedModeOfAlerting"),
    ROW(AnswerCall, 10, 9,
        "0 alerting 1 initiated 2 queued 3 correlatorData 4 userData 5 privateData "
        "6 privateDataInAck 7 deviceIDOnly 8 supportsOfferedModeOfAlerting "
        "9 ackModelMultiStep"),
    ROW(CallBack, 11, 10,
        "0 alerting 1 null 2 failed 3 queued 4 callCharacteristics 5 privateData "
        "6 targetDeviceInAck 7 privateDataInAck 8 deviceIDOnly 9 moreCallBacksNegAck "
        "10 ackModelMultiStep"),
    ROW(CallBackMessage, 10, 9,
        "0 alerting 1 null 2 failed 3 queued 4 privateData 5 targetDeviceInAck "
        "6 privateDataInAck 7 deviceIDOnly 8 moreCallBacksNegAck 9 ackModelMultiStep"),
    ROW(CampOnCall, 4, 3, "0 privateData 1 privateDataInAck 2 deviceIDOnly 3 ackModelMultiStep"),
    ROW(ClearCall, 12, 11,
        "0 alerting 1 connected 2 failed 3 queued 4 initiated 5 hold 6 userData 7 privateData "
        "8 privateDataInAck 9 deviceIDOnly 10 callIDOnly 11 ackModelMultiStep"),
    ROW(ClearConnection, 12, 11,
        "0 alerting 1 connected 2 fail 3 queued 4 initiated 5 hold 6 correlatorData "
        "7 userData 8 privateData 9 privateDataInAck 10 deviceIDOnly 11 ackModelMultiStep"),
    ROW(ConferenceCall, 13, 12,
        "0 activeCallConnected 1 activeCallHold 2 heldCallConnected 3 heldCallHold "
        "4 privateData 5 connectionParameterInAck 6 endpointDeviceID "
        "7 resultingConnectionInfo 8 conferenceCallOnfoInAck 9 privateDataInAck "
        "10 protectedAgainstClearing 11 deviceIDOnly 12 ackModelMultiStep"),
    ROW(ConsultationCall, 29, 28,
        "0 connectionReservation 1 accountCode 2 authCode 3 correlatorData 4 userData "
        "5 callCharacteristics 6 callCharacteristicsACDCall 7 callCharacteristicsPriorityCall "
        "8 callCharacteristicsMaintenanceCall 9 callCharacteristicsDirectAgent "
        "10 callCharacteristicsAssistCall 11 callCharacteristicsVoiceUnitCall "
        "12 mediaCallCharacteristics 13 callingConnectionInfo 14 flowDirectionTransmit "
        "15 flowDirectionReceive 16 flowDirectionTransmitAndReceive 17 numberOfChannels "
        "18 consultOptionConsultOnly 19 consultOptionTransferOnly "
        "20 consultOptionConferenceOnly 21 consultOptionUnrestricted 22 privateData "
        "23 initiatedCallInfoInAck 24 privateDataInAck 25 deviceIDOnly 26 multiStage "
        "27 supportsAdjustmentOfMediaCharacteristics 28 ackModelMultiStep"),
    ROW(DeflectCall, 11, 10,
        "0 alerting 1 connected 2 failed 3 hold 4 queued 5 correlatorData 6 userData "
        "7 privateData 8 privateDataInAck 9 deviceIDOnly 10 ackModelMultiStep"),
    ROW(DialDigits, 5, 4,
        "0 correlatorData 1 privateData 2 privateDataInAck 3 deviceIDOnly 4 ackModelMultiStep"),
    ROW(DirectedPickupCall, 15, 14,
        "0 alerting 1 hold 2 queued 3 connected 4 correlatorData 5 userData 6 privateData "
        "7 pickedCallInAck 8 pickedCallInfoInAck 9 privateDataInAck 10 deviceIDOnly "
        "11 supportsOfferedModeOfAlerting 12 supportsPrompting 13 promptingMode "
        "14 ackModelMultiStep"),
    ROW(GroupPickupCall, 15, 14,
        "0 alerting 1 connected 2 hold 3 queued 4 pickGroup 5 correlatorData 6 userData "
        "7 privateData 8 pickedCallInAck 9 pickedCallInfoInAck 10 privateDataInAck "
        "11 supportsPrompting 12 promptingMode 13 supportsOfferedModeOfAlerting "
        "14 ackModelMultiStep"),
    ROW(HoldCall, 5, 4,
        "0 connectionReservation 1 privateData 2 privateDataInAck 3 deviceIDOnly "
        "4 ackModelMultiStep"),
    ROW(IntrudeCall, 10, 9,
        "0 participationTypeSilent 1 participationTypeActive 2 userData 3 privateData "
        "4 conferencedCallInfoInAck 5 privateDataInAck 6 deviceIDOnly 7 supportsConference "
        "8 supportsAlternate 9 ackModelMultiStep"),
    ROW(JoinCall, 15, 14,
        "0 autoOriginatePrompt 1 autoOriginateDoNotPrompt 2 participationTypeSilent "
        "3 participationTypeActive 4 accountCode 5 authCode 6 correlatorData 7 userData "
        "8 conferencedCallInAck 9 conferencedCallInfoInAck 10 privateDataInAck "
        "11 deviceIDOnly 12 supportsPrompting 13 promptingMode 14 ackModelMultiStep"),
    ROW(MakeCall, 26, 25,
        "0 initiated 1 null 2 accountCode 3 authCode 4 autoOriginatePrompt "
        "5 autoOriginateDoNotPrompt 6 correlatorData 7 userData 8 callCharacteristics "
        "9 callCharacteristicsACDCall 10 callCharacteristicsPriorityCall "
        "11 callCharacteristicsMaintenanceCall 12 callCharacteristicsDirectAgent "
        "13 callCharacteristicsAssistCall 14 callCharacteristicsVoiceUnitCall "
        "15 mediaCallCharacteristics 16 callingConnectionInfo 17 privateData "
        "18 initiatedCallInfoInAck 19 privateDataInAck 20 multiStage 21 supportsPrompting "
        "22 promptingMode 23 offHook 24 mediaCharacteristicsAdjustable 25 ackModelMultiStep"),
    ROW(MakePredictiveCall, 35, 34,
        "0 signallingDetection 1 signallingConditionCallDelivered "
        "2 signallingConditionCallEstablished 3 signallingConditionActionDestinationDetection "
        "4 signallingConditionActionRemainConnected 5 destinationDetection "
        "6 destinationConditionHumanVoice 7 destinationConditionAnsweringMachine "
        "8 destinationConditionFax 9 destinationActionClearConnection "
        "10 destinationActionRemainConnected 11 defaultActionClearConnection "
        "12 defaultActionRemainConnected 13 accountCode 14 authCode 15 autoOriginatePrompt "
        "16 autoOriginateDoNotPrompt 17 alertTime 18 correlatorData 19 callCharacteristics "
        "20 callCharacteristicsACDCall 21 callCharacteristicsPriorityCall "
        "22 callCharacteristicsMaintenanceCall 23 callCharacteristicsDirectAgent "
        "24 callCharacteristicsAssistCall 25 callCharacteristicsVoiceUnitCall 26 userData "
        "27 privateData 28 initiatedCallInfoInAck 29 privateDataInAck 30 deviceIDOnly "
        "31 supportsPrompting 32 promptingMode 33 reservesCallingDevice 34 ackModelMultiStep"),
    ROW(ParkCall, 8, 7,
        "0 hold 1 connected 2 correlatorData 3 privateData 4 parkedToInAck 5 privateDataInAck "
        "6 deviceIDOnly 7 ackModelMultiStep"),
    ROW(ReconnectCall, 9, 8,
        "0 alerting 1 connected 2 fail 3 initiated 4 queued 5 privateData 6 privateDataInAck "
        "7 deviceIDOnly 8 ackModelMultiStep"),
    ROW(RetrieveCall, 4, 3, "0 privateData 1 privateDataInAck 2 deviceIDOnly 3 ackModelMultiStep"),
    ROW(SingleStepConference, 11, 10,
        "0 participationTypeActive 1 participationTypeSilent 2 accountCode 3 authCode "
        "4 correlatorData 5 userData 6 privateData 7 conferencedCallInfoInAck "
        "8 privateDataInAck 9 deviceIDOnly 10 ackModelMultiStep"),
    ROW(SingleStepTransfer, 13, 12,
        "0 accountCode 1 authCode 2 correlatorData 3 userData 4 privateData "
        "5 connectionParameterInAck 6 endpointDeviceID 7 resultionConnectionInformation "
        "8 transferredCollInfoInAck 9 privateDataInAck 10 deviceIDOnly 11 multipleDevices "
        "12 ackModelMultiStep"),
    ROW(TransferCall, 13, 12,
        "0 activeCallConnected 1 activeCallHold 2 heldCallConnected 3 heldCallHold "
        "4 privateData 5 connectionsParameterInAck 6 endpointDeviceID "
        "7 resultingConnectionInformation 8 transferredCallInfoInAck 9 privateDataInAck "
        "10 deviceIDOnly 11 multipleDevices 12 ackModelMultiStep"),
    // Call control events (five print callLinkageData before privateData).
    ROW(Bridged, 8, 7,
        "0 correlatorData 1 userData 2 servicesPermitted 3 mediaCallCharacteristics "
        "4 callCharacteristics 5 bridgedConnectionInfo 7 callLinkageData 6 privateData"),
    ROW(CallCleared, 7, 6,
        "0 correlatorData 1 userData 2 mediaCallCharacteristics 3 callCharacteristics "
        "6 callLinkageData 4 privateData 5 callIDOnly"),
    ROW(Conferenced, 8, 7,
        "0 confereceConnectionsEndpointDeviceID 1 confereceConnectionsresultingConnectionInfo "
        "2 userData 3 servicesPermitted 4 mediaCallCharacteristics 5 callCharacteristics "
        "6 bridgedConnectionInfo 7 privateData"),
    ROW(ConnectionCleared, 21, 20,
        "0 correlatorData 1 userData 2 chargingInfo 3 numberUnitsNumberOfChargingUnits "
        "4 numberUnitsTypeOfUnits 5 numberUnitsNumberOfCurrencyUnits "
        "6 typeOfChargingInfoSubTotal 7 typeOfChargingInfoTotal "
        "8 chargingMultiplierAThousandth 9 chargingMultiplierAHundredth "
        "10 chargingMultiplierATenth 11 chargingMultiplierOne 12 chargingMultiplierTen "
        "13 chargingMultiplierHundred 14 chargingMultiplierThousand 15 servicesPermitted "
        "16 mediaCallCharacteristics 17 callCharacteristics 18 droppedConnectionInfo "
        "20 callLinkageData 19 privateData"),
    ROW(Delivered, 9, 8,
        "0 originatingNIDConnection 1 userData 2 servicesPermitted 3 netwCallingDevice "
        "4 netwCalledDevice 5 mediaCallCharacteristics 6 callCharacteristics 7 connectionInfo "
        "8 privateData"),
    ROW(DigitsDialed, 6, 5,
        "0 servicesPermitted 1 netwCallingDevice 2 netwCalledDevice 3 diallingConnectionInfo "
        "4 callCharacteristics 5 privateData"),
    ROW(Diverted, 11, 10,
        "0 callingDevice 1 calledDevice 2 userData 3 servicesPermitted "
        "4 mediaCallCharacteristics 5 callCharacteristics 6 connectionInfo "
        "7 netwCallingDevice 8 netwCalledDevice 9 privateData 10 sendsDivertedToAll"),
    ROW(Established, 9, 8,
        "0 originatingNIDConnection 1 userData 2 servicesPermitted 3 netwCallingDevice "
        "4 netwCalledDevice 5 mediaCallCharacteristics 6 callCharacteristics "
        "7 establishedConnectionInfo 8 privateData"),
    ROW(Failed, 10, 9,
        "0 originatingNIDConnection 1 userData 2 servicesPermitted 3 netwCallingDevice "
        "4 netwCalledDevice 5 mediaCallCharacteristics 6 callCharacteristics "
        "7 failedConnectionInfo 8 privateData 9 callIDOnly"),
    ROW(Held, 7, 6,
        "0 correlatorData 1 servicesPermitted 2 mediaCallCharacteristics "
        "3 callCharacteristics 4 heldConnectionInfo 6 callLinkageData 5 privateData"),
    ROW(NetwCapsChanged, 43, 42,
        "0 progressLocationUser 1 progressLocationPrivateServLocal "
        "2 progressLocationPublicServLocal 3 progressLocationTransit "
        "4 progressLocationPublicServRemote 5 progressLocationPrivateServRemote "
        "6 progressLocationLocal 7 progressLocationInternational "
        "8 progressLocationNetwBeyondInterworking 9 progressLocationOther "
        "10 progressDescriptionISDN 11 progressDescriptionQSIG 12 progressDescriptionOther "
        "13 userData 14 typeOfNetworkISDNPublic 15 typeOfNetworkNonISDNPublic "
        "16 typeOfNetworkISDNPrivate 17 typeOfNetworkNonISDNPrivate 18 typeOfNetworkOther "
        "19 eventsProvidedParameter 20 eventsProvidedBridged 21 eventsProvidedCallCleared "
        "22 eventsProvidedConferenced 23 eventsProvidedConnectionCleared "
        "24 eventsProvidedDelivered 25 eventsProvidedDigitsDialed 26 eventsProvidedDiverted "
        "27 eventsProvidedEstablished 28 eventsProvidedFailed 29 eventsProvidedHeld "
        "30 eventsProvidedNetwCapsChanged 31 eventsProvidedNetwReached "
        "32 eventsProvidedOffered 33 eventsProvidedOriginated 34 eventsProvidedQueued "
        "35 eventsProvidedRetrieved 36 eventsProvidedServiceInitiated "
        "37 eventsProvidedTransferred 38 servicesPermitted 39 mediaCallCharacteristics "
        "40 callCharacteristics 41 outboundConnectionInfo 42 privateData"),
    ROW(NetwReached, 33, 32,
        "0 originatingNIDConnection 1 userData 2 typeOfNetworkISDNPublic "
        "3 typeOfNetworkNonISDNPublic 4 typeOfNetworkISDNPrivate "
        "5 typeOfNetworkNonISDNPrivate 6 typeOfNetworkOther 7 eventsProvidedParameter "
        "8 eventsProvidedBridged 9 eventsProvidedCallCleared 10 eventsProvidedConferenced "
        "11 eventsProvidedConnectionCleared 12 eventsProvidedDelivered "
        "13 eventsProvidedDigitsDialed 14 eventsProvidedDiverted 15 eventsProvidedEstablished "
        "16 eventsProvidedFailed 17 eventsProvidedHeld 18 eventsProvidedNetwCapsChanged "
        "19 eventsProvidedNetwReached 20 eventsProvidedOffered 21 eventsProvidedOriginated "
        "22 eventsProvidedQueued 23 eventsProvidedRetrieved 24 eventsProvidedServiceInitiated "
        "25 eventsProvidedTransferred 26 servicesPermitted 27 mediaCallCharacteristics "
        "28 callCharacteristics 29 outboundConnectionInfo 30 netwCallingDevice "
        "31 netwCalledDevice 32 privateData"),
    ROW(Offered, 9, 8,
        "0 originatingNIDConnection 1 userData 2 servicesPermitted 3 netwCallingDevice "
        "4 netwCalledDevice 5 mediaCallCharacteristics 6 callCharacteristics "
        "7 offeredConnectionInfo 8 privateData"),
    ROW(Originated, 8, 7,
        "0 originatingDevice 1 servicesPermitted 2 netwCallingDevice 3 netwCalledDevice "
        "4 mediaCallCharacteristics 5 callCharacteristics 6 originatedConnectionInfo "
        "7 privateData"),
    ROW(Queued, 10, 9,
        "0 numberQueued 1 callsInFront 2 userData 3 servicesPermitted 4 netwCallingDevice "
        "5 netwCalledDevice 6 mediaCallCharacteristics 7 callCharacteristics "
        "8 queuedConnectionInfo 9 privateData"),
    ROW(Retrieved, 7, 6,
        "0 correlatorData 1 servicesPermitted 2 mediaCallCharacteristics "
        "3 callCharacteristics 4 retrievedConnectionInfo 6 callLinkageData 5 privateData"),
    ROW(ServiceInitiated, 7, 6,
        "0 servicesPermitted 1 mediaCallCharacteristics 2 callCharacteristics "
        "3 initiatedConnectionInfo 4 netwCallingDevice 5 netwCalledDevice 6 privateData"),
    ROW(Transferred, 21, 20,
        "0 transferredConnectionsEndpointDeviceID "
        "1 transferredConnectionsResultingConnectionInfo 2 userData 3 chargingInfo "
        "4 numberUnitsNumberOfChargingUnits 5 numberUnitsTypeOfUnits "
        "6 numberUnitsNumberOfCurrencyUnits 7 typeOfChargingInfoSubTotal "
        "8 typeOfChargingInfoTotal 9 chargingMultiplierAThousandth "
        "10 chargingMultiplierAHundredth 11 chargingMultiplierATenth 12 chargingMultiplierOne "
        "13 chargingMultiplierTen 14 chargingMultiplierHundred 15 chargingMultiplierThousand "
        "16 servicesPermitted 17 mediaCallCharacteristics 18 callCharacteristics "
        "19 connectionInfo 20 privateData"),
    // Call associated and media attachment services and events.
    ROW(AssociateData, 9, 8,
        "0 accountCode 1 authCode 2 correlatorData 3 callQualifyingData 4 privateData "
        "5 privateDataInAck 6 deviceIDOnly 7 rejectsRequestsWithOldConnectionID "
        "8 ackModelMultiStep"),
    ROW(CancelTelephonyTones, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(GenerateDigits, 11, 10,
        "0 digitModeDTMF 1 digitModePulse 2 toneDuration 3 pulseRate 4 pauseDuration "
        "5 privateData 6 privateDataInAck 7 deviceIDOnly 8 supportsDTMFTonesABCD "
        "9 supportsPauseToneChar 10 ackModelMultiStep"),
    ROW(GenerateTelephonyTones, 126, 125,
        TONES_TO_SEND "121 toneDuration 122 privateData 123 privateDataInAck "
                      "124 deviceIDOnly 125 ackModelMultiStep"),
    ROW(SendUserInformation, 4, 3,
        "0 privateData 1 privateDataInAck 2 deviceIDOnly 3 ackModelMultiStep"),
    ROW(CallInformation, 11, 10,
        "0 callingDevice 1 accountInfo 2 authorisatinonCode 3 correlatorData "
        "4 servicesPermitted 5 userData 6 callQualifyingData 7 connectionInfo "
        "10 callLinkageData 8 privateData 9 genCallInfoForOutdatedConnID"),
    ROW(Charging, 13, 12,
        "0 numberUnitsNumberOfChargingUnits 1 numberUnitsTypeOfUnits "
        "2 numberUnitsNumberOfCurrencyUnits 3 typeOfChargingInfoSubTotal "
        "4 typeOfChargingInfoTotal 5 chargingMultiplierAThousandth "
        "6 chargingMultiplierAHundredth 7 chargingMultiplierATenth 8 chargingMultiplierOne "
        "9 chargingMultiplierTen 10 chargingMultiplierHundred 11 chargingMultiplierThousand "
        "12 privateData"),
    ROW(DigitsGenerated, 4, 3,
        "0 digitsDurationList 1 pauseDurationList 2 connectionInfo 3 privateData"),
    ROW(TelephonyTonesGenerated, 126, 125,
        TONES_TO_SEND "121 toneFrequency 122 toneDuration 123 pauseDurationList "
                      "124 connectionInfo 125 privateData"),
    ROW(ServiceCompletionFailure, 6, 5,
        "0 primaryCallConnectionInfo 1 secondaryCallConnectionInfo "
        "2 otherDevicesPrimaryCallList 3 otherDevicesSecondaryCallList "
        "4 mediaCallCharacteristics 5 privateData"),
    ROW(AttachMediaService, 19, 18,
        "0 mediaServiceVersion 1 mediaServiceInstanceID 2 connectionModeConsultConference "
        "3 connectionModeConsultConferenceHold 4 connectionModeDeflect "
        "5 connectionModeDirectedPickup 6 connectionModeJoin "
        "7 connectionModeSingleStepConference 8 connectionModeSingleStepConferenceHold "
        "9 connectionModeSingleStepTransfer 10 connectionModeTransfer 11 connectionModeDirect "
        "12 requestedConnectionState 13 privateData 14 mediaServiceInstanceIDInAck "
        "15 mediaConnectionInfoInAck 16 privateDataInAck 17 deviceIDOnly 18 ackModelMultiStep"),
    ROW(DetachMediaService, 9, 8,
        "0 alerting 1 connected 2 fail 3 hold 4 queued 5 privateData 6 privateDataInAck "
        "7 deviceIDOnly 8 ackModelMultiStep"),
    ROW(MediaAttached, 7, 6,
        "0 mediaServiceVersion 1 mediaServiceInstanceID 2 mediaStreamID "
        "3 mediaCallCharacteristics 4 callCharacteristics 5 mediaConnectionInfo 6 privateData"),
    ROW(MediaDetached, 7, 6,
        "0 mediaServiceVersion 1 mediaServiceInstanceID 2 mediaStreamID "
        "3 mediaCallCharacteristics 4 callCharacteristics 5 mediaConnectionInfo 6 privateData"),
    // Routeing and physical device services (bit 0 of ReRoute and RouteEnd has no name).
    ROW(RouteRegister, 10, 9,
        "0 routeingDevice 1 requestedMonitorMediaClass 2 requestedMonitorMediaClassAudio "
        "3 requestedMonitorMediaClassData 4 requestedMonitorMediaClassImage "
        "5 requestedMonitorMediaClassVoice 6 privateData 7 actualRouteingMediaClassInAck "
        "8 privateDataInAck 9 allRouteingDevices"),
    ROW(RouteRegisterAbort, 1, 0, "0 privateData"),
    ROW(RouteRegisterCancel, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(ReRoute, 4, 3, "1 replyTimeout 2 correlatorData 3 privateData"),
    ROW(RouteEnd, 6, 5,
        "1 errorValue 2 correlatorData 3 privateData 4 supportsSending 5 supportsReceiving"),
    ROW(RouteReject, 7, 6,
        "0 rejectCauseBusyOverflow 1 rejectCauseQueueTimeOverflow "
        "2 rejectCauseCapacityOverflow 3 rejectCauseCalendarOverflow "
        "4 rejectCauseUnknownOverflow 5 correlatorData 6 privateData"),
    ROW(RouteRequest, 15, 14,
        "0 callingDevice 1 calledDevice 2 routeSelAlgorithmACD 3 routeSelAlgorithmEmergency "
        "4 routeSelAlgorithmLeastCost 5 routeSelAlgorithmNormal "
        "6 routeSelAlgorithmUserDefined 7 priority 8 replyTimeout 9 correlatorData "
        "10 mediaCallCharacteristics 11 callCharacteristics 12 routedCallInfo 13 privateData "
        "14 nonCallRelatedRouteing"),
    ROW(RouteSelect, 7, 6,
        "0 alternateRoutes 1 remainRetriesNoListAvailable 2 remainRetriesNoCountAvailable "
        "3 remainRetriesRetryCount 4 routeUsed 5 correlatorData 6 privateData"),
    ROW(RouteUsed, 4, 3, "0 callingDevice 1 domain 2 correlatorData 3 privateData"),
    ROW(ButtonPress, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(GetAuditoryApparatusInfo, 20, 19,
        "0 auditoryApparatus 1 privateData 2 auditoryApparatusTypeSpeakerphone "
        "3 auditoryApparatusTypeHandset 4 auditoryApparatusTypeHeadset "
        "5 auditoryApparatusTypeSpeakerOnlyPhone 6 auditoryApparatusTypeother "
        "7 speakerPresent 8 speakerVolumeSettable 9 speakerVolumeReadable "
        "10 speakerMuteSettable 11 speakerMuteReadable 12 microphonePresent "
        "13 microphoneGainSettable 14 microphoneGainReadable 15 microphoneMuteSettable "
        "16 microphoneMuteReadable 17 hookswitchSettable 18 hookswitchOnHook "
        "19 privateDataInAck"),
    ROW(GetButtonInformation, 9, 8,
        "0 button 1 privateData 2 buttonLabelInAck 3 buttonLabelSettableInAck "
        "4 buttonFunctionInAck 5 buttonAssociatedNumberInAck "
        "6 buttonAssociatedNumberSettableInAck 7 listOfLampsInAck 8 privateDataInAck"),
    ROW(GetDisplay, 6, 5,
        "0 displayID 1 privateData 2 characterSetASCII 3 characterSetUnicode "
        "4 characterSetProprietary 5 privateDataInAck"),
    ROW(GetHookSwitchStatus, 3, 2, "0 hookSwitch 1 privateData 2 privateDataInAck"),
    ROW(GetLampInfo, 6, 5,
        "0 lamp 1 privateData 2 lampLabelInAck 3 buttonInAck 4 lampColorInAck "
        "5 privateDataInAck"),
    ROW(GetLampMode, 9, 8,
        "0 lamp 1 privateData 2 lampModeInAck 3 lampBrightnessNormal 4 lampBrightnessDim "
        "5 lampBrightnessBright 6 lampColorInAck 7 buttonInAck 8 privateDataInAck"),
    ROW(GetMessageWaitingIndicator, 4, 3,
        "0 privateData 1 deviceForMsgInAck 2 lampIsPresentInAck 3 privateDataInAck"),
    ROW(GetMicrophoneGain, 4, 3,
        "0 auditoryApparatus 1 privateData 2 micGainAbsInAck 3 privateDataInAck"),
    ROW(GetMicrophoneMute, 3, 2, "0 auditoryApparatus 1 privateData 2 privateDataInAck"),
    ROW(GetRingerStatus, 7, 6,
        "0 ringer 1 privateData 2 ringCountInAck 3 ringPatternInAck 4 ringVolumeInAck "
        "5 ringVolumeAbsInAck 6 privateDataInAck"),
    ROW(GetSpeakerMute, 3, 2, "0 auditoryApparatus 1 privateDataInAck 2 privateData"),
    ROW(GetSpeakerVolume, 4, 3,
        "0 auditoryApparatus 1 privateData 2 speakerVolAbsInAck 3 privateDataInAck"),
    ROW(SetButtonInformation, 5, 4,
        "0 buttonLabel 1 buttonAssociatedNumber 2 privateData 3 privateDataInAck "
        "4 ackModelMultiStep"),
    ROW(SetDisplay, 7, 6,
        "0 physBaseRowNumber 1 physColumnRowNumber 2 offset 3 privateData 4 privateDataInAck "
        "5 supportsModifyingPosition 6 ackModelMultiStep"),
    ROW(SetHookSwitchStatus, 2, 1, "0 privateData 1 ackModelMultiStep"),
    ROW(SetLampMode, 208, 207,
        LAMP_MODES_AND_COLORS "205 privateData 206 privateDataInAck 207 ackModelMultiStep"),
    ROW(SetMessageWaitingIndicator, 4, 3,
        "0 deviceForMsg 1 privateData 2 privateDataInAck 3 ackModelMultiStep"),
    ROW(SetMicrophoneGain, 5, 4,
        "0 microphoneGainAbs 1 microphoneGainInc 2 privateData 3 privateDataInAck "
        "4 ackModelMultiStep"),
    ROW(SetMicrophoneMute, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(SetRingerStatus, 7, 6,
        "0 ringerModeRinging 1 ringerModeNotRinging 2 ringVolumeAbs 3 ringVolumeInc "
        "4 privateData 5 privateDataInAck 6 ackModelMultiStep"),
    ROW(SetSpeakerMute, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(SetSpeakerVolume, 7, 6,
        "0 speakerVolumeAbs 1 speakerVolumeInc 2 privateData 3 privateDataInAck "
        "4 ackModelMultiStep 5 resettedAfterCall 6 notSettableWhileActive"),
    // Physical device events.
    ROW(ButtonInformation, 4, 3,
        "0 buttonLabel 1 buttonAssociatedNumber 2 buttonPressIndicator 3 privateData"),
    ROW(ButtonPressEvent, 3, 2, "0 buttonLabel 1 buttonAssociatedNumber 2 privateData"),
    ROW(DisplayUpdated, 4, 3,
        "0 characterSetASCII 1 characterSetUnicode 2 characterSetProprietary 3 privateData"),
    ROW(Hookswitch, 1, 0, "0 privateData"),
    ROW(LampMode, 206, 205, LAMP_MODES_AND_COLORS "205 privateData"),
    ROW(MessageWaiting, 2, 1, "0 deviceForMsg 1 privateData"),
    ROW(MicrophoneGain, 3, 2, "0 microphoneGainAbs 1 microphoneGainInc 2 privateData"),
    ROW(MicrophoneMute, 1, 0, "0 privateData"),
    ROW(RingerStatus, 7, 6,
        "0 ringerModeRinging 1 ringerModeNotRinging 2 ringCount 3 ringPattern 4 ringVolumeAbs "
        "5 ringVolumeInc 6 privateData"),
    ROW(SpeakerMute, 1, 0, "0 privateData"),
    ROW(SpeakerVolume, 3, 2, "0 speakerVolumeAbs 1 speakerVolumeInc 2 privateData"),
    // Logical device services and events.
    ROW(CallBackNonCallRel, 4, 3,
        "0 privateData 1 privateDataInAck 2 additionalReqForbidden 3 ackModelMultiStep"),
    ROW(CallBackMsgNonCallRel, 4, 3,
        "0 privateData 1 privateDataInAck 2 additionalReqForbidden 3 ackModelMultiStep"),
    ROW(CancelCallBack, 4, 3,
        "0 privateData 1 privateDataInAck 2 ackModelMultiStep 3 supportsClearing"),
    ROW(CancelCallBackMsg, 4, 3,
        "0 privateData 1 privateDataInAck 2 ackModelMultiStep 3 supportsClearing"),
    ROW(GetAgentState, 8, 7,
        "0 acdGroup 1 privateData 2 agentStateListAgentIDInAck 3 agentGroupInAck "
        "4 pendingAgentStateInAck 5 agentStateConditionForcedPauseInAck "
        "6 agentStateConditionPauseInAck 7 privateDataInAck"),
    ROW(GetAutoAnswer, 3, 2, "0 privateData 1 numberOfRingsInAck 2 privateDataInAck"),
    ROW(GetAutoWorkMode, 3, 2, "0 privateData 1 autoWorkIntervalInAck 2 privateDataInAck"),
    ROW(GetCallerIDStatus, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(GetDoNotDisturb, 6, 5,
        "0 privateData 1 callOriginParameterInAck 2 callOriginInternInAck "
        "3 callOriginExternInAck 4 callingDeviceListInAck 5 privateDataInAck"),
    ROW(GetForwarding, 21, 20,
        "0 privateData 1 forwardListInAck 2 forwardListImmediateInAck 3 forwardListBusyInAck "
        "4 forwardListDNDInAck 5 forwardListNoAnsInAck 6 forwardListBusyIntInAck "
        "7 forwardListBusyExtInAck 8 forwardListDNDIntInAck 9 forwardListDNDExtInAck "
        "10 forwardListNoAnsIntInAck 11 forwardListNoAnsExtInAck 12 forwardListImmIntInAck "
        "13 forwardListImmExtInAck 14 forwardDNInAck 15 forwardDefaultInAck "
        "16 forwardDefaultTypeAndDNInAck 17 forwardDefaultTypeInAck 18 forwardDefaultDNInAck "
        "19 ringCountInAck 20 privateDataInAck"),
    ROW(GetLastNumberDialed, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(GetRouteingMode, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(SetAgentState, 18, 17,
        "0 requestedAgentStateLoggedOn 1 requestedAgentStateLoggedOff "
        "2 requestedAgentStateNotReady 3 requestedAgentStateReady "
        "4 requestedAgentStateWorkingAfterCall 5 agentID 6 password 7 group 8 privateData "
        "9 pendingAgentStateWorkingAfterCallInAck 10 pendingAgentStateNotReadyInAck "
        "11 pendingAgentStateNullInAck 12 privateDataInAck 13 ackModelMultiStep "
        "14 groupDeviceAllowedInReq 15 aCDDeviceAllowedInReq 16 delayTransitionIfBusy "
        "17 delayTransitionIfWorkingAfterCall"),
    ROW(SetAutoAnswer, 4, 3,
        "0 numberOfRings 1 privateData 2 privateDataInAck 3 ackModelMultiStep"),
    ROW(SetAutoWorkMode, 6, 5,
        "0 autoWorkInterval 1 privateData 2 privateDataInAck 3 ackModelMultiStep "
        "4 groupDeviceAllowedInReq 5 aCDDeviceAllowedInReq"),
    ROW(SetCallerIDStatus, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(SetDoNotDisturb, 6, 5,
        "0 callOriginationInternal 1 callOriginationExternal 2 callingDeviceList "
        "3 privateData 4 privateDataInAck 5 ackModelMultiStep"),
    ROW(SetForwarding, 17, 16,
        "0 forwardingTypeBusy 1 forwardingTypeBusyInt 2 forwardingTypeBusyExt "
        "3 forwardingTypeDND 4 forwardingTypeDNDInt 5 forwardingTypeDNDExt "
        "6 forwardingTypeNoAns 7 forwardingTypeNoAnsInt 8 forwardingTypeNoAnsExt "
        "9 forwardingTypeImmediate 10 forwardingTypeImmInt 11 forwardingTypeImmExt "
        "12 forwardDN 13 ringCount 14 privateData 15 privateDataInAck 16 ackModelMultiStep"),
    ROW(SetRouteingMode, 3, 2, "0 privateData 1 privateDataInAck 2 ackModelMultiStep"),
    ROW(AgentBusy, 8, 7,
        "0 agentID 1 acdGroup 2 pendingAgentStateWorkingAfterCall 3 pendingAgentStateNotReady "
        "4 pendingAgentStateReady 5 pendingAgentStateNull 6 cause 7 privateData"),
    ROW(AgentLoggedOff, 5, 4, "0 agentID 1 acdGroup 2 agentPassword 3 cause 4 privateData"),
    ROW(AgentLoggedOn, 5, 4, "0 agentID 1 acdGroup 2 agentPassword 3 cause 4 privateData"),
    ROW(AgentNotReady, 4, 3, "0 agentID 1 acdGroup 2 cause 3 privateData"),
    ROW(AgentReady, 4, 3, "0 agentID 1 acdGroup 2 cause 3 privateData"),
    ROW(AgentWorkingAfterCall, 7, 6,
        "0 agentID 1 acdGroup 2 pendingAgentStateNotReady 3 pendingAgentStateReady "
        "4 pendingAgentStateNull 5 cause 6 privateData"),
    ROW(AutoAnswer, 2, 1, "0 numberOfRings 1 privateData"),
    ROW(AutoWorkMode, 1, 0, "0 privateData"),
    ROW(CallBackEvent, 1, 0, "0 privateData"),
    ROW(CallBackMessageEvent, 1, 0, "0 privateData"),
    ROW(CallerIDStatus, 1, 0, "0 privateData"),
    ROW(DoNotDisturb, 5, 4,
        "0 callOriginationParameter 1 callOriginationInternal 2 callOriginationExternal "
        "3 callingDeviceList 4 privateData"),
    ROW(Forwarding, 18, 17,
        "0 forwardingTypeBusy 1 forwardingTypeBusyInt 2 forwardingTypeBusyExt "
        "3 forwardingTypeDND 4 forwardingTypeDNDInt 5 forwardingTypeDNDExt "
        "6 forwardingTypeNoAns 7 forwardingTypeNoAnsInt 8 forwardingTypeNoAnsExt "
        "9 forwardingTypeImmediate 10 forwardingTypeImmInt 11 forwardingTypeImmExt "
        "12 forwardTo 13 forwardDefaultTypeAndDN 14 forwardDefaultType 15 forwardDefaultDN "
        "16 ringCount 17 privateData"),
    ROW(RouteingMode, 1, 0, "0 privateData"),
    // Device maintenance events, I/O, data path and data collection services.
    ROW(BackInService, 2, 1, "0 cause 1 privateData"),
    ROW(DeviceCapsChanged, 2, 1, "0 cause 1 privateData"),
    ROW(OutOfService, 2, 1, "0 cause 1 privateData"),
    ROW(IoRegister, 4, 3, "0 ioDevice 1 privateData 2 privateDataInAck 3 allIODevices"),
    ROW(IoRegisterAbort, 1, 0, "0 privateData"),
    ROW(IoRegisterCancel, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(DataPathResumed, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(DataPathSuspended, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(FastData, 10, 9,
        "0 objectDevice 1 objectCall 2 dataPathTypeText 3 dataPathTypeVoice "
        "4 displayAttribPhyBaseRowNumber 5 displayAttribPhyBaseColumnNumber "
        "6 displayAttribOffset 7 privateData 8 privateDataInAck 9 supportsModifyingPosition"),
    ROW(ResumeDataPath, 3, 2, "0 privateData 1 privateDataInAck 2 sendsDataPathResumed"),
    ROW(SendBroadcastData, 8, 7,
        "0 privateData 1 dataPathTypeText 2 dataPathTypeVoice 3 displayAttribPhyBaseRowNumber "
        "4 displayAttribPhyBaseColumnNumber 5 displayAttribOffset 6 privateDataInAck "
        "7 supportsModifyingPosition"),
    ROW(SendData, 10, 9,
        "0 displayAttribPhyBaseRowNumber 1 displayAttribPhyBaseColumnNumber "
        "2 displayAttribOffset 3 ioCauseTerminationCharReceived 4 ioCauseCharCountReached "
        "5 ioCauseTimeout 6 ioCauseSfTerminated 7 privateData 8 privateDataInAck "
        "9 supportsModifyingPosition"),
    ROW(SendMulticastData, 7, 6,
        "0 ioData 1 displayAttribPhyBaseRowNumber 2 displayAttribPhyBaseColumnNumber "
        "3 displayAttribOffset 4 privateData 5 privateDataInAck 6 supportsModifyingPosition"),
    ROW(StartDataPath, 15, 14,
        "0 objectDevice 1 objectCall 2 dataPathDirectionCfToObject "
        "3 dataPathDirectionObjectToCf 4 dataPathDirectionBidirectional 5 dataPathTypeText "
        "6 dataPathTypeVoice 7 numberOfCharsToCollect 8 terminationChar 9 timeout "
        "10 privateData 11 numberOfCharsToCollectInAck 12 terminationCharInAck "
        "13 timeoutInAck 14 privateDataInAck"),
    ROW(StopDataPath, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(SuspendDataPath, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(DataCollected, 44, 43,
        "0 digitsDuration 1 digitsPauseDuration 2 toneDetectedBeep 3 toneDetectedBilling "
        "4 toneDetectedBusy 5 toneDetectedCarrier 6 toneDetectedConfirmation "
        "7 toneDetectedDial 8 toneDetectedFaxCNG 9 toneDetectedHold 10 toneDetectedHowler "
        "11 toneDetectedIntrusion 12 toneDetectedModemCNG 13 toneDetectedPark "
        "14 toneDetectedRecordWarning 15 toneDetectedReorder 16 toneDetectedRingback "
        "17 toneDetectedSilence 18 toneDetectedSitVC 19 toneDetectedSitIC "
        "20 toneDetectedSitRO 21 toneDetectedSitNC 22 toneDetectedSf0 23 toneDetectedSf1 "
        "24 toneDetectedSf2 25 toneDetectedSf3 26 toneDetectedSf4 27 toneDetectedSf5 "
        "28 toneDetectedSf6 29 toneDetectedSf7 30 toneDetectedSf8 31 toneDetectedSf9 "
        "32 toneDetectedSf10 33 toneDetectedOther 34 toneFrequency 35 toneDuration "
        "36 tonePauseDuration 37 connectionInfo 38 dcollCauseFushCharReceived "
        "39 dcollCauseCharCountReached 40 dcollCauseTimeout 41 dcollCauseSFTerminated "
        "42 privateData 43 privateDataInAck"),
    ROW(DataCollectionResumed, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(DataCollectionSuspended, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(ResumeDataCollection, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(StartDataCollection, 9, 8,
        "0 objectDevice 1 objectCall 2 dataCollectionTypeDigits 3 dataCollectionTypeTones "
        "4 digitsReportingCriteriaNumChars 5 digitsReportingCriteriaFlushChar "
        "6 digitsReportingCriteriaTimeout 7 privateData 8 privateDataInAck"),
    ROW(StopDataCollection, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(SuspendDataCollection, 2, 1, "0 privateData 1 privateDataInAck"),
    // Voice unit services and events.
    ROW(ConcatenateMsg, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(DeleteMsg, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(PlayMsg, 9, 8,
        "0 duration 1 terminationParameter 2 terminationDurationExceeded "
        "3 terminationDTMFDigitDetected 4 terminationEndOfSpeechDetected 5 terminationSpeech "
        "6 privateData 7 privateDataInAck 8 multipleMsgsSimultaneously"),
    ROW(QueryVoiceAttrib, 30, 29,
        "0 attribToQueryEncodingAlgorithm 1 attribToQuerySamplingRate 2 attribToQueryDuration "
        "3 attribToQueryFilename 4 attribToQueryCurrentPosition 5 attribToQueryCurrentSpeed "
        "6 attribToQueryCurrentVolume 7 attribToQueryCurrentLevel 8 attribToQueryCurrentState "
        "9 connection 10 duration 11 terminationParameter 12 terminationDurationExceeded "
        "13 terminationDTMFDigitDetected 14 terminationEndOfSpeechDetected "
        "15 terminationSpeech 16 privateData 17 attribInAckEncodingAlgorithmADPCM6K "
        "18 attribInAckEncodingAlgorithmADPCM8K 19 attribInAckEncodingAlgorithmMuLawPCM6K "
        "20 attribInAckEncodingAlgorithmALawPCM6K 21 attribInAckSamplingRate "
        "22 attribInAckDuration 23 attribInAckFilename 24 attribInAckCurrentPosition "
        "25 attribInAckCurrentSpeed 26 attribInAckCurrentVolumeAbs 27 attribInAckCurrentGain "
        "28 attribInAckCurrentState 29 privateDataInAck"),
    ROW(RecordMsg, 13, 12,
        "0 samplingRate 1 encodingAlgorithmADPCM6K 2 encodingAlgorithmADPCM8K "
        "3 encodingAlgorithmMuLawPCM6K 4 encodingAlgorithmALawPCM6K 5 maxDuration "
        "6 terminationParameter 7 terminationDurationExceeded 8 terminationDTMFDigitDetected "
        "9 terminationEndOfDataDetected 10 terminationSpeechDetected 11 privateData "
        "12 privateDataInAck"),
    ROW(Reposition, 6, 5,
        "0 periodOfRepositionStartOfMsg 1 periodOfRepositionEndOfMsg "
        "2 periodOfRepositionRelativePointer 3 msgToReposition 4 privateData "
        "5 privateDataInAck"),
    ROW(Resume, 4, 3, "0 msgToResume 1 duration 2 privateData 3 privateDataInAck"),
    ROW(Review, 4, 3,
        "0 periodToResumeStartOfMsg 1 periodToResumeLengthOfReview 2 privateData "
        "3 privateDataInAck"),
    ROW(SetVoiceAttrib, 9, 8,
        "0 currentSpeed 1 currentVolumeAbs 2 currentVolumeInc 3 periodToResumeStartOfMsg "
        "4 periodToResumeLengthOfReview 5 currentGain 6 message 7 privateData "
        "8 privateDataInAck"),
    ROW(Stop, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(Suspend, 3, 2, "0 message 1 privateData 2 privateDataInAck"),
    ROW(SynthesizeMsg, 4, 3, "0 genderMale 1 genderFemale 2 privateData 3 privateDataInAck"),
    ROW(Play, 6, 5, "0 length 1 currentPosition 2 speed 3 cause 4 servicesPermitted 5 privateData"),
    ROW(Record, 6, 5,
        "0 length 1 currentPosition 2 speed 3 cause 4 servicesPermitted 5 privateData"),
    ROW(ReviewEvent, 5, 4, "0 length 1 currentPosition 2 cause 3 servicesPermitted 4 privateData"),
    ROW(StopEvent, 6, 5,
        "0 length 1 currentPosition 2 speed 3 cause 4 servicesPermitted 5 privateData"),
    ROW(SuspendPlay, 5, 4, "0 length 1 currentPosition 2 cause 3 servicesPermitted 4 privateData"),
    ROW(SuspendRecord, 5, 4,
        "0 length 1 currentPosition 2 cause 3 servicesPermitted 4 privateData"),
    ROW(VoiceAttribChanged, 7, 6,
        "0 playVolumeAbs 1 playVolumeInc 2 recordGain 3 speed 4 currentPosition 5 cause "
        "6 privateData"),
    // CDR, escape and private data version services.
    ROW(CdrNotification, 5, 4,
        "0 cdrReasonTimeout 1 cdrReasonThresholdReached 2 cdrReasonOther 3 privateData "
        "4 privateDataInAck"),
    ROW(CdrReport, 57, 56,
        "0 cdrReasonTimeout 1 cdrReasonThresholdReached 2 cdrReasonOther 3 recordNumber "
        "4 recordCreationTime 5 callingDevice 6 calledDevice 7 assocCallingDevice "
        "8 assocCalledDevice 9 netwCallingDevice 10 netwCalledDevice 11 callCharacteristics "
        "12 mediaCallCharacteristics 13 chargedDeviceOperator 14 chargedDeviceNonOperator "
        "15 recordedCall 16 nodeNumberArea0 17 nodeNumberArea1 18 nodeNumberArea2 "
        "19 tarifTable 20 connectionStart 21 connectionEnd 22 connectionDuration "
        "23 accessCode 24 carrier 25 selectedRoute 26 billingIndicatorNormalCharging "
        "27 billingIndicatorReverseCharging 28 billingIndicatorCreditCardCharging "
        "29 billingIndicatorCallForwarding 30 billingIndicatorCallDeflection "
        "31 billingIndicatorCallTransfer 32 billingIndicatorOther 33 chargingInfo "
        "34 suppServiceInfoNormalCall 35 suppServiceInfoConsultationCall "
        "36 suppServiceInfoTransferCall 37 suppServiceInfoCallCompletion "
        "38 suppServiceInfoCallForwarding 39 suppServiceInfoCallDiversion "
        "40 suppServiceInfoConferencing 41 suppServiceInfoIntrusion "
        "42 suppServiceInfoUserUserInfo 43 suppServiceInfoOther "
        "44 reasonForTermNormalClearing 45 reasonForTermUnsuccessfulCallAttempt "
        "46 reasonForTermAbnormalTermination 47 reasonForTermCallTransferred "
        "48 reasonForTermOther 49 authCode 50 accountInfo 51 deviceCategory "
        "52 namedDeviceTypes 53 operatorDevice 54 lastStoredCDRReportSent 55 privateData "
        "56 privateDataInAck"),
    ROW(SendStoredCDRs, 3, 2, "0 timePeriod 1 privateData 2 privateDataInAck"),
    ROW(StartCDRTransmission, 5, 4,
        "0 transferModeTransferAtEndOfCall 1 transferModeTransferOnRequest "
        "2 transferModeTransferOnThresholdReached 3 privateData 4 privateDataInAck"),
    ROW(StopCDRTransmission, 8, 7,
        "0 cdrTermReasonEndOfData 1 cdrTermReasonError 2 cdrTermReasonThresholdReached "
        "3 cdrTermReasonOther 4 privateData 5 privateDataInAck 6 swFunctionSupportsSending "
        "7 swFunctionSupportsReceiving"),
    ROW(EscapeRegister, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(EscapeRegisterCancel, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(EscapeRegisterAbort, 2, 1, "0 privateData 1 privateDataInAck"),
    ROW(Escape, 3, 2,
        "0 privateDataInAck 1 swFunctionSupportsSending 2 swFunctionSupportsReceiving"),
    ROW(PrivateDataVersionSelection, 1, 0, "0 privateDataInAck"),
};

#undef ROW
#undef LAMP_MODES_AND_COLORS
#undef TONES_TO_SEND

using Names = std::vector<std::pair<AsnLen, std::string>>;

Names ParseOrder(const char* order) {
  Names names;
  std::istringstream in(order);
  AsnLen bit;
  std::string name;
  while (in >> bit >> name) names.emplace_back(bit, name);
  return names;
}

std::string BitsPart(const AsnBits& v, bool markup) {
  std::string digits;
  for (AsnLen i = 0; i < v.bitLength; ++i) digits += v.GetBit(i) ? '1' : '0';
  const std::string nr = " -- NrBits = " + std::to_string(v.bitLength) + " --";
  if (!markup) return " = '" + digits + "'B" + nr;
  return " = <BITS>'" + digits + "'B</BITS><REM>" + nr + "</REM>";
}

// The print of v when the given names are those of its set bits, in print order.
std::string Expected(const AsnBits& v, const std::vector<std::string>& names, bool markup) {
  std::string text = BitsPart(v, markup);
  if (v.AllZero()) return text;
  text += markup ? "\n{ <REM>-- true bits -- </REM>\n" : "\n{ -- true bits -- \n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += ",\n";
    text += "  " + std::string(markup ? "<TBIT>" : "") + names[i] + (markup ? "</TBIT>" : "");
  }
  return text + "\n}";
}

// The octets BEnc writes for count bits, all set or all clear: tag, length, unused bits, data.
Bytes Encoding(AsnLen count, bool allSet) {
  const AsnLen octets = (count + 7) / 8;
  const unsigned unused = count % 8 ? 8 - count % 8 : 0;
  Bytes out{0x03, static_cast<unsigned char>(octets + 1), static_cast<unsigned char>(unused)};
  for (AsnLen i = 0; i < octets; ++i) out.push_back(allSet ? 0xFF : 0x00);
  if (allSet) out.back() = static_cast<unsigned char>(0xFF << unused);
  return out;
}

class CapabilityBitsTable : public ::testing::TestWithParam<BitsType> {};

TEST_P(CapabilityBitsTable, CountAndHighestNamedBit) {
  const BitsType& t = GetParam();
  const auto value = t.make();
  EXPECT_EQ(value->bitLength, t.count);
  EXPECT_TRUE(value->AllZero());
  const Names names = ParseOrder(t.order);
  ASSERT_FALSE(names.empty());
  AsnLen top = 0;
  std::set<AsnLen> bits;
  std::set<std::string> seen;
  for (const auto& [bit, name] : names) {
    top = std::max(top, bit);
    EXPECT_TRUE(bits.insert(bit).second) << "bit " << bit << " named twice";
    EXPECT_TRUE(seen.insert(name).second) << name << " on two bits";
  }
  EXPECT_EQ(top, t.highest);
  EXPECT_LT(t.highest, t.count);
}

TEST_P(CapabilityBitsTable, NoBitSetRoundTripsAndPrintsOneLine) {
  const BitsType& t = GetParam();
  const auto fresh = t.make();
  EXPECT_EQ(ToHex(Encode(*fresh).bytes), ToHex(Encoding(t.count, false)));
  const auto decoded = t.make();
  decoded->SetBit(0);
  ASSERT_TRUE(Decode(*decoded, Encoding(t.count, false)).ok);
  EXPECT_EQ(decoded->bitLength, t.count);
  EXPECT_TRUE(decoded->AllZero());
  EXPECT_EQ(ToHex(Encode(*decoded).bytes), ToHex(Encoding(t.count, false)));
  for (bool markup : {false, true}) {
    EXPECT_EQ(PrintText(*decoded, markup), BitsPart(*decoded, markup));
  }
}

TEST_P(CapabilityBitsTable, AllBitsSetRoundTripAndPrintEveryNameInOrder) {
  const BitsType& t = GetParam();
  const auto value = t.make();
  for (AsnLen i = 0; i < t.count; ++i) value->SetBit(i);
  const Bytes wire = Encoding(t.count, true);
  EXPECT_EQ(ToHex(Encode(*value).bytes), ToHex(wire));

  const auto decoded = t.make();
  const Decoded d = Decode(*decoded, wire);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytesDecoded, wire.size());
  EXPECT_EQ(decoded->bitLength, t.count);
  EXPECT_EQ(ToHex(Encode(*decoded).bytes), ToHex(wire));

  std::vector<std::string> names;
  for (const auto& entry : ParseOrder(t.order)) names.push_back(entry.second);
  for (bool markup : {false, true}) {
    EXPECT_EQ(PrintText(*decoded, markup), Expected(*decoded, names, markup));
  }
}

// Each bit alone prints its own name, or, for a bit without one, the empty frame.
TEST_P(CapabilityBitsTable, EachBitAlonePrintsItsName) {
  const BitsType& t = GetParam();
  const Names names = ParseOrder(t.order);
  for (AsnLen i = 0; i < t.count; ++i) {
    const auto value = t.make();
    value->SetBit(i);
    std::vector<std::string> expected;
    for (const auto& [bit, name] : names) {
      if (bit == i) expected.push_back(name);
    }
    EXPECT_EQ(PrintText(*value), Expected(*value, expected, false)) << "bit " << i;
  }
}

std::string RowName(const ::testing::TestParamInfo<BitsType>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, CapabilityBitsTable, ::testing::ValuesIn(kTypes), RowName);

TEST(CapabilityBitsTable, HoldsEveryType) {
  std::set<std::string> names;
  for (const BitsType& t : kTypes) names.insert(t.name);
  EXPECT_EQ(names.size(), std::size(kTypes));
  EXPECT_EQ(std::size(kTypes), 215u);
}

}  // namespace
}  // namespace CSTA3V6::testing
