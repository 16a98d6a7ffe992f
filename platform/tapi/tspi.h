/*
 * Sets out the calls that pass between the telephony service and a provider: control runs inward
 * through the C exports and back out through the callback types at the top, which the provider
 * receives when its devices are enumerated, when it is initialized and when a line or phone is
 * opened. Handles come in pairs, the HTAPI types naming the service's side of a line, call or
 * phone and the HDRV types the provider's. Exports that take a DRV_REQUESTID can finish later
 * through ASYNC_COMPLETION; the others answer by return value and out parameters. The pointer
 * types at the end are taken from the declarations with decltype, so they follow a changed
 * signature.
 */
#pragma once
// The service-provider side of TAPI 2.2: the callbacks through which a provider reports to the
// telephony service, and the signatures of the TSPI and TUISPI exports that the provider and its
// UI module offer. The exports are extern "C" under their TAPI names, so that the telephony
// service (and our host in testing/tapihost) finds them with GetProcAddress.
#include "platform/tapi/tapi.h"

// Line events, and the creation of new lines (LINE_CREATE, LINE_REMOVE) through the procedure
// kept from TSPI_providerEnumDevices.
using LINEEVENT = void (*)(HTAPILINE htLine, HTAPICALL htCall, DWORD dwMsg, DWORD_PTR dwParam1,
                           DWORD_PTR dwParam2, DWORD_PTR dwParam3);
// Phone events, and the creation of new phones (PHONE_CREATE, PHONE_REMOVE).
using PHONEEVENT = void (*)(HTAPIPHONE htPhone, DWORD dwMsg, DWORD_PTR dwParam1,
                            DWORD_PTR dwParam2, DWORD_PTR dwParam3);
// Completes an asynchronous request: lResult 0 for success, else a LINEERR_ or PHONEERR_ value.
using ASYNC_COMPLETION = void (*)(DRV_REQUESTID dwRequestID, LONG lResult);
// The UI module's way to hand data to the running provider (TSPI_providerGenericDialogData).
using TUISPIDLLCALLBACK = LONG (*)(DWORD_PTR dwObjectID, DWORD dwObjectType, LPVOID lpParams,
                                   DWORD dwSize);

