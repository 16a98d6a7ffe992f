/*
 * Decides from two version texts whether the database is to be rebuilt, replaced or left alone.
 * Split cuts a text at its first two dots, and LeadingNumber turns a part into a number. The old
 * version is checked and rounded to 16-bit integers first; the new one is then compared with it as
 * unrounded doubles, so the two sides follow different rules.
 */
#include "Dexmig/version_check.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dexmig {
namespace {

struct Parts {
  std::string_view major, minor, build;
  // The flags tell "4.0" from "4.0.", which both have an empty build part but are judged
  // differently.
  bool first_dot = false, second_dot = false;
};

Parts Split(std::string_view v) {
  Parts p;
  const std::size_t a = v.find('.');
  if (a == std::string_view::npos) {
    p.major = v;
    return p;
  }
  p.first_dot = true;
  p.major = v.substr(0, a);
  const std::size_t b = v.find('.', a + 1);
  if (b == std::string_view::npos) {
    p.minor = v.substr(a + 1);
    return p;
  }
  p.second_dot = true;
  p.minor = v.substr(a + 1, b - a - 1);
  p.build = v.substr(b + 1);
  return p;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  }
  std::size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') number += s[i++], digits = true;
  // A dot counts only with a digit after it: "7." reads as 7, ".5" as 0.5.
  if (i < s.size() && s[i] == '.') {
    std::string fraction = ".";
    std::size_t j = i + 1;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') fraction += s[j++];
    if (fraction.size() > 1) number += fraction, digits = true;
  }
  if (!digits) return 0;
  // from_chars reads the "C" form whatever the locale; it takes no "+".
  const std::string_view n = number[0] == '+' ? std::string_view(number).substr(1) : number;
  double value = 0;
  std::from_chars(n.data(), n.data() + n.size(), value);
  return value;
}

int16_t PartAsInt16(std::string_view text) {
  const double v = LeadingNumber(text);
  // nearbyint follows the current rounding mode, so it is set for this call and put back before
  // the throw. 14.5 becomes 14 and 15.5 becomes 16.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  std::fesetround(saved);
  // The range is tested after rounding: 32767.4 passes, 32767.5 does not.
  if (r < -32768.0 || r > 32767.0) throw VersionOverflow();
  return static_cast<int16_t>(r);
}

std::optional<OldVersion> ReadOldVersion(const std::optional<std::string>& old_version) {
  if (!old_version) return std::nullopt;
  const Parts o = Split(*old_version);
  if (!o.first_dot) return std::nullopt;
  OldVersion v;
  v.major = PartAsInt16(o.major);
  // Leaving here keeps later parts unread, so they cannot raise an overflow.
  if (v.major < 1) return std::nullopt;
  if (!o.second_dot) return std::nullopt;
  v.minor = PartAsInt16(o.minor);
  if (v.minor < 0) return std::nullopt;
  v.build = PartAsInt16(o.build);
  if (v.build < 15) return std::nullopt;
  return v;
}

VersionResult CompareWithNew(const OldVersion& o, const std::optional<std::string>& new_version) {
  if (!new_version) return kCannotUpdate;
  const Parts n = Split(*new_version);
  if (!n.first_dot) return kCannotUpdate;
  const double major = LeadingNumber(n.major);
  // This comes before the test for the second dot: against 4.0.15, "3.9" is current, while "5.0"
  // cannot be used.
  if (major < o.major) return kCurrent;
  if (!n.second_dot) return kCannotUpdate;
  const double minor = LeadingNumber(n.minor);
  // A smaller minor part decides even if the major part is greater, so 5.0.30 does not update
  // 4.1.20.
  if (minor < o.minor) return kCurrent;
  const double build = LeadingNumber(n.build);
  if (build < o.build) return kCurrent;
  if (major == o.major && minor == o.minor && build == o.build) return kCurrent;
  return kRebuild;
}

VersionResult CompareVersions(const std::optional<std::string>& old_version,
                              const std::optional<std::string>& new_version) {
  const std::optional<OldVersion> o = ReadOldVersion(old_version);
  return o ? CompareWithNew(*o, new_version) : kCannotUpdate;
}

}  // namespace dexmig
