#include "platform/event_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/accounts.h"
#include "platform/debug_output.h"
#include "platform/state_root.h"
#include "testing/support/accounts_for_tests.h"

namespace {

// A table in the form the programs compile in: categories by number, messages by full id.
const platform::MessageTableEntry kServiceTable[] = {
    {1, "Service\r\n"},
    {6, "Configuration\r\n"},
    {0xC0000FA1, "Configuration-Data: %1\r\n"},
    {0x400007D1, " %1 All clients disconnected\r\n"},
    {0x000003E8, "%1\r\n"},
};

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

// The security identifier of the account that runs the test, as the writers look it up.
std::vector<BYTE> OwnSid(std::string* name) {
  char user[64];
  DWORD user_size = sizeof user;
  EXPECT_TRUE(GetUserNameA(user, &user_size));
  *name = user;
  DWORD sid_size = 0;
  DWORD domain_size = 0;
  SID_NAME_USE use;
  EXPECT_FALSE(LookupAccountNameA(nullptr, user, nullptr, &sid_size, nullptr, &domain_size, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> sid(sid_size);
  std::vector<char> domain(domain_size);
  EXPECT_TRUE(
      LookupAccountNameA(nullptr, user, sid.data(), &sid_size, domain.data(), &domain_size, &use));
  EXPECT_EQ(use, SidTypeUser);
  return sid;
}

TEST(EventLog, RecordsCarrySourceIdCategoryTypeUserAndText) {
  platform::RegisterMessageTable("ZaroVuduvov", kServiceTable);
  std::string user;
  std::vector<BYTE> sid = OwnSid(&user);
  const std::size_t before = Lines(platform::EventLogFile("ZaroVuduvov")).size();
  platform::EventLogCapture capture;
  HANDLE log = RegisterEventSourceA(nullptr, "ZaroVuduvov");
  ASSERT_NE(log, nullptr);
  LPCSTR strings[] = {"Unknown error loading data"};
  ASSERT_TRUE(
      ReportEventA(log, EVENTLOG_ERROR_TYPE, 6, 0xC0000FA1, sid.data(), 1, 0, strings, nullptr));
  LPCSTR node[] = {"Node 2"};
  ASSERT_TRUE(
      ReportEventA(log, EVENTLOG_INFORMATION_TYPE, 1, 0x400007D1, nullptr, 1, 0, node, nullptr));
  EXPECT_TRUE(DeregisterEventSource(log));
  EXPECT_FALSE(DeregisterEventSource(log));

  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].source, "ZaroVuduvov");
  EXPECT_EQ(records[0].type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(records[0].category, 6);
  EXPECT_EQ(records[0].category_text, "Configuration");
  EXPECT_EQ(records[0].id, 0xC0000FA1u);
  EXPECT_EQ(records[0].user, user);
  EXPECT_EQ(records[0].text, "Configuration-Data: Unknown error loading data");
  EXPECT_EQ(records[1].text, " Node 2 All clients disconnected");
  EXPECT_EQ(records[1].user, "N/A");

  auto lines = Lines(platform::EventLogFile("ZaroVuduvov"));
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_EQ(lines.size(), 2u);
  const auto f = Fields(lines[0]);
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[1], "Error");
  EXPECT_EQ(f[2], "ZaroVuduvov");
  EXPECT_EQ(f[3], "4001");
  EXPECT_EQ(f[4], "0xC0000FA1");
  EXPECT_EQ(f[5], "6");
  EXPECT_EQ(f[6], "Configuration");
  EXPECT_EQ(f[7], user);
  EXPECT_EQ(f[8], "Configuration-Data: Unknown error loading data");
  EXPECT_EQ(Fields(lines[1])[1], "Information");
}

TEST(EventLog, EachRecordIsOneLineAndRawDataIsKept) {
  platform::RegisterMessageTable("Asn1", {{1, "ASN.1"}, {0xC00003E9, "text %1"}});
  const std::size_t before = Lines(platform::EventLogFile("Asn1")).size();
  HANDLE log = RegisterEventSourceA("", "Asn1");
  ASSERT_NE(log, nullptr);
  LPCSTR strings[] = {"two\nlines\tand a tab"};
  BYTE data[] = {0x26, 0x80, 0x05};
  ASSERT_TRUE(ReportEventA(log, EVENTLOG_WARNING_TYPE, 1, 0xC00003E9, nullptr, 1, sizeof data,
                           strings, data));
  DeregisterEventSource(log);
  const auto lines = Lines(platform::EventLogFile("Asn1"));
  ASSERT_EQ(lines.size(), before + 1);
  const auto f = Fields(lines.back());
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[8], "text two\\nlines\\tand a tab");
  EXPECT_EQ(f[9], "data=268005");
}

