/*
 * Exercises Windows-style service calls on two levels. The ServiceManager and ServiceControl tests
 * put a FakeServiceManager behind a ScopedServiceManager and then call OpenSCManager, OpenService,
 * StartService and their relatives, checking return values, GetLastError and what the fake
 * recorded. The SystemctlServiceManager tests call that class directly and point it at a shell
 * script, so the command arguments it sends and its reading of the replies can both be compared.
 * In the first group the fake must be declared before the scope object, and handles are closed
 * while both still exist. In the second, each Answer call sets the next reply and clears the
 * recorded arguments.
 */
#include "platform/service_manager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/support/fake_service_manager.h"
#include "testing/support/temp_state_root.h"

namespace {

using zudazad::testing::FakeServiceManager;

// Opens the manager and the service with `access`; the caller closes both.
struct Opened {
  SC_HANDLE manager = nullptr;
  SC_HANDLE service = nullptr;
  DWORD error = 0;
  // Each failure is read from GetLastError straight after the call that failed, before another
  // call can overwrite it. If the manager cannot be opened, service stays null and error describes
  // the manager, not the service.
  Opened(const char* name, DWORD access) {
    manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
      error = GetLastError();
      return;
    }
    service = OpenService(manager, name, access);
    if (service == nullptr) error = GetLastError();
  }
  // Closes whichever handles were obtained, the service before the manager it came from, so tests
  // using this type need no cleanup even when an ASSERT returns early.
  ~Opened() {
    if (service != nullptr) CloseServiceHandle(service);
    if (manager != nullptr) CloseServiceHandle(manager);
  }
};

TEST(ServiceManager, StatusAndStartFollowTheServiceState) {
  // One row gives the service's starting condition and the expected outcome of StartService.
  // start_error is the last error afterwards, with 0 for success, and start_reaches_manager tells
  // whether the fake should have recorded a start. The stopped but disabled row, for instance,
  // must fail with ERROR_SERVICE_DISABLED and leave starts() empty.
  struct Case {
    DWORD state;
    DWORD start_type;
    BOOL started;
    DWORD start_error;
    bool start_reaches_manager;
  } cases[] = {
      {SERVICE_STOPPED, SERVICE_AUTO_START, TRUE, 0, true},
      {SERVICE_STOPPED, SERVICE_DEMAND_START, TRUE, 0, true},
      {SERVICE_STOPPED, SERVICE_DISABLED, FALSE, ERROR_SERVICE_DISABLED, false},
      {SERVICE_RUNNING, SERVICE_AUTO_START, FALSE, ERROR_SERVICE_ALREADY_RUNNING, false},
      {SERVICE_START_PENDING, SERVICE_AUTO_START, FALSE, ERROR_SERVICE_ALREADY_RUNNING, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " start type " << c.start_type);
    FakeServiceManager fake;
    fake.Add("ZeziriDezeroz", {.state = c.state, .start_type = c.start_type});
    // Declaration order matters here: locals are destroyed in reverse, so opened closes its
    // handles first, then the scope ends, and the fake goes last.
    platform::ScopedServiceManager installed(fake);
    Opened opened("ZeziriDezeroz", SERVICE_START | SERVICE_QUERY_STATUS);
    ASSERT_NE(opened.service, nullptr) << opened.error;
    SERVICE_STATUS status{};
    ASSERT_TRUE(QueryServiceStatus(opened.service, &status));
    EXPECT_EQ(status.dwCurrentState, c.state);
    // Clears the last error so that the rows expecting 0 cannot be upset by a value left over from
    // an earlier call.
    SetLastError(0);
    EXPECT_EQ(StartService(opened.service, 0, nullptr), c.started);
    EXPECT_EQ(GetLastError(), c.start_error);
    EXPECT_EQ(fake.starts().size(), c.start_reaches_manager ? 1u : 0u);
    // After a successful start the same handle must report the new state, so status is queried
    // afresh and not cached from the first query.
    if (c.started) {
      ASSERT_TRUE(QueryServiceStatus(opened.service, &status));
      EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    }
  }
}

