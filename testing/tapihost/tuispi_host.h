#pragma once
// The TUISPI side of the TAPI host: the client library "tapi32.dll" that a provider's UI module
// loads, offered as a built-in module over the hosted provider, and the UI module itself,
// loaded by the name the provider announces and called as the telephony service calls it, with
// the callback that hands the UI's data to the hosted provider.
#include <string>

#include "platform/tapi/tspi.h"
#include "testing/tapihost/tapi_host.h"

namespace zudazad::testing {

// While it lives, "tapi32.dll" is a built-in module with the client functions an application
// (the UI module) uses: lineInitialize, lineNegotiateAPIVersion, lineGetDevCaps,
// lineGetAddressCaps, lineShutdown, phoneInitialize, phoneNegotiateAPIVersion, phoneOpen,
// phoneGetID, phoneClose, phoneShutdown, each over the live host's provider (device IDs as the
// provider was given them), and the provider list functions over the host's list. The string
// fields of the answers are converted to ANSI where the UI reads them (a line's address).
class HostedClientLibrary {
 public:
  HostedClientLibrary();
  ~HostedClientLibrary();
  HostedClientLibrary(const HostedClientLibrary&) = delete;
  HostedClientLibrary& operator=(const HostedClientLibrary&) = delete;

  // How many application handles are open (lineInitialize/phoneInitialize not yet shut down).
  static int OpenApplications();
};

class UiModule {
 public:
  // Loads the UI module that the host's provider names through TSPI_providerUIIdentify.
  explicit UiModule(TapiHost& host);
  ~UiModule();
  UiModule(const UiModule&) = delete;
  UiModule& operator=(const UiModule&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  const std::string& Name() const { return name_; }
  const std::string& LoadError() const { return load_error_; }

  LONG ProviderInstall(HWND owner, DWORD provider_id);
  LONG ProviderConfig(HWND owner, DWORD provider_id);
  LONG ProviderRemove(HWND owner, DWORD provider_id);
  LONG LineConfigDialog(DWORD device_id, HWND owner, const char16_t* device_class);
  LONG LineConfigDialogEdit(DWORD device_id, HWND owner, const char16_t* device_class,
                            const void* config_in, DWORD size, LPVARSTRING config_out);
  LONG PhoneConfigDialog(DWORD device_id, HWND owner, const char16_t* device_class);
  LONG ProviderGenericDialog(HTAPIDIALOGINSTANCE instance, LPVOID params, DWORD size,
                             HANDLE event);
  LONG ProviderGenericDialogData(HTAPIDIALOGINSTANCE instance, LPVOID params, DWORD size);

 private:
  template <typename Proc>
  Proc Export(const char* name) const {
    return module_ == nullptr ? nullptr : reinterpret_cast<Proc>(GetProcAddress(module_, name));
  }

  HMODULE module_ = nullptr;
  std::string name_;
  std::string load_error_;
};

}  // namespace zudazad::testing
