// The configuration block: filled from the store, and handed to the running provider through
// the UI callback after a save.
#include <cstring>
#include <memory>
#include <new>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

// Call slots on hold are kept by the snapshot clean-up on the PBX types without DerurMille.
constexpr DWORD kLineCallStateOnHold = 0x400;

void CopyNode(ZEVO_NODE_ID_t& record, const CNodeIDInfo& node) {
  record.nVNodeID = node.nVNodeID;
  record.dwIPAddress = node.dwIPAddress;
  record.dwIPPort = node.dwIPPort;
  CopyTextField(record.szBoxName, node.sBoxName.c_str());
  CopyTextField(record.szCountryCode, node.sCountryCode.c_str());
  CopyTextField(record.szLocalAreaCode, node.sLocalAreaCode.c_str());
  CopyTextField(record.szPBXNumber, node.sPBXNumber.c_str());
  record.bLCRFlag = static_cast<DWORD>(node.bLCRFlag);
  CopyTextField(record.szCurrencyType, node.sCurrencyType.c_str());
}

void MarkNodeUnused(ZEVO_NODE_ID_t& record) {
  record.nVNodeID = -1;
  record.dwIPAddress = 0;
  record.dwIPPort = 0;
}

}  // namespace

void CZevoReg::GetConfigStructure(ZEVO_CFG_t* block) {
  if (block == nullptr) return;
  std::lock_guard lock(m_lock);
  const ZevoSettings& s = m_settings;
  // The whole block starts out zero, so that nothing of earlier contents or of the memory it
  // lives in travels with it, and equal stores give equal blocks.
  std::memset(block, 0, sizeof *block);

  block->dwPort = s.Port;
  block->dwSystem = s.System;

  // Stations: every configured one in list order, the neutral line (link 0) left out. The block
  // holds at most kMaxStations; the rest is not carried.
  DWORD stations = 0;
  for (const CStation* station : m_stations) {
    if (station == nullptr || station->cntLink == 0) continue;
    if (stations == static_cast<DWORD>(kMaxStations)) {
      OutputDebugString("Revi_3de DBA: GetConfigStructure: more stations than the block holds\n");
      break;
    }
    CopyTextField(block->szStationID[stations], station->StationID.c_str());
    CopyTextField(block->szStationName[stations], station->StationName.c_str());
    ++stations;
  }
  block->dwNumStations = stations;

  // Nodes: all boxes for System 3, the linked dispatchers for System 5, none otherwise.
  const std::vector<CNodeIDInfo*>* nodes = nullptr;
  if (s.System == 3) nodes = &m_boxNodes;
  if (s.System == 5) nodes = &m_nodes;
  DWORD copied = 0;
  if (nodes != nullptr) {
    for (const CNodeIDInfo* node : *nodes) {
      if (node == nullptr) continue;
      if (copied == static_cast<DWORD>(kMaxNodes)) {
        OutputDebugString("Revi_3de DBA: GetConfigStructure: more nodes than the block holds\n");
        break;
      }
      CopyNode(block->node_id[copied], *node);
      ++copied;
    }
  }
  for (DWORD n = copied; n < static_cast<DWORD>(kMaxNodes); ++n) MarkNodeUnused(block->node_id[n]);
  block->dwNumNodes = copied;

  CopyTextField(block->szUSBSaddr, s.USBSaddr.c_str());
  block->dwCheckInterval = s.CheckInterval;
  block->dwCheckTimeOut = s.CheckTimeOut;
  block->dwGarbage = s.Garbage;
  block->dwBaudRate = s.BaudRate;
  CopyTextField(block->szPassWord, s.PassWord.c_str());
  // The length tells the login how many octets of the password field to send; it never reaches
  // past the field.
  constexpr DWORD kPassWordRoom = sizeof block->szPassWord - 1;
  block->byPassWordLength = static_cast<BYTE>(
      (s.PassWordLength & 0xFF) <= kPassWordRoom ? s.PassWordLength & 0xFF : kPassWordRoom);
  block->dwZuvovo = s.Zuvovo;
  block->dwTrace = s.Trace;
  CopyTextField(block->szTrunkLow, s.TrunkLow.c_str());
  CopyTextField(block->szTrunkHigh, s.TrunkHigh.c_str());
  CopyTextField(block->szMOHRCALow, s.MOH_RCA_Low.c_str());
  CopyTextField(block->szMOHRCAHigh, s.MOH_RCA_High.c_str());
  CopyTextField(block->szCapiDll, s.CAPI2032_DLL.c_str());
  block->dwCAPIcontroller = s.CAPIcontroller;
  const bool keepsHeldCalls =
      (s.System == 0 || s.System == 1 || s.System == 2 || s.System == 4) && s.DerurMille == 0;
  block->dwSnapshotExemptCallStates = keepsHeldCalls ? kLineCallStateOnHold : 0;
  block->dwIPaddress00 = s.IPaddress00;
  block->dwIPport00 = s.IPport00;
  CopyTextField(block->szAMHOSTpassword, s.AMHOSTpassword.c_str());
  CopyTextField(block->szCSTAUser, s.CSTAUser.c_str());
  block->dwTransmissionInterval = s.TransmissionInterval;
  block->dwMaxInvokeTimeOut = s.MaxInvokeTimeOut;
  block->dwEstablishCSTA = s.EstablishCSTA;
  block->dwEstablishCSTATimeOut = s.EstablishCSTATimeOut;
  block->dwEstablishCSTAMode = s.EstablishCSTAMode;
  block->dwRCAByIndex = s.RCAByIndex;
  block->dwCreateDispatchThreadTimeOut = s.CreateDispatchThreadTimeOut;
  block->dwReleaseDispatchThreadTimeOut = s.ReleaseDispatchThreadTimeOut;
  block->dwCreateTimerThreadTimeOut = s.CreateTimerThreadTimeOut;
  block->dwReleaseTimerThreadTimeOut = s.ReleaseTimerThreadTimeOut;
  block->dwAsn1QueueMaxInvokePercentage = m_dwAsn1QueueMaxInvokePercentage;
  block->dwAsn1QueueMaxEstablishPercentage = m_dwAsn1QueueMaxEstablishPercentage;
  block->dwAsn1QueueMaxGarbagePercentage = m_dwAsn1QueueMaxGarbagePercentage;
  block->dwAsn1QueueMaxQueryPercentage = m_dwAsn1QueueMaxQueryPercentage;
  block->dwInitialPhoneQueryTimeoutTickcountMulti = m_dwInitialPhoneQueryTimeoutTickcountMulti;

  // One-line mode: one station, the registry-only one, and the one PBX reached directly.
  if (IsRegistryConfigMode()) {
    CopyTextField(block->szStationID[0], m_sOLMStationID.c_str());
    CopyTextField(block->szStationName[0], m_sOLMStationName.c_str());
    block->node_id[0].dwIPAddress = s.IPaddress00;
    block->node_id[0].dwIPPort = s.IPport00;
    block->dwNumStations = 1;
    block->dwNumNodes = 1;
  }
}

