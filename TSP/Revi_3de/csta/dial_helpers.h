#pragma once
// The dialling helpers of the call-control exports: the check of a dialable address, the
// reduction of an address to its digits, and the clamping of the dial parameters.
#include "TSP/Revi_3de/engine/engine_tapi.h"

namespace revi3de {

// 0 when `text` may be dialled, else the LINEERR_ code: LINEERR_INVALADDRESS for an empty text
// or one without a digit (0-9, * or #), LINEERR_DIALBILLING / _DIALPROMPT / _DIALQUIET /
// _DIALDIALTONE for the first $, ?, @ or W (w) met, LINEERR_INVALPOINTER for a text of 80
// characters or more.
LONG CheckDialableAddress(LPCSTR text);

// Copies the characters 0-9, * and # of source in order and terminates destination, which must
// hold as many characters as source plus the terminator.
void CopyDialDigits(LPSTR destination, LPCSTR source);
// The same with the characters 0-9 only.
void CopyDecimalDigits(LPSTR destination, LPCSTR source);

// Clamps the dial parameters of source into destination: the pause 0 becomes 2000 and is at
// most 255000; speed and digit duration 0 become 95 and lie in 50..255; the wait for dial tone
// 0 becomes 60000 and lies in 1000..255000.
void AdjustDialParams(const LINEDIALPARAMS* source, LINEDIALPARAMS* destination);

}  // namespace revi3de
