#pragma once
// The COM face of the link server, for its clients: the class Asn1Connection, the interfaces
// IAsn1Connection and IQueueInfo that it serves, and the event interface IAsn1ConnectionEvent
// that a client implements. Slot order is the order of the virtual operations.
#include "platform/com.h"
#include "platform/oleauto.h"

// Class and type library. The identifiers have internal linkage, so that the module can be
// unloaded.
constexpr CLSID CLSID_Asn1Connection = {
    0x24ECA933, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};
constexpr GUID LIBID_ASN1Lib = {
    0x24ECA921, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};
constexpr IID IID_IAsn1Connection = {
    0x24ECA932, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};
constexpr IID IID_IQueueInfo = {
    0x860AE3C1, 0xF8AF, 0x44A9, {0xBE, 0xBE, 0xC4, 0x9D, 0x83, 0x67, 0x5C, 0x4F}};
constexpr IID IID_IAsn1ConnectionEvent = {
    0x24ECA938, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};
constexpr IID IID_IAsn1ConnectionEventDisp = {
    0x24ECA939, 0x8151, 0x11D3, {0xA3, 0x92, 0x00, 0x10, 0x4B, 0x4D, 0xFB, 0x35}};

// Dual interface, the class's default; DISPIDs in the comments.
struct IAsn1Connection : public IDispatch {
  virtual HRESULT get_EventSink(IUnknown** pVal) = 0;                                      // 1
  virtual HRESULT put_EventSink(IUnknown* newVal) = 0;                                     // 1
  virtual HRESULT get_CstaPhase(SHORT* pVal) = 0;                                          // 2
  virtual HRESULT put_CstaPhase(SHORT newVal) = 0;                                         // 2
  virtual HRESULT get_V24NackCounter(LONG* pVal) = 0;                                      // 3
  virtual HRESULT put_V24NackCounter(LONG newVal) = 0;                                     // 3
  virtual HRESULT get_V24AckTimeout(ULONG* pVal) = 0;                                      // 4
  virtual HRESULT put_V24AckTimeout(ULONG newVal) = 0;                                     // 4
  virtual HRESULT get_CapiDllName(BSTR* pVal) = 0;                                         // 5
  virtual HRESULT put_CapiDllName(BSTR newVal) = 0;                                        // 5
  virtual HRESULT get_RawDataEvent(SHORT* pVal) = 0;                                       // 6
  virtual HRESULT put_RawDataEvent(SHORT newVal) = 0;                                      // 6
  virtual HRESULT get_OutputQueueSize(LONG* pVal) = 0;                                     // 7
  virtual HRESULT put_OutputQueueSize(LONG newVal) = 0;                                    // 7
  virtual HRESULT get_Version(LONG* pVal) = 0;                                             // 8
  virtual HRESULT get_TransmissionInterval(LONG* pVal) = 0;                                // 9
  virtual HRESULT put_TransmissionInterval(LONG newVal) = 0;                               // 9
  virtual HRESULT ReqTcpConnection(LONG lHostPort, BSTR strHostIp) = 0;                    // 10
  virtual HRESULT ReqV24Connection(BSTR strCommPort, LONG lBaudRate) = 0;                  // 11
  virtual HRESULT ReqS0Connection(SHORT nController, BSTR strCalledNumber) = 0;            // 12
  virtual HRESULT CloseConnection() = 0;                                                   // 13
  virtual HRESULT ReqSend(BYTE* pData, LONG lDataSize, ULONG ulReqId) = 0;                 // 14
  virtual HRESULT ReqPhase2SysLogin(BYTE* pSysPwd, LONG lSysPwdSize, ULONG ulReqId) = 0;   // 15
  virtual HRESULT ReqPhase2UserLogin(BSTR strUserId, BSTR strUserPwd, ULONG ulReqId) = 0;  // 16
  virtual HRESULT ReqPhase2Logoff(ULONG ulReqId) = 0;                                      // 17
};

// Dual interface: the state of the send queue.
struct IQueueInfo : public IDispatch {
  virtual HRESULT GetQueueHighWaterMark(INT* nLevel) = 0;  // 1
  virtual HRESULT ResetQueueHighWaterMark() = 0;           // 2
  virtual HRESULT GetQueueCurrentStatus(INT* nLevel) = 0;  // 3
};

// Implemented by the client; the server ignores the results. Fired one at a time, in order, on
// the thread that last set EventSink. Buffers and texts are valid only during the call.
struct IAsn1ConnectionEvent : public IUnknown {
  virtual HRESULT Connect() = 0;
  virtual HRESULT Disconnect(HRESULT hCause) = 0;
  virtual HRESULT Send(HRESULT hResult, ULONG uReqId) = 0;
  virtual HRESULT Receive(HRESULT hResult, BYTE* pData, LONG lDataSize) = 0;
  virtual HRESULT Error(HRESULT hError) = 0;
  // The two texts are plain NUL-terminated wide strings owned by the server.
  virtual HRESULT Phase2Login(BSTR strSwStemPel, BSTR strSwSachNummer, DATE dtUserCreated,
                              DATE dtUserLastUsed) = 0;
  virtual HRESULT RawTxBuffer(BYTE* pData, LONG lDataSize) = 0;
  virtual HRESULT RawRxBuffer(BYTE* pData, LONG lDataSize) = 0;
};

// The same events as a dispatch interface (DISPIDs 1 to 8). Accepted as a sink, never called.
struct IAsn1ConnectionEventDisp : public IDispatch {};
