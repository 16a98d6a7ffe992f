/*
 * Checks and reduces dial strings and bounds dial parameters with stateless functions that work
 * only on their arguments. The check and the `CopyDialDigits` filter share one digit test, so a
 * text that passes the check leaves at least one character after filtering.
 */
#include "TSP/Revi_3de/csta/dial_helpers.h"

#include <cstring>

namespace revi3de {

namespace {

constexpr std::size_t kMaxAddressChars = 80;

bool IsDialDigit(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

// Zero is tested before the range, so an unset value gets its default and not the lower bound: a
// speed of 0 gives 95, 10 gives 50.
DWORD Clamp(DWORD value, DWORD whenZero, DWORD low, DWORD high) {
  if (value == 0) return whenZero;
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

}  // namespace

LONG CheckDialableAddress(LPCSTR text) {
  if (text == nullptr || text[0] == '\0') return LINEERR_INVALADDRESS;
  bool digit = false;
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    const char c = text[length];
    if (IsDialDigit(c)) digit = true;
    // The first special character ends the scan, so it wins over a missing digit or excess length;
    // other non-digits such as "+" pass.
    switch (c) {
      case '$': return LINEERR_DIALBILLING;
      case '?': return LINEERR_DIALPROMPT;
      case '@': return LINEERR_DIALQUIET;
      case 'W':
      case 'w': return LINEERR_DIALDIALTONE;
      default: break;
    }
  }
  if (length >= kMaxAddressChars) return LINEERR_INVALPOINTER;
  return digit ? 0 : LINEERR_INVALADDRESS;
}

// The write index never passes the read position, so source may be reduced in place; a null source
// gives an empty text.
void CopyDialDigits(LPSTR destination, LPCSTR source) {
  std::size_t n = 0;
  for (; source != nullptr && *source != '\0'; ++source) {
    if (IsDialDigit(*source)) destination[n++] = *source;
  }
  destination[n] = '\0';
}

void CopyDecimalDigits(LPSTR destination, LPCSTR source) {
  std::size_t n = 0;
  for (; source != nullptr && *source != '\0'; ++source) {
    if (*source >= '0' && *source <= '9') destination[n++] = *source;
  }
  destination[n] = '\0';
}

void AdjustDialParams(const LINEDIALPARAMS* source, LINEDIALPARAMS* destination) {
  LINEDIALPARAMS p = *source;
  // The pause has no lower bound: 1 stays 1.
  if (p.dwDialPause == 0) {
    p.dwDialPause = 2000;
  } else if (p.dwDialPause > 255000) {
    p.dwDialPause = 255000;
  }
  p.dwDialSpeed = Clamp(p.dwDialSpeed, 95, 50, 255);
  p.dwDigitDuration = Clamp(p.dwDigitDuration, 95, 50, 255);
  p.dwWaitForDialtone = Clamp(p.dwWaitForDialtone, 60000, 1000, 255000);
  *destination = p;
}

}  // namespace revi3de
