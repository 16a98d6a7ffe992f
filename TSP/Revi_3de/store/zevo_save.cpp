// Saving the database form of the configuration store: the provider row, the station links with
// the devices they point to, and the node links with their dispatcher and box rows, all in one
// transaction.
#include <algorithm>

#include "TSP/Revi_3de/store/provider_tables.h"
#include "TSP/Revi_3de/store/zevo_db_internal.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "config/db_clock.h"
#include "config/device_recordsets.h"
#include "config/topology_recordsets.h"
#include "platform/odbc/database.h"

namespace revi3de {

using namespace zevo_db;

namespace {

// What a save changes in the store's lists, kept so that a save that fails leaves the store as
// it was, matching the database that the failed transaction left untouched.
struct StoreSnapshot {
  // Identified by its pointer. The last three fields are the ones SaveStations and its helpers
  // change in a station; number, name and flag are only read, so they need no copy.
  struct Station {
    CStation* station;
    BOOL bModified;
    int cntLink;
    int cntTSPLink;
  };
  // The node's counterpart: AddNode and ChangeNode set these four fields. The address, port and
  // V-node number are only read.
  struct Node {
    CNodeIDInfo* node;
    BOOL bModified;
    int cntBox;
    int cntRodo;
    int cntTSPRodoLink;
  };
  // The list itself, null entries included, because a save of an empty list inserts the neutral
  // line. The node list has no copy, since a save changes the nodes but not the list.
  std::vector<CStation*> stationList;
  std::vector<Station> stations;
  std::vector<Node> nodes;
  int cntTSP = 0;
  int numStations = 0;
  int nodeCount = 0;
};

// Opens rs and stands on its first row; false when the set is empty.
template <class Rs>
bool OpenFirst(Rs& rs, const std::string& filter) {
  rs.m_strFilter = filter;
  // A set that is already open is queried again with the new filter. Callers rely on this after an
  // insert, when the same recordset has to find the added row and read its generated key.
  if (rs.IsOpen()) {
    rs.Requery();
  } else {
    rs.Open();
  }
  return !rs.IsEOF();
}

// Returns whether it assigned. Callers that collect several columns write the call before "||
// changed"; the other way round, the short circuit would skip the assignment once one column had
// changed.
template <class Text>
bool SetIfDiffers(Text& column, const Text& value) {
  if (column == value) return false;
  column = value;
  return true;
}

}  // namespace

// Holds the lock to the end, notification included, so the helpers it calls take none themselves.
// The work runs in one transaction; on an exception the rows are rolled back and the lists, marks
// and keys are put back from the snapshot. Returns FALSE in that case, while a notification that
// reaches nobody does not affect the result.
BOOL CZevoReg::Save(BOOL closeAfter) {
  std::lock_guard lock(m_lock);
  Trace("Revi_3de DBA: > Save\n");
  // Done before the provider row is filled, so a multi-box system stores 9 whatever port was set.
  if (m_settings.System == 3) m_settings.Port = 9;

  // Taken before the try block, so that whichever step throws, there is a complete state to go
  // back to.
  StoreSnapshot before;
  before.stationList = m_stations;
  for (CStation* s : m_stations) {
    if (s != nullptr) before.stations.push_back({s, s->bModified, s->cntLink, s->cntTSPLink});
  }
  for (CNodeIDInfo* n : m_nodes) {
    if (n != nullptr) {
      before.nodes.push_back({n, n->bModified, n->cntBox, n->cntRodo, n->cntTSPRodoLink});
    }
  }
  before.cntTSP = m_cntTSP;
  before.numStations = m_settings.NumStations;
  before.nodeCount = m_nodeCount;

  BOOL result = TRUE;
  try {
    // The connection is made by the first call that needs it and then kept. If this step or the
    // opening throws, no transaction exists yet, which the rollback below has to allow for.
    if (m_pDatabase == nullptr) m_pDatabase = new CDatabase;
    OpenConnection(*m_pDatabase);
    m_pDatabase->BeginTrans();

    CTSPRecordSet tsp(m_pDatabase);
    // The provider's own address selects its row. An address without a row gets a new one, so the
    // generated key can differ from the one held so far.
    tsp.m_strFilter = "biTSPIPAddress = " + Address(m_dwTSPIPAddress);
    tsp.Open();
    if (tsp.IsEOF()) {
      tsp.AddNew();
    } else {
      tsp.Edit();
    }
    const ZevoSettings& s = m_settings;
    tsp.m_iSystem = static_cast<LONG>(s.System);
    tsp.m_byLink = static_cast<LONG>(s.Port);
    tsp.m_sUSBSAddress = s.USBSaddr;
    tsp.m_sCapiDll = s.CAPI2032_DLL;
    // Addresses are stored as double because an unsigned 32-bit value may not fit a signed LONG:
    // 0x80000000 is 2147483648, one more than the LONG maximum. A double holds each 32-bit value
    // exactly.
    tsp.m_biPABXIPAddress = static_cast<double>(s.IPaddress00);
    tsp.m_byCapiController = static_cast<LONG>(s.CAPIcontroller);
    tsp.m_iBaudrate = static_cast<LONG>(s.BaudRate);
    tsp.m_biTSPIPAddress = static_cast<double>(m_dwTSPIPAddress);
    tsp.m_iPABXIPPort = static_cast<LONG>(s.IPport00);
    tsp.m_sAMHOSTPassword = s.AMHOSTpassword;
    tsp.m_sCSTAUser = s.CSTAUser;
    tsp.m_sPassword = s.PassWord;
    tsp.m_iCheckInterval = static_cast<LONG>(s.CheckInterval);
    tsp.m_iCheckTimeout = static_cast<LONG>(s.CheckTimeOut);
    tsp.m_iGarbage = static_cast<LONG>(s.Garbage);
    tsp.m_iMaxInvokeTimeout = static_cast<LONG>(s.MaxInvokeTimeOut);
    tsp.m_iEstablishCSTA = static_cast<LONG>(s.EstablishCSTA);
    tsp.m_iTransmissionInterval = static_cast<LONG>(s.TransmissionInterval);
    // A BOOL may hold a nonzero value other than 1; the column gets only 0 or 1.
    tsp.m_bACDSignal = m_bACDSignal != 0 ? 1 : 0;
    tsp.m_bACDFunction = m_bACDFunction != 0 ? 1 : 0;
    tsp.m_byZuvovo = static_cast<LONG>(s.Zuvovo);
    tsp.m_sTrunkLow = s.TrunkLow;
    tsp.m_sTrunkHigh = s.TrunkHigh;
    tsp.m_sMOHRCALow = s.MOH_RCA_Low;
    tsp.m_sMOHRCAHigh = s.MOH_RCA_High;
    tsp.m_byRCAUsedByIndex = static_cast<LONG>(s.RCAByIndex);
    tsp.m_sTxt = m_sTxt;
    tsp.m_iTSPSyncPort = m_iTSPSyncPort;
    tsp.m_byIsDerurMille = static_cast<LONG>(s.DerurMille);
    tsp.m_dMaxInvokePercentage = static_cast<LONG>(m_dwAsn1QueueMaxInvokePercentage);
    tsp.m_dMaxEstablishPercentage = static_cast<LONG>(m_dwAsn1QueueMaxEstablishPercentage);
    tsp.m_dMaxGarbagePercentage = static_cast<LONG>(m_dwAsn1QueueMaxGarbagePercentage);
    tsp.m_dMaxQueryPercentage = static_cast<LONG>(m_dwAsn1QueueMaxQueryPercentage);
    tsp.m_dInitialPhoneQueryTimeoutTickcountMulti =
        static_cast<LONG>(m_dwInitialPhoneQueryTimeoutTickcountMulti);
    tsp.m_bTrace = s.Trace != 0 ? 1 : 0;
    tsp.m_iCreateDispatchThreadTimeOut = static_cast<LONG>(s.CreateDispatchThreadTimeOut);
    tsp.m_iReleaseDispatchThreadTimeOut = static_cast<LONG>(s.ReleaseDispatchThreadTimeOut);
    tsp.m_iCreateTimerThreadTimeOut = static_cast<LONG>(s.CreateTimerThreadTimeOut);
    tsp.m_iReleaseTimerThreadTimeOut = static_cast<LONG>(s.ReleaseTimerThreadTimeOut);
    tsp.m_iEstablishCSTATimeOut = static_cast<LONG>(s.EstablishCSTATimeOut);
    tsp.m_iEstablishCSTAMode = static_cast<LONG>(s.EstablishCSTAMode);
    tsp.m_sVersion = GetFileVersionString("Revi_3de.tsp");
    tsp.m_dtLastLocalModified = config::DbNow();
    // A null time-out reads back as its default, so a value equal to the cleared member is
    // written as well.
    for (LONG* column :
         {&tsp.m_iCreateDispatchThreadTimeOut, &tsp.m_iReleaseDispatchThreadTimeOut,
          &tsp.m_iCreateTimerThreadTimeOut, &tsp.m_iReleaseTimerThreadTimeOut,
          &tsp.m_iEstablishCSTATimeOut, &tsp.m_iEstablishCSTAMode}) {
      tsp.SetFieldDirty(column);
    }
    tsp.Update();
    // Reads the row back through the same address filter, as the key of an added row is known only
    // after the insert. An empty set here means the row was not stored, and the throw undoes the
    // transaction.
    tsp.Requery();
    if (tsp.IsEOF()) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
    m_cntTSP = tsp.m_cntTSP;
    tsp.Close();

    // Must follow the provider row: each new station or node link stores m_cntTSP, which has just
    // been read.
    SaveStations();
    SaveNodes();
    // Removed objects are freed only after this succeeds. If an earlier step throws, they stay on
    // their lists with their link keys, so the next save deletes their rows again.
    m_pDatabase->CommitTrans();

    // Committed: the removed objects are done with.
    for (CStation* station : m_removedStations) delete station;
    m_removedStations.clear();
    for (CNodeIDInfo* node : m_removedNodes) delete node;
    m_removedNodes.clear();
  } catch (const CDBException& e) {
    ReportDatabaseException("Revi_3de DBA: Database Exception:\n%s\n", e);
    result = FALSE;
  } catch (...) {
    Trace("Revi_3de DBA: Unexpected Exception caught in Save\n");
    result = FALSE;
  }

  if (!result) {
    try {
      // A failure while connecting leaves no transaction to roll back. The rollback can throw as
      // well, for instance on a lost connection, and is caught here so that the store is still
      // restored below.
      if (m_pDatabase != nullptr && m_pDatabase->InTransaction()) m_pDatabase->Rollback();
    } catch (...) {
      Trace("Revi_3de DBA: Unexpected Exception caught in Save\n");
    }
    // Nothing was written: the stations and nodes keep their marks and keys.
    for (CStation* s : m_stations) {
      // A station absent from the snapshot was created by this save, namely the neutral line added
      // to an empty list. It is freed before the old list replaces the current one, as nothing
      // else would point to it.
      if (std::find(before.stationList.begin(), before.stationList.end(), s) ==
          before.stationList.end()) {
        delete s;
      }
    }
    m_stations = before.stationList;
    // With bModified set again, the next save takes up the same stations. Keys of rolled-back rows
    // must go too: a cntTSPLink left at 0 or above would send the station to WriteStationLink,
    // which would look for a row that does not exist.
    for (const auto& s : before.stations) {
      s.station->bModified = s.bModified;
      s.station->cntLink = s.cntLink;
      s.station->cntTSPLink = s.cntTSPLink;
    }
    for (const auto& n : before.nodes) {
      n.node->bModified = n.bModified;
      n.node->cntBox = n.cntBox;
      n.node->cntRodo = n.cntRodo;
      n.node->cntTSPRodoLink = n.cntTSPRodoLink;
    }
    m_cntTSP = before.cntTSP;
    m_settings.NumStations = before.numStations;
    m_nodeCount = before.nodeCount;
  }

  // Comes after the rollback, which still needs the open connection.
  if (closeAfter) CloseDatabase();
  // The running provider learns of what the database now holds, after a failure as well.
  NotifyTspConfigChange();
  Trace("Revi_3de DBA: < Save\n");
  return result;
}

// Stations ---------------------------------------------------------------------------------

void CZevoReg::DeleteRemovedStations() {
  // Deletes only the link row; the extension, group or trunk row it points to stays. A negative
  // cntTSPLink marks a station that was never saved and so has no row. The objects themselves are
  // freed by Save after the commit.
  for (CStation* station : m_removedStations) {
    if (station == nullptr || station->cntTSPLink < 0) continue;
    CExtLinkRecordSet link(m_pDatabase);
    if (OpenFirst(link, "cntTSPLink = " + Integer(station->cntTSPLink))) link.Delete();
    link.Close();
  }
}

// Runs inside Save's transaction and needs m_cntTSP. A modified station takes one of three ways:
// with a link key its rows are updated; without one and without a candidate its device is looked
// up by number; with a candidate the link is added straight to that device key.
void CZevoReg::SaveStations() {
  DeleteRemovedStations();
  bool neutralWritten = false;
  for (CStation* station : std::vector<CStation*>(m_stations)) {
    if (station == nullptr || !station->bModified) continue;
    // Only the first modified neutral line is written. A further one is passed over and keeps its
    // modified mark.
    if (station->cntLink == 0) {
      if (neutralWritten) continue;
      neutralWritten = true;
    }
    if (station->cntTSPLink >= 0) {
      WriteStationLink(station);
    } else if (station->cntLinkCandidate == -1) {
      LookupStationLink(station);
    } else {
      CExtLinkRecordSet link(m_pDatabase);
      // No link has a negative key, so this opens an empty set that serves only to add a row.
      OpenFirst(link, "cntTSPLink = -1");
      link.AddNew();
      link.m_iFlag = static_cast<LONG>(station->dwFlag);
      link.m_cntTsp = m_cntTSP;
      link.m_iType = station->iType;
      link.m_cntLink = station->cntLinkCandidate;
      link.m_dtLastLocalModified = config::DbNow();
      link.Update();
      // The set was opened empty, so its last row is the one just added, and its generated
      // cntTSPLink can be read from there.
      link.MoveLast();
      station->cntLink = link.m_cntLink;
      station->cntTSPLink = link.m_cntTSPLink;
      station->bModified = FALSE;
      link.Close();
    }
  }
  // The neutral line is not counted: a list of it and ten extensions gives 10. An empty list gives
  // -1 here, and 0 once the neutral line has been added below.
  m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
  if (m_stations.empty()) {
    auto* neutral = new CStation;
    neutral->bModified = TRUE;
    neutral->cntLink = 0;
    neutral->dwFlag = 0;
    // Inserted before its link is written, so that if the write throws, Save finds the object in
    // the list and frees it.
    m_stations.insert(m_stations.begin(), neutral);
    LookupStationLink(neutral);
    m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
  }
}

// Adds a link row for a station that has none, first finding the device key by call number. A
// missing extension is created; a trunk or group is only looked up, and its link gets -1 when
// there is no such row.
void CZevoReg::LookupStationLink(CStation* station) {
  CExtLinkRecordSet link(m_pDatabase);
  OpenFirst(link, "cntTSPLink = -1");
  int key = station->cntLinkCandidate;
  if (key == -1) {
    const CString& number = station->StationID;
    // The neutral line also has type 0. Without the test of cntLink it would create an extension
    // row with its empty number.
    if (station->iType == 0 && station->cntLink != 0) {
      CExtRecordSet extension(m_pDatabase);
      const std::string filter = "sExtensionId = " + Text(number);
      const bool exists = OpenFirst(extension, filter);
      if (exists) {
        extension.Edit();
      } else {
        extension.AddNew();
      }
      bool changed = SetIfDiffers(extension.m_sExtensionId, number);
      changed = SetIfDiffers(extension.m_sName, station->StationName) || changed;
      // A new row is written even if number and name equal the empty columns; otherwise the lookup
      // below would find nothing and throw.
      if (changed || !exists) {
        extension.m_dtLastLocalModified = config::DbNow();
        extension.Update();
      } else {
        extension.CancelUpdate();
      }
      if (!exists) OpenFirst(extension, filter);
      if (extension.IsEOF()) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
      key = extension.m_cntExtension;
      extension.Close();
    } else if (station->iType == 1) {
      CTrunkRecordSet trunk(m_pDatabase);
      key = OpenFirst(trunk, "sTrunk = " + Text(number)) ? trunk.m_cntTrunk : -1;
      trunk.Close();
    } else if (station->iType == 3) {
      CGroupRecordSet group(m_pDatabase);
      key = OpenFirst(group, "sExtensionId = " + Text(number)) ? group.m_cntExtensionGroup : -1;
      group.Close();
    } else if (station->iType == 2) {
      CAcdGroupRecordSet group(m_pDatabase);
      key = OpenFirst(group, "sExtensionId = " + Text(number)) ? group.m_cntACDGroup : -1;
      group.Close();
    }
  }
  link.AddNew();
  link.m_iFlag = static_cast<LONG>(station->dwFlag);
  link.m_cntTsp = m_cntTSP;
  link.m_iType = station->iType;
  // A cntLink of 0 is kept, so the neutral line stays recognisable after the next load. A new
  // station starts at -1 and gets the key found above.
  link.m_cntLink = station->cntLink != 0 ? key : 0;
  link.m_dtLastLocalModified = config::DbNow();
  link.Update();
  link.MoveLast();
  station->cntTSPLink = link.m_cntTSPLink;
  station->cntLink = link.m_cntLink;
  station->bModified = FALSE;
  link.Close();
}

namespace {

// Brings the device row a station links to up to date, adding it when it is missing; returns
// its key.
template <class Rs>
int UpdateDevice(CDatabase* db, const std::string& keyFilter, const std::string& numberFilter,
                 CString Rs::*numberColumn, CString Rs::*nameColumn, int32_t Rs::*keyColumn,
                 const CStation& station) {
  // The row is sought by key, but after an insert by number, since its new key is not yet known.
  // The result can therefore differ from the key the station held: if row 17 is gone and the added
  // one gets 42, 42 is returned and the caller moves the link to it.
  Rs rs(db);
  const bool exists = OpenFirst(rs, keyFilter);
  if (exists) {
    rs.Edit();
  } else {
    rs.AddNew();
  }
  bool changed = SetIfDiffers(rs.*numberColumn, station.StationID);
  // Trunks pass null here, because no name column is kept up to date for them.
  if (nameColumn != nullptr) changed = SetIfDiffers(rs.*nameColumn, station.StationName) || changed;
  if (changed) rs.m_dtLastLocalModified = config::DbNow();
  if (changed || !exists) {
    rs.Update();
  } else {
    rs.CancelUpdate();
  }
  if (!exists) OpenFirst(rs, numberFilter);
  if (rs.IsEOF()) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
  const int key = rs.*keyColumn;
  rs.Close();
  return key;
}

}  // namespace

// Updates the device row first and the link row second, because the device's key may change on the
// way. If no link row has this key and type, neither row is written and the mark is cleared.
void CZevoReg::WriteStationLink(CStation* station) {
  CExtLinkRecordSet link(m_pDatabase);
  if (!OpenFirst(link, "cntTSPLink = " + Integer(station->cntTSPLink) +
                           " AND iType = " + Integer(station->iType))) {
    link.Close();
    station->bModified = FALSE;
    return;
  }
  // The neutral line has no device row, so only its link row can need a change.
  if (station->cntLink != 0) {
    const CString& number = station->StationID;
    const std::string byNumber = "sExtensionId = " + Text(number);
    switch (station->iType) {
      case 0:
        station->cntLink = UpdateDevice<CExtRecordSet>(
            m_pDatabase, "cntExtension = " + Integer(station->cntLink), byNumber,
            &CExtRecordSet::m_sExtensionId, &CExtRecordSet::m_sName,
            &CExtRecordSet::m_cntExtension, *station);
        break;
      case 2:
        station->cntLink = UpdateDevice<CAcdGroupRecordSet>(
            m_pDatabase, "cntACDGroup = " + Integer(station->cntLink), byNumber,
            &CAcdGroupRecordSet::m_sExtensionId, &CAcdGroupRecordSet::m_sName,
            &CAcdGroupRecordSet::m_cntACDGroup, *station);
        break;
      case 3:
        station->cntLink = UpdateDevice<CGroupRecordSet>(
            m_pDatabase, "cntExtensionGroup = " + Integer(station->cntLink), byNumber,
            &CGroupRecordSet::m_sExtensionId, &CGroupRecordSet::m_sName,
            &CGroupRecordSet::m_cntExtensionGroup, *station);
        break;
      case 1:
        station->cntLink = UpdateDevice<CTrunkRecordSet>(
            m_pDatabase, "cntTrunk = " + Integer(station->cntLink),
            "sTrunk = " + Text(number), &CTrunkRecordSet::m_sTrunk, nullptr,
            &CTrunkRecordSet::m_cntTrunk, *station);
        break;
      default:
        break;
    }
  }
  link.Edit();
  // The casts give both arguments the same type, which the template needs to deduce its parameter.
  // If no column differs, the edit is cancelled and the row keeps its old modification time.
  bool changed = SetIfDiffers(link.m_cntLink, static_cast<LONG>(station->cntLink));
  changed = SetIfDiffers(link.m_iFlag, static_cast<LONG>(station->dwFlag)) || changed;
  changed = SetIfDiffers(link.m_iType, static_cast<LONG>(station->iType)) || changed;
  if (changed) {
    link.m_dtLastLocalModified = config::DbNow();
    link.Update();
  } else {
    link.CancelUpdate();
  }
  link.Close();
  station->bModified = FALSE;
}

// Nodes ------------------------------------------------------------------------------------

void CZevoReg::DeleteRemovedNodes() {
  // As for the stations, only the link row goes. The dispatcher and box rows stay, as links of
  // other providers may point to them.
  for (CNodeIDInfo* node : m_removedNodes) {
    if (node == nullptr || node->cntTSPRodoLink < 0) continue;
    CRodoLinkRecordSet link(m_pDatabase);
    if (OpenFirst(link, "cntTSPRodoLink = " + Integer(node->cntTSPRodoLink))) link.Delete();
    link.Close();
  }
}

// Called after SaveStations in the same transaction. The link key decides the way: negative means
// the node was never saved and is added, otherwise its existing rows are changed.
void CZevoReg::SaveNodes() {
  Trace("Zevo DBA: > SaveNodes\n");
  DeleteRemovedNodes();
  for (CNodeIDInfo* node : m_nodes) {
    if (node == nullptr || !node->bModified) continue;
    if (node->cntTSPRodoLink < 0) {
      AddNode(node);
    } else {
      ChangeNode(node);
    }
  }
  // Unlike NumStations this is the full list size, as the nodes have no neutral entry to leave
  // out.
  m_nodeCount = static_cast<int>(m_nodes.size());
  Trace("Zevo DBA: < SaveNodes\n");
}

namespace {

// The key of the box with the node's V-node number, added when there is none.
int FindOrAddBox(CDatabase* db, int nVNodeID) {
  CBoxRecordSet box(db);
  const std::string filter = "iVNode = " + Integer(nVNodeID);
  if (!OpenFirst(box, filter)) {
    box.AddNew();
    box.m_iVNode = nVNodeID;
    // V-node 0 equals the cleared member and would not count as a change. Marked dirty, it is
    // written all the same, and the filter below finds the row.
    box.SetFieldDirty(&box.m_iVNode);
    box.Update();
    OpenFirst(box, filter);
    if (box.IsEOF()) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
  }
  const int key = box.m_cntBox;
  box.Close();
  return key;
}

// Address, port and box together identify a dispatcher. The same address and port under another
// box is a different row, while nodes that agree in all three share one.
std::string DispatcherFilter(const CNodeIDInfo& node, int cntBox) {
  return "biRodoIPAddress = " + Address(node.dwIPAddress) +
         " AND iRodoListenerPort = " + Integer(node.dwIPPort) + " AND cntBox = " + Integer(cntBox);
}

// Edits (or adds) the dispatcher row rodo stands on (or not) to the node's address, port and box;
// returns its key.
int WriteDispatcher(CRodoRecordSet& rodo, bool exists, const CNodeIDInfo& node, int cntBox) {
  // AddNode finds the row by the very values compared here, so an existing one is normally left as
  // it is. ChangeNode finds it by key, so there a new address, port or box is written into the
  // same row.
  if (exists) {
    rodo.Edit();
  } else {
    rodo.AddNew();
  }
  bool changed = SetIfDiffers(rodo.m_cntBox, static_cast<LONG>(cntBox));
  changed = SetIfDiffers(rodo.m_biRodoIPAddress, static_cast<double>(node.dwIPAddress)) || changed;
  changed =
      SetIfDiffers(rodo.m_iRodoListenerPort, static_cast<LONG>(node.dwIPPort)) || changed;
  if (changed || !exists) {
    // Marks all three columns even if only one changed. In a new row an address or port of 0
    // equals the cleared member and would otherwise stay unwritten, and the filter used next would
    // miss the row.
    rodo.SetFieldDirty(&rodo.m_cntBox);
    rodo.SetFieldDirty(&rodo.m_biRodoIPAddress);
    rodo.SetFieldDirty(&rodo.m_iRodoListenerPort);
    rodo.m_dtLastLocalModified = config::DbNow();
    rodo.Update();
  } else {
    rodo.CancelUpdate();
  }
  // Only an added row has to be searched for; after an edit the set still stands on the right one.
  if (!exists) OpenFirst(rodo, DispatcherFilter(node, cntBox));
  if (rodo.IsEOF()) ThrowDBException(AFX_SQL_ERROR_NO_ROWS_AFFECTED);
  return rodo.m_cntRodo;
}

}  // namespace

// Works from the outside in: the box gives the key the dispatcher needs, and the dispatcher gives
// the key the link needs. The node takes over the keys only after the link row is stored.
void CZevoReg::AddNode(CNodeIDInfo* node) {
  Trace("Zevo DBA: > AddNode\n");
  CRodoLinkRecordSet link(m_pDatabase);
  OpenFirst(link, "cntTSPRodoLink = -1");
  link.AddNew();
  link.m_cntTSP = m_cntTSP;
  const int cntBox = FindOrAddBox(m_pDatabase, node->nVNodeID);
  CRodoRecordSet rodo(m_pDatabase);
  const bool exists = OpenFirst(rodo, DispatcherFilter(*node, cntBox));
  const int cntRodo = WriteDispatcher(rodo, exists, *node, cntBox);
  rodo.Close();
  link.m_cntRodo = cntRodo;
  link.m_dtLastLocalModified = config::DbNow();
  link.Update();
  link.MoveLast();
  node->cntTSPRodoLink = link.m_cntTSPRodoLink;
  node->cntRodo = cntRodo;
  node->cntBox = cntBox;
  node->bModified = FALSE;
  link.Close();
  Trace("Zevo DBA: < AddNode\n");
}

void CZevoReg::ChangeNode(CNodeIDInfo* node) {
  Trace("Zevo DBA: > ChangeNode\n");
  CRodoLinkRecordSet link(m_pDatabase);
  const bool linked = OpenFirst(link, "cntTSPRodoLink = " + Integer(node->cntTSPRodoLink));
  const int cntBox = FindOrAddBox(m_pDatabase, node->nVNodeID);
  if (linked) {
    CRodoRecordSet rodo(m_pDatabase);
    // Sought by the stored key, not by address, so a moved node keeps its dispatcher row and any
    // other link to that row follows the change.
    const bool exists = OpenFirst(rodo, "cntRodo = " + Integer(node->cntRodo));
    node->cntRodo = WriteDispatcher(rodo, exists, *node, cntBox);
    node->cntBox = cntBox;
    rodo.Close();
    link.Edit();
    // Normally equal, as an edited dispatcher keeps its key. If dispatcher 5 was gone and its
    // replacement got key 9, the link is moved to 9 here.
    if (SetIfDiffers(link.m_cntRodo, static_cast<LONG>(node->cntRodo))) {
      link.m_dtLastLocalModified = config::DbNow();
      link.Update();
    } else {
      link.CancelUpdate();
    }
  }
  link.Close();
  node->bModified = FALSE;
  Trace("Zevo DBA: < ChangeNode\n");
}

}  // namespace revi3de
