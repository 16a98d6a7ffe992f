#pragma once
// Bodies of the two Phase 2 login requests. With no buffer each builder only returns the
// length of the body.
#include "Asn1/asn1_base.h"

constexpr int PHASE2_MAX_SYS_PASSWORD = 12;
constexpr int PHASE2_MAX_USER_FIELD = 15;

// 0x01 followed by the password bytes.
int BuildPhase2SysLogin(const BYTE* pPassword, int nSize, BYTE* pBuffer);
// 0x11, then TLV 0x10 with the user ID and TLV 0x11 with the password, each with its NUL.
int BuildPhase2UserLogin(const char* pszUserId, const char* pszPassword, BYTE* pBuffer);

// What a Phase 2 login response says.
struct CPhase2LoginResponse {
  double dtCreated;   // -1.0 when absent
  double dtLastUsed;  // -1.0 when absent
  char szStamp[17];   // empty when absent
  char szPartNumber[21];
  BYTE byResult;  // 0 = accepted; 0 when absent
};

// Parses the TLV list of a login response; true when every element parsed and the last one
// ended exactly at the end of the body.
bool ParsePhase2LoginResponse(CPhase2LoginResponse* pRecord, const BYTE* pData, int nLength);
