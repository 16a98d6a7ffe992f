// TSPI_phoneGetDevCaps: what each phone of the provider can do. A station's phone on a Phase III
// switch has hookswitch, volume and gain, 249 buttons and lamps, a display row of 24 characters
// and eight data blocks; on a Phase II switch only the display and the data; an
// extended-services phone only its name and device classes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/phone_devices.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "platform/text.h"

namespace revi3de {

namespace {

// Builds the answer to a phone capability query inside the caller's own buffer. The export takes
// the engine lock, resolves the device ID, checks the buffer size and then hands over to the
// station or the extended-services builder. Each builder computes the full needed size, fills the
// fixed fields and appends the variable parts behind them in a set order. A part that does not fit
// is left out without an error, so a caller with a small buffer still learns from dwNeededSize how
// much to bring. Both builders read the shared configuration and provider tables, which is why the
// lock spans the whole call.
constexpr DWORD kCapsFixedSize = sizeof(PHONECAPS);  // 196
// One DWORD for each button, 249 * 4 = 996 bytes. Three such lists are written: lamp modes, button
// modes and button functions.
constexpr DWORD kListSize = MAX_PHONE_BUTTONS * sizeof(DWORD);  // 996
constexpr DWORD kNumData = 8;
constexpr DWORD kDataListSize = kNumData * sizeof(DWORD);  // 32
constexpr DWORD kDataBlockSize = 256;
constexpr DWORD kDevSpecificSize = sizeof(_CAPS_DEVSPECIFIC);  // 652
// Buttons 0 to 17 are described by their number alone; from 18 up the phone record describes them.
// TSPI_phoneGetButtonInfo uses the same border, so both must move together.
constexpr DWORD kFixedButtons = 18;
// Taken off the stored button function before it is reported. TSPI_phoneGetButtonInfo subtracts
// the same value, so a change to one needs the other.
constexpr DWORD kButtonFunctionBias = 0x40000000;

constexpr char kProviderInfo[] = "Vuzize TAPI 410/460 V2.0 TAPI 2.2 Service Provider";
constexpr char kExtServicesPhoneName[] = "Derur CTI TAPI 3P Extended Service Phone";

constexpr DWORD kStatesPhase3 = 0x006FFE66;
constexpr DWORD kStatesPhase2 = 0x00200026;
constexpr DWORD kStatesExtServices = 0x00200006;
constexpr DWORD kFeaturesPhase3 = 0x0EFFB9FF;
constexpr DWORD kFeaturesPhase2 = 0x00018006;
constexpr DWORD kAllThree = PHONEHOOKSWITCHDEV_HANDSET | PHONEHOOKSWITCHDEV_SPEAKER |
                            PHONEHOOKSWITCHDEV_HEADSET;
constexpr DWORD kHandsetModes = 0x1D;  // ONHOOK, SPEAKER, MICSPEAKER, UNKNOWN
constexpr DWORD kSpeakerModes = 0x1F;  // and MIC
// 0x04 + 0x08, SPEAKER and MICSPEAKER: the two modes HookswitchInvokes accepts for anything but
// the speaker alone.
constexpr DWORD kSettableHandsetModes = 0x0C;
// The speaker alone can also be set to ONHOOK (0x01) and MIC (0x02), again as in
// HookswitchInvokes.
constexpr DWORD kSettableSpeakerModes = 0x0F;
constexpr DWORD kSettableLampModes =
    PHONELAMPMODE_OFF | PHONELAMPMODE_STEADY | PHONELAMPMODE_WINK | PHONELAMPMODE_FLUTTER;

bool SpeaksPhase3() { return dadi32Config.dwSystem != 1 && dadi32Config.dwSystem != 4; }
// Decides whether a phone can carry the device-specific record. Both systems named here also pass
// SpeaksPhase3.
bool MultiNode() { return dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5; }

// A text as UTF-16 bytes with its terminating NUL.
std::vector<BYTE> WideText(const std::string& ansi) {
  std::u16string wide = platform::AnsiToWide(ansi);
  // The NUL goes in before the size is taken, so it counts in dwNeededSize and in the size field
  // of the part: "tapi/line" becomes 10 * 2 = 20 bytes.
  wide.push_back(u'\0');
  std::vector<BYTE> bytes(wide.size() * sizeof(char16_t));
  std::memcpy(bytes.data(), wide.data(), bytes.size());
  return bytes;
}

// The device classes as UTF-16 texts, each with its NUL, closed by one more NUL.
std::vector<BYTE> DeviceClasses(DWORD stationFlags) {
  std::vector<std::string> classes = {"tapi/line", "tapi/phone"};
  // The free flag is tested first, so it wins when a station carries both flags.
  if ((stationFlags & STATIONFLAG_NEUTRAL) != 0) {
    classes.insert(classes.end(), {"tapi/line/neutral/free", "tapi/phone/neutral/free"});
  } else if ((stationFlags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0) {
    classes.insert(classes.end(), {"tapi/line/neutral/assigned", "tapi/phone/neutral/assigned"});
  }
  std::vector<BYTE> bytes;
  for (const std::string& c : classes) {
    const std::vector<BYTE> text = WideText(c);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  // Two zero bytes make the one closing UTF-16 NUL. The plain list is 20 + 22 + 2 = 44 bytes long.
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// Appends parts at dwUsedSize, each only when the buffer holds all of it.
class CapsWriter {
 public:
  // Borrows the structure and keeps no state of its own. The caller must have set dwUsedSize to
  // the end of the fixed part before the first append.
  explicit CapsWriter(LPPHONECAPS caps) : caps_(caps) {}
  bool Append(const void* bytes, DWORD size, DWORD* sizeField, DWORD* offsetField) {
    const DWORD used = caps_->dwUsedSize;
    // The first test keeps the unsigned subtraction from wrapping. With a total of 200 and 196
    // used, 4 bytes are left, so a 32-byte list is refused and its size and offset fields stay as
    // they were.
    if (caps_->dwTotalSize < used || caps_->dwTotalSize - used < size) return false;
    std::memcpy(reinterpret_cast<BYTE*>(caps_) + used, bytes, size);
    *offsetField = used;
    *sizeField = size;
    // Moving the used size makes the next part start right behind this one. After a refused part
    // it stays put, so a later, smaller part can still go in.
    caps_->dwUsedSize = used + size;
    return true;
  }
  bool Append(const std::vector<BYTE>& bytes, DWORD* sizeField, DWORD* offsetField) {
    return Append(bytes.data(), static_cast<DWORD>(bytes.size()), sizeField, offsetField);
  }
  // The same test as in Append, for callers that want to know before they go and fetch the data.
  bool Fits(DWORD size) const {
    return caps_->dwTotalSize >= caps_->dwUsedSize && caps_->dwTotalSize - caps_->dwUsedSize >= size;
  }

 private:
  LPPHONECAPS caps_;
};

// Copies at most room - 1 characters and closes the text in every case; room must be at least 1.
// The read stops at fromRoom, so a source field filled to its last byte without a NUL is not
// overrun.
void CopyText(char* to, std::size_t room, const char* from, std::size_t fromRoom) {
  const std::size_t n = strnlen(from, fromRoom);
  std::memcpy(to, from, std::min(n, room - 1));
  to[std::min(n, room - 1)] = '\0';
}

// The device-specific record of extended-services phone j, from node record j.
_CAPS_DEVSPECIFIC NodeRecord(DWORD j) {
  // Starts from zeros, so the fields not set below go out as zero.
  _CAPS_DEVSPECIFIC r{};
  const ZEVO_NODE_ID_t& node = dadi32Config.node_id[j];
  r.dwDeviceRef = j;
  r.nVNodeID = node.nVNodeID;
  CopyText(r.szName, sizeof r.szName, node.szBoxName, sizeof node.szBoxName);
  // The address is kept as one number and printed from its highest byte down.
  const DWORD ip = node.dwIPAddress;
  std::snprintf(r.szIP, sizeof r.szIP, "%u.%u.%u.%u", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF,
                (ip >> 8) & 0xFF, ip & 0xFF);
  CopyText(r.szCountryCode, sizeof r.szCountryCode, node.szCountryCode, sizeof node.szCountryCode);
  CopyText(r.szLocalAreaCode, sizeof r.szLocalAreaCode, node.szLocalAreaCode,
           sizeof node.szLocalAreaCode);
  CopyText(r.szPBXNumber, sizeof r.szPBXNumber, node.szPBXNumber, sizeof node.szPBXNumber);
  r.bLCRFlag = node.bLCRFlag;
  CopyText(r.szCurrencyType, sizeof r.szCurrencyType, node.szCurrencyType,
           sizeof node.szCurrencyType);
  return r;
}

// Traces the reason and gives the one error code all these exits share, so the reason text is what
// tells them apart in a trace.
LONG Fail(LPCSTR reason) {
  DebugTrace((std::string("Revi_3de: ERROR, TSPI_phoneGetDevCaps, ") + reason + "\n").c_str());
  return PHONEERR_OPERATIONFAILED;
}

LONG StationCaps(DWORD i, LPPHONECAPS caps) {
  const bool phase3 = SpeaksPhase3();
  const DWORD flags = provider.adwStationFlags[i];
  const bool freeNeutral = (flags & STATIONFLAG_NEUTRAL) != 0;
  // A free neutral station gets no device-specific record, and so its needed size does not count
  // one.
  const bool devSpecific = phase3 && MultiNode() && !freeNeutral;
  const std::vector<BYTE> info = WideText(kProviderInfo);
  char name[41];
  CopyText(name, sizeof name, dadi32Config.szStationName[i], sizeof dadi32Config.szStationName[i]);
  const std::vector<BYTE> phoneName = WideText(name);
  const std::vector<BYTE> classes = DeviceClasses(flags);
  const DWORD texts = static_cast<DWORD>(info.size() + phoneName.size() + classes.size());
  // Has to match the appends below part for part. A Phase III station needs 196 + 64 + 2988 = 3248
  // bytes and its texts, and 652 more with the device-specific record.
  caps->dwNeededSize = texts + kCapsFixedSize + 2 * kDataListSize +
                       (phase3 ? 3 * kListSize : 0) + (devSpecific ? kDevSpecificSize : 0);
  caps->dwStringFormat = STRINGFORMAT_ASCII;
  // The provider's ID fills the high word and the station's own ID the low one.
  caps->dwPermanentPhoneID =
      (ProviderStartup().dwPermanentProviderID << 16) | PermanentPhoneIdFactory(i);
  caps->dwDisplayNumRows = 1;
  caps->dwDisplayNumColumns = 24;
  caps->dwNumSetData = kNumData;
  caps->dwNumGetData = kNumData;
  if (phase3) {
    caps->dwPhoneStates = kStatesPhase3;
    caps->dwHookSwitchDevs = kAllThree;
    caps->dwVolumeFlags = kAllThree;
    caps->dwGainFlags = kAllThree;
    caps->dwHandsetHookSwitchModes = kHandsetModes;
    caps->dwHeadsetHookSwitchModes = kHandsetModes;
    caps->dwSpeakerHookSwitchModes = kSpeakerModes;
    caps->dwSettableHandsetHookSwitchModes = kSettableHandsetModes;
    caps->dwSettableHeadsetHookSwitchModes = kSettableHandsetModes;
    caps->dwSettableSpeakerHookSwitchModes = kSettableSpeakerModes;
    caps->dwMonitoredHandsetHookSwitchModes = kHandsetModes;
    caps->dwMonitoredHeadsetHookSwitchModes = kHandsetModes;
    caps->dwMonitoredSpeakerHookSwitchModes = kSpeakerModes;
    caps->dwNumButtonLamps = MAX_PHONE_BUTTONS;
    caps->dwPhoneFeatures = kFeaturesPhase3;
    // The record is appended last and only under conditions, so its fields start out as none.
    caps->dwDevSpecificSize = 0;
    caps->dwDevSpecificOffset = 0;
  } else {
    caps->dwPhoneStates = kStatesPhase2;
    caps->dwPhoneFeatures = kFeaturesPhase2;
  }

  CapsWriter w(caps);
  w.Append(info, &caps->dwProviderInfoSize, &caps->dwProviderInfoOffset);
  w.Append(phoneName, &caps->dwPhoneNameSize, &caps->dwPhoneNameOffset);
  if (phase3) {
    DWORD lamps[MAX_PHONE_BUTTONS];
    DWORD modes[MAX_PHONE_BUTTONS];
    DWORD functions[MAX_PHONE_BUTTONS];
    const PHONE_STRUCTURE* phone = provider.apPhone[i];
    for (DWORD b = 0; b < MAX_PHONE_BUTTONS; ++b) {
      // Only the buttons from 18 up have lamps that can be set; the fixed ones report a dummy
      // lamp.
      lamps[b] = b < kFixedButtons ? PHONELAMPMODE_DUMMY : kSettableLampModes;
      // 0 to 12 are the keypad, 13 and 14 volume up and down, 15 to 17 the display keys, the same
      // division TSPI_phoneGetButtonInfo makes.
      if (b < 13) {
        modes[b] = PHONEBUTTONMODE_KEYPAD;
        functions[b] = PHONEBUTTONFUNCTION_UNKNOWN;
      } else if (b < 15) {
        modes[b] = PHONEBUTTONMODE_LOCAL;
        functions[b] = b == 13 ? PHONEBUTTONFUNCTION_VOLUMEUP : PHONEBUTTONFUNCTION_VOLUMEDOWN;
      } else if (b < kFixedButtons) {
        modes[b] = PHONEBUTTONMODE_DISPLAY;
        functions[b] = PHONEBUTTONFUNCTION_UNKNOWN;
      } else if (phone != nullptr) {
        modes[b] = phone->Buttons[b].dwButtonMode;
        // A stored function of 0x40000005 is reported as 5.
        functions[b] = phone->Buttons[b].dwButtonFunction - kButtonFunctionBias;
      } else {
        // A station without a phone record has no button table to read, so these buttons are
        // reported as dummies.
        modes[b] = PHONEBUTTONMODE_DUMMY;
        functions[b] = PHONEBUTTONFUNCTION_UNKNOWN;
      }
    }
    w.Append(lamps, kListSize, &caps->dwLampModesSize, &caps->dwLampModesOffset);
    w.Append(modes, kListSize, &caps->dwButtonModesSize, &caps->dwButtonModesOffset);
    w.Append(functions, kListSize, &caps->dwButtonFunctionsSize, &caps->dwButtonFunctionsOffset);
  }
  // One list of eight times 256 serves both the set and the get sizes.
  DWORD sizes[kNumData];
  std::fill(std::begin(sizes), std::end(sizes), kDataBlockSize);
  w.Append(sizes, kDataListSize, &caps->dwSetDataSize, &caps->dwSetDataOffset);
  w.Append(sizes, kDataListSize, &caps->dwGetDataSize, &caps->dwGetDataOffset);
  w.Append(classes, &caps->dwDeviceClassesSize, &caps->dwDeviceClassesOffset);
  // Too little room is still a success, since dwNeededSize already counts the record. Testing here
  // also keeps the store from being asked for data that could not be delivered.
  if (!devSpecific || !w.Fits(kDevSpecificSize)) return 0;

  const DWORD sw = provider.adwSwitchID[i];
  if (sw >= NumberOfSwitches()) return Fail("1");
  _CAPS_DEVSPECIFIC record{};
  StartupServices& store = GetStartupServices();
  const LPCSTR number = dadi32Config.szStationID[i];
  // An assigned neutral station is looked up by its station ID. Others go by the number in anStn
  // while it is below MAX_STATIONS, and by the station ID otherwise.
  if ((flags & STATIONFLAG_NEUTRAL_ASSIGNED) != 0) {
    if (!store.GetDevSpecificStruct(number, &record)) return Fail("2");
  } else if (provider.anStn[i] < MAX_STATIONS) {
    if (!store.GetDevSpecificStruct(static_cast<int>(provider.anStn[i]), &record)) {
      return Fail("3");
    }
  } else if (!store.GetDevSpecificStruct(number, &record)) {
    return Fail("8");
  }
  // Set after the store has filled the record, because the lookup would otherwise be free to
  // overwrite it.
  record.dwDeviceRef = sw;
  w.Append(&record, kDevSpecificSize, &caps->dwDevSpecificSize, &caps->dwDevSpecificOffset);
  return 0;
}

// The short form for extended-services phones: two texts, the plain device classes and, on a
// multi-node system, the record of node j. It has no button, lamp or data lists, so the needed
// size leaves them out.
LONG ExtServicesCaps(DWORD j, LPPHONECAPS caps) {
  const bool devSpecific = MultiNode();
  const std::vector<BYTE> info = WideText(kProviderInfo);
  const std::vector<BYTE> phoneName = WideText(kExtServicesPhoneName);
  const std::vector<BYTE> classes = DeviceClasses(0);
  caps->dwNeededSize = static_cast<DWORD>(info.size() + phoneName.size() + classes.size()) +
                       kCapsFixedSize + (devSpecific ? kDevSpecificSize : 0);
  caps->dwStringFormat = STRINGFORMAT_ASCII;
  // These IDs count down from the top of the low word: provider 5 and phone 2 give 0x0005FFFD.
  caps->dwPermanentPhoneID = (ProviderStartup().dwPermanentProviderID << 16) | (0xFFFF - j);
  caps->dwPhoneStates = kStatesExtServices;
  CapsWriter w(caps);
  w.Append(info, &caps->dwProviderInfoSize, &caps->dwProviderInfoOffset);
  w.Append(phoneName, &caps->dwPhoneNameSize, &caps->dwPhoneNameOffset);
  w.Append(classes, &caps->dwDeviceClassesSize, &caps->dwDeviceClassesOffset);
  if (!devSpecific || !w.Fits(kDevSpecificSize)) return 0;
  // Checked before NodeRecord uses j as an index into the node table.
  if (j >= NumberOfSwitches()) return Fail("501");
  const _CAPS_DEVSPECIFIC record = NodeRecord(j);
  w.Append(&record, kDevSpecificSize, &caps->dwDevSpecificSize, &caps->dwDevSpecificOffset);
  return 0;
}

}  // namespace

}  // namespace revi3de

using namespace revi3de;

// The two version arguments are ignored. The device is looked up before the size is checked, so an
// unknown ID is reported even when the buffer is too small as well.
extern "C" LONG TSPI_phoneGetDevCaps(DWORD dwDeviceID, DWORD, DWORD, LPPHONECAPS lpPhoneCaps) {
  EngineLock lock;
  const PhoneTarget target = FindPhoneDevice(dwDeviceID);
  if (target.kind == PhoneTarget::Kind::kNone) return Fail("device ID not found");
  if (lpPhoneCaps->dwTotalSize < kCapsFixedSize) {
    DebugTrace("Revi_3de: ERROR, TSPI_phoneGetDevCaps, structure too small\n");
    return PHONEERR_STRUCTURETOOSMALL;
  }
  // The base CapsWriter builds on: the first variable part lands at offset 196. The check above
  // makes sure that the fixed part itself fits.
  lpPhoneCaps->dwUsedSize = kCapsFixedSize;
  return target.kind == PhoneTarget::Kind::kStation ? StationCaps(target.index, lpPhoneCaps)
                                                    : ExtServicesCaps(target.index, lpPhoneCaps);
}
