// CRodoConfig: the save of the model and the renaming of a line.
#include <utility>
#include <vector>

#include "config/debug_trace.h"
#include "config/device_recordsets.h"
#include "config/rodo_config.h"
#include "config/rodo_config_internal.h"
#include "config/settings_recordsets.h"
#include "config/topology_recordsets.h"
#include "platform/odbc/sql_text.h"

using odbc::SqlTextIs;
using odbc::SqlInteger;
using rodo_config::AddressFilter;
using rodo_config::AddressToColumn;
using rodo_config::Trace;

namespace {

constexpr const char* kServiceFile = "ZaroVuduvov.exe";

// Both table classes hide the framework's Open and Requery with their delete filter.
template <class T>
void OpenOrRequeryTable(T& rs, const std::string& filter) {
  rs.m_strFilter = filter;
  if (rs.IsOpen()) {
    rs.Requery();
  } else {
    rs.Open();
  }
}

}  // namespace

BOOL CRodoConfig::Save(CRodoRecordSet* /*pRodo*/) {
  // The own row is written by this save's transaction; a caller's recordset requeries it.
  std::lock_guard lock(m_mutex);
  Trace("> Save\n");
  BOOL result = TRUE;
  m_nNodes = m_mapNodes.GetCount();

  // What the model takes over from the database once the transaction is committed.
  std::vector<std::pair<LONG, CNodeInfo>> storedNodes;
  std::vector<std::pair<int, CFwIPInfo>> storedLines;

  CDatabase db;
  try {
    rodo_config::OpenDatabase(db);
    db.BeginTrans();
    CRodoRecordSet rows(&db);
    CRodoRecordSet removed(&db);
    CBoxRecordSet box(&db);
    // The settings every row of this host carries, whichever node it serves.
    const auto putCommonSettings = [&](CRodoRecordSet& rs) {
      rs.m_iLineUsage = iLineUsage;
      rs.m_sCallNumber = sCallNumber;
      rs.m_sCSTAPassword = sCSTAPassword;
      rs.m_sCSTAUser = sCSTAUser;
      rs.m_iCSTAReestablishPeriod = iCSTAReestablishPeriod;
      rs.m_iHeartbeatTimeout = iHeartbeatTimeout;
      rs.m_iHeartbeatPeriod = iHeartbeatPeriod;
      rs.m_iBaudrate = iBaudrate;
      rs.m_iConsistencyTestPeriod = iConsistencyTestPeriod;
      rs.m_biRodoIPAddress = AddressToColumn(biRodoIPAddress);
      rs.m_iCSTAInvokeTimeout = iCSTAInvokeTimeout;
      rs.m_iSystem = iSystem;
      rs.m_iTransmissionInterval = iTransmissionInterval;
      rs.m_sCapiDll = sCapiDll;
      rs.m_byCapiController = byCapiController;
    };

    // Removed nodes; one never stored left no row.
    POSITION pos = m_mapRemovedNodes.GetStartPosition();
    while (pos != nullptr) {
      LONG key = 0;
      CNodeInfo node;
      m_mapRemovedNodes.GetNextAssoc(pos, key, node);
      if (node.cntRodo < 0) continue;
      OpenOrRequeryTable(removed, "cntRodo = " + SqlInteger(node.cntRodo) + " AND bFlagDelete = 0");
      if (removed.GetRecordCount() != 0) removed.Delete();
    }
    if (removed.IsOpen()) removed.Close();

    // The own row: the first row of this host without a node.
    rows.m_strSort = "cntRodo";
    OpenOrRequeryTable(rows,
                       AddressFilter(biRodoIPAddress) + " AND cntBox = 0 AND bFlagDelete = 0");
    if (rows.GetRecordCount() == 0) {
      Trace("No entries for this Rodo found in the Databse. Creating an entry\n");
      rows.AddNew();
      rows.m_cntBox = 0;
      rows.m_bTraceFile = bTraceFile;
      rows.m_iRodoListenerPort = iRodoListenerPort;
      putCommonSettings(rows);
      rows.Update();
      rows.Requery();
    }
    LONG ownRow = 0;
    if (rows.GetRecordCount() != 0) {
      rows.MoveFirst();
      ownRow = rows.m_cntRodo;
    }
    rows.m_strSort.clear();

    // Node rows, each with its Box.
    pos = m_mapNodes.GetStartPosition();
    while (pos != nullptr) {
      LONG key = 0;
      CNodeInfo node;
      m_mapNodes.GetNextAssoc(pos, key, node);
      if (node.cntBox == 0) continue;
      OpenOrRequeryTable(rows, "cntRodo = " + SqlInteger(node.cntRodo) + " AND bFlagDelete = 0");
      const bool isNew = rows.GetRecordCount() == 0;
      if (isNew) {
        rows.AddNew();
      } else {
        rows.Edit();
      }
      rows.m_bTraceFile = node.bTraceFile;
      putCommonSettings(rows);
      rows.m_iRodoListenerPort = node.iRodoListenerPort;

      OpenOrRequeryTable(box, "iVNode = " + SqlInteger(node.iVNode) + " AND bFlagDelete = 0");
      if (box.GetRecordCount() != 0) {
        box.Edit();
      } else {
        box.AddNew();
      }
      box.m_sIP = IpToString(node.dwIPAddress);
      box.m_iVNode = node.iVNode;
      box.m_iIPPort = node.iIPPort;
      box.m_sBoxName = node.sBoxName;
      box.Update();
      box.Requery();
      box.MoveFirst();

      rows.m_cntBox = box.m_cntBox;
      rows.Update();
      if (isNew) {
        rows.MoveLast();
        node.cntRodo = rows.m_cntRodo;
        node.cntBox = rows.m_cntBox;
        storedNodes.emplace_back(key, node);
      }
    }

    // Every row of this host gets the common settings and the version.
    const CString version = GetFileVersion(kServiceFile);
    OpenOrRequeryTable(rows, AddressFilter(biRodoIPAddress) + " AND bFlagDelete = 0");
    if (rows.GetRecordCount() != 0) rows.MoveFirst();
    bool ownDone = false;
    for (; !rows.IsEOF(); rows.MoveNext()) {
      if (rows.IsDeleted()) continue;
      rows.Edit();
      if (!ownDone && rows.m_cntBox == 0 && rows.m_cntRodo == ownRow && iLineUsage != 9) {
        rows.m_iRodoListenerPort = iRodoListenerPort;
        rows.m_bTraceFile = bTraceFile;
        ownDone = true;
      }
      putCommonSettings(rows);
      rows.m_sVersion = version;
      rows.Update();
    }

    SaveLineClients(db, storedLines);

    if (rows.IsOpen()) rows.Close();
    if (box.IsOpen()) box.Close();
    db.CommitTrans();
    db.Close();

    // Committed: the model takes the new keys, and the removed lists are done.
    for (auto& [key, node] : storedNodes) m_mapNodes.SetAt(key, node);
    for (auto& [index, line] : storedLines) m_arrLineClients.SetAt(index, line);
    m_mapRemovedNodes.RemoveAll();
    m_arrRemovedLineClients.RemoveAll();
  } catch (const CDBException& e) {
    Trace("DB Exception caught in Load(): " + std::string(e.what()) + "\n");
    result = FALSE;
  } catch (...) {
    Trace("Unknown exception caucht in Load()\n");
    result = FALSE;
  }
  if (!result) {
    try {
      db.Rollback();
      db.Close();
    } catch (...) {
    }
  }
  Trace("< Save\n");
  if (result) result = CConfig::Save();
  return result;
}

