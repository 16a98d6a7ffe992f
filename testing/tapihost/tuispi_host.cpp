/*
 * Stands in for the telephony service on both sides of a provider's UI module. UiModule asks the
 * host for the module name the provider announces, loads that module and calls its TUISPI entry
 * points, passing TapiHost::UICallback as the way back to the provider. When the module in turn
 * calls tapi32.dll, the file-local functions below receive the call, look up the live TapiHost
 * each time and forward to the provider's TSPI exports, the host's phone calls or the provider
 * list. The line and phone functions share one counter of open applications. A HostedClientLibrary
 * has to be alive while a UI module uses tapi32.dll, because its lifetime is what keeps those
 * functions registered.
 */
#include "testing/tapihost/tuispi_host.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/modules.h"
#include "platform/state_root.h"
#include "platform/text.h"
#include "testing/tapihost/provider_list.h"

namespace zudazad::testing {
namespace {

// Raised by lineInitialize and phoneInitialize, lowered by both shutdowns. It is process-wide, so
// a new HostedClientLibrary does not start it again at zero.
std::atomic<int> g_openApplications{0};

TapiHost* Host() { return TapiHost::Live(); }

// The host is looked up on every call, so nothing stays cached from an earlier host. A null result
// also covers having no live host, and callers report it as OPERATIONUNAVAIL, the same as for an
// absent export.
template <typename Proc>
Proc ProviderExport(const char* name) {
  TapiHost* host = Host();
  return host == nullptr ? nullptr : host->Export<Proc>(name);
}

// The handle is the raised count on top of a base, so it is never null, and null is all the other
// functions test for. With nothing open the first line application gets 0x1001.
LONG lineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK, LPCSTR, DWORD* devices) {
  TapiHost* host = Host();
  if (host == nullptr) return LINEERR_OPERATIONFAILED;
  if (app == nullptr || devices == nullptr) return LINEERR_INVALPOINTER;
  *app = reinterpret_cast<HLINEAPP>(static_cast<std::uintptr_t>(0x1000 + ++g_openApplications));
  *devices = host->NumLines();
  return 0;
}

LONG lineShutdown(HLINEAPP app) {
  if (app == nullptr) return LINEERR_OPERATIONFAILED;
  --g_openApplications;
  return 0;
}

// The asked range is narrowed to 2.0 through 2.2 before the provider sees it: low 0x00010003 and
// high 0x00030001 become 0x00020000 and 0x00020002. If high lies below 2.0 it stays as it is, so
// the provider receives a low above its high and has to answer that itself.
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, LPDWORD version,
                             LPVOID) {
  if (app == nullptr) return LINEERR_OPERATIONFAILED;
  auto proc = ProviderExport<platform::tapi::LineNegotiateTSPIVersionProc>(
      "TSPI_lineNegotiateTSPIVersion");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  // An application asks for any version; the provider answers within what it supports.
  return proc(device, std::max<DWORD>(low, TAPI_VERSION2_0), std::min<DWORD>(high, TAPI_VERSION2_2),
              version);
}

// The provider's structure goes back unchanged, so its text is not converted here, unlike the
// address in lineGetAddressCaps.
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD version, DWORD extension,
                    LPLINEDEVCAPS caps) {
  if (app == nullptr) return LINEERR_OPERATIONFAILED;
  using Proc = decltype(&TSPI_lineGetDevCaps);
  auto proc = ProviderExport<Proc>("TSPI_lineGetDevCaps");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(device, version, extension, caps);
}

LONG lineGetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD version,
                        DWORD extension, LPLINEADDRESSCAPS caps) {
  if (app == nullptr) return LINEERR_OPERATIONFAILED;
  using Proc = decltype(&TSPI_lineGetAddressCaps);
  auto proc = ProviderExport<Proc>("TSPI_lineGetAddressCaps");
  if (proc == nullptr) return LINEERR_OPERATIONUNAVAIL;
  // The conversion that follows runs only on success and only when the address field lies inside
  // dwTotalSize. The offset is compared first, so that the subtraction giving the remaining room
  // cannot wrap below zero, as an addition of offset and size could wrap above.
  const LONG result = proc(device, address, version, extension, caps);
  // The application's answer carries ANSI text: the address is converted in its place.
  if (result == 0 && caps->dwAddressSize >= 2 && caps->dwAddressOffset < caps->dwTotalSize &&
      caps->dwAddressSize <= caps->dwTotalSize - caps->dwAddressOffset) {
    char* field = reinterpret_cast<char*>(caps) + caps->dwAddressOffset;
    // Works on a copy, because the field is overwritten in place and need not be aligned for
    // char16_t. The string's own terminator bounds the length search even if the provider wrote
    // none. For "100" with its terminator, 8 bytes give 4 units, cut to 3.
    std::u16string wide(caps->dwAddressSize / 2, u'\0');
    std::memcpy(wide.data(), field, wide.size() * 2);
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    const std::string ansi = platform::WideToAnsi(wide);
    // Clearing the whole field first and copying at most one byte less than its size guarantees a
    // terminator, even where the ANSI text is longer than the field and gets cut.
    std::memset(field, 0, caps->dwAddressSize);
    std::memcpy(field, ansi.c_str(), std::min<size_t>(ansi.size(), caps->dwAddressSize - 1));
    // The size counts the terminator, so the 8 bytes of the wide "100" shrink to 4. The offset
    // stays, and no other field of the structure moves.
    caps->dwAddressSize = static_cast<DWORD>(std::min<size_t>(ansi.size() + 1, caps->dwAddressSize));
  }
  return result;
}

