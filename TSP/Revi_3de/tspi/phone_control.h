#pragma once
// What the phone control exports decide apart from the tables: the volume and lamp mode as the
// switch takes them, the invokes a hookswitch write sends, and the hook through which the
// display write finds the members of a station's group.
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace revi3de {

// TAPI's volume 0..0xFFFF as the switch's absolute volume 1..100.
DWORD PhoneVolumeToCsta(DWORD dwVolume);

// The switch's lamp mode of a TAPI lamp mode; false for a mode the switch has no value for.
bool PhoneLampModeToCsta(DWORD dwLampMode, int* cstaMode);

// One invoke of a hookswitch write: setSpeakerMute (281) or setMicrophoneMute (279).
struct HookswitchInvoke {
  int operation;
  BOOL mute;
};
// The invokes of a device set (1..7) and mode, in their order; none for a mode the set has no
// invokes for.
std::vector<HookswitchInvoke> HookswitchInvokes(DWORD dwHookSwitchDevs, DWORD dwHookSwitchMode);

// The call numbers of a group's members: the configuration store's, unless a test puts in
// another.
extern std::vector<std::string> (*pfnFindAllGroupMembers)(LPCSTR szGroup);

}  // namespace revi3de