extern "C" {

// ---- Provider ----------------------------------------------------------------------------------
LONG TSPI_providerEnumDevices(DWORD dwPermanentProviderID, LPDWORD lpdwNumLines,
                              LPDWORD lpdwNumPhones, HPROVIDER hProvider,
                              LINEEVENT lpfnLineCreateProc, PHONEEVENT lpfnPhoneCreateProc);
// The provider has to keep lpfnCompletionProc, since no other export passes it. Device IDs count
// up from the two bases: with dwLineDeviceIDBase 4 and dwNumLines 2 the provider's lines are
// devices 4 and 5. The counts arrive by value here, while TSPI_providerEnumDevices returns them
// through pointers.
LONG TSPI_providerInit(DWORD dwTSPIVersion, DWORD dwPermanentProviderID,
                       DWORD dwLineDeviceIDBase, DWORD dwPhoneDeviceIDBase,
                       DWORD_PTR dwNumLines, DWORD_PTR dwNumPhones,
                       ASYNC_COMPLETION lpfnCompletionProc, LPDWORD lpdwTSPIOptions);
LONG TSPI_providerShutdown(DWORD dwTSPIVersion, DWORD dwPermanentProviderID);
// The provider writes the name into the caller's buffer. No size is passed, so the name has to fit
// the room TAPI prescribes, MAX_PATH characters.
LONG TSPI_providerUIIdentify(LPWSTR lpszUIDLLName);
// Follows a LINE_CREATE event: dwTempID is the value the provider chose and sent with that event,
// dwDeviceID the number the service has since assigned. The provider matches the two here, because
// later calls name the line by dwDeviceID alone.
LONG TSPI_providerCreateLineDevice(DWORD_PTR dwTempID, DWORD dwDeviceID);
// The same step for a phone, after PHONE_CREATE.
LONG TSPI_providerCreatePhoneDevice(DWORD_PTR dwTempID, DWORD dwDeviceID);
// Takes the parameters of TUISPIDLLCALLBACK in the same order: what the UI module passes to its
// callback arrives here. dwObjectType tells how to read dwObjectID, and the layout of the dwSize
// bytes at lpParams is a private agreement between the two modules, so both must change together.
LONG TSPI_providerGenericDialogData(DWORD_PTR dwObjectID, DWORD dwObjectType, LPVOID lpParams,
                                    DWORD dwSize);
LONG TSPI_providerFreeDialogInstance(HDRVDIALOGINSTANCE hdDlgInst);
LONG TSPI_providerInstall(HWND hwndOwner, DWORD dwPermanentProviderID);
LONG TSPI_providerRemove(HWND hwndOwner, DWORD dwPermanentProviderID);
// TUISPI_providerConfig is the UI module's counterpart, with the same window and provider ID plus
// a callback for reaching the running provider.
LONG TSPI_providerConfig(HWND hwndOwner, DWORD dwPermanentProviderID);
// The installer's entry points (ordinals 1 and 2 of the module): the provider added to and
// removed from the telephony service. The four arguments are not used.
LONG DllInstallServer(DWORD, DWORD, DWORD, DWORD);
// Has no pointer type of its own at the end of the header; InstallServerProc fits it, as the two
// signatures are the same.
LONG DllUninstallServer(DWORD, DWORD, DWORD, DWORD);

// ---- Lines -------------------------------------------------------------------------------------
LONG TSPI_lineNegotiateTSPIVersion(DWORD dwDeviceID, DWORD dwLowVersion, DWORD dwHighVersion,
                                   LPDWORD lpdwTSPIVersion);
// Exchanges the handles: the provider stores htLine to name the line in its events, and writes to
// *lphdLine the handle it wants to get back as hdLine. lpfnEventProc serves this open line, apart
// from the procedure for device creation. dwTSPIVersion is the version settled before by
// TSPI_lineNegotiateTSPIVersion.
LONG TSPI_lineOpen(DWORD dwDeviceID, HTAPILINE htLine, LPHDRVLINE lphdLine, DWORD dwTSPIVersion,
                   LINEEVENT lpfnEventProc);
LONG TSPI_lineClose(HDRVLINE hdLine);
// Releases the provider's side of the call, after which hdCall is invalid. Ending the connection
// is a separate, asynchronous request, TSPI_lineDrop.
LONG TSPI_lineCloseCall(HDRVCALL hdCall);
// Works on a device ID, so the line need not be open. The caller sets dwTotalSize in the
// structure, and the provider answers with dwNeededSize and dwUsedSize: given 500 bytes for data
// that takes 800, it reports 800 needed and the caller can ask again with more room.
LONG TSPI_lineGetDevCaps(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwExtVersion,
                         LPLINEDEVCAPS lpLineDevCaps);
LONG TSPI_lineGetAddressCaps(DWORD dwDeviceID, DWORD dwAddressID, DWORD dwTSPIVersion,
                             DWORD dwExtVersion, LPLINEADDRESSCAPS lpAddressCaps);
// dwSelect decides which of hdLine, dwAddressID and hdCall counts. A handle placed in lpDeviceID
// has to be valid in hTargetProcess, which need not be the process the provider runs in.
LONG TSPI_lineGetID(HDRVLINE hdLine, DWORD dwAddressID, HDRVCALL hdCall, DWORD dwSelect,
                    LPVARSTRING lpDeviceID, LPCWSTR lpszDeviceClass, HANDLE hTargetProcess);
LONG TSPI_lineGetNumAddressIDs(HDRVLINE hdLine, LPDWORD lpdwNumAddressIDs);
LONG TSPI_lineGetAddressID(HDRVLINE hdLine, LPDWORD lpdwAddressID, DWORD dwAddressMode,
                           LPCWSTR lpsAddress, DWORD dwSize);
LONG TSPI_lineGetIcon(DWORD dwDeviceID, LPCWSTR lpszDeviceClass, LPHICON lphIcon);
LONG TSPI_lineConditionalMediaDetection(HDRVLINE hdLine, DWORD dwMediaModes,
                                        LPLINECALLPARAMS const lpCallParams);
LONG TSPI_lineSetDefaultMediaDetection(HDRVLINE hdLine, DWORD dwMediaModes);
LONG TSPI_lineGetLineDevStatus(HDRVLINE hdLine, LPLINEDEVSTATUS lpLineDevStatus);
// A nonzero fStatus sets the bits named in dwStatusToChange, zero clears them. As with the other
// requests that carry an ID, the result is either a negative error, after which no completion
// follows, or dwRequestID itself, which promises one completion: request 17 returns 17, and a
// later completion with 17 and 0 reports success.
LONG TSPI_lineSetLineDevStatus(DRV_REQUESTID dwRequestID, HDRVLINE hdLine,
                               DWORD dwStatusToChange, DWORD fStatus);
LONG TSPI_lineGetAddressStatus(HDRVLINE hdLine, DWORD dwAddressID,
                               LPLINEADDRESSSTATUS lpAddressStatus);
LONG TSPI_lineGetCallAddressID(HDRVCALL hdCall, LPDWORD lpdwAddressID);
LONG TSPI_lineGetCallInfo(HDRVCALL hdCall, LPLINECALLINFO lpCallInfo);
LONG TSPI_lineGetCallStatus(HDRVCALL hdCall, LPLINECALLSTATUS lpCallStatus);
// Two separate masks, one for line device states and one for address states; they tell the
// provider which changes the service wants to hear of.
LONG TSPI_lineSetStatusMessages(HDRVLINE hdLine, DWORD dwLineStates, DWORD dwAddressStates);
LONG TSPI_lineSetAppSpecific(HDRVCALL hdCall, DWORD dwAppSpecific);
LONG TSPI_lineSetCallData(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPVOID lpCallData,
                          DWORD dwSize);
LONG TSPI_lineSetCallTreatment(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, DWORD dwTreatment);
// Takes back the data that TSPI_lineGetDevConfig gave for the same device class, but in another
// form: that call fills a VARSTRING, while this one wants only the dwSize bytes found at its
// string offset. LPVOID const fixes the pointer, not the bytes behind it.
LONG TSPI_lineSetDevConfig(DWORD dwDeviceID, LPVOID const lpDeviceConfig, DWORD dwSize,
                           LPCWSTR lpszDeviceClass);
LONG TSPI_lineGetDevConfig(DWORD dwDeviceID, LPVARSTRING lpDeviceConfig, LPCWSTR lpszDeviceClass);
LONG TSPI_lineConfigDialog(DWORD dwDeviceID, HWND hwndOwner, LPCWSTR lpszDeviceClass);
// Edits the configuration passed in and returns the outcome in lpDeviceConfigOut; the device's own
// settings change only when that outcome is given to TSPI_lineSetDevConfig.
LONG TSPI_lineConfigDialogEdit(DWORD dwDeviceID, HWND hwndOwner, LPCWSTR lpszDeviceClass,
                               LPVOID const lpDeviceConfigIn, DWORD dwSize,
                               LPVARSTRING lpDeviceConfigOut);
LONG TSPI_lineGetExtensionID(DWORD dwDeviceID, DWORD dwTSPIVersion,
                             LPLINEEXTENSIONID lpExtensionID);
LONG TSPI_lineNegotiateExtVersion(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwLowVersion,
                                  DWORD dwHighVersion, LPDWORD lpdwExtVersion);
// Needs an open line, whereas the negotiation works on a device ID: negotiate the extension
// version, open the line, then select.
LONG TSPI_lineSelectExtVersion(HDRVLINE hdLine, DWORD dwExtVersion);
LONG TSPI_lineDevSpecific(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD dwAddressID,
                          HDRVCALL hdCall, LPVOID lpParams, DWORD dwSize);
LONG TSPI_lineDevSpecificFeature(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD dwFeature,
                                 LPVOID lpParams, DWORD dwSize);

// ---- Calls -------------------------------------------------------------------------------------
LONG TSPI_lineMakeCall(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, HTAPICALL htCall,
                       LPHDRVCALL lphdCall, LPCWSTR lpszDestAddress, DWORD dwCountryCode,
                       LPLINECALLPARAMS const lpCallParams);
LONG TSPI_lineDial(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCWSTR lpszDestAddress,
                   DWORD dwCountryCode);
// The user information is counted by dwSize in narrow characters, unlike the wide, zero-terminated
// addresses to dial.
LONG TSPI_lineAnswer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCSTR lpsUserUserInfo,
                     DWORD dwSize);
