/*
 * Turns script text into a Script in one pass, a directive at a time. Run cuts the text into
 * lines, and Directive goes by the first word of each: it either records a setting, such as a name
 * or a rule, or appends one step. The names and the invoke ID counter live in the parser while it
 * runs, so the order of lines matters: a name has to be defined above its use, and events take
 * their IDs in the order they are written. The first bad line ends the parse, and no partial
 * script comes back.
 */
#include "testing/pbxsim/script.h"

#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/monitor_services.h"

#include <fstream>
#include <map>
#include <sstream>

namespace pbxsim {
namespace {

// Narrows the view and copies nothing. A carriage return is dropped at the end only, so a line
// ending in CRLF parses like any other.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the first word.
std::string_view Word(std::string_view* rest) {
  *rest = Trim(*rest);
  // With no blank left, end is npos: substr then takes all of the text as the word, and the rest
  // becomes empty. The rest is handed back trimmed, so callers can test it with empty().
  size_t end = rest->find_first_of(" \t");
  std::string_view word = rest->substr(0, end);
  *rest = end == std::string_view::npos ? std::string_view() : Trim(rest->substr(end));
  return word;
}

// Good for one script: the names and the counter start fresh, and a successful Run moves the
// result out.
class Parser {
 public:
  std::optional<Script> Run(std::string_view text, std::string* error) {
    int line_no = 0;
    while (!text.empty()) {
      ++line_no;
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // Cuts at the first "#" wherever it stands, so the text of a phone setting cannot hold one
      // either. Blank and comment-only lines are skipped but still counted, which keeps reported
      // line numbers true to the text.
      if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
      line = Trim(line);
      if (line.empty()) continue;
      std::string why;
      if (!Directive(line, line_no, &why)) {
        if (error) *error = "line " + std::to_string(line_no) + ": " + why;
        return std::nullopt;
      }
    }
    // script_ is a member, so returning it without the move would copy the whole script.
    return std::move(script_);
  }

 private:
  // Hex text where "$NAME" tokens stand for defined bytes.
  bool Hex(std::string_view text, Bytes* out, std::string* why) {
    std::string expanded;
    while (!text.empty()) {
      size_t dollar = text.find('$');
      expanded += text.substr(0, dollar);
      if (dollar == std::string_view::npos) break;
      text.remove_prefix(dollar + 1);
      // A name runs up to a blank or a bar, so two names in a row need a blank between them:
      // "$A$B" looks up the single name "A$B".
      size_t end = text.find_first_of(" \t|");
      std::string name(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end);
      auto it = names_.find(name);
      if (it == names_.end()) {
        *why = "unknown name $" + name;
        return false;
      }
      // Defined bytes go back into hex text, so a single ParseHex call judges the whole line, and
      // *out is written only once all of it has parsed.
      expanded += ' ' + ToHex(it->second) + ' ';
    }
    auto bytes = ParseHex(expanded, why);
    if (!bytes) return false;
    *out = std::move(*bytes);
    return true;
  }

  // Takes decimal digits only, so a sign is refused; on failure *out keeps its old value.
  bool Count(std::string_view word, size_t* out, std::string* why) {
    size_t value = 0;
    if (word.empty()) {
      *why = "a number is missing";
      return false;
    }
    for (char c : word) {
      if (c < '0' || c > '9') {
        *why = "not a number: " + std::string(word);
        return false;
      }
      value = value * 10 + static_cast<size_t>(c - '0');
      // Tested after every digit, so value is at most 1000000 before the next multiplication and
      // cannot overflow: "1000001" grows to 100000, then to 1000001, and is refused.
      if (value > 1000000) {
        *why = "number too large";
        return false;
      }
    }
    *out = value;
    return true;
  }

  // The event report of a call control event; the invoke IDs of a script count up.
  bool Event(std::string_view text, Bytes* out, std::string* why) {
    // Text that does not parse uses up no ID. An event that parses takes one even when its own
    // invoke= setting is the ID that gets encoded.
    auto event = ParseCallEvent(text, why);
    if (!event) return false;
    *out = EventReportInvoke(*event, next_invoke_id_++);
    if (next_invoke_id_ > 32767) next_invoke_id_ = 1;
    return true;
  }

