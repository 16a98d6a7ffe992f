// Decodes arbitrary octets as one CSTA message through the decode entry point and checks its
// contract: a failure reports the octets read and the error text, a success touches neither.
// A message that decodes gets the checks of value_checks.h (it encodes, decodes from its
// encoding to the same message and the same octets, copies alike), and the encode entry point
// writes that encoding whenever it fits the working block. Its print keeps the text's start
// within the print buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "csta/asn1/fuzz/value_checks.h"
#include "csta/msg/csta_msg.h"

namespace {

// The print of a message, whole or partly decoded: the whole text when it fits the print
// buffer, else the text's start with the cut mark on a line of its own, never longer than the
// buffer.
void CheckPrint(const CSTA3V6::CSTAMsg& msg, bool markup, int indentStep) {
  using CSTA3V6::CSTAMsg;
  namespace check = CSTA3V6::fuzzcheck;
  std::ostringstream cut;
  std::ostringstream whole;
  msg.PrintText(cut, markup, indentStep);
  msg.PrintFullText(whole, markup, indentStep);
  const std::string printed = cut.str();
  const std::string text = whole.str();
  check::Expect(printed.size() <= CSTAMsg::kPrintTextSize, "the print fits its buffer");
  if (text.size() <= CSTAMsg::kPrintTextSize) {
    check::Expect(printed == text, "a text that fits the buffer is printed whole");
    return;
  }
  const std::string mark = CSTAMsg::kPrintCutMark;
  const std::string kept = text.substr(0, CSTAMsg::kPrintTextSize - mark.size() - 1);
  check::Expect(printed == kept + (kept.back() == '\n' ? "" : "\n") + mark,
                "a longer text keeps its start up to the buffer, and the mark");
}

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using CSTA3V6::CSTAMsg;
  namespace check = CSTA3V6::fuzzcheck;
  check::Subject() = "CSTAMsg";
  CSTAMsg msg;
  std::ostringstream err;
  std::size_t consumed = kUnset;
  const bool ok = CSTAMsg::Decode(msg, data, size, nullptr, &err, &consumed);
  CheckPrint(msg, false, 4);
  CheckPrint(msg, true, 2);

  // The same decode below the entry point, for its code, counter and text.
  constexpr check::TypeOps kOps = check::OpsOf<CSTAMsg>();
  CSTAMsg direct;
  const check::Decoded d = check::DecodeValue(kOps, direct, data, size);
  check::Expect(ok == d.ok, "the entry point reports the decode's outcome");
  if (!ok) {
    check::Expect(consumed == d.read, "a failed decode reports the octets read");
    check::Expect(err.str() == d.text, "a failed decode reports the error text");
    check::Expect(err.str().size() <= CSTAMsg::kErrorTextSize, "the error text fits its buffer");
    if (d.code != 0) check::CheckFailure(d);
    return 0;
  }
  check::Expect(consumed == kUnset && err.str().empty(),
                "a successful decode reports neither a count nor a text");
  check::CheckSuccess(d);
  check::CheckRoundTrip(kOps, msg);

  const std::vector<unsigned char> encoded = check::EncodeValue(kOps, msg);
  std::vector<unsigned char> block(CSTAMsg::kEncodeBlockSize);
  const std::size_t n = msg.Encode(block.data(), block.size());
  if (encoded.size() <= CSTAMsg::kEncodeBlockSize) {
    check::Expect(n == encoded.size() && std::memcmp(block.data(), encoded.data(), n) == 0,
                  "the encode entry point writes the message's encoding");
  } else {
    check::Expect(n == 0, "the encode entry point refuses what exceeds its block");
  }
  return 0;
}
