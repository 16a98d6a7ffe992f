// The provider's installer entry points through the TAPI host: the provider added to and removed
// from the host's provider list through the client library "tapi32.dll" in the plug-in
// directory, and its event source registered and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tapi.h"
#include "testing/tapihost/provider_list.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using zudazad::testing::InstallClientLibrary;
using zudazad::testing::InstallProvider;
using zudazad::testing::ProviderEntry;
using zudazad::testing::ProviderListFault;
using zudazad::testing::ReadProviderList;
using zudazad::testing::SetProviderListFault;
using zudazad::testing::TapiHost;
using zudazad::testing::WriteProviderList;

constexpr const char* kSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";
constexpr const char* kSource = "Revi_3de.TSP";

// Only the key's existence counts: a source without any values is registered too, which is all
// that RegisterSourceByHand writes.
bool EventSourceRegistered() {
  HKEY key = nullptr;
  const std::string path = std::string(kSourceKey) + "\\" + kSource;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Reads one text value of the source. A missing key gives "?", while a missing value leaves the
// zeroed buffer as it was and gives an empty string, so a failed comparison shows which of the two
// was absent.
std::string SourceText(const char* name) {
  HKEY key = nullptr;
  const std::string path = std::string(kSourceKey) + "\\" + kSource;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return "?";
  }
  char value[1024] = {};
  // One byte less than the buffer is offered, because the registry need not store a terminating
  // zero: the last byte stays zero and ends the string.
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return value;
}

// A missing key and a missing value both come back as 0xFFFFFFFF, which is none of the numbers the
// tests expect.
DWORD SourceDword(const char* name) {
  HKEY key = nullptr;
  const std::string path = std::string(kSourceKey) + "\\" + kSource;
  DWORD value = 0xFFFFFFFF;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return value;
  }
  DWORD size = sizeof value;
  RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// An event source written by hand, as an earlier installation left it.
void RegisterSourceByHand() {
  HKEY key = nullptr;
  const std::string path = std::string(kSourceKey) + "\\" + kSource;
  // ASSERT_EQ needs a function returning void, and when it fails it leaves only this helper, not
  // the test that called it.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
}

// Each case starts with an empty provider list, no client library file and no event source. The
// host is made at the first call of Host(), so a case can put the library and the list in place
// before the provider is loaded.
class SetupExportsThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_path_ = InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
    // Each case installs the client library it needs.
    std::filesystem::remove(std::filesystem::path(platform::PluginDirectory()) / "tapi32.dll");
    WriteProviderList({});
    SetProviderListFault(ProviderListFault::kNone);
    HKEY parent = nullptr;
    // A source left by the case before would falsify the checks for its registration. If the
    // parent key does not open there is nothing to remove, and the result of the deletion is
    // ignored because the source may not exist.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSourceKey, 0, KEY_ALL_ACCESS, &parent) ==
        ERROR_SUCCESS) {
      RegDeleteKeyA(parent, kSource);
      RegCloseKey(parent);
    }
  }
  void TearDown() override {
    // The host goes first, so that it is gone before the library a case registered in memory is
    // withdrawn.
    host_.reset();
    platform::UnregisterBuiltinModule("tapi32.dll");
  }
  TapiHost& Host() {
    if (!host_) host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    return *host_;
  }

  std::string provider_path_;
  std::unique_ptr<TapiHost> host_;
};

TEST_F(SetupExportsThroughHost, InstallAddsTheProviderAndRegistersItsEventSource) {
  InstallClientLibrary(TAPI32_CLIENT_FILE);
  WriteProviderList({{4, "unimdm.tsp"}});
  ASSERT_TRUE(Host().Loaded()) << Host().LoadError();
  EXPECT_EQ(0, Host().InstallServer());
  // The existing entry keeps its place and its ID 4; the provider is appended with the next ID, 5.
  EXPECT_EQ((std::vector<ProviderEntry>{{4, "unimdm.tsp"}, {5, "Revi_3de.tsp"}}),
            ReadProviderList());
  ASSERT_TRUE(EventSourceRegistered());
  // The message texts are in the provider's own file.
  EXPECT_EQ(provider_path_, SourceText("EventMessageFile"));
  EXPECT_EQ(provider_path_, SourceText("CategoryMessageFile"));
  // 7 is 1 + 2 + 4: the error, warning and information types of the Windows event log.
  EXPECT_EQ(7u, SourceDword("TypesSupported"));
  EXPECT_EQ(29u, SourceDword("CategoryCount"));
}