void CRodoConfig::SaveLineClients(CDatabase& db, std::vector<std::pair<int, CFwIPInfo>>& written) {
  CTspOLMRecordSet gone(&db);
  for (int i = 0; i < m_arrRemovedLineClients.GetSize(); ++i) {
    OpenOrRequeryTable(gone, "cntTSP1Line = " + SqlInteger(m_arrRemovedLineClients[i].cntTSP1Line) +
                                 " AND bFlagDelete = 0");
    if (gone.GetRecordCount() != 0) gone.Delete();
  }
  if (gone.IsOpen()) gone.Close();

  CTspOLMRecordSet line(&db);
  for (int i = 0; i < m_arrLineClients.GetSize(); ++i) {
    CFwIPInfo entry = m_arrLineClients[i];
    if (!entry.bChanged && !entry.bNew) continue;
    bool write = false;
    if (entry.bChanged) {
      OpenOrRequeryTable(line,
                         "cntTSP1Line = " + SqlInteger(entry.cntTSP1Line) + " AND bFlagDelete = 0");
      if (line.GetRecordCount() != 0) {
        line.MoveFirst();
        if (!entry.bNew) {
          line.Edit();
          write = true;
        }
      }
    }
    if (entry.bNew) {
      if (!line.IsOpen()) line.Open();
      line.AddNew();
      write = true;
    }
    if (!write) continue;  // a changed entry whose row is gone

    CRodoRecordSet rodo(&db);
    rodo.m_strFilter = AddressFilter(biRodoIPAddress);
    rodo.Open();
    rodo.MoveLast();
    const LONG cntRodo = rodo.m_cntRodo;
    rodo.Close();

    line.m_cntRodo = cntRodo;
    line.m_biIPAddress = AddressToColumn(entry.dwIPAddress);
    line.m_sTxt = entry.sTxt;
    line.m_dtLastLocalModified = config::DbNow();

    CExtRecordSet ext(&db);
    ext.m_strFilter = SqlTextIs("sExtensionId", entry.sExtensionId) + " AND bFlagDelete = 0";
    ext.Open();
    if (ext.GetRecordCount() != 0) {
      ext.MoveFirst();
      line.m_cntExtension = ext.m_cntExtension;
    } else {
      ext.AddNew();
      ext.m_sExtensionId = entry.sExtensionId;
      ext.Update();
      ext.Requery();
      if (ext.GetRecordCount() != 0) {
        ext.MoveFirst();
        line.m_cntExtension = ext.m_cntExtension;
      }
    }
    ext.Close();

    line.Update();
    if (entry.bNew) {
      line.MoveLast();
      entry.cntTSP1Line = line.m_cntTSP1Line;
    }
    entry.bChanged = 0;
    entry.bNew = 0;
    written.emplace_back(i, entry);
  }
  if (line.IsOpen()) line.Close();
}

namespace {

// Gives the first row of the table with that call number the new name.
template <class T>
bool RenameFirst(const CString& sExtensionId, const CString& sName) {
  T rs;
  rs.m_strFilter = SqlTextIs("sExtensionId", sExtensionId);
  rs.Open();
  bool done = false;
  if (rs.GetRecordCount() > 0) {
    rs.Edit();
    rs.m_sName = sName;
    done = rs.Update();
  }
  rs.Close();
  return done;
}

}  // namespace

BOOL CRodoConfig::ChangeLineName(const CString& sExtensionId, const CString& sName) {
  try {
    bool done = RenameFirst<CExtRecordSet>(sExtensionId, sName);
    if (!done) done = RenameFirst<CAcdGroupRecordSet>(sExtensionId, sName);
    if (!done) done = RenameFirst<CGroupRecordSet>(sExtensionId, sName);
    return done ? TRUE : FALSE;
  } catch (const CDBException& e) {
    config::DebugTrace("Config: Error in ChangeLineName: " + std::string(e.what()) + "\n");
  } catch (...) {
    Trace("Unknown exception caught in ChangeLineName\n");
  }
  return FALSE;
}
