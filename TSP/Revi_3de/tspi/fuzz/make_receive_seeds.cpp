// Writes the seed inputs of fuzz_provider_receive into the directory named on the command line:
// the simulated PBX's messages for every handler that the receive routeing reaches. Event
// reports of every call-control and feature event kind for the lines of the fuzz target's
// set-up (their own calls, new calls, the conference, the MULAP line, the full line), the
// answers of the simulated PBX to the provider's own requests under the invoke IDs that the
// target keeps pending, errors and rejects of those requests, the association messages, the
// system status, and messages that do not decode.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TSP/Revi_3de/tspi/fuzz/receive_fuzz_plan.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "csta/msg/association.h"
#include "csta/msg/csta_msg.h"
#include "testing/pbxsim/block.h"
#include "testing/pbxsim/call_events.h"
#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/capability_results.h"
#include "testing/pbxsim/device_answers.h"
#include "testing/pbxsim/event_octets.h"
#include "testing/pbxsim/feature_events.h"
#include "testing/pbxsim/invoke_result.h"
#include "testing/pbxsim/monitor_services.h"
#include "testing/pbxsim/phone_queries.h"

namespace {

using namespace revi3de;
using namespace revi3de::receive_fuzz;
using pbxsim::Bytes;
using pbxsim::CallEvent;
using pbxsim::octets::IntegerContent;
using pbxsim::octets::Tlv;

std::string g_dir;
int g_written = 0;

// One seed: the set-up octet, then each message with its two length octets.
void Write(const std::string& name, std::uint8_t variant, const std::vector<Bytes>& messages) {
  Bytes seed{variant};
  for (const Bytes& m : messages) {
    seed.push_back(static_cast<std::uint8_t>(m.size() >> 8));
    seed.push_back(static_cast<std::uint8_t>(m.size()));
    seed.insert(seed.end(), m.begin(), m.end());
  }
  std::ofstream out(g_dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  ++g_written;
}

Bytes Encode(const CSTA3V6::CSTAMsg& message) {
  Bytes out(CSTA3V6::CSTAMsg::kEncodeBlockSize);
  out.resize(message.Encode(out.data(), out.size()));
  return out;
}

Bytes XrefOf(std::uint32_t line) {
  return Bytes(kCrossRefs[line].octets, kCrossRefs[line].octets + kCrossRefs[line].length);
}

CallEvent At(const std::string& kind, std::uint32_t line, Bytes call, const std::string& device) {
  CallEvent e;
  e.kind = kind;
  e.call = std::move(call);
  e.device = device;
  e.xref = XrefOf(line);
  return e;
}

// The event reports ----------------------------------------------------------------------

void CallEvents() {
  for (const std::string& kind : pbxsim::CallEventKinds()) {
    auto write = [&](const std::string& what, CallEvent e, std::uint8_t variant = 0) {
      Write("event_" + kind + "_" + what, variant, {pbxsim::EventReportInvoke(e)});
    };
    // The active call of line 0, seen at the station and at the far end.
    write("own_call", At(kind, 0, {0x00, 0x01}, "100"));
    CallEvent far = At(kind, 0, {0x00, 0x01}, "900");
    far.calling = "100";
    far.called = "900";
    write("far_end", far);
    // A call the line has not seen; the same while TAPI refuses it.
    CallEvent fresh = At(kind, 0, {0x00, 0x09}, "100");
    fresh.calling = "900";
    write("new_call", fresh);
    write("new_call_refused", fresh, kVariantRefuseNewCalls);
    // Another party's connection of a call the line has not seen (diverted: redirected from
    // 555 to 556).
    CallEvent stranger = At(kind, 1, {0x00, 0x99}, "555");
    stranger.to = "556";
    write("other_party_new_call", stranger);
    // The consultation call, and the held call with the active one as its partner.
    CallEvent consult = At(kind, 0, {0x00, 0x03}, "100");
    consult.secondary = Bytes{0x00, 0x01};
    consult.cause = 6;  // consultation
    write("consultation", consult);
    // The conference of line 1.
    CallEvent conference = At(kind, 1, {0x00, 0x05}, "200");
    conference.secondary = Bytes{0x00, 0x06};
    conference.to = "901";
    write("conference", conference);
    // The MULAP line: a member's appearance of the offered call.
    write("mulap_member", At(kind, 2, {0x00, 0x01}, "N<300>Sales/56"));
    write("mulap_known", At(kind, 2, {0x00, 0x01}, "N300/55"));
    // The full line: a call it has, and one it has no slot for.
    write("full_line_known", At(kind, 3, {kFullLineCallPrefix, 0x05}, "400"));
    write("full_line_new", At(kind, 3, {0x00, 0x0A}, "400"));
    // A call ID longer than the eight octets a slot keeps.
    write("call_id_too_long", At(kind, 0, Bytes(9, 0x42), "100"));
    // A monitor the provider does not know.
    CallEvent other = At(kind, 0, {0x00, 0x01}, "100");
    other.xref = {0x00, 0x00, 0x00, 0x09};
    write("other_monitor", other);
    // The station of the second node, reported by its own switch.
    write("second_node", At(kind, 3, {kFullLineCallPrefix, 0x07}, "400"),
          kVariantMultiNode | kVariantSecondSwitch);
    write("mode2", At(kind, 0, {0x00, 0x01}, "100"), kVariantEstablishMode2);
  }
  // A call's life at line 0, one event after the other.
  std::vector<Bytes> life;
  for (const char* kind : {"delivered", "established", "held", "retrieved", "transferred",
                           "connectionCleared"}) {
    CallEvent e = At(kind, 0, {0x00, 0x0B}, "100");
    e.calling = "900";
    e.called = "100";
    life.push_back(pbxsim::EventReportInvoke(e));
  }
  Write("event_call_life", 0, life);
}

void FeatureEvents() {
  for (const pbxsim::FeatureKind& kind : pbxsim::FeatureEventKinds()) {
    for (std::uint32_t line : {0u, 1u}) {
      CallEvent e = At(kind.name, line, {0x00, static_cast<std::uint8_t>(line == 0 ? 1 : 5)},
                       kStationNumbers[line]);
      e.text = "12";
      e.value = 1;
      e.to = "300";
      Write("feature_" + std::string(kind.name) + "_line" + std::to_string(line), 0,
            {pbxsim::EventReportInvoke(e)});
    }
    // A call the line does not know: the handler finds no slot of it.
    CallEvent unknown = At(kind.name, 0, {0x00, 0x7E}, kStationNumbers[0]);
    unknown.text = "12";
    unknown.value = 1;
    unknown.to = "300";
    Write("feature_" + std::string(kind.name) + "_unknown_call", 0,
          {pbxsim::EventReportInvoke(unknown)});
    // The station without a line, whose phone is open.
    CallEvent e = At(kind.name, 0, {0x00, 0x01}, "500");
    e.xref = {0x00, 0x00, 0x00, 0x05};
    Write("feature_" + std::string(kind.name) + "_no_line", 0, {pbxsim::EventReportInvoke(e)});
  }
}

// A charging event with currency units: the amount in currencyType's units times the
// multiplier (0 a thousandth .. 6 a thousand), as a total.
Bytes CurrencyCharge(std::uint32_t line, Bytes call, const std::string& device,
                     std::int32_t amount, std::int32_t multiplier) {
  const Bytes units = Tlv(0xA1, {Tlv(0x04, {pbxsim::octets::Octets("EUR")}),
                                 Tlv(0x02, {IntegerContent(amount)}),
                                 Tlv(0x0A, {IntegerContent(multiplier)})});
  const Bytes info = Tlv(0x30, {units, Tlv(0x0A, {IntegerContent(1)})});
  Bytes content = pbxsim::octets::Connection(call, device);
  pbxsim::octets::Append(content, pbxsim::octets::Device(device));
  pbxsim::octets::Append(content, info);
  const pbxsim::FeatureKind* charging = pbxsim::FindFeatureKind("charging");
  const Bytes argument = Tlv(
      0x30, {Tlv(0x55, {XrefOf(line)}),
             Tlv(charging->family_tag, {Tlv(charging->tag, {content})})});
  return Tlv(0xA1, {Tlv(0x02, {IntegerContent(1)}), Bytes{0x02, 0x01, 0x15}, argument});
}

void CurrencyCharges() {
  // Every multiplier for the active call of line 0, one after the other.
  std::vector<Bytes> each;
  for (std::int32_t multiplier = 0; multiplier <= 7; ++multiplier) {
    each.push_back(CurrencyCharge(0, {0x00, 0x01}, "100", 1234, multiplier));
  }
  Write("feature_charging_currency_multipliers", 0, each);
  // Amounts that fill the field or do not fit it, and below zero.
  Write("feature_charging_currency_amounts", 0,
        {CurrencyCharge(0, {0x00, 0x01}, "100", 0x7FFFFFFF, 6),
         CurrencyCharge(0, {0x00, 0x01}, "100", -5, 1),
         CurrencyCharge(0, {0x00, 0x01}, "100", 0, 0)});
  // A call the line does not know, the last slot of the full line, the conference line.
  Write("feature_charging_currency_unknown_call", 0,
        {CurrencyCharge(0, {0x00, 0x7E}, "100", 250, 1)});
  Write("feature_charging_currency_last_slot", 0,
        {CurrencyCharge(3, {kFullLineCallPrefix, 0x97}, "400", 250, 3)});
  Write("feature_charging_currency_conference", 0,
        {CurrencyCharge(1, {0x00, 0x06}, "200", 99, 2)});
}

// The answers to the provider's requests --------------------------------------------------

Bytes g_sent;
bool Capture(const BYTE* data, std::size_t length, DWORD, ULONG) {
  g_sent.assign(data, data + length);
  return true;
}

// The provider's invoke of the operation, built by its own builder under invoke ID id; empty
// when the provider has no builder of that operation.
Bytes ProviderInvoke(std::int32_t operation, DWORD id) {
  g_sent.clear();
  SetInvokeIDCounter(id - 1);
  CSTA3V6::AsnOcts call;
  call.Assign(reinterpret_cast<const unsigned char*>("\x00\x01"), 2);
  CSTA3V6::AsnOcts element;
  element.Assign(reinterpret_cast<const unsigned char*>("\x01"), 1);
  CSTA3V6::AsnOcts crossRef;
  crossRef.Assign(kCrossRefs[0].octets, kCrossRefs[0].length);
  const DWORD filter[13] = {0, 0, 0, 0xD4, 0x1800, 0, 0, 0, 0, 0x70, 0, 0, 0};
  const BYTE display[] = {'H', 'i'};
  switch (operation) {
    case 1: C3_Send_CSTA_AlternateCall("100", &call, "100", &call, 0); break;
    case 2: C3_Send_CSTA_Answer_call("100", &call, 0); break;
    case 5: C3_Send_CSTA_Clear_connection("100", &call, 0); break;
    case 6: C3_Send_CSTA_Conference_call("100", &call, "100", &call, 0); break;
    case 7: C3_Send_CSTA_Consultation_call("100", &call, 0); break;
    case 9: C3_Send_CSTA_Hold_call("100", &call, 0); break;
    case 10: C3_Send_CSTA_Make_call("100", "200", 0); break;
    case 13: C3_Send_CSTA_Reconnect_call("100", &call, 0); break;
    case 14: C3_Send_CSTA_Retrieve_call("100", &call, 0); break;
    case 16: C3_Send_CSTA_Transfer_call("100", &call, "100", &call, 0); break;
    case 50: C3_Send_CSTA_Single_step_transfer("100", &call, "777", 0, 0); break;
    case 51: C3_Send_CSTA_Escape_MAINT(10, 0); break;
    case 71: C3_Send_CSTA_Monitor_start("100", filter, 0); break;
    case 72: C3_Send_CSTA_change_MonitorFilter(crossRef, filter, 0); break;
    case 73: C3_Send_CSTA_Monitor_stop(crossRef, 0); break;
    case 74: C3_Send_CSTA_Snapshot_device("100", 0); break;
    case 201: C3_Send_CSTA_getLogicalDeviceInformation("100", 0); break;
    case 202: C3_Send_CSTA_getPhysicalDeviceInformation("100", 0); break;
    case 203: C3_Send_CSTA_getSwitchingFunctionCapabilities(0); break;
    case 218: C3_Send_CSTA_deflectCall("100", &call, "300", 0, "", 0); break;
    case 220: C3_Send_CSTA_directedPickupCall("100", &call, "200", 0); break;
    case 221: C3_Send_CSTA_groupPickupCall("100", 0); break;
    case 232: C3_Send_CSTA_generateDigits("100", &call, "123", 0); break;
    case 260: C3_Send_CSTA_Button_press("100", element, 0); break;
    case 262: C3_Send_CSTA_getButtonInformation_allButtons("100", 0); break;
    case 264: C3_Send_CSTA_getHookswitchStatus("100", 0); break;
    case 267: C3_Send_CSTA_getMessageWaitingIndicator("100", 0); break;
    case 269: C3_Send_CSTA_getMicrophoneMute("100", 0); break;
    case 271: C3_Send_CSTA_getSpeakerMute("100", 0); break;
    case 272: C3_Send_CSTA_getSpeakerVolume("100", 0); break;
    case 274: C3_Send_CSTA_setDisplay("100", display, sizeof display, 0); break;
    case 276: C3_Send_CSTA_setLampMode("100", element, 1, 0); break;
    case 277: C3_Send_CSTA_setMessageWaitingIndicator("100", 1, 0); break;
    case 279: C3_Send_CSTA_setMicrophoneMute("100", TRUE, 0); break;
    case 281: C3_Send_CSTA_setSpeakerMute("100", TRUE, 0); break;
    case 282: C3_Send_CSTA_setSpeakerVolume("100", element, 5, 0); break;
    case 308: C3_Send_CSTA_getDoNotDisturb("100", 0); break;
    case 309: C3_Send_CSTA_getForwarding("100", 0); break;
    case 316: C3_Send_CSTA_setDoNotDisturb("100", 1, 0); break;
    case 317: C3_Send_CSTA_setForwarding("100", "300", 0, TRUE, 0); break;
    default: break;
  }
  return g_sent;
}

// The simulated PBX's answer to the invoke: its call road, its monitoring services, its phones
// and its capability results; a plain return result otherwise.
Bytes Answer(std::int32_t operation, DWORD id, const pbxsim::PhoneBook& phones) {
  const Bytes invoke = ProviderInvoke(operation, id);
  pbxsim::InvokeHeader header{IntegerContent(static_cast<std::int32_t>(id)), operation};
  if (!invoke.empty()) {
    if (auto parsed = pbxsim::ParseInvoke(invoke)) header = *parsed;
    pbxsim::CallRoad road;
    const std::vector<Bytes> answers = road.Answer(invoke);
    if (!answers.empty()) return answers.front();
    std::uint32_t xref = 7;
    if (auto answer = pbxsim::AnswerMonitorService(invoke, &xref)) return *answer;
    if (auto answer = phones.Answer(invoke)) return *answer;
  }
  switch (operation) {
    case 201: return pbxsim::ReturnResult(header, pbxsim::LogicalDeviceInformationResult());
    case 202: return pbxsim::ReturnResult(header, pbxsim::PhysicalDeviceInformationResult());
    case 203: return pbxsim::ReturnResult(header, pbxsim::SwitchingFunctionCapsResult());
    default: return pbxsim::ReturnResult(header, {});
  }
}

pbxsim::PhoneBook Phones() {
  pbxsim::PhoneBook book;
  for (const char* line :
       {"100 button 01 label=Line1 function=line number=100 lamps=01",
        "100 button 02 label=Fwd function=forward", "100 lamp 01 mode=1 button=01",
        "100 hookswitch 01 onhook=no", "100 display 01 rows=2 columns=24 text=Hello",
        "100 apparatus 01 type=1 hookswitch=01"}) {
    std::string error;
    if (!book.Add(line, &error)) std::fprintf(stderr, "make_receive_seeds: %s\n", error.c_str());
  }
  return book;
}

// Operations whose handlers act by the requested feature of their entry.
bool ByFeature(std::int32_t operation) {
  for (std::int32_t op : {7, 10, 50, 51, 74, 260, 274, 282, 316, 317}) {
    if (op == operation) return true;
  }
  return false;
}

Bytes Error(DWORD id, std::uint8_t choice, std::uint8_t value) {
  return Tlv(0xA3, {Tlv(0x02, {IntegerContent(static_cast<std::int32_t>(id))}),
                    Bytes{0x02, 0x01, 0x01}, Tlv(choice, {Bytes{0x0A, 0x01, value}})});
}

Bytes Reject(DWORD id, std::uint8_t problemTag, std::uint8_t problem) {
  return Tlv(0xA4, {Tlv(0x02, {IntegerContent(static_cast<std::int32_t>(id))}),
                    Bytes{problemTag, 0x01, problem}});
}

void Answers() {
  const pbxsim::PhoneBook phones = Phones();
  for (std::size_t op = 0; op < kAnsweredOperationCount; ++op) {
    const std::int32_t operation = kAnsweredOperations[op];
    const std::string name = "op" + std::to_string(operation);
    for (bool phone : {false, true}) {
      const DWORD id = PendingInvokeID(op, 0, phone);
      const std::string kind = phone ? "_phone" : "_line";
      Write("result_" + name + kind, 0, {Answer(operation, id, phones)});
      Write("error_" + name + kind, 0, {Error(id, 0xA0, 3)});
      Write("reject_" + name + kind, 0, {Reject(id, 0x81, 1)});
    }
    if (!ByFeature(operation)) continue;
    for (std::size_t f = 1; f < kFeatureCount; ++f) {
      const DWORD id = PendingInvokeID(op, f, false);
      Write("result_" + name + "_feature" + std::to_string(kFeatures[f]), 0,
            {Answer(operation, id, phones)});
      Write("error_" + name + "_feature" + std::to_string(kFeatures[f]), 0,
            {Error(id, 0xA2, 2)});
    }
  }
  // An answer whose request is no longer pending, one beyond the invoke IDs, one of another
  // switch's request, and errors of the other error kinds.
  Write("result_not_pending", 0, {Answer(10, kFirstOwnInvokeID + 5, phones)});
  Write("result_invoke_id_0x8000", 0,
        {pbxsim::ReturnResult({IntegerContent(0x8000), 10}, {})});
  Write("result_other_switch", kVariantMultiNode | kVariantSecondSwitch,
        {Answer(10, PendingInvokeID(6, 0, false), phones)});
  for (std::uint8_t choice = 0xA0; choice <= 0xA8; ++choice) {
    char name[32];
    std::snprintf(name, sizeof name, "error_kind_%02x", choice);
    Write(name, 0, {Error(PendingInvokeID(1, 0, false), choice, 1)});
  }
  for (std::uint8_t tag = 0x80; tag <= 0x83; ++tag) {
    char name[32];
    std::snprintf(name, sizeof name, "reject_kind_%02x", tag);
    Write(name, 0, {Reject(PendingInvokeID(6, 0, false), tag, 2)});
  }
}

// The slots that pending requests prepared -------------------------------------------------

// Calls of the station that no request asked for, and the requests' own calls, while the
// requests that prepared slots wait; and each such request answered, refused or failed before
// a call the station did not ask for arrives.
void PreparedSlots(const pbxsim::PhoneBook& phones) {
  // An incoming call at the station of each line with prepared slots (lines 0 and 1), by each
  // event that can first report a call at the station's own connection.
  const auto incoming = [](std::uint32_t line, const std::string& kind, std::uint8_t id) {
    CallEvent e = At(kind, line, {0x00, id}, kStationNumbers[line]);
    e.calling = "900";
    e.called = kStationNumbers[line];
    return pbxsim::EventReportInvoke(e);
  };
  // The station's own call, dialled at the phone (not asked for) or asked for: its call
  // reaches the network, the far end rings, answers.
  const auto outgoing = [](std::uint32_t line, const std::string& kind, std::uint8_t id,
                           const std::string& device) {
    CallEvent e = At(kind, line, {0x00, id}, device);
    e.calling = kStationNumbers[line];
    e.called = "901";
    return pbxsim::EventReportInvoke(e);
  };
  for (std::uint32_t line : {0u, 1u}) {
    const std::string name = "prepared_line" + std::to_string(line);
    for (const char* kind : {"delivered", "established", "networkReached", "queued", "diverted",
                             "failed", "held", "serviceInitiated", "originated"}) {
      Write(name + "_incoming_" + kind, 0, {incoming(line, kind, 0x0D)});
    }
    // The call the requests wait for: initiated, originated, delivered and answered at the far
    // end; then a call offered to the station.
    Write(name + "_own_call_then_incoming", 0,
          {outgoing(line, "serviceInitiated", 0x0C, kStationNumbers[line]),
           outgoing(line, "originated", 0x0C, kStationNumbers[line]),
           outgoing(line, "delivered", 0x0C, "901"), outgoing(line, "established", 0x0C, "901"),
           incoming(line, "delivered", 0x0D)});
  }
  // Each preparing request answered, refused and failed, then an incoming call at its station.
  for (std::size_t r = 0; r < kPreparingRequestCount; ++r) {
    const PreparingRequest& request = kPreparingRequests[r];
    const DWORD id = PreparingInvokeID(r);
    const std::string name = "prepared_op" + std::to_string(request.operation);
    const Bytes call = incoming(request.line, "delivered", 0x0E);
    Write(name + "_result_then_incoming", 0, {Answer(request.operation, id, phones), call});
    Write(name + "_error_then_incoming", 0, {Error(id, 0xA0, 3), call});
    Write(name + "_reject_then_incoming", 0, {Reject(id, 0x81, 1), call});
  }
  // A make call's and a consultation's answer naming a call its station already holds (a call
  // connected, dialling, offered, held for a conference, or a conference member), and one
  // naming a new call, whose events then report its states in the request's slot.
  const auto namesCall = [](std::int32_t operation, DWORD id, std::uint8_t call) {
    const Bytes connection = Tlv(0x6B, {Tlv(0x80, {Bytes{0x00, call}})});
    return pbxsim::ReturnResult({IntegerContent(static_cast<std::int32_t>(id)), operation},
                                Tlv(0x30, {connection}));
  };
  for (std::size_t r = 0; r < kPreparingRequestCount; ++r) {
    const PreparingRequest& request = kPreparingRequests[r];
    if (request.operation != 10 && request.operation != 7) continue;
    const std::uint32_t line = request.line;
    Write("prepared_op" + std::to_string(request.operation) + "_result_names_new_call", 0,
          {namesCall(request.operation, PreparingInvokeID(r), 0x0C),
           outgoing(line, "originated", 0x0C, kStationNumbers[line]),
           outgoing(line, "delivered", 0x0C, "901"), outgoing(line, "established", 0x0C, "901")});
    const std::vector<std::uint8_t> held = request.line == 0
                                               ? std::vector<std::uint8_t>{0x01, 0x03, 0x04}
                                               : std::vector<std::uint8_t>{0x05, 0x06, 0x08};
    for (const std::uint8_t call : held) {
      char name[64];
      std::snprintf(name, sizeof name, "prepared_op%d_result_names_held_call_%02x",
                    request.operation, call);
      Write(name, 0, {namesCall(request.operation, PreparingInvokeID(r), call)});
    }
  }
  // The pickups' call: answered at the station's own connection.
  Write("prepared_pickup_own_call", 0,
        {pbxsim::EventReportInvoke(At("established", 1, {0x00, 0x0F}, "200"))});
}

// Snapshots that report calls, and the heartbeat ------------------------------------------

// The simulated PBX's snapshot of the station with these calls (its call queue's length given
// when set, else the number of calls), as the answer to the provider's snapshot invoke under
// invoke ID id.
Bytes SnapshotAnswer(DWORD id, const char* station, const std::vector<pbxsim::StationCall>& calls,
                     std::optional<int> queueLength = {}) {
  g_sent.clear();
  SetInvokeIDCounter(id - 1);
  C3_Send_CSTA_Snapshot_device(station, 0);
  pbxsim::DeviceBook book;
  for (const pbxsim::StationCall& call : calls) book.AddCall(station, call);
  if (queueLength) book.SetCallQueueLength(station, *queueLength);
  const std::vector<Bytes> answers = book.Answer(g_sent);
  return answers.empty() ? Bytes{} : answers.front();
}

void Snapshots() {
  const std::size_t op = OperationIndex(74);
  // The garbage collection's check of line 0 (its calls 00 01 with call data, 00 02 held,
  // 00 03 the consultation call, 00 04 offered).
  const DWORD garbage = PendingInvokeID(op, FeatureIndex(0x200), false);
  const char* station0 = kStationNumbers[PendingStation(op, FeatureIndex(0x200))];
  const auto call = [](std::uint8_t id, std::optional<int> simple, std::vector<int> compound = {},
                       std::string device = {}) {
    pbxsim::StationCall c;
    c.callID = {0x00, id};
    c.simpleState = simple;
    c.compoundState = std::move(compound);
    c.device = std::move(device);
    return c;
  };
  const auto garbageSeed = [&](const std::string& name, std::vector<pbxsim::StationCall> calls,
                               std::optional<int> queueLength = {}) {
    Write("snapshot_garbage_" + name, 0, {SnapshotAnswer(garbage, station0, calls, queueLength)});
  };
  garbageSeed("every_call", {call(1, 51), call(2, 52), call(3, 1), call(4, 50)});
  // The queue's length says the list is whole: the calls it leaves out are idle.
  garbageSeed("calls_gone", {call(1, 51), call(4, {}, {2})});
  // A queue longer than the list: the list may be cut, nothing is set idle.
  garbageSeed("list_cut", {call(1, 51)}, 5);
  garbageSeed("call_null", {call(1, 0)});
  garbageSeed("compound_null", {call(1, {}, {0, 3})});
  garbageSeed("no_call", {});
  garbageSeed("other_device", {call(1, 51, {}, "999")});
  // The snapshot at a line's start: the conference line 1 (calls 00 05 to 00 08) learns of the
  // calls it does not know, each with the state its simple or compound state gives.
  const DWORD initial = PendingInvokeID(op, FeatureIndex(0x100), false);
  const char* station1 = kStationNumbers[PendingStation(op, FeatureIndex(0x100))];
  const auto routed = [&](std::uint8_t id, std::optional<int> simple, std::vector<int> compound,
                          std::optional<int> route) {
    pbxsim::StationCall c = call(id, simple, std::move(compound));
    c.route = route;
    return c;
  };
  std::vector<pbxsim::StationCall> known = {call(5, 51), routed(0x20, 50, {}, 0),
                                            routed(0x21, 35, {}, 1), call(0x22, 36),
                                            call(0x23, 67), call(0x24, 99), call(0x25, 100),
                                            call(0x26, 1), call(0x27, 3), call(0x28, 83),
                                            call(0x29, 0), call(0x2A, 12)};
  Write("snapshot_initial_simple_states", 0, {SnapshotAnswer(initial, station1, known)});
  std::vector<pbxsim::StationCall> compound;
  std::uint8_t id = 0x30;
  for (const std::vector<int>& states :
       std::vector<std::vector<int>>{{1}, {2}, {3}, {4}, {5}, {6}, {0}, {7}, {}}) {
    for (std::optional<int> route : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1}}) {
      compound.push_back(routed(id++, {}, states, route));
    }
  }
  Write("snapshot_initial_compound_states", 0, {SnapshotAnswer(initial, station1, compound)});
  Write("snapshot_initial_other_device", 0,
        {SnapshotAnswer(initial, station1, {call(0x40, 51, {}, "999")})});
  Write("snapshot_initial_mode2", kVariantEstablishMode2,
        {SnapshotAnswer(initial, station1, {routed(0x41, 51, {}, 1)})});

