#include "Asn1/bsc_engine.h"

#include <cstring>

namespace {
constexpr BYTE kStartBlock[5] = {CBscEngine::DLE, CBscEngine::STX, CBscEngine::DLE, CBscEngine::ETX,
                                 0x13};
constexpr DWORD kIoDevice = 1117;  // ERROR_IO_DEVICE
}  // namespace

CBscEngine::CBscEngine() = default;
CBscEngine::~CBscEngine() = default;

// Grows in steps of 16 bytes and never shrinks, so repeated blocks of one size allocate once.
void CBscEngine::Append(std::vector<BYTE>& buffer, const BYTE* pData, size_t n) {
  const size_t needed = buffer.size() + n;
  if (needed > buffer.capacity()) buffer.reserve((needed / 16 + 1) * 16);
  buffer.insert(buffer.end(), pData, pData + n);
}

void CBscEngine::Reset() {
  m_dwRxState = kHunt;
  m_Rx.clear();
  m_dwTxState = kIdle;
  m_Frame.clear();
  m_bEnqPending = 0;
  ResetSequence();
}

void CBscEngine::ResetSequence() {
  m_bAckPending = 0;
  m_byRxToggle = 0;
  m_byAckChar = '0';
  m_byExpectedAck = '0';
}

void CBscEngine::AbortTransfer() {
  m_byAckChar = m_byExpectedAck = '0';
  m_dwTxState = kIdle;
  m_Frame.clear();
  m_bySum = 0;
  m_dwRxState = kHunt;
  m_Rx.clear();
  m_byRxSum = 0;
  m_bEnqPending = 0;
  m_byRxToggle = 0;
}

void CBscEngine::GiveUpBlock() {
  m_Frame.clear();
  m_bySum = 0;
  m_dwTxState = kIdle;
  OnBlockFailed();
}

void CBscEngine::RejectBlock() {
  m_byAckChar = NAK;
  m_bAckPending = 1;
}

int CBscEngine::Write(const BYTE* pData, DWORD dwLength) {
  if (WriteBytes(pData, dwLength)) return 1;
  const DWORD code = GetLastError();
  AbortTransfer();
  SetLastError(code);
  return 0;
}

int CBscEngine::BuildFrame(const BYTE* pData, DWORD dwLength) {
  m_bEnqPending = 0;
  m_dwTxState = kSendPending;
  m_Frame.clear();
  m_bySum = 0;
  const BYTE start[2] = {DLE, STX};
  Append(m_Frame, start, 2);
  DWORD run = 0;  // start of the bytes not yet appended
  for (DWORD i = 0; i < dwLength; ++i) {
    if (pData[i] != DLE) {
      m_bySum = static_cast<BYTE>(m_bySum + pData[i]);
      continue;
    }
    Append(m_Frame, pData + run, i - run);
    const BYTE doubled[2] = {DLE, DLE};
    Append(m_Frame, doubled, 2);
    m_bySum = static_cast<BYTE>(m_bySum + 0x20);
    run = i + 1;
  }
  Append(m_Frame, pData + run, dwLength - run);
  m_bySum = static_cast<BYTE>(m_bySum + 0x13);
  const BYTE end[3] = {DLE, ETX, m_bySum};
  Append(m_Frame, end, 3);
  return RunSendState();
}

int CBscEngine::RunSendState() {
  if (m_bAckPending && CanWrite()) {
    m_bAckPending = 0;
    if (m_byAckChar == NAK) {
      const BYTE nak = NAK;
      return Write(&nak, 1);
    }
    const BYTE ack[2] = {DLE, m_byAckChar};
    return Write(ack, 2);
  }
  if (m_bStartPending && CanWrite()) {
    m_bStartPending = 0;
    m_bStartAwaitingAck = 1;
    ResetSequence();
    if (!Write(kStartBlock, sizeof kStartBlock)) return 0;
    StartAckTimer();
    return 1;
  }
  switch (m_dwTxState) {
    case kIdle:
      if (m_bStartAwaitingAck && AckTimerExpired()) {
        AbortTransfer();
        SetLastError(kIoDevice);
        return 0;
      }
      break;
    case kAwaitAck:
      if (!m_bEnqPending && AckTimerExpired()) {
        if (RetryAfterTimeout()) {
          m_bEnqPending = 1;
        } else {
          GiveUpBlock();
        }
      }
      break;
    case kSendPending:
      if (CanWrite()) {
        m_dwTxState = kAwaitAck;
        if (!Write(m_Frame.data(), static_cast<DWORD>(m_Frame.size()))) return 0;
        StartAckTimer();
      }
      break;
    default:
      break;
  }
  if (m_bEnqPending && CanWrite()) {
    m_bEnqPending = 0;
    StartAckTimer();
    const BYTE enq[2] = {DLE, ENQ};
    if (!Write(enq, 2)) return 0;
  }
  return 1;
}

