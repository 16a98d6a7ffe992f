#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/state_root.h"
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
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value),
            ERROR_SUCCESS);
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
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4444)), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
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
  ASSERT_EQ(RegQueryValueExA(key, "SelectedIP", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                             &size),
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
  ASSERT_EQ(RegSetValueExA(clsid, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           sizeof text),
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
  for (const char* side : {"Software\\Zudazad\\Hammer\\Parent", "Software\\Zudazad\\Hammer\\Peer"}) {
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

}  // namespace
