/*
 * Implements the recordsets of the provider's own tables on top of shared macros, which take each
 * table's column list. The TSP and park server classes add their key, the filters that find a row
 * by key or a deleted twin, and a delete that first removes dependent link rows and then marks the
 * row itself. The INI class derives from CRecordset directly and binds its columns by hand.
 */
#include "TSP/Revi_3de/store/provider_tables.h"

#include "config/db_clock.h"
#include "config/device_recordsets.h"
#include "config/topology_recordsets.h"
#include "platform/odbc/sql_text.h"

namespace revi3de {
namespace {
using odbc::SqlTextIs;
using odbc::SqlFixed;
using odbc::SqlInteger;
// The iType value that picks out a park server's rows among the external links.
constexpr int kParkServerLinkType = 4;
// Handed to MarkDeleted where a delete has no further column to change.
constexpr auto NoChange = [](auto&) {};
}  // namespace

// TSP ---------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CTSPRecordSet, CFilteringRecordSet, REVI3DE_TSP_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CTSPRecordSet, CFilteringRecordSet, REVI3DE_TSP_COLUMNS)

int32_t& CTSPRecordSet::Key() { return m_cntTSP; }
std::string CTSPRecordSet::KeyFilter(int32_t key) { return "cntTSP = " + SqlInteger(key); }
// Matches rows already flagged as deleted that carry the same IP address as this one.
std::string CTSPRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND biTSPIPAddress = " + SqlFixed(m_biTSPIPAddress);
}
bool CTSPRecordSet::Update() { return StampedUpdate(*this); }

void CTSPRecordSet::Delete() {
  RequireRow();
  // The link rows go while m_cntTSP still names the current row, which RequireRow has checked for;
  // the row itself is marked last.
  DeleteEach<::CRodoLinkRecordSet>("cntTSP = " + SqlInteger(m_cntTSP));
  DeleteEach<::CExtLinkRecordSet>("cntTsp = " + SqlInteger(m_cntTSP));
  MarkDeleted(*this, NoChange);
}

// Annoucement -------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CAnnouncementRecordSet, CFilteringRecordSet, REVI3DE_ANNOUNCEMENT_COLUMNS,
                       odbc::DbTime{})
ZDZ_TABLE_CLASS_COPY(CAnnouncementRecordSet, CFilteringRecordSet, REVI3DE_ANNOUNCEMENT_COLUMNS)

// ParkServerCallNumber ----------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CParkServerRecordSet, CFilteringRecordSet, REVI3DE_PARK_SERVER_COLUMNS,
                       config::DbNow())
ZDZ_TABLE_CLASS_COPY(CParkServerRecordSet, CFilteringRecordSet, REVI3DE_PARK_SERVER_COLUMNS)

int32_t& CParkServerRecordSet::Key() { return m_cntParkServerCallNumber; }
std::string CParkServerRecordSet::KeyFilter(int32_t key) {
  return "cntParkServerCallNumber = " + SqlInteger(key);
}
std::string CParkServerRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND " + SqlTextIs("sCallNumber", m_sCallNumber);
}
bool CParkServerRecordSet::Update() { return StampedUpdate(*this); }

void CParkServerRecordSet::Delete() {
  RequireRow();
  // Both conditions are needed: for key 12 the filter reads "cntLink = 12 AND iType = 4", so links
  // of another type with the same number stay.
  DeleteEach<::CExtLinkRecordSet>("cntLink = " + SqlInteger(m_cntParkServerCallNumber) +
                                  " AND iType = " + SqlInteger(kParkServerLinkType));
  MarkDeleted(*this, NoChange);
}

// INI ---------------------------------------------------------------------------------------

CIniTableRecordset::CIniTableRecordset(CDatabase* pDatabase) : CRecordset(pDatabase) {
  // The count comes from the same column list that DoFieldExchange binds, because CRecordset needs
  // m_nFields to match the number of fields exchanged.
  m_nFields = 0 REVI3DE_INI_COLUMNS(ZDZ_COLUMN_COUNT);
  m_nDefaultType = dynaset;
}
CIniTableRecordset::~CIniTableRecordset() = default;
ZDZ_TABLE_CLASS_COPY(CIniTableRecordset, CRecordset, REVI3DE_INI_COLUMNS)
void CIniTableRecordset::DoFieldExchange(CFieldExchange* pFX) {
  // The field type has to be set before the first column is bound.
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_INI_COLUMNS(ZDZ_COLUMN_BIND)
}

}  // namespace revi3de
