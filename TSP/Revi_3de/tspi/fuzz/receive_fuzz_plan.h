#pragma once
// What the receive-path fuzz target sets up before each input, shared with the program that
// writes its seeds: the stations and their monitors, the calls in their slots, and the invoke
// table entries that wait for answers. An input is one set-up octet followed by messages, each
// two length octets (high first) and that many octets, handed to the link's receive event of
// switch 0 (or 1, see kVariantSecondSwitch).
#include <cstddef>
#include <cstdint>

namespace revi3de::receive_fuzz {

// The set-up octet.
inline constexpr std::uint8_t kVariantEstablishMode2 = 0x01;  // else establish mode 3
inline constexpr std::uint8_t kVariantRefuseNewCalls = 0x02;  // TAPI refuses every new call
inline constexpr std::uint8_t kVariantMultiNode = 0x04;       // System 3 with two nodes
inline constexpr std::uint8_t kVariantSecondSwitch = 0x08;    // messages come from switch 1
inline constexpr std::uint8_t kVariantHeartbeat = 0x10;       // the link supervision is on

// Stations 0..3 have open lines (3 on switch 1 in the multi-node variant), 4 has none; 0, 1 and
// 4 have open phones.
inline constexpr std::uint32_t kStations = 5;
inline constexpr std::uint32_t kLines = 4;
inline constexpr const char* kStationNumbers[kStations] = {"100", "200", "300", "400", "500"};
inline constexpr bool kPhoneOpen[kStations] = {true, true, false, false, true};

// The monitor cross-reference ID of each line.
struct CrossRef {
  std::uint8_t length;
  std::uint8_t octets[4];
};
inline constexpr CrossRef kCrossRefs[kLines] = {
    {4, {0, 0, 0, 1}}, {4, {0, 0, 0, 2}}, {2, {0, 3}}, {1, {4}}};

// The calls in the slots (call IDs of one or two octets, first octet 0 for one of two):
//   line 0: slot 0 connected call 01 (active), slot 1 on hold pending transfer call 02, slot 2
//           dialling call 03 (the consultation call), slot 3 prepared by a make call, slot 4
//           offered call 04 waiting for a one-step transfer, slot 5 prepared by a conference.
//   line 1: a conference: slot 0 connected call 05 (the conference call), slots 1 and 2
//           conferenced calls 06 and 07, slot 3 on hold pending conference call 08; slot 4
//           prepared by a consultation, slots 5 and 6 by a directed and a group pickup.
//   line 2: a MULAP group line: slot 0 offered call 01 with one appearance, slot 151 on hold
//           call 97 (active).
//   line 3: every slot connected, call IDs 10 00 .. 10 97: no slot is free.
// The call of line 0's slot 0 has call data.
inline constexpr std::uint8_t kFullLineCallPrefix = 0x10;
inline constexpr std::uint8_t kCallDataCallID[2] = {0x00, 0x01};

// The operations whose answers reach a result handler, in the order of the receive routeing.
inline constexpr std::int32_t kAnsweredOperations[] = {
    1,   2,   5,   6,   7,   9,   10,  13,  14,  16,  50,  51,  71,  72,  73,  74,  201,
    202, 203, 218, 220, 221, 232, 260, 262, 264, 267, 269, 271, 272, 274, 276, 277, 279,
    281, 282, 308, 309, 316, 317, 502, 508, 18,  215};
inline constexpr std::size_t kAnsweredOperationCount =
    sizeof kAnsweredOperations / sizeof kAnsweredOperations[0];

// The requested-feature words of the pending entries (a snapshot's 0x100 at station 1, its
// 0x200 at station 0).
inline constexpr std::uint32_t kFeatures[] = {0,      2,      4,       6,       8,       0x40,
                                              0x100,  0x800,  0x2000,  0x4000,  0x8000,  0x10000,
                                              0x20000, 0x40000, 0x1000, 0x200};
inline constexpr std::size_t kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];

// Each operation has 32 pending entries: for feature f (index) and kind k (0 line, 1 phone)
// the entry of invoke ID 1 + 32 * operation index + 2 * f + k, for station
// (operation index + f) % kStations. Its TAPI request ID is the invoke ID + kRequestBase.
inline constexpr std::uint32_t kEntriesPerOperation = 32;
inline constexpr std::uint32_t kRequestBase = 0x10000;
inline constexpr std::uint32_t PendingInvokeID(std::size_t operation, std::size_t feature,
                                               bool phone) {
  return static_cast<std::uint32_t>(1 + kEntriesPerOperation * operation + 2 * feature +
                                    (phone ? 1 : 0));
}
inline constexpr std::uint32_t PendingStation(std::size_t operation, std::size_t feature) {
  return static_cast<std::uint32_t>((operation + feature) % kStations);
}
static_assert(2 * kFeatureCount <= kEntriesPerOperation);
// The index of an operation in kAnsweredOperations, of a feature in kFeatures.
inline constexpr std::size_t OperationIndex(std::int32_t operation) {
  std::size_t i = 0;
  while (i < kAnsweredOperationCount && kAnsweredOperations[i] != operation) ++i;
  return i;
}
inline constexpr std::size_t FeatureIndex(std::uint32_t feature) {
  std::size_t i = 0;
  while (i < kFeatureCount && kFeatures[i] != feature) ++i;
  return i;
}
// The requests that prepared a slot for the call they asked for, as the exports prepare it: TAPI's
// handle of that call in a free slot, the slot's origin (0: the origin the slot had), and the
// slot marked as the request's, for the kind of call its operation asks for (an outgoing call,
// a pickup's call, a conference call), in this order, with the request's invoke once recorded.
// Each waits under an invoke ID of its own, from kFirstPreparingInvokeID on in this order; its
// TAPI request ID is the invoke ID + kRequestBase.
struct PreparingRequest {
  std::int32_t operation;
  std::uint32_t feature;
  std::uint32_t line;
  std::uint32_t slot;
  std::uint32_t origin;
};
inline constexpr PreparingRequest kPreparingRequests[] = {
    {10, 0x2000, 0, 3, 0x01},  // lineMakeCall: an outbound call
    {6, 0, 0, 5, 0x40},        // lineCompleteTransfer into a conference: the conference call
    {7, 0x20, 1, 4, 0},        // lineSetupTransfer: the consultation call
    {220, 0, 1, 5, 0x80},      // linePickup of a station: an inbound call
    {221, 0, 1, 6, 0x80}};     // linePickup of the group: an inbound call
inline constexpr std::size_t kPreparingRequestCount =
    sizeof kPreparingRequests / sizeof kPreparingRequests[0];
inline constexpr std::uint32_t kFirstPreparingInvokeID =
    1 + kEntriesPerOperation * kAnsweredOperationCount;
inline constexpr std::uint32_t PreparingInvokeID(std::size_t request) {
  return static_cast<std::uint32_t>(kFirstPreparingInvokeID + request);
}

// Invokes that the handlers send themselves draw their IDs from here on.
inline constexpr std::uint32_t kFirstOwnInvokeID =
    kFirstPreparingInvokeID + static_cast<std::uint32_t>(kPreparingRequestCount);

}  // namespace revi3de::receive_fuzz
