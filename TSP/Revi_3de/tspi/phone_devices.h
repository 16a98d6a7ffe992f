#pragma once
// What the phone exports share: which phone a device ID or a phone handle names (a station's
// phone, or the extended-services phone of a switch), and the frame each export runs in.
#include <optional>
#include <string>

#include "TSP/Revi_3de/engine/engine_lock.h"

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

// The frame of one phone export: the engine lock from entry to return and the export's traces.
// The state-changing exports trace their entry and exit, the queries only their failures.
class PhoneFrame {
 public:
  PhoneFrame(LPCSTR name, bool traced);
  PhoneFrame(const PhoneFrame&) = delete;
  PhoneFrame& operator=(const PhoneFrame&) = delete;

  LPCSTR name() const { return name_; }

  // "Revi_3de: ERROR,<export>,<reason>".
  LONG Refuse(LONG code, const std::string& reason);
  LONG Done(LONG result = 0);

  // The switch check of Systems 3 and 5: the station's switch must be one of the nodes.
  LONG Switch(DWORD i, DWORD* dwSwitchID);
  // The send queue of the switch must be below the invoke threshold.
  LONG Queue(DWORD dwSwitchID);

 private:
  static void Trace(const std::string& text);

  LPCSTR name_;
  bool traced_;
  std::optional<EngineLock> lock_;
};

}  // namespace revi3de
