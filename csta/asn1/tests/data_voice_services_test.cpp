// The data path, I/O, data collection and voice unit service types: their octets, their decode
// errors with codes and texts, copies and print texts.
#include <gtest/gtest.h>

#include <string>

#include "csta/asn1/csta_call_connection_identifiers.h"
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
#include "csta/asn1/csta_event_cause.h"
#include "csta/asn1/csta_fast_data.h"
#include "csta/asn1/csta_io_register.h"
#include "csta/asn1/csta_io_register_cancel.h"
#include "csta/asn1/csta_media_services.h"
#include "csta/asn1/csta_play_message.h"
#include "csta/asn1/csta_query_voice_attribute.h"
#include "csta/asn1/csta_record_message.h"
#include "csta/asn1/csta_reposition.h"
#include "csta/asn1/csta_resume.h"
#include "csta/asn1/csta_resume_data_collection.h"
#include "csta/asn1/csta_resume_data_path.h"
#include "csta/asn1/csta_review.h"
#include "csta/asn1/csta_send_broadcast_data.h"
#include "csta/asn1/csta_send_data.h"
#include "csta/asn1/csta_send_multicast_data.h"
#include "csta/asn1/csta_set_voice_attribute.h"
#include "csta/asn1/csta_shared_elements.h"
#include "csta/asn1/csta_start_data_collection.h"
#include "csta/asn1/csta_start_data_path.h"
#include "csta/asn1/csta_stop.h"
#include "csta/asn1/csta_stop_data_collection.h"
#include "csta/asn1/csta_stop_data_path.h"
#include "csta/asn1/csta_suspend.h"
#include "csta/asn1/csta_suspend_data_collection.h"
#include "csta/asn1/csta_suspend_data_path.h"
#include "csta/asn1/csta_switching_function_objects.h"
#include "csta/asn1/csta_synthesize_message.h"
#include "csta/asn1/tests/codec_test_util.h"
#include "csta/asn1/tests/service_cases.h"
#include "csta/asn1/tests/type_cases.h"

