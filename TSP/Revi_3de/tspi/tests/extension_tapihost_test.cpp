// The extension library as the telephony service and its applications see it: the provider
// module loaded by the TAPI host runs from a configuration database against simulated PBXs,
// with the fake extension library in the plug-in directory. Each case starts the provider once,
// as the telephony service does, so CTest runs each in a process of its own.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"

#include "config/tests/config_db_fixture.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "platform/event_log.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/state_root.h"
#include "platform/tapi/tspi.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"
#include "testing/support/temp_state_root.h"
#include "testing/tapihost/tapi_host.h"

namespace {

using config_host::DatabaseThroughHost;
using namespace tapihost_test;

constexpr DWORD kLineBase = 40;
constexpr DWORD kPhoneBase = 60;

// One simulated PBX: associates, answers monitoring, records what it receives, and answers
// the key presses once three are in, last first.
class Pbx {
 public:
  Pbx() {
    pbxsim::Script script;
    script.answer_monitoring = true;
    sim_ = std::make_unique<pbxsim::PbxSimulator>(std::move(script));
    sim_->SetMessageObserver([this](const Bytes& m) {
      std::lock_guard lock(mutex_);
      received_.push_back(m);
    });
    sim_->SetResponder([this](const Bytes& m) -> std::vector<Bytes> {
      if (IsAarq(m)) return AssociationAccepted();
      const auto invoke = pbxsim::ParseInvoke(m);
      if (!invoke || invoke->operation != 260) return {};
      std::lock_guard lock(mutex_);
      presses_.push_back(*invoke);
      if (presses_.size() < 3) return {};
      std::vector<Bytes> answers;
      for (auto it = presses_.rbegin(); it != presses_.rend(); ++it) {
        answers.push_back(pbxsim::ReturnResult(*it, {}));
      }
      presses_.clear();
      return answers;
    });
  }
  ~Pbx() { sim_->Stop(); }
  bool Start() { return sim_->Start(); }
  int Port() const { return sim_->Port(); }
  std::vector<Bytes> Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<pbxsim::InvokeHeader> Invokes(int32_t operation) const {
    std::vector<pbxsim::InvokeHeader> found;
    for (const Bytes& m : Received()) {
      auto invoke = pbxsim::ParseInvoke(m);
      if (invoke && invoke->operation == operation) found.push_back(*invoke);
    }
    return found;
  }
  std::vector<Bytes> MessagesOf(int32_t operation) const {
    std::vector<Bytes> found;
    for (const Bytes& m : Received()) {
      auto invoke = pbxsim::ParseInvoke(m);
      if (invoke && invoke->operation == operation) found.push_back(m);
    }
    return found;
  }

 private:
  std::unique_ptr<pbxsim::PbxSimulator> sim_;
  mutable std::mutex mutex_;
  std::vector<Bytes> received_;
  std::vector<pbxsim::InvokeHeader> presses_;
};

// The fake as the provider loaded it: the same file opened again is the same module.
std::string FakeCalls() {
  HMODULE fake = LoadLibraryA("ReveroV.dll");
  if (fake == nullptr) return "(not loaded)";
  auto calls = reinterpret_cast<int (*)(char*, int)>(GetProcAddress(fake, "FakeExtension_Calls"));
  if (calls == nullptr) {
    FreeLibrary(fake);
    return "(no FakeExtension_Calls)";
  }
  std::vector<char> buffer(1 << 16);
  calls(buffer.data(), static_cast<int>(buffer.size()));
  FreeLibrary(fake);
  return buffer.data();
}
template <class Proc>
Proc FakeProc(const char* name) {
  HMODULE fake = LoadLibraryA("ReveroV.dll");
  Proc proc = fake != nullptr ? reinterpret_cast<Proc>(GetProcAddress(fake, name)) : nullptr;
  if (fake != nullptr) FreeLibrary(fake);
  // The test fails with the name here instead of calling a null function.
  if (proc == nullptr) {
    throw std::runtime_error(std::string("the fake extension has no ") + name + ": " +
                             (fake == nullptr ? platform::LastLoadProblem() : "not exported"));
  }
  return proc;
}

std::vector<DWORD> VersionEvents(const platform::EventLogCapture& log) {
  std::vector<DWORD> ids;
  for (const auto& r : log.Records()) {
    if (r.id >= 4011 && r.id <= 4040) ids.push_back(r.id);
  }
  return ids;
}
std::vector<platform::EventRecord> WithId(const platform::EventLogCapture& log, DWORD id) {
  std::vector<platform::EventRecord> found;
  for (const auto& r : log.Records()) {
    if (r.id == id) found.push_back(r);
  }
  return found;
}

class ExtensionThroughHost : public DatabaseThroughHost {
 protected:
  void SetUpCase() override {
    for (auto& pbx : pbxs_) ASSERT_TRUE(pbx.Start());
    InstallProvider(REVI3DE_MODULE_FILE, "Revi_3de.tsp");
  }

