#pragma once
// The initial queries of a phone (hookswitch, speaker and microphone mute, speaker volume and
// the buttons) and the phone's suspension towards TAPI while they run. Every sender of these
// queries goes through SendPhoneQuery, and every end of one (its result, its failure, its
// time-out) through ResumePhoneWhenQueriesDone, so that the rule of when a phone resumes lives
// here alone. Callers hold the engine lock.
#include <cstdint>

#include "TSP/Revi_3de/engine/provider_record.h"
#include "platform/win_types.h"

namespace CSTA3V6 {
class CSTACommonArguments;
}  // namespace CSTA3V6

namespace revi3de {

inline constexpr int32_t kOpGetButtonInformation = 262;
inline constexpr int32_t kOpGetHookswitchStatus = 264;
inline constexpr int32_t kOpGetMicrophoneMute = 269;
inline constexpr int32_t kOpGetSpeakerMute = 271;
inline constexpr int32_t kOpGetSpeakerVolume = 272;

// The requested feature of a query for one button.
inline constexpr DWORD REQUESTED_FEATURE_SINGLE_BUTTON = 0x80000;

// The phone state masks that ask for each query.
inline constexpr DWORD kPhoneStatesHookswitch = 0x00000A00;
inline constexpr DWORD kPhoneStatesSpeakerMute = 0x00009000;
inline constexpr DWORD kPhoneStatesMicrophoneMute = 0x0002DA00;
inline constexpr DWORD kPhoneStatesSpeakerVolume = 0x00012400;

// One of the five operations above.
bool IsInitialPhoneQuery(int32_t operation);

// The phone is suspended towards TAPI (and its initial queries count as not completed) unless it
// is already.
void SuspendPhone(PHONE_STRUCTURE* phone);

// When none of the initial queries of station iPhone is outstanding any more, its phone's
// initial queries count as completed and a suspended phone resumes. Called after an answer,
// failure or time-out has freed its entry.
void ResumePhoneWhenQueriesDone(DWORD iPhone);

// Suspends the phone of station iPhone and sends one of its initial queries to switch
// dwSwitchID, recorded for the phone. The builder takes the station number and the switch.
// Without `suspend` the phone is not suspended towards TAPI, but its initial queries count as
// not completed until the resume rule finds none outstanding (its button presses wait so long).
void SendPhoneQuery(DWORD (*builder)(LPCSTR, DWORD), int32_t operation, DWORD iPhone,
                    DWORD dwSwitchID, bool suspend = true);

// The initial queries the phone's status messages ask for, in their order: hookswitch, speaker
// mute, microphone mute, speaker volume, buttons. Ends with the resume rule, so a phone whose
// masks ask for nothing counts as queried at once.
void SendInitialPhoneQueries(DWORD iPhone, DWORD dwSwitchID);

// The number of BLF units of a getButtonInformation result's private data: lNumBLFs of the last
// PrivButtonInformationResult element with a value, 0 when there is none.
long C3_get_PrivButtonInformationResult_NumBLFs(const CSTA3V6::CSTACommonArguments* extensions);

}  // namespace revi3de
