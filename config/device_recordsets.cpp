#include "config/device_recordsets.h"

#include "config/settings_recordsets.h"
#include "platform/odbc/sql_text.h"

namespace {

using odbc::SqlTextIs;
using odbc::SqlInteger;

constexpr auto NoChange = [](auto&) {};

}  // namespace

// Extension ---------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CExtRecordSet, CFilteringRecordSet, ZDZ_EXTENSION_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CExtRecordSet, CFilteringRecordSet, ZDZ_EXTENSION_COLUMNS)

int32_t& CExtRecordSet::Key() { return m_cntExtension; }
std::string CExtRecordSet::KeyFilter(int32_t key) { return "cntExtension = " + SqlInteger(key); }
std::string CExtRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sExtensionId", m_sExtensionId);
}
bool CExtRecordSet::Update() { return StampedUpdate(*this); }

void CExtRecordSet::Delete() {
  RequireRow();
  const std::string ext = "cntExtension = " + SqlInteger(m_cntExtension);
  DeleteEach<CExtLinkRecordSet>("cntLink = " + SqlInteger(m_cntExtension) + " AND iType = 0");
  EditEach<CTspOLMRecordSet>(ext, [](CTspOLMRecordSet& line) { line.m_cntExtension = 0; });
  DeleteEach<CGroupMemberRecordSet>(ext);
  DeleteEach<CMGCGKLinkRecordSet>(ext);
  MarkDeleted(*this, NoChange);
}

// TSPLink -----------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CExtLinkRecordSet, CFilteringRecordSet, ZDZ_TSP_LINK_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CExtLinkRecordSet, CFilteringRecordSet, ZDZ_TSP_LINK_COLUMNS)

int32_t& CExtLinkRecordSet::Key() { return m_cntTSPLink; }
std::string CExtLinkRecordSet::KeyFilter(int32_t key) { return "cntTSPLink = " + SqlInteger(key); }
std::string CExtLinkRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntTsp = " + SqlInteger(m_cntTsp) +
         " AND cntLink = " + SqlInteger(m_cntLink) + " AND iType = " + SqlInteger(m_iType);
}
bool CExtLinkRecordSet::Update() { return StampedUpdate(*this); }

void CExtLinkRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, [](CExtLinkRecordSet& link) { link.m_iFlag = 0; });
}

// ExtensionGroup ----------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CGroupRecordSet, CFilteringRecordSet, ZDZ_EXTENSION_GROUP_COLUMNS,
                       odbc::DbTime{})
ZDZ_TABLE_CLASS_COPY(CGroupRecordSet, CFilteringRecordSet, ZDZ_EXTENSION_GROUP_COLUMNS)

int32_t& CGroupRecordSet::Key() { return m_cntExtensionGroup; }
std::string CGroupRecordSet::KeyFilter(int32_t key) {
  return "cntExtensionGroup = " + SqlInteger(key);
}
std::string CGroupRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sExtensionId", m_sExtensionId);
}
bool CGroupRecordSet::Update() { return StampedUpdate(*this); }

void CGroupRecordSet::Delete() {
  RequireRow();
  DeleteEach<CGroupMemberRecordSet>("cntExtensionGroup = " + SqlInteger(m_cntExtensionGroup));
  DeleteEach<CExtLinkRecordSet>("cntLink = " + SqlInteger(m_cntExtensionGroup) + " AND iType = 3");
  MarkDeleted(*this, NoChange);
}

// ExtensionGroupMember ----------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CGroupMemberRecordSet, CFilteringRecordSet,
                       ZDZ_EXTENSION_GROUP_MEMBER_COLUMNS, odbc::DbTime{})
ZDZ_TABLE_CLASS_COPY(CGroupMemberRecordSet, CFilteringRecordSet, ZDZ_EXTENSION_GROUP_MEMBER_COLUMNS)

int32_t& CGroupMemberRecordSet::Key() { return m_cntExtensionGroupMember; }
std::string CGroupMemberRecordSet::KeyFilter(int32_t key) {
  return "cntExtensionGroupMember = " + SqlInteger(key);
}
std::string CGroupMemberRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntExtensionGroup = " + SqlInteger(m_cntExtensionGroup) +
         " AND cntExtension = " + SqlInteger(m_cntExtension);
}
bool CGroupMemberRecordSet::Update() { return StampedUpdate(*this); }
void CGroupMemberRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, NoChange);
}

