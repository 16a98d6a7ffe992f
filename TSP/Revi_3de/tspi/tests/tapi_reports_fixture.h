#pragma once
// What the provider told TAPI through its create and event procedures, recorded from any thread,
// for the tests of devices added and changed while the provider runs.
#include <functional>
#include <mutex>
#include <vector>

#include "platform/tapi/tspi.h"

namespace revi3de::tapi_reports {

struct Report {
  bool phone;
  const void* device;  // htLine or htPhone; null for the create procedures
  DWORD message;
  DWORD_PTR p1;
  DWORD_PTR p2;
  bool operator==(const Report&) const = default;
};

inline std::mutex g_mutex;
inline std::vector<Report> g_reports;
// Called after each create message (message, p2), on the thread that sent it.
inline std::function<void(DWORD message, DWORD_PTR p2)> g_onCreate;

inline void Add(Report r) {
  std::lock_guard lock(g_mutex);
  g_reports.push_back(r);
}
inline void LineCreate(HTAPILINE, HTAPICALL, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                       DWORD_PTR) {
  Add({false, nullptr, message, p1, p2});
  if (g_onCreate) g_onCreate(message, p2);
}
inline void PhoneCreate(HTAPIPHONE, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
  Add({true, nullptr, message, p1, p2});
  if (g_onCreate) g_onCreate(message, p2);
}
inline void LineEvent(HTAPILINE line, HTAPICALL, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                      DWORD_PTR) {
  Add({false, line, message, p1, p2});
}
inline void PhoneEvent(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR) {
  Add({true, phone, message, p1, p2});
}
inline std::vector<Report> Reports() {
  std::lock_guard lock(g_mutex);
  return g_reports;
}

}  // namespace revi3de::tapi_reports
