#pragma once
// The string table of the provider UI (German and English) and the module's resources that hold it.
#include <QString>

#include "platform/win_types.h"

namespace ui {
class CResourceModule;
}

namespace revi3de_ui {

inline constexpr UINT IDS_NAME = 136;
inline constexpr UINT IDS_VNODE_ID = 163;
inline constexpr UINT IDS_RODO_IP_ADDRESS = 164;
inline constexpr UINT IDS_RODO_IP_PORT = 165;
inline constexpr UINT IDS_PASSWORDS_DIFFER = 177;
inline constexpr UINT IDS_CALL_NUMBER = 135;
inline constexpr UINT IDS_ACD = 155;
inline constexpr UINT IDS_IP_ADDRESS = 169;
inline constexpr UINT IDS_IP_PORT = 170;
inline constexpr UINT IDS_NEUTRAL_LINE = 175;
inline constexpr UINT IDS_INFO_FEATURES = 148;
inline constexpr UINT IDS_INFO_CALL_CENTER = 149;
inline constexpr UINT IDS_INFO_EXTENDED = 150;  // eight "%08x": four versions, four ID parts
inline constexpr UINT IDS_INITIALISING = 185;
// The Line devices page, its dialogs and the ACD page.
inline constexpr UINT IDS_LINE_CALL_NUMBER_CHARS = 127;
inline constexpr UINT IDS_LINE_FIELDS_EMPTY = 128;
inline constexpr UINT IDS_LINE_CALL_NUMBER_LENGTH = 129;  // "%d": the longest call number
inline constexpr UINT IDS_LINE_EXISTS = 132;
inline constexpr UINT IDS_LINE_NAME_EMPTY = 142;
inline constexpr UINT IDS_LINE_CALL_NUMBER_EMPTY = 147;
inline constexpr UINT IDS_ACD_START_SERVICE = 167;
inline constexpr UINT IDS_ACD_SERVICE_INACTIVE = 181;
inline constexpr UINT IDS_NODE = 190;
// The sheet and the single dialog of the registry-only variant.
inline constexpr UINT IDS_SAVE_QUESTION = 145;
inline constexpr UINT IDS_SHEET_CAPTION = 168;
inline constexpr UINT IDS_DB_NOT_READ = 182;
inline constexpr UINT IDS_DB_NOT_WRITTEN = 183;
inline constexpr UINT IDS_REGISTRY_NOT_READ = 187;
inline constexpr UINT IDS_REGISTRY_NOT_WRITTEN = 188;
inline constexpr UINT IDS_RESTART_NEEDED = 189;
inline constexpr UINT IDS_WRITE_ERROR = 192;
inline constexpr UINT IDS_SYSTEM_RODO = 186;
inline constexpr UINT IDS_SYSTEM_DUO = 139;
inline constexpr UINT IDS_SYSTEM_VERUDOD_EE = 199;
inline constexpr UINT IDS_SYSTEM_CENTO = 197;
inline constexpr UINT IDS_SYSTEM_MILLE = 198;
inline constexpr UINT IDS_SYSTEM_DOZUDEZ = 201;
// The link list: S0, COM1 to COM8 and TCP/IP, by link type from this id on.
inline constexpr UINT IDS_LINK_FIRST = 108;

// The module's resources: its string table (with the pages' one) and its application name.
// Every window of the module claims it (ui::SetWindowModule).
ui::CResourceModule& UiModule();
// The text of id in the language of the UI, from the module's own table.
QString UiString(UINT id);

// The caption of the provider UI's message boxes.
inline constexpr const char* kMessageCaption = "TSP";

}  // namespace revi3de_ui
