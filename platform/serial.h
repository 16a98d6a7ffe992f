#pragma once
// Serial ports over termios. Ports are named as on Windows, "COM1" to "COM8"; the device behind
// each is the setting ZUDAZAD_COM<n> (an environment variable), by default /dev/ttyS0 to
// /dev/ttyS7. No other name opens anything.
#include <string>

#include "platform/win_types.h"

namespace platform {

// The device path of a port name; empty when the name is not a port.
std::string SerialDevicePath(const char* port_name);

// Opens the port for reading and writing, non-blocking, not as the controlling terminal, and
// sets it up as the V.24 link needs it: the baud rate, 8 data bits, no parity, 1 stop bit, raw
// binary input and output, no flow control of any kind. Returns the descriptor, or -1 with the
// system error (as a Windows error number) in the last error.
int OpenSerialPort(const char* port_name, LONG baud_rate);

// Raises DTR. False when the device does not take modem-line controls (a pseudo-terminal).
bool RaiseDtr(int fd);

// A Windows error number for an errno value of a device operation.
DWORD SerialError(int error);

}  // namespace platform
