// The answers of the simulated PBX to the phone queries and button presses of a scripted
// station, read back through the codec: each is the return result (or error) of the invoke,
// with its invoke ID, that decodes into the operation's result type.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/csta_get_auditory_apparatus_information.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_display.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_lamp_information.h"
#include "csta/asn1/csta_get_lamp_mode.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/pbx_simulator.h"
#include "testing/pbxsim/script.h"

namespace pbxsim {
namespace {

using namespace CSTA3V6;

Bytes Hex(const char* text) { return *ParseHex(text); }

std::string Str(const AsnOcts& o) { return std::string(o.data, o.data + o.length); }

Script Station() {
  std::string error;
  auto script = Script::Load(std::string(PBXSIM_SCRIPT_DIR) + "/phone_station.pbx", &error);
  EXPECT_TRUE(script) << error;
  return script ? std::move(*script) : Script();
}

// The invoke of operation with invoke ID 9 for station digits, naming one element when
// selector is given.
Bytes Invoke(int operation, const char* digits, const char* selector = nullptr) {
  std::string hex = "02 01 09 02 02 " + ToHex(Bytes{static_cast<uint8_t>(operation >> 8),
                                                    static_cast<uint8_t>(operation)});
  const std::string number = ToHex(Bytes(digits, digits + std::char_traits<char>::length(digits)));
  const size_t n = std::char_traits<char>::length(digits);
  std::string device = "30 " + ToHex(Bytes{static_cast<uint8_t>(n + 2)}) + " 80 " +
                       ToHex(Bytes{static_cast<uint8_t>(n)}) + " " + number;
  std::string argument = device;
  if (selector) argument += std::string(" 04 01 ") + selector;
  const Bytes arg = *ParseHex(argument);
  hex += " 30 " + ToHex(Bytes{static_cast<uint8_t>(arg.size())}) + " " + argument;
  const Bytes content = *ParseHex(hex);
  Bytes out{0xA1, static_cast<uint8_t>(content.size())};
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Decodes an answer; checks that it encodes back the same and returns the message.
struct Decoded {
  CSTAMsg msg;
  std::string text;
  bool ok = false;
};

void DecodeAnswer(const Bytes& answer, Decoded* d) {
  std::ostringstream err;
  d->ok = CSTAMsg::Decode(d->msg, answer.data(), answer.size(), &err, nullptr);
  ASSERT_TRUE(d->ok) << err.str() << "\n" << ToHex(answer);
  Bytes out(4096);
  out.resize(d->msg.Encode(out.data(), out.size()));
  EXPECT_EQ(ToHex(out), ToHex(answer));
  std::ostringstream os;
  d->msg.PrintText(os, false, 2);
  d->text = os.str();
}

// The typed result of a decoded return result with invoke ID 9.
template <class T>
const T* ResultOf(const Decoded& d) {
  const auto* rose = static_cast<const ROSEapdus*>(d.msg.value);
  if (!rose || rose->choiceId != ROSEapdus::rors_apduCid) return nullptr;
  const auto* rs = static_cast<const RORSapdu*>(rose->value);
  EXPECT_EQ(rs->invokeID.value, 9);
  if (!rs->rORSapduSeq) return nullptr;
  return dynamic_cast<const T*>(rs->rORSapduSeq->result);
}

TEST(PbxSimPhones, AScriptedStationAnswersEveryQuery) {
  const Script script = Station();
  const PhoneBook& book = script.phones;
  ASSERT_FALSE(book.empty());

  Decoded d;
  auto answer = book.Answer(Invoke(262, "100"));
  ASSERT_TRUE(answer);
  DecodeAnswer(*answer, &d);
  const auto* buttons = ResultOf<GetButtonInformationResult>(d);
  ASSERT_NE(buttons, nullptr) << d.text;
  ASSERT_EQ(buttons->buttonList.Count(), 2);
  const ButtonListSeq& line1 = *buttons->buttonList.At(0);
  EXPECT_EQ(Str(line1.button), "\x01");
  ASSERT_NE(line1.buttonLabel, nullptr);
  EXPECT_EQ(Str(*line1.buttonLabel), "Line1");
  ASSERT_NE(line1.buttonFunction, nullptr);
  EXPECT_EQ(Str(*line1.buttonFunction), "1");
  ASSERT_NE(line1.buttonAssociatedNumber, nullptr);
  ASSERT_NE(line1.buttonLabelSettable, nullptr);
  EXPECT_FALSE(line1.buttonLabelSettable->value);
  ASSERT_NE(line1.lampList, nullptr);
  EXPECT_EQ(line1.lampList->Count(), 1);
  EXPECT_NE(d.text.find("(getButtonInformation)"), std::string::npos) << d.text;
  EXPECT_NE(d.text.find("\"101\""), std::string::npos) << d.text;

  Decoded lamps;
  DecodeAnswer(*book.Answer(Invoke(266, "100")), &lamps);
  const auto* modes = ResultOf<GetLampModeResult>(lamps);
  ASSERT_NE(modes, nullptr) << lamps.text;
  ASSERT_EQ(modes->lampModeList.Count(), 2);
  EXPECT_EQ(modes->lampModeList.At(0)->lampMode.value, 3);
  ASSERT_NE(modes->lampModeList.At(0)->lampColor, nullptr);
  EXPECT_EQ(modes->lampModeList.At(1)->lampMode.value, 2);

  Decoded info;
  DecodeAnswer(*book.Answer(Invoke(265, "100", "01")), &info);
  const auto* lampInfo = ResultOf<GetLampInformationResult>(info);
  ASSERT_NE(lampInfo, nullptr) << info.text;
  ASSERT_EQ(lampInfo->lampList.Count(), 1);
  ASSERT_NE(lampInfo->lampList.At(0)->lampLabel, nullptr);
  EXPECT_EQ(Str(*lampInfo->lampList.At(0)->lampLabel), "L1");

  Decoded hook;
  DecodeAnswer(*book.Answer(Invoke(264, "100")), &hook);
  const auto* status = ResultOf<GetHookswitchStatusResult>(hook);
  ASSERT_NE(status, nullptr) << hook.text;
  ASSERT_EQ(status->hookswitchStatusList.Count(), 1);
  EXPECT_TRUE(status->hookswitchStatusList.At(0)->hookswitchOnHook.value);

  Decoded display;
  DecodeAnswer(*book.Answer(Invoke(263, "100")), &display);
  const auto* shown = ResultOf<GetDisplayResult>(display);
  ASSERT_NE(shown, nullptr) << display.text;
  ASSERT_EQ(shown->displayList.Count(), 1);
  EXPECT_EQ(Str(shown->displayList.At(0)->contentsOfDisplay), "100 Ready");
  EXPECT_EQ(shown->displayList.At(0)->logicalColumns.value, 16);

  Decoded apparatus;
  DecodeAnswer(*book.Answer(Invoke(261, "100")), &apparatus);
  const auto* handsets = ResultOf<GetAuditoryApparatusInformationResult>(apparatus);
  ASSERT_NE(handsets, nullptr) << apparatus.text;
  ASSERT_EQ(handsets->auditoryApparatusList.Count(), 1);
  EXPECT_EQ(handsets->auditoryApparatusList.At(0)->auditoryApparatusType.value, 1);
  EXPECT_TRUE(handsets->auditoryApparatusList.At(0)->hookswitch.GetBit(1));  // on hook

  Decoded press;
  DecodeAnswer(*book.Answer(Invoke(260, "100", "02")), &press);
  const auto* pressed = ResultOf<ButtonPressResult>(press);
  ASSERT_NE(pressed, nullptr) << press.text;
  EXPECT_EQ(pressed->choiceId, ButtonPressResult::noDataCid);
}

TEST(PbxSimPhones, AnswersOnlyWhatTheStationHas) {
  const Script script = Station();
  const PhoneBook& book = script.phones;
  // An element the station lacks: an empty list.
  EXPECT_EQ(ToHex(*book.Answer(Invoke(266, "100", "07"))),
            "A2 0D 02 01 09 30 08 02 02 01 0A 30 02 30 00");
  // A button press of a button it lacks: the operation error invalidButtonIdentifier.
  Decoded error;
  DecodeAnswer(*book.Answer(Invoke(260, "100", "07")), &error);
  const auto* rose = static_cast<const ROSEapdus*>(error.msg.value);
  ASSERT_EQ(rose->choiceId, ROSEapdus::roer_apduCid);
  EXPECT_NE(error.text.find("invalidButtonIdentifier"), std::string::npos) << error.text;

  // Another station, another operation, or a message that is no invoke: no answer.
  EXPECT_FALSE(book.Answer(Invoke(264, "200")));
  EXPECT_FALSE(book.Answer(Invoke(10, "100")));
  EXPECT_FALSE(book.Answer(Invoke(267, "100")));
  EXPECT_FALSE(book.Answer(Hex("A2 03 02 01 09")));
  EXPECT_FALSE(book.Answer(Hex("A1 80 02 01 09 02 02 01 08 30 80 30 05 80 03 31 30 30 00 00")));
  Bytes cut = Invoke(264, "100");
  cut.pop_back();
  EXPECT_FALSE(book.Answer(cut));
}

// The settings of a station's phone and of its forwarding are answered with noData; a station
// the book lacks gets no answer.
TEST(PbxSimPhones, SettingsOfAStationAreAnsweredWithNoData) {
  const Script script = Station();
  const PhoneBook& book = script.phones;
  for (int operation : {274, 276, 279, 281, 282, 316, 317}) {
    SCOPED_TRACE(operation);
    const std::optional<Bytes> answer = book.Answer(Invoke(operation, "100", "01"));
    ASSERT_TRUE(answer);
    Decoded d;
    DecodeAnswer(*answer, &d);
    const auto* rose = static_cast<const ROSEapdus*>(d.msg.value);
    ASSERT_EQ(rose->choiceId, ROSEapdus::rors_apduCid);
    const auto* rs = static_cast<const RORSapdu*>(rose->value);
    EXPECT_EQ(rs->invokeID.value, 9);
    ASSERT_NE(rs->rORSapduSeq, nullptr);
    EXPECT_EQ(rs->rORSapduSeq->operation_value.value, operation);
    EXPECT_FALSE(book.Answer(Invoke(operation, "200")));
  }
}

// fail-invoke answers the chosen invoke of an operation with an operation error and leaves the
// others to the rest of the script.
TEST(PbxSimPhones, AChosenInvokeOfAnOperationFails) {
  std::string error;
  auto script = Script::Parse("fail-invoke 282 2\nfail-invoke 279\non-invoke 282 result -\n"
                              "on-invoke 279 result -",
                              &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->failed_invokes.size(), 2u);
  EXPECT_EQ(script->failed_invokes[0].nth, 2u);
  EXPECT_EQ(script->failed_invokes[1].nth, 0u);
  PbxSimulator sim(std::move(*script));
  ASSERT_TRUE(sim.Start());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(sim.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  BlockReader reader;
  std::vector<Bytes> got;
  auto exchange = [&](const Bytes& invoke) {
    const Bytes block = SingleBlock(invoke);
    ASSERT_EQ(::send(fd, block.data(), block.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(block.size()));
    const size_t want = got.size() + 1;
    uint8_t chunk[4096];
    while (got.size() < want) {
      const ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
      if (r <= 0) break;
      auto blocks = reader.Feed(chunk, static_cast<size_t>(r));
      got.insert(got.end(), blocks.messages.begin(), blocks.messages.end());
    }
  };
  for (int operation : {282, 282, 282, 279, 279}) exchange(Invoke(operation, "100"));
  ::close(fd);
  ASSERT_EQ(got.size(), 5u);
  std::vector<uint8_t> kinds;
  for (const Bytes& m : got) kinds.push_back(m[0]);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{0xA2, 0xA3, 0xA2, 0xA3, 0xA3}));
  Decoded d;
  DecodeAnswer(got[1], &d);
  EXPECT_NE(d.text.find("operation"), std::string::npos) << d.text;
  EXPECT_FALSE(Script::Parse("fail-invoke 282 0", &error));
  EXPECT_FALSE(Script::Parse("fail-invoke x", &error));
}

TEST(PbxSimPhones, RefusesBadPhoneLinesWithTheirNumber) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"phone 1x0 lamp 01", "line 1: bad dialling number of the phone"},
      {"phone 100 ringer 01", "line 1: unknown phone element ringer"},
      {"phone 100 lamp 0", "line 1: bad identifier octets of the lamp"},
      {"phone 100 lamp 01 mode=6", "line 1: bad setting mode=6 of the lamp"},
      {"phone 100 button 01 pressed=maybe", "line 1: bad setting pressed=maybe of the button"},
      {"phone 100 hookswitch 01 color=1", "line 1: bad setting color=1 of the hookswitch"},
      {"phone 100 display 01 rows", "line 1: expected key=value: rows"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Script::Parse(c.line, &error)) << c.line;
    EXPECT_EQ(error, c.error);
  }
}