void Report(const char* source, const char* text) {
  HANDLE log = RegisterEventSourceA(nullptr, source);
  ASSERT_NE(log, nullptr);
  LPCSTR strings[] = {text};
  ASSERT_TRUE(
      ReportEventA(log, EVENTLOG_INFORMATION_TYPE, 0, 0x000003E8, nullptr, 1, 0, strings, nullptr));
  DeregisterEventSource(log);
}

// The log file is kept open between records; a record still lands in the file at the path
// after the file was removed or replaced, and under the state root in force when it is written.
TEST(EventLog, RecordsFollowTheFileAtThePathAndTheStateRoot) {
  platform::RegisterMessageTable("Reopen", {{0x000003E8, "%1"}});
  const std::string first = platform::EventLogFile("Reopen");
  std::remove(first.c_str());
  Report("Reopen", "one");
  ASSERT_EQ(Lines(first).size(), 1u);

  std::remove(first.c_str());
  Report("Reopen", "two");
  auto lines = Lines(first);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Fields(lines[0]).back(), "two");

  const std::string moved = first + ".old";  // as a log rotation leaves it
  std::rename(first.c_str(), moved.c_str());
  Report("Reopen", "three");
  EXPECT_EQ(Lines(moved).size(), 1u);
  lines = Lines(first);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Fields(lines[0]).back(), "three");
  std::remove(moved.c_str());

  const char* old_root = std::getenv("ZUDAZAD_ROOT");
  const std::string saved = old_root != nullptr ? old_root : "";
  char other[] = "/tmp/eventlog-root-XXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  setenv("ZUDAZAD_ROOT", other, 1);
  Report("Reopen", "four");
  const std::string second = platform::EventLogFile("Reopen");
  const auto other_lines = Lines(second);
  if (saved.empty()) {
    unsetenv("ZUDAZAD_ROOT");
  } else {
    setenv("ZUDAZAD_ROOT", saved.c_str(), 1);
  }
  std::filesystem::remove_all(other);
  EXPECT_NE(second, first);
  ASSERT_EQ(other_lines.size(), 1u);
  EXPECT_EQ(Fields(other_lines[0]).back(), "four");
  EXPECT_EQ(Lines(first).size(), 1u);

  Report("Reopen", "five");  // back under the first root
  EXPECT_EQ(Lines(first).size(), 2u);
}

// The event log writes only to a file of the user's own in a log folder that may be trusted: a
// link at the file's path (to a file of root's, say) is not followed, a file that another
// account owns or can write is left alone, and a log folder that others can write is refused.
// Nothing is written through any of them; a record still lands in a file of its own once the
// way is clear.
TEST(EventLog, ALinkOrAFileOfAnotherAccountAtTheLogsPathIsNotWrittenThrough) {
  struct Case {
    const char* what;
    bool link;           // a link to another file stands at the path
    mode_t file_mode;    // else a file of this mode (0: none) ...
    uid_t file_owner;    // ... belonging to this account (0) or another one
    mode_t folder_mode;  // of the log folder
  };
  const Case cases[] = {
      {"a link to another file", true, 0, 0, 0700},
      {"a link, in a log folder others can write", true, 0, 0, 0777},
      {"a file others can write", false, 0666, 0, 0700},
      {"a file a group of other members can write", false, 0660, 0, 0700},
      {"a file another account owns", false, 0600, 4242, 0700},
      {"a log folder others can write", false, 0, 0, 0777},
  };
  platform::RegisterMessageTable("Planted", {{0x000003E8, "%1"}});
  const std::string path = platform::EventLogFile("Planted");
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const std::string target = platform::StateRoot() + "/roots-own-file";
  for (const Case& c : cases) {
    if (c.file_owner != 0 && geteuid() != 0) continue;  // giving a file away needs root
    std::ofstream(target, std::ios::trunc) << "root's own\n";
    std::filesystem::remove(path);
    if (c.link) {
      std::filesystem::create_symlink(target, path);
    } else if (c.file_mode != 0) {
      std::ofstream(path, std::ios::trunc) << "another's\n";
      ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0) << c.what;
      if ((c.file_mode & 022) == 020 && !zudazad::testing::GiveToOtherGroup(path)) {
        continue;  // giving a file to another group needs root
      }
      if (c.file_owner != 0) {
        ASSERT_EQ(chown(path.c_str(), c.file_owner, c.file_owner), 0);
      }
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0) << c.what;
    {
      // The refusal is told once, with the path, whatever the number of records it keeps.
      platform::DebugOutputCapture output;
      Report("Planted", "through");
      Report("Planted", "through");
      const std::string refused = c.folder_mode == 0777 ? folder : path;
      EXPECT_THAT(output.Joined(), ::testing::StartsWith("event log Planted: "))
          << c.what;
      EXPECT_EQ(output.Texts().size(), 1u) << c.what << ": " << output.Joined();
      EXPECT_NE(output.Joined().find(" " + refused + ": "), std::string::npos)
          << c.what << ": " << output.Joined();
    }
    if (c.folder_mode == 0777) {
      EXPECT_THAT(platform::StateRootProblem(),
                  ::testing::StartsWith("refused " + folder +
                                        ": group or others can write in it (mode 0777); "))
          << c.what;
    }
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0) << c.what;
    EXPECT_EQ(Lines(target), std::vector<std::string>{"root's own"}) << c.what;
    if (c.link) {
      EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.what;
    } else if (c.file_mode != 0) {
      EXPECT_EQ(Lines(path), std::vector<std::string>{"another's"}) << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.what << ": made in a refused folder";
    }
    std::filesystem::remove(path);
    Report("Planted", "own");
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(Fields(lines[0]).back(), "own") << c.what;
  }
  std::filesystem::remove(target);
}

