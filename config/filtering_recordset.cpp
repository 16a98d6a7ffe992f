#include "config/filtering_recordset.h"

#include <algorithm>

#include "config/debug_trace.h"
#include "platform/odbc/database.h"
#include "platform/odbc/odbc_setup.h"

namespace config {

std::string DefaultConnect() {
  return "ODBC;DSN=" + std::string(odbc::kAccessDataSource) +
         ";DBQ=" + odbc::ConnectValue(odbc::ConfigurationDatabasePath()) + ";";
}

void AppendDeleteFilter(std::string& filter) {
  filter += filter.empty() ? "bFlagDelete = 0" : " AND bFlagDelete = 0";
}

}  // namespace config

CFilteringRecordSet::CFilteringRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {}

bool CFilteringRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                               bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) config::AppendDeleteFilter(m_strFilter);
  if (m_pDatabase == nullptr) CreateOwnedDatabase();
  if (!m_pDatabase->IsOpen()) {
    std::string connect = GetDefaultConnect();
    connect.erase(0, std::min<size_t>(5, connect.size()));
    m_pDatabase->OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
    config::DebugTrace("Opening Database: connection string = " + connect + "\n");
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}

bool CFilteringRecordSet::Requery() {
  config::AppendDeleteFilter(m_strFilter);
  return CRecordset::Requery();
}

bool CFilteringRecordSet::Update() { return CRecordset::Update(); }

std::string CFilteringRecordSet::GetDefaultConnect() { return config::DefaultConnect(); }

int32_t CFilteringRecordSet::GetSyncCounter() {
  CSyncDatabaseRecordSet counter(m_pDatabase);
  counter.m_strFilter = "sTopic = 'Global' AND sItem = 'SyncCounter'";
  counter.Open();
  if (counter.GetRecordCount() > 0 && !counter.IsFieldNull(&counter.m_iValue)) {
    return counter.m_iValue;
  }
  return 0;
}

void CFilteringRecordSet::RequireRow() const {
  if (!IsOpen()) ThrowDBException(AFX_SQL_ERROR_RECORDSET_NOT_OPEN);
  if (IsEOF() || IsBOF() || IsDeleted()) ThrowDBException(AFX_SQL_ERROR_NO_CURRENT_RECORD);
}

ZDZ_TABLE_CLASS_BASICS(CSyncDatabaseRecordSet, CRecordset, ZDZ_SYNC_DATABASE_COLUMNS,
                       odbc::DbTime{})
