#include "config/topology_recordsets.h"

#include "config/device_recordsets.h"
#include "config/settings_recordsets.h"
#include "platform/odbc/sql_text.h"

namespace {

using odbc::SqlFixed;
using odbc::SqlInteger;

constexpr auto NoChange = [](auto&) {};

}  // namespace

// Box ---------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CBoxRecordSet, CFilteringRecordSet, ZDZ_BOX_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CBoxRecordSet, CFilteringRecordSet, ZDZ_BOX_COLUMNS)

int32_t& CBoxRecordSet::Key() { return m_cntBox; }
std::string CBoxRecordSet::KeyFilter(int32_t key) { return "cntBox = " + SqlInteger(key); }
std::string CBoxRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND iVNode = " + SqlInteger(m_iVNode);
}
bool CBoxRecordSet::Update() { return StampedUpdate(*this); }

void CBoxRecordSet::Delete() {
  RequireRow();
  const std::string node = "cntBox = " + SqlInteger(m_cntBox);
  DeleteEach<CExtRecordSet>(node);
  DeleteEach<CGroupRecordSet>(node);
  DeleteEach<CGroupMemberRecordSet>(node);
  DeleteEach<CAcdGroupRecordSet>(node);
  DeleteEach<CACDGroupMemberRecordSet>(node);
  DeleteEach<CTrunkRecordSet>(node);
  // The node's service rows stay live, detached from it.
  EditEach<CRodoRecordSet>(node, [](CRodoRecordSet& rodo) { rodo.m_cntBox = 0; });
  DeleteEach<CAnnouncementRecordSet>(node);  // removed from the table
  MarkDeleted(*this, NoChange);
}

// Rodo --------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CRodoRecordSet, CFilteringRecordSet, ZDZ_RODO_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CRodoRecordSet, CFilteringRecordSet, ZDZ_RODO_COLUMNS)

int32_t& CRodoRecordSet::Key() { return m_cntRodo; }
std::string CRodoRecordSet::KeyFilter(int32_t key) { return "cntRodo = " + SqlInteger(key); }
std::string CRodoRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND biRodoIPAddress = " + SqlFixed(m_biRodoIPAddress) +
         " AND iRodoListenerPort = " + SqlInteger(m_iRodoListenerPort);
}
bool CRodoRecordSet::Update() { return StampedUpdate(*this); }

void CRodoRecordSet::Delete() {
  RequireRow();
  const std::string rodo = "cntRodo = " + SqlInteger(m_cntRodo);
  DeleteEach<CRodoLinkRecordSet>(rodo);
  DeleteEach<CVantorRodoLinkRecordSet>(rodo);
  EditEach<CTspOLMRecordSet>(rodo, [](CTspOLMRecordSet& line) { line.m_cntRodo = 0; });
  MarkDeleted(*this, NoChange);
}

// TSP ---------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CTSPRecordSet, CFilteringRecordSet, ZDZ_TSP_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CTSPRecordSet, CFilteringRecordSet, ZDZ_TSP_COLUMNS)

int32_t& CTSPRecordSet::Key() { return m_cntTSP; }
std::string CTSPRecordSet::KeyFilter(int32_t key) { return "cntTSP = " + SqlInteger(key); }
std::string CTSPRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND biTSPIPAddress = " + SqlFixed(m_biTSPIPAddress);
}
bool CTSPRecordSet::Update() { return StampedUpdate(*this); }

void CTSPRecordSet::Delete() {
  RequireRow();
  DeleteEach<CRodoLinkRecordSet>("cntTSP = " + SqlInteger(m_cntTSP));
  DeleteEach<CExtLinkRecordSet>("cntTsp = " + SqlInteger(m_cntTSP));
  MarkDeleted(*this, NoChange);
}

// Vantor ------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CVantorRecordSet, CFilteringRecordSet, ZDZ_VANTOR_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CVantorRecordSet, CFilteringRecordSet, ZDZ_VANTOR_COLUMNS)

int32_t& CVantorRecordSet::Key() { return m_cntVantor; }
std::string CVantorRecordSet::KeyFilter(int32_t key) { return "cntVantor = " + SqlInteger(key); }
std::string CVantorRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND biVantorIPAddress = " + SqlFixed(m_biVantorIPAddress);
}
bool CVantorRecordSet::Update() { return StampedUpdate(*this); }

void CVantorRecordSet::Delete() {
  RequireRow();
  DeleteEach<CVantorRodoLinkRecordSet>("cntVantor = " + SqlInteger(m_cntVantor));
  MarkDeleted(*this, NoChange);
}

// TSPRodoLink -------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CRodoLinkRecordSet, CFilteringRecordSet, ZDZ_TSP_RODO_LINK_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CRodoLinkRecordSet, CFilteringRecordSet, ZDZ_TSP_RODO_LINK_COLUMNS)

int32_t& CRodoLinkRecordSet::Key() { return m_cntTSPRodoLink; }
std::string CRodoLinkRecordSet::KeyFilter(int32_t key) {
  return "cntTSPRodoLink = " + SqlInteger(key);
}
std::string CRodoLinkRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntTSP = " + SqlInteger(m_cntTSP) +
         " AND cntRodo = " + SqlInteger(m_cntRodo);
}
bool CRodoLinkRecordSet::Update() { return StampedUpdate(*this); }

void CRodoLinkRecordSet::Delete() {
  RequireRow();
  CRodoRecordSet rodo(m_pDatabase);
  rodo.m_strFilter = "cntRodo = " + SqlInteger(m_cntRodo);
  rodo.Open();
  if (!rodo.IsEOF()) {
    // The provider links (of every provider) of each device of the service's node.
    const auto deleteLinks = [this](int type) {
      return [this, type](auto& device) {
        DeleteEach<CExtLinkRecordSet>("cntLink = " + SqlInteger(device.Key()) +
                                      " AND iType = " + SqlInteger(type));
      };
    };
    const std::string node = "cntBox = " + SqlInteger(rodo.m_cntBox);
    ForEachRow<CExtRecordSet>(node, deleteLinks(0));
    ForEachRow<CGroupRecordSet>(node, deleteLinks(3));
    ForEachRow<CTrunkRecordSet>(node, deleteLinks(1));
    ForEachRow<CAcdGroupRecordSet>(node, deleteLinks(2));
  }
  rodo.Close();
  MarkDeleted(*this, NoChange);
}

// VantorRodoLink ----------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CVantorRodoLinkRecordSet, CFilteringRecordSet, ZDZ_VANTOR_RODO_LINK_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CVantorRodoLinkRecordSet, CFilteringRecordSet, ZDZ_VANTOR_RODO_LINK_COLUMNS)

int32_t& CVantorRodoLinkRecordSet::Key() { return m_cntVantorRodoLink; }
std::string CVantorRodoLinkRecordSet::KeyFilter(int32_t key) {
  return "cntVantorRodoLink = " + SqlInteger(key);
}
std::string CVantorRodoLinkRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntVantor = " + SqlInteger(m_cntVantor) +
         " AND cntRodo = " + SqlInteger(m_cntRodo);
}
bool CVantorRodoLinkRecordSet::Update() { return StampedUpdate(*this); }
void CVantorRodoLinkRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, NoChange);
}
