#pragma once
// A provider with one open station line (and optionally its phone) in a Phase III System, the
// invoke sender replaced by a recorder, the completions and line and phone messages recorded,
// and start-up services whose pump counts its passes. For the tests of the call-control
// exports and of the handlers of the switch's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/engine/device_tables.h"
#include "TSP/Revi_3de/engine/engine_lock.h"
#include "TSP/Revi_3de/engine/invoke_builders.h"
#include "TSP/Revi_3de/engine/invoke_table.h"
#include "TSP/Revi_3de/engine/provider_record.h"
#include "TSP/Revi_3de/engine/switch_connector.h"
#include "TSP/Revi_3de/engine/tests/fake_number_directory.h"
#include "TSP/Revi_3de/store/zevo_cfg.h"
#include "TSP/Revi_3de/tspi/tests/startup_services_stub.h"
#include "TSP/Revi_3de/tspi/tspi_startup.h"
#include "csta/asn1/csta_error_definition.h"
#include "csta/asn1/remote_operations_apdus.h"
#include "csta/msg/csta_msg.h"

namespace revi3de::testing {

struct Sent {
  std::vector<BYTE> bytes;
  DWORD dwSwitchID;
  ULONG ulReqId;
  int32_t operation;  // of the decoded invoke; -1 when it does not decode
  bool Holds(const std::string& text) const {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }
};

struct Message {
  bool phone;
  const void* handle;  // htLine or htPhone
  HTAPICALL htCall;
  DWORD message;
  DWORD_PTR p1, p2, p3;
};

struct Completion {
  DRV_REQUESTID request;
  LONG result;
};

inline std::vector<Sent> g_sent;
inline std::vector<Message> g_messages;
inline std::vector<Completion> g_completions;

inline bool RecordSend(const BYTE* data, std::size_t length, DWORD dwSwitchID, ULONG ulReqId) {
  Sent s{std::vector<BYTE>(data, data + length), dwSwitchID, ulReqId, -1};
  CSTA3V6::CSTAMsg message;
  if (CSTA3V6::CSTAMsg::Decode(message, data, length) && message.get_rOSE() != nullptr &&
      message.get_rOSE()->get_roiv_apdu() != nullptr) {
    s.operation = message.get_rOSE()->get_roiv_apdu()->operation_value;
  }
  g_sent.push_back(std::move(s));
  return true;
}

inline void RecordLineEvent(HTAPILINE line, HTAPICALL call, DWORD message, DWORD_PTR p1,
                            DWORD_PTR p2, DWORD_PTR p3) {
  g_messages.push_back({false, line, call, message, p1, p2, p3});
}
inline void RecordPhoneEvent(HTAPIPHONE phone, DWORD message, DWORD_PTR p1, DWORD_PTR p2,
                             DWORD_PTR p3) {
  g_messages.push_back({true, phone, nullptr, message, p1, p2, p3});
}
inline void RecordCompletion(DRV_REQUESTID request, LONG result) {
  g_completions.push_back({request, result});
}

class PumpServices : public StubStartupServices {
 public:
  int pumps = 0;
  bool lockFreeWhilePumping = true;
  std::function<void()> onPump;

  void PumpMessagesFor(DWORD) override {
    ++pumps;
    // Another thread must be able to take the engine lock meanwhile.
    bool free = false;
    std::thread other([&free] {
      free = CRITICALSECTIONFORALLTSPIAPI.TryEnter();
      if (free) LeaveCriticalSection(&CRITICALSECTIONFORALLTSPIAPI);
    });
    other.join();
    if (!free) lockFreeWhilePumping = false;
    if (onPump) onPump();
  }
};

// The argument of a recorded invoke as its type; the message holds it.
template <class T>
const T* ArgumentOf(const Sent& sent, CSTA3V6::CSTAMsg* message) {
  if (!CSTA3V6::CSTAMsg::Decode(*message, sent.bytes.data(), sent.bytes.size())) return nullptr;
  return dynamic_cast<const T*>(message->get_rOSE()->get_roiv_apdu()->argument);
}

// The switch's refusal of invoke `invokeID`: a universal failure of the operation class.
inline CSTA3V6::CSTAMsg Failure(DWORD invokeID) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::ROERapdu& error = message.set_rOSE().set_roer_apdu();
  error.invokeID = static_cast<int32_t>(invokeID);
  error.parameter = new CSTA3V6::UniversalFailure;
  error.parameter->set_operation() = 12;
  return message;
}

inline const HTAPILINE kHtLine = reinterpret_cast<HTAPILINE>(0x5100);
inline const HTAPIPHONE kHtPhone = reinterpret_cast<HTAPIPHONE>(0x5200);
inline HTAPICALL Ht(std::uintptr_t n) { return reinterpret_cast<HTAPICALL>(0x9000 + n); }

class CallControlTest : public ::testing::Test {
 protected:
  static constexpr DWORD kStation = 1;

