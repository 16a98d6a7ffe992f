#pragma once
// The texts of the sheet's General, Advanced and Node assignment pages: the entries of their
// lists and the messages of their checks (German and English), part of the module's resources.
#include <QString>

#include "platform/win_types.h"

namespace ui {
class CResourceModule;
}

namespace revi3de_ui {

// The link list: S0, COM1 to COM8 (109 to 116), TCP/IP.
inline constexpr UINT IDS_LINK_S0 = 108;
inline constexpr UINT IDS_LINK_COM1 = 109;
inline constexpr UINT IDS_LINK_TCPIP = 117;

// Message 127 is the shared table's IDS_LINE_CALL_NUMBER_CHARS.
inline constexpr UINT IDS_PLAUSIBILITY = 131;
inline constexpr UINT IDS_RCA_BOTH_OR_NONE = 153;
inline constexpr UINT IDS_RCA_START_BELOW_END = 154;
inline constexpr UINT IDS_NODE_EXISTS = 156;
inline constexpr UINT IDS_NODE_ID_NUMBER = 157;
inline constexpr UINT IDS_NODE_PORT_NUMBER = 158;
inline constexpr UINT IDS_NODE_PORT_EMPTY = 159;
inline constexpr UINT IDS_NODE_ID_EMPTY = 160;

// Adds this table to the module's resources (UiModule).
void AddPageStrings(ui::CResourceModule& module);
// The text of id in the current language, from the module's resources.
QString PageString(UINT id);

}  // namespace revi3de_ui
