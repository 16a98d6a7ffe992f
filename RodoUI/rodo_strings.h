#pragma once
// The applet's string table: messages, captions and list entries in German and English.
#include <QString>

#include "platform/win_types.h"

namespace ui {
class CResourceModule;
}

namespace rodo_ui {

inline constexpr UINT IDI_APPLET = 1000;
inline constexpr UINT IDS_WINSOCK_FAILED = 101;
inline constexpr UINT IDS_APPLET_NAME = 102;
inline constexpr UINT IDS_APPLET_INFO = 103;
inline constexpr UINT IDS_SHEET_CAPTION = 104;
inline constexpr UINT IDS_SAVE_QUESTION = 110;
inline constexpr UINT IDS_RESTART_QUESTION = 120;
inline constexpr UINT IDS_RESTART_FAILED = 121;
inline constexpr UINT IDS_DB_NOT_READ = 182;
inline constexpr UINT IDS_DB_NOT_WRITABLE = 183;
inline constexpr UINT IDS_SAVE_FAILED = 184;
inline constexpr UINT IDS_PLAUSIBILITY = 122;
inline constexpr UINT IDS_PASSWORDS_DIFFER = 169;

// Column headers of the Nodes and Firewall grids.
inline constexpr UINT IDS_COL_NAME = 105;
inline constexpr UINT IDS_COL_VNODE_ID = 106;
inline constexpr UINT IDS_COL_NODE_IP = 107;
inline constexpr UINT IDS_COL_NODE_PORT = 108;
inline constexpr UINT IDS_COL_RODO_PORT = 109;
inline constexpr UINT IDS_COL_TRACE = 185;
inline constexpr UINT IDS_COL_CALL_NUMBER = 170;
inline constexpr UINT IDS_COL_CLIENT_IP = 118;

// The Nodes page's checks and its node file.
inline constexpr UINT IDS_NODE_ID_EXISTS = 111;
inline constexpr UINT IDS_ID_NOT_NUMBER = 112;
inline constexpr UINT IDS_PORT_NOT_NUMBER = 113;
inline constexpr UINT IDS_PORT_MISSING = 114;
inline constexpr UINT IDS_ID_MISSING = 115;
inline constexpr UINT IDS_FILE_WRITE_FAILED = 161;
inline constexpr UINT IDS_FILE_READ_FAILED = 162;
inline constexpr UINT IDS_PORT_CONFLICT = 167;
inline constexpr UINT IDS_PORT_RESERVED = 186;
inline constexpr UINT IDS_ID_RANGE = 187;
inline constexpr UINT IDS_NAME_TOO_LONG = 188;

// The Firewall page's checks.
inline constexpr UINT IDS_CALL_NUMBER_CHARS = 141;
inline constexpr UINT IDS_CALL_NUMBER_LENGTH = 142;

// Entries of the General page's lists.
inline constexpr UINT IDS_LINK_S0 = 116;
inline constexpr UINT IDS_LINK_TCPIP = 117;
inline constexpr UINT IDS_LINK_COM1 = 123;  // to 130, COM 8
inline constexpr UINT IDS_SYSTEM_MILLE = 135;
inline constexpr UINT IDS_SYSTEM_CENTO = 143;
inline constexpr UINT IDS_SYSTEM_VERUDOD = 144;
inline constexpr UINT IDS_SYSTEM_DOZUDEZ = 145;
inline constexpr UINT IDS_SYSTEM_MULTI = 166;

// The applet's resources: its string table and its application name. Every window of the
// applet claims it (ui::SetWindowModule).
ui::CResourceModule& RodoModule();
// The text of a string-table entry in the current language, from the applet's own table.
QString RodoString(UINT id);

}  // namespace rodo_ui
