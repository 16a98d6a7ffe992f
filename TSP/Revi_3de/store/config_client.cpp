#include "TSP/Revi_3de/store/config_client.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TSP/Revi_3de/diagnostics/checked_format.h"
#include "TSP/Revi_3de/diagnostics/tsp_event_log.h"
#include "TSP/Revi_3de/diagnostics/tsp_trace.h"
#include "TSP/Revi_3de/store/config_store.h"
#include "platform/com_error.h"
#include "platform/debug_output.h"
#include "platform/event_log.h"

namespace revi3de {
namespace {

constexpr DWORD kThreadTimeOutMin = 500;
constexpr DWORD kThreadTimeOutMax = 300000;

LPCSTR Text(LPCSTR text) { return text != nullptr ? text : ""; }

DWORD Clamp(DWORD value, DWORD low, DWORD high) { return std::min(std::max(value, low), high); }

DWORD Times(DWORD a, DWORD b) {
  const std::uint64_t product = static_cast<std::uint64_t>(a) * b;
  return product > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(product);
}

}  // namespace

CConfigNotificationClient_TSP::CConfigNotificationClient_TSP()
    : CConfigNotificationClient_TSP(GetConfigStore) {}

CConfigNotificationClient_TSP::CConfigNotificationClient_TSP(StoreSource source)
    : m_source(source) {}

void CConfigNotificationClient_TSP::ReportException(const char* name) {
  // Called inside a handler; the report itself never lets anything out to the engine.
  try {
    const std::string prefix = std::string("CConfigNotificationClient_TSP::") + name;
    char event[kFormatMaxChars + 1];
    char trace[kFormatMaxChars + 1];
    try {
      throw;
    } catch (const _com_error& e) {
      const std::string format =
          prefix + " catch(_com_error& e): e.Error = %08xH, e.Description = \"%s\"";
      const DWORD hr = static_cast<DWORD>(e.Error());
      wsprintf_PS(event, format.c_str(), hr, e.Description().c_str());
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_DATABASE_ACCESS, 1025,
                     event, 0, nullptr);
      wsprintf_PS(trace, ("\n\nRevi_3de.TSP: " + format + "\n").c_str(), hr,
                  e.Description().c_str());
      OutputDebugString(trace);
    } catch (...) {
      const std::string text = prefix + " catch(...): other than COM error";
      ReportTspEvent(nullptr, kTspEventSource, EVENTLOG_ERROR_TYPE, CAT_DATABASE_ACCESS, 1025,
                     text.c_str(), 0, nullptr);
      OutputDebugString(("\n\nRevi_3de.TSP: " + text + "\n").c_str());
    }
  } catch (...) {
  }
}

bool CConfigNotificationClient_TSP::WatchesChanges() const {
  return !m_bOneLineMode && (dadi32Config.dwSystem == 3 || dadi32Config.dwSystem == 5);
}

