#pragma once
// One CSTA message as one line a person can read: the direction, the kind of APDU, the invoke
// ID, the operation or the event by its name, and the size, for instance
//   "-> PBX  invoke 3 makeCall (28 octets)"
//   "<- PBX  invoke 201 event delivered (52 octets)"
//   "<- PBX  AARE association response (41 octets)"
// The names are those the codec prints the message with.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zudazad::testing {

inline constexpr char kToPbx[] = "-> PBX ";
inline constexpr char kFromPbx[] = "<- PBX ";

std::string WireLine(const char* direction, const std::uint8_t* data, std::size_t length);

// The message decoded whole, indented, as the log keeps it; or why it does not decode.
std::string DecodedText(const std::uint8_t* data, std::size_t length);

}  // namespace zudazad::testing
