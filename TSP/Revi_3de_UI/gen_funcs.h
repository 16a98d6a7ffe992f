#pragma once
// Small operations that the configuration UI's entry points, sheet, pages and dialogs share:
// the variant switch, the file dialogs, confirmations and reports of the imports and exports,
// the call number checks, file versions, a line's address and the IPv4 conversions.
#include <cstdlib>
#include <memory>

#include "platform/mfc/afx_string.h"
#include "platform/tapi/tapi.h"
#include "platform/win_types.h"

class QWidget;

namespace revi3de_ui {

class CSettings;

// A LINEADDRESSCAPS buffer of the size TAPI asked for.
using AddressCapsBuffer = std::unique_ptr<LINEADDRESSCAPS, decltype(&std::free)>;

class CGenFuncs {
 public:
  virtual ~CGenFuncs() = default;

  // True only when the provider key's "Vuzize460" reads exactly "No".
  static BOOL IsRegistryVariant();

  // The open (TRUE) or save dialog; TRUE and the path (at most MAX_PATH characters) on OK.
  static BOOL AskFileName(QWidget* owner, LPCSTR title, LPSTR path, BOOL open);
  // A file and a Yes to the question: TRUE.
  static BOOL ConfirmExport(LPSTR path, QWidget* owner);
  static BOOL ConfirmImport(LPSTR path, QWidget* owner);
  // The message box of an export's or import's result: its answer, 0 when none was shown.
  static int ReportExportResult(LPCSTR path, int result);
  static int ReportImportResult(LPCSTR path, int result, int line);
  // The configuration file of the pages: asks for it and a Yes, imports or exports it through
  // settings and reports the result. False when no file was chosen or the answer was No.
  static bool ImportConfigFile(CSettings& settings, QWidget* owner);
  static bool ExportConfigFile(CSettings& settings, QWidget* owner);

  // Every character a digit, "*" or "#" (the empty text passes).
  static BOOL IsCallNumber(LPCSTR text);
  static BOOL IsAllDigits(LPCSTR text);

  // The module's file version as "a, b, c, d"; empty when it has no version record.
  static CString GetFileVersion(LPCSTR file);

  // The address capabilities through "tapi32.dll"; null when it has none or TAPI refuses.
  static AddressCapsBuffer GetAddressCaps(HLINEAPP app, DWORD device, DWORD address,
                                          DWORD apiVersion);
  // The address text of address 0 of the line; empty when there is none.
  static CString GetLineAddress(HLINEAPP app, DWORD device, DWORD apiVersion);
  // The size a capability buffer starts with: 228 bytes, raised to the largest need seen.
  static DWORD AddressCapsSize();

  // 32 bits, first part most significant, and dotted text.
  static CString IpToString(DWORD address);
  static DWORD StringToIp(LPCSTR text);
};

}  // namespace revi3de_ui
