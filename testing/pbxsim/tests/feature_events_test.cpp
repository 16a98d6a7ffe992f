// The events of the other families that the simulated PBX plays, read back through the codec:
// each kind is an event report invoke of its family and alternative, with the settings given.
#include "testing/pbxsim/feature_events.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/script.h"
#include "testing/pbxsim/tests/played.h"

namespace pbxsim {
namespace {

using testing::Play;
using testing::Played;

Played PlayText(const std::string& text) {
  std::string why;
  auto event = ParseCallEvent(text, &why);
  EXPECT_TRUE(event) << text << ": " << why;
  return event ? Play(EventReportInvoke(*event, 1)) : Played();
}

TEST(PbxSimFeatureEvents, EveryKindDecodesAsItsEventAndEncodesBackTheSame) {
  const std::map<int, std::string> families = {{0xA1, "callAssociatedEvents"},
                                               {0xA2, "mediaAttachmentEvents"},
                                               {0xA3, "physicalDevicFeatureeEvents"},
                                               {0xA4, "logicalDeviceFeatureEvents"},
                                               {0xA5, "deviceMaintenanceEvents"},
                                               {0xA6, "voiceUnitEvents"},
                                               {0xA7, "vendorSpecEvents"}};
  ASSERT_EQ(FeatureEventKinds().size(), 43u);
  for (const FeatureKind& kind : FeatureEventKinds()) {
    SCOPED_TRACE(kind.name);
    for (const char* settings : {"",
                                 " call=0A0B device=2001 calling=100 to=3000 state=3"
                                 " cause=22 text=AB value=2 on=0"}) {
      auto event = ParseCallEvent(kind.name + std::string(settings));
      ASSERT_TRUE(event);
      const Bytes invoke = EventReportInvoke(*event, 9);
      const Played p = Play(invoke);
      ASSERT_TRUE(p.ok) << p.text << "\n" << ToHex(invoke);
      EXPECT_EQ(p.reencoded, invoke);
      EXPECT_NE(p.text.find("invokeID = 9"), std::string::npos) << p.text;
      EXPECT_NE(
          p.text.find("eventSpecificInfo." + families.at(kind.family_tag) + "." + kind.name + "\n"),
          std::string::npos)
          << p.text;
    }
  }
}

TEST(PbxSimFeatureEvents, TheSettingsReachTheirElements) {
  const struct {
    const char* event;
    const char* part;
  } cases[] = {
      {"hookswitch device=200 on=0", "hookswitchOnHook = FALSE"},
      {"hookswitch device=200", "device.deviceIdentifier"},
      {"messageWaiting device=200", "messageWaitingOn = TRUE"},
      {"agentLoggedOn device=300 text=4711", "agentID = \"4711\""},
      {"agentBusy cause=22", "cause = 22 (newCall)"},
      {"forwarding value=1 to=300", "forwardingType = 1 (forwardBusy)"},
      {"forwarding value=1 to=300", "forwardTo"},
      {"callBack device=100 to=300", "targetDevice.deviceIdentifier"},
      {"outOfService device=300 cause=47", "cause = 47 (nextMessage)"},
      {"telephonyTonesGeneratedEvent value=2", "toneGenerated = 2 (busy)"},
      {"mediaAttached value=28 state=3", "mediaServiceType = 28 (usb)"},
      {"speakerVolume value=7", "speakerVolume.volAbs = 7"},
      {"play text=greeting", "message = \"greeting\""},
      {"serviceCompletionFailure", "localConnectionState = 3 (connected)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    const Played p = PlayText(c.event);
    ASSERT_TRUE(p.ok) << p.text;
    EXPECT_NE(p.text.find(c.part), std::string::npos) << p.text;
  }
}

TEST(PbxSimFeatureEvents, BadSettingsAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"hookswitch on=2", "on 0 or 1"},
      {"play text=", "bad text"},
      {"play text=\x01", "bad text"},
      {"ringerStatus value=x", "bad value"},
      {"outOfService device=3a", "bad dialling number for device"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseCallEvent(c.text, &why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(PbxSimFeatureEvents, ScriptsPlayThemLikeCallEvents) {
  std::string error;
  auto script = Script::Parse(
      "event outOfService device=300\n"
      "after A1 event backInService device=300\n",
      &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->steps.size(), 1u);
  ASSERT_EQ(script->follow_ups.size(), 1u);
  const Played out = Play(script->steps[0].messages[0]);
  const Played back = Play(script->follow_ups[0].messages[0]);
  ASSERT_TRUE(out.ok && back.ok);
  EXPECT_NE(out.text.find("deviceMaintenanceEvents.outOfService"), std::string::npos);
  EXPECT_NE(back.text.find("invokeID = 2,"), std::string::npos) << back.text;
  EXPECT_NE(back.text.find("deviceMaintenanceEvents.backInService"), std::string::npos);
}

}  // namespace
}  // namespace pbxsim
