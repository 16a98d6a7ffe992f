#pragma once
// The entry points of the provider's UI module as the telephony service calls them: each finds
// the station or configuration meant, records where a save hands the configuration block to,
// shows the sheet (or, registry-only, the single dialog) modally and leaves the saving to it.
// The module "Vad3orIR.dll" exports them under their TAPI names (tuispi_module.cpp).
#include "platform/tapi/tspi.h"

class QWidget;

namespace revi3de_ui {

class CSettings;

// The file name under which the UI module is installed in the plug-in directory: the name the
// provider announces through TSPI_providerUIIdentify.
inline constexpr const char* kUiModuleName = "Vad3orIR.dll";
// The provider's own file name, looked for in the telephony service's provider list.
inline constexpr const char* kProviderFileName = "Revi_3de.tsp";

// The settings facade the entry points use: the process's (null, the default) or a test's.
void SetEntrySettings(CSettings* settings);

// The window a TUISPI export is given as its owner.
inline QWidget* WidgetOfHwnd(HWND hwnd) { return reinterpret_cast<QWidget*>(hwnd); }
inline HWND HwndOfWidget(QWidget* widget) { return reinterpret_cast<HWND>(widget); }

// 0 when no installed provider has that file name (after its last backslash, case ignored),
// LINEERR_NOMULTIPLEINSTANCE when one has, else the failure of tapi32.dll's provider list.
LONG ProviderInstall(LPCSTR fileName);
// The "No user admin. data available..." hint, owned by the owner window.
void msgErrorNoOP(HWND hwndOwner);

LONG LineConfigDialog(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                      LPCWSTR lpszDeviceClass);
LONG LineConfigDialogEdit(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                          LPCWSTR lpszDeviceClass, LPVOID lpDeviceConfigIn, DWORD dwSize,
                          LPVARSTRING lpDeviceConfigOut);
LONG PhoneConfigDialog(TUISPIDLLCALLBACK callback, DWORD dwDeviceID, HWND hwndOwner,
                       LPCWSTR lpszDeviceClass);
LONG ProviderConfig(TUISPIDLLCALLBACK callback, HWND hwndOwner, DWORD dwPermanentProviderID);
LONG ProviderGenericDialog(TUISPIDLLCALLBACK callback, HTAPIDIALOGINSTANCE htDlgInst,
                           LPVOID lpParams, DWORD dwSize, HANDLE hEvent);
LONG ProviderGenericDialogData(HTAPIDIALOGINSTANCE htDlgInst, LPVOID lpParams, DWORD dwSize);
LONG ProviderInstallEntry(TUISPIDLLCALLBACK callback, HWND hwndOwner,
                          DWORD dwPermanentProviderID);
LONG ProviderRemove(TUISPIDLLCALLBACK callback, HWND hwndOwner, DWORD dwPermanentProviderID);

}  // namespace revi3de_ui