  // The provider's row of System `system` and one node per simulated PBX (the first `nodes`),
  // each with one extension: 3101 on the first, 3201 on the second.
  void Configure(int system, int nodes) {
    std::vector<Node> rows;
    for (int n = 0; n < nodes; ++n) {
      rows.push_back({.port = pbxs_[n].Port(),
                      .name = "box" + std::to_string(n),
                      .stations = {{n == 0 ? "3101" : "3201", "station" + std::to_string(n)}}});
    }
    DatabaseThroughHost::Configure({.system = system}, rows);
    host_ = std::make_unique<TapiHost>("Revi_3de.tsp");
    ASSERT_TRUE(host_->Loaded()) << host_->LoadError();
  }

  template <class Proc>
  Proc Export(const char* name) {
    Proc proc = host_->Export<Proc>(name);
    // The test fails with the name here instead of calling a null function.
    if (proc == nullptr) throw std::runtime_error(std::string("the provider has no ") + name);
    return proc;
  }

  std::optional<TapiEvent> Completion(DRV_REQUESTID request, std::size_t from = 0) {
    return host_->WaitFor(
        [&](const TapiEvent& e) {
          return e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
        },
        10s, from);
  }
  int Completions(DRV_REQUESTID request) const {
    int n = 0;
    for (const TapiEvent& e : host_->Events()) {
      n += e.kind == TapiEvent::Kind::kCompletion && e.requestId == request;
    }
    return n;
  }