void CZevoReg::SetUICallback(TUISPIDLLCALLBACK callback, DWORD_PTR objectID, DWORD objectType) {
  std::lock_guard lock(m_lock);
  m_lpfnUIDLLCallback = callback;
  m_dwUIObjectID = objectID;
  m_dwUIObjectType = objectType;
}

BOOL CZevoReg::NotifyTspConfigChange() {
  std::lock_guard lock(m_lock);
  if (m_lpfnUIDLLCallback == nullptr) return FALSE;
  std::unique_ptr<ZEVO_CFG_t> block(new (std::nothrow) ZEVO_CFG_t);
  if (!block) {
    OutputDebugString(
        "Revi_3de_UI: Could not allocate memory             for the structure ZEVO_CFG_t\n"
        "The TSP will not be notified of the configuration changes");
    return FALSE;
  }
  GetConfigStructure(block.get());
  const LONG result = m_lpfnUIDLLCallback(m_dwUIObjectID, m_dwUIObjectType, block.get(),
                                          static_cast<DWORD>(sizeof *block));
  ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_INFORMATION_TYPE, CAT_UI_CONFIG_CHANGE, 4038,
                 "TSP's OnConfigChange callback function called", 0, nullptr);
  if (result != 0) {
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text, "\n\nRevi_3de_UI.dll: TUISPI_providerConfig, lCallBackResult = %08lxH\n",
                static_cast<DWORD>(result));
    OutputDebugString(text);
  }
  return TRUE;
}

}  // namespace revi3de
