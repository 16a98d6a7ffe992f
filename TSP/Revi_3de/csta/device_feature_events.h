#pragma once
// The charge of a call as the provider shows it: the switch's currency amount in hundredths of
// the currency unit, as decimal text of at least three digits.
#include <cstddef>
#include <cstdint>

namespace revi3de {

// The amount in hundredths for the switch's multiplier (0 one thousandth .. 6 thousand; every
// other value counts as hundredths). 64 bits hold every amount with every multiplier.
std::int64_t ChargeInHundredths(std::int32_t amount, std::int32_t multiplier);

// Writes the charge in decimal, padded to at least three digits ("005", "042", "1234"), into a
// field of `size` characters. False when the text had to be cut to fit.
bool FormatChargeInfo(std::int64_t hundredths, char* text, std::size_t size);

}  // namespace revi3de
