#pragma once
// What the phone exports share: which phone a device ID or a phone handle names (a station's
// phone, or the extended-services phone of a switch), and the frame each export runs in.
#include <string>

#include "platform/tapi/tspi.h"

namespace revi3de {

struct PhoneTarget {
  enum class Kind { kNone, kStation, kExtServices };
  Kind kind = Kind::kNone;
  DWORD index = 0;  // the station index or the switch index
};

// The phone of a device ID: the station table first, then the extended-services table. An ID
// of -1 names no phone (the tables hold -1 where no device is).
PhoneTarget FindPhoneDevice(DWORD dwDeviceID);

// The phone of a handle: a station phone wins over an extended-services one; the latter are
// looked for only while the extension library is loaded. For a handle that names none,
// `notFound` gets the trace's reason: "hdPhone not found,2" for a null handle, else
// "hdPhone not found,1".
PhoneTarget ClassifyPhoneHandle(HDRVPHONE hdPhone, std::string* notFound);

}  // namespace revi3de
