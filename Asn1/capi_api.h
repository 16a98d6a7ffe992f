#pragma once
// The ten entry points of a CAPI 2.0 module, as the CAPI 2.0 standard defines them for a
// 32-bit application: every value a 32-bit DWORD, messages passed by address.
#include "platform/win_types.h"

using PFN_CAPI_INSTALLED = DWORD (*)();
using PFN_CAPI_REGISTER = DWORD (*)(DWORD dwMessageBufferSize, DWORD dwMaxLogicalConnection,
                                    DWORD dwMaxBDataBlocks, DWORD dwMaxBDataLen, DWORD* pdwApplId);
using PFN_CAPI_RELEASE = DWORD (*)(DWORD dwApplId);
using PFN_CAPI_PUT_MESSAGE = DWORD (*)(DWORD dwApplId, void* pMessage);
using PFN_CAPI_GET_MESSAGE = DWORD (*)(DWORD dwApplId, void** ppMessage);
using PFN_CAPI_WAIT_FOR_SIGNAL = DWORD (*)(DWORD dwApplId);
using PFN_CAPI_GET_MANUFACTURER = void (*)(char* pszBuffer);  // 64 bytes
using PFN_CAPI_GET_VERSION = DWORD (*)(DWORD* pdwCapiMajor, DWORD* pdwCapiMinor,
                                       DWORD* pdwManufacturerMajor, DWORD* pdwManufacturerMinor);
using PFN_CAPI_GET_SERIAL_NUMBER = DWORD (*)(char* pszBuffer);              // 8 bytes
using PFN_CAPI_GET_PROFILE = DWORD (*)(void* pBuffer, DWORD dwController);  // 64 bytes

// CAPI results the link looks at.
constexpr DWORD CAPI_RESULT_QUEUE_EMPTY = 0x1104;
constexpr DWORD CAPI_RESULT_ILLEGAL_APPL = 0x1101;
