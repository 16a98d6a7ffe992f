// The simulated PBX answers the device feature and callback requests with their scripted
// results: each answer is a return result of the request's invoke ID and operation value that
// decodes, through the codec, into the result type of that operation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/pbx_simulator.h"

namespace pbxsim {
namespace {

Bytes Hex(const char* text) { return *ParseHex(text); }

// A plain blocking client on loopback.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool Write(const Bytes& b) {
    return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
  }
  // The next whole message, or nothing when none comes.
  std::optional<Bytes> Read() {
    uint8_t chunk[4096];
    while (pending_.empty()) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      auto r = reader_.Feed(chunk, static_cast<size_t>(got));
      pending_.insert(pending_.end(), r.messages.begin(), r.messages.end());
    }
    Bytes m = pending_.front();
    pending_.erase(pending_.begin());
    return m;
  }

 private:
  int fd_;
  bool connected_ = false;
  BlockReader reader_;
  std::vector<Bytes> pending_;
};

// The decoded message as the trace prints it, or the decode error.
std::string Printed(const Bytes& message, bool* ok) {
  CSTA3V6::CSTAMsg msg;
  std::ostringstream err;
  *ok = CSTA3V6::CSTAMsg::Decode(msg, message.data(), message.size(), &err, nullptr);
  if (!*ok) return err.str();
  std::ostringstream os;
  msg.PrintText(os, false, 2);
  return os.str();
}

TEST(PbxSimDeviceFeatures, EveryRequestGetsItsScriptedResult) {
  std::string error;
  auto script = Script::Load(std::string(PBXSIM_SCRIPT_DIR) + "/device_features.pbx", &error);
  ASSERT_TRUE(script) << error;
  PbxSimulator sim(std::move(*script));
  ASSERT_TRUE(sim.Start());
  Client client(sim.Port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Write(SingleBlock(Hex("60 09 A1 07 06 05 2B 0C 00 81 5A"))));
  ASSERT_TRUE(client.Read());  // AARE
  ASSERT_TRUE(client.Read());  // system status

  // Every request names device 100; the arguments of two devices name 100 and 200.
  const char* device = "30 05 80 03 31 30 30";
  std::vector<int32_t> operations;
  for (int32_t op = 267; op <= 282; ++op) operations.push_back(op);
  for (int32_t op = 300; op <= 318; ++op) operations.push_back(op);
  int32_t invoke_id = 0x100;
  for (const int32_t op : operations) {
    SCOPED_TRACE(op);
    ++invoke_id;
    // An invoke with a two-octet invoke ID; its argument is not looked at by the simulator.
    const std::string hex =
        "A1 10 02 02 " +
        ToHex(Bytes{static_cast<uint8_t>(invoke_id >> 8), static_cast<uint8_t>(invoke_id)}) +
        " 02 02 " + ToHex(Bytes{static_cast<uint8_t>(op >> 8), static_cast<uint8_t>(op)}) +
        " 30 07 " + device;
    ASSERT_TRUE(client.Write(SingleBlock(Hex(hex.c_str()))));
    const auto answer = client.Read();
    ASSERT_TRUE(answer);
    bool ok = false;
    const std::string text = Printed(*answer, &ok);
    ASSERT_TRUE(ok) << text << ToHex(*answer);
    EXPECT_NE(text.find("invokeID = " + std::to_string(invoke_id)), std::string::npos) << text;
    EXPECT_NE(text.find("operation-value = " + std::to_string(op) + " ("), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Unknown operation-value"), std::string::npos) << text;
  }
  // An operation the script does not answer stays unanswered: the next answer is for the
  // request after it.
  ASSERT_TRUE(client.Write(SingleBlock(Hex("A1 0C 02 01 01 02 02 01 0A 30 03 01 01 FF"))));  // 266
  ASSERT_TRUE(client.Write(SingleBlock(Hex("A1 0C 02 01 02 02 02 01 3E 30 03 01 01 FF"))));  // 318
  const auto answer = client.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(ToHex(*answer), "A2 0B 02 01 02 30 06 02 02 01 3E 05 00");
}

TEST(PbxSimDeviceFeatures, ReadsTheInvokeHeader) {
  const auto plain = ParseInvoke(Hex("A1 09 02 01 05 02 02 01 19 30 00"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(ToHex(plain->invoke_id), "05");
  EXPECT_EQ(plain->operation, 281);
  const auto linked = ParseInvoke(Hex("A1 09 02 01 05 80 01 02 02 01 15"));
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->operation, 21);
  EXPECT_EQ(ToHex(ReturnResult(*linked, Hex("05 00"))), "A2 0A 02 01 05 30 05 02 01 15 05 00");
  EXPECT_EQ(ToHex(ReturnResult(*plain, {})), "A2 03 02 01 05");
  for (const char* bad : {"A2 06 02 01 05 02 01 15", "A1 06 02 01 05 02 05", "A1", "A1 03 02 00 02",
                          "A1 08 02 01 05 02 05 01 02 03 04 05"}) {
    EXPECT_FALSE(ParseInvoke(Hex(bad))) << bad;
  }
}

TEST(PbxSimDeviceFeatures, ScriptLinesAreChecked) {
  std::string error;
  EXPECT_FALSE(Script::Parse("on-invoke 0 result 05 00", &error));
  EXPECT_FALSE(Script::Parse("on-invoke 281 reply 05 00", &error));
  EXPECT_FALSE(Script::Parse("on-invoke 281 result", &error));
  const auto script = Script::Parse("on-invoke 281 result 05 00\non-invoke 73 result -", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->invoke_results.size(), 2u);
  EXPECT_EQ(script->invoke_results[1].operation, 73);
  EXPECT_TRUE(script->invoke_results[1].result.empty());
}

}  // namespace
}  // namespace pbxsim
