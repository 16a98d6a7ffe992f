#include "Asn1/capi_messages.h"

namespace {

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

class Builder {
 public:
  Builder(WORD wAppl, WORD wCommand, WORD wNumber, const CapiAddress& address) {
    Put16(0);
    Put16(wAppl);
    Put16(wCommand);
    Put16(wNumber);
    m.push_back(address.byController);
    m.push_back(address.byPlci);
    Put16(address.wNcci);
  }
  void Put16(WORD w) {
    m.push_back(static_cast<BYTE>(w));
    m.push_back(static_cast<BYTE>(w >> 8));
  }
  void Put32(DWORD d) {
    Put16(static_cast<WORD>(d));
    Put16(static_cast<WORD>(d >> 16));
  }
  void Bytes(std::initializer_list<BYTE> bytes) { m.insert(m.end(), bytes); }
  CapiMessage Done() {
    m[0] = static_cast<BYTE>(m.size());
    m[1] = static_cast<BYTE>(m.size() >> 8);
    return std::move(m);
  }
  CapiMessage m;
};

}  // namespace

bool CapiDecode(const BYTE* pMessage, DWORD dwSize, CapiIndication* pOut) {
  *pOut = CapiIndication{};
  if (!pMessage || dwSize < CAPI_HEADER_SIZE) return false;
  const DWORD total = Word(pMessage);
  if (total < CAPI_HEADER_SIZE || total > dwSize) return false;
  const BYTE* p = pMessage;
  pOut->wCommand = Word(p + 4);
  pOut->wMessageNumber = Word(p + 6);
  pOut->address = CapiAddress{p[8], p[9], Word(p + 10)};
  if (total >= 14) {
    pOut->wInfo = Word(p + 12);
    pOut->bHasInfo = true;
  }
  switch (pOut->wCommand) {
    case CAPI_INFO_IND:
      // Info number, then the element as a struct: length, discriminator, data.
      if (pOut->bHasInfo && pOut->wInfo == CAPI_INFO_USER_USER && total >= 15) {
        const DWORD length = p[14];
        if (length >= 1 && 15 + length <= total) {
          pOut->bHasUserData = true;
          pOut->pUserData = p + 16;
          pOut->dwUserDataLength = length - 1;
        }
      }
      break;
    case CAPI_CONNECT_IND: {
      // CIP value at 12, called party number struct at 14, calling party number struct behind
      // it: type and plan, presentation and screening, then the digits.
      if (total < 15) break;
      const DWORD called = p[14];
      const DWORD at = 15 + called;
      if (at >= total) break;
      const DWORD length = p[at];
      if (length < 2 || at + 1 + length > total) break;
      pOut->bHasCallingNumber = true;
      pOut->pCallingNumber = p + at + 3;
      pOut->dwCallingNumberLength = length - 2;
      break;
    }
    default:
      break;
  }
  return true;
}

CapiMessage CapiListenReq(WORD wAppl, WORD wNumber, BYTE byController) {
  Builder b(wAppl, CAPI_LISTEN_REQ, wNumber, CapiAddress{byController, 0, 0});
  b.Put32(9);       // Info mask: cause, user-user information
  b.Put32(0);       // CIP mask
  b.Put32(0);       // CIP mask 2
  b.Bytes({0, 0});  // calling party number, calling party subaddress
  return b.Done();
}

CapiMessage CapiConnectReq(WORD wAppl, WORD wNumber, BYTE byController, const std::string& number) {
  if (number.size() > CAPI_MAX_CALLED_NUMBER) return {};
  Builder b(wAppl, CAPI_CONNECT_REQ, wNumber, CapiAddress{byController, 0, 0});
  b.Put16(7);  // CIP value
  b.m.push_back(static_cast<BYTE>(number.size() + 1));
  b.m.push_back(0x81);
  b.m.insert(b.m.end(), number.begin(), number.end());
  b.Bytes({0, 0, 0, 0});                 // calling number, both subaddresses, B protocol
  b.Bytes({4, 0x88, 0xC0, 0xC2, 0xE2});  // BC
  b.Bytes({0, 0});                       // LLC, HLC
  b.Bytes({6, 2, 1, 0, 0, 0, 0});        // Additional Info: the D channel
  return b.Done();
}

CapiMessage CapiDisconnectReq(WORD wAppl, WORD wNumber, const CapiAddress& address) {
  Builder b(wAppl, CAPI_DISCONNECT_REQ, wNumber, address);
  b.Bytes({0});
  return b.Done();
}

CapiMessage CapiInfoReq(WORD wAppl, WORD wNumber, const CapiAddress& address, const BYTE* pData,
                        DWORD dwLength) {
  if (dwLength > CAPI_MAX_USER_DATA) return {};
  Builder b(wAppl, CAPI_INFO_REQ, wNumber, address);
  b.Bytes({0});  // called party number
  b.m.push_back(static_cast<BYTE>(dwLength + 7));
  b.Bytes({2, 1, 0});  // B channel information: the D channel
  b.Bytes({0});        // keypad facility
  b.m.push_back(static_cast<BYTE>(dwLength + 1));
  b.m.push_back(0x00);  // protocol discriminator
  if (dwLength) b.m.insert(b.m.end(), pData, pData + dwLength);
  b.Bytes({0});  // facility data array
  return b.Done();
}

CapiMessage CapiResponse(WORD wAppl, WORD wCommand, WORD wNumber, const CapiAddress& address,
                         WORD wValue) {
  Builder b(wAppl, wCommand, wNumber, address);
  b.Put16(wValue);
  return b.Done();
}