TEST(PbxSimPhones, TheSimulatorAnswersAQueryOnTheLine) {
  PbxSimulator sim(Station());
  ASSERT_TRUE(sim.Start());
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(sim.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const Bytes aarq = SingleBlock(Hex("60 09 A1 07 06 05 2B 0C 00 81 5A"));
  const Bytes query = SingleBlock(Invoke(264, "100"));
  BlockReader reader;
  std::vector<Bytes> got;
  auto read = [&](size_t n) {
    uint8_t chunk[4096];
    while (got.size() < n) {
      const ssize_t r = ::recv(fd, chunk, sizeof chunk, 0);
      if (r <= 0) break;
      auto blocks = reader.Feed(chunk, static_cast<size_t>(r));
      got.insert(got.end(), blocks.messages.begin(), blocks.messages.end());
    }
  };
  // The association and the system status first, then the query and its answer.
  ASSERT_EQ(::send(fd, aarq.data(), aarq.size(), MSG_NOSIGNAL), static_cast<ssize_t>(aarq.size()));
  read(2);
  ASSERT_EQ(::send(fd, query.data(), query.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(query.size()));
  read(3);
  ::close(fd);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0][0], 0x61);
  EXPECT_EQ(ToHex(got[2]), "A2 15 02 01 09 30 10 02 02 01 08 30 0A 30 08 30 06 04 01 01 01 01 FF");
}

}  // namespace
}  // namespace pbxsim
