// The TAPI host's client library, installed as "tapi32.dll" into the plug-in directory: the
// provider list functions that a provider's installer entry points load by name, over the list
// the host keeps (provider_list.h).
#include "platform/tapi/tapi.h"
#include "testing/tapihost/provider_list.h"

using namespace zudazad::testing;

extern "C" {

LONG lineAddProvider(LPCSTR lpszProviderFilename, HWND, LPDWORD lpdwPermanentProviderID) {
  if (lpszProviderFilename == nullptr || lpdwPermanentProviderID == nullptr) {
    return LINEERR_INVALPOINTER;
  }
  *lpdwPermanentProviderID = AddProviderEntry(lpszProviderFilename);
  return 0;
}

LONG lineGetProviderList(DWORD, LPLINEPROVIDERLIST lpProviderList) {
  return FillProviderList(lpProviderList);
}

LONG lineRemoveProvider(DWORD dwPermanentProviderID, HWND) {
  return RemoveProviderEntry(dwPermanentProviderID) ? 0 : LINEERR_INVALPARAM;
}

}  // extern "C"