int CBscEngine::OnRxByte(const BYTE* pData, DWORD dwLength) {
  size_t offset = 0;
  while (offset < dwLength) offset += RxStep(pData + offset, dwLength - offset);
  return 1;
}

size_t CBscEngine::RxStep(const BYTE* p, size_t n) {
  const BYTE b = p[0];
  switch (m_dwRxState) {
    case kHunt:
      if (b == DLE) {
        m_dwRxState = kAfterDle;
      } else if (b == NAK && m_dwTxState == kAwaitAck) {
        m_bEnqPending = 0;
        if (RetryAfterNak()) {
          m_dwTxState = kSendPending;  // the same frame again, the same answer expected
        } else {
          GiveUpBlock();
        }
      }
      return 1;
    case kAfterDle:
      m_dwRxState = kHunt;
      if (b == STX) {
        m_Rx.clear();
        m_byRxSum = 0;
        m_dwRxState = kInData;
      } else if (b == ENQ) {
        m_bAckPending = 1;  // the last answer again
      } else if (b == '0' || b == '1') {
        if (m_bStartAwaitingAck) {
          if (b == '0') {
            m_bStartAwaitingAck = 0;
            m_byExpectedAck = m_byExpectedAck == '0' ? '1' : '0';
            OnStartAcknowledged();
          }
        } else if (m_dwTxState == kAwaitAck) {
          m_bEnqPending = 0;
          if (b == m_byExpectedAck) {
            m_dwTxState = kIdle;
            m_Frame.clear();
            m_byExpectedAck = m_byExpectedAck == '0' ? '1' : '0';
            OnBlockAcknowledged();
          }
        }
      }
      return 1;
    case kInData: {
      if (b == DLE) {
        m_dwRxState = kDataDle;
        return 1;
      }
      const void* dle = std::memchr(p, DLE, n);
      const size_t run = dle ? static_cast<size_t>(static_cast<const BYTE*>(dle) - p) : n;
      if (m_Rx.size() + run > kMaxBlockData) {
        // A block that never ends: dropped, and the receiver hunts for the next start.
        m_Rx.clear();
        m_dwRxState = kHunt;
        return run;
      }
      BYTE sum = m_byRxSum;
      for (size_t i = 0; i < run; ++i) sum = static_cast<BYTE>(sum + p[i]);
      m_byRxSum = sum;
      Append(m_Rx, p, run);
      return run;
    }
    case kDataDle:
      if (b == ETX) {
        m_byRxSum = static_cast<BYTE>(m_byRxSum + 0x13);
        m_dwRxState = kAwaitBcc;
      } else if (b == DLE) {
        m_dwRxState = kInData;
        if (m_Rx.size() + 1 > kMaxBlockData) {
          m_Rx.clear();
          m_dwRxState = kHunt;
        } else {
          m_byRxSum = static_cast<BYTE>(m_byRxSum + 0x20);
          Append(m_Rx, &b, 1);
        }
      } else {
        m_Rx.clear();  // broken: dropped without an answer
        m_dwRxState = kHunt;
      }
      return 1;
    case kAwaitBcc:
      m_dwRxState = kHunt;
      if (b != m_byRxSum) {
        RejectBlock();
      } else if (m_Rx.empty()) {
        ResetSequence();
        m_bAckPending = 1;
        OnStartAcknowledged();
      } else {
        m_bAckPending = 1;
        m_byAckChar = m_byRxToggle ? '1' : '0';
        m_byRxToggle ^= 1;
        OnBlockReceived(m_Rx.data(), static_cast<DWORD>(m_Rx.size()));
      }
      return 1;
    default:
      m_dwRxState = kHunt;
      return 1;
  }
}
