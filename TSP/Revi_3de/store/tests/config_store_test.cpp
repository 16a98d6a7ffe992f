// The choice between the two stores and their first load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "TSP/Revi_3de/store/config_store.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/registry.h"

namespace revi3de {
namespace {

// Takes the byte count from the caller, so malformed sizes can be stored as well. The key is
// created when absent and opened otherwise. A failed ASSERT leaves just this helper; the test that
// called it runs on.
void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}
void SetSelector(const char* text) {
  // The length leaves out the terminating zero, so the registry holds the bare letters.
  SetValue("Vuzize460", REG_SZ, text, static_cast<DWORD>(std::strlen(text)));
}
void SetGarbage(DWORD value) { SetValue("Garbage", REG_DWORD, &value, sizeof value); }

// A database store whose load the test decides.
class CountingStore : public CZevoReg {
 public:
  // Leaves m_bLoaded alone, so a flag the tests find set was set by SelectConfigStore after a TRUE
  // result.
  BOOL Load() override {
    ++loads;
    return result;
  }
  std::atomic<int> loads{0};
  BOOL result = TRUE;
};

class ConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey); }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProviderKey); }
};

// No selector value exists here, and that alone picks the database store. Two failed loads and one
// good one make three; the fourth call finds the flag set and adds none.
TEST_F(ConfigStoreTest, TheDatabaseStoreLoadsUntilALoadSucceeds) {
  CountingStore database;
  COLMReg registry;
  database.result = FALSE;
  EXPECT_EQ(SelectConfigStore(database, registry), &database);
  EXPECT_EQ(SelectConfigStore(database, registry), &database);
  EXPECT_EQ(database.loads, 2);  // a failed load is tried again
  EXPECT_FALSE(database.m_bLoaded);
  database.result = TRUE;
  SelectConfigStore(database, registry);
  SelectConfigStore(database, registry);
  EXPECT_EQ(database.loads, 3);
  EXPECT_TRUE(database.m_bLoaded);
  EXPECT_FALSE(registry.m_bLoaded);
}

TEST_F(ConfigStoreTest, EachCallChoosesAfreshAndLoadsAStoreTheFirstTimeItServes) {
  CountingStore database;
  COLMReg registry;
  SetGarbage(33);
  SetSelector("No");
  EXPECT_EQ(SelectConfigStore(database, registry), &registry);
  EXPECT_TRUE(registry.m_bLoaded);
  EXPECT_EQ(registry.m_settings.Garbage, 33u);
  EXPECT_EQ(database.loads, 0);

  // The selector is matched by case: "No" picks the registry store, "no" falls back to the
  // database store.
  SetSelector("no");
  EXPECT_EQ(SelectConfigStore(database, registry), &database);
  EXPECT_EQ(database.loads, 1);

  // Back to the registry-only store, which is not read again.
  SetGarbage(44);
  SetSelector("No");
  EXPECT_EQ(SelectConfigStore(database, registry), &registry);
  EXPECT_EQ(registry.m_settings.Garbage, 33u);
  EXPECT_EQ(database.loads, 1);
}

TEST_F(ConfigStoreTest, TheProcessStoresStayTheSameObjects) {
  // Writing the selector also creates the provider key, without which the registry read would fail
  // and m_bLoaded stay clear.
  SetSelector("No");
  CZevoReg* first = GetConfigStore();
  ASSERT_NE(dynamic_cast<COLMReg*>(first), nullptr);
  EXPECT_TRUE(first->m_bLoaded);
  EXPECT_EQ(GetConfigStore(), first);
}

// A database store whose load waits until the test lets it go on.
class WaitingStore : public CZevoReg {
 public:
  // A promise can be fulfilled once, so a second load would throw here as well as raise the count.
  BOOL Load() override {
    ++loads;
    started.set_value();
    release.get_future().wait();
    return TRUE;
  }
  std::atomic<int> loads{0};
  std::promise<void> started;
  std::promise<void> release;
};

TEST_F(ConfigStoreTest, ALoadInProgressHoldsUpNeitherTheStoreNorASecondLoad) {
  WaitingStore database;
  COLMReg registry;
  // Filled before the thread starts, so the test's own write cannot race with the load.
  database.m_extensions["101"] = 4;
  std::thread first([&] { SelectConfigStore(database, registry); });
  database.started.get_future().wait();
  // The store answers while its load waits.
  EXPECT_EQ(database.FindExtension("101"), 4);
  EXPECT_EQ(database.GetStationFlag(0), 0u);
  // A second caller waits for the load under way instead of loading again.
  std::thread second([&] { SelectConfigStore(database, registry); });
  // Gives the second thread time to reach its wait. Should it come later, it finds the store
  // loaded, and the count is still 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  database.release.set_value();
  // Both threads use the local stores by reference, so they must end before the checks and before
  // the stores go out of scope.
  first.join();
  second.join();
  EXPECT_EQ(database.loads, 1);
  EXPECT_TRUE(database.m_bLoaded);
}

}  // namespace
}  // namespace revi3de