// Uses the same counter as lineInitialize with another base: a line application opened first and a
// phone application second get 0x1001 and 0x2002.
LONG phoneInitialize(HPHONEAPP* app, HINSTANCE, PHONECALLBACK, LPCSTR, DWORD* devices) {
  TapiHost* host = Host();
  if (host == nullptr) return PHONEERR_OPERATIONFAILED;
  if (app == nullptr || devices == nullptr) return PHONEERR_INVALPARAM;
  *app = reinterpret_cast<HPHONEAPP>(static_cast<std::uintptr_t>(0x2000 + ++g_openApplications));
  *devices = host->NumPhones();
  return 0;
}

LONG phoneShutdown(HPHONEAPP app) {
  if (app == nullptr) return PHONEERR_OPERATIONFAILED;
  --g_openApplications;
  return 0;
}

LONG phoneNegotiateAPIVersion(HPHONEAPP app, DWORD device, DWORD low, DWORD high,
                              LPDWORD version, LPVOID) {
  if (app == nullptr) return PHONEERR_OPERATIONFAILED;
  auto proc = ProviderExport<platform::tapi::PhoneNegotiateTSPIVersionProc>(
      "TSPI_phoneNegotiateTSPIVersion");
  if (proc == nullptr) return PHONEERR_OPERATIONUNAVAIL;
  return proc(device, std::max<DWORD>(low, TAPI_VERSION2_0), std::min<DWORD>(high, TAPI_VERSION2_2),
              version);
}

// The application receives the provider's own phone handle, merely cast. That is why phoneGetID
// and phoneClose can cast it back without a lookup table.
LONG phoneOpen(HPHONEAPP app, DWORD device, HPHONE* phone, DWORD version, DWORD, DWORD_PTR,
               DWORD) {
  TapiHost* host = Host();
  if (host == nullptr || app == nullptr) return PHONEERR_OPERATIONFAILED;
  if (phone == nullptr) return PHONEERR_INVALPARAM;
  const TapiHost::OpenedPhone opened = host->OpenPhone(device, version);
  // A failure code from the host passes through unchanged, and *phone is left as the caller had
  // it.
  if (opened.result != 0) return opened.result;
  *phone = reinterpret_cast<HPHONE>(opened.hdPhone);
  return 0;
}

// Only the device class is converted, ANSI to wide; what the provider writes into id goes back
// untouched. The wide copy lives just for this call, and a null class is passed as an empty
// string.
LONG phoneGetID(HPHONE phone, LPVARSTRING id, LPCSTR deviceClass) {
  if (phone == nullptr) return PHONEERR_INVALPHONEHANDLE;
  auto proc = ProviderExport<platform::tapi::PhoneGetIDProc>("TSPI_phoneGetID");
  if (proc == nullptr) return PHONEERR_OPERATIONUNAVAIL;
  const std::u16string wide = platform::AnsiToWide(deviceClass != nullptr ? deviceClass : "");
  return proc(reinterpret_cast<HDRVPHONE>(phone), id, wide.c_str(), nullptr);
}

// Closes through the host instead of calling an export directly, as the counterpart of
// host->OpenPhone in phoneOpen.
LONG phoneClose(HPHONE phone) {
  TapiHost* host = Host();
  if (host == nullptr || phone == nullptr) return PHONEERR_INVALPHONEHANDLE;
  return host->ClosePhone(reinterpret_cast<HDRVPHONE>(phone));
}

LONG lineAddProvider(LPCSTR file, HWND, LPDWORD id) {
  if (file == nullptr || id == nullptr) return LINEERR_INVALPOINTER;
  *id = AddProviderEntry(file);
  return 0;
}

LONG lineGetProviderList(DWORD, LPLINEPROVIDERLIST list) { return FillProviderList(list); }

LONG lineRemoveProvider(DWORD id, HWND) { return RemoveProviderEntry(id) ? 0 : LINEERR_INVALPARAM; }

// The cast to FARPROC drops the signature, so the compiler cannot notice when a function here
// differs from the type the UI module casts it back to. A changed parameter list has to be checked
// by hand.
template <typename F>
platform::ModuleExport Entry(const char* name, F* function) {
  return {name, reinterpret_cast<FARPROC>(function)};
}

}  // namespace

