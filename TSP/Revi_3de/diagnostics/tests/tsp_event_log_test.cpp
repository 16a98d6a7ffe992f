#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/accounts.h"
#include "platform/event_log.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

constexpr const char* kKey =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Revi_3de.TSP";

TEST(TspEventLog, RecordsShowTheTextsOfTheTable) {
  struct Case {
    WORD type;
    WORD category;
    DWORD id;
    const char* insertion;
    const char* message;
    const char* categoryText;
  };
  const Case cases[] = {
      {EVENTLOG_ERROR_TYPE, CAT_CSTA, 1006, "3", "Asn1Connector: dwSwitchID not found 3", "CSTA"},
      {EVENTLOG_ERROR_TYPE, CAT_ASN1, 1002, "3", "CSTA3.LIB: ASN1Stream decode FAILED", "ASN.1"},
      {EVENTLOG_ERROR_TYPE, CAT_RESOURCE_UNAVAILABLE, 1041, "152",
       "Resource unavailable: MAX_CALLS exceeded 152. This is most probably caused by a faulty "
       "TAPI application that doesn't do lineDeallocateCall(). The attched binary data contains "
       "the call states (DWORD) for all call handles.",
       "Resource unavailable"},
      {EVENTLOG_WARNING_TYPE, CAT_STATUS, 2015, "80",
       "Asn1Connector Asn1QueueMaxInvokePercentage "
       "overrun: 80",
       "Status"},
      {EVENTLOG_WARNING_TYPE, CAT_REINIT, 2014, "",
       "Reinit of TAPI-Interface of all attached Applications necessary", "REINIT"},
      {EVENTLOG_INFORMATION_TYPE, CAT_VERSION, 4011, "1.0.0.1", "Revi_3de.TSP Version: 1.0.0.1",
       "Version"},
      {EVENTLOG_INFORMATION_TYPE, CAT_LOAD_ADDRESS, 4001, "x", "Load Address for x",
       "Load Address"},
      {EVENTLOG_INFORMATION_TYPE, CAT_DATABASE_ACCESS, 4040, "7", "DaruduDaveru.mdb Version: 7",
       "DataBase Access"},
      {EVENTLOG_INFORMATION_TYPE, CAT_ACD_PROXY, 4048, "ok", "ACD Proxy (StartService): ok",
       "ACD Proxy"},
      {EVENTLOG_INFORMATION_TYPE, CAT_LAST_ENTRY, 4049, "101", "Device In-Service: 101",
       "CAT_LAST_ENTRY"},
      // %-signs of the insertion text are shown as they are.
      {EVENTLOG_ERROR_TYPE, CAT_WSPRINTF, 1026, "%d%%",
       "wsprintf: additional argument list count doesn't match with FormatString: %d%%",
       "wsprintf"},
  };
  platform::EventLogCapture capture;
  for (const Case& c : cases) {
    ReportTspEvent(nullptr, kTspEventSource, c.type, c.category, c.id, c.insertion, 0, nullptr);
  }
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(records[i].source, "Revi_3de.TSP");
    EXPECT_EQ(records[i].type, c.type);
    EXPECT_EQ(records[i].id, c.id);
    EXPECT_EQ(records[i].category, c.category);
    EXPECT_EQ(records[i].text, c.message);
    EXPECT_EQ(records[i].category_text, c.categoryText);
    EXPECT_TRUE(records[i].data.empty());
  }
}

TEST(TspEventLog, RawDataIsCarriedWithItsSize) {
  platform::EventLogCapture capture;
  const DWORD switchIndex = 0x04030201;
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1006, "1",
                 sizeof switchIndex, &switchIndex);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1006, "1", 0,
                 &switchIndex);
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_CSTA, 1006, "1", 4, nullptr);
  const auto records = capture.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].data, (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_TRUE(records[1].data.empty());
  EXPECT_TRUE(records[2].data.empty());
}

TEST(TspEventLog, TheRecordCarriesTheProcessAccount) {
  char user[257] = {};
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  platform::EventLogCapture capture;
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_STATUS, 4004, "x", 0,
                 nullptr);
  ASSERT_EQ(capture.Records().size(), 1u);
  EXPECT_EQ(capture.Records()[0].user, user);
}

std::string StringValue(HKEY key, const char* name, DWORD* type) {
  char buffer[512] = {};
  DWORD size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, std::strlen(buffer) + 1) << "written with its terminating zero";
  return buffer;
}

DWORD DwordValue(HKEY key, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  return value;
}

TEST(TspEventLog, RegisteringTwiceKeepsTheValuesOfTheSecondCall) {
  ASSERT_TRUE(RegisterTspEventSource(kTspEventSource, "/first/Revi_3de.tsp", 1));
  ASSERT_TRUE(RegisterTspEventSource(kTspEventSource, "/opt/Revi_3de.tsp", 7));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(StringValue(key, "EventMessageFile", &type), "/opt/Revi_3de.tsp");
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(StringValue(key, "CategoryMessageFile", &type), "/opt/Revi_3de.tsp");
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(DwordValue(key, "CategoryCount"), 29u);
  EXPECT_EQ(DwordValue(key, "TypesSupported"), 7u);
  RegCloseKey(key);

  EXPECT_TRUE(UnregisterTspEventSource(kTspEventSource));
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // A source that is not registered: nothing to delete, still TRUE.
  EXPECT_TRUE(UnregisterTspEventSource(kTspEventSource));
}

}  // namespace
}  // namespace revi3de
