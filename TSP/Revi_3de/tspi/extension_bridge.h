#pragma once
// The bridge to the outside extension library: which library is loaded for the configured
// System, its entry points, and the callbacks handed to it. While a library is loaded the
// provider offers one extended-services line and phone per switch, hands the library every
// decoded message of a switch and tells it of monitor starts and stops and of a switch's lost
// monitors.
#include "TSP/Revi_3de/tspi/extension_interface.h"

namespace revi3de {

// Loads the library of the System ("ReveroV.dll" for Systems 3 and 5, none for 1 and 4,
// "Zaduru3.dll" otherwise) from the plug-in directory and looks its nine entry points up. True
// when it is loaded with all of them; then the engine's hooks call it. A library that lacks one
// stays mapped until ZaraBox_UnLoad and is never called.
bool ZaraBox_Load();
// Clears the extensions-loaded flag, takes the hooks back and unmaps the library. False when
// unmapping failed (the handle is kept).
bool ZaraBox_UnLoad();

// The loaded library's entry points (all null while none is loaded with all of them).
struct ExtensionEntryPoints {
  PEX_PHONEOPENANDSELECTEXTVERSION phoneOpenAndSelectExtVersion;
  PEX_PHONEDEVSPECIFIC phoneDevSpecific;
  PEX_LINEOPENANDSELECTEXTVERSION lineOpenAndSelectExtVersion;
  PEX_LINEDEVSPECIFIC lineDevSpecific;
  PEX_LINEDEVSPECIFICFEATURE lineDevSpecificFeature;
  PEX_CSTAFROMDERUR CSTAfromDerur;
  PEX_MONITORSTART MonitorStart;
  PEX_MONITORSTOP MonitorStop;
  PEX_MONITORCLEAR MonitorClear;
};
const ExtensionEntryPoints& Extension();

// The version an extended-services device expects: 0x40000 on Systems 3 and 5, 0x30000 on the
// other Phase III Systems, 0x20000 on Systems 1 and 4.
DWORD ExpectedExtServicesVersion();

// The callbacks handed to the library. They take the engine lock, so that a call from a thread
// of the library's own cannot race a device being closed.
extern "C" {
int fn_pex_Async_Completion_Ext_Services_Line(DWORD dwSwitchID, DWORD dwRequestID, LONG lResult);
int fn_pex_Async_Completion_Ext_Services_Phone(DWORD dwSwitchID, DWORD dwRequestID,
                                               LONG lResult);
int fn_pex_LineEventProc_DevSpecific(DWORD dwSwitchID, DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                     DWORD_PTR dwParam3);
int fn_pex_LineEventProc_DevSpecificFeature(DWORD dwSwitchID, DWORD_PTR dwParam1,
                                            DWORD_PTR dwParam2, DWORD_PTR dwParam3);
int fn_pex_PhoneEventProc_DevSpecific(DWORD dwSwitchID, DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                      DWORD_PTR dwParam3);
// Sends the library's message: refused (0) for a switch index of 64 or more, an encoding above
// 256 octets, an invoke whose ID lies in the provider's range 1..0x7FFF, a full send queue, or a
// link that is down while EstablishCSTAMode is 2.
int fn_pex_CSTAtoDerur_C3(DWORD dwSwitchID, const CSTA3V6::CSTAMsg* message);
}

}  // namespace revi3de
