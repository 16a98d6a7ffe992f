// The station, node and map loaders of the database form of the configuration store, and the two
// lookups that read the database on demand.
#include <algorithm>

#include "TSP/Revi_3de/store/provider_tables.h"
#include "TSP/Revi_3de/store/provider_views.h"
#include "TSP/Revi_3de/store/zevo_db_internal.h"
#include "TSP/Revi_3de/store/zevo_reg.h"
#include "config/device_recordsets.h"
#include "config/topology_recordsets.h"
#include "platform/odbc/database.h"

namespace revi3de {

using namespace zevo_db;

namespace {

// The box row of the stations being loaded, read again only when the box changes.
class BoxReader {
 public:
  // The recordset is bound to the connection here but not opened; the first call of For does that.
  explicit BoxReader(CDatabase* db) : box_(db) {}
  CBoxRecordSet& For(int cntBox) {
    // The IsOpen test matters for the first call: current_ starts at 0, so a first row with cntBox
    // 0 would otherwise be taken as already read. The result is a reference to the shared
    // recordset, valid for that box until For is asked for another one, and it may stand at EOF
    // when no such box exists.
    if (!box_.IsOpen() || cntBox != current_) {
      // The filter has to be set before Open or Requery, because the query is built or repeated at
      // that moment. Changing it afterwards would leave the old box's row in place.
      box_.m_strFilter = "cntBox = " + Integer(cntBox);
      box_.IsOpen() ? box_.Requery() : box_.Open();
      current_ = cntBox;
    }
    return box_;
  }

