#pragma once
// The backup file of the provider's registry key: a text file of our own.
//
//   Regmirra registry backup 1
//   V <name> <type> <data>      a value of the current key
//   K <name>                    opens a subkey of the current key
//   E                           closes it
//   END <crc>                   the CRC-32 of every octet before this line, 8 hex digits
//
// Names keep the octets 0x21 to 0x7E except "%" and escape every other one as "%XX"; the empty
// name of a key's default value is "%". Data is hex, two digits per octet, empty for none.
// Every line ends with a line feed; nothing follows the END line.
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace regmirra {

std::string FormatBackup(const platform::RegTree& tree);

// Reads a whole backup file. False, with the reason in *why, for anything but a complete,
// intact file: another header, a malformed or unknown line, an unbalanced key, a name that
// repeats in its key (without regard to case), a key name that is empty or longer than 255
// characters, nesting deeper than 512 keys, a missing END line, octets after it, or a CRC
// that differs.
bool ParseBackup(std::string_view text, platform::RegTree* tree, std::string* why);

}  // namespace regmirra
