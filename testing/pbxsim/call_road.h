#pragma once
// The call road of the simulated PBX: answers the call control, call associated, media
// attachment, routeing registration and snapshot requests of a client as a switch does when
// every request succeeds. makeCall gets a result with a new call at the calling device; the
// other requests get their plain result. Used as the simulator's responder.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "testing/pbxsim/block.h"

namespace pbxsim {

// A call that makeCall set up, for whatever is to follow it on the line.
struct MadeCall {
  Bytes callID;         // the call identifier given out in the result
  Bytes callingDevice;  // the dialling numbers of the argument's devices, when given as such
  Bytes calledDevice;
};

class CallRoad {
 public:
  // The messages to send after the result of a makeCall (its events, for example).
  using AfterMakeCall = std::function<std::vector<Bytes>(const MadeCall& call)>;

  CallRoad() = default;
  CallRoad(const CallRoad&) = delete;
  CallRoad& operator=(const CallRoad&) = delete;

  void SetAfterMakeCall(AfterMakeCall after);

  // The answer to one received message: the result of a request of these services, then what
  // follows it; nothing for any other message, or one that does not decode.
  std::vector<Bytes> Answer(const Bytes& message);

  // A responder for PbxSimulator::SetResponder; the road must outlive the simulator.
  std::function<std::vector<Bytes>(const Bytes&)> Responder();

 private:
  std::mutex mutex_;
  AfterMakeCall after_;
  std::uint16_t next_call_ = 1;
};

}  // namespace pbxsim
