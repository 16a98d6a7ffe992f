#pragma once
// The General page's system codes: the entries of its system list, what each stores as System
// and DerurMille, and the rules each brings (Node assignment tab, forced TCP/IP link, default
// port and trunk access codes). The codes are the page's own numbering.
#include <optional>

#include "platform/win_types.h"

namespace revi3de_ui {

enum class SystemCode : int {
  kRidiza = 5,
  kVuzizeMille = 6,
  kVuzizeMulti = 7,
  kVuzizeCento = 8,
  kRezuzezeDozudez = 9,
  kVuzizeVerudodEE = 10,
};

struct SystemCodeRule {
  SystemCode code;
  UINT textId;         // the entry's text in the string table
  DWORD system;        // stored System
  DWORD derurMille;    // stored DerurMille
  bool nodesTab;       // the Node assignment tab is available
  bool tcpOnly;        // TCP/IP is selected and the link list disabled
  bool directAddress;  // the IP address and port stay as the link enables them
  const char* port;    // default PBX port written into the port field; null: none
  const char* trunkLow;
  const char* trunkHigh;
};

// In the order of the system list. Ridiza is listed only where "V4Mode" asks for it.
inline constexpr SystemCodeRule kSystemCodes[] = {
    {SystemCode::kRezuzezeDozudez, 196, 2, 4, false, true, true, "8800", "##700", "##949"},
    {SystemCode::kVuzizeVerudodEE, 200, 2, 5, false, true, true, "7001", "7801", "7840"},
    {SystemCode::kVuzizeCento, 195, 2, 3, false, true, true, "7001", "7801", "7840"},
    {SystemCode::kVuzizeMille, 133, 2, 1, false, false, true, "7001", "7801", "7920"},
    {SystemCode::kRidiza, 166, 5, 0, true, true, false, nullptr, "", ""},
    {SystemCode::kVuzizeMulti, 191, 3, 2, true, true, false, nullptr, "", ""},
};

// The "V4Mode" text that lists Ridiza.
inline constexpr const char* kShowRidiza = "ShowRidiza";

// The rule of code; null for a code without an entry.
const SystemCodeRule* RuleOfCode(int code);

// The code the stored values select: DerurMille 1 to 5 by its own value, DerurMille 0 the code
// equal to System; none for any other DerurMille.
std::optional<int> CodeOfStored(DWORD system, DWORD derurMille);

struct StoredSystem {
  DWORD system;
  DWORD derurMille;
  bool operator==(const StoredSystem&) const = default;
};
// What a selected code stores: its rule's values, or System = code with DerurMille 0.
StoredSystem StoredOfCode(int code);

// The link list's item data.
inline constexpr int kLinkS0 = 0;
inline constexpr int kLinkTcpIp = 9;

// Which field groups a link enables; a value outside the list leaves them unchanged.
struct LinkFields {
  bool s0;    // call number, CAPI DLL, CAPI controller
  bool baud;  // baud rate
  bool tcp;   // IP address and port
  bool operator==(const LinkFields&) const = default;
};
std::optional<LinkFields> LinkFieldsOf(int link);

// The transmission interval a change to link brings.
inline DWORD TransmissionIntervalFor(int link) { return link == kLinkTcpIp ? 50 : 100; }

}  // namespace revi3de_ui
