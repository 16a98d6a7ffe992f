#pragma once
// The database version check: which of the two files' version texts (major.minor.build) is
// newer, read part by part.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dexmig {

enum VersionResult : int16_t {
  kRebuild = 0,      // the new database is newer: rebuild every table
  kCannotUpdate = 1, // no usable version, or one too small: offer the replacement
  kCurrent = 2,      // nothing to do
};

// A part of the existing version that no 16-bit integer holds.
class VersionOverflow : public std::runtime_error {
 public:
  VersionOverflow() : std::runtime_error("Overflow") {}
};

// The numeric value of a version part: blanks ignored, then the longest leading decimal number
// (sign, digits, fraction); 0 when there is none.
double LeadingNumber(std::string_view text);

// The part as a 16-bit integer: the nearest, halves to the even one; VersionOverflow outside.
int16_t PartAsInt16(std::string_view text);

struct OldVersion {
  int16_t major = 0, minor = 0, build = 0;
};

// The existing database's version, or nullopt when it cannot be updated (no row, no ".", a
// major part below 1, no second ".", a minor part below 0 or a build part below 15).
std::optional<OldVersion> ReadOldVersion(const std::optional<std::string>& old_version);

// The result against the new database's version text (nullopt without a row), part by part.
VersionResult CompareWithNew(const OldVersion& old_version,
                             const std::optional<std::string>& new_version);

// Both steps: old_version / new_version are the version row's text of each file.
VersionResult CompareVersions(const std::optional<std::string>& old_version,
                              const std::optional<std::string>& new_version);

}  // namespace dexmig