  Pbx pbxs_[2];
};

// System 3 with two nodes: the library is loaded, one extended-services line and phone per
// switch, every entry point called at its moment, its message on the wire of its switch.
TEST_F(ExtensionThroughHost, ASystemOfTwoNodesWithTheExtensionLibrary) {
  InstallProvider(FAKE_EXTENSION_FILE, "ReveroV.dll");
  Configure(3, 2);
  platform::EventLogCapture log;
  ASSERT_EQ(0, host_->EnumDevices(3));
  EXPECT_EQ(4u, host_->NumLines()) << "two stations and two extended-services lines";
  EXPECT_EQ(4u, host_->NumPhones());
  ASSERT_EQ(2u, WithId(log, 4001).size()) << "the provider's and the library's load address";
  EXPECT_EQ(WithId(log, 4001)[1].strings.at(0).rfind("ReveroV.dll: ", 0), 0u);
  EXPECT_TRUE(WithId(log, 2001).empty());

  // The versions: the files found, in their order, the fixed rows behind them.
  const std::vector<DWORD> versions = VersionEvents(log);
  const std::vector<DWORD> expected = {4011, 4016, 4018, 4039, 4040};
  std::vector<DWORD> seen;
  for (DWORD id : versions) {
    if (std::find(expected.begin(), expected.end(), id) != expected.end()) seen.push_back(id);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(std::count(versions.begin(), versions.end(), 4015u), 0) << "no Zaduru3.dll";
  EXPECT_EQ(WithId(log, 4016).at(0).strings.at(0), "3.1.4.1");
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Revi_3de", 0,
                                         KEY_READ, &key));
  char text[64] = {};
  DWORD size = sizeof text;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "ConfigurationClass", nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(text), &size));
  EXPECT_STREQ(text, "4.0.043");
  size = sizeof text;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "CSTA3.LIB", nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(text), &size));
  EXPECT_STREQ(text, "1, 2, 9, 12");
  RegCloseKey(key);

  ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
  // The station on the first node: its monitor start and the messages of its switch reach the
  // library.
  const auto station = host_->OpenLine(kLineBase + 0);
  ASSERT_EQ(0, station.result);
  ASSERT_TRUE(WaitUntil([] { return FakeCalls().find("MonitorStart 0 3101 ") != std::string::npos; }))
      << FakeCalls();
  EXPECT_NE(FakeCalls().find("CSTAfromDerur 0\n"), std::string::npos);

  // The extended-services line of the second switch.
  const DWORD extLine = kLineBase + 2 + 1;
  auto negotiate = Export<decltype(&TSPI_lineNegotiateExtVersion)>("TSPI_lineNegotiateExtVersion");
  auto select = Export<decltype(&TSPI_lineSelectExtVersion)>("TSPI_lineSelectExtVersion");
  auto devSpecific = Export<decltype(&TSPI_lineDevSpecific)>("TSPI_lineDevSpecific");
  DWORD version = 0;
  ASSERT_EQ(0, negotiate(extLine, TAPI_VERSION2_2, 0x10000, 0x50000, &version));
  EXPECT_EQ(version, 0x40000u);
  const auto ext = host_->OpenLine(extLine);
  ASSERT_EQ(0, ext.result);
  ASSERT_EQ(0, select(ext.hdLine, 0x40000));
  EXPECT_NE(FakeCalls().find("lineOpenAndSelectExtVersion 1 40000 mapping\n"), std::string::npos);
  EXPECT_EQ(1, FakeProc<int (*)(LPCSTR)>("FakeExtension_MapDevice")("3201"));
  // It answers the capability and status queries as a line of the provider.
  {
    std::vector<BYTE> buffer(4096);
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer.data());
    caps->dwTotalSize = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(0, Export<decltype(&TSPI_lineGetDevCaps)>("TSPI_lineGetDevCaps")(
                     extLine, TAPI_VERSION2_2, 0, caps));
    ASSERT_GT(caps->dwLineNameSize, 0u);
    const std::u16string name(reinterpret_cast<const char16_t*>(buffer.data() +
                                                                caps->dwLineNameOffset),
                              caps->dwLineNameSize / 2 - 1);
    EXPECT_EQ(name, u"Derur CTI TAPI 3P Extended Services Line");
    std::vector<BYTE> statusBuffer(1024);
    auto* status = reinterpret_cast<LINEDEVSTATUS*>(statusBuffer.data());
    status->dwTotalSize = static_cast<DWORD>(statusBuffer.size());
    ASSERT_EQ(0, Export<decltype(&TSPI_lineGetLineDevStatus)>("TSPI_lineGetLineDevStatus")(
                     ext.hdLine, status));
    EXPECT_NE(status->dwDevStatusFlags & LINEDEVSTATUSFLAGS_INSERVICE, 0u) << "its switch is up";
  }

  // Its message reaches the second switch; one under the provider's invoke IDs is refused.
  auto send = FakeProc<int (*)(DWORD, DWORD)>("FakeExtension_Send");
  EXPECT_EQ(0, send(1, 5));
  EXPECT_EQ(1, send(1, 0x8123));
  ASSERT_TRUE(WaitUntil([&] { return !pbxs_[1].Invokes(211).empty(); }));
  EXPECT_EQ(pbxs_[1].Invokes(211).size(), 1u);
  EXPECT_EQ(pbxs_[1].Invokes(211)[0].invoke_id, (Bytes{0x00, 0x81, 0x23}));
  EXPECT_TRUE(pbxs_[0].Invokes(211).empty());

  // A device-specific request the library completes, and an event it raises.
  BYTE params[4] = {1, 2, 3, 4};
  const std::size_t from = host_->EventCount();
  EXPECT_EQ(77, devSpecific(77, ext.hdLine, 0, nullptr, params, 4));
  EXPECT_NE(FakeCalls().find("lineDevSpecific 1 77 4\n"), std::string::npos);
  auto complete = FakeProc<int (*)(bool, DWORD, DWORD, LONG)>("FakeExtension_Complete");
  EXPECT_EQ(1, complete(false, 1, 77, 0));
  const auto done = Completion(77, from);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->result, 0);
  auto raise = FakeProc<int (*)(int, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR)>("FakeExtension_Raise");
  EXPECT_EQ(1, raise(0, 1, 9, 8, 7));
  EXPECT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.kind == TapiEvent::Kind::kLine && e.htLine == ext.htLine &&
               e.message == LINE_DEVSPECIFIC && e.param1 == 9 && e.param3 == 7;
      },
      10s, from));

  // Dial digits as an application sends them: one key press each, one completion.
  ASSERT_EQ(0, negotiate(kLineBase + 0, TAPI_VERSION2_2, 0x10000, 0x20000, &version));
  EXPECT_EQ(version, 0x18000u);
  ASSERT_EQ(0, select(station.hdLine, 0x18000));
  BYTE digits[105] = {};
  const DWORD type = 1;
  std::memcpy(digits, &type, 4);
  std::memcpy(digits + 4, "12#", 3);
  const std::size_t beforeDial = host_->EventCount();
  ASSERT_EQ(91, devSpecific(91, station.hdLine, 0, nullptr, digits, sizeof digits));
  const auto dialled = Completion(91, beforeDial);
  ASSERT_TRUE(dialled);
  EXPECT_EQ(dialled->result, 0);
  const std::vector<Bytes> presses = pbxs_[0].MessagesOf(260);
  ASSERT_EQ(presses.size(), 3u);
  const BYTE buttons[3] = {0x01, 0x02, 0x0C};
  for (int k = 0; k < 3; ++k) {
    // The button identifier is the last octet of each press (an OCTET STRING of one octet).
    ASSERT_GE(presses[k].size(), 3u);
    EXPECT_EQ(presses[k][presses[k].size() - 3], 0x04) << k;
    EXPECT_EQ(presses[k].back(), buttons[k]) << k;
  }
  // The completion came with the last answer the switch sent, after the two others.
  EXPECT_EQ(Completions(91), 1);
  EXPECT_EQ(0, host_->Shutdown());
}