// Two providers whose file names end in the provider's, one in capitals: only the first in the
// list goes. The event source goes in every case.
TEST_F(SetupExportsThroughHost, UninstallRemovesTheFirstProviderOfItsFileName) {
  InstallClientLibrary(TAPI32_CLIENT_FILE);
  const std::vector<ProviderEntry> two = {
      {4, "unimdm.tsp"}, {7, "C:\\WINDOWS\\system32\\REVI_3DE.TSP"}, {9, "/opt/tsp/Revi_3de.tsp"}};
  // Each case gives the list before, the fault put into it, and the list after. With IDs 4, 7 and
  // 9, entry 7 matches despite its capitals and goes, and 9 stays although it matches too. A name
  // that merely contains the provider's, or a path with nothing after its last backslash, does not
  // match. Where the name of entry 7 cannot be read within the list, that entry is passed over and
  // 9 is the one removed.
  const struct {
    const char* name;
    std::vector<ProviderEntry> list;
    ProviderListFault fault;
    std::vector<ProviderEntry> after;
  } cases[] = {
      {"two in the list", two, ProviderListFault::kNone, {two[0], two[2]}},
      {"none of its name",
       {{4, "unimdm.tsp"}, {5, "Revi_3de.tsp.old"}},
       ProviderListFault::kNone,
       {{4, "unimdm.tsp"}, {5, "Revi_3de.tsp.old"}}},
      {"a path that ends in a backslash",
       {{5, "C:\\tsp\\"}},
       ProviderListFault::kNone,
       {{5, "C:\\tsp\\"}}},
      {"an empty list", {}, ProviderListFault::kNone, {}},
      // Lists the reader must read within their sizes.
      {"entries beyond the list", two, ProviderListFault::kEntriesOutside, two},
      {"the first name beyond the list",
       {{7, "REVI_3DE.TSP"}, {9, "Revi_3de.tsp"}},
       ProviderListFault::kNameOutside,
       {{7, "REVI_3DE.TSP"}}},
      {"the first name running past the list",
       {{7, "REVI_3DE.TSP"}, {9, "Revi_3de.tsp"}},
       ProviderListFault::kNameTooLong,
       {{7, "REVI_3DE.TSP"}}},
  };
  ASSERT_TRUE(Host().Loaded()) << Host().LoadError();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The uninstall of the case before took the source away. Without a new one the check at the
    // end of the loop would pass with nothing removed.
    RegisterSourceByHand();
    WriteProviderList(c.list);
    SetProviderListFault(c.fault);
    EXPECT_EQ(0, Host().UninstallServer());
    // The fault covers the uninstall call only; it is off again before the list is read back.
    SetProviderListFault(ProviderListFault::kNone);
    EXPECT_EQ(c.after, ReadProviderList());
    EXPECT_FALSE(EventSourceRegistered());
  }
}

// Without the client library nothing is installed, and uninstalling still removes the event
// source; a library without the provider list functions skips only the list.
TEST_F(SetupExportsThroughHost, AMissingClientLibraryOrFunctionSkipsOnlyTheList) {
  // The provider loads with no client library present. The same host serves the whole case, and
  // the libraries registered further down take effect without loading the provider again.
  ASSERT_TRUE(Host().Loaded()) << Host().LoadError();
  // The result is 0 although nothing was installed, so only the list and the registry tell what
  // happened.
  EXPECT_EQ(0, Host().InstallServer());
  EXPECT_TRUE(ReadProviderList().empty());
  EXPECT_FALSE(EventSourceRegistered());
  RegisterSourceByHand();
  EXPECT_EQ(0, Host().UninstallServer());
  EXPECT_FALSE(EventSourceRegistered());

  // The counters are static because the functions below become plain function pointers and so
  // cannot capture local variables.
  static int adds = 0;
  static int lists = 0;
  // A library with lineGetProviderList alone. The plus sign turns the lambda into a function
  // pointer, which the cast to FARPROC needs.
  platform::RegisterBuiltinModule(
      "tapi32.dll",
      {{"lineGetProviderList", reinterpret_cast<FARPROC>(+[](DWORD, LPLINEPROVIDERLIST) -> LONG {
          ++lists;
          return 0;
        })}});
  EXPECT_EQ(0, Host().InstallServer());
  EXPECT_TRUE(EventSourceRegistered()) << "the library loads: the source is registered";
  EXPECT_EQ(0, Host().UninstallServer());
  EXPECT_EQ(0, lists) << "without lineRemoveProvider the list is not asked for";
  EXPECT_FALSE(EventSourceRegistered());

  // Now lineAddProvider is the function on offer. The uninstall above left no event source, so the
  // one found at the end comes from the install that follows.
  platform::RegisterBuiltinModule(
      "tapi32.dll",
      {{"lineAddProvider", reinterpret_cast<FARPROC>(+[](LPCSTR, HWND, LPDWORD id) -> LONG {
          ++adds;
          *id = 1;
          return LINEERR_NOMULTIPLEINSTANCE;  // its result is not looked at
        })}});
  EXPECT_EQ(0, Host().InstallServer());
  // The error that the single call returned neither fails the install nor keeps the event source
  // from being registered.
  EXPECT_EQ(1, adds);
  EXPECT_TRUE(EventSourceRegistered());
}

}  // namespace