LONG TSPI_lineDrop(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCSTR lpsUserUserInfo,
                   DWORD dwSize);
LONG TSPI_lineHold(DRV_REQUESTID dwRequestID, HDRVCALL hdCall);
LONG TSPI_lineUnhold(DRV_REQUESTID dwRequestID, HDRVCALL hdCall);
LONG TSPI_lineSwapHold(DRV_REQUESTID dwRequestID, HDRVCALL hdActiveCall, HDRVCALL hdHeldCall);
LONG TSPI_lineRedirect(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, LPCWSTR lpszDestAddress,
                       DWORD dwCountryCode);
// As in TSPI_lineMakeCall, *lphdCall has to be filled before the function returns, because
// ASYNC_COMPLETION has no parameter that could deliver a handle later.
LONG TSPI_linePickup(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD dwAddressID,
                     HTAPICALL htCall, LPHDRVCALL lphdCall, LPCWSTR lpszDestAddress,
                     LPCWSTR lpszGroupID);
// With bAllAddresses nonzero, dwAddressID is ignored. A null lpForwardList cancels the forwarding
// in force.
LONG TSPI_lineForward(DRV_REQUESTID dwRequestID, HDRVLINE hdLine, DWORD bAllAddresses,
                      DWORD dwAddressID, LPLINEFORWARDLIST const lpForwardList,
                      DWORD dwNumRingsNoAnswer, HTAPICALL htConsultCall,
                      LPHDRVCALL lphdConsultCall, LPLINECALLPARAMS const lpCallParams);
