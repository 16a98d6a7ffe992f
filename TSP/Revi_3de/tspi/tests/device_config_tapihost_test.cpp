// Neutral stations and the configuration block of the UI as the telephony service and its
// applications see them: the provider runs System 3 from a configuration database with one node
// on the simulated PBX; an application assigns the free neutral station and gives it back
// through the device configuration, and the UI's block arrives as its callback hands it over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tests/config_host_fixture.h"
#include "platform/debug_output.h"

namespace {

using namespace config_host;

// The device configuration record of a line in its short (48) or long (54) form.
std::vector<BYTE> Record(const char* number, const char* name, DWORD size) {
  std::vector<BYTE> record(size, 0);
  const DWORD field = size == 54 ? 13 : 7;
  std::memcpy(record.data(), number, std::strlen(number));
  std::memcpy(record.data() + field, name, std::strlen(name));
  return record;
}

class DeviceConfigThroughHost : public ConfigChangeThroughHost {
 protected:
  // An extension of the node that no line presents (an application may assign it).
  void AddExtension(const std::string& number, const std::string& name) {
    Insert("INSERT INTO Extension(sExtensionId, sName, cntBox) VALUES ('" + number + "', '" + name +
           "', " + std::to_string(box_) + ")");
  }
  // The station number and name a line's device configuration gives; the result first.
  struct Config {
    LONG result;
    std::string number;
    std::string name;
  };
  Config GetConfig(DWORD device, const std::u16string& deviceClass) {
    const TapiHost::Filled got = host_->GetDevConfig(device, deviceClass, 200);
    if (got.result != 0) return {got.result, "", ""};
    const auto& v = got.As<VARSTRING>();
    const char* record = reinterpret_cast<const char*>(got.bytes.data()) + v.dwStringOffset;
    const std::size_t field = v.dwStringSize == 54 ? 13 : 7;
    return {0, std::string(record, strnlen(record, field)), record + field};
  }
  std::vector<TapiEvent> Of(TapiEvent::Kind kind, DWORD message, std::size_t from) const {
    return Creates(kind, message, from);
  }
  std::optional<TapiEvent> PhoneState(HTAPIPHONE phone, DWORD state, std::size_t from) {
    return tapihost_test::PhoneState(*host_, phone, state, from);
  }
};

// The free neutral line made at start-up; assigned with a short record, it answers as assigned
// and a new free neutral line appears; given back while open its slot stays until the close, and
// given back while closed its slot is free at once.
TEST_F(DeviceConfigThroughHost, ANeutralStationsLifeAsAnApplicationSeesIt) {
  AddExtension("3201", "Cleo");
  AddExtension("3202", "Dora");
  Start(2);
  auto created = Of(TapiEvent::Kind::kLineCreate, LINE_CREATE, 0);
  ASSERT_EQ(1u, created.size());
  EXPECT_EQ(2u, created[0].param2);  // behind the two stations
  ASSERT_EQ(1u, Of(TapiEvent::Kind::kPhoneCreate, PHONE_CREATE, 0).size());
  const DWORD neutral = host_->AnswerLineCreates().at(0);
  const DWORD neutralPhone = host_->AnswerPhoneCreates().at(0);
  EXPECT_EQ(kLineBase + 2, neutral);

  const Config free = GetConfig(neutral, u"tapi/line/neutral/free");
  EXPECT_EQ(0, free.result);
  EXPECT_EQ("---", free.number);
  EXPECT_EQ("neutral-line", free.name);
  EXPECT_EQ(LINEERR_INVALDEVICECLASS, GetConfig(neutral, u"tapi/line/neutral/assigned").result);
  EXPECT_EQ(LINEERR_INVALDEVICECLASS,
            GetConfig(kLineBase, u"tapi/phone/neutral/free").result);  // a configured station
  const TapiHost::Filled small = host_->GetDevConfig(neutral, u"tapi/line", 24);
  EXPECT_EQ(LINEERR_STRUCTURETOOSMALL, small.result);
  EXPECT_EQ(72u, small.As<VARSTRING>().dwNeededSize);
  EXPECT_EQ(24u, small.As<VARSTRING>().dwUsedSize);
  // An answer for a temporary ID beyond the station table is taken and changes nothing.
  auto createPhone = host_->Export<platform::tapi::ProviderCreatePhoneDeviceProc>(
      "TSPI_providerCreatePhoneDevice");
  ASSERT_NE(nullptr, createPhone);
  EXPECT_EQ(0, createPhone(5000, 99));
  EXPECT_EQ("neutral-line", GetConfig(neutral, u"tapi/line/neutral/free").name);

  // Assigned with the short form: the name is taken from offset 7.
  std::size_t before = host_->EventCount();
  auto cleo = Record("3201", "Cleo", 48);
  ASSERT_EQ(0, host_->SetDevConfig(neutral, cleo.data(), 48, u"tapi/line/neutral/free"));
  const Config assigned = GetConfig(neutral, u"tapi/line/neutral/assigned");
  EXPECT_EQ(0, assigned.result);
  EXPECT_EQ("3201", assigned.number);
  EXPECT_EQ("Cleo", assigned.name);
  EXPECT_EQ(LINEERR_INVALDEVICECLASS, GetConfig(neutral, u"tapi/line/neutral/free").result);
  created = Of(TapiEvent::Kind::kLineCreate, LINE_CREATE, before);
  ASSERT_EQ(1u, created.size());
  EXPECT_EQ(3u, created[0].param2);
  ASSERT_EQ(1u, Of(TapiEvent::Kind::kPhoneCreate, PHONE_CREATE, before).size());
  const DWORD second = host_->AnswerLineCreates().at(0);
  host_->AnswerPhoneCreates();
  EXPECT_EQ("neutral-line", GetConfig(second, u"tapi/line/neutral/free").name);

  // The assigned station is a line of the switch: it opens and comes into service, with its
  // phone.
  auto line = host_->OpenLine(neutral);
  ASSERT_EQ(0, line.result);
  ASSERT_TRUE(LineState(line.htLine, LINEDEVSTATE_INSERVICE).has_value());
  auto phone = host_->OpenPhone(neutralPhone);
  ASSERT_EQ(0, phone.result);

  // Given back while open: both devices are removed, and the slot waits for the close.
  before = host_->EventCount();
  ASSERT_EQ(0, host_->SetDevConfig(neutral, nullptr, 0, u"tapi/line/neutral/assigned"));
  EXPECT_TRUE(PhoneState(phone.htPhone, PHONESTATE_REMOVED, before).has_value());
  EXPECT_TRUE(LineState(line.htLine, LINEDEVSTATE_REMOVED, before).has_value());
  EXPECT_EQ(std::vector<DWORD>{neutral}, host_->RemovedLines());
  EXPECT_EQ(std::vector<DWORD>{neutralPhone}, host_->RemovedPhones());
  EXPECT_EQ("3201", GetConfig(neutral, u"tapi/line").number);
  EXPECT_EQ(LINEERR_INVALDEVICECLASS,
            host_->SetDevConfig(neutral, nullptr, 0, u"tapi/line/neutral/assigned"));
  EXPECT_EQ(1u, host_->RemovedLines().size()) << "removed once";
  EXPECT_EQ(0, host_->ClosePhone(phone.hdPhone));
  EXPECT_EQ("3201", GetConfig(neutral, u"tapi/line").number) << "the line is still open";
  EXPECT_EQ(0, host_->CloseLine(line.hdLine));
  EXPECT_EQ(LINEERR_OPERATIONFAILED, GetConfig(neutral, u"tapi/line").result);

  // The second free station, assigned with the long form and given back closed: freed at once.
  // Its assignment made the next free station in the slot the first one left.
  before = host_->EventCount();
  auto dora = Record("3202", "Dora", 54);
  ASSERT_EQ(0, host_->SetDevConfig(second, dora.data(), 54, u"tapi/phone/neutral/free"));
  EXPECT_EQ("Dora", GetConfig(second, u"tapi/phone/neutral/assigned").name);
  created = Of(TapiEvent::Kind::kLineCreate, LINE_CREATE, before);
  ASSERT_EQ(1u, created.size());
  EXPECT_EQ(2u, created[0].param2);
  ASSERT_EQ(0, host_->SetDevConfig(second, nullptr, 0, u"tapi/line/neutral/assigned"));
  EXPECT_EQ((std::vector<DWORD>{neutral, second}), host_->RemovedLines());
  EXPECT_EQ(LINEERR_OPERATIONFAILED, GetConfig(second, u"tapi/line").result);
  // The stations of the configuration are untouched.
  EXPECT_EQ("Anna", GetConfig(kLineBase, u"tapi/line").name);
  EXPECT_EQ("Bert", GetConfig(kLineBase + 1, u"tapi/line").name);
  EXPECT_EQ(0, host_->Shutdown());
}

// The UI hands its block over as its callback does: a station renamed with type 1, stations
// added and removed with type 3, settings applied with type 4; a block one octet short or with
// 5001 stations changes nothing.
TEST_F(DeviceConfigThroughHost, AHandedOverBlockAsTheUIDoes) {
  AddExtension("3203", "Emil");
  // The trace is on, in the database and so in the UI's block, which the case reads.
  Exec("UPDATE TSP SET bTrace = 1");
  auto block = std::make_unique<revi3de::ZEVO_CFG_t>();
  std::memset(block.get(), 0, sizeof *block);
  block->dwTrace = 1;
  block->dwSystem = 3;
  block->dwEstablishCSTAMode = 3;
  block->dwEstablishCSTATimeOut = 3;
  block->dwMaxInvokeTimeOut = 30;
  const auto stations = [&](const std::vector<std::pair<const char*, const char*>>& list) {
    std::memset(block->szStationID, 0, sizeof block->szStationID);
    std::memset(block->szStationName, 0, sizeof block->szStationName);
    block->dwNumStations = static_cast<DWORD>(list.size());
    for (std::size_t j = 0; j < list.size(); ++j) {
      std::strcpy(block->szStationID[j], list[j].first);
      std::strcpy(block->szStationName[j], list[j].second);
    }
  };
  const TUISPIDLLCALLBACK callback = &TapiHost::UICallback;
  constexpr DWORD kSize = sizeof(revi3de::ZEVO_CFG_t);

  // Before the provider is initialised a block is taken and nothing applied.
  stations({{"3101", "Anna Maria"}, {"3102", "Bert"}});
  ASSERT_EQ(0, callback(3, TUISPIDLL_OBJECT_PROVIDERID, block.get(), kSize));
  Start(2);
  host_->AnswerLineCreates();  // the free neutral station
  host_->AnswerPhoneCreates();
  auto anna = host_->OpenLine(kLineBase);
  ASSERT_EQ(0, anna.result);
  ASSERT_TRUE(LineState(anna.htLine, LINEDEVSTATE_INSERVICE).has_value());
  EXPECT_EQ("Anna", GetConfig(kLineBase, u"tapi/line").name);

  // Type 1 for Bert, whose name is unchanged: no message.
  std::size_t before = host_->EventCount();
  ASSERT_EQ(0, callback(kLineBase + 1, TUISPIDLL_OBJECT_LINEID, block.get(), kSize));
  EXPECT_EQ(before, host_->EventCount());

  // Type 1: Anna's line, renamed.
  ASSERT_EQ(0, callback(kLineBase, TUISPIDLL_OBJECT_LINEID, block.get(), kSize));
  EXPECT_TRUE(LineState(anna.htLine, LINEDEVSTATE_CAPSCHANGE, before).has_value());
  EXPECT_EQ("Anna Maria", GetConfig(kLineBase, u"tapi/line").name);

  // Type 3: Bert removed, Emil added in his slot; the neutral station stays as it is.
  stations({{"3101", "Anna Maria"}, {"3203", "Emil"}});
  before = host_->EventCount();
  ASSERT_EQ(0, callback(3, TUISPIDLL_OBJECT_PROVIDERID, block.get(), kSize));
  EXPECT_EQ(std::vector<DWORD>{kLineBase + 1}, host_->RemovedLines());
  const auto created = Of(TapiEvent::Kind::kLineCreate, LINE_CREATE, before);
  ASSERT_EQ(1u, created.size());
  EXPECT_EQ(1u, created[0].param2);
  const DWORD emil = host_->AnswerLineCreates().at(0);
  host_->AnswerPhoneCreates();
  EXPECT_EQ("Emil", GetConfig(emil, u"tapi/line").name);
  EXPECT_EQ("neutral-line", GetConfig(kLineBase + 2, u"tapi/line/neutral/free").name);
  auto line = host_->OpenLine(emil);
  ASSERT_EQ(0, line.result);
  EXPECT_TRUE(LineState(line.htLine, LINEDEVSTATE_INSERVICE).has_value());
  EXPECT_EQ(0, host_->CloseLine(line.hdLine));

  // Type 4: no station step, the settings apply; the open line hears of the new range.
  std::strcpy(block->szMOHRCALow, "801");
  std::strcpy(block->szMOHRCAHigh, "803");
  stations({{"3101", "Anna"}, {"3203", "Emil"}});
  before = host_->EventCount();
  {
    platform::DebugOutputCapture trace;
    ASSERT_EQ(0, callback(0x1234, TUISPIDLL_OBJECT_DIALOGINSTANCE, block.get(), kSize));
    EXPECT_NE(std::string::npos, trace.Joined().find("new szMOH_RCA_Low = \"801\""));
  }
  EXPECT_TRUE(host_->WaitFor(
      [&](const TapiEvent& e) {
        return e.kind == TapiEvent::Kind::kLine && e.htLine == anna.htLine &&
               e.message == LINE_ADDRESSSTATE && e.param2 == LINEADDRESSSTATE_CAPSCHANGE;
      },
      10s, before));
  EXPECT_EQ("Anna Maria", GetConfig(kLineBase, u"tapi/line").name);

  // Blocks that fail their checks change nothing, whatever their type.
  std::strcpy(block->szMOHRCAHigh, "809");
  stations({{"3101", "Anna"}, {"3102", "Bert"}});
  const auto spoilt = std::make_unique<revi3de::ZEVO_CFG_t>(*block);
  spoilt->dwNumStations = 5001;
  before = host_->EventCount();
  for (DWORD type : {1u, 3u, 4u}) {
    EXPECT_EQ(LINEERR_INVALPARAM, callback(kLineBase, type, block.get(), kSize - 1));
    EXPECT_EQ(LINEERR_INVALPARAM, callback(kLineBase, type, spoilt.get(), kSize));
  }
  EXPECT_EQ(before, host_->EventCount());
  EXPECT_EQ("Anna Maria", GetConfig(kLineBase, u"tapi/line").name);
  EXPECT_EQ("Emil", GetConfig(emil, u"tapi/line").name);
  EXPECT_EQ(1u, host_->RemovedLines().size());
  EXPECT_EQ(0, host_->CloseLine(anna.hdLine));
  EXPECT_EQ(0, host_->Shutdown());
}

}  // namespace
