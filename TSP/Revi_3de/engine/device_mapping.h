#pragma once
// Which switch (node) owns a number: the six look-ups of a station, extension, ACD group, trunk,
// group or any call number. Each gives the switch index 0..63 or -1. They serve the provider
// (the switch of each station, groups, ACD-group and trunk lines, the partners of events) and
// one of them, the station look-up, is handed to the extension library. They write no trace and
// run under the caller's engine lock.
#include "platform/win_types.h"

namespace revi3de {

// The switch of the configured station whose number is szDevice (exact, case-sensitive), among
// the stations below the station count: that station's switch index. -1 for none or null.
int fn_pex_GetDerurIDForDevice(LPCSTR szDevice);

// Systems 3 and 5 only (every other System, an empty or null number: -1): the configuration
// store names the virtual node of the number, and the result is the first node record below
// the node count that has that virtual node ID.
int fn_pex_GetDerurIDForStation(LPCSTR szStation);
int fn_pex_GetDerurIDForACDGrp(LPCSTR szACDGrp);
int fn_pex_GetDerurIDForTrunk(LPCSTR szTrunk, BYTE bTransportSelected, int nTransportSelect);
int fn_pex_GetDerurIDForGroup(LPCSTR szGroup);
// Station, then ACD group, then trunk (no transport), then group: the first that finds one.
int fn_pex_GetDerurIDForCallNumber(LPCSTR szNumber);

// Where the look-ups find a number's virtual node (-1: the number is not of that kind): the
// configuration store, unless another directory is put in (tests).
class NumberDirectory {
 public:
  virtual ~NumberDirectory() = default;
  virtual int FindExtension(LPCSTR szStation) = 0;
  virtual int FindACDGroup(LPCSTR szACDGrp) = 0;
  virtual int FindGroup(LPCSTR szGroup) = 0;
  virtual int FindTrunk(LPCSTR szTrunk, int nTransportSelect, BOOL bTransportSelected) = 0;
};
// Not owned; nullptr puts the configuration store back.
void SetNumberDirectory(NumberDirectory* directory);

}  // namespace revi3de