// Carries no request ID, so the return value only says whether generation began; its end is
// reported by a LINE_GENERATE event that repeats dwEndToEndID.
LONG TSPI_lineGenerateDigits(HDRVCALL hdCall, DWORD dwEndToEndID, DWORD dwDigitMode,
                             LPCWSTR lpszDigits, DWORD dwDuration);

// ---- Transfer and conference ------------------------------------------------------------------
LONG TSPI_lineBlindTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall,
                            LPCWSTR lpszDestAddress, DWORD dwCountryCode);
// First half of a consultation transfer: hdCall waits on hold while the new consultation call is
// made. TSPI_lineCompleteTransfer then takes both provider handles.
LONG TSPI_lineSetupTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, HTAPICALL htConsultCall,
                            LPHDRVCALL lphdConsultCall, LPLINECALLPARAMS const lpCallParams);
// htConfCall and lphdConfCall matter only if dwTransferMode asks for a three-way conference; a
// plain transfer creates no further call.
LONG TSPI_lineCompleteTransfer(DRV_REQUESTID dwRequestID, HDRVCALL hdCall,
                               HDRVCALL hdConsultCall, HTAPICALL htConfCall,
                               LPHDRVCALL lphdConfCall, DWORD dwTransferMode);
// Can create two calls at once, the conference and a consultation call for the next party, hence
// the two pairs of handles. With no hdCall to start from, hdLine says where to create them.
LONG TSPI_lineSetupConference(DRV_REQUESTID dwRequestID, HDRVCALL hdCall, HDRVLINE hdLine,
                              HTAPICALL htConfCall, LPHDRVCALL lphdConfCall,
                              HTAPICALL htConsultCall, LPHDRVCALL lphdConsultCall,
                              DWORD dwNumParties, LPLINECALLPARAMS const lpCallParams);
// Makes the consultation call for one more party; TSPI_lineAddToConference then joins it to the
// conference.
LONG TSPI_linePrepareAddToConference(DRV_REQUESTID dwRequestID, HDRVCALL hdConfCall,
                                     HTAPICALL htConsultCall, LPHDRVCALL lphdConsultCall,
                                     LPLINECALLPARAMS const lpCallParams);
LONG TSPI_lineAddToConference(DRV_REQUESTID dwRequestID, HDRVCALL hdConfCall,
                              HDRVCALL hdConsultCall);
// Names only the party's call, so the provider itself has to know which conference it belongs to.
LONG TSPI_lineRemoveFromConference(DRV_REQUESTID dwRequestID, HDRVCALL hdCall);

// ---- Phones ------------------------------------------------------------------------------------
LONG TSPI_phoneNegotiateTSPIVersion(DWORD dwDeviceID, DWORD dwLowVersion, DWORD dwHighVersion,
                                    LPDWORD lpdwTSPIVersion);
LONG TSPI_phoneOpen(DWORD dwDeviceID, HTAPIPHONE htPhone, LPHDRVPHONE lphdPhone,
                    DWORD dwTSPIVersion, PHONEEVENT lpfnEventProc);
LONG TSPI_phoneClose(HDRVPHONE hdPhone);
LONG TSPI_phoneGetDevCaps(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwExtVersion,
                          LPPHONECAPS lpPhoneCaps);
