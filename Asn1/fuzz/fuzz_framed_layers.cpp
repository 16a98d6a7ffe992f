// The Phase 2, 3H and 3X framings and the Phase 2 login response, fed with PBX octets.
// Input: one octet picks the framing, one the mode, the rest is the data.
//  - mode even: the data is a message to send; its frame must read back, through the framing's
//    frame length and the layer's receive path, as the same message.
//  - mode odd: the data is a frame as received; whatever message it yields must survive being
//    sent and read back again, and the login response parser reads it without a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Asn1/layer5_framed.h"
#include "Asn1/phase2_login.h"
#include "Asn1/tests/layer_fakes.h"

namespace {

using asn1test::Bytes;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Rig {
  explicit Rig(int kind) : sink(&allocator) {
    if (kind == 0) {
      layer = new CCstaLayer5Phase2;
      strategy = CCstaStrategyPhase2::Instance();
    } else if (kind == 1) {
      layer = new CCstaLayer5Phase3H;
      strategy = CCstaStrategyPhase3H::Instance();
    } else {
      layer = new CCstaLayer5Phase3X;
      strategy = CCstaStrategyPhase3X::Instance();
    }
    layer->Attach(&link, &sink, &allocator);
    layer->LinkSink()->OnLinkUp();
  }
  ~Rig() {
    layer->Release();
    Check(allocator.live == 0);
  }
  // Sends one data message; returns its frame, or false when the framing refuses it.
  bool Send(const Bytes& message, Bytes* frame) {
    const size_t before = link.frames.size();
    if (!layer->Send(CSTA_MSG_DATA, allocator.Make(message))) return false;
    layer->LinkSink()->OnLinkSendDone();
    Check(link.frames.size() == before + 1);
    *frame = link.frames.back();
    return true;
  }
  // Reads one frame; returns the message it yields, or false.
  bool Receive(const Bytes& frame, BYTE* type, Bytes* message) {
    const size_t before = sink.messages.size();
    layer->LinkSink()->OnLinkReceive(frame.data(), static_cast<DWORD>(frame.size()));
    if (sink.messages.size() == before) return false;
    Check(sink.messages.size() == before + 1);
    const std::string& last = sink.log.back();
    *type = static_cast<BYTE>(std::atoi(last.c_str() + std::strlen("receive ")));
    *message = sink.messages.back();
    return true;
  }
  asn1test::FakeAllocator allocator;
  asn1test::FakeLink link;
  asn1test::RecordingLayerSink sink;
  CCstaLayer5Framed* layer;
  ICstaPhaseStrategy* strategy;
};

// A frame the layer wrote must be whole by its framing's own length and read back unchanged.
void RoundTrip(Rig& rig, const Bytes& message) {
  Bytes frame;
  if (!rig.Send(message, &frame)) return;
  const DWORD header = rig.strategy->GetHeaderSize();
  Check(frame.size() >= header);
  Check(rig.strategy->IsFrameStart(frame.data()));
  Check(rig.strategy->GetFrameLength(frame.data(), header) == frame.size());
  BYTE type = 0;
  Bytes back;
  Check(rig.Receive(frame, &type, &back));
  Check(type == CSTA_MSG_DATA);
  Check(back == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Rig rig(data[0] % 3);
  const Bytes rest(data + 2, data + size);
  if (data[1] % 2 == 0) {
    RoundTrip(rig, rest);
    return 0;
  }
  BYTE type = 0;
  Bytes message;
  if (rig.Receive(rest, &type, &message) && type == CSTA_MSG_DATA) RoundTrip(rig, message);
  CPhase2LoginResponse response;
  std::memset(&response, 0, sizeof response);
  ParsePhase2LoginResponse(&response, rest.data(), static_cast<int>(rest.size()));
  Check(std::memchr(response.szStamp, 0, sizeof response.szStamp) != nullptr);
  Check(std::memchr(response.szPartNumber, 0, sizeof response.szPartNumber) != nullptr);
  return 0;
}
