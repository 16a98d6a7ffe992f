#include "config/config_base.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry.h"

namespace {

// A product key of its own per test.
class CountingConfig : public CConfig {
 public:
  explicit CountingConfig(const char* subKey, BOOL result = TRUE)
      : m_subKey(subKey), m_result(result) {
    RegisterInstance(this);
  }
  ~CountingConfig() override { UnregisterInstance(this); }
  BOOL Load() override {
    ++m_loads;
    return m_result;
  }
  CString GetSubKey() override { return m_subKey; }

  CString m_subKey;
  BOOL m_result;
  int m_loads = 0;
};

void SetValue(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool ReadValue(const char* path, const char* name, DWORD* type, std::string* data) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[256];
  DWORD size = sizeof buffer;
  const bool ok = RegQueryValueExA(key, name, nullptr, type, buffer, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (ok) data->assign(reinterpret_cast<char*>(buffer), size);
  return ok;
}

TEST(ConfigInstanceTest, WithoutADerivedObjectTheInstanceIsThePlainBase) {
  // In a child process of its own: the fallback stays the instance for the rest of a process.
  EXPECT_EXIT(
      {
        CConfig* config = CConfig::GetInstance();
        const bool ok = config == CConfig::GetInstance() && config->m_bLoaded == 1 &&
                        config->GetSubKey() == "General Data" && config->WriteRegistryDword("x", 1);
        HKEY key = nullptr;
        const bool keyThere = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zudazad\\General Data",
                                            0, KEY_READ, &key) == ERROR_SUCCESS;
        std::_Exit(ok && keyThere ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConfigInstanceTest, TheFirstRegisteredObjectStaysAndLoadsOnceWhateverLoadReturns) {
  CountingConfig first("First", FALSE);
  CountingConfig second("Second");
  EXPECT_EQ(CConfig::GetInstance(), &first);
  EXPECT_EQ(CConfig::GetInstance(), &first);
  EXPECT_EQ(first.m_loads, 1);
  EXPECT_EQ(first.m_bLoaded, 1);
  EXPECT_EQ(second.m_loads, 0);
}

TEST(ConfigRegistryTest, MissingValuesLeaveTheCallersDefaults) {
  CountingConfig config("Missing");
  DWORD dword = 77;
  EXPECT_EQ(config.ReadRegistryDword("Nothing", &dword), 77u);
  EXPECT_EQ(dword, 77u);
  BYTE byte = 5;
  EXPECT_EQ(config.ReadRegistryByte("Nothing", &byte), 0);
  EXPECT_EQ(byte, 0);
  DWORD other = 9;
  EXPECT_EQ(config.ReadRegistryDwordFromKey("NoSuchProduct", "Nothing", &other), 9u);
  CString text = "preset";
  EXPECT_EQ(config.ReadRegistryString("Nothing", text), "preset");
  EXPECT_FALSE(config.DeleteRegistryValue("Nothing"));
}

TEST(ConfigRegistryTest, OnlyAPlainStringIsReadAsText) {
  CountingConfig config("Types");
  const char* path = "Software\\Zudazad\\Types";
  SetValue(path, "Expand", REG_EXPAND_SZ, "%ROOT%", 7);
  const DWORD number = 0x12345678;
  SetValue(path, "Number", REG_DWORD, &number, 4);
  SetValue(path, "Plain", REG_SZ, "abc\0def", 8);  // ends at its first zero
  struct Case {
    const char* name;
    const char* expected;
  };
  for (const Case& c :
       {Case{"Expand", "unchanged"}, Case{"Number", "unchanged"}, Case{"Plain", "abc"}}) {
    CString text = "unchanged";
    EXPECT_EQ(config.ReadRegistryString(c.name, text), c.expected) << c.name;
    EXPECT_EQ(text, c.expected) << c.name;
  }
  BYTE low = 0;
  EXPECT_EQ(config.ReadRegistryByte("Number", &low), 0x78);
}

TEST(ConfigRegistryTest, WritersCreateTheProductKeyAndStoreTheWindowsTypes) {
  CountingConfig config("Fresh");
  const char* path = "Software\\Zudazad\\Fresh";
  EXPECT_TRUE(config.WriteRegistryString("Text", "hello"));
  EXPECT_TRUE(config.WriteRegistryByte("Byte", 0xAB));
  EXPECT_TRUE(config.WriteRegistryDword("Dword", 0xDEADBEEF));
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(ReadValue(path, "Text", &type, &data));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(data, std::string("hello", 6));
  ASSERT_TRUE(ReadValue(path, "Byte", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string("\xAB\0\0\0", 4));
  DWORD dword = 0;
  EXPECT_EQ(config.ReadRegistryDword("Dword", &dword), 0xDEADBEEFu);
  CString text;
  EXPECT_EQ(config.ReadRegistryString("Text", text), "hello");
  EXPECT_TRUE(config.DeleteRegistryValue("Text"));
  EXPECT_FALSE(ReadValue(path, "Text", &type, &data));
  DWORD fromKey = 0;
  EXPECT_EQ(config.ReadRegistryDwordFromKey("Fresh", "Dword", &fromKey), 0xDEADBEEFu);
}

}  // namespace
