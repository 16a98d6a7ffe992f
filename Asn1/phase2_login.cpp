#include "Asn1/phase2_login.h"

#include <cstring>

#include "platform/oleauto.h"

namespace {

int PutTag(BYTE* buffer, int position, BYTE tag, const BYTE* bytes, int count) {
  if (buffer) {
    buffer[position] = tag;
    if (count > 0) std::memcpy(buffer + position + 1, bytes, static_cast<size_t>(count));
  }
  return count + 1;
}

int PutTLV(BYTE* buffer, int position, BYTE tag, const char* text, int count) {
  if (buffer) {
    buffer[position] = tag;
    buffer[position + 1] = static_cast<BYTE>(count);
    for (int i = 0; i < count; ++i) buffer[position + 2 + i] = static_cast<BYTE>(text[i]);
  }
  return count + 2;
}

}  // namespace

int BuildPhase2SysLogin(const BYTE* pPassword, int nSize, BYTE* pBuffer) {
  return PutTag(pBuffer, 0, 0x01, pPassword, nSize);
}

int BuildPhase2UserLogin(const char* pszUserId, const char* pszPassword, BYTE* pBuffer) {
  const char* user = pszUserId ? pszUserId : "";
  const char* password = pszPassword ? pszPassword : "";
  int position = PutTag(pBuffer, 0, 0x11, nullptr, 0);
  position += PutTLV(pBuffer, position, 0x10, user, static_cast<int>(std::strlen(user)) + 1);
  position +=
      PutTLV(pBuffer, position, 0x11, password, static_cast<int>(std::strlen(password)) + 1);
  return position;
}

namespace {

// Copies at most nSize - 1 and at most nCount bytes and always ends with a NUL.
void CopyText(char* pDest, int nSize, const BYTE* pSource, int nCount) {
  const int n = nCount < nSize - 1 ? nCount : nSize - 1;
  if (n > 0) std::memcpy(pDest, pSource, static_cast<size_t>(n));
  pDest[n > 0 ? n : 0] = 0;
}

double ToDate(const BYTE* v) {
  SYSTEMTIME time{};
  time.wYear = v[0];
  time.wMonth = v[1];
  time.wDay = v[2];
  time.wHour = v[3];
  time.wMinute = v[4];
  time.wSecond = v[5];
  DOUBLE date = 0.0;
  if (!SystemTimeToVariantTime(&time, &date)) return 0.0;
  return date;
}

}  // namespace

bool ParsePhase2LoginResponse(CPhase2LoginResponse* pRecord, const BYTE* pData, int nLength) {
  pRecord->dtCreated = pRecord->dtLastUsed = -1.0;
  pRecord->szStamp[0] = pRecord->szPartNumber[0] = 0;
  pRecord->byResult = 0;
  int position = 0;
  while (position < nLength) {
    const BYTE tag = pData[position];
    if (nLength - position < 2) return false;  // a tag without its length
    const int length = pData[position + 1];
    if (nLength - position < 3) return false;  // the body cannot end with an empty value
    if (length > nLength - position - 2) return false;
    const BYTE* value = pData + position + 2;
    switch (tag) {
      case 0:
        CopyText(pRecord->szPartNumber, sizeof pRecord->szPartNumber, value, length);
        break;
      case 2:
        // A result without its byte is a broken response, never a login accepted by the byte
        // that follows.
        if (length < 1) return false;
        pRecord->byResult = value[0];
        break;
      case 3:
        CopyText(pRecord->szStamp, sizeof pRecord->szStamp, value, length);
        break;
      case 12:
      case 13:
        break;
      case 14:
      case 15:
        if (length != 6) return false;
        (tag == 14 ? pRecord->dtCreated : pRecord->dtLastUsed) = ToDate(value);
        break;
      default:
        return false;
    }
    position += 2 + length;
  }
  return position == nLength;
}
