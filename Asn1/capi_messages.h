#pragma once
// CAPI 2.0 messages of the ISDN S0 link: the builders of what the link sends and the decoder of
// what it reads. The decoder checks every length and offset against the message before use.
#include <string>
#include <vector>

#include "platform/win_types.h"

// Command and subcommand words (command in the low byte), as read at offset 4.
constexpr WORD CAPI_LISTEN_REQ = 0x8005;
constexpr WORD CAPI_LISTEN_CONF = 0x8105;
constexpr WORD CAPI_CONNECT_REQ = 0x8002;
constexpr WORD CAPI_CONNECT_CONF = 0x8102;
constexpr WORD CAPI_CONNECT_IND = 0x8202;
constexpr WORD CAPI_CONNECT_RESP = 0x8302;
constexpr WORD CAPI_CONNECT_ACTIVE_IND = 0x8203;
constexpr WORD CAPI_CONNECT_ACTIVE_RESP = 0x8303;
constexpr WORD CAPI_DISCONNECT_REQ = 0x8004;
constexpr WORD CAPI_DISCONNECT_CONF = 0x8104;
constexpr WORD CAPI_DISCONNECT_IND = 0x8204;
constexpr WORD CAPI_DISCONNECT_RESP = 0x8304;
constexpr WORD CAPI_INFO_REQ = 0x8008;
constexpr WORD CAPI_INFO_CONF = 0x8108;
constexpr WORD CAPI_INFO_IND = 0x8208;
constexpr WORD CAPI_INFO_RESP = 0x8308;

constexpr WORD CAPI_INFO_USER_USER = 0x7E;  // user-user information element
constexpr WORD CAPI_INFO_NOT_READY = 0xBF;  // congestion level: receiver not ready
constexpr WORD CAPI_INFO_READY = 0xB0;      // congestion level: receiver ready
constexpr DWORD CAPI_HEADER_SIZE = 12;      // header and controller/PLCI/NCCI
// One struct length octet holds up to 255: the Additional Info of an INFO_REQ (n + 7) bounds the
// user data, the called party number struct (n + 1) the number.
constexpr DWORD CAPI_MAX_USER_DATA = 248;
constexpr DWORD CAPI_MAX_CALLED_NUMBER = 254;
// CONNECT_RESP Reject value for a call that is not taken: normal call clearing.
constexpr WORD CAPI_REJECT_NORMAL_CLEARING = 2;

struct CapiAddress {
  BYTE byController = 0;
  BYTE byPlci = 0;
  WORD wNcci = 0;
};

// What the link needs of one message it read.
struct CapiIndication {
  WORD wCommand = 0;
  WORD wMessageNumber = 0;
  CapiAddress address;
  WORD wInfo = 0;                   // INFO_IND: the Info number; INFO_CONF: the Info value
  bool bHasInfo = false;            // the message was long enough to hold it
  const BYTE* pUserData = nullptr;  // INFO_IND user-user information, without discriminator
  DWORD dwUserDataLength = 0;
  bool bHasUserData = false;             // the element holds a discriminator (and maybe data)
  const BYTE* pCallingNumber = nullptr;  // CONNECT_IND: the digits of the calling number
  DWORD dwCallingNumberLength = 0;
  bool bHasCallingNumber = false;
};

// Reads a message of `dwSize` octets (a shorter total length in the message limits it further).
// False for a message too short for its header or whose total length exceeds what is there.
bool CapiDecode(const BYTE* pMessage, DWORD dwSize, CapiIndication* pOut);

// Builders. Each returns the whole message with its total length filled in, or an empty vector
// when a length would not fit its octet.
using CapiMessage = std::vector<BYTE>;
CapiMessage CapiListenReq(WORD wAppl, WORD wNumber, BYTE byController);
CapiMessage CapiConnectReq(WORD wAppl, WORD wNumber, BYTE byController, const std::string& number);
CapiMessage CapiDisconnectReq(WORD wAppl, WORD wNumber, const CapiAddress& address);
CapiMessage CapiInfoReq(WORD wAppl, WORD wNumber, const CapiAddress& address, const BYTE* pData,
                        DWORD dwLength);
// The four responses: header, address and one 16-bit value (0 but for a refused CONNECT_IND).
CapiMessage CapiResponse(WORD wAppl, WORD wCommand, WORD wNumber, const CapiAddress& address,
                         WORD wValue = 0);