// System 4: no library is loaded, event 2001, no extended-services devices; the versions of
// the files that are not there are left out.
TEST_F(ExtensionThroughHost, SystemFourRunsWithoutExtensionLibrary) {
  Configure(4, 1);
  platform::EventLogCapture log;
  ASSERT_EQ(0, host_->EnumDevices(3));
  EXPECT_EQ(1u, host_->NumLines());
  EXPECT_EQ(1u, host_->NumPhones());
  ASSERT_EQ(1u, WithId(log, 2001).size());
  EXPECT_EQ(WithId(log, 2001)[0].strings.at(0),
            "Not o.k. (Extended Service will not be available)");
  EXPECT_EQ(1u, WithId(log, 4001).size()) << "the provider's own load address only";
  const std::vector<DWORD> versions = VersionEvents(log);
  EXPECT_EQ(std::count(versions.begin(), versions.end(), 4015u), 0);
  EXPECT_EQ(std::count(versions.begin(), versions.end(), 4016u), 0);
  ASSERT_GE(versions.size(), 3u);
  EXPECT_EQ(std::vector<DWORD>(versions.end() - 3, versions.end()),
            (std::vector<DWORD>{4018, 4039, 4040}));
  // (System 4 runs over the S0 link, which this host has not: the start ends here.)
  EXPECT_EQ(0, host_->Shutdown());
}

