#include "Asn1/phase2_login.h"

#include <cstring>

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
  position += PutTLV(pBuffer, position, 0x11, password, static_cast<int>(std::strlen(password)) + 1);
  return position;
}
