// Takes the input as one CAPI message read from the adapter, in a buffer of exactly its size,
// and decodes it as the ISDN S0 link does: whatever the octets, nothing outside the message may
// be read, and what the decoder hands on must lie inside the message's own total length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Asn1/capi_messages.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
bool Inside(const BYTE* p, DWORD n, const BYTE* begin, DWORD total) {
  return p >= begin && p + n <= begin + total;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> message(data, data + size);
  CapiIndication out;
  if (!CapiDecode(message.data(), static_cast<DWORD>(size), &out)) return 0;
  const DWORD total = static_cast<DWORD>(message[0] | (message[1] << 8));
  Check(total >= CAPI_HEADER_SIZE && total <= size);
  volatile BYTE sink = 0;
  if (out.bHasUserData) {
    Check(out.wCommand == CAPI_INFO_IND && out.wInfo == CAPI_INFO_USER_USER);
    Check(Inside(out.pUserData, out.dwUserDataLength, message.data(), total));
    for (DWORD i = 0; i < out.dwUserDataLength; ++i) sink = sink + out.pUserData[i];
  }
  if (out.bHasCallingNumber) {
    Check(out.wCommand == CAPI_CONNECT_IND);
    Check(Inside(out.pCallingNumber, out.dwCallingNumberLength, message.data(), total));
    for (DWORD i = 0; i < out.dwCallingNumberLength; ++i) sink = sink + out.pCallingNumber[i];
  }
  return 0;
}