 private:
  CBoxRecordSet box_;
  int current_ = 0;
};

// A station of a loader's row and its device-specific record from the row's box.
struct LoadedStation {
  // The loaders fill this struct by position, so the order of the fields is part of their
  // contract: four CString fields follow each other, and swapping two of them would still compile.
  // The types used are 0 for extensions, 1 for trunks, 2 for ACD groups and 3 for extension
  // groups.
  int iType;
  CString id;
  CString name;
  // Kept apart from name because the two differ for trunks: the station is called "Trunk-" plus
  // its number, while the device record gets an empty name.
  CString recordName;
  CString vuveNumber;
  LONG iFlag;
  LONG cntTSPLink;
  LONG cntLink;
  LONG cntBox;
};

// Adds one entry to both lists, so that the station and its record have the same position until
// LoadStations puts the neutral line in front. The new station belongs to the list it is pushed
// to; LoadStations deletes it at the next load.
void Append(const LoadedStation& row, BoxReader& boxes, std::vector<CStation*>& stations,
            std::vector<_CAPS_DEVSPECIFIC>& records) {
  auto* station = new CStation;
  station->iType = row.iType;
  station->StationID = row.id;
  station->StationName = row.name;
  station->dwFlag = static_cast<DWORD>(row.iFlag);
  station->cntTSPLink = row.cntTSPLink;
  // The key of the extension, group or trunk row behind the link, while cntTSPLink is the key of
  // the link row itself. A value of 0 here is what LoadStations recognises as a neutral line.
  station->cntLink = row.cntLink;
  station->cntBox = row.cntBox;
  station->bModified = FALSE;
  stations.push_back(station);

  // Zeroed first, because a station whose box row is missing still gets a record. Leaving the
  // record out would shift the positions of all later ones against their stations.
  _CAPS_DEVSPECIFIC record{};
  CBoxRecordSet& box = boxes.For(row.cntBox);
  if (!box.IsEOF()) {
    record.nVNodeID = box.m_iVNode;
    CopyTextField(record.szIP, box.m_sIP.c_str());
    CopyTextField(record.szCountryCode, box.m_sCountryCode.c_str());
    CopyTextField(record.szLocalAreaCode, box.m_sLocalAreaCode.c_str());
    CopyTextField(record.szPBXNumber, box.m_sPBXNumber.c_str());
    record.bLCRFlag = static_cast<DWORD>(box.m_bLCRFlag);
    CopyTextField(record.szCurrencyType, box.m_sCurrencyType.c_str());
  }
  CopyTextField(record.szName, row.recordName.c_str());
  CopyTextField(record.szVuveNumber, row.vuveNumber.c_str());
  CopyTextField(record.szExtensionId, row.id.c_str());
  records.push_back(record);
}

// Runs one joined query and passes its rows through toStation to Append. The sort by cntBox is
// what makes BoxReader pay off: five stations of box 3 followed by two of box 4 cost two box
// queries, whereas mixed rows could cost one per station. Filter and sort must both be set before
// Open.
template <class Join, class Row>
void LoadJoin(CDatabase* db, const std::string& filter, Row toStation,
              std::vector<CStation*>& stations, std::vector<_CAPS_DEVSPECIFIC>& records) {
  Join join(db);
  join.m_strFilter = filter;
  join.m_strSort = "cntBox";
  join.Open();
  BoxReader boxes(db);
  for (; !join.IsEOF(); join.MoveNext()) Append(toStation(join), boxes, stations, records);
  join.Close();
}

}  // namespace

// Loads the links of type 0. Tables are joined through the filter, and a row is left out as soon
// as either the link or the extension carries a delete flag. Stations are appended, so the caller
// must have emptied both lists.
void CZevoReg::LoadExtensionStations() {
  LoadJoin<CExtJoinRecordSet>(
      m_pDatabase,
      "TSPLink.cntTsp = " + Integer(m_cntTSP) +
          " AND TSPLink.bFlagDelete = 0 AND Extension.bFlagDelete = 0 AND iType = 0 AND "
          "Extension.cntExtension = TSPLink.cntLink",
      [](CExtJoinRecordSet& r) {
        // The number passes through Left12, as do the extension and group numbers that key the
        // maps further down. The name serves both the station and its record.
        return LoadedStation{0,         Left12(r.m_sExtensionId), r.m_sName,  r.m_sName,
                             r.m_sVuveNumber, r.m_iFlag, r.m_cntTSPLink, r.m_cntLink,
                             r.m_cntBox};
      },
      m_stations, m_devSpecific);
}

// Loads the links of type 2 in the same way as the extensions, with the ACDGroup table supplying
// number and name.
void CZevoReg::LoadACDGroupStations() {
  LoadJoin<CACDGrpJoinRecordSet>(
      m_pDatabase,
      "TSPLink.cntTsp = " + Integer(m_cntTSP) +
          " AND TSPLink.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0 AND iType = 2 AND "
          "ACDGroup.cntACDGroup = TSPLink.cntLink",
      [](CACDGrpJoinRecordSet& r) {
        // The empty CString is the szVuveNumber of an ACD group; GetDevSpecificStruct clears the
        // same field for these devices, so both routes give the same record.
        return LoadedStation{2,        Left12(r.m_sExtensionId), r.m_sName,    r.m_sName,
                             CString(), r.m_iFlag, r.m_cntTSPLink, r.m_cntLink, r.m_cntBox};
      },
      m_stations, m_devSpecific);
}

// Loads the links of type 3. Unlike ACD groups, these rows bring a value for szVuveNumber.
void CZevoReg::LoadGroupStations() {
  LoadJoin<CGrpJoinRecordSet>(
      m_pDatabase,
      "TSPLink.cntTsp = " + Integer(m_cntTSP) +
          " AND TSPLink.bFlagDelete = 0 AND ExtensionGroup.bFlagDelete = 0 AND TSPLink.iType = 3 "
          "AND ExtensionGroup.cntExtensionGroup = TSPLink.cntLink",
      [](CGrpJoinRecordSet& r) {
        return LoadedStation{3,         Left12(r.m_sExtensionId), r.m_sName,  r.m_sName,
                             r.m_sVuveNumber, r.m_iFlag, r.m_cntTSPLink, r.m_cntLink,
                             r.m_cntBox};
      },
      m_stations, m_devSpecific);
}

void CZevoReg::LoadTrunkStations() {
  LoadJoin<CTrkJoinRecordSet>(
      m_pDatabase,
      "TSPLink.cntTsp = " + Integer(m_cntTSP) +
          " AND TSPLink.bFlagDelete = 0 AND Trunk.bFlagDelete = 0 AND iType = 1 AND "
          "Trunk.cntTrunk = TSPLink.cntLink",
      [](CTrkJoinRecordSet& r) {
        // A trunk number is taken as it stands, without Left12. For trunk "12" the station is
        // named "Trunk-12", while the record's name and szVuveNumber stay empty, just as
        // GetDevSpecificStruct leaves them.
        return LoadedStation{1,         r.m_sTrunk,  CString("Trunk-") + r.m_sTrunk,
                             CString(), CString(),   r.m_iFlag,
                             r.m_cntTSPLink, r.m_cntLink, r.m_cntBox};
      },
      m_stations, m_devSpecific);
}

// Rebuilds the station list from the database. The order of the steps counts: old stations are
// freed before the list is cleared, the four loaders fill both lists in step, and the neutral line
// is then placed at index 0, ahead of everything loaded.
void CZevoReg::LoadStations() {
  Trace("Revi_3de DBA: > LoadStations\n");
  for (CStation* station : m_stations) delete station;
  m_stations.clear();
  m_devSpecific.clear();
  LoadExtensionStations();
  LoadACDGroupStations();
  LoadGroupStations();
  LoadTrunkStations();

  // The neutral line: exactly one link row of this provider with cntLink 0.
  CExtLinkRecordSet link(m_pDatabase);
  link.m_strFilter = "cntTsp = " + Integer(m_cntTSP) +
                     " AND cntLink = 0 AND iType = 0 AND bFlagDelete = 0";
  // The row found or created here supplies the neutral station's flag and link key. The station
  // object itself is made in either case, and its ownership is settled further down.
  link.Open();
  auto* neutral = new CStation;
  neutral->iType = 0;
  neutral->cntLink = 0;
  if (link.IsEOF()) {
    link.AddNew();
    link.m_cntTsp = m_cntTSP;
    link.m_cntLink = 0;
    link.m_iFlag = 0;
    link.m_iType = 0;
    link.m_dtLastLocalModified = config::DbNow();
    link.Update();
    // The key of the new row is assigned by the database, so the row has to be read back before
    // m_cntTSPLink can be used. No row matched the filter before the insert, so the last row of
    // the repeated query is the new one.
    link.Requery();
    link.MoveLast();
    neutral->dwFlag = 0;
    neutral->cntTSPLink = link.m_cntTSPLink;
  } else {
    neutral->dwFlag = static_cast<DWORD>(link.m_iFlag);
    neutral->cntTSPLink = link.m_cntTSPLink;
    // Every further neutral row of this provider goes; one remains.
    for (link.MoveNext(); !link.IsEOF(); link.MoveNext()) {
      // Delete leaves the recordset on the deleted row, so the loop still has to move on by
      // itself. A row already marked deleted cannot be deleted a second time.
      if (!link.IsDeleted()) link.Delete();
    }
  }
  link.Close();
  // The list takes over the neutral station unless its first entry already has cntLink 0; in that
  // case the object is freed at once. Either way the list is not empty from here on, and index 0
  // is a neutral line.
  if (m_stations.empty() || m_stations.front() == nullptr || m_stations.front()->cntLink != 0) {
    m_stations.insert(m_stations.begin(), neutral);
  } else {
    delete neutral;
  }

  // A second neutral line among the configured stations is dropped and its link row deleted.
  bool removed = false;
  // The index advances only when nothing was erased, since erasing moves the next station into
  // position i. The search starts at 1 to spare the neutral line at the front.
  for (std::size_t i = 1; i < m_stations.size();) {
    if (m_stations[i] != nullptr && m_stations[i]->cntLink == 0) {
      // The station is parked instead of deleted, because SaveStations still has to run with the
      // removed entries at hand.
      m_removedStations.push_back(m_stations[i]);
      m_stations.erase(m_stations.begin() + static_cast<std::ptrdiff_t>(i));
      // The neutral line inserted at the front has no device record, so station i then belongs to
      // record i - 1: the station at index 3 has its record at index 2.
      if (i - 1 < m_devSpecific.size()) {
        m_devSpecific.erase(m_devSpecific.begin() + static_cast<std::ptrdiff_t>(i - 1));
      }
      removed = true;
    } else {
      ++i;
    }
  }
  if (removed) {
    SaveStations();
    // The objects may be freed only after SaveStations has returned.
    for (CStation* station : m_removedStations) delete station;
    m_removedStations.clear();
  }
  // The neutral line is not counted: three extensions and one trunk give five list entries and a
  // NumStations of 4.
  m_settings.NumStations = static_cast<int>(m_stations.size()) - 1;
  Trace("Zevo3rd DBA: < LoadStations\n");
}

// Rebuilds the node list with one node per link row of this provider. A node is added even when
// its Rodo or box row is missing; it then keeps its construction values for the fields that could
// not be read, and its link keys show which row it came from.
void CZevoReg::LoadNodes() {
  for (CNodeIDInfo* node : m_nodes) delete node;
  m_nodes.clear();
  CRodoLinkRecordSet link(m_pDatabase);
  link.m_strFilter = "cntTSP = " + Integer(m_cntTSP);
  link.Open();
  CRodoRecordSet rodo(m_pDatabase);
  CBoxRecordSet box(m_pDatabase);
  for (; !link.IsEOF(); link.MoveNext()) {
    auto* node = new CNodeIDInfo;
    node->cntRodo = link.m_cntRodo;
    node->cntTSPRodoLink = link.m_cntTSPRodoLink;
    rodo.m_strFilter = "cntRodo = " + Integer(link.m_cntRodo);
    // One recordset serves all nodes: the first pass opens it, later passes repeat the query with
    // the new filter. The box recordset below works the same way.
    rodo.IsOpen() ? rodo.Requery() : rodo.Open();
    if (!rodo.IsEOF()) {
      node->dwIPAddress = AddressOf(rodo.m_biRodoIPAddress);
      node->dwIPPort = static_cast<DWORD>(rodo.m_iRodoListenerPort);
      node->cntBox = rodo.m_cntBox;
      box.m_strFilter = "cntBox = " + Integer(rodo.m_cntBox);
      box.IsOpen() ? box.Requery() : box.Open();
      if (!box.IsEOF()) {
        node->nVNodeID = box.m_iVNode;
        node->bLCRFlag = box.m_bLCRFlag;
        node->sBoxName = box.m_sBoxName;
        node->sCountryCode = box.m_sCountryCode;
        node->sLocalAreaCode = box.m_sLocalAreaCode;
        node->sPBXNumber = box.m_sPBXNumber;
        node->sCurrencyType = box.m_sCurrencyType;
      }
    }
    m_nodes.push_back(node);
  }
  link.Close();
  m_nodeCount = static_cast<int>(m_nodes.size());
}

// Map loaders ------------------------------------------------------------------------------

namespace {

// Runs one map loader with its own failure handling: the map keeps what was added before a
// failure.
template <class Body>
void FillMap(CZevoReg& store, const char* name, Body body) {
  try {
    // Opening the connection inside the try means that a failed connect is handled like a failed
    // query: it is traced and does not reach the caller, who sees an empty or partly filled map.
    store.OpenDatabase();
    body();
  } catch (const CDBException& e) {
    // The name is built into the format while %s is left for the error text. Names passed here
    // must therefore contain no percent sign.
    const std::string format = std::string("Revi_3de DBA: ") + name + ": Database Exception:\n%s\n";
    TraceFormatted(format.c_str(), e.m_strError.c_str());
  } catch (...) {
    Trace((std::string("Revi_3de DBA: ERROR, ") + name + ":: Exception caught\n").c_str());
  }
}

// Walks the rows of a device table joined with its boxes and leaves it to entry to store each one
// in the map. The condition is the whole filter, so devices are not restricted to those linked to
// this provider.
template <class Join, class Map, class Entry>
void FillFromJoin(CDatabase* db, const char* condition, Map& map, Entry entry) {
  Join join(db);
  join.m_strFilter = condition;
  join.Open();
  for (; !join.IsEOF(); join.MoveNext()) entry(join, map);
  join.Close();
}

}  // namespace

// Maps a group number to the iVNode of its box. The map is emptied before FillMap starts, so a
// database failure leaves no entries of an earlier run. m_pDatabase is read inside the lambda,
// after FillMap has opened the connection. If two rows share a number, the one read last wins.
void CZevoReg::FillACDGroupsMap() {
  m_acdGroups.clear();
  FillMap(*this, "FillACDGroupsMap", [this] {
    FillFromJoin<CACDGrpBoxJoinRecordSet>(
        m_pDatabase, "ACDGroup.cntBox = Box.cntBox", m_acdGroups,
        [](CACDGrpBoxJoinRecordSet& r, auto& map) { map[Left12(r.m_sExtensionId)] = r.m_iVNode; });
  });
}

void CZevoReg::FillGroupsMap() {
  m_groups.clear();
  FillMap(*this, "FillGroupsMap", [this] {
    FillFromJoin<CGrpBoxJoinRecordSet>(
        m_pDatabase, "ExtensionGroup.cntBox = Box.cntBox", m_groups,
        [](CGrpBoxJoinRecordSet& r, auto& map) { map[Left12(r.m_sExtensionId)] = r.m_iVNode; });
  });
}

void CZevoReg::FillTrunksMap() {
  m_trunks.clear();
  FillMap(*this, "FillTrunksMap", [this] {
    FillFromJoin<CTrkBoxJoinRecordSet>(
        m_pDatabase, "Trunk.cntBox = Box.cntBox", m_trunks,
        [](CTrkBoxJoinRecordSet& r, auto& map) {
          // Trunks need the transport besides the node, so the map holds a pair of values per
          // trunk number.
          map[r.m_sTrunk] = TrunkInfo{r.m_iVNode, r.m_iTransport};
        });
  });
}

void CZevoReg::FillExtensionsMap() {
  m_extensions.clear();
  FillMap(*this, "FillExtensionsMap", [this] {
    FillFromJoin<CExtBoxJoinRecordSet>(
        m_pDatabase, "Extension.cntBox = Box.cntBox", m_extensions,
        [](CExtBoxJoinRecordSet& r, auto& map) { map[Left12(r.m_sExtensionId)] = r.m_iVNode; });
  });
}

// Maps a group's number to the number of one member extension, taken from the membership rows with
// sType '1'. When a group has several such rows, the last one read replaces the earlier ones.
void CZevoReg::FillVirtualGroupMembersMap() {
  Trace("Revi_3de DBA: >FillVirtualGroupMembersMap\n");
  m_virtualGroupMembers.clear();
  FillMap(*this, "FillVirtualGroupMembersMap", [this] {
    CGroupMemberRecordSet member(m_pDatabase);
    member.m_strFilter = "sType = '1'";
    member.Open();
    CExtRecordSet extension(m_pDatabase);
    CGroupRecordSet group(m_pDatabase);
    for (; !member.IsEOF(); member.MoveNext()) {
      extension.m_strFilter = "cntExtension = " + Integer(member.m_cntExtension);
      extension.IsOpen() ? extension.Requery() : extension.Open();
      group.m_strFilter = "cntExtensionGroup = " + Integer(member.m_cntExtensionGroup);
      group.IsOpen() ? group.Requery() : group.Open();
      // Both rows must exist before anything is stored; a membership that points to a missing
      // extension or group adds no entry.
      if (!extension.IsEOF() && !group.IsEOF()) {
        m_virtualGroupMembers[Left12(group.m_sExtensionId)] = extension.m_sExtensionId;
      }
    }
    member.Close();
  });
  Trace("Revi_3de DBA: <FillVirtualGroupMembersMap\n");
}

// On-demand lookups ------------------------------------------------------------------------

namespace {

// Copies the columns that all four joins share and lets device fill those that vary by kind of
// device. Because device is a plain function pointer, the lambdas passed in cannot capture
// anything. Without a matching row the record stays as the caller passed it and the result is
// false.
template <class Join>
bool ReadBoxJoin(CDatabase* db, const std::string& filter, _CAPS_DEVSPECIFIC& record,
                 void (*device)(Join&, _CAPS_DEVSPECIFIC&)) {
  Join join(db);
  join.m_strFilter = filter;
  join.Open();
  const bool found = !join.IsEOF();
  if (found) {
    record.nVNodeID = join.m_iVNode;
    device(join, record);
    record.bLCRFlag = static_cast<DWORD>(join.m_bLCRFlag);
    CopyTextField(record.szCountryCode, join.m_sCountryCode.c_str());
    CopyTextField(record.szLocalAreaCode, join.m_sLocalAreaCode.c_str());
    CopyTextField(record.szPBXNumber, join.m_sPBXNumber.c_str());
    CopyTextField(record.szCurrencyType, join.m_sCurrencyType.c_str());
  }
  join.Close();
  return found;
}

}  // namespace

// Finds out what kind of device the number is, then reads that device together with its box. The
// order decides for a number known to several tables: ACD group, group, trunk, and extension as
// the fallback for everything else. Database exceptions are not caught here and reach the caller;
// the lock is released on the way.
BOOL CZevoReg::GetDevSpecificStruct(LPCSTR id, _CAPS_DEVSPECIFIC& record) {
  std::lock_guard lock(m_lock);
  OpenDatabase();
  const CString number = id != nullptr ? id : "";
  const std::string quoted = Text(number);
  if (FindACDGroup(number.c_str()) != -1) {
    if (!ReadBoxJoin<CACDGrpBoxJoinRecordSet>(
            m_pDatabase,
            "sExtensionId = " + quoted +
                " AND ACDGroup.cntBox = Box.cntBox AND ACDGroup.bFlagDelete = 0",
            record, [](CACDGrpBoxJoinRecordSet& r, _CAPS_DEVSPECIFIC& rec) {
              CopyTextField(rec.szName, r.m_sName.c_str());
              CopyTextField(rec.szExtensionId, Left12(r.m_sExtensionId).c_str());
              rec.szVuveNumber[0] = '\0';
              CopyTextField(rec.szIP, r.m_sIP.c_str());
            })) {
      Trace("Revi_3de DBA: Error: GetDevSpecificStruct could not find ACD Group!\n");
    }
  } else if (FindGroup(number.c_str()) != -1) {
    if (!ReadBoxJoin<CGrpBoxJoinRecordSet>(
            m_pDatabase,
            "sExtensionId = " + quoted +
                " AND ExtensionGroup.cntBox = Box.cntBox AND ExtensionGroup.bFlagDelete = 0",
            record, [](CGrpBoxJoinRecordSet& r, _CAPS_DEVSPECIFIC& rec) {
              CopyTextField(rec.szName, r.m_sName.c_str());
              CopyTextField(rec.szExtensionId, Left12(r.m_sExtensionId).c_str());
              CopyTextField(rec.szVuveNumber, r.m_sVuveNumber.c_str());
              CopyTextField(rec.szIP, r.m_sIP.c_str());
            })) {
      Trace("Revi_3de DBA: Error: GetDevSpecificStruct could not find Group!\n");
    }
  } else if (FindTrunk(number.c_str(), 0, FALSE) != -1) {
    if (!ReadBoxJoin<CTrkBoxJoinRecordSet>(
            m_pDatabase, "sTrunk = " + quoted + " AND Trunk.cntBox = Box.cntBox ", record,
            [](CTrkBoxJoinRecordSet& r, _CAPS_DEVSPECIFIC& rec) {
              rec.szName[0] = '\0';
              rec.szVuveNumber[0] = '\0';
              CopyTextField(rec.szExtensionId, r.m_sTrunk.c_str());
              CopyTextField(rec.szIP, r.m_sIP.c_str());
            })) {
      Trace("Revi_3de DBA: Error: GetDevSpecificStruct could not find Trunk!\n");
    }
  } else {
    if (!ReadBoxJoin<CExtBoxJoinRecordSet>(
            m_pDatabase,
            "sExtensionId = " + quoted +
                " AND Extension.cntBox = Box.cntBox AND Extension.bFlagDelete = 0",
            record, [](CExtBoxJoinRecordSet& r, _CAPS_DEVSPECIFIC& rec) {
              CopyTextField(rec.szName, r.m_sName.c_str());
              CopyTextField(rec.szExtensionId, Left12(r.m_sExtensionId).c_str());
              CopyTextField(rec.szVuveNumber, r.m_sVuveNumber.c_str());
              CopyTextField(rec.szIP, r.m_Box_sIP.c_str());
            })) {
      Trace("Revi_3de DBA: Error: GetDevSpecificStruct could not find Extension!\n");
    }
  }
  return TRUE;
}

// Appends the member numbers to list without clearing it and returns how many were added: with two
// entries already there and three members found, list holds five and the result is 3. After an
// exception, the members read so far stay in list and are counted.
int CZevoReg::FindAllGroupMembers(LPCSTR groupID, std::vector<CString>& list) {
  int count = 0;
  try {
    CAllMulapGroupMembers members;  // a connection of its own
    members.m_strFilter =
        "ExtensionGroup.sExtensionId = " + Text(groupID != nullptr ? groupID : "") +
        "AND ExtensionGroupMember.cntExtensionGroup = ExtensionGroup.cntExtensionGroup        "
        "                                  AND ExtensionGroupMember.cntExtension = "
        "Extension.cntExtension                                          AND "
        "ExtensionGroupMember.cntBox=ExtensionGroup.cntBox                                     "
        "     AND Extension.iDeviceType <> 50";
    members.Open();
    for (; !members.IsEOF(); members.MoveNext()) {
      list.push_back(members.m_Extension_sExtensionId);
      Trace(("Tln: " + members.m_Extension_sExtensionId).c_str());
      ++count;
    }
    members.Close();
  } catch (const CDBException& e) {
    TraceFormatted("Revi_3de DBA: FindAllGroupMembers: Database Exception:\n%s\n",
                   e.m_strError.c_str());
  } catch (...) {
    Trace("Revi_3de DBA: ERROR, FindAllGroupMembers: Exception other than DBExeption caught\n");
  }
  return count;
}

}  // namespace revi3de