  // The heartbeat: the switch confirms the escape that switches it on, then sends it under the
  // cross reference it confirmed (with the link supervision off and on), and under another.
  const std::size_t escape = OperationIndex(51);
  const DWORD start = PendingInvokeID(escape, 0, false);
  g_sent.clear();
  SetInvokeIDCounter(start - 1);
  C3_Send_CSTA_Escape_MAINT(10, 0);
  pbxsim::DeviceBook book;
  book.AnswerHeartbeats(0x4242);
  const std::vector<Bytes> confirmed = book.Answer(g_sent);
  if (confirmed.empty()) std::fprintf(stderr, "make_receive_seeds: no heartbeat confirmation\n");
  const Bytes confirmation = confirmed.empty() ? Bytes{} : confirmed.front();
  for (std::uint8_t variant : {std::uint8_t{0}, kVariantHeartbeat}) {
    const std::string suffix = variant == 0 ? "" : "_supervised";
    Write("escape_heartbeat_confirmed" + suffix, variant,
          {confirmation, pbxsim::HeartbeatInvoke(0x4242, 5), pbxsim::HeartbeatInvoke(0x4343, 6)});
  }
  Write("escape_heartbeat_unconfirmed", kVariantHeartbeat, {pbxsim::HeartbeatInvoke(0x4242, 5)});
}

