#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/state_root.h"
#include "platform/tests/file_locks.h"
#include "platform/tests/plugin_files.h"
#include "platform/tests/registry_samples.h"

namespace {

using platform::testing::Sample;
using platform::testing::Samples;

HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr,
            REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, disposition),
            ERROR_SUCCESS)
      << path;
  return key;
}

LSTATUS Open(HKEY root, const char* path, HKEY* key, REGSAM access = KEY_READ) {
  return RegOpenKeyExA(root, path, 0, access, key);
}

void SetDword(HKEY key, const char* name, DWORD value) {
  ASSERT_EQ(
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
      ERROR_SUCCESS);
}

// Starts the second process on the given state root; closes close_in_child in the child, and
// gives it output_to (when one) for its standard output.
pid_t StartPeer(const std::vector<std::string>& args, const std::string& root,
                int close_in_child = -1, int output_to = -1) {
  std::vector<std::string> all = {PLATFORM_REGISTRY_PEER, root};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (close_in_child >= 0) close(close_in_child);
    if (output_to >= 0) dup2(output_to, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the second process and returns its exit code.
int RunPeer(const std::vector<std::string>& args, const std::string& root) {
  return ExitCode(StartPeer(args, root));
}

// A new, empty state root below the test's own, which this process has not touched.
std::string FreshRoot() {
  std::string dir = platform::StateRoot() + "/fresh-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
  return dir;
}

// Points this process at another state root for its lifetime.
class ScopedRoot {
 public:
  explicit ScopedRoot(const std::string& root) : previous_(platform::StateRoot()) {
    setenv("ZUDAZAD_ROOT", root.c_str(), 1);
  }
  ~ScopedRoot() { setenv("ZUDAZAD_ROOT", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Runs the second process and returns its exit code.
int RunPeer(const std::vector<std::string>& args) {
  std::vector<std::string> all = {PLATFORM_REGISTRY_PEER, platform::StateRoot()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Registry, KeysAreCreatedWholeAndOpenedWithoutRegardToCase) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rodo");  // left by an earlier round
  DWORD disposition = 0;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rodo", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\zudazad\\RODO", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  HKEY opened;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "software\\ZUDAZAD", &opened), ERROR_SUCCESS);
  RegCloseKey(opened);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Missing", &opened), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "\\Software", &opened), 161);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4444)),
            static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
}

TEST(Registry, ValuesKeepTheirTypesAndBytes) {
  ASSERT_TRUE(platform::testing::WriteSamples("Software\\Zudazad\\Types"));
  HKEY key;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Types", &key), ERROR_SUCCESS);
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, s.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, s.type);
    EXPECT_EQ(size, s.bytes.size());
    std::vector<BYTE> buffer(size + 4, 0xEE);
    if (size > 0) {
      DWORD small = size - 1;
      EXPECT_EQ(RegQueryValueExA(key, s.name, nullptr, nullptr, buffer.data(), &small),
                static_cast<LSTATUS>(ERROR_MORE_DATA));
      EXPECT_EQ(small, size);
    }
    DWORD room = static_cast<DWORD>(buffer.size());
    ASSERT_EQ(RegQueryValueExA(key, s.name, nullptr, nullptr, buffer.data(), &room), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), room), s.bytes);
    EXPECT_EQ(buffer[room], 0xEE);  // nothing written past the value
  }
  // The default value is also reachable through a null name; names ignore case.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExA(key, "NUMBER", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, nullptr, &size),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST(Registry, RewritingAValueReplacesTypeAndDataAndDeletingItTwiceFails) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rewrite");
  SetDword(key, "SelectedIP", 0x7F000001);
  const char text[] = "10.0.0.1";
  ASSERT_EQ(RegSetValueExA(key, "selectedip", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           sizeof text),
            ERROR_SUCCESS);
  DWORD type = 0;
  char buffer[32];
  DWORD size = sizeof buffer;
  ASSERT_EQ(
      RegQueryValueExA(key, "SelectedIP", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(buffer, "10.0.0.1");
  EXPECT_EQ(RegDeleteValueA(key, "SELECTEDIP"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "SelectedIP"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
}

TEST(Registry, KeysWithSubkeysStayAndDeletedKeysAreGoneForOpenHandles) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Tree");
  HKEY child = Create(parent, "Leaf");
  SetDword(child, "x", 1);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Tree"),
            static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RegDeleteKeyA(parent, "leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "Leaf"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "x", nullptr, nullptr, nullptr, &size),
            static_cast<LSTATUS>(ERROR_KEY_DELETED));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Tree"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Tree", &gone),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST(Registry, EnumerationOrdersKeysByNameAndValuesByFirstWrite) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Enum");
  for (const char* name : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(key, name));
  SetDword(key, "second", 2);
  SetDword(key, "first", 1);
  SetDword(key, "SECOND", 22);  // rewritten, keeps its place

  std::vector<std::string> keys;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD size = sizeof name;
    LSTATUS rc = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(size, std::strlen(name));
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  std::vector<std::pair<std::string, DWORD>> values;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD name_size = sizeof name;
    DWORD type = 0;
    DWORD data = 0;
    DWORD data_size = sizeof data;
    LSTATUS rc = RegEnumValueA(key, i, name, &name_size, nullptr, &type,
                               reinterpret_cast<BYTE*>(&data), &data_size);
    if (rc == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    values.emplace_back(name, data);
  }
  EXPECT_EQ(values, (std::vector<std::pair<std::string, DWORD>>{{"second", 22}, {"first", 1}}));

  char tiny[5];
  DWORD tiny_size = sizeof tiny;  // "Alpha" needs six with its zero
  EXPECT_EQ(RegEnumKeyExA(key, 0, tiny, &tiny_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LSTATUS>(ERROR_MORE_DATA));
  RegCloseKey(key);
}

TEST(Registry, AHandleGrantsOnlyTheRightsItWasOpenedWith) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rights"));
  HKEY reader;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rights", &reader, KEY_READ),
            ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
  HKEY sub;
  EXPECT_EQ(RegCreateKeyExA(reader, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
  RegCloseKey(reader);
  HKEY writer;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Rights", &writer, KEY_WRITE),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(writer, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size),
            static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
  RegCloseKey(writer);
}

TEST(Registry, ClassesRootIsTheMachinesClassKey) {
  HKEY clsid = Create(HKEY_CLASSES_ROOT, "CLSID\\{24ECA933-8151-11D3-A392-00104B4DFB35}");
  const char text[] = "Asn1Connection Class";
  ASSERT_EQ(
      RegSetValueExA(clsid, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
      ERROR_SUCCESS);
  RegCloseKey(clsid);
  HKEY machine;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE,
                 "SOFTWARE\\Classes\\CLSID\\{24ECA933-8151-11D3-A392-00104B4DFB35}", &machine),
            ERROR_SUCCESS);
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(machine, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, text);
  RegCloseKey(machine);
}

TEST(Registry, Windows1252NamesComeBackAsTheyWent) {
  const char name[] = "Z\xFCrich \x80";  // u umlaut, euro sign
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Names");
  RegCloseKey(Create(parent, name));
  HKEY upper;
  EXPECT_EQ(Open(parent, "Z\xDCRICH \x80", &upper), ERROR_SUCCESS);  // U umlaut
  RegCloseKey(upper);
  char back[32];
  DWORD size = sizeof back;
  ASSERT_EQ(RegEnumKeyExA(parent, 0, back, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(back, name);
  RegCloseKey(parent);
}

TEST(Registry, ValuesKeepTheirTypesAcrossProcesses) {
  ASSERT_TRUE(platform::testing::WriteSamples("Software\\Zudazad\\Parent"));
  EXPECT_EQ(RunPeer({"check"}), 0);
  ASSERT_EQ(RunPeer({"write"}), 0);
  EXPECT_TRUE(platform::testing::CheckSamples("Software\\Zudazad\\Peer"));
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kCount = 150;
  std::thread peer([&] { EXPECT_EQ(RunPeer({"hammer", std::to_string(kCount)}), 0); });
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Hammer\\Parent");
  for (int i = 0; i < kCount; ++i) SetDword(key, ("v" + std::to_string(i)).c_str(), i);
  RegCloseKey(key);
  peer.join();
  for (const char* side :
       {"Software\\Zudazad\\Hammer\\Parent", "Software\\Zudazad\\Hammer\\Peer"}) {
    HKEY k;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, side, &k), ERROR_SUCCESS) << side;
    int count = 0;
    char name[32];
    DWORD size = sizeof name;
    while (RegEnumValueA(k, count, name, &size, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS) {
      ++count;
      size = sizeof name;
    }
    EXPECT_EQ(count, kCount) << side;
    RegCloseKey(k);
  }
}

TEST(Registry, TheFileIsReadableByItsOwnerOnly) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad"));
  struct stat st {};
  ASSERT_EQ(stat(platform::RegistryFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, EveryWindows1252LetterComparesWithoutRegardToCase) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Folding");
  const struct {
    const char* created;
    const char* opened;
  } pairs[] = {
      {"K\x8A", "k\x9A"},  // S caron
      {"K\x8C", "K\x9C"},  // OE
      {"K\x8E", "K\x9E"},  // Z caron
      {"K\x9F", "K\xFF"},  // Y diaeresis
      {"K\xC4", "K\xE4"},  // A umlaut
  };
  for (const auto& p : pairs) {
    DWORD disposition = 0;
    RegCloseKey(Create(parent, p.created, &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY) << p.created;
    RegCloseKey(Create(parent, p.opened, &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << p.opened;
    HKEY key = Create(parent, p.opened);
    SetDword(key, p.opened, 1);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, p.created, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  DWORD subkeys = 0;
  char name[32];
  DWORD size = sizeof name;
  while (RegEnumKeyExA(parent, subkeys, name, &size, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS) {
    ++subkeys;
    size = sizeof name;
  }
  EXPECT_EQ(subkeys, std::size(pairs));
  RegCloseKey(parent);
}

TEST(Registry, KeyNamesLongerThan255CharactersAreRefused) {
  const std::string longest = "Software\\Zudazad\\" + std::string(255, 'k');
  const std::string too_long = "Software\\Zudazad\\" + std::string(256, 'k');
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, longest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, longest.c_str(), &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, too_long.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, too_long.c_str(), &key),
            static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
}

TEST(Registry, ThreadsOfOneProcessShareTheStore) {
  constexpr int kThreads = 4;
  constexpr int kValues = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string path = "Software\\Zudazad\\Threads\\T" + std::to_string(t);
      HKEY key = Create(HKEY_LOCAL_MACHINE, path.c_str());
      for (int i = 0; i < kValues; ++i) {
        SetDword(key, ("v" + std::to_string(i)).c_str(), static_cast<DWORD>(t * 1000 + i));
        DWORD back = 0;
        DWORD size = sizeof back;
        EXPECT_EQ(RegQueryValueExA(key, ("V" + std::to_string(i)).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&back), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(back, static_cast<DWORD>(t * 1000 + i));
      }
      RegCloseKey(key);
    });
  }
  for (auto& t : threads) t.join();
  HKEY all;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Threads", &all), ERROR_SUCCESS);
  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(all, kThreads - 1, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(all);
}

// A new state root, as on the first run of an installation.
TEST(RegistryFirstUse, ProcessesStartingTogetherAllSucceed) {
  constexpr int kRounds = 20;
  constexpr int kPeers = 12;
  for (int round = 0; round < kRounds; ++round) {
    const std::string root = FreshRoot();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> peers;
    for (int i = 0; i < kPeers; ++i) {
      peers.push_back(StartPeer({"first", std::to_string(go[0])}, root, go[1]));
    }
    close(go[0]);
    close(go[1]);  // all of them start now
    for (pid_t pid : peers) EXPECT_EQ(ExitCode(pid), 0) << "round " << round;
  }
}

TEST(RegistryFirstUse, AProcessThatEndsLeavesWhatItWroteInTheMainFile) {
  const std::string root = FreshRoot();
  ASSERT_EQ(RunPeer({"write"}, root), 0);
  const std::string file = root + "/registry.db";
  EXPECT_FALSE(Exists(file + "-wal")) << "the write-ahead file outlived the only process";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
  EXPECT_EQ(RunPeer({"read"}, root), 0);
}

TEST(RegistryFirstUse, AProcessThatOnlyReadsNeedsNoWriteLock) {
  const std::string root = FreshRoot();
  ASSERT_EQ(RunPeer({"write"}, root), 0);
  // Another process holds the write lock for the whole of the reader's life.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open((root + "/registry.db").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM reg_values WHERE 0;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(RunPeer({"read"}, root), 0);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

// The kernel's rule that the examinations of files SQLite may hold rely on: closing any
// descriptor of a file releases every lock that the process holds on it, except an O_PATH one.
TEST(FileLocks, ClosingAnOPathHandleKeepsTheProcessLocksAndClosingAReadingOneDropsThem) {
  const std::string file = FreshRoot() + "/locked.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(n); BEGIN; INSERT INTO t VALUES(1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  const int held = platform::testing::LocksHeldOn(file);
  EXPECT_EQ(held, 2) << "a write transaction holds its shared and its reserved lock";
  close(open(file.c_str(), O_PATH | O_CLOEXEC));
  EXPECT_EQ(platform::testing::LocksHeldOn(file), held);
  close(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(platform::testing::LocksHeldOn(file), 0);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

int CountOf(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    n = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  return n;
}

// A connection of the process's own to the registry file (in WAL mode, as the registry's) while
// the registry opens beside it and other processes write: the registry's open leaves the
// process's locks on the file as they were, and every commit of every process is in the file.
TEST(RegistryFirstUse, AConnectionBesideTheRegistryKeepsItsLocksAndNoCommitIsLost) {
  const std::string root = FreshRoot();
  const std::string file = root + "/registry.db";
  sqlite3* beside = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &beside), SQLITE_OK);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  sqlite3_busy_timeout(beside, 10000);
  ASSERT_EQ(sqlite3_exec(beside, "PRAGMA journal_mode=WAL; CREATE TABLE mine(n INTEGER);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  const int held = platform::testing::LocksHeldOn(file);
  ASSERT_GT(held, 0) << "a connection in WAL mode holds a lock on the file";
  ScopedRoot scoped(root);
  constexpr int kRounds = 4;
  constexpr int kValues = 40;
  HKEY mine_key = nullptr;
  int mine = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t peer =
        StartPeer({"hammer", std::to_string(kValues), "Round" + std::to_string(round)}, root);
    if (round == 0) {
      mine_key = Create(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\Beside");
      EXPECT_EQ(platform::testing::LocksHeldOn(file), held) << "after the registry's open";
    }
    // Both connections of this process write until the peer has ended; the peer ends each
    // round, and a process that ends checkpoints and removes the write-ahead file when it
    // takes itself for the last one.
    int status = 0;
    while (waitpid(peer, &status, WNOHANG) == 0) {
      const std::string insert = "INSERT INTO mine VALUES(" + std::to_string(mine) + ")";
      const DWORD value = static_cast<DWORD>(mine);
      if (sqlite3_exec(beside, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
          RegSetValueExA(mine_key, ("v" + std::to_string(mine)).c_str(), 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS) {
        ADD_FAILURE() << "round " << round << ": " << sqlite3_errmsg(beside);
        waitpid(peer, &status, 0);
        break;
      }
      ++mine;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
  }
  RegCloseKey(mine_key);
  EXPECT_EQ(platform::testing::LocksHeldOn(file), held);
  sqlite3_close(beside);

  sqlite3* check = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &check), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(check, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  EXPECT_EQ(CountOf(check, "SELECT count(*) FROM mine"), mine);
  const std::string values_of =
      "SELECT count(*) FROM reg_values v JOIN reg_keys k ON v.key = k.id WHERE k.name = ";
  EXPECT_EQ(CountOf(check, values_of + "'Beside'"), mine);
  for (int round = 0; round < kRounds; ++round) {
    EXPECT_EQ(CountOf(check, values_of + "'Round" + std::to_string(round) + "'"), kValues)
        << "round " << round;
  }
  sqlite3_close(check);
}

// Runs the second process on the given state root and returns what it printed.
std::string PeerOutput(const std::vector<std::string>& args, const std::string& root,
                       int* exit_code) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::string();
  const pid_t pid = StartPeer(args, root, -1, out[1]);
  close(out[1]);
  std::string text;
  char buf[1024];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  *exit_code = ExitCode(pid);
  return text;
}

// In a container or chroot without /proc the files of the state root, opened through
// /proc/self/fd, cannot be opened: the errors say so.
TEST(RegistryFirstUse, WithoutProcTheErrorsNameIt) {
  const std::string root = FreshRoot();
  {
    ScopedRoot scoped(root);
    platform::testing::InstallPlugin(PLATFORM_TEST_PLUGIN, "Answer.so");
  }
  int code = -1;
  const std::string out = PeerOutput({"noproc", "Answer.so"}, root, &code);
  if (code == 77) GTEST_SKIP() << "no mount namespace of its own for the test (needs root)";
  ASSERT_EQ(code, 0) << out;
  const std::string needed =
      "the system needs the proc file system mounted at /proc, and it is not (/proc/self/fd/";
  EXPECT_EQ(out.rfind(std::to_string(ERROR_CANTOPEN) + "\ncannot open the registry " + root +
                          "/registry.db: " + needed,
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\ncannot write in " + root + ": " + needed), std::string::npos) << out;
  EXPECT_NE(out.find("\nLoadLibrary Answer.so: " + needed), std::string::npos) << out;
}

TEST(RegistryFirstUse, NamesStoredByAnOlderVersionAreFoldedAgainAndTwinsMerged) {
  // A file of the layout before every Windows-1252 letter was folded: S caron and s caron
  // named two keys, and OE and oe two values.
  const std::string root = FreshRoot();
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open((root + "/registry.db").c_str(), &old), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(old,
                   "CREATE TABLE reg_keys(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
                   " UNIQUE(parent, fold));"
                   "CREATE TABLE reg_values(key INTEGER NOT NULL, name TEXT NOT NULL,"
                   " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                   " UNIQUE(key, fold));"
                   "INSERT INTO reg_keys VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
                   " (2, 1, 'SOFTWARE', 'software'), (3, 2, 'Classes', 'classes'),"
                   " (4, 2, 'Zudazad', 'zudazad'),"
                   " (5, 4, 'K\xC5\xA0', 'k\xC5\xA0'), (6, 4, 'K\xC5\xA1', 'k\xC5\xA1'),"
                   " (7, 5, 'Sub', 'sub'), (8, 6, 'SUB', 'sub'), (9, 6, 'Only', 'only');"
                   "INSERT INTO reg_values VALUES"
                   " (4, 'V\xC5\x92', 'v\xC5\x92', 1, x'6F6C6400'),"
                   " (5, 'Name', 'name', 1, x'666972737400'),"
                   " (6, 'NAME', 'name', 1, x'7365636F6E6400'),"
                   " (6, 'Other', 'other', 4, x'07000000'),"
                   " (8, 'Deep', 'deep', 4, x'08000000');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(old);

  ScopedRoot scoped(root);
  HKEY upper, lower;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\K\x8A", &upper), ERROR_SUCCESS);
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\k\x9A", &lower), ERROR_SUCCESS);
  char text[16];
  DWORD size = sizeof text;
  // The key created first keeps its values; the other's values join it.
  ASSERT_EQ(RegQueryValueExA(lower, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "first");
  DWORD number = 0;
  size = sizeof number;
  EXPECT_EQ(
      RegQueryValueExA(upper, "other", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(number, 7u);
  HKEY sub;
  ASSERT_EQ(Open(upper, "sub", &sub), ERROR_SUCCESS);
  size = sizeof number;
  EXPECT_EQ(
      RegQueryValueExA(sub, "deep", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(number, 8u);
  RegCloseKey(sub);
  HKEY only;
  EXPECT_EQ(Open(lower, "ONLY", &only), ERROR_SUCCESS);
  RegCloseKey(only);
  std::vector<std::string> keys;
  HKEY zudazad;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Zudazad", &zudazad), ERROR_SUCCESS);
  for (DWORD i = 0;; ++i) {
    char name[32];
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(zudazad, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    keys.push_back(name);
  }
  EXPECT_EQ(keys, std::vector<std::string>{"K\x8A"});
  size = sizeof text;
  EXPECT_EQ(
      RegQueryValueExA(zudazad, "V\x9C", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
      ERROR_SUCCESS);
  RegCloseKey(zudazad);
  RegCloseKey(upper);
  RegCloseKey(lower);
}

}  // namespace

namespace {

HKEY CreateKey(const char* path, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  return key;
}

platform::RegTree TreeOf(HKEY key) {
  platform::RegTree t;
  EXPECT_EQ(platform::RegReadTree(key, &t), ERROR_SUCCESS);
  return t;
}

TEST(RegistryTree, ReplacingATreeSwapsValuesAndSubkeysWholeOrNotAtAll) {
  HKEY key = CreateKey("SOFTWARE\\TreeTest");
  HKEY old_sub = CreateKey("SOFTWARE\\TreeTest\\Old\\Deeper");
  ASSERT_EQ(RegSetValueExA(key, "Gone", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
            ERROR_SUCCESS);
  platform::RegTree fresh;
  fresh.values = {{"", REG_SZ, {'d', 0}}, {"B", REG_BINARY, {}}, {"A", REG_MULTI_SZ, {'x', 0, 0}}};
  platform::RegTree inner;
  inner.values = {{"V", REG_DWORD, {2, 0, 0, 0}}};
  fresh.keys = {{"alpha", inner}, {"Beta", {}}};
  ASSERT_EQ(platform::RegReplaceTree(key, fresh), ERROR_SUCCESS);
  EXPECT_TRUE(TreeOf(key) == fresh);
  EXPECT_EQ(RegSetValueExA(old_sub, "x", 0, REG_SZ, nullptr, 0), ERROR_KEY_DELETED);
  HKEY alpha = nullptr;
  ASSERT_EQ(RegOpenKeyExA(key, "ALPHA", 0, KEY_READ, &alpha), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(alpha, "v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);

  // Trees the store cannot hold are refused, and the key keeps what it had.
  platform::RegTree twins = fresh;
  twins.keys.push_back({"BETA", {}});
  platform::RegTree twin_values = fresh;
  twin_values.keys[0].tree.values.push_back({"v", REG_SZ, {}});
  platform::RegTree bad_name = fresh;
  bad_name.keys[1].tree.keys.push_back({"a\\b", {}});
  platform::RegTree empty_name = fresh;
  empty_name.keys.push_back({"", {}});
  for (const platform::RegTree* bad : {&twins, &twin_values, &bad_name, &empty_name}) {
    EXPECT_EQ(platform::RegReplaceTree(key, *bad), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(TreeOf(key) == fresh);
  }

  HKEY read_only = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TreeTest", 0, KEY_READ, &read_only),
            ERROR_SUCCESS);
  EXPECT_EQ(platform::RegReplaceTree(read_only, {}), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(TreeOf(read_only) == fresh);
  for (HKEY h : {key, old_sub, alpha, read_only}) RegCloseKey(h);
}

}  // namespace
