/*
 * Turns an encoded CSTA message into text, either a one-line label or an indented dump. The label
 * is picked out of the codec's printed form and not out of the decoded object: the first printed
 * line selects the kind of APDU from a table, and for ROSE APDUs regular expressions then find the
 * invoke ID and the name of the event or operation. A change in how the codec prints therefore
 * changes the labels, or leaves parts of them out.
 */
#include "testing/support/wire_line.h"

#include <regex>
#include <sstream>

#include "csta/msg/csta_msg.h"

namespace zudazad::testing {
namespace {

struct Apdu {
  const char* printed;  // the first line of the printed message
  const char* shown;
};

constexpr Apdu kApdus[] = {
    {"aCSE.aarq", "AARQ association request"},
    {"aCSE.aare", "AARE association response"},
    {"aCSE.rlrq", "RLRQ release request"},
    {"aCSE.rlre", "RLRE release response"},
    {"aCSE.abrt", "ABRT abort"},
    {"rOSE.roiv-apdu", "invoke"},
    {"rOSE.rors-apdu", "result"},
    {"rOSE.roer-apdu", "error"},
    {"rOSE.rorj-apdu", "reject"},
};

// Returns the first capture group, so each pattern needs one; no match gives an empty string,
// which callers take as absent.
std::string Search(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

}  // namespace

std::string WireLine(const char* direction, const std::uint8_t* data, std::size_t length) {
  CSTA3V6::CSTAMsg msg;
  const bool whole = CSTA3V6::CSTAMsg::Decode(msg, data, length);
  // A message that does not decode whole is named by what decoded of it.
  std::ostringstream printed;
  msg.PrintFullText(printed, false, 2);
  const std::string text = printed.str();
  const std::string first = text.substr(0, text.find('\n'));
  const std::string tail = whole
                               ? " (" + std::to_string(length) + " octets)"
                               : " (" + std::to_string(length) + " octets, not all of them decode)";
  std::string line = std::string(direction) + " ";
  bool rose = false;
  bool known = false;
  for (const Apdu& apdu : kApdus) {
    if (first == apdu.printed) {
      line += apdu.shown;
      rose = first.rfind("rOSE.", 0) == 0;
      known = true;
      break;
    }
  }
  if (!known) {
    // A message that decodes but is not in the table is shown by the codec's own first line.
    if (whole) return line + first + tail;
    return std::string(direction) + " message that does not decode" + tail;
  }
  if (rose) {
    static const std::regex kInvokeId(R"(invokeID[^=\n]*= (-?[0-9]+))");
    static const std::regex kOperation(R"(operation-value = -?[0-9]+ \(([A-Za-z0-9-]+)\))");
    static const std::regex kOperationValue(R"(operation-value = (-?[0-9]+))");
    // The repeated group swallows the inner path and leaves the last name: "eventSpecificInfo.a.b"
    // gives "b".
    static const std::regex kEvent(R"(eventSpecificInfo\.(?:[A-Za-z0-9-]+\.)*([A-Za-z0-9-]+))");
    if (const std::string id = Search(text, kInvokeId); !id.empty()) line += " " + id;
    const std::string event = Search(text, kEvent);
    // The event goes first because an event report is an invoke too and would otherwise be named
    // by its operation. The bare number serves only when no name is printed.
    if (!event.empty()) {
      line += " event " + event;
    } else if (std::string name = Search(text, kOperation); !name.empty()) {
      line += " " + name;
    } else if (std::string value = Search(text, kOperationValue); !value.empty()) {
      line += " operation " + value;
    }
  }
  return line + tail;
}

std::string DecodedText(const std::uint8_t* data, std::size_t length) {
  CSTA3V6::CSTAMsg msg;
  std::ostringstream err;
  std::size_t consumed = 0;
  std::ostringstream out;
  if (CSTA3V6::CSTAMsg::Decode(msg, data, length, &err, &consumed)) {
    msg.PrintText(out, false, 2);
    out << "\n";
    return out.str();
  }
  // Arguments and results of operations whose types the codec does not have yet do not decode;
  // the message is still carried as octets.
  std::string text = err.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "  (not decoded, stopped after " + std::to_string(consumed) + " octets: " + text + ")\n";
}

}  // namespace zudazad::testing
