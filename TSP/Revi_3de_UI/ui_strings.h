#pragma once
// The string table of the provider UI (German and English), registered on first use.
#include "platform/win_types.h"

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

// Registers the table with the resource lookup; later calls do nothing.
void RegisterUiStrings();

// The caption of the provider UI's message boxes.
inline constexpr const char* kMessageCaption = "TSP";

}  // namespace revi3de_ui