BOOL CConfigNotificationClient_TSP::GetInstance() {
  try {
    if (!m_bInstance) {
      CZevoReg* store = m_source();
      // A store that did not load is no configuration to run with; the next call tries the
      // load again.
      if (store == nullptr || !store->m_bLoaded) {
        OutputDebugString(
            "\n\nRevi_3de.TSP: CConfigNotificationClient_TSP::GetInstance: the configuration "
            "store could not be loaded\n");
        return FALSE;
      }
      m_pStore = store;
      m_bInstance = TRUE;
    }
    return TRUE;
  } catch (...) {
    ReportException("GetInstance");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::InitConfigStructure() {
  try {
    if (!m_bInstance) return TRUE;
    {
      auto block = std::make_unique<ZEVO_CFG_t>();
      m_pStore->GetConfigStructure(block.get());
      std::memcpy(&dadi32Config, block.get(), sizeof dadi32Config);
    }
    ZEVO_CFG_t& c = dadi32Config;
    // The trace, on since the module was loaded, now follows the stored setting.
    SetTraceSwitch(c.dwTrace != 0);
    if (c.dwPort == 0) {
      m_linkType = LinkType::kIsdnS0;
    } else if (c.dwPort >= 1 && c.dwPort <= 8) {
      m_linkType = LinkType::kV24;
    } else {
      m_linkType = LinkType::kTcp;
    }
    m_bCstaPhase3 = !(c.dwSystem == 1 || c.dwSystem == 4);
    SetCstaPhase3(m_bCstaPhase3);

    for (DWORD* t : {&c.dwCreateDispatchThreadTimeOut, &c.dwReleaseDispatchThreadTimeOut,
                     &c.dwCreateTimerThreadTimeOut, &c.dwReleaseTimerThreadTimeOut}) {
      *t = Clamp(*t, kThreadTimeOutMin, kThreadTimeOutMax);
    }
    if (m_bOneLineMode) c.dwNumStations = 1;

    // Each node gets its time to come up before the link is given up.
    const DWORD perNode =
        c.dwEstablishCSTAMode == 2 ? 3 : std::max<DWORD>(3, c.dwEstablishCSTATimeOut);
    const DWORD minimum =
        c.dwSystem == 3 || c.dwSystem == 5 ? Times(perNode, c.dwNumNodes) : perNode;
    if (c.dwEstablishCSTA < minimum) c.dwEstablishCSTA = minimum;

    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\n\nRevi_3de.TSP: CConfigNotificationClient_TSP::InitConfigStructure: \n "
                "dwAsn1QueueMaxInvokePercentage = %lu \n dwAsn1QueueMaxEstablishPercentage = %lu "
                "\n dwAsn1QueueMaxGarbagePercentage = %lu \n dwAsn1QueueMaxQueryPercentage = %lu "
                "\n dwInitialPhoneQueryTimeoutTickcountMulti = %lu \n\n",
                c.dwAsn1QueueMaxInvokePercentage, c.dwAsn1QueueMaxEstablishPercentage,
                c.dwAsn1QueueMaxGarbagePercentage, c.dwAsn1QueueMaxQueryPercentage,
                c.dwInitialPhoneQueryTimeoutTickcountMulti);
    DebugTrace(text);
    return TRUE;
  } catch (...) {
    ReportException("InitConfigStructure");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::AttachNotifyClient() {
  try {
    if (m_bInstance && WatchesChanges()) m_pStore->SetNotifyTarget(this);
    return TRUE;
  } catch (...) {
    ReportException("AttachNotifyClient");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::RemoveInstance() {
  try {
    if (m_bInstance) {
      if (WatchesChanges()) m_pStore->SetNotifyTarget(nullptr);
      m_pStore->CloseDatabase();
      if (WatchesChanges()) m_pStore->TermThreadSockets();
      m_bInstance = FALSE;
      m_pStore = nullptr;
    }
    return TRUE;
  } catch (...) {
    ReportException("RemoveInstance");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::IsOneLineMode() {
  try {
    if (!m_bInstance) return TRUE;
    return IsRegistryConfigMode() ? TRUE : FALSE;
  } catch (...) {
    ReportException("IsOneLineMode");
    return TRUE;
  }
}

BOOL CConfigNotificationClient_TSP::GetDevSpecificStruct(int nStn, _CAPS_DEVSPECIFIC* record) {
  try {
    if (!m_bInstance) return TRUE;
    if (record == nullptr) return FALSE;
    return m_pStore->GetDevSpecificStruct(nStn, *record) ? TRUE : FALSE;
  } catch (...) {
    ReportException("GetDevSpecificStruct(nStn)");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::GetDevSpecificStruct(LPCSTR szExtensionId,
                                                         _CAPS_DEVSPECIFIC* record) {
  try {
    if (!m_bInstance) return TRUE;
    if (record == nullptr) return FALSE;
    return m_pStore->GetDevSpecificStruct(Text(szExtensionId), *record) ? TRUE : FALSE;
  } catch (...) {
    ReportException("GetDevSpecificStruct(szExtensionId)");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::GetAnnoucement(int a, ANNOUCEMENT* record) {
  try {
    if (!m_bInstance) return TRUE;
    if (record == nullptr) return FALSE;
    return m_pStore->GetAnnoucement(a, *record) ? TRUE : FALSE;
  } catch (...) {
    ReportException("GetAnnoucement");
    return FALSE;
  }
}

int CConfigNotificationClient_TSP::GetNumAnnoucements() {
  try {
    if (!m_bInstance) return 0;
    return m_pStore->GetNumAnnoucements();
  } catch (...) {
    ReportException("GetNumAnnoucements");
    return 0;
  }
}

namespace {

void TraceLookup(const char* format, LPCSTR number, int nVNodeID) {
  char text[kFormatMaxChars + 1];
  wsprintf_PS(text, format, Text(number), static_cast<DWORD>(nVNodeID));
  DebugTrace(text);
}

}  // namespace

int CConfigNotificationClient_TSP::FindExtension(LPCSTR szStation) {
  try {
    const int nVNodeID = m_bInstance ? m_pStore->FindExtension(Text(szStation)) : -1;
    TraceLookup("\nRevi_3de.TSP: ::FindExtension: szStation = \"%s\", nVNodeID = %08lxH\n",
                szStation, nVNodeID);
    return nVNodeID;
  } catch (...) {
    ReportException("FindExtension");
    return -1;
  }
}

int CConfigNotificationClient_TSP::FindTrunk(LPCSTR szTrunk, int nTransportSelect,
                                             BOOL bTransportSelected) {
  try {
    const int nVNodeID =
        m_bInstance ? m_pStore->FindTrunk(Text(szTrunk), nTransportSelect, bTransportSelected) : -1;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: ::FindTrunk: szTrunk = \"%s\", nVNodeID = %08lxH, "
                "bTransportSelected = %lx, nTransportSelect = %08lxH\n",
                Text(szTrunk), static_cast<DWORD>(nVNodeID), static_cast<DWORD>(bTransportSelected),
                static_cast<DWORD>(nTransportSelect));
    DebugTrace(text);
    return nVNodeID;
  } catch (...) {
    ReportException("FindTrunk");
    return -1;
  }
}

int CConfigNotificationClient_TSP::FindACDGroup(LPCSTR szACDGrp) {
  try {
    const int nVNodeID = m_bInstance ? m_pStore->FindACDGroup(Text(szACDGrp)) : -1;
    TraceLookup("\nRevi_3de.TSP: ::FindACDGroup: szACDGrp = \"%s\", nVNodeID = %08lxH\n", szACDGrp,
                nVNodeID);
    return nVNodeID;
  } catch (...) {
    ReportException("FindACDGroup");
    return -1;
  }
}

int CConfigNotificationClient_TSP::FindGroup(LPCSTR szGroup) {
  try {
    const int nVNodeID = m_bInstance ? m_pStore->FindGroup(Text(szGroup)) : -1;
    TraceLookup("\nRevi_3de.TSP: ::FindGroup: szGroup = \"%s\", nVNodeID = %08lxH\n", szGroup,
                nVNodeID);
    return nVNodeID;
  } catch (...) {
    ReportException("FindGroup");
    return -1;
  }
}

int CConfigNotificationClient_TSP::FindAllGroupMembers(LPCSTR szGroup,
                                                       std::vector<CString>* arrGrpMem) {
  try {
    if (arrGrpMem == nullptr) return 0;
    const int count = m_bInstance ? m_pStore->FindAllGroupMembers(Text(szGroup), *arrGrpMem) : 0;
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: ::FindAllGroupMembers: szGroup = \"%s\", iNumGroupMembers = %i, "
                "arrGrpMem->GetSize = %i \n",
                Text(szGroup), static_cast<DWORD>(count), static_cast<DWORD>(arrGrpMem->size()));
    DebugTrace(text);
    for (std::size_t i = 0; i < arrGrpMem->size(); ++i) {
      wsprintf_PS(text, "Revi_3de.TSP: ::FindAllGroupMembers: strCallNumber [%i] = \"%s\"\n",
                  static_cast<DWORD>(i), (*arrGrpMem)[i].c_str());
      DebugTrace(text);
    }
    return count;
  } catch (...) {
    ReportException("FindAllGroupMembers");
    return 0;
  }
}

CString CConfigNotificationClient_TSP::FindVirtualGroupMember(LPCSTR szGroup) {
  try {
    const CString member =
        m_bInstance ? m_pStore->FindVirtualGroupMember(Text(szGroup)) : CString(Text(szGroup));
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: ::FindVirtualGroupMember: szGroup = \"%s\", strCallNumber = "
                "\"%s\"\n",
                Text(szGroup), member.c_str());
    DebugTrace(text);
    return member;
  } catch (...) {
    ReportException("FindVirtualGroupMember");
    return CString();
  }
}

BOOL CConfigNotificationClient_TSP::SetACDautoFlag(int nStn, BOOL bSet) {
  try {
    DWORD before = 0;
    DWORD after = 0;
    BOOL result = TRUE;
    if (m_bInstance) {
      before = m_pStore->GetStationFlag1(nStn);
      m_pStore->SetStationFlag1(nStn, bSet ? before | FLAG_ACD_AUTO : before & ~FLAG_ACD_AUTO);
      // The flag counts only once the store holds it.
      result = m_pStore->Save(TRUE);
      after = m_pStore->GetStationFlag1(nStn);
    }
    char text[kFormatMaxChars + 1];
    wsprintf_PS(text,
                "\nRevi_3de.TSP: ::SetACDautoFlag: nStn = %08lxH, bSet = %lx, FLAG_ACD_AUTO = "
                "%08lxH, dwGetStationFlagBeforeSet = %08lxH, dwGetStationFlagAfterSet = %08lxH\n",
                static_cast<DWORD>(nStn), static_cast<DWORD>(bSet), FLAG_ACD_AUTO, before, after);
    DebugTrace(text);
    return result ? TRUE : FALSE;
  } catch (...) {
    ReportException("SetACDautoFlag");
    return FALSE;
  }
}

BOOL CConfigNotificationClient_TSP::CloseDB() {
  try {
    if (m_bInstance) m_pStore->CloseDatabase();
    return TRUE;
  } catch (...) {
    ReportException("CloseDB");
    return FALSE;
  }
}

void CConfigNotificationClient_TSP::OnConfigChange() {
  try {
    DebugTrace("\n\nRevi_3de.TSP: CConfigNotificationClient_TSP::OnConfigChange\n");
    auto block = std::make_unique<ZEVO_CFG_t>();
    CZevoReg* store = m_source();
    if (store == nullptr) return;
    store->GetConfigStructure(block.get());
    if (m_evaluator != nullptr) m_evaluator(block.get(), 2);
  } catch (...) {
    ReportException("OnConfigChange");
  }
}

}  // namespace revi3de