// Records of several threads each land whole, on a line of their own.
TEST(EventLog, RecordsOfSeveralThreadsStayWhole) {
  platform::RegisterMessageTable("Threads", {{0x000003E8, "%1"}});
  const std::string path = platform::EventLogFile("Threads");
  std::remove(path.c_str());
  constexpr int kThreads = 4;
  constexpr int kRecords = 200;
  const std::string text(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&text] {
      for (int i = 0; i < kRecords; ++i) Report("Threads", text.c_str());
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = Lines(path);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecords));
  for (const auto& line : lines) {
    const auto f = Fields(line);
    ASSERT_EQ(f.size(), 9u) << line;
    ASSERT_EQ(f[8], text);
  }
}

TEST(EventLog, UnknownMessagesKeepTheirStringsAndRemoteServersAreRefused) {
  const std::size_t before = Lines(platform::EventLogFile("../NoTable")).size();
  platform::EventLogCapture capture;
  HANDLE log = RegisterEventSourceA(nullptr, "../NoTable");
  ASSERT_NE(log, nullptr);
  LPCSTR strings[] = {"a", "b"};
  ASSERT_TRUE(ReportEventA(log, EVENTLOG_SUCCESS, 0, 77, nullptr, 2, 0, strings, nullptr));
  DeregisterEventSource(log);
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].text,
            "The description for event 77 from source ../NoTable cannot be found. a b");
  // The source name never leaves the log directory.
  EXPECT_EQ(platform::EventLogFile("../NoTable").find("/../"), std::string::npos);
  EXPECT_EQ(Lines(platform::EventLogFile("../NoTable")).size(), before + 1);

  EXPECT_EQ(RegisterEventSourceA("\\\\elsewhere", "Asn1"), nullptr);
  EXPECT_EQ(
      ReportEventA(reinterpret_cast<HANDLE>(0x8888), 0, 0, 1, nullptr, 0, 0, nullptr, nullptr),
      FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(EventLog, MessageInsertionsFollowTheMessageCompilerRules) {
  const std::vector<std::string> two = {"first", "second"};
  const std::pair<std::string, std::string> cases[] = {
      {"%1", "first"},
      {"CSTA-Link interrupted %1", "CSTA-Link interrupted first"},
      {"%2 before %1", "second before first"},
      {"%1!s! with format", "first with format"},
      {"%3 is missing", "%3 is missing"},
      {"100%% sure", "100% sure"},
      {"a%nb%tc", "a\nb\tc"},
      {"stop%0here", "stop"},
      {"trailing line end\r\n", "trailing line end"},
      {"ends with %", "ends with %"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(platform::FormatEventMessage(text, two), expected) << text;
  }
}

TEST(Accounts, UserNameNeedsRoomForTheNameAndItsZero) {
  DWORD size = 0;
  EXPECT_FALSE(GetUserNameA(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(size, 1u);
  std::vector<char> name(size);
  DWORD exact = size;
  EXPECT_TRUE(GetUserNameA(name.data(), &exact));
  EXPECT_EQ(exact, size);
  DWORD short_by_one = size - 1;
  EXPECT_FALSE(GetUserNameA(name.data(), &short_by_one));
  EXPECT_EQ(short_by_one, size);

  DWORD sid_size = 64;
  DWORD domain_size = 64;
  BYTE sid[64];
  char domain[64];
  SID_NAME_USE use;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "no-such-account-here", sid, &sid_size, domain,
                                  &domain_size, &use));
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
}

}  // namespace