// The strings are what the UI module's lookups are matched against, so a new client function can
// be found only once it has an entry here. The module name must be the same one the destructor
// unregisters.
HostedClientLibrary::HostedClientLibrary() {
  platform::RegisterBuiltinModule(
      "tapi32.dll",
      {Entry("lineInitialize", &lineInitialize), Entry("lineShutdown", &lineShutdown),
       Entry("lineNegotiateAPIVersion", &lineNegotiateAPIVersion),
       Entry("lineGetDevCaps", &lineGetDevCaps), Entry("lineGetAddressCaps", &lineGetAddressCaps),
       Entry("phoneInitialize", &phoneInitialize), Entry("phoneShutdown", &phoneShutdown),
       Entry("phoneNegotiateAPIVersion", &phoneNegotiateAPIVersion),
       Entry("phoneOpen", &phoneOpen), Entry("phoneGetID", &phoneGetID),
       Entry("phoneClose", &phoneClose), Entry("lineAddProvider", &lineAddProvider),
       Entry("lineGetProviderList", &lineGetProviderList),
       Entry("lineRemoveProvider", &lineRemoveProvider)});
}

HostedClientLibrary::~HostedClientLibrary() { platform::UnregisterBuiltinModule("tapi32.dll"); }

int HostedClientLibrary::OpenApplications() { return g_openApplications.load(); }

// Failure does not throw: module_ stays null and load_error_ says why. If the provider announced a
// name that would not load, name_ is still set, so a test can tell the two cases apart.
UiModule::UiModule(TapiHost& host) {
  const auto announced = host.UIIdentify();
  if (!announced) {
    load_error_ = "the provider names no UI module";
    return;
  }
  name_ = platform::WideToAnsi(*announced);
  module_ = LoadLibraryA(name_.c_str());
  if (module_ == nullptr) {
    load_error_ = "cannot load " + name_ + " from " + platform::PluginDirectory();
    if (const std::string why = platform::LastLoadProblem(); !why.empty()) {
      load_error_ += ": " + why;
    }
  }
}

UiModule::~UiModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

// This wrapper sets the pattern for those below. The export is looked up on each call, and Export
// yields null both for a module that did not load and for an absent function, so either ends in an
// error code instead of a call through null.
LONG UiModule::ProviderInstall(HWND owner, DWORD provider_id) {
  auto proc = Export<platform::tapi::UIProviderInstallProc>("TUISPI_providerInstall");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, owner, provider_id);
}

LONG UiModule::ProviderConfig(HWND owner, DWORD provider_id) {
  auto proc = Export<platform::tapi::UIProviderConfigProc>("TUISPI_providerConfig");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, owner, provider_id);
}

LONG UiModule::ProviderRemove(HWND owner, DWORD provider_id) {
  auto proc = Export<platform::tapi::UIProviderRemoveProc>("TUISPI_providerRemove");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, owner, provider_id);
}

LONG UiModule::LineConfigDialog(DWORD device_id, HWND owner, const char16_t* device_class) {
  auto proc = Export<platform::tapi::UILineConfigDialogProc>("TUISPI_lineConfigDialog");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, device_id, owner, device_class);
}

// The entry point takes a non-const pointer, hence the cast; the caller's const holds only as long
// as the module does not write to the input.
LONG UiModule::LineConfigDialogEdit(DWORD device_id, HWND owner, const char16_t* device_class,
                                    const void* config_in, DWORD size, LPVARSTRING config_out) {
  auto proc = Export<platform::tapi::UILineConfigDialogEditProc>("TUISPI_lineConfigDialogEdit");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, device_id, owner, device_class,
                                const_cast<void*>(config_in), size, config_out);
}

// Answers with the PHONEERR code when unavailable, where the other wrappers use the LINEERR one.
LONG UiModule::PhoneConfigDialog(DWORD device_id, HWND owner, const char16_t* device_class) {
  auto proc = Export<platform::tapi::UIPhoneConfigDialogProc>("TUISPI_phoneConfigDialog");
  return proc == nullptr ? PHONEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, device_id, owner, device_class);
}

LONG UiModule::ProviderGenericDialog(HTAPIDIALOGINSTANCE instance, LPVOID params, DWORD size,
                                     HANDLE event) {
  auto proc = Export<platform::tapi::UIProviderGenericDialogProc>("TUISPI_providerGenericDialog");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL
                         : proc(&TapiHost::UICallback, instance, params, size, event);
}

// The one wrapper that passes no callback: its entry point takes only the dialog instance and the
// data meant for it.
LONG UiModule::ProviderGenericDialogData(HTAPIDIALOGINSTANCE instance, LPVOID params, DWORD size) {
  auto proc =
      Export<platform::tapi::UIProviderGenericDialogDataProc>("TUISPI_providerGenericDialogData");
  return proc == nullptr ? LINEERR_OPERATIONUNAVAIL : proc(instance, params, size);
}

}  // namespace zudazad::testing