TEST(ServiceManager, AStartTheManagerRefusesIsReportedAsFailed) {
  FakeServiceManager fake;
  // The fake is told to refuse the start with this code, and StartService must pass the same code
  // on through GetLastError.
  fake.Add("ZaroVuduvov", {.start_error = ERROR_PROCESS_ABORTED});
  platform::ScopedServiceManager installed(fake);
  Opened opened("ZaroVuduvov", SERVICE_ALL_ACCESS);
  ASSERT_NE(opened.service, nullptr);
  EXPECT_FALSE(StartService(opened.service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PROCESS_ABORTED);
}

TEST(ServiceManager, MissingServiceUnreachableManagerAndBadNamesFailWithTheirErrors) {
  FakeServiceManager fake;
  fake.Add("Vizazu3Service", {});
  platform::ScopedServiceManager installed(fake);
  {
    // A well-formed name that was not added gets ERROR_SERVICE_DOES_NOT_EXIST, unlike the
    // malformed names below, which get ERROR_INVALID_NAME.
    Opened opened("NotInstalled", SERVICE_QUERY_STATUS);
    EXPECT_EQ(opened.service, nullptr);
    EXPECT_EQ(opened.error, ERROR_SERVICE_DOES_NOT_EXIST);
  }
  // A name that could mean something else to the service manager never reaches it.
  for (const char* name : {"", "a b", "../x", "x/y", "-x", ".x", "x;reboot", "x\n",
                           "x.service --now", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
    // The fake is shared by the whole loop, so the query count is compared with its value just
    // before this name and not with zero.
    int before = fake.queries();
    Opened opened(name, SERVICE_QUERY_STATUS);
    EXPECT_EQ(opened.service, nullptr) << name;
    EXPECT_EQ(opened.error, static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
    EXPECT_EQ(fake.queries(), before) << name;
  }
  // Comes last because the checks above need OpenSCManager to succeed.
  fake.SetReachable(false);
  EXPECT_EQ(OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

TEST(ServiceManager, HandlesDoOnlyWhatTheyWereOpenedFor) {
  FakeServiceManager fake;
  fake.Add("Vizazu3Service", {});
  platform::ScopedServiceManager installed(fake);
  // The handle carries only the right to query status, so the start and the configuration query
  // below must both be denied.
  Opened opened("Vizazu3Service", SERVICE_QUERY_STATUS);
  ASSERT_NE(opened.service, nullptr);
  EXPECT_FALSE(StartService(opened.service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fake.starts().empty());
  DWORD needed = 0;
  // With no buffer and size 0 this could also fail for lack of space. Expecting
  // ERROR_ACCESS_DENIED fixes the order: the access right is checked before the buffer size.
  EXPECT_FALSE(QueryServiceConfig(opened.service, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A manager handle is not a service handle, and a closed handle is no handle.
  SERVICE_STATUS status{};
  EXPECT_FALSE(QueryServiceStatus(opened.manager, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A separate handle is closed by hand here, because opened closes its own manager handle in its
  // destructor.
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(CloseServiceHandle(manager));
  EXPECT_FALSE(CloseServiceHandle(manager));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenService(manager, "Vizazu3Service", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ServiceManager, ConfigurationTellsTheStartTypeAfterTheBufferIsEnlarged) {
  FakeServiceManager fake;
  fake.Add("Vizazu3Service", {.start_type = SERVICE_DISABLED});
  platform::ScopedServiceManager installed(fake);
  Opened opened("Vizazu3Service", SERVICE_QUERY_CONFIG);
  ASSERT_NE(opened.service, nullptr);
  // Deliberately too small for the answer, so the first call has to fail and report the size it
  // needs.
  std::vector<unsigned char> buffer(36);
  DWORD needed = 0;
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIG*>(buffer.data());
  EXPECT_FALSE(QueryServiceConfig(opened.service, config, 36, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, 36u);
  // The 0xAA fill makes a field the call forgot to write show up as garbage instead of a plausible
  // zero. Since assign may move the storage, config is taken again from data() afterwards.
  buffer.assign(needed, 0xAA);
  config = reinterpret_cast<QUERY_SERVICE_CONFIG*>(buffer.data());
  ASSERT_TRUE(QueryServiceConfig(opened.service, config, needed, &needed));
  EXPECT_EQ(config->dwStartType, SERVICE_DISABLED);
  // No display name was given to the fake, so the service name is expected in its place. The unset
  // binary path must come back as an empty string, not a null pointer.
  EXPECT_STREQ(config->lpDisplayName, "Vizazu3Service");
  EXPECT_STREQ(config->lpBinaryPathName, "");
  // Every text lies inside the caller's buffer.
  for (const char* text : {config->lpBinaryPathName, config->lpLoadOrderGroup,
                           config->lpDependencies, config->lpServiceStartName,
                           config->lpDisplayName}) {
    auto* p = reinterpret_cast<const unsigned char*>(text);
    EXPECT_GE(p, buffer.data());
    EXPECT_LT(p, buffer.data() + buffer.size());
  }
}

// A stand-in for systemctl: records its arguments one per line and answers with a set text
// and exit status.
class FakeSystemctl {
 public:
  // Writes a shell script that appends each argument to the args file, prints the out file and
  // exits with the number in rc. Arguments are quoted as "$@", so one containing spaces stays on a
  // single line.
  FakeSystemctl() {
    dir_ = std::filesystem::path(zudazad::testing::TempStateRoot()) / "fake-systemctl";
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "systemctl").string();
    std::ofstream script(program_);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << (dir_ / "args").string()
           << "'\ncat '" << (dir_ / "out").string() << "'\nexit $(cat '"
           << (dir_ / "rc").string() << "')\n";
    // The script must be flushed and closed before it is run: Linux refuses to execute a file that
    // is still open for writing.
    script.close();
    chmod(program_.c_str(), 0700);
    // Creates out and rc, so the script has a reply to give even if a test runs it before setting
    // one.
    Answer("", 0);
  }
  ~FakeSystemctl() { std::filesystem::remove_all(dir_); }
  // Sets the reply for the following runs and deletes the argument record. The script only
  // appends, so without the deletion the arguments of successive runs would pile up in one list.
  void Answer(const std::string& out, int rc) {
    std::ofstream(dir_ / "out") << out;
    std::ofstream(dir_ / "rc") << rc;
    std::filesystem::remove(dir_ / "args");
  }
  // A missing args file yields an empty list, which is how tests see that the program was not run
  // since the last Answer.
  std::vector<std::string> Args() const {
    std::ifstream in(dir_ / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  const std::string& program() const { return program_; }

 private:
  std::filesystem::path dir_;
  std::string program_;
};

TEST(SystemctlServiceManager, ReadsStateAndStartTypeFromTheUnitProperties) {
  // The first three fields are the properties the script prints, the rest is the expected reading.
  // For example, loaded, activating and enabled-runtime must give SERVICE_START_PENDING with
  // SERVICE_AUTO_START, while static and disabled both map to SERVICE_DEMAND_START. When error is
  // not ERROR_SUCCESS, state and start_type are not compared.
  struct Case {
    const char* load;
    const char* active;
    const char* file_state;
    DWORD error;
    DWORD state;
    DWORD start_type;
  } cases[] = {
      {"loaded", "active", "enabled", ERROR_SUCCESS, SERVICE_RUNNING, SERVICE_AUTO_START},
      {"loaded", "activating", "enabled-runtime", ERROR_SUCCESS, SERVICE_START_PENDING,
       SERVICE_AUTO_START},
      {"loaded", "deactivating", "static", ERROR_SUCCESS, SERVICE_STOP_PENDING,
       SERVICE_DEMAND_START},
      {"loaded", "inactive", "disabled", ERROR_SUCCESS, SERVICE_STOPPED, SERVICE_DEMAND_START},
      {"loaded", "failed", "enabled", ERROR_SUCCESS, SERVICE_STOPPED, SERVICE_AUTO_START},
      {"masked", "inactive", "masked", ERROR_SUCCESS, SERVICE_STOPPED, SERVICE_DISABLED},
      {"not-found", "inactive", "", ERROR_SERVICE_DOES_NOT_EXIST, 0, 0},
  };
  FakeSystemctl systemctl;
  platform::SystemctlServiceManager manager(systemctl.program());
  ASSERT_EQ(manager.Connect(), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.load << " " << c.active << " " << c.file_state);
    std::ostringstream out;
    out << "LoadState=" << c.load << "\nActiveState=" << c.active
        << "\nUnitFileState=" << c.file_state << "\nDescription=Database owner\n";
    systemctl.Answer(out.str(), 0);
    platform::ServiceInfo info;
    ASSERT_EQ(manager.Query("ZeziriDezeroz", &info), c.error);
    // Because the record accumulates, an exact match also proves that Query ran the program just
    // once. The unit name follows "--", where it cannot be taken for an option, and gains the
    // .service suffix.
    EXPECT_EQ(systemctl.Args(),
              (std::vector<std::string>{"show", "--no-pager",
                                        "--property=LoadState,ActiveState,UnitFileState,Description",
                                        "--", "ZeziriDezeroz.service"}));
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(info.current_state, c.state);
      EXPECT_EQ(info.start_type, c.start_type);
      EXPECT_EQ(info.display_name, "Database owner");
    }
  }
}

TEST(SystemctlServiceManager, StartRunsTheFixedCommandAndReportsARefusal) {
  FakeSystemctl systemctl;
  platform::SystemctlServiceManager manager(systemctl.program());
  systemctl.Answer("", 0);
  EXPECT_EQ(manager.Start("Vizazu3Service"), ERROR_SUCCESS);
  EXPECT_EQ(systemctl.Args(),
            (std::vector<std::string>{"start", "--no-block", "--", "Vizazu3Service.service"}));
  // A non-zero exit status is what turns the same start command into ERROR_PROCESS_ABORTED.
  systemctl.Answer("", 1);
  EXPECT_EQ(manager.Start("Vizazu3Service"), ERROR_PROCESS_ABORTED);
  // An answer without the properties, or a failing show, means the manager is not there.
  platform::ServiceInfo info;
  systemctl.Answer("garbage\n", 0);
  EXPECT_EQ(manager.Query("Vizazu3Service", &info), RPC_S_SERVER_UNAVAILABLE);
  // The text holds a valid property this time, so only the exit status can cause the failure.
  systemctl.Answer("LoadState=loaded\n", 1);
  EXPECT_EQ(manager.Query("Vizazu3Service", &info), RPC_S_SERVER_UNAVAILABLE);
  // Names are checked here as well, before anything runs.
  systemctl.Answer("", 0);
  EXPECT_EQ(manager.Start("x; reboot"), static_cast<DWORD>(ERROR_INVALID_NAME));
  // The script was set to answer with success, so the empty list confirms that the name was
  // rejected without running it.
  EXPECT_TRUE(systemctl.Args().empty());
}

TEST(SystemctlServiceManager, AMissingProgramIsAnUnreachableManager) {
  platform::SystemctlServiceManager manager("/nonexistent/systemctl");
  EXPECT_EQ(manager.Connect(), RPC_S_SERVER_UNAVAILABLE);
  platform::ServiceInfo info;
  EXPECT_EQ(manager.Query("ZeziriDezeroz", &info), RPC_S_SERVER_UNAVAILABLE);
  // A program that cannot be run differs from one that runs and exits with 1: the latter makes
  // Start return ERROR_PROCESS_ABORTED, as tested above.
  EXPECT_EQ(manager.Start("ZeziriDezeroz"), RPC_S_SERVER_UNAVAILABLE);
}

TEST(SystemctlServiceManager, StopAndDependentsRunFixedCommands) {
  FakeSystemctl systemctl;
  platform::SystemctlServiceManager manager(systemctl.program());
  systemctl.Answer("", 0);
  EXPECT_EQ(manager.Stop("ZaroVuduvov"), ERROR_SUCCESS);
  EXPECT_EQ(systemctl.Args(),
            (std::vector<std::string>{"stop", "--no-block", "--", "ZaroVuduvov.service"}));
  systemctl.Answer("", 5);
  EXPECT_EQ(manager.Stop("ZaroVuduvov"), ERROR_PROCESS_ABORTED);
  // Only services count, and only names a service may have.
  systemctl.Answer("RequiredBy=ZaroClient.service multi-user.target bad;name.service\n"
                   "BoundBy=ZaroLeaf.service\n",
                   0);
  std::vector<std::string> names;
  ASSERT_EQ(manager.Dependents("ZaroVuduvov", &names), ERROR_SUCCESS);
  EXPECT_EQ(systemctl.Args(),
            (std::vector<std::string>{"show", "--no-pager", "--property=RequiredBy,BoundBy", "--",
                                      "ZaroVuduvov.service"}));
  // From RequiredBy only ZaroClient survives: multi-user.target is not a service and bad;name
  // contains a forbidden character. ZaroLeaf from BoundBy follows, and both names lose their
  // .service suffix.
  EXPECT_EQ(names, (std::vector<std::string>{"ZaroClient", "ZaroLeaf"}));
  // Clears the arguments left by Dependents, so the final emptiness check covers only the two
  // rejected names.
  systemctl.Answer("", 0);
  EXPECT_EQ(manager.Stop("-x"), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(manager.Dependents("a b", &names), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_TRUE(systemctl.Args().empty());
}

TEST(ServiceControl, StopNeedsItsRightAndARunningService) {
  FakeServiceManager fake;
  platform::ScopedServiceManager scoped(fake);
  FakeServiceManager::Service running;
  running.state = SERVICE_RUNNING;
  fake.Add("ZaroVuduvov", running);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  // This handle may only query, so the stop request below must fail although the service is
  // running.
  SC_HANDLE query = OpenServiceA(manager, "ZaroVuduvov", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  EXPECT_FALSE(ControlService(query, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SC_HANDLE stop = OpenServiceA(manager, "ZaroVuduvov", SERVICE_STOP);
  // The handle has the stop right and the service is still running, so ERROR_INVALID_PARAMETER can
  // only come from the control code, which is not SERVICE_CONTROL_STOP.
  EXPECT_FALSE(ControlService(stop, 2, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(ControlService(stop, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // Repeats the request that just succeeded; the service is now stopped, so it must fail with
  // ERROR_SERVICE_NOT_ACTIVE.
  EXPECT_FALSE(ControlService(stop, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  for (SC_HANDLE h : {query, stop, manager}) CloseServiceHandle(h);
}

TEST(ServiceControl, DependentsComeInTheCallersBufferFilteredByState) {
  FakeServiceManager fake;
  platform::ScopedServiceManager scoped(fake);
  FakeServiceManager::Service base;
  base.state = SERVICE_RUNNING;
  // ZaroGone is listed but never added to the fake, so it must be missing from the results even
  // under SERVICE_STATE_ALL.
  base.dependents = {"ZaroClient", "ZaroIdle", "ZaroGone"};
  fake.Add("ZaroVuduvov", base);
  FakeServiceManager::Service client;
  client.state = SERVICE_RUNNING;
  fake.Add("ZaroClient", client);
  fake.Add("ZaroIdle", {});
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceA(manager, "ZaroVuduvov", SERVICE_ENUMERATE_DEPENDENTS);
  ASSERT_NE(service, nullptr);
  struct Case {
    DWORD filter;
    std::vector<std::string> names;
  };
  const Case cases[] = {{SERVICE_ACTIVE, {"ZaroClient"}},
                        {SERVICE_INACTIVE, {"ZaroIdle"}},
                        {SERVICE_STATE_ALL, {"ZaroClient", "ZaroIdle"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // count starts at a non-zero value so that the check for 0 proves the failing call wrote it.
    DWORD needed = 0, count = 7;
    ASSERT_FALSE(EnumDependentServicesA(service, c.filter, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(count, 0u);
    // Eight-byte elements give the records the alignment their pointers need, which a byte vector
    // would not promise. The division is rounded up by the extra element: 20 bytes needed would
    // give 3 elements, or 24 bytes.
    std::vector<std::uint64_t> buffer(needed / 8 + 1);
    auto* records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
    // Passes the exact size reported by the first call, not the slightly larger size of the
    // vector, so the reported size itself is shown to be enough.
    ASSERT_TRUE(EnumDependentServicesA(service, c.filter, records, needed, &needed, &count));
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) {
      names.push_back(records[i].lpServiceName);
      EXPECT_STREQ(records[i].lpDisplayName, records[i].lpServiceName);
      const auto* end = reinterpret_cast<const char*>(buffer.data()) + needed;
      // Adding the length gives the address of the terminating zero, so the whole text must lie
      // inside the reported size and not just its start.
      EXPECT_LT(records[i].lpDisplayName + std::strlen(records[i].lpDisplayName), end);
    }
    EXPECT_EQ(names, c.names);
  }
  // None at all: success with an empty buffer.
  fake.Add("ZaroLeaf", {});
  SC_HANDLE leaf = OpenServiceA(manager, "ZaroLeaf", SERVICE_ENUMERATE_DEPENDENTS);
  // Starting count at 1 shows that the call really sets it to 0.
  DWORD needed = 1, count = 1;
  EXPECT_TRUE(EnumDependentServicesA(leaf, SERVICE_ACTIVE, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  // ZaroVuduvov does have dependents, so this failure comes from the missing
  // SERVICE_ENUMERATE_DEPENDENTS right and not from an empty list.
  SC_HANDLE query = OpenServiceA(manager, "ZaroVuduvov", SERVICE_QUERY_STATUS);
  EXPECT_FALSE(EnumDependentServicesA(query, SERVICE_ACTIVE, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  for (SC_HANDLE h : {leaf, query, service, manager}) CloseServiceHandle(h);
}

}  // namespace