// The association and the system status -------------------------------------------------

void Association() {
  const Bytes stamp{'A', 'P', 'S'}, version{'V', '3'};
  Write("acse_aare_accepted", 0, {Encode(CSTA3V6::Aare(0, 0, stamp, version))});
  Write("acse_aare_rejected", 0, {Encode(CSTA3V6::Aare(1, 1, stamp, version))});
  Write("acse_rlrq", 0, {Bytes{0x62, 0x03, 0x80, 0x01, 0x00}});
  Write("acse_rlre", 0, {Encode(CSTA3V6::Rlre(0))});
  Write("acse_abrt", 0, {Encode(CSTA3V6::Abrt(0, 0))});
  Write("acse_abrt_mode2", kVariantEstablishMode2, {Encode(CSTA3V6::Abrt(1, 0))});
  for (int status = 0; status <= 8; ++status) {
    Write("system_status_" + std::to_string(status), 0, {pbxsim::SystemStatusInvoke(status, 3)});
  }
  // The link comes up in mode 2: the monitors start again.
  Write("system_status_mode2", kVariantEstablishMode2, {pbxsim::SystemStatusInvoke(2, 4)});
}

// Messages that do not decode -------------------------------------------------------------

void Undecodable() {
  Write("garbage_short", 0, {pbxsim::Garbage(7, 1)});
  Write("garbage_long", 0, {pbxsim::Garbage(400, 2)});
  Write("empty_message", 0, {Bytes{}});
  Bytes cut = pbxsim::EventReportInvoke(At("delivered", 0, {0x00, 0x09}, "100"));
  cut.resize(cut.size() / 2);
  Write("event_cut_short", 0, {cut});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  g_dir = argv[1];
  SetTraceSwitch(false);
  SetCstaInvokeSender(&Capture);
  CallEvents();
  FeatureEvents();
  CurrencyCharges();
  Answers();
  PreparedSlots(Phones());
  Snapshots();
  Association();
  Undecodable();
  std::printf("make_receive_seeds: %d seeds in %s\n", g_written, g_dir.c_str());
  return 0;
}
