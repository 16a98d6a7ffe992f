#pragma once
// What the fake extension library offers the tests besides its nine entry points. Tests reach
// these through the library the provider loaded (the same file opened again is the same
// module).
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/win_types.h"

extern "C" {
// Every call of an entry point since load or the last reset, one line each ("MonitorStart 0
// 3101 0007"): the text is written into buffer (cut to size) and its full length returned.
int FakeExtension_Calls(char* buffer, int size);
void FakeExtension_Reset();
// The result the version selections give (1 unless set) and the device-specific entry points
// give (0 unless set: accepted).
void FakeExtension_SetSelectResult(int result);
void FakeExtension_SetDevSpecificResult(LONG result);
// Sends a systemStatus invoke with this invoke ID to switch dwSwitchID through the send
// callback of the last line selection; the callback's result, or -1 without one.
int FakeExtension_Send(DWORD dwSwitchID, DWORD invokeID);
// Completes a request through the completion callback of the last line (phone false) or phone
// selection; -1 without one.
int FakeExtension_Complete(bool phone, DWORD dwSwitchID, DWORD dwRequestID, LONG lResult);
// Raises an event through the line event (kind 0), line feature event (1) or phone event (2)
// callback; -1 without one.
int FakeExtension_Raise(int kind, DWORD dwSwitchID, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3);
// Asks the device-mapping callback of the last line selection; -2 when it was handed none.
int FakeExtension_MapDevice(LPCSTR device);
}

// The nine entry points of the fake, by their export names, without the one named `without`
// (empty: all), for platform::RegisterBuiltinModule.
std::vector<platform::ModuleExport> FakeExtensionExports(const std::string& without = "");