  // A setting returns from its own branch; a step verb fills in step and falls through to the push
  // at the end. Any failure returns first, so a half-filled step is never added.
  bool Directive(std::string_view line, int line_no, std::string* why) {
    std::string_view rest = line;
    const std::string_view verb = Word(&rest);
    Step step;
    step.line = line_no;
    if (verb == "define") {
      std::string name(Word(&rest));
      Bytes bytes;
      if (name.empty()) {
        *why = "name missing";
        return false;
      }
      if (!Hex(rest, &bytes, why)) return false;
      // Defining a name again changes it for the lines below only, since earlier lines were
      // expanded when they were read. The value went through Hex too, so it can be built from
      // names defined above.
      names_[name] = std::move(bytes);
      return true;
    }
    if (verb == "on") {
      Rule rule;
      // The pattern is one word here because the action follows it; expect hands over the whole
      // rest of its line instead.
      auto pattern = ParsePattern(Word(&rest), why);
      if (!pattern) return false;
      rule.pattern = *pattern;
      const std::string_view action = Word(&rest);
      if (action == "reply-segmented") {
        if (!Count(Word(&rest), &rule.segment_size, why)) return false;
        // A size of 0 means one single block in Rule, so it must not come in through
        // reply-segmented.
        if (rule.segment_size < 1 || rule.segment_size > 255)
          return (*why = "segment size 1..255", false);
      } else if (action != "reply") {
        *why = "expected reply or reply-segmented";
        return false;
      }
      if (!Hex(rest, &rule.reply, why)) return false;
      script_.rules.push_back(std::move(rule));
      return true;
    }
    if (verb == "on-invoke") {
      InvokeResult answer;
      size_t operation = 0;
      if (!Count(Word(&rest), &operation, why)) return false;
      if (operation < 1 || operation > 32767) return (*why = "operation value 1..32767", false);
      answer.operation = static_cast<int32_t>(operation);
      if (Word(&rest) != "result") return (*why = "expected result after the operation", false);
      // A lone "-" skips Hex and leaves the result empty. Anything else has to yield at least one
      // octet, so an empty result must be asked for.
      if (Trim(rest) != "-" && !Hex(rest, &answer.result, why)) return false;
      if (Trim(rest) != "-" && answer.result.empty())
        return (*why = "result octets missing", false);
      script_.invoke_results.push_back(std::move(answer));
      return true;
    }
    if (verb == "fail-invoke") {
      FailedInvoke failed;
      size_t operation = 0;
      if (!Count(Word(&rest), &operation, why)) return false;
      if (operation < 1 || operation > 32767) return (*why = "operation value 1..32767", false);
      failed.operation = static_cast<int32_t>(operation);
      if (const std::string_view nth = Word(&rest); !nth.empty()) {
        if (!Count(nth, &failed.nth, why)) return false;
        // Without a number nth stays 0, which stands for every invoke; a written 0 is refused so
        // that it does not take on that meaning.
        if (failed.nth < 1) return (*why = "the invoke's number counts from 1", false);
      }
      if (!Trim(rest).empty()) return (*why = "fail-invoke takes an operation and a number", false);
      script_.failed_invokes.push_back(failed);
      return true;
    }
    if (verb == "after") {
      const std::string_view pattern_text = Word(&rest);
      auto pattern = ParsePattern(pattern_text, why);
      if (!pattern) return false;
      if (Word(&rest) != "event") return (*why = "expected event after the pattern", false);
      Bytes message;
      if (!Event(rest, &message, why)) return false;
      // Events of one pattern gather in the entry its first line made, which keeps them in script
      // order.
      for (FollowUp& f : script_.follow_ups) {
        if (f.pattern.bytes == pattern->bytes) {
          f.messages.push_back(std::move(message));
          return true;
        }
      }
      script_.follow_ups.push_back({*pattern, {std::move(message)}});
      return true;
    }
    if (verb == "phone") return script_.phones.Add(rest, why);
    if (verb == "answer-monitoring") {
      if (!rest.empty()) return (*why = "answer-monitoring takes nothing", false);
      script_.answer_monitoring = true;
      return true;
    }
    using K = Step::Kind;
    if (verb == "system-status") {
      size_t status = 0;
      if (!Count(Word(&rest), &status, why)) return false;
      if (status > 8) return (*why = "system status 0..8", false);
      step.kind = K::kSend;
      // Draws on the same counter as Event and wraps it the same way: between two event lines with
      // IDs 1 and 3, this invoke has ID 2.
      step.messages.push_back(SystemStatusInvoke(static_cast<int>(status), next_invoke_id_++));
      if (next_invoke_id_ > 32767) next_invoke_id_ = 1;
    } else if (verb == "event") {
      step.kind = K::kSend;
      Bytes message;
      if (!Event(rest, &message, why)) return false;
      step.messages.push_back(std::move(message));
    } else if (verb == "expect") {
      step.kind = K::kExpect;
      auto pattern = ParsePattern(rest, why);
      if (!pattern) return false;
      step.pattern = *pattern;
    } else if (verb == "send" || verb == "raw") {
      step.kind = verb == "send" ? K::kSend : K::kRaw;
      Bytes bytes;
      if (!Hex(rest, &bytes, why)) return false;
      // A send has to fit into one block; raw bytes go out as written, so the limit does not apply
      // to them.
      if (step.kind == K::kSend && bytes.size() > kMaxSingleBlockData)
        return (*why = "message too long", false);
      step.messages.push_back(std::move(bytes));
    } else if (verb == "send-segmented") {
      step.kind = K::kSendSegmented;
      if (!Count(Word(&rest), &step.segment_size, why)) return false;
      if (step.segment_size < 1 || step.segment_size > 255)
        return (*why = "segment size 1..255", false);
      Bytes bytes;
      if (!Hex(rest, &bytes, why)) return false;
      step.messages.push_back(std::move(bytes));
    } else if (verb == "send-split") {
      step.kind = K::kSendSplit;
      std::string_view sizes = Word(&rest);
      // For "3,5" the first round reads 3 and leaves "5"; the second finds no comma, reads 5 and
      // empties sizes, which ends the loop.
      while (!sizes.empty()) {
        size_t comma = sizes.find(',');
        size_t n = 0;
        if (!Count(sizes.substr(0, comma), &n, why)) return false;
        if (n == 0) return (*why = "piece of 0 bytes", false);
        step.pieces.push_back(n);
        sizes = comma == std::string_view::npos ? std::string_view() : sizes.substr(comma + 1);
      }
      Bytes bytes;
      if (!Hex(rest, &bytes, why)) return false;
      step.messages.push_back(std::move(bytes));
    } else if (verb == "send-coalesced") {
      step.kind = K::kSendCoalesced;
      // "AA | BB" gives two messages, one for each side of the bar; a line without a bar gives
      // one.
      while (true) {
        size_t bar = rest.find('|');
        Bytes bytes;
        if (!Hex(rest.substr(0, bar), &bytes, why)) return false;
        step.messages.push_back(std::move(bytes));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
      }
    } else if (verb == "stop-reading") {
      step.kind = K::kStopReading;
    } else if (verb == "resume-reading") {
      step.kind = K::kResumeReading;
    } else if (verb == "reset") {
      step.kind = K::kReset;
    } else if (verb == "close") {
      step.kind = K::kClose;
    } else {
      *why = "unknown directive " + std::string(verb);
      return false;
    }
    // Steps keep the order of their lines, which is the order they run in.
    script_.steps.push_back(std::move(step));
    return true;
  }

  Script script_;
  std::map<std::string, Bytes> names_;
  // Stays within 1..32767: after 32767 comes 1 again.
  int32_t next_invoke_id_ = 1;
};

}  // namespace

std::optional<Script> Script::Parse(std::string_view text, std::string* error) {
  return Parser().Run(text, error);
}

// Reads the whole file before parsing. A failed open reports the path, while a parse error gives
// the line number without it.
std::optional<Script> Script::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

}  // namespace pbxsim
