// The CAPI 2.0 module of a Linux machine with an ISDN controller: the ten CAPI 2.0 entry points
// that the link server loads, carried over the Linux CAPI 2.0 library (libcapi20).
#include <capi20.h>
#include <sys/time.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

namespace {

using DWORD = std::uint32_t;
constexpr DWORD kIllegalAppl = 0x1101;
constexpr DWORD kQueueEmpty = 0x1104;

// Applications registered through this module. A wait for the signal of one that has been
// released ends with an error, as CAPI 2.0 wants, so the waiting thread can end.
std::mutex g_mutex;
std::set<DWORD> g_registered;

bool IsRegistered(DWORD appl) {
  std::lock_guard lock(g_mutex);
  return g_registered.count(appl) != 0;
}

}  // namespace

#define CAPI_EXPORT extern "C" __attribute__((visibility("default")))

CAPI_EXPORT DWORD CAPI_INSTALLED() { return capi20_isinstalled(); }

CAPI_EXPORT DWORD CAPI_REGISTER(DWORD, DWORD max_connections, DWORD max_blocks, DWORD max_length,
                                DWORD* appl) {
  unsigned id = 0;
  const unsigned result = capi20_register(max_connections, max_blocks, max_length, &id);
  if (result == 0) {
    std::lock_guard lock(g_mutex);
    g_registered.insert(id);
    *appl = id;
  }
  return result;
}

CAPI_EXPORT DWORD CAPI_RELEASE(DWORD appl) {
  {
    std::lock_guard lock(g_mutex);
    g_registered.erase(appl);
  }
  return capi20_release(appl);
}

CAPI_EXPORT DWORD CAPI_PUT_MESSAGE(DWORD appl, void* message) {
  return capi20_put_message(appl, static_cast<unsigned char*>(message));
}

CAPI_EXPORT DWORD CAPI_GET_MESSAGE(DWORD appl, void** message) {
  unsigned char* buffer = nullptr;
  const unsigned result = capi20_get_message(appl, &buffer);
  *message = buffer;
  return result;
}

// Waits in short steps, so that a release from another thread is seen.
CAPI_EXPORT DWORD CAPI_WAIT_FOR_SIGNAL(DWORD appl) {
  for (;;) {
    if (!IsRegistered(appl)) return kIllegalAppl;
    timeval step{0, 100000};
    const unsigned result = capi20_waitformessage(appl, &step);
    if (result == 0) return 0;
    if (!IsRegistered(appl)) return kIllegalAppl;
    if (result != kQueueEmpty) return result;
  }
}

CAPI_EXPORT void CAPI_GET_MANUFACTURER(char* buffer) {
  unsigned char text[64] = {};
  if (!capi20_get_manufacturer(0, text)) text[0] = 0;
  text[63] = 0;
  std::memcpy(buffer, text, 64);
}

CAPI_EXPORT DWORD CAPI_GET_VERSION(DWORD* capi_major, DWORD* capi_minor, DWORD* manufacturer_major,
                                   DWORD* manufacturer_minor) {
  unsigned char version[16] = {};  // four 32-bit values
  if (!capi20_get_version(0, version)) return kIllegalAppl;
  DWORD v[4];
  std::memcpy(v, version, sizeof v);
  *capi_major = v[0];
  *capi_minor = v[1];
  *manufacturer_major = v[2];
  *manufacturer_minor = v[3];
  return 0;
}

CAPI_EXPORT DWORD CAPI_GET_SERIAL_NUMBER(char* buffer) {
  unsigned char text[8] = {};
  if (!capi20_get_serial_number(0, text)) return kIllegalAppl;
  text[7] = 0;
  std::memcpy(buffer, text, 8);
  return 0;
}

CAPI_EXPORT DWORD CAPI_GET_PROFILE(void* buffer, DWORD controller) {
  return capi20_get_profile(controller, static_cast<unsigned char*>(buffer));
}