// Buttons are filtered by two masks together, the kind of button and the transition, while
// dwPhoneStates covers the other changes.
LONG TSPI_phoneSetStatusMessages(HDRVPHONE hdPhone, DWORD dwPhoneStates, DWORD dwButtonModes,
                                 DWORD dwButtonStates);
LONG TSPI_phoneGetStatus(HDRVPHONE hdPhone, LPPHONESTATUS lpPhoneStatus);
// Needs no dwSelect as TSPI_lineGetID does, since a phone has no addresses or calls to choose
// between.
LONG TSPI_phoneGetID(HDRVPHONE hdPhone, LPVARSTRING lpDeviceID, LPCWSTR lpszDeviceClass,
                     HANDLE hTargetProcess);
LONG TSPI_phoneGetIcon(DWORD dwDeviceID, LPCWSTR lpszDeviceClass, LPHICON lphIcon);
LONG TSPI_phoneConfigDialog(DWORD dwDeviceID, HWND hwndOwner, LPCWSTR lpszDeviceClass);
// Synchronous, unlike TSPI_phoneSetData: the data has to be in lpData on return, within dwSize
// bytes.
LONG TSPI_phoneGetData(HDRVPHONE hdPhone, DWORD dwDataID, LPVOID lpData, DWORD dwSize);
LONG TSPI_phoneSetData(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, DWORD dwDataID,
                       LPVOID const lpData, DWORD dwSize);
LONG TSPI_phoneGetExtensionID(DWORD dwDeviceID, DWORD dwTSPIVersion,
                              LPPHONEEXTENSIONID lpExtensionID);
LONG TSPI_phoneNegotiateExtVersion(DWORD dwDeviceID, DWORD dwTSPIVersion, DWORD dwLowVersion,
                                   DWORD dwHighVersion, LPDWORD lpdwExtVersion);
LONG TSPI_phoneSelectExtVersion(HDRVPHONE hdPhone, DWORD dwExtVersion);
LONG TSPI_phoneDevSpecific(DRV_REQUESTID dwRequestID, HDRVPHONE hdPhone, LPVOID lpParams,
                           DWORD dwSize);

// ---- UI module ---------------------------------------------------------------------------------
LONG TUISPI_providerConfig(TUISPIDLLCALLBACK lpfnUIDLLCallback, HWND hwndOwner,
                           DWORD dwPermanentProviderID);

}  // extern "C"

// The pointer types of the exports, for whoever looks them up with GetProcAddress.
namespace platform::tapi {
using ProviderEnumDevicesProc = decltype(&TSPI_providerEnumDevices);
using ProviderInitProc = decltype(&TSPI_providerInit);
using ProviderShutdownProc = decltype(&TSPI_providerShutdown);
using ProviderUIIdentifyProc = decltype(&TSPI_providerUIIdentify);
using ProviderCreateLineDeviceProc = decltype(&TSPI_providerCreateLineDevice);
using ProviderCreatePhoneDeviceProc = decltype(&TSPI_providerCreatePhoneDevice);
using ProviderGenericDialogDataProc = decltype(&TSPI_providerGenericDialogData);
using LineGetDevConfigProc = decltype(&TSPI_lineGetDevConfig);
using LineSetDevConfigProc = decltype(&TSPI_lineSetDevConfig);
using InstallServerProc = decltype(&DllInstallServer);
using LineNegotiateTSPIVersionProc = decltype(&TSPI_lineNegotiateTSPIVersion);
using LineOpenProc = decltype(&TSPI_lineOpen);
using LineCloseProc = decltype(&TSPI_lineClose);
using LineCloseCallProc = decltype(&TSPI_lineCloseCall);
using PhoneOpenProc = decltype(&TSPI_phoneOpen);
using PhoneCloseProc = decltype(&TSPI_phoneClose);
using PhoneSetStatusMessagesProc = decltype(&TSPI_phoneSetStatusMessages);
using PhoneNegotiateTSPIVersionProc = decltype(&TSPI_phoneNegotiateTSPIVersion);
using PhoneGetStatusProc = decltype(&TSPI_phoneGetStatus);
using PhoneGetIDProc = decltype(&TSPI_phoneGetID);
using PhoneGetDevCapsProc = decltype(&TSPI_phoneGetDevCaps);
}  // namespace platform::tapi
