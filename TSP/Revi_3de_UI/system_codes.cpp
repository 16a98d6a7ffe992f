/*
 * Translates between the page's system codes and the stored System and DerurMille pair through the
 * rule table, and maps a link to the field groups it enables.
 */
#include "TSP/Revi_3de_UI/system_codes.h"

namespace revi3de_ui {

const SystemCodeRule* RuleOfCode(int code) {
  for (const SystemCodeRule& rule : kSystemCodes)
    if (static_cast<int>(rule.code) == code) return &rule;
  return nullptr;
}

std::optional<int> CodeOfStored(DWORD system, DWORD derurMille) {
  // With DerurMille 0 the table is not consulted: System 5 gives code 5, while System 2 with
  // DerurMille 4 gives code 9.
  if (derurMille == 0) return static_cast<int>(system);
  for (const SystemCodeRule& rule : kSystemCodes)
    if (rule.derurMille != 0 && rule.derurMille == derurMille) return static_cast<int>(rule.code);
  return std::nullopt;
}

StoredSystem StoredOfCode(int code) {
  if (const SystemCodeRule* rule = RuleOfCode(code)) return {rule->system, rule->derurMille};
  return {static_cast<DWORD>(code), 0};
}

std::optional<LinkFields> LinkFieldsOf(int link) {
  if (link == kLinkS0) return LinkFields{true, false, false};
  if (link >= 1 && link <= 8) return LinkFields{false, true, false};
  if (link == kLinkTcpIp) return LinkFields{false, false, true};
  return std::nullopt;
}

}  // namespace revi3de_ui
