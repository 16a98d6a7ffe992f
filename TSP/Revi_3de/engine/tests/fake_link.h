// A link object for the send path's tests: it records what it is asked to send, answers with a
// chosen result and, when asked to, offers a queue interface with a chosen level.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Asn1/asn1_interfaces.h"
#include "TSP/Revi_3de/engine/send_path.h"

namespace revi3de::testing {

// A queue interface whose answers a test sets in advance. It lives as a plain member of the link,
// so Release only counts down and deletes nothing. The count starts at 0 and not at 1: it holds
// just the references handed out, and a caller that gives back what it took leaves it at 0.
class FakeQueue : public IQueueInfo {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // The level is written whatever the result says, so a caller that ignores a failed result would
  // still read a plausible number.
  HRESULT GetQueueHighWaterMark(INT* level) override {
    *level = highWaterMark;
    return result;
  }
  HRESULT ResetQueueHighWaterMark() override {
    // Counts attempts, failed ones included. The mark itself drops to 0 only on success, so a
    // refused reset leaves the old level to be read again.
    ++resets;
    if (SUCCEEDED(result)) highWaterMark = 0;
    return result;
  }
  HRESULT GetQueueCurrentStatus(INT* level) override {
    *level = current;
    return result;
  }

  INT current = 0;
  INT highWaterMark = 0;
  // Shared by the three queue calls: setting a failure here makes both reads and the reset fail
  // together.
  HRESULT result = S_OK;
  int resets = 0;
  std::atomic<LONG> refs{0};  // COM counts are taken from any thread
};

// The test owns the link, usually as a local variable, so AddRef and Release answer a constant 1
// and can never end its life. Requests the send path's tests have no use for answer E_NOTIMPL.
class FakeLink : public IAsn1Connection {
 public:
  struct Sent {
    std::vector<BYTE> data;
    ULONG reqId;
  };

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The reference is counted before the pointer goes out, as COM asks, and the caller has to
    // release it. With offerQueue false the link looks like one that has no queue interface, and
    // the out pointer is null.
    if (riid == IID_IQueueInfo && offerQueue) {
      queue.AddRef();
      *ppv = static_cast<IQueueInfo*>(&queue);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT get_EventSink(IUnknown**) override { return E_NOTIMPL; }
  HRESULT put_EventSink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_CstaPhase(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_CstaPhase(SHORT) override { return E_NOTIMPL; }
  HRESULT get_V24NackCounter(LONG*) override { return E_NOTIMPL; }
  HRESULT put_V24NackCounter(LONG) override { return E_NOTIMPL; }
  HRESULT get_V24AckTimeout(ULONG*) override { return E_NOTIMPL; }
  HRESULT put_V24AckTimeout(ULONG) override { return E_NOTIMPL; }
  HRESULT get_CapiDllName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CapiDllName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_RawDataEvent(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_RawDataEvent(SHORT) override { return E_NOTIMPL; }
  HRESULT get_OutputQueueSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_OutputQueueSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_Version(LONG*) override { return E_NOTIMPL; }
  HRESULT get_TransmissionInterval(LONG*) override { return E_NOTIMPL; }
  HRESULT put_TransmissionInterval(LONG) override { return E_NOTIMPL; }
  HRESULT ReqTcpConnection(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT ReqV24Connection(BSTR, LONG) override { return E_NOTIMPL; }
  HRESULT ReqS0Connection(SHORT, BSTR) override { return E_NOTIMPL; }
  HRESULT CloseConnection() override { return E_NOTIMPL; }
  HRESULT ReqSend(BYTE* data, LONG size, ULONG reqId) override {
    // The octets are copied, since the buffer belongs to the caller. The entry is made before
    // sendResult is returned, so a send that is answered with a failure appears in the list too.
    sent.push_back({std::vector<BYTE>(data, data + size), reqId});
    return sendResult;
  }
  HRESULT ReqPhase2SysLogin(BYTE*, LONG, ULONG) override { return E_NOTIMPL; }
  HRESULT ReqPhase2UserLogin(BSTR, BSTR, ULONG) override { return E_NOTIMPL; }
  HRESULT ReqPhase2Logoff(ULONG) override { return E_NOTIMPL; }

  std::vector<Sent> sent;
  HRESULT sendResult = S_OK;
  bool offerQueue = true;
  FakeQueue queue;
};

// The switches of a test: a link object per switch where one is set, the lost marks, and the
// supervision time-outs that ran.
class FakeSwitches : public SwitchLinkAccess {
 public:
  FakeSwitches() { SetSwitchLinkAccess(this); }
  // Puts null back, not whatever was registered before, so only one such object should exist at a
  // time.
  ~FakeSwitches() override { SetSwitchLinkAccess(nullptr); }
  // An ID of 64 or more gives null, the same answer as a switch for which no link was set.
  IAsn1Connection* LinkOf(DWORD id) override { return id < 64 ? links[id] : nullptr; }
  bool IsSwitchLinkLost(DWORD id) override { return id < 64 && lost[id]; }
  void SupervisionTimeOut(DWORD id) override { timeOuts.push_back(id); }

  // Not owned: each link set here must live as long as something may still send to its switch.
  IAsn1Connection* links[64] = {};
  // Independent of links, so a switch can be marked lost while its link object is still in place.
  bool lost[64] = {};
  std::vector<DWORD> timeOuts;
};

}  // namespace revi3de::testing
