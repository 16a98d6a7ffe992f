/*
 * Fixes the memory layout of the records that carry the provider's configuration and a station's
 * device-specific data. The store fills a ZEVO_CFG_t in GetConfigStructure and hands it to the UI
 * callback by address and size. Texts are stored in place and no record holds a pointer, so a
 * block can be zeroed, copied or compared as raw memory. CopyTextField puts the texts in and takes
 * the room from the array type. The assertions pin sizes and offsets at compile time, so a changed
 * field stops the build until every user of the layout is brought along.
 */
#pragma once
// The provider configuration block, handed from the store to the engine and from the
// configuration UI to the running provider, and the per-station records of the store. The
// layouts are fixed byte for byte (little-endian, no gaps).
#include <cstddef>
#include <cstring>

#include "platform/win_types.h"

namespace revi3de {

// Part of the layout: 5000 numbers of 13 octets take 65000, so the names start at 12 + 65000 =
// 65012. Another value would move every field after the numbers.
inline constexpr int kMaxStations = 5000;
// 64 records of 148 octets take 9472, which puts the first field after them at 270280 + 9472 =
// 279752.
inline constexpr int kMaxNodes = 64;

// The four texts up to szPBXNumber take 17 + 3 * 21 = 80 octets, so bLCRFlag falls on 92, a
// multiple of 4, and needs no padding.
struct ZEVO_NODE_ID_t {
  int nVNodeID;  // -1 in a record not in use
  DWORD dwIPAddress;
  DWORD dwIPPort;
  char szBoxName[17];
  char szCountryCode[21];
  char szLocalAreaCode[21];
  char szPBXNumber[21];
  DWORD bLCRFlag;
  char szCurrencyType[52];
};

struct ZEVO_CFG_t {
  DWORD dwPort;
  DWORD dwSystem;
  // Counts the used entries of both station arrays, which run in parallel: number and name of a
  // station share one index. The neutral line is not among them.
  DWORD dwNumStations;
  char szStationID[kMaxStations][13];
  char szStationName[kMaxStations][41];
  char szUSBSaddr[16];
  DWORD dwCheckInterval;
  DWORD dwCheckTimeOut;
  DWORD dwGarbage;
  DWORD dwBaudRate;
  // One octet of length and 15 of text make 16 together, which keeps the next DWORD aligned.
  // GetConfigStructure caps the length at 14, the most the text holds beside its terminator.
  BYTE byPassWordLength;
  char szPassWord[15];
  DWORD dwZuvovo;
  DWORD dwTrace;
  // The four fields of 13 octets add up to 52, so they leave the alignment intact only as a group.
  char szTrunkLow[13];
  char szTrunkHigh[13];
  char szMOHRCALow[13];
  char szMOHRCAHigh[13];
  char szCapiDll[24];
  DWORD dwCAPIcontroller;
  // GetConfigStructure sets 0x400, the on-hold state, for System 0, 1, 2 and 4 when DerurMille is
  // 0, and otherwise 0.
  DWORD dwSnapshotExemptCallStates;
  DWORD dwIPaddress00;
  DWORD dwIPport00;
  char szAMHOSTpassword[12];
  char szCSTAUser[44];
  DWORD dwTransmissionInterval;
  DWORD dwMaxInvokeTimeOut;
  // Holds the place of 8 octets so that dwEstablishCSTA stays at 270232. GetConfigStructure leaves
  // it zero.
  BYTE abReserved[8];
  DWORD dwEstablishCSTA;
  DWORD dwEstablishCSTATimeOut;
  DWORD dwEstablishCSTAMode;
  DWORD dwRCAByIndex;
  DWORD adwReserved[3];
  DWORD dwCreateDispatchThreadTimeOut;
  DWORD dwReleaseDispatchThreadTimeOut;
  DWORD dwCreateTimerThreadTimeOut;
  DWORD dwReleaseTimerThreadTimeOut;
  // The used records come first in node_id; GetConfigStructure marks the ones after them with
  // V-node -1.
  DWORD dwNumNodes;
  ZEVO_NODE_ID_t node_id[kMaxNodes];
  DWORD dwAsn1QueueMaxInvokePercentage;
  DWORD dwAsn1QueueMaxEstablishPercentage;
  DWORD dwAsn1QueueMaxGarbagePercentage;
  DWORD dwAsn1QueueMaxQueryPercentage;
  DWORD dwInitialPhoneQueryTimeoutTickcountMulti;
};
using DADI32Config = ZEVO_CFG_t;

static_assert(sizeof(ZEVO_NODE_ID_t) == 148);
static_assert(offsetof(ZEVO_NODE_ID_t, dwIPAddress) == 4);
static_assert(offsetof(ZEVO_NODE_ID_t, dwIPPort) == 8);
static_assert(offsetof(ZEVO_NODE_ID_t, szBoxName) == 12);
static_assert(offsetof(ZEVO_NODE_ID_t, szCountryCode) == 29);
static_assert(offsetof(ZEVO_NODE_ID_t, szLocalAreaCode) == 50);
static_assert(offsetof(ZEVO_NODE_ID_t, szPBXNumber) == 71);
static_assert(offsetof(ZEVO_NODE_ID_t, bLCRFlag) == 92);
static_assert(offsetof(ZEVO_NODE_ID_t, szCurrencyType) == 96);

static_assert(sizeof(ZEVO_CFG_t) == 279772);
static_assert(offsetof(ZEVO_CFG_t, dwPort) == 0);
static_assert(offsetof(ZEVO_CFG_t, dwSystem) == 4);
static_assert(offsetof(ZEVO_CFG_t, dwNumStations) == 8);
static_assert(offsetof(ZEVO_CFG_t, szStationID) == 12);
static_assert(offsetof(ZEVO_CFG_t, szStationName) == 65012);
static_assert(offsetof(ZEVO_CFG_t, szUSBSaddr) == 270012);
static_assert(offsetof(ZEVO_CFG_t, dwCheckInterval) == 270028);
static_assert(offsetof(ZEVO_CFG_t, dwCheckTimeOut) == 270032);
static_assert(offsetof(ZEVO_CFG_t, dwGarbage) == 270036);
static_assert(offsetof(ZEVO_CFG_t, dwBaudRate) == 270040);
static_assert(offsetof(ZEVO_CFG_t, byPassWordLength) == 270044);
static_assert(offsetof(ZEVO_CFG_t, szPassWord) == 270045);
static_assert(offsetof(ZEVO_CFG_t, dwZuvovo) == 270060);
static_assert(offsetof(ZEVO_CFG_t, dwTrace) == 270064);
static_assert(offsetof(ZEVO_CFG_t, szTrunkLow) == 270068);
static_assert(offsetof(ZEVO_CFG_t, szTrunkHigh) == 270081);
static_assert(offsetof(ZEVO_CFG_t, szMOHRCALow) == 270094);
static_assert(offsetof(ZEVO_CFG_t, szMOHRCAHigh) == 270107);
static_assert(offsetof(ZEVO_CFG_t, szCapiDll) == 270120);
static_assert(offsetof(ZEVO_CFG_t, dwCAPIcontroller) == 270144);
static_assert(offsetof(ZEVO_CFG_t, dwSnapshotExemptCallStates) == 270148);
static_assert(offsetof(ZEVO_CFG_t, dwIPaddress00) == 270152);
static_assert(offsetof(ZEVO_CFG_t, dwIPport00) == 270156);
static_assert(offsetof(ZEVO_CFG_t, szAMHOSTpassword) == 270160);
static_assert(offsetof(ZEVO_CFG_t, szCSTAUser) == 270172);
static_assert(offsetof(ZEVO_CFG_t, dwTransmissionInterval) == 270216);
static_assert(offsetof(ZEVO_CFG_t, dwMaxInvokeTimeOut) == 270220);
static_assert(offsetof(ZEVO_CFG_t, abReserved) == 270224);
static_assert(offsetof(ZEVO_CFG_t, dwEstablishCSTA) == 270232);
static_assert(offsetof(ZEVO_CFG_t, dwEstablishCSTATimeOut) == 270236);
static_assert(offsetof(ZEVO_CFG_t, dwEstablishCSTAMode) == 270240);
static_assert(offsetof(ZEVO_CFG_t, dwRCAByIndex) == 270244);
static_assert(offsetof(ZEVO_CFG_t, adwReserved) == 270248);
static_assert(offsetof(ZEVO_CFG_t, dwCreateDispatchThreadTimeOut) == 270260);
static_assert(offsetof(ZEVO_CFG_t, dwReleaseDispatchThreadTimeOut) == 270264);
static_assert(offsetof(ZEVO_CFG_t, dwCreateTimerThreadTimeOut) == 270268);
static_assert(offsetof(ZEVO_CFG_t, dwReleaseTimerThreadTimeOut) == 270272);
static_assert(offsetof(ZEVO_CFG_t, dwNumNodes) == 270276);
static_assert(offsetof(ZEVO_CFG_t, node_id) == 270280);
static_assert(offsetof(ZEVO_CFG_t, dwAsn1QueueMaxInvokePercentage) == 279752);
static_assert(offsetof(ZEVO_CFG_t, dwAsn1QueueMaxEstablishPercentage) == 279756);
static_assert(offsetof(ZEVO_CFG_t, dwAsn1QueueMaxGarbagePercentage) == 279760);
static_assert(offsetof(ZEVO_CFG_t, dwAsn1QueueMaxQueryPercentage) == 279764);
static_assert(offsetof(ZEVO_CFG_t, dwInitialPhoneQueryTimeoutTickcountMulti) == 279768);

// The block of the running provider.
extern ZEVO_CFG_t dadi32Config;

// The device-specific part of a station's line capabilities (652 bytes).
struct _CAPS_DEVSPECIFIC {
  // Two 4-octet fields and seven texts of 80 put bLCRFlag at 8 + 560 = 568.
  DWORD dwDeviceRef;
  int nVNodeID;
  char szName[80];
  char szIP[80];
  char szCountryCode[80];
  char szLocalAreaCode[80];
  char szPBXNumber[80];
  char szExtensionId[80];
  char szVuveNumber[80];
  DWORD bLCRFlag;
  char szCurrencyType[80];
};
static_assert(sizeof(_CAPS_DEVSPECIFIC) == 652);
static_assert(offsetof(_CAPS_DEVSPECIFIC, nVNodeID) == 4);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szName) == 8);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szIP) == 88);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szCountryCode) == 168);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szLocalAreaCode) == 248);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szPBXNumber) == 328);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szExtensionId) == 408);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szVuveNumber) == 488);
static_assert(offsetof(_CAPS_DEVSPECIFIC, bLCRFlag) == 568);
static_assert(offsetof(_CAPS_DEVSPECIFIC, szCurrencyType) == 572);

// One announcement.
struct ANNOUCEMENT {
  int nVNodeID;
  char szCallNumber[80];
  int iType;
  int iObject;
  int iIndex;
};

// Copies text into a fixed field: at most N - 1 characters and the terminating zero, so a longer
// text is cut and nothing runs past the field.
template <std::size_t N>
void CopyTextField(char (&field)[N], const char* text, std::size_t length) {
  // One place is kept for the terminator: a text of 20 characters in a field of 13 gives n = 12,
  // with the zero at index 12.
  const std::size_t n = length < N - 1 ? length : N - 1;
  // With nothing to copy, memcpy is skipped, as it must not be given a null pointer even for a
  // length of 0.
  if (n > 0) std::memcpy(field, text, n);
  // Only one zero is written and the rest of the field keeps its old contents, so a record that is
  // to be compared as a whole must be cleared first.
  field[n] = '\0';
}
// Measures the text itself. A null pointer counts as empty and leaves an empty field.
template <std::size_t N>
void CopyTextField(char (&field)[N], const char* text) {
  CopyTextField(field, text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
}

}  // namespace revi3de