namespace CSTA3V6::testing {
namespace {

const std::string kDev = "30 05 80 03 31 30 30";
const std::string kConn = "6B 04 80 02 01 02";
const std::string kIoRef = "A1 03 04 01 42";

std::string Seq(std::initializer_list<std::string> parts) { return Wrap("30", parts); }

// The checks every result CHOICE of these services shares: 05 00 is noData, 7E the common
// arguments, anything else fails with the type's code.
template <class T>
void ExpectCommonResult(int code) {
  SCOPED_TRACE(typeid(T).name());
  T r;
  ASSERT_TRUE(Decode(r, Hex("05 00")).ok);
  EXPECT_EQ(r.choiceId, T::noDataCid);
  EXPECT_EQ(EncodeHex(r), "05 00");
  ASSERT_TRUE(Decode(r, Hex("7E 00")).ok);
  EXPECT_EQ(r.choiceId, T::extensionsCid);
  ExpectFailure<T>("30 00", code, kChoice);
  T bad;
  EXPECT_EQ(Decode(bad, Hex("05 01 00")).code, -13);
}

TEST(DataPath, StartArgumentReadsItsOptionalFirstElementBeforeTheObject) {
  StartDataPathArgument a;
  ASSERT_TRUE(Decode(a, Hex(Seq({kDev}).c_str())).ok);
  EXPECT_EQ(a.ioRegisterReqID, nullptr);
  EXPECT_EQ(a.displayID, nullptr);
  ASSERT_TRUE(Decode(a, Hex(Seq({"04 01 52", kConn, "81 01 00 04 01 44"}).c_str())).ok);
  ASSERT_NE(a.ioRegisterReqID, nullptr);
  ASSERT_NE(a.displayID, nullptr);
  EXPECT_EQ(Text(*a.displayID), "D");

  const std::string full =
      Seq({"04 01 52", kDev, "80 01 02 81 01 01 04 01 44 82 01 05 16 01 23 83 01 0A 7E 00"});
  ExpectRoundTrip<StartDataPathArgument>(full.c_str());
  ExpectDeepCopy<StartDataPathArgument>(full.c_str(), Seq({kDev}).c_str());

  // The terminating character in the constructed form, gathered from OCTET STRING segments.
  ASSERT_TRUE(Decode(a, Hex(Seq({kDev, "36 03 04 01 23"}).c_str())).ok);
  ASSERT_NE(a.terminationCharacter, nullptr);
  EXPECT_EQ(Text(*a.terminationCharacter), "#");
  EXPECT_EQ(Decode(a, Hex(Seq({kDev, "36 03 16 01 23"}).c_str())).code, -16);

  ExpectFailure<StartDataPathArgument>(Seq({"04 01 52 04 01 53"}).c_str(), -103, Missing("object"));
  ExpectFailure<StartDataPathArgument>(Seq({kDev, "83 01 0A 04 01 44"}).c_str(), -104, kLength);
  ExpectFailure<StartDataPathArgument>("31 00", -105,
                                       "StartDataPathArgument::BDec: ERROR - wrong tag");
}

TEST(DataPath, StartResultTagsItsCountAndTimeoutApartFromTheArgument) {
  StartDataPathArgument a;
  a.object = Make<CSTAObject>(kDev.c_str());
  a.numberOfCharactersToCollect = new AsnInt;
  a.numberOfCharactersToCollect->value = 5;
  EXPECT_EQ(EncodeHex(a), "30 0A 30 05 80 03 31 30 30 82 01 05");
  StartDataPathResult r;
  r.ioCrossRefID = Make<IOCrossRefID>(kIoRef.c_str());
  r.numberOfCharactersToCollect = new AsnInt;
  r.numberOfCharactersToCollect->value = 5;
  EXPECT_EQ(EncodeHex(r), "30 08 A1 03 04 01 42 80 01 05");
  ExpectRoundTrip<StartDataPathResult>(Seq({kIoRef, "80 01 05 16 01 23 81 01 0A 7E 00"}).c_str());

  ExpectFailure<StartDataPathResult>("30 03 04 01 41", -100, Missing("ioCrossRefID"));
  ExpectFailure<StartDataPathResult>(Seq({kIoRef, "81 01 0A 80 01 05"}).c_str(), -101, kLength);
  ExpectFailure<StartDataPathResult>("31 00", -102, "StartDataPathResult::BDec: ERROR - wrong tag");
}

TEST(DataPath, TheFamilyOfPathArgumentsAndResults) {
  StopDataPathArgument stop;
  stop.ioCrossRefID = Make<IOCrossRefID>(kIoRef.c_str());
  EXPECT_EQ(EncodeHex(stop), "30 05 A1 03 04 01 42");
  StopDataPathArgument back;
  ASSERT_TRUE(Decode(back, Hex("30 05 A1 03 04 01 42")).ok);
  EXPECT_EQ(back.ioRegisterReqID, nullptr);
  EXPECT_EQ(back.extensions, nullptr);

  const std::string full = Seq({kIoRef, "04 01 52 7E 00"});
  ExpectRoundTrip<SuspendDataPathArgument>(full.c_str());
  ExpectRoundTrip<ResumeDataPathArgument>(full.c_str());
  ExpectRoundTrip<DataPathResumedArgument>(full.c_str());
  ExpectDeepCopy<DataPathSuspendedArgument>(full.c_str(), "30 05 A1 03 04 01 42");

  DataPathSuspendedArgument suspended;
  ASSERT_TRUE(Decode(suspended, Hex(Seq({kIoRef, "04 01 52"}).c_str())).ok);
  EXPECT_NE(PrintText(suspended).find("ioReqRegisterID = \"R\""), std::string::npos);
  ResumeDataPathArgument resume;
  ASSERT_TRUE(Decode(resume, Hex(Seq({kIoRef, "04 01 52"}).c_str())).ok);
  EXPECT_NE(PrintText(resume).find("ioRegisterReqID = \"R\""), std::string::npos);

  ExpectFailure<StopDataPathArgument>("30 03 04 01 41", -100, Missing("ioCrossRefID"));
  ExpectFailure<StopDataPathArgument>(Seq({kIoRef, "7E 00 04 01 52"}).c_str(), -101, kLength);
  ExpectFailure<StopDataPathArgument>("31 00", -102,
                                      "StopDataPathArgument::BDec: ERROR - wrong tag");
  ExpectFailure<DataPathSuspendedArgument>("31 00", -102,
                                           "DataPathSuspendedArgument::BDec: ERROR - wrong tag");
  ExpectFailure<SuspendDataPathArgument>("30 02 04 00", -100, Missing("ioCrossRefID"));
  ExpectFailure<ResumeDataPathArgument>("30 02 04 00", -100, Missing("ioCrossRefID"));
  ExpectFailure<DataPathResumedArgument>("30 02 04 00", -100, Missing("ioCrossRefID"));

  ExpectCommonResult<StopDataPathResult>(-103);
  ExpectCommonResult<SuspendDataPathResult>(-103);
  ExpectCommonResult<DataPathSuspendedResult>(-103);
  ExpectCommonResult<ResumeDataPathResult>(-103);
  ExpectCommonResult<DataPathResumedResult>(-103);

  DataPathDirection direction;
  direction.value = 2;
  EXPECT_EQ(PrintText(direction), " = 2 (bidirectional)");
  DataPathType type;
  type.value = 3;
  EXPECT_EQ(PrintText(type), " = 3");
}

TEST(IoData, SendDataAndItsCause) {
  SendDataArgument a;
  a.ioCrossRefID = Make<IOCrossRefID>(kIoRef.c_str());
  a.ioData.Set("h", 1);
  EXPECT_EQ(EncodeHex(a), "30 08 A1 03 04 01 42 04 01 68");
  SendDataArgument back;
  ASSERT_TRUE(Decode(back, Hex("30 08 A1 03 04 01 42 04 01 68")).ok);
  EXPECT_EQ(back.ioRegisterReqID, nullptr);
  EXPECT_EQ(back.displayAttributes, nullptr);
  EXPECT_EQ(back.ioCause, nullptr);
  EXPECT_EQ(back.extensions, nullptr);

  a.ioCause = new EventCause;
  a.ioCause->value = 36;
  EXPECT_EQ(EncodeHex(a), "30 0B A1 03 04 01 42 04 01 68 0A 01 24");
  EXPECT_EQ(PrintText(*a.ioCause), " = 36 (characterCountReached)");

  // A second 0xA0 is the register identifier in its constructed form.
  ASSERT_TRUE(Decode(back, Hex(Seq({"A0 03 04 01 41 A0 03 04 01 52 04 01 68"}).c_str())).ok);
  ASSERT_NE(back.ioRegisterReqID, nullptr);
  EXPECT_EQ(Text(*back.ioRegisterReqID), "R");

  const std::string full = Seq({kIoRef, "80 01 52 30 03 80 01 01 04 02 68 69 0A 01 24 7E 00"});
  ExpectRoundTrip<SendDataArgument>(full.c_str());
  ExpectDeepCopy<SendDataArgument>(full.c_str(), "30 08 A1 03 04 01 42 04 01 68");

  ExpectFailure<SendDataArgument>("30 03 04 01 68", -100, Missing("ioCrossRefID"));
  ExpectFailure<SendDataArgument>("30 08 A1 03 04 01 42 0A 01 24", -101, Missing("ioData"));
  ExpectFailure<SendDataArgument>("30 0A A1 03 04 01 42 04 01 68 04 00", -102, kLength);
  ExpectFailure<SendDataArgument>("31 00", -103, "SendDataArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<SendDataResult>(-104);
}

TEST(IoData, MulticastBroadcastAndFastData) {
  SendMulticastDataArgument empty;
  ASSERT_TRUE(Decode(empty, Hex("30 02 30 00")).ok);
  EXPECT_EQ(empty.ioCrossRefIDList.Count(), 0u);
  EXPECT_EQ(EncodeHex(empty), "30 02 30 00");
  const std::string two = Seq({Seq({"A0 03 04 01 41", kIoRef}), "04 01 68 30 03 81 01 02 7E 00"});
  ExpectRoundTrip<SendMulticastDataArgument>(two.c_str());
  ExpectDeepCopy<SendMulticastDataArgument>(two.c_str(), "30 02 30 00");
  SendMulticastDataArgument ordered;
  ASSERT_TRUE(Decode(ordered, Hex(two.c_str())).ok);
  ASSERT_EQ(ordered.ioCrossRefIDList.Count(), 2u);
  EXPECT_EQ(ordered.ioCrossRefIDList.At(0)->choiceId, IOCrossRefID::switchProvidedCid);
  EXPECT_EQ(ordered.ioCrossRefIDList.At(1)->choiceId, IOCrossRefID::computerProvidedCid);

  ExpectFailure<SendMulticastDataArgument>("30 03 04 01 68", -101, Missing("ioCrossRefIDList"));
  // An element that is no cross reference fails in the cross-reference CHOICE.
  SendMulticastDataArgument wrongElement;
  EXPECT_EQ(Decode(wrongElement, Hex("30 07 30 05 04 03 04 01 41")).error,
            std::string(kChoice) + "\n");
  ExpectFailure<SendMulticastDataArgument>("30 06 30 00 7E 00 30 00", -102, kLength);
  ExpectFailure<SendMulticastDataArgument>("31 00", -103,
                                           "SendMulticastDataArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<SendMulticastDataResult>(-100);

  ExpectRoundTrip<SendBroadcastDataArgument>("30 0D 04 01 68 0A 01 00 30 03 82 01 02 7E 00");
  ExpectFailure<SendBroadcastDataArgument>("30 03 0A 01 00", -100, Missing("ioData"));
  ExpectFailure<SendBroadcastDataArgument>("30 05 04 01 68 04 00", -101, kLength);
  ExpectFailure<SendBroadcastDataArgument>("31 00", -102,
                                           "SendBroadcastDataArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<SendBroadcastDataResult>(-103);

  FastDataArgument fast;
  ASSERT_TRUE(Decode(fast, Hex(Seq({kConn}).c_str())).ok);
  EXPECT_EQ(fast.ioRegisterReqID, nullptr);
  EXPECT_EQ(fast.dataPathType, nullptr);
  EXPECT_EQ(fast.displayAttributes, nullptr);
  EXPECT_EQ(fast.ioData, nullptr);
  ASSERT_TRUE(Decode(fast, Hex(Seq({kConn, "30 00"}).c_str())).ok);
  ASSERT_NE(fast.displayAttributes, nullptr);
  EXPECT_EQ(fast.displayAttributes->displayID, nullptr);
  EXPECT_EQ(fast.displayAttributes->offset, nullptr);
  const std::string full =
      Seq({"04 01 52", kDev, "0A 01 01 30 0C 04 01 44 80 01 01 81 01 02 82 01 03 04 01 68 7E 00"});
  ExpectRoundTrip<FastDataArgument>(full.c_str());
  ExpectDeepCopy<FastDataArgument>(full.c_str(), Seq({kConn}).c_str());
  ExpectFailure<FastDataArgument>("30 06 04 01 52 04 01 68", -103, Missing("object"));
  ExpectFailure<FastDataArgument>(Seq({kConn, "04 01 68 0A 01 01"}).c_str(), -104, kLength);
  ExpectFailure<FastDataArgument>("31 00", -105, "FastDataArgument::BDec: ERROR - wrong tag");
  ExpectFailure<DisplayAttribute>("30 06 82 01 01 80 01 01", -101, kLength);
  ExpectFailure<DisplayAttribute>("31 00", -102, "DisplayAttribute::BDec: ERROR - wrong tag");
  ExpectCommonResult<FastDataResult>(-100);
}

TEST(IoData, Registration) {
  IORegisterArgument none;
  ASSERT_TRUE(Decode(none, Hex("30 00")).ok);
  EXPECT_EQ(none.ioDevice, nullptr);
  EXPECT_EQ(none.extensions, nullptr);
  ExpectRoundTrip<IORegisterArgument>(Seq({kDev, "7E 00"}).c_str());
  ExpectFailure<IORegisterArgument>("30 02 04 00", -100, kLength);
  ExpectFailure<IORegisterArgument>("31 00", -101, "IORegisterArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<IORegisterResult>("30 05 04 01 52 7E 00");
  ExpectFailure<IORegisterResult>("30 02 7E 00", -102, Missing("ioRegisterReqID"));
  ExpectFailure<IORegisterResult>("30 05 04 01 52 04 00", -103, kLength);
  ExpectFailure<IORegisterResult>("31 00", -104, "IORegisterResult::BDec: ERROR - wrong tag");
  ExpectRoundTrip<IORegisterCancelArgument>("30 03 04 01 52");
  ExpectFailure<IORegisterCancelArgument>("30 02 7E 00", -100, Missing("ioRegisterReqID"));
  ExpectFailure<IORegisterCancelArgument>("30 05 04 01 52 04 00", -101, kLength);
  ExpectFailure<IORegisterCancelArgument>("31 00", -102,
                                          "IORegisterCancelArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<IORegisterCancelResult>(-103);
}

TEST(DataCollection, StartRequestAndItsCriteria) {
  StartDataCollectionArgument a;
  ASSERT_TRUE(Decode(a, Hex(Seq({kDev}).c_str())).ok);
  EXPECT_EQ(a.dataCollType, nullptr);
  EXPECT_EQ(a.digitsReportingCriteria, nullptr);
  EXPECT_EQ(a.extensions, nullptr);
  const Decoded call = Decode(a, Hex("30 0B 6B 80 80 02 01 02 00 00 0A 01 01"));
  ASSERT_TRUE(call.ok) << call.error;
  EXPECT_EQ(a.object->choiceId, CallObject::callCid);
  ASSERT_NE(a.dataCollType, nullptr);
  EXPECT_EQ(PrintText(*a.dataCollType), " = 1 (telTones)");
  DataCollType two;
  two.value = 2;
  EXPECT_EQ(PrintText(two), " = 2");
  StartDataCollectionArgument badCall;
  EXPECT_NE(Decode(badCall, Hex("30 06 6B 04 85 02 01 02")).error.find(kChoice), std::string::npos);

  const std::string full = Seq({kDev, "0A 01 00 30 09 80 01 04 16 01 23 81 01 0A 7E 00"});
  ExpectRoundTrip<StartDataCollectionArgument>(full.c_str());
  ExpectDeepCopy<StartDataCollectionArgument>(full.c_str(), Seq({kDev}).c_str());

  DigitsReportingCriteria criteria;
  ASSERT_TRUE(Decode(criteria, Hex("30 00")).ok);
  EXPECT_EQ(criteria.numChars, nullptr);
  ASSERT_TRUE(Decode(criteria, Hex("30 03 81 01 0A")).ok);
  EXPECT_EQ(criteria.numChars, nullptr);
  EXPECT_EQ(criteria.flushChar, nullptr);
  ASSERT_NE(criteria.timeout, nullptr);
  ASSERT_TRUE(Decode(criteria, Hex("30 08 36 06 04 01 23 04 01 2A")).ok);
  EXPECT_EQ(Text(*criteria.flushChar), "#*");

  ExpectFailure<StartDataCollectionArgument>(Seq({kDev, "30 00 0A 01 00"}).c_str(), -107, kLength);
  ExpectFailure<StartDataCollectionArgument>("30 03 04 01 41", -106, Missing("object"));
  ExpectFailure<StartDataCollectionArgument>(
      "31 00", -108, "StartDataCollectionArgument::BDec: ERROR - wrong tag");
  ExpectFailure<CallObject>("04 00", -103, kChoice);
  ExpectFailure<DigitsReportingCriteria>("30 06 81 01 0A 80 01 04", -104, kLength);
  ExpectFailure<DigitsReportingCriteria>("31 00", -105,
                                         "DigitsReportingCriteria::BDec: ERROR - wrong tag");
  ExpectRoundTrip<StartDataCollectionResult>("30 05 04 01 41 7E 00");
  ExpectFailure<StartDataCollectionResult>("30 03 80 01 41", -100, Missing("dcollCrossRefID"));
  ExpectFailure<StartDataCollectionResult>("30 05 04 01 41 04 00", -101, kLength);
  ExpectFailure<StartDataCollectionResult>("31 00", -102,
                                           "StartDataCollectionResult::BDec: ERROR - wrong tag");
}

TEST(DataCollection, StopSuspendAndResumeRequests) {
  StopDataCollectionArgument stop;
  ASSERT_TRUE(Decode(stop, Hex("30 03 04 01 41")).ok);
  EXPECT_EQ(Text(stop.dcollCrossRefID), "A");
  EXPECT_EQ(stop.extensions, nullptr);
  ExpectFailure<StopDataCollectionArgument>("30 03 80 01 41", -100, Missing("dcollCrossRefID"));
  ExpectFailure<StopDataCollectionArgument>("30 05 04 01 41 04 00", -101, kLength);
  ExpectFailure<StopDataCollectionArgument>("31 00", -102,
                                            "StopDataCollectionArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<SuspendDataCollectionArgument>("30 05 04 01 41 7E 00");
  ExpectFailure<SuspendDataCollectionArgument>("30 03 80 01 41", -100, Missing("dcollCrossRefID"));
  ExpectFailure<SuspendDataCollectionArgument>(
      "31 00", -102, "SuspendDataCollectionArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<ResumeDataCollectionArgument>("30 05 04 01 41 7E 00");
  ExpectFailure<ResumeDataCollectionArgument>(
      "31 00", -102, "ResumeDataCollectionArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<StopDataCollectionResult>(-103);
  ExpectCommonResult<SuspendDataCollectionResult>(-103);
  ExpectCommonResult<ResumeDataCollectionResult>(-103);
}

TEST(DataCollection, ReportsOfDigitsAndTones) {
  DataCollectedArgument a;
  a.dcollCrossRefID.Set("A", 1);
  a.digitsData = new DigitsData;
  a.digitsData->digitsDetected.Set("12", 2);
  EXPECT_EQ(EncodeHex(a), "30 09 04 01 41 A0 04 16 02 31 32");
  EXPECT_EQ(EncodeHex(*a.digitsData), "30 04 16 02 31 32");
  DataCollectedArgument back;
  ASSERT_TRUE(Decode(back, Hex("30 09 04 01 41 A0 04 16 02 31 32")).ok);
  EXPECT_EQ(back.telTonesData, nullptr);
  EXPECT_EQ(back.connectionInformation, nullptr);
  EXPECT_EQ(back.dcollCause, nullptr);
  EXPECT_EQ(back.extensions, nullptr);

  a.digitsData->digitsDuration = new AsnList<AsnInt>;
  a.digitsData->digitsDuration->Append()->value = 100;
  a.digitsData->digitsDuration->Append()->value = 200;
  EXPECT_EQ(EncodeHex(*a.digitsData), "30 0D 16 02 31 32 A0 07 02 01 64 02 02 00 C8");

  ASSERT_TRUE(Decode(back, Hex("30 0B 04 01 41 A0 06 16 02 31 32 A0 00")).ok);
  ASSERT_NE(back.digitsData->digitsDuration, nullptr);
  EXPECT_EQ(back.digitsData->digitsDuration->Count(), 0u);

  ASSERT_TRUE(Decode(back, Hex("30 08 04 01 41 A1 03 0A 01 0C")).ok);
  ASSERT_NE(back.telTonesData, nullptr);
  EXPECT_EQ(PrintText(back.telTonesData->toneDetected), " = 12 (recordWarning)");
  ASSERT_TRUE(Decode(back, Hex("30 08 04 01 41 A1 03 0A 01 15")).ok);
  EXPECT_EQ(PrintText(back.telTonesData->toneDetected), " = 21");
  DcollCause cause;
  cause.value = 3;
  EXPECT_EQ(PrintText(cause), " = 3 (sfTerminated)");

  const std::string full = Seq({"04 01 41 A0 0E 16 02 31 32 A0 03 02 01 64 A1 03 02 01 32",
                                "A1 0C 0A 01 0C 80 01 01 81 01 02 82 01 03 A2 00 0A 01 02 7E 00"});
  ExpectRoundTrip<DataCollectedArgument>(full.c_str());
  ExpectDeepCopy<DataCollectedArgument>(full.c_str(), "30 03 04 01 41");

  ExpectFailure<DataCollectedArgument>("30 0B 04 01 41 0A 01 02 A1 03 0A 01 0C", -108, kLength);
  ExpectFailure<DataCollectedArgument>("30 03 80 01 41", -107, Missing("dcollCrossRefID"));
  ExpectFailure<DataCollectedArgument>("31 00", -109,
                                       "DataCollectedArgument::BDec: ERROR - wrong tag");
  ExpectFailure<DigitsData>("30 03 04 01 31", -101, Missing("digitsDetected"));
  ExpectFailure<DigitsData>("30 07 16 01 31 A1 00 04 00", -102, kLength);
  ExpectFailure<DigitsData>("31 00", -103, "DigitsData::BDec: ERROR - wrong tag");
  ExpectRoundTrip<TelTonesData>("30 03 0A 01 0C");
  ExpectFailure<TelTonesData>("30 03 02 01 0C", -104, Missing("toneDetected"));
  ExpectFailure<TelTonesData>("30 09 0A 01 0C 81 01 02 80 01 01", -105, kLength);
  ExpectFailure<TelTonesData>("31 00", -106, "TelTonesData::BDec: ERROR - wrong tag");
  ExpectCommonResult<DataCollectedResult>(-100);

  ExpectRoundTrip<DataCollectionResumedArgument>("30 05 04 01 41 7E 00");
  ExpectRoundTrip<DataCollectionSuspendedArgument>("30 05 04 01 41 7E 00");
  ExpectFailure<DataCollectionResumedArgument>("30 03 80 01 41", -100, Missing("dcollCrossRefID"));
  ExpectFailure<DataCollectionSuspendedArgument>("30 05 04 01 41 04 00", -101, kLength);
  ExpectFailure<DataCollectionResumedArgument>(
      "31 00", -102, "DataCollectionResumedArgument::BDec: ERROR - wrong tag");
  ExpectFailure<DataCollectionSuspendedArgument>(
      "31 00", -102, "DataCollectionSuspendedArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<DataCollectionResumedResult>(-103);
  ExpectCommonResult<DataCollectionSuspendedResult>(-103);
}

TEST(VoiceUnit, PlaybackControlArguments) {
  RepositionArgument reposition;
  ASSERT_TRUE(Decode(reposition, Hex(Seq({kConn, "0A 01 01"}).c_str())).ok);
  EXPECT_EQ(reposition.periodOfReposition->choiceId, Period::absolutePositionCid);
  ExpectRoundTrip<RepositionArgument>(Seq({kConn, "02 01 FB 04 01 4D 7E 00"}).c_str());
  ExpectRoundTrip<ReviewArgument>(Seq({kConn, "05 00 04 01 4D 7E 00"}).c_str());
  ExpectRoundTrip<ReviewArgument>(Seq({kConn, "02 01 0A"}).c_str());
  ExpectDeepCopy<RepositionArgument>(Seq({kConn, "02 01 FB 04 01 4D 7E 00"}).c_str(),
                                     Seq({kConn, "0A 01 01"}).c_str());

  ExpectRoundTrip<PlayMessageArgument>(
      Seq({"04 01 4D", kConn, "02 01 0A 03 02 04 90 7E 00"}).c_str());
  ExpectFailure<PlayMessageArgument>("30 06 04 01 4D 02 01 0A", -101, Missing("overConnection"));
  ExpectFailure<PlayMessageArgument>(Seq({kConn}).c_str(), -100, Missing("messageToBePlayed"));
  ExpectFailure<PlayMessageArgument>(Seq({"04 01 4D", kConn, "7E 00 02 01 0A"}).c_str(), -102,
                                     kLength);
  ExpectFailure<PlayMessageArgument>("31 00", -103, "PlayMessageArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<PlayMessageResult>(-104);

  ExpectFailure<RepositionArgument>("30 03 04 01 4D", -102, Missing("connection"));
  ExpectFailure<RepositionArgument>(Seq({kConn, "04 01 4D"}).c_str(), -103,
                                    Missing("periodOfReposition"));
  ExpectFailure<RepositionArgument>(Seq({kConn, "0A 01 01 7E 00 04 01 4D"}).c_str(), -104, kLength);
  ExpectFailure<RepositionArgument>("31 00", -105, "RepositionArgument::BDec: ERROR - wrong tag");
  ExpectFailure<Period>("05 00", -101, kChoice);
  ExpectCommonResult<RepositionResult>(-100);

  ExpectFailure<ReviewArgument>("30 03 04 01 4D", -102, Missing("connection"));
  ExpectFailure<ReviewArgument>(Seq({kConn, "0A 01 01"}).c_str(), -103, Missing("periodToReview"));
  ExpectFailure<ReviewArgument>(Seq({kConn, "05 00 7E 00 04 01 4D"}).c_str(), -104, kLength);
  ExpectFailure<ReviewArgument>("31 00", -105, "ReviewArgument::BDec: ERROR - wrong tag");
  ExpectFailure<PeriodToReview>("0A 01 00", -101, kChoice);
  ExpectCommonResult<ReviewResult>(-100);

  ResumeArgument resume;
  ASSERT_TRUE(Decode(resume, Hex(Seq({kConn, "7E 00"}).c_str())).ok);
  EXPECT_EQ(resume.mesageToResume, nullptr);
  EXPECT_EQ(resume.duration, nullptr);
  ExpectRoundTrip<ResumeArgument>(Seq({kConn, "04 01 4D 02 01 05 7E 00"}).c_str());
  ExpectFailure<ResumeArgument>("30 03 04 01 4D", -100, Missing("connection"));
  ExpectFailure<ResumeArgument>(Seq({kConn, "02 01 05 04 01 4D"}).c_str(), -101, kLength);
  ExpectFailure<ResumeArgument>("31 00", -102, "ResumeArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<ResumeResult>(-103);

  StopArgument stop;
  ASSERT_TRUE(Decode(stop, Hex(Seq({kConn, "04 01 4D"}).c_str())).ok);
  EXPECT_NE(PrintText(stop).find("messageToBeStopped = \"M\""), std::string::npos);
  SuspendArgument suspend;
  ASSERT_TRUE(Decode(suspend, Hex(Seq({kConn, "04 01 4D"}).c_str())).ok);
  EXPECT_NE(PrintText(suspend).find("mesage = \"M\""), std::string::npos);
  ExpectFailure<StopArgument>("30 03 04 01 4D", -100, Missing("connection"));
  ExpectFailure<StopArgument>(Seq({kConn, "7E 00 04 01 4D"}).c_str(), -101, kLength);
  ExpectFailure<StopArgument>("31 00", -102, "StopArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<StopResult>(-103);
  ExpectFailure<SuspendArgument>("30 03 04 01 4D", -100, Missing("connection"));
  ExpectFailure<SuspendArgument>(Seq({kConn, "7E 00 04 01 4D"}).c_str(), -101, kLength);
  ExpectFailure<SuspendArgument>("31 00", -102, "SuspendArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<SuspendResult>(-103);
}

TEST(VoiceUnit, Recording) {
  const std::string full = Seq({kConn, "80 01 08 0A 01 00 81 01 3C 03 02 04 90 7E 00"});
  ExpectRoundTrip<RecordMessageArgument>(full.c_str());
  ExpectDeepCopy<RecordMessageArgument>(full.c_str(), Seq({kConn}).c_str());
  RecordMessageArgument r;
  ASSERT_TRUE(Decode(r, Hex(full.c_str())).ok);
  EXPECT_NE(PrintText(*r.termination).find("durationExceeded,\n  speechDetected"),
            std::string::npos)
      << PrintText(*r.termination);

  ExpectFailure<RecordMessageArgument>(Seq({kConn, "0A 01 00 80 01 08"}).c_str(), -101, kLength);
  ExpectFailure<RecordMessageArgument>(Seq({kConn, "A0 03 02 01 08"}).c_str(), -101, kLength);
  ExpectFailure<RecordMessageArgument>("30 03 04 01 4D", -100, Missing("callToBeRecorded"));
  ExpectFailure<RecordMessageArgument>("31 00", -102,
                                       "RecordMessageArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<RecordMessageResult>("30 05 04 01 4D 7E 00");
  ExpectFailure<RecordMessageResult>("30 02 7E 00", -103, Missing("resultingMessage"));
  ExpectFailure<RecordMessageResult>("30 05 04 01 4D 04 00", -104, kLength);
  ExpectFailure<RecordMessageResult>("31 00", -105, "RecordMessageResult::BDec: ERROR - wrong tag");
}

TEST(VoiceUnit, MessagesAndAttributes) {
  DeleteMessageArgument del;
  del.messageToBeDeleted.Set("M1", 2);
  EXPECT_EQ(EncodeHex(del), "30 04 04 02 4D 31");

  ConcatenateMessageArgument cat;
  AsnOcts m;
  m.Set("A", 1);
  cat.messagesToConcatenate.Append(m);
  m.Set("BC", 2);
  cat.messagesToConcatenate.Append(m);
  EXPECT_EQ(EncodeHex(cat), "30 09 30 07 04 01 41 04 02 42 43");
  ConcatenateMessageArgument none;
  ASSERT_TRUE(Decode(none, Hex("30 02 30 00")).ok);
  EXPECT_EQ(none.messagesToConcatenate.Count(), 0u);
  ExpectDeepCopy<ConcatenateMessageArgument>("30 0B 30 07 04 01 41 04 02 42 43 7E 00",
                                             "30 02 30 00");
  ConcatenateMessageArgument forms;
  ASSERT_TRUE(Decode(forms, Hex("30 0B 30 09 24 03 04 01 41 0C 02 42 43")).ok);
  ASSERT_EQ(forms.messagesToConcatenate.Count(), 2u);
  EXPECT_EQ(Text(*forms.messagesToConcatenate.At(0)), "A");
  EXPECT_EQ(Text(*forms.messagesToConcatenate.At(1)), "BC");

  ExpectFailure<ConcatenateMessageArgument>("30 03 04 01 41", -103,
                                            Missing("messagesToConcatenate"));
  ExpectFailure<ConcatenateMessageArgument>("30 06 30 00 7E 00 04 00", -104, kLength);
  ExpectFailure<ConcatenateMessageArgument>("31 00", -105,
                                            "ConcatenateMessageArgument::BDec: ERROR - wrong tag");
  ExpectFailure<ConcatenateMessageResult>("30 02 7E 00", -100, Missing("concatenatedMessage"));
  ExpectFailure<ConcatenateMessageResult>("30 05 04 01 4D 04 00", -101, kLength);
  ExpectFailure<ConcatenateMessageResult>("31 00", -102,
                                          "ConcatenateMessageResult::BDec: ERROR - wrong tag");
  ExpectFailure<AsnList<AsnOcts>>("31 00", -54, "");

  ExpectFailure<DeleteMessageArgument>("30 02 7E 00", -100, Missing("messageToBeDeleted"));
  ExpectFailure<DeleteMessageArgument>("30 06 04 02 4D 31 04 00", -101, kLength);
  ExpectFailure<DeleteMessageArgument>("31 00", -102,
                                       "DeleteMessageArgument::BDec: ERROR - wrong tag");
  ExpectCommonResult<DeleteMessageResult>(-103);

  SetVoiveAttributeArgument set;
  ASSERT_TRUE(Decode(set, Hex(Seq({kConn, "A1 03 02 01 05"}).c_str())).ok);
  EXPECT_EQ(set.attributeToSet->choiceId, AttributeToSet::currentVolumeCid);
  ExpectRoundTrip<SetVoiveAttributeArgument>(Seq({kConn, "80 01 03 04 01 4D 7E 00"}).c_str());
  ExpectRoundTrip<SetVoiveAttributeArgument>(Seq({kConn, "82 01 03"}).c_str());
  ExpectFailure<SetVoiveAttributeArgument>("30 03 80 01 03", -102, Missing("connection"));
  ExpectFailure<SetVoiveAttributeArgument>(Seq({kConn, "81 01 03"}).c_str(), -103,
                                           Missing("attributeToSet"));
  ExpectFailure<SetVoiveAttributeArgument>(Seq({kConn, "80 01 03 7E 00 04 01 4D"}).c_str(), -104,
                                           kLength);
  ExpectFailure<SetVoiveAttributeArgument>("31 00", -105,
                                           "SetVoiveAttributeArgument::BDec: ERROR - wrong tag");
  ExpectFailure<AttributeToSet>("81 01 03", -101, kChoice);
  ExpectCommonResult<SetVoiveAttributeResult>(-100);

  QueryVoiceAttributeArgument query;
  ASSERT_TRUE(Decode(query, Hex("30 06 04 01 4D 0A 01 08")).ok);
  EXPECT_EQ(PrintText(query.attributeToQuery), " = 8 (currentState)");
  ExpectRoundTrip<QueryVoiceAttributeArgument>(Seq({"04 01 4D 0A 01 08", kConn, "7E 00"}).c_str());
  ExpectFailure<QueryVoiceAttributeArgument>("30 03 0A 01 08", -103, Missing("messageToQuery"));
  ExpectFailure<QueryVoiceAttributeArgument>(Seq({"04 01 4D", kConn}).c_str(), -104,
                                             Missing("attributeToQuery"));
  ExpectFailure<QueryVoiceAttributeArgument>(Seq({"04 01 4D 0A 01 08 7E 00", kConn}).c_str(), -105,
                                             kLength);
  ExpectFailure<QueryVoiceAttributeArgument>(
      "31 00", -106, "QueryVoiceAttributeArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<QueryVoiceAttributeResult>("30 05 84 01 05 7E 00");
  QueryVoiceAttributeResult file;
  ASSERT_TRUE(Decode(file, Hex("30 05 A3 03 04 01 41")).ok);
  EXPECT_EQ(file.attribute->choiceId, AttributeInfo::filenameCid);
  ExpectFailure<QueryVoiceAttributeResult>("30 02 7E 00", -100, Missing("attribute"));
  ExpectFailure<QueryVoiceAttributeResult>("30 05 84 01 05 04 00", -101, kLength);
  ExpectFailure<QueryVoiceAttributeResult>("31 00", -102,
                                           "QueryVoiceAttributeResult::BDec: ERROR - wrong tag");

  ExpectRoundTrip<SynthesizeMessageArgument>("30 0E 16 02 68 69 30 06 0A 01 01 04 01 64 7E 00");
  ExpectFailure<SynthesizeMessageArgument>("30 04 04 02 68 69", -100,
                                           Missing("textToBeSynthesized"));
  ExpectFailure<SynthesizeMessageArgument>("30 06 16 02 68 69 04 00", -101, kLength);
  ExpectFailure<SynthesizeMessageArgument>("31 00", -102,
                                           "SynthesizeMessageArgument::BDec: ERROR - wrong tag");
  ExpectRoundTrip<SynthesizeMessageResult>("30 05 04 01 4D 7E 00");
  ExpectFailure<SynthesizeMessageResult>("30 02 7E 00", -103, Missing("synthesizedMessage"));
  ExpectFailure<SynthesizeMessageResult>("30 05 04 01 4D 04 00", -104, kLength);
  ExpectFailure<SynthesizeMessageResult>("31 00", -105,
                                         "SynthesizeMessageResult::BDec: ERROR - wrong tag");
}

}  // namespace
}  // namespace CSTA3V6::testing