// ACDGroup ----------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CAcdGroupRecordSet, CFilteringRecordSet, ZDZ_ACD_GROUP_COLUMNS,
                       odbc::DbTime{})
ZDZ_TABLE_CLASS_COPY(CAcdGroupRecordSet, CFilteringRecordSet, ZDZ_ACD_GROUP_COLUMNS)

int32_t& CAcdGroupRecordSet::Key() { return m_cntACDGroup; }
std::string CAcdGroupRecordSet::KeyFilter(int32_t key) {
  return "cntACDGroup = " + SqlInteger(key);
}
std::string CAcdGroupRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sExtensionId", m_sExtensionId);
}
bool CAcdGroupRecordSet::Update() { return StampedUpdate(*this); }

void CAcdGroupRecordSet::Delete() {
  RequireRow();
  DeleteEach<CACDGroupMemberRecordSet>("cntACDGroup = " + SqlInteger(m_cntACDGroup));
  DeleteEach<CExtLinkRecordSet>("cntLink = " + SqlInteger(m_cntACDGroup) + " AND iType = 2");
  MarkDeleted(*this, NoChange);
}

// ACDGroupMember ----------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CACDGroupMemberRecordSet, CFilteringRecordSet, ZDZ_ACD_GROUP_MEMBER_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CACDGroupMemberRecordSet, CFilteringRecordSet, ZDZ_ACD_GROUP_MEMBER_COLUMNS)

int32_t& CACDGroupMemberRecordSet::Key() { return m_cntACDGroupMember; }
std::string CACDGroupMemberRecordSet::KeyFilter(int32_t key) {
  return "cntACDGroupMember = " + SqlInteger(key);
}
std::string CACDGroupMemberRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sAgentID", m_sAgentID);
}
bool CACDGroupMemberRecordSet::Update() { return StampedUpdate(*this); }
void CACDGroupMemberRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, NoChange);
}

// Trunk -------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CTrunkRecordSet, CFilteringRecordSet, ZDZ_TRUNK_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CTrunkRecordSet, CFilteringRecordSet, ZDZ_TRUNK_COLUMNS)

int32_t& CTrunkRecordSet::Key() { return m_cntTrunk; }
std::string CTrunkRecordSet::KeyFilter(int32_t key) { return "cntTrunk = " + SqlInteger(key); }
std::string CTrunkRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sTrunk", m_sTrunk);
}
bool CTrunkRecordSet::Update() { return StampedUpdate(*this); }

void CTrunkRecordSet::Delete() {
  RequireRow();
  DeleteEach<CExtLinkRecordSet>("cntLink = " + SqlInteger(m_cntTrunk) + " AND iType = 1");
  MarkDeleted(*this, NoChange);
}

// MGCGKLink ---------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CMGCGKLinkRecordSet, CFilteringRecordSet, ZDZ_MGCGK_LINK_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CMGCGKLinkRecordSet, CFilteringRecordSet, ZDZ_MGCGK_LINK_COLUMNS)

int32_t& CMGCGKLinkRecordSet::Key() { return m_cntMGCGKLink; }
std::string CMGCGKLinkRecordSet::KeyFilter(int32_t key) {
  return "cntMGCGKLink = " + SqlInteger(key);
}
std::string CMGCGKLinkRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntMGC = " + SqlInteger(m_cntMGC) +
         " AND cntExtension = " + SqlInteger(m_cntExtension);
}
bool CMGCGKLinkRecordSet::Update() { return StampedUpdate(*this); }
void CMGCGKLinkRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, NoChange);
}

// Annoucement -------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CAnnouncementRecordSet, CFilteringRecordSet, ZDZ_ANNOUNCEMENT_COLUMNS,
                       odbc::DbTime{})
ZDZ_TABLE_CLASS_COPY(CAnnouncementRecordSet, CFilteringRecordSet, ZDZ_ANNOUNCEMENT_COLUMNS)

std::string CAnnouncementRecordSet::GetDefaultConnect() { return "ODBC;DSN=MS Access Database"; }
