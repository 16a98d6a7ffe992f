#pragma once
// The phones of the simulated PBX: a station's buttons, lamps, hookswitches, displays and
// auditory apparatus, with which the PBX answers the phone queries (getLampMode,
// getLampInformation, getHookswitchStatus, getDisplay, getButtonInformation,
// getAuditoryApparatusInformation, getMicrophoneMute, getSpeakerMute, getSpeakerVolume) and the
// button press of a client. The settings of a station of the book (setDisplay, setLampMode,
// setMicrophoneMute, setSpeakerMute, setSpeakerVolume, setDoNotDisturb, setForwarding) are
// answered with noData.
//
// In a script each element of a station is one line:
//
//   phone <device> <element> <id> key=value ...
//
//   device     the station's dialling number (the DeviceID of the invoke, 0x80 form)
//   id         the element's identifier octets in hex
//   element and its settings:
//     button     label=<text> function=<text> number=<dialling number> lamps=<hex>[,<hex>...]
//                settable=yes|no (label and number) pressed=yes|no (the press indicator)
//     lamp       mode=0..5 (default 2, off) brightness=0..2 color=0..5 label=<text>
//                button=<hex>
//     hookswitch onhook=yes|no (default yes)
//     display    rows=<n> columns=<n> (default 2 and 16) charset=0..2 text=<the rest of the
//                line>
//     apparatus  type=0..4 (default 1, handset) hookswitch=<hex> (default: the id)
//                micmute=yes|no speakermute=yes|no (default no) volume=0..100 (none unless set);
//                the mute and volume queries list the apparatus in the order of the script
//
// An invoke for a station that has no line is left to the script's other rules. A query for
// a station answers with its elements of that kind, only the one asked for when the invoke
// names one (none when the station lacks it); a button press answers noData, or the operation
// error invalidButtonIdentifier for a button the station does not have.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pbxsim/block.h"

namespace pbxsim {

struct PhoneButton {
  Bytes id;
  std::optional<std::string> label, function, number;
  std::vector<Bytes> lamps;
  std::optional<bool> settable, pressed;
};

struct PhoneLamp {
  Bytes id;
  int mode = 2;
  std::optional<int> brightness, color;
  std::optional<std::string> label;
  std::optional<Bytes> button;
};

struct PhoneHookswitch {
  Bytes id;
  bool on_hook = true;
};

struct PhoneDisplay {
  Bytes id;
  int rows = 2, columns = 16;
  std::optional<int> charset;
  std::string text;
};

struct PhoneApparatus {
  Bytes id;
  int type = 1;
  std::optional<Bytes> hookswitch;
  bool microphone_mute = false;
  bool speaker_mute = false;
  std::optional<int> volume;
};

struct Phone {
  std::string device;
  std::vector<PhoneButton> buttons;
  std::vector<PhoneLamp> lamps;
  std::vector<PhoneHookswitch> hookswitches;
  std::vector<PhoneDisplay> displays;
  std::vector<PhoneApparatus> apparatus;
};

class PhoneBook {
 public:
  // Parses "<device> <element> <id> key=value ..." and adds the element to its station; on
  // failure changes nothing and says why.
  bool Add(std::string_view text, std::string* error = nullptr);

  const Phone* Find(std::string_view device) const;
  bool empty() const { return phones_.empty(); }

  // The answer to a received message: the return result (or error) of a phone query or button
  // press for a station of the book, echoing the invoke ID; nothing for any other message.
  std::optional<Bytes> Answer(const Bytes& message) const;

 private:
  std::vector<Phone> phones_;
};

}  // namespace pbxsim