  void SetUp() override {
    g_sent.clear();
    g_messages.clear();
    g_completions.clear();
    saved_ = new ZEVO_CFG_t(dadi32Config);
    std::memset(&dadi32Config, 0, sizeof dadi32Config);
    dadi32Config.dwSystem = 2;
    dadi32Config.dwNumStations = 3;
    dadi32Config.dwEstablishCSTAMode = 3;
    dadi32Config.dwAsn1QueueMaxInvokePercentage = 80;
    std::strcpy(dadi32Config.szStationID[kStation], "3001");
    ResetWholeInvokeIDtable();
    previousSender_ = SetCstaInvokeSender(&RecordSend);
    SetAsyncCompletionProc(&RecordCompletion);
    SetStartupServices(&services_);
    SetTraceSwitch(false);
    line_ = static_cast<LINE_STRUCTURE*>(AllocZeroed(sizeof(LINE_STRUCTURE)));
    InitLineStructure(line_, kStation);
    line_->htLine = kHtLine;
    line_->lpfnEventProc = &RecordLineEvent;
    line_->CrossRefID.length = 4;
    line_->bInitialQueryDone = 1;
    line_->bInService = 1;
    provider.apLine[kStation] = line_;
    provider.adwDeviceIDLine[kStation] = 7;
    provider.adwSwitchID[kStation] = 0;
    SetSwitchesConnected(true);
  }

  static void SetSwitchesConnected(bool up) {
    for (DWORD s = 0; s < 4; ++s) SwitchLinks().abSwitchConnected[s] = up ? 1 : 0;
  }

  void TearDown() override {
    SetSwitchesConnected(false);
    ClosePhone();
    if (provider.apLine[kStation] != nullptr) FreeLineStructure(provider.apLine[kStation]);
    provider.apLine[kStation] = nullptr;
    ResetWholeInvokeIDtable();
    SetStartupServices(nullptr);
    SetAsyncCompletionProc(nullptr);
    SetCstaInvokeSender(previousSender_);
    SetTraceSwitch(true);
    dadi32Config = *saved_;
    delete saved_;
  }

  void OpenPhone() {
    phone_ = static_cast<PHONE_STRUCTURE*>(AllocZeroed(sizeof(PHONE_STRUCTURE)));
    InitPhoneStructure(phone_, kStation);
    phone_->htPhone = kHtPhone;
    phone_->lpfnPhoneEventProc = &RecordPhoneEvent;
    provider.apPhone[kStation] = phone_;
  }
  void ClosePhone() {
    if (phone_ == nullptr) return;
    provider.apPhone[kStation] = nullptr;
    LocalFree(phone_);
    phone_ = nullptr;
  }

  // Frees the entries of the global call list a test made, with their linkage and data.
  static void FreeGlobalCalls() {
    for (GLOBALCALL_CLIST_ENTRY* e : globalcall_clist_all_nodes) {
      delete[] e->CallLinkageID.data;
      delete[] static_cast<BYTE*>(e->lpCallData);
      delete e;
    }
    globalcall_clist_all_nodes.clear();
  }

  // Puts slot k into a state with a call ID and TAPI handle, as the events would.
  HDRVCALL Call(DWORD k, DWORD state, BYTE callId = 0x40) {
    line_->dwCallState[k] = state;
    line_->htCall[k] = Ht(k);
    line_->localCallID[k].data[0] = callId;
    line_->localCallID[k].length = 1;
    NoteCallKey(line_, k);
    return CallHandleOf(line_, k);
  }
  // A connected, confirmed call in slot k that the station talks on.
  HDRVCALL Active(DWORD k, BYTE callId = 0x40) {
    const HDRVCALL call = Call(k, LINECALLSTATE_CONNECTED, callId);
    line_->dwCallStateMode[k] = LINECONNECTEDMODE_CONFIRMED;
    line_->ActiveCall = static_cast<int>(k);
    return call;
  }

  // The one entry in use, or nullptr.
  static INVOKEIDTABLE_ENTRY* OnlyEntry(DWORD* invokeID = nullptr) {
    INVOKEIDTABLE_ENTRY* found = nullptr;
    for (DWORD id = 0; id < INVOKEIDTABLE_SIZE; ++id) {
      if (!provider.InvokeIDtable[id].bInUse) continue;
      if (found != nullptr) return nullptr;
      found = &provider.InvokeIDtable[id];
      if (invokeID != nullptr) *invokeID = id;
    }
    return found;
  }

  static DWORD Pending(int32_t operation, DWORD dwRequestID, DWORD feature = 0,
                       DWORD station = kStation, DWORD bPhone = 0, DWORD dwSwitchID = 0) {
    const DWORD id = GetNextInvokeID();
    RecordInvokeIDtable(id, dwSwitchID, operation, dwRequestID, station, feature, bPhone);
    return id;
  }

  ZEVO_CFG_t* saved_ = nullptr;
  CstaInvokeSender previousSender_ = nullptr;

 public:
  // Every number the switches are asked about is a station at switch s (-1: at none).
  void PartnerAt(DWORD s) {
    directory_.anyExtension = [s](const char*) { return static_cast<int>(s); };
  }

  PumpServices services_;
  FakeNumberDirectory directory_;
  LINE_STRUCTURE* line_ = nullptr;
  PHONE_STRUCTURE* phone_ = nullptr;
};

// Answers of the switch.
inline CSTA3V6::CSTAMsg Result(DWORD invokeID, int32_t operation = -1,
                               CSTA3V6::AsnType* value = nullptr) {
  CSTA3V6::CSTAMsg message;
  CSTA3V6::RORSapdu& result = message.set_rOSE().set_rors_apdu();
  result.invokeID = static_cast<int32_t>(invokeID);
  if (operation >= 0) {
    result.rORSapduSeq = new CSTA3V6::RORSapduSeq;
    result.rORSapduSeq->operation_value = operation;
    result.rORSapduSeq->result = value;
  }
  return message;
}

}  // namespace revi3de::testing
