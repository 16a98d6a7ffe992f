#pragma once
// Version records. Each deliverable carries one, embedded at build time by the CMake function
// zudazad_version_record (platform/Version.cmake) in its section ".zudazad_version";
// GetFileVersionInfo reads it from the file and VerQueryValue answers the keys "\" (the fixed
// file information), "\VarFileInfo\Translation" and "\StringFileInfo\<language><code page>\<name>".
//
// A bare file name is looked up in the program's directory, then in the plug-in directory; a
// Windows program name "X.exe" also finds the program "X".
#include "platform/win_types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;

// The size of the record for GetFileVersionInfoA, or 0 (the last error says why:
// ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT, ERROR_RESOURCE_TYPE_NOT_FOUND).
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// Points `buffer` into `block`; `length` is the size in bytes of the fixed information and of
// the translations, and in characters (the zero included) of a text.
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length);

inline constexpr auto& GetFileVersionInfoSize = GetFileVersionInfoSizeA;
inline constexpr auto& GetFileVersionInfo = GetFileVersionInfoA;
inline constexpr auto& VerQueryValue = VerQueryValueA;
