#pragma once
// What the simulated PBX knows of its stations beyond their phones, and answers a provider's
// device queries with: the calls at a station (snapshotDevice, with the private data that
// names each call's route and the length of the station's call queue), MULAP groups
// (getLogicalDeviceInformation of a group with basic bridged appearance and its members), and
// the confirmation of the switch heartbeat (the escape that switches it on). A device the book
// does not know gets an empty snapshot; its other queries are left to the simulator's other
// answers. Used as the simulator's responder, or ahead of another one.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/pbxsim/block.h"

namespace pbxsim {

// One call at a station, as its snapshot reports it.
struct StationCall {
  Bytes callID = {};
  std::string device = {};              // the connection's device; empty: the station itself
  std::optional<int> simpleState = {};  // a SimpleCallState value
  std::vector<int> compoundState = {};  // LocalConnectionState values, without a simple state
  // PrivSDConnectionID route (0 incoming, 1 outgoing); the element carries two call ID octets,
  // so a routed call has an ID of two octets.
  std::optional<int> route = {};
};

class DeviceBook {
 public:
  DeviceBook() = default;
  DeviceBook(const DeviceBook&) = delete;
  DeviceBook& operator=(const DeviceBook&) = delete;

  void AddCall(const std::string& station, StationCall call);
  // The call has gone from the station: its snapshots report it no more.
  void RemoveCall(const std::string& station, const Bytes& callID);
  // The PrivCallQLen the snapshot of the station carries; without it, its number of calls.
  // A negative length leaves the element out.
  void SetCallQueueLength(const std::string& station, int length);
  void AddMulapGroup(const std::string& station, std::vector<std::string> members);
  // Every heartbeat escape is confirmed with this cross reference.
  void AnswerHeartbeats(int32_t crossRef);

  // The answer to one received message; nothing when the book has none for it.
  std::vector<Bytes> Answer(const Bytes& message);
  // A responder for PbxSimulator::SetResponder; the book must outlive the simulator. `next`,
  // when set, answers what the book leaves.
  std::function<std::vector<Bytes>(const Bytes&)> Responder(
      std::function<std::vector<Bytes>(const Bytes&)> next = {});

 private:
  struct Station {
    std::string number;
    std::vector<StationCall> calls;
    std::optional<int> queueLength;
    std::vector<std::string> mulapMembers;
  };
  Station& At(const std::string& station);
  const Station* Find(const std::string& station) const;

  std::mutex mutex_;
  std::vector<Station> stations_;
  std::optional<int32_t> heartbeatRef_;
};

// The switch's heartbeat: the escape invoke it sends every check interval once the heartbeat
// is on, with the cross reference it confirmed.
Bytes HeartbeatInvoke(int32_t crossRef, int32_t invokeID);

}  // namespace pbxsim
