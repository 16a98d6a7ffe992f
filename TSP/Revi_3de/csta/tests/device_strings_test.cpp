// SFR device strings and the copy, compare and test helpers of decoded CSTA values, with the
// fields of fixed size that values from the PBX must never overrun.
#include "TSP/Revi_3de/csta/device_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "csta/asn1/csta_call_connection_identifiers.h"
#include "csta/asn1/csta_call_control.h"
#include "csta/asn1/csta_common_arguments.h"
#include "csta/asn1/csta_connection_states.h"
#include "csta/asn1/csta_device_identifiers.h"
#include "csta/private/dozudez_private_data.h"
#include "platform/debug_output.h"

namespace revi3de {
namespace {

using namespace CSTA3V6;

// SFR device strings -----------------------------------------------------------------------------

TEST(SfrFormat, PartsArePresentByTheirMarks) {
  // The SFR length limit is checked from both sides: N plus 63 digits is 64 characters and still
  // passes, one digit more makes 65 and the text is no longer SFR at all, so the DN test fails
  // with it. Both strings must outlive cases, which keeps only their c_str() pointers.
  const std::string longest = "N" + std::string(63, '1');
  const std::string tooLong = "N" + std::string(64, '1');
  struct Case {
    const char* text;
    bool sfr, dn, nm, ext;
  };
  // An N at the start and at least one character after it make a text SFR, so "N<" is SFR with no
  // part at all while "N" and "1N" are not. A name counts only when the bracket follows the N
  // directly and the text has one "<" and one ">": "N12<x>", "N<1<2>x" and "N<12>x>y" have none.
  // The parts are independent: "N<>12" has a name but no DN, and "N</5" has only an extension.
  const Case cases[] = {
      {"N", false, false, false, false},           {"N1", true, true, false, false},
      {"1N", false, false, false, false},          {"", false, false, false, false},
      {longest.c_str(), true, true, false, false}, {tooLong.c_str(), false, false, false, false},
      {"N1234", true, true, false, false},         {"N<12>A", true, true, true, false},
      {"N/56", true, false, false, true},          {"N<", true, false, false, false},
      {"N</5", true, false, false, true},          {"N<12>Lab", true, true, true, false},
      {"N12<x>", true, true, false, false},        {"N<1<2>x", true, true, false, false},
      {"N<12>x>y", true, true, false, false},      {"N<1234>Sales/56", true, true, true, true},
      {"N1234/56", true, true, false, true},       {"N!12", true, false, false, false},
      {"N%12", true, false, false, false},         {"N&12", true, false, false, false},
      {"N>12", true, false, false, false},         {"N<>12", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The helpers' results are compared with 0 first, so that any nonzero result counts as true
    // against the bool of the row.
    EXPECT_EQ(C3_is_SFR_format(c.text) != 0, c.sfr);
    EXPECT_EQ(C3_has_SFR_format_DN(c.text) != 0, c.dn);
    EXPECT_EQ(C3_has_SFR_format_NM(c.text) != 0, c.nm);
    EXPECT_EQ(C3_has_SFR_format_EXT(c.text) != 0, c.ext);
  }
  // A null text is answered with false, so callers may pass an absent string to these two helpers
  // without a check of their own.
  EXPECT_FALSE(C3_is_SFR_format(nullptr));
  EXPECT_FALSE(C3_has_SFR_format_EXT(nullptr));
}

TEST(SfrFormat, EachPartIsTheFirstTokenAfterItsAnchor) {
  struct Case {
    const char* text;
    const char* dn;  // "?" = the destination stays unchanged
    const char* nm;
    const char* ext;
  };
  // For "N<1234>Sales/56" the DN is the token after N, the name the one after ">" and the
  // extension the one after "/". A token ends at the next separator, which is why "N12/5%6" gives
  // the extension "5" and not "5%6". A part that is missing leaves its destination alone instead
  // of emptying it.
  const Case cases[] = {
      {"N<1234>Sales/56", "1234", "Sales", "56"},
      {"N1234/56", "1234", "?", "56"},
      {"N1234", "1234", "?", "?"},
      // N is a separator too: a name with an N in it is cut there.
      {"N<12>Nord/3", "12", "ord", "3"},
      {"N12/5%6", "12", "?", "5"},
      {"N12/&", "12", "?", "?"},  // no token after the anchor
      {"N</5", "?", "?", "5"},
      {"12/34", "?", "?", "?"},  // not SFR at all
      {"N<7>", "7", "?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The "?" occurs in no row's text, so finding it afterwards proves that the helper wrote
    // nothing. Each part has its own buffer, which keeps one helper's result from hiding
    // another's.
    char dn[kSfrBufferSize] = "?", nm[kSfrBufferSize] = "?", ext[kSfrBufferSize] = "?";
    // The helpers hand back their destination even when nothing was copied, so the returned
    // pointer can't be used to tell whether the part was present.
    EXPECT_EQ(C3_strcpy_SFR_format_DN(dn, c.text), dn);
    EXPECT_EQ(C3_strcpy_SFR_format_NM(nm, c.text), nm);
    EXPECT_EQ(C3_strcpy_SFR_format_EXT(ext, c.text), ext);
    EXPECT_STREQ(dn, c.dn);
    EXPECT_STREQ(nm, c.nm);
    EXPECT_STREQ(ext, c.ext);
  }
}

// Source and destination are the same buffer here. A helper that wrote its result before it had
// finished reading the text, or that copied overlapping memory carelessly, would give a wrong
// part.
TEST(SfrFormat, APartIsTakenInPlace) {
  char text[80] = "N<1234>Sales/56";
  C3_strcpy_SFR_format_NM(text, text);
  EXPECT_STREQ(text, "Sales");
  // The first call has replaced the text by "Sales", so the SFR string has to be put back before
  // the next part can be taken from it.
  std::strcpy(text, "N<1234>Sales/56");
  C3_strcpy_SFR_format_DN(text, text);
  EXPECT_STREQ(text, "1234");
  // The longest SFR text gives its whole token.
  const std::string longest = "N" + std::string(63, '7');
  // The 64 characters and their terminator need 65 of the 80 bytes. The result is one character
  // shorter than the source, so the token moves down by one within the same memory.
  std::strcpy(text, longest.c_str());
  C3_strcpy_SFR_format_DN(text, text);
  EXPECT_EQ(std::string(text), std::string(63, '7'));
}

// Decoded values, built as the decoder leaves them
// -------------------------------------------------

DeviceID* NewDevice(int form, const char* number) {
  // Builds a device in the alternative that form selects and gives it to the caller, who has to
  // hand it to an owner. The device number alternative ignores the text and is set to 100, and a
  // form without a case leaves the choice empty. The explicit public number sits one level deeper,
  // inside its national alternative.
  auto* d = new DeviceID;
  d->deviceIdentifier = new DeviceIDChoice;
  switch (form) {
    case DeviceIDChoice::dialingNumberCid:
      d->deviceIdentifier->set_dialingNumber().Assign(number);
      break;
    case DeviceIDChoice::implicitPublicCid:
      d->deviceIdentifier->set_implicitPublic().Assign(number);
      break;
    case DeviceIDChoice::implicitPrivateCid:
      d->deviceIdentifier->set_implicitPrivate().Assign(number);
      break;
    case DeviceIDChoice::explicitPublicCid:
      d->deviceIdentifier->set_explicitPublic().set_national().Assign(number);
      break;
    case DeviceIDChoice::deviceNumberCid:
      d->deviceIdentifier->set_deviceNumber() = 100;
      break;
    case DeviceIDChoice::otherCid:
      d->deviceIdentifier->set_other().Assign(number);
      break;
  }
  return d;
}

// The alternative is set through choiceId and value directly, because this stores the given device
// itself. The two must agree: value is read as the type that choiceId names. The device then
// belongs to this object and must not be given to a second one.
LocalDeviceID* NewStatic(DeviceID* device) {
  auto* l = new LocalDeviceID;
  l->choiceId = LocalDeviceID::staticIDCid;
  l->value = device;
  return l;
}

AsnOcts Octs(const char* text) {
  AsnOcts o;
  o.Assign(text);
  return o;
}
// The length comes from the list and not from a terminator, so a zero octet can be part of the
// value, as in {0x00, 0x01} of the call ID comparison below.
AsnOcts Octs(std::initializer_list<unsigned char> bytes) {
  AsnOcts o;
  o.Assign(std::data(bytes), static_cast<AsnLen>(bytes.size()));
  return o;
}

// Makes the form that carries a call ID and a static device together. The device pointer is placed
// in the connection, so each call needs a fresh result of NewDevice.
std::unique_ptr<ConnectionID> Both(const AsnOcts& call, DeviceID* device) {
  auto c = std::make_unique<ConnectionID>();
  ConnectionIDSeq& both = c->set_both();
  both.callID = call;
  both.deviceID = NewStatic(device);
  return c;
}
std::unique_ptr<ConnectionID> CallOnly(const AsnOcts& call) {
  auto c = std::make_unique<ConnectionID>();
  c->set_callID(call);
  return c;
}
// A connection without a call ID: the helpers that look for a call must find nothing here,
// although the device inside is the same kind that Both holds.
std::unique_ptr<ConnectionID> DeviceOnly(DeviceID* device) {
  auto c = std::make_unique<ConnectionID>();
  c->choiceId = ConnectionID::deviceIDCid;
  c->value = NewStatic(device);
  return c;
}
// Like Both, but the local device is in its dynamic alternative. Its "77" is not a device number,
// and the device helpers must pass it over while the call ID stays readable.
std::unique_ptr<ConnectionID> Dynamic(const AsnOcts& call) {
  auto c = std::make_unique<ConnectionID>();
  ConnectionIDSeq& both = c->set_both();
  both.callID = call;
  both.deviceID = new LocalDeviceID;
  both.deviceID->set_dynamicID().Assign("77");
  return c;
}

TEST(ConnectionHelpers, EachWalksItsPathThroughTheForms) {
  // The two call IDs have the same length and differ only in the last octet, so a comparison of
  // the length or of the first octet alone would wrongly match them.
  const AsnOcts call = Octs({0x01, 0x02}), other = Octs({0x01, 0x03});
  const AsnOcts dev = Octs("100");
  struct Case {
    const char* name;
    std::unique_ptr<ConnectionID> connection;
    // Each flag belongs to one check helper, and no row sets both device flags or both call flags.
    // A device flag is set only if the device is static and in one of the three text forms, so an
    // explicit public number in a "both" connection still gives false.
    bool bothDevice, deviceOnly, bothCall, callOnly;
    const char* device;  // "?" = none
    bool callMatches;
  };
  // The first argument of NewDevice is the bare number of the DeviceIDChoice alternative, and the
  // row names say which one is meant. The rows depend on these numbers agreeing with the
  // constants. The last two rows, an empty choice and a null connection, must behave alike:
  // nothing found and nothing copied.
  Case cases[] = {
      {"both", Both(call, NewDevice(0, "100")), true, false, true, false, "100", true},
      {"both, implicit public", Both(call, NewDevice(2, "100")), true, false, true, false, "100",
       true},
      {"both, implicit private", Both(call, NewDevice(4, "100")), true, false, true, false, "100",
       true},
      {"both, explicit public", Both(call, NewDevice(3, "100")), false, false, true, false, "?",
       true},
      {"both, device number", Both(call, NewDevice(1, "")), false, false, true, false, "?", true},
      {"both, dynamic device", Dynamic(call), false, false, true, false, "?", true},
      {"call only", CallOnly(call), false, false, false, true, "?", true},
      {"device only", DeviceOnly(NewDevice(0, "100")), false, true, false, false, "100", false},
      {"other call", CallOnly(other), false, false, false, true, "?", false},
      {"empty choice", std::make_unique<ConnectionID>(), false, false, false, false, "?", false},
      {"none", nullptr, false, false, false, false, "?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectionID* conn = c.connection.get();
    EXPECT_EQ(C3_checkConnection_both_Device(conn) != 0, c.bothDevice);
    EXPECT_EQ(C3_checkConnection_device_only_Device(conn) != 0, c.deviceOnly);
    EXPECT_EQ(C3_checkConnection_both_Call(conn) != 0, c.bothCall);
    EXPECT_EQ(C3_checkConnection_call_only_Call(conn) != 0, c.callOnly);
    char text[80] = "?";
    EXPECT_EQ(C3_strcpy_Connection_Device(text, sizeof text, conn), text);
    EXPECT_STREQ(text, c.device);
    // The comparison has to agree with the copy: it succeeds for exactly the rows whose device
    // text is "100", and a connection without a readable device matches nothing.
    EXPECT_EQ(C3_compare_Connection_Device(&dev, conn) != 0, std::strcmp(c.device, "100") == 0);
    EXPECT_EQ(C3_compare_Connection_Call(&call, conn) != 0, c.callMatches);
    // A null call ID matches no connection, not even the null one of the last row, so two absent
    // values are not taken as equal.
    EXPECT_FALSE(C3_compare_Connection_Call(nullptr, conn));

    // The marks 0xEE and the length 5 can't come from the two-octet call IDs of the rows. If they
    // are still there after the call, neither the buffer nor the length was touched.
    BYTE buffer[8] = {0xEE, 0xEE};
    DWORD length = 5;
    C3_copy_Connection_Call(buffer, &length, sizeof buffer, conn);
    // Copying doesn't depend on a match: the row "other call" is copied as well and shows its own
    // last octet, 0x03. Without a call ID the old length stays, so a caller has to set it
    // beforehand to recognise that case.
    if (c.bothCall || c.callOnly) {
      EXPECT_EQ(length, 2u);
      EXPECT_EQ(buffer[1], c.callMatches ? 0x02 : 0x03);
    } else {
      EXPECT_EQ(length, 5u);
      EXPECT_EQ(buffer[0], 0xEE);
    }
  }
}

TEST(ConnectionHelpers, ACallIDIsComparedByLengthAndOctets) {
  // {0x01} and {0x00, 0x01} would be the same number, but a call ID is a string of octets, so the
  // leading zero makes them different. An empty ID matches only an empty one: it must not pass as
  // a prefix of every other.
  const auto conn = CallOnly(Octs({0x00, 0x01}));
  const AsnOcts shorter = Octs({0x01}), same = Octs({0x00, 0x01}), empty;
  EXPECT_FALSE(C3_compare_Connection_Call(&shorter, conn.get()));
  EXPECT_TRUE(C3_compare_Connection_Call(&same, conn.get()));
  EXPECT_FALSE(C3_compare_Connection_Call(&empty, conn.get()));
  const auto emptyCall = CallOnly(AsnOcts());
  EXPECT_TRUE(C3_compare_Connection_Call(&empty, emptyCall.get()));
}

// Devices ----------------------------------------------------------------------------------------

TEST(DeviceHelpers, OnlyTheThreeTextFormsAreCopied) {
  struct Case {
    int form;
    const char* copied;
  };
  // The explicit public, device number and other alternatives all carry a value, but not in a form
  // that is copied, so the destination keeps its "?".
  const Case cases[] = {
      {DeviceIDChoice::dialingNumberCid, "200"},   {DeviceIDChoice::implicitPublicCid, "200"},
      {DeviceIDChoice::implicitPrivateCid, "200"}, {DeviceIDChoice::explicitPublicCid, "?"},
      {DeviceIDChoice::deviceNumberCid, "?"},      {DeviceIDChoice::otherCid, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::unique_ptr<DeviceID> device(NewDevice(c.form, "200"));
    char text[80] = "?";
    C3_strcpy_DeviceID(text, sizeof text, device.get());
    EXPECT_STREQ(text, c.copied);

    SubjectDeviceID subject;
    subject.choiceId = SubjectDeviceID::deviceIdentifierCid;
    // A second device is built because the first already belongs to the unique_ptr above, and one
    // object can't have two owners.
    subject.value = NewDevice(c.form, "200");
    char subjectText[80] = "?";
    C3_strcpy_SubjectDeviceID(subjectText, sizeof subjectText, &subject);
    EXPECT_STREQ(subjectText, c.copied);
    const AsnOcts number = Octs("200");
    // The expected text is either "200" or "?", so its first character tells whether the form is
    // readable. The comparison must succeed for just those forms that the copy accepts.
    EXPECT_EQ(C3_compare_SubjectDeviceID(&number, &subject) != 0, c.copied[0] == '2');
  }
  char text[80] = "?";
  C3_strcpy_DeviceID(text, sizeof text, nullptr);
  EXPECT_STREQ(text, "?");
}

TEST(DeviceHelpers, RoleTaggedDevicesCopyAlternativeZeroAndTellNotKnown) {
  CallingDeviceID calling;
  calling.set_notKnown();
  char text[80] = "?";
  C3_strcpy_CallingDeviceID(text, sizeof text, &calling);
  EXPECT_STREQ(text, "?");
  EXPECT_TRUE(C3_Is_CallingDeviceID_notKnown(&calling));
  // Not known is a value that was received, while a null pointer is no value. The helper answers
  // true only for the first.
  EXPECT_FALSE(C3_Is_CallingDeviceID_notKnown(nullptr));

  // The same object changes from not known to a device, which shows that the answers follow the
  // current alternative. The choice inside has to be created before a number can be set in it.
  calling.set_deviceIdentifier().deviceIdentifier = new DeviceIDChoice;
  calling.get_deviceIdentifier()->deviceIdentifier->set_dialingNumber().Assign("301");
  C3_strcpy_CallingDeviceID(text, sizeof text, &calling);
  EXPECT_STREQ(text, "301");
  EXPECT_FALSE(C3_Is_CallingDeviceID_notKnown(&calling));

  CalledDeviceID called;
  called.choiceId = CalledDeviceID::deviceIdentifierCid;
  called.value = NewDevice(DeviceIDChoice::implicitPrivateCid, "302");
  C3_strcpy_CalledDeviceID(text, sizeof text, &called);
  EXPECT_STREQ(text, "302");

  RedirectionDeviceID redirection;
  redirection.choiceId = RedirectionDeviceID::numberdialedCid;
  redirection.value = NewDevice(DeviceIDChoice::dialingNumberCid, "303");
  C3_strcpy_RedirectionDeviceID(text, sizeof text, &redirection);
  EXPECT_STREQ(text, "303");
  // This alternative has no number to copy. The text still holds "303" from the call before, so it
  // is set back to "?" first; otherwise the check couldn't tell an old value from a new one.
  redirection.set_notRequired();
  std::strcpy(text, "?");
  C3_strcpy_RedirectionDeviceID(text, sizeof text, &redirection);
  EXPECT_STREQ(text, "?");

  ConnectionListSeqChoice endpoint;
  endpoint.choiceId = ConnectionListSeqChoice::deviceIDCid;
  endpoint.value = NewDevice(DeviceIDChoice::implicitPublicCid, "304");
  C3_strcpy_ConnectionListSeqChoice(text, sizeof text, &endpoint);
  EXPECT_STREQ(text, "304");
  EXPECT_FALSE(C3_Is_ConnectionListSeqChoice_notKnown(&endpoint));
  endpoint.set_notKnown();
  EXPECT_TRUE(C3_Is_ConnectionListSeqChoice_notKnown(&endpoint));

  SubjectDeviceID subject;
  subject.set_notKnown();
  EXPECT_TRUE(C3_Is_SubjectDeviceID_notKnown(&subject));
  // The number is a valid one, so the failed match comes from the subject being not known and not
  // from the value compared.
  const AsnOcts any = Octs("304");
  EXPECT_FALSE(C3_compare_SubjectDeviceID(&any, &subject));
}

// Call linkage -----------------------------------------------------------------------------------

std::unique_ptr<CallLinkageData> Linkage(const AsnOcts* global, const AsnOcts* thread) {
  // Builds the nested levels as far as they are asked for. The global call data is there in either
  // case but stays without an ID for a null global, while a null thread leaves out the whole
  // thread data. The tests reach both kinds of gap this way.
  auto l = std::make_unique<CallLinkageData>();
  l->globalCallData = new GlobalCallData;
  if (global != nullptr) {
    l->globalCallData->globalCallLinkageID = new GlobalCallLinkageID;
    l->globalCallData->globalCallLinkageID->set_globallyUniqueCallLinkageID(*global);
  }
  if (thread != nullptr) {
    l->threadData = new ThreadData;
    l->threadData->threadLinkageID = new ThreadLinkageID;
    l->threadData->threadLinkageID->set_globallyUniqueThreadID(*thread);
  }
  return l;
}

TEST(LinkageHelpers, GlobalAndThreadIDsOfALinkageAndOfTheNewOneOfAList) {
  const AsnOcts thread = Octs("T01");
  // These 16 characters fill the 16-byte buffer below to its end and leave no room for a
  // terminator. The result therefore has to be read with its length and never as a C string.
  const AsnOcts global16 = Octs("G000000000000001");
  auto linkage = Linkage(&global16, &thread);
  BYTE buffer[16] = {};
  DWORD length = 0;
  C3_copy_globallyUniqueCallLinkageID(buffer, &length, sizeof buffer, linkage.get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "G000000000000001");
  EXPECT_TRUE(C3_compare_globallyUniqueCallLinkageID(&global16, linkage.get()));
  EXPECT_FALSE(C3_compare_globallyUniqueCallLinkageID(&thread, linkage.get()));
  EXPECT_FALSE(C3_compare_globallyUniqueCallLinkageID(nullptr, linkage.get()));
  // The buffer is used again without being cleared. Only its first three octets now belong to the
  // thread ID, and the rest is still the tail of the global one, so the new length of 3 is what
  // separates them.
  C3_copy_globallyUniqueThreadID(buffer, &length, sizeof buffer, linkage.get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "T01");
  EXPECT_TRUE(C3_compare_globallyUniqueThreadID(&thread, linkage.get()));
  EXPECT_FALSE(C3_compare_globallyUniqueThreadID(nullptr, linkage.get()));

  CallLinkageDataList list;
  // Ownership passes to the list, and linkage is null from here on. The helpers for lists must
  // give the same answers as the direct ones did for the same data.
  list.newCallLinkageData = linkage.release();
  EXPECT_TRUE(C3_compare_globallyUniqueCallLinkageID_List_new(&global16, &list));
  EXPECT_TRUE(C3_compare_globallyUniqueThreadID_List_new(&thread, &list));
  // The length is already 3 from the thread ID copied above, so it is cleared to make sure that
  // the next 3 comes from the list helper.
  length = 0;
  C3_copy_globallyUniqueThreadID_List_new(buffer, &length, sizeof buffer, &list);
  EXPECT_EQ(length, 3u);
  C3_copy_globallyUniqueCallLinkageID_List_new(buffer, &length, sizeof buffer, &list);
  EXPECT_EQ(length, 16u);

  // The sub-domain alternative and missing levels are no linkage ID.
  auto subDomain = Linkage(nullptr, nullptr);
  subDomain->globalCallData->globalCallLinkageID = new GlobalCallLinkageID;
  subDomain->globalCallData->globalCallLinkageID->set_subDomainCallLinkageID().Assign("S1");
  const AsnOcts s1 = Octs("S1");
  EXPECT_FALSE(C3_compare_globallyUniqueCallLinkageID(&s1, subDomain.get()));
  EXPECT_FALSE(C3_compare_globallyUniqueThreadID(&s1, subDomain.get()));
  // The value 9 fits no ID in this test, so it shows that a missing thread level leaves the length
  // as it was.
  length = 9;
  C3_copy_globallyUniqueThreadID(buffer, &length, sizeof buffer, subDomain.get());
  EXPECT_EQ(length, 9u);
  CallLinkageDataList emptyList;
  EXPECT_FALSE(C3_compare_globallyUniqueCallLinkageID_List_new(&s1, &emptyList));
  EXPECT_FALSE(C3_compare_globallyUniqueCallLinkageID_List_new(&s1, nullptr));
}

// Partner values of the private data
// ---------------------------------------------------------------

// extensions whose first private data entry holds the element list that add fills.
template <class Add>
std::unique_ptr<CSTACommonArguments> Extensions(Add add) {
  // Builds the whole path the partner helpers walk: private data list, first entry, private
  // alternative, element list. The choiceId has to name the list alternative to go with the
  // pointer that is set, and add runs last because it fills the list in place.
  auto ext = std::make_unique<CSTACommonArguments>();
  ext->privateData = new AsnList<CSTAPrivateData>;
  PrivateDataChoiceSeq& seq = ext->privateData->Append()->set_private().set_comPrivateData();
  seq.manufacturer = CstaPrivateOid();
  seq.pnPrivateData.choiceId = DozudezPrivateData::PrivateDataListCid;
  seq.pnPrivateData.dozudezPrivateDataElementList =
      std::make_unique<DozudezPrivateDataElementList>();
  add(*seq.pnPrivateData.dozudezPrivateDataElementList);
  return ext;
}

void AddPartnerConnection(DozudezPrivateDataElementList& list, const char* call,
                          const char* device) {
  auto& p = list.Append()->Make<PrivPartnerConnection>(
      DozudezPrivateDataElement::PrivPartnerConnectionCid);
  // Both members are optional, and a null argument leaves one absent, which is not the same as
  // present and empty.
  if (call != nullptr) p.callID.emplace().Assign(call);
  if (device != nullptr) p.deviceID.emplace().Assign(device);
}
void AddPartnerDevice(DozudezPrivateDataElementList& list, const char* device) {
  list.Append()->Make<AsnOcts>(DozudezPrivateDataElement::PrivPartnerDeviceIDCid).Assign(device);
}
void AddTrunk(DozudezPrivateDataElementList& list, const char* trunk) {
  list.Append()
      ->Make<TrunkInterface>(DozudezPrivateDataElement::PrivTrunkInterfaceCid)
      .trunkID.Assign(trunk);
}
// Carries no partner value. The tests use it to put another kind before the wanted element or to
// bring a list up to two elements.
void AddCallQLen(DozudezPrivateDataElementList& list) {
  list.Append()->Make<AsnInt>(DozudezPrivateDataElement::PrivCallQLenCid) = 3;
}

TEST(PartnerHelpers, TheFirstElementOfItsKindGivesTheValue) {
  // The queue length comes first so that the helpers have to search by kind: one that simply read
  // the first element would fail for all the others.
  const auto ext = Extensions([](DozudezPrivateDataElementList& l) {
    AddCallQLen(l);
    AddPartnerConnection(l, "C1", "401");
    AddPartnerDevice(l, "402");
    AddTrunk(l, "T9");
    AddPartnerDevice(l, "499");  // a second one of the kind is not read
  });
  BYTE call[8] = {};
  DWORD length = 0;
  C3_copy_PrivPartnerConnection_callID(call, &length, sizeof call, ext.get());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(call), length), "C1");
  const AsnOcts c1 = Octs("C1"), d401 = Octs("401"), d402 = Octs("402"), d499 = Octs("499");
  EXPECT_TRUE(C3_compare_PrivPartnerConnection_callID(&c1, ext.get()));
  EXPECT_FALSE(C3_compare_PrivPartnerConnection_callID(nullptr, ext.get()));
  char text[80] = "?";
  EXPECT_EQ(C3_copy_PrivPartnerConnection_deviceID(text, sizeof text, ext.get()), text);
  EXPECT_STREQ(text, "401");
  EXPECT_TRUE(C3_compare_PrivPartnerConnection_deviceID(&d401, ext.get()));
  C3_copy_PrivPartnerDevice_deviceID(text, sizeof text, ext.get());
  EXPECT_STREQ(text, "402");
  EXPECT_TRUE(C3_compare_PrivPartnerDevice_deviceID(&d402, ext.get()));
  EXPECT_FALSE(C3_compare_PrivPartnerDevice_deviceID(&d499, ext.get()));
  C3_copy_PrivPartnerTrunkInterface_trunkID(text, sizeof text, ext.get());
  EXPECT_STREQ(text, "T9");
  EXPECT_TRUE(C3_compare_PrivPartnerTrunkInterface_trunkID("T9", ext.get()));
  // "T" is the beginning of the stored "T9", so this shows that the whole text is compared and not
  // just a prefix.
  EXPECT_FALSE(C3_compare_PrivPartnerTrunkInterface_trunkID("T", ext.get()));
  EXPECT_FALSE(C3_compare_PrivPartnerTrunkInterface_trunkID(nullptr, ext.get()));
  // A null destination: nothing copied, null returned.
  EXPECT_EQ(C3_copy_PrivPartnerDevice_deviceID(nullptr, 80, ext.get()), nullptr);
  EXPECT_EQ(C3_copy_PrivPartnerConnection_deviceID(nullptr, 80, ext.get()), nullptr);
  EXPECT_EQ(C3_copy_PrivPartnerTrunkInterface_trunkID(nullptr, 80, ext.get()), nullptr);
}

TEST(PartnerHelpers, PartnerDeviceAndTrunkNeedAListOfTwo) {
  const auto onlyDevice =
      Extensions([](DozudezPrivateDataElementList& l) { AddPartnerDevice(l, "402"); });
  const auto onlyTrunk = Extensions([](DozudezPrivateDataElementList& l) { AddTrunk(l, "T9"); });
  const auto onlyPartner =
      Extensions([](DozudezPrivateDataElementList& l) { AddPartnerConnection(l, "C1", nullptr); });
  char text[80] = "?";
  // Each list holds the right element but only that one, and neither call may write. One check of
  // the shared text is therefore enough for both.
  C3_copy_PrivPartnerDevice_deviceID(text, sizeof text, onlyDevice.get());
  C3_copy_PrivPartnerTrunkInterface_trunkID(text, sizeof text, onlyTrunk.get());
  EXPECT_STREQ(text, "?");
  const AsnOcts d402 = Octs("402");
  EXPECT_FALSE(C3_compare_PrivPartnerDevice_deviceID(&d402, onlyDevice.get()));
  EXPECT_FALSE(C3_compare_PrivPartnerTrunkInterface_trunkID("T9", onlyTrunk.get()));
  // A partner connection needs no second element, and one without device ID has none.
  const AsnOcts c1 = Octs("C1");
  EXPECT_TRUE(C3_compare_PrivPartnerConnection_callID(&c1, onlyPartner.get()));
  C3_copy_PrivPartnerConnection_deviceID(text, sizeof text, onlyPartner.get());
  EXPECT_STREQ(text, "?");
}

TEST(PartnerHelpers, OnlyTheElementListOfTheFirstPrivateEntryIsRead) {
  char text[80] = "?";
  // Plain private octets.
  auto plain = std::make_unique<CSTACommonArguments>();
  plain->privateData = new AsnList<CSTAPrivateData>;
  // Here the private data is a run of octets and not an element list, so there are no elements to
  // search.
  plain->privateData->Append()->set_private().set_comPrivateData().pnPrivateData.Assign("x");
  // The string alternative first, the element list second.
  auto stringFirst = Extensions([](DozudezPrivateDataElementList& l) {
    // The list has two elements, enough for a partner device to be read. Its value is then missed
    // only because the list stands in the second entry.
    AddPartnerDevice(l, "402");
    AddCallQLen(l);
  });
  auto* entries = stringFirst->privateData;
  // The entry is copied before set_string replaces its content; the other way round the element
  // list would be lost and the second entry would be a string too.
  auto moved = std::make_unique<CSTAPrivateData>(*entries->At(0));
  entries->At(0)->set_string().Assign("s");
  entries->Append(*moved);
  // An empty list, and no list.
  auto emptyList = std::make_unique<CSTACommonArguments>();
  emptyList->privateData = new AsnList<CSTAPrivateData>;
  auto noList = std::make_unique<CSTACommonArguments>();
  // The text is never set back inside the loop, since no round may change it. The last round
  // passes a null pointer, which must behave like arguments without private data.
  for (const CSTACommonArguments* ext :
       {plain.get(), stringFirst.get(), emptyList.get(), noList.get(),
        static_cast<CSTACommonArguments*>(nullptr)}) {
    C3_copy_PrivPartnerDevice_deviceID(text, sizeof text, ext);
    EXPECT_STREQ(text, "?");
  }
}

// Values longer than their fields ----------------------------------------------------------------

TEST(FieldLimits, OctetsLongerThanTheirHolderAreRefusedAndTraced) {
  // The test reads the warnings back from the debug output, so tracing is switched on before any
  // helper runs.
  SetTraceSwitch(true);
  struct Case {
    const char* name;
    DWORD capacity;
    std::size_t length;
    bool stored;
  };
  // Each limit is tried with a value that just fits and with one octet more. The 200 octets are
  // far beyond the holder but still inside the 272 bytes of the block below, so even a full
  // overrun would be seen there and not harm other memory.
  const Case cases[] = {
      {"call ID of 8", 8, 8, true},          {"call ID of 9", 8, 9, false},
      {"linkage ID of 16", 16, 16, true},    {"linkage ID of 17", 16, 17, false},
      {"linkage ID of 200", 16, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string value(c.length, 'A');
    const AsnOcts octets = Octs(value.c_str());
    const auto conn = CallOnly(octets);
    // The same octets serve as call ID, global ID, thread ID and partner call ID, so all four
    // helpers face the same length and capacity in each row.
    const auto linkage = Linkage(&octets, &octets);
    const auto ext = Extensions(
        [&](DozudezPrivateDataElementList& l) { AddPartnerConnection(l, value.c_str(), "1"); });
    // The holder's buffer lies inside a larger block, so an overrun would show in the guard.
    struct Guarded {
      BYTE buffer[16];
      BYTE guard[256];
    } block;
    std::memset(&block, 0x5A, sizeof block);
    platform::DebugOutputCapture debug;
    for (int helper = 0; helper < 4; ++helper) {
      // No row has a value of three octets, so a length still at 3 means that the helper refused
      // it. It is set anew for each helper, or a stored length would carry over to the next.
      DWORD length = 3;
      switch (helper) {
        case 0:
          C3_copy_Connection_Call(block.buffer, &length, c.capacity, conn.get());
          break;
        case 1:
          C3_copy_globallyUniqueCallLinkageID(block.buffer, &length, c.capacity, linkage.get());
          break;
        case 2:
          C3_copy_globallyUniqueThreadID(block.buffer, &length, c.capacity, linkage.get());
          break;
        case 3:
          C3_copy_PrivPartnerConnection_callID(block.buffer, &length, c.capacity, ext.get());
          break;
      }
      EXPECT_EQ(length, c.stored ? c.length : 3u) << helper;
      // The check starts at the capacity and not at the guard: with a capacity of 8, the upper
      // half of the 16-byte buffer must stay untouched as well. The value is made of 'A', 0x41,
      // which can't be mistaken for the fill 0x5A.
      for (std::size_t i = c.capacity; i < sizeof block; ++i) {
        ASSERT_EQ(reinterpret_cast<const BYTE*>(&block)[i], 0x5A) << helper << " at " << i;
      }
    }
    const std::string traced = debug.Joined();
    if (c.stored) {
      EXPECT_EQ(traced, "");
    } else {
      // The warning names the helper, the length received and the size of the field, for example
      // 17 and 16. A value that fits must leave the trace empty, as the branch above checks.
      EXPECT_NE(
          traced.find("Revi_3de: WARNING, C3_copy_Connection_Call, " + std::to_string(c.length) +
                      " octets from the PBX do not fit the "
                      "field of " +
                      std::to_string(c.capacity) + " octets: not stored"),
          std::string::npos);
      EXPECT_NE(traced.find("C3_copy_PrivPartnerConnection_callID"), std::string::npos);
    }
  }
}

TEST(FieldLimits, ACrossReferenceIDLongerThanFourOctetsIsRefused) {
  SetTraceSwitch(true);
  // Four octets for the ID and eight more behind it that show a write past the field.
  BYTE holder[4 + 8];
  std::memset(holder, 0x5A, sizeof holder);
  DWORD length = 0;
  const AsnOcts four = Octs({1, 2, 3, 4}), five = Octs({1, 2, 3, 4, 5});
  platform::DebugOutputCapture debug;
  C3_copy_Octets_to_holder(holder, &length, 4, &four, "MonitorStartResult");
  EXPECT_EQ(length, 4u);
  // Five octets are refused as a whole. The length keeps the 4 of the call before, the fourth
  // octet is still 4, and the byte after the field still has its fill. The last argument is the
  // name that the warning gives as its source.
  C3_copy_Octets_to_holder(holder, &length, 4, &five, "MonitorStartResult");
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(holder[3], 4);
  EXPECT_EQ(holder[4], 0x5A);
  EXPECT_NE(debug.Joined().find("Revi_3de: WARNING, MonitorStartResult, 5 octets "
                                "from the PBX do not fit the field of 4 octets: not stored"),
            std::string::npos);
  // Null octets change nothing: the length remains that of the last value stored.
  C3_copy_Octets_to_holder(holder, &length, 4, nullptr, "x");
  EXPECT_EQ(length, 4u);
}

TEST(FieldLimits, TextsLongerThanTheirFieldAreCutAndTraced) {
  SetTraceSwitch(true);
  // With a field of 80, a text of 79 characters and its terminator just fit, 80 is the first
  // length to be cut, and 200 would run 120 bytes into the guard if the limit were ignored. Unlike
  // octets, which are refused, a text keeps its first 79 characters.
  for (std::size_t length : {std::size_t{79}, std::size_t{80}, std::size_t{200}}) {
    SCOPED_TRACE(length);
    const std::string value(length, '7');
    std::unique_ptr<DeviceID> device(NewDevice(DeviceIDChoice::dialingNumberCid, value.c_str()));
    const auto ext = Extensions([&](DozudezPrivateDataElementList& l) {
      AddPartnerConnection(l, "C", value.c_str());
      AddPartnerDevice(l, value.c_str());
      AddTrunk(l, value.c_str());
    });
    struct Guarded {
      char text[80];
      char guard[256];
    } block;
    // Reading the text as a C string also tests the terminator: without one, the 'Z' bytes of the
    // guard would be read along and the comparison would fail. For 79 characters substr gives the
    // whole value. A failed ASSERT_EQ leaves only this lambda, so the remaining helpers still run.
    const auto check = [&](const char* helper) {
      EXPECT_EQ(std::string(block.text), value.substr(0, 79)) << helper;
      for (char g : block.guard) ASSERT_EQ(g, 'Z') << helper;
    };
    platform::DebugOutputCapture debug;
    // The block is filled again before each helper, since all four write the same text and a
    // result left from the one before would otherwise pass as the next one's.
    std::memset(&block, 'Z', sizeof block);
    C3_strcpy_DeviceID(block.text, sizeof block.text, device.get());
    check("C3_strcpy_DeviceID");
    std::memset(&block, 'Z', sizeof block);
    C3_copy_PrivPartnerConnection_deviceID(block.text, sizeof block.text, ext.get());
    check("C3_copy_PrivPartnerConnection_deviceID");
    std::memset(&block, 'Z', sizeof block);
    C3_copy_PrivPartnerDevice_deviceID(block.text, sizeof block.text, ext.get());
    check("C3_copy_PrivPartnerDevice_deviceID");
    std::memset(&block, 'Z', sizeof block);
    C3_copy_PrivPartnerTrunkInterface_trunkID(block.text, sizeof block.text, ext.get());
    check("C3_copy_PrivPartnerTrunkInterface_trunkID");
    const std::string traced = debug.Joined();
    if (length < 80) {
      EXPECT_EQ(traced, "");
    } else {
      // The warning gives the length received and the 79 characters that remain, one less than the
      // field because of the terminator. The last helper is looked for as well, so the trace is
      // shown to cover more than the first call.
      EXPECT_NE(
          traced.find("Revi_3de: WARNING, C3_strcpy_DeviceID, a text of " + std::to_string(length) +
                      " characters from the PBX is cut to the 79 of its field"),
          std::string::npos);
      EXPECT_NE(traced.find("C3_copy_PrivPartnerTrunkInterface_trunkID"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace revi3de
