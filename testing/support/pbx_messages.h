// CSTA messages that the simulated PBX and its clients exchange in the demo run and the tests of
// the whole link path: a system status invoke of the PBX with its result, and a monitor start
// invoke of the client with the PBX's result.
#pragma once

#include "testing/support/hex.h"

namespace zudazad::testing {

// systemStatus (211), invoke 1, normal.
inline const Bytes kSystemStatus = Hex("A1 0C 02 01 01 02 02 00 D3 30 03 0A 01 02");
inline const Bytes kSystemStatusResult = Hex("A2 0B 02 01 01 30 06 02 02 00 D3 05 00");
// monitorStart (71), invoke 2, of device "1000": the device object is a device identifier, a
// sequence holding the dialling number, as the provider and the PBX's own devices send it.
inline const Bytes kMonitorStart =
    Hex("A1 10 02 01 02 02 01 47 30 08 30 06 80 04 31 30 30 30");
inline const Bytes kMonitorStartResult = Hex("A2 0E 02 01 02 30 09 02 01 47 30 04 55 02 00 01");

}  // namespace zudazad::testing
