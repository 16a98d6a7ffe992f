#include "config/rodo_event_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/accounts.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace {

constexpr const char* kKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\ZaroVuduvov";

TEST(RodoEventLogTest, EventsShowTheMessageAndCategoryOfTheTable) {
  struct Case {
    WORD type;
    WORD category;
    DWORD id;
    const char* text;
    const char* message;
    const char* categoryText;
  };
  const Case cases[] = {
      {EVENTLOG_ERROR_TYPE, 6, 0xC0000FA1, "Unknown error loading data",
       "Configuration-Data: Unknown error loading data", "Configuration"},
      {EVENTLOG_ERROR_TYPE, 5, 0xC0000FA5, "7700", "Listing on listenport failed 7700", "Link"},
      {EVENTLOG_INFORMATION_TYPE, 2, 0x400007D1, "node 1", " node 1 All clients disconnected",
       "Activity"},
      {EVENTLOG_SUCCESS, 1, 0x000003E8, "ZaroVuduvov started", "ZaroVuduvov started", "Service"},
      {EVENTLOG_WARNING_TYPE, 4, 0x80000BBD, "x", "MESSAGELOST: x", "NeedAttention"},
      {EVENTLOG_WARNING_TYPE, 3, 0x80000BB9, "y", "MessageQueue100: y", "Performance"},
  };
  platform::EventLogCapture capture;
  for (const Case& c : cases) EXPECT_TRUE(rodo_log::LogEvent(c.type, c.category, c.id, c.text));
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].source, "ZaroVuduvov");
    EXPECT_EQ(records[i].type, cases[i].type);
    EXPECT_EQ(records[i].id, cases[i].id);
    EXPECT_EQ(records[i].text, cases[i].message);
    EXPECT_EQ(records[i].category_text, cases[i].categoryText);
    ASSERT_EQ(records[i].strings.size(), 1u);
  }
}

TEST(RodoEventLogTest, TheEventCarriesTheAccountThatRunsTheProcess) {
  char user[64];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  if (std::string(user).size() > 10) GTEST_SKIP() << "the account name is longer than 10";
  platform::EventLogCapture capture;
  ASSERT_TRUE(rodo_log::LogEvent(EVENTLOG_ERROR_TYPE, 6, 0xC0000FA1, "t"));
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].user, user);
}

TEST(RodoEventLogTest, RegistrationWritesTheFourValuesAndOverwritesThem) {
  for (const char* file : {"/opt/a/ZaroVuduvov.exe", "/opt/b/ZaroVuduvov.exe"}) {
    ASSERT_TRUE(rodo_log::RegisterEventSource("ZaroVuduvov", file, 7));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    struct Value {
      const char* name;
      DWORD type;
      std::string data;
    };
    const DWORD six = 6, seven = 7;
    const Value values[] = {
        {"EventMessageFile", REG_EXPAND_SZ, std::string(file) + '\0'},
        {"CategoryCount", REG_DWORD, std::string(reinterpret_cast<const char*>(&six), 4)},
        {"CategoryMessageFile", REG_EXPAND_SZ, std::string(file) + '\0'},
        {"TypesSupported", REG_DWORD, std::string(reinterpret_cast<const char*>(&seven), 4)},
    };
    for (const Value& v : values) {
      BYTE buffer[256];
      DWORD size = sizeof buffer;
      DWORD type = 0;
      ASSERT_EQ(RegQueryValueExA(key, v.name, nullptr, &type, buffer, &size), ERROR_SUCCESS)
          << v.name;
      EXPECT_EQ(type, v.type) << v.name;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), v.data) << v.name;
    }
    RegCloseKey(key);
  }
  EXPECT_TRUE(rodo_log::UnregisterEventSource("ZaroVuduvov"));
  EXPECT_FALSE(rodo_log::UnregisterEventSource("ZaroVuduvov"));
}

TEST(RodoEventLogTest, DebugTraceWritesOneTextWithTheServicesMark) {
  platform::DebugOutputCapture capture;
  rodo_log::DebugTrace("abc");
  rodo_log::DebugTrace(nullptr);
  EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"Rodo:DEBUG:abc\n", "Rodo:DEBUG:\n"}));
}

}  // namespace