// The fake under the library's name everywhere but in the plug-in directory: in the current
// directory, in a directory on the dynamic loader's search path (LD_LIBRARY_PATH, which the
// loader reads only when a process starts, so the case runs again in a process started with it),
// in the state root, and behind a link in the plug-in directory that leads out of it. System 3
// starts without the library: none is loaded and none's version is reported.
TEST_F(ExtensionThroughHost, ALibraryOutsideThePluginDirectoryIsNeitherLoadedNorReported) {
  namespace fs = std::filesystem;
  const char* searched = std::getenv("REVI3DE_TEST_SEARCH_DIR");
  if (searched == nullptr) {
    const fs::path dir = fs::path(zudazad::testing::TempStateRoot()) / "search";
    fs::create_directories(dir);
    fs::copy_file(FAKE_EXTENSION_FILE, dir / "ReveroV.dll");
    const std::string filter =
        "--gtest_filter=ExtensionThroughHost.ALibraryOutsideThePluginDirectoryIsNeitherLoadedNorReported";
    // The new process's environment is made here: between fork and exec only exec is safe.
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" + dir.string(),
                                    "REVI3DE_TEST_SEARCH_DIR=" + dir.string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "extension_host";
    char* argv[] = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execve("/proc/self/exe", argv, envp.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(dir / "ran")) << "the case ran in the new process";
    return;
  }
  const fs::path root = zudazad::testing::TempStateRoot();
  const fs::path cwd = root / "cwd";
  const fs::path outside = root / "outside";
  fs::create_directories(cwd);
  fs::create_directories(outside);
  fs::copy_file(FAKE_EXTENSION_FILE, cwd / "ReveroV.dll");
  fs::copy_file(FAKE_EXTENSION_FILE, outside / "ReveroV.dll");
  fs::copy_file(FAKE_EXTENSION_FILE, root / "ReveroV.dll");
  fs::create_symlink(outside / "ReveroV.dll", fs::path(platform::PluginDirectory()) / "ReveroV.dll");
  const fs::path before = fs::current_path();
  fs::current_path(cwd);

  Configure(3, 1);
  platform::EventLogCapture log;
  ASSERT_EQ(0, host_->EnumDevices(3));
  EXPECT_EQ(1u, host_->NumLines()) << "no extended-services line";
  EXPECT_EQ(1u, host_->NumPhones());
  EXPECT_EQ(1u, WithId(log, 4001).size()) << "the provider's own load address only";
  EXPECT_EQ(1u, WithId(log, 2001).size());
  const std::vector<DWORD> versions = VersionEvents(log);
  EXPECT_EQ(std::count(versions.begin(), versions.end(), 4016u), 0);
  EXPECT_EQ(std::count(versions.begin(), versions.end(), 4015u), 0);
  EXPECT_NE(std::find(versions.begin(), versions.end(), 4011u), versions.end());
  ASSERT_EQ(0, host_->Init(TAPI_VERSION2_2, kLineBase, kPhoneBase));
  EXPECT_EQ(0, host_->OpenLine(kLineBase).result);
  EXPECT_EQ(0, host_->Shutdown());
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mapped.find("ReveroV.dll"), std::string::npos) << "no copy was mapped";

  // The placements are live: a search for the bare name finds the one on the search path.
  void* found = dlopen("ReveroV.dll", RTLD_LAZY);
  EXPECT_NE(found, nullptr) << dlerror();
  if (found != nullptr) dlclose(found);
  fs::current_path(before);
  std::ofstream(fs::path(searched) / "ran") << "ran";
}

}  // namespace
