// The provider's UI module "Vad3orIR.dll": the eight TUISPI entry points under their TAPI names.
#include "TSP/Revi_3de_UI/tuispi.h"

// Each entry point needs both halves of this macro. C linkage keeps the plain TAPI name in the
// symbol table, where C++ would add the parameter types to it, and default visibility keeps the
// symbol exported even when the module is built with hidden symbols.
#define UI_EXPORT extern "C" __attribute__((visibility("default")))

// The LONG result goes back to the caller unchanged, here and in the other exports, so an error
// code from the revi3de_ui function reaches TAPI as it is.
UI_EXPORT LONG TUISPI_lineConfigDialog(TUISPIDLLCALLBACK lpfnUIDLLCallback, DWORD dwDeviceID,
                                       HWND hwndOwner, LPCWSTR lpszDeviceClass) {
  return revi3de_ui::LineConfigDialog(lpfnUIDLLCallback, dwDeviceID, hwndOwner, lpszDeviceClass);
}

// Unlike the plain line dialog, this one takes a configuration block of dwSize bytes and has an
// output buffer. Both pointers are passed on unchecked, so any test of size or null belongs in
// LineConfigDialogEdit.
UI_EXPORT LONG TUISPI_lineConfigDialogEdit(TUISPIDLLCALLBACK lpfnUIDLLCallback, DWORD dwDeviceID,
                                           HWND hwndOwner, LPCWSTR lpszDeviceClass,
                                           LPVOID const lpDeviceConfigIn, DWORD dwSize,
                                           LPVARSTRING lpDeviceConfigOut) {
  return revi3de_ui::LineConfigDialogEdit(lpfnUIDLLCallback, dwDeviceID, hwndOwner,
                                          lpszDeviceClass, lpDeviceConfigIn, dwSize,
                                          lpDeviceConfigOut);
}

UI_EXPORT LONG TUISPI_phoneConfigDialog(TUISPIDLLCALLBACK lpfnUIDLLCallback, DWORD dwDeviceID,
                                        HWND hwndOwner, LPCWSTR lpszDeviceClass) {
  return revi3de_ui::PhoneConfigDialog(lpfnUIDLLCallback, dwDeviceID, hwndOwner, lpszDeviceClass);
}

UI_EXPORT LONG TUISPI_providerConfig(TUISPIDLLCALLBACK lpfnUIDLLCallback, HWND hwndOwner,
                                     DWORD dwPermanentProviderID) {
  return revi3de_ui::ProviderConfig(lpfnUIDLLCallback, hwndOwner, dwPermanentProviderID);
}

// TAPI expects hEvent to be signalled once the dialog can take data through
// TUISPI_providerGenericDialogData. That duty lies with ProviderGenericDialog, since the event is
// merely passed through here.
UI_EXPORT LONG TUISPI_providerGenericDialog(TUISPIDLLCALLBACK lpfnUIDLLCallback,
                                            HTAPIDIALOGINSTANCE htDlgInst, LPVOID lpParams,
                                            DWORD dwSize, HANDLE hEvent) {
  return revi3de_ui::ProviderGenericDialog(lpfnUIDLLCallback, htDlgInst, lpParams, dwSize, hEvent);
}

UI_EXPORT LONG TUISPI_providerGenericDialogData(HTAPIDIALOGINSTANCE htDlgInst, LPVOID lpParams,
                                                DWORD dwSize) {
  return revi3de_ui::ProviderGenericDialogData(htDlgInst, lpParams, dwSize);
}

// The target is ProviderInstallEntry, not ProviderInstall: the latter takes a file name and checks
// the list of installed providers.
UI_EXPORT LONG TUISPI_providerInstall(TUISPIDLLCALLBACK lpfnUIDLLCallback, HWND hwndOwner,
                                      DWORD dwPermanentProviderID) {
  return revi3de_ui::ProviderInstallEntry(lpfnUIDLLCallback, hwndOwner, dwPermanentProviderID);
}

UI_EXPORT LONG TUISPI_providerRemove(TUISPIDLLCALLBACK lpfnUIDLLCallback, HWND hwndOwner,
                                     DWORD dwPermanentProviderID) {
  return revi3de_ui::ProviderRemove(lpfnUIDLLCallback, hwndOwner, dwPermanentProviderID);
}
