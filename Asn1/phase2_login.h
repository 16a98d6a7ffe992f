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
