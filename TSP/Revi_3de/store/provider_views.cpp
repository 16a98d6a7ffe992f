/*
 * Turns each view's column list into code: the field count, the first dates, the copies and the
 * column binding all expand from the one list, so they stay in step when a column is added. A
 * constructor prepares the count and the default cursor type, the caller then fills m_strFilter,
 * and Open completes that filter before it hands over to CRecordset::Open. From there the base
 * calls DoFieldExchange to bind the columns to the members. The filter is state of the object and
 * keeps what Open appended to it.
 */
#include "TSP/Revi_3de/store/provider_views.h"

#include "config/db_clock.h"

// The kind picks the exchange function by name: X(Long, "[iFlag]", m_iFlag) becomes RFX_Long(pFX,
// "[iFlag]", m_iFlag);. A new kind therefore needs an RFX_ function with that ending, and the
// function around the list must call its parameter pFX.
#define REVI3DE_VIEW_BIND(kind, column, member) RFX_##kind(pFX, column, member);
// Expects the source object under the name other. Just the listed columns go through here, so
// nothing of the CRecordset base is copied.
#define REVI3DE_VIEW_COPY(kind, column, member) member = other.member;
// Adds one term per column to an expression that begins with 0: three columns give 0 +1 +1 +1 = 3.
#define REVI3DE_VIEW_COUNT(kind, column, member) +1
// Expands for every column of a list, not just the dates, so SetDate must accept a member of each
// kind used there. The time comes from a local named when.
#define REVI3DE_VIEW_DATE(kind, column, member) ::config::columns::SetDate(member, when);

namespace revi3de {

CACDGrpBoxJoinRecordSet::CACDGrpBoxJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  // Has to equal the number of RFX calls in DoFieldExchange, because CRecordset relies on it for
  // its column bookkeeping. This list has 26 entries, so the sum is 26.
  m_nFields = 0 REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  // One clock reading serves all four dates, so they show the same time until a row is fetched.
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CACDGrpBoxJoinRecordSet::~CACDGrpBoxJoinRecordSet() = default;
// Gives a detached row: the column values come over, but the base starts without a database and
// without the source's filter or cursor. The count and cursor type are set again because the base
// is built anew.
CACDGrpBoxJoinRecordSet::CACDGrpBoxJoinRecordSet(const CACDGrpBoxJoinRecordSet& other)
    : CRecordset(nullptr) {
  m_nFields = 0 REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
}
CACDGrpBoxJoinRecordSet& CACDGrpBoxJoinRecordSet::operator=(const CACDGrpBoxJoinRecordSet& other) {
  // Assignment replaces column values only; the target keeps its own database, filter and open
  // state.
  if (this != &other) {
    REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
  }
  return *this;
}
bool CACDGrpBoxJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                   bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    // AND binds tighter than OR, so a caller's filter with an OR at its top level must come in
    // brackets. Without them, a OR b would apply the delete condition to b alone.
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    // The longer text stays in m_strFilter. A second Open on the same object appends the condition
    // again unless the caller sets the filter afresh.
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CACDGrpBoxJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  // Must come before the first RFX call: it marks the calls that follow as result columns and not
  // as parameters.
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CACDGrpJoinRecordSet::CACDGrpJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CACDGrpJoinRecordSet::~CACDGrpJoinRecordSet() = default;
CACDGrpJoinRecordSet::CACDGrpJoinRecordSet(const CACDGrpJoinRecordSet& other)
    : CRecordset(nullptr) {
  m_nFields = 0 REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
}
CACDGrpJoinRecordSet& CACDGrpJoinRecordSet::operator=(const CACDGrpJoinRecordSet& other) {
  if (this != &other) {
    REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
  }
  return *this;
}
// With bNoDeleteFilter set, the caller's filter reaches the base unchanged, and soft-deleted rows
// of both tables can appear.
bool CACDGrpJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CACDGrpJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

// Reads no clock, so the six dates keep the initial value from their declaration until a row is
// fetched.
CAllMulapGroupMembers::CAllMulapGroupMembers(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CAllMulapGroupMembers_COLUMNS(REVI3DE_VIEW_COUNT);
  // A snapshot keeps the rows as they were when it was opened; the other views here default to
  // dynaset, which can show later changes to a row when it is fetched again.
  m_nDefaultType = snapshot;
}
CAllMulapGroupMembers::~CAllMulapGroupMembers() = default;
void CAllMulapGroupMembers::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CAllMulapGroupMembers_COLUMNS(REVI3DE_VIEW_BIND)
}

CExtBoxJoinRecordSet::CExtBoxJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CExtBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CExtBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CExtBoxJoinRecordSet::~CExtBoxJoinRecordSet() = default;
bool CExtBoxJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                bool bNoDeleteFilter) {
  // An empty filter gets no " AND ", since a condition that begins with AND would not parse.
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CExtBoxJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CExtBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CExtJoinRecordSet::CExtJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CExtJoinRecordSet::~CExtJoinRecordSet() = default;
// Takes the four dates from the source and not from the clock, so a copied row keeps its recorded
// times.
CExtJoinRecordSet::CExtJoinRecordSet(const CExtJoinRecordSet& other) : CRecordset(nullptr) {
  m_nFields = 0 REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
}
CExtJoinRecordSet& CExtJoinRecordSet::operator=(const CExtJoinRecordSet& other) {
  if (this != &other) {
    REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
  }
  return *this;
}
bool CExtJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                             bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CExtJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CGrpBoxJoinRecordSet::CGrpBoxJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CGrpBoxJoinRecordSet::~CGrpBoxJoinRecordSet() = default;
bool CGrpBoxJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  // Returns the base's result as it is. The filter has been extended by then even if the base
  // fails, so a retry should set it again first.
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CGrpBoxJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CGrpJoinRecordSet::CGrpJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CGrpJoinRecordSet::~CGrpJoinRecordSet() = default;
CGrpJoinRecordSet::CGrpJoinRecordSet(const CGrpJoinRecordSet& other) : CRecordset(nullptr) {
  m_nFields = 0 REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
}
CGrpJoinRecordSet& CGrpJoinRecordSet::operator=(const CGrpJoinRecordSet& other) {
  if (this != &other) {
    REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
  }
  return *this;
}
bool CGrpJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                             bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CGrpJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CParkServerBoxJoinRecordSet::CParkServerBoxJoinRecordSet(CDatabase* pDatabase)
    : CRecordset(pDatabase) {
  // Counts entries and not source lines: one entry of this list is written over two lines and
  // still adds 1, which gives 25.
  m_nFields = 0 REVI3DE_CParkServerBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CParkServerBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CParkServerBoxJoinRecordSet::~CParkServerBoxJoinRecordSet() = default;
bool CParkServerBoxJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                       bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CParkServerBoxJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CParkServerBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CParkServerJoinRecordSet::CParkServerJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CParkServerJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CParkServerJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CParkServerJoinRecordSet::~CParkServerJoinRecordSet() = default;
bool CParkServerJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                    bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
// Binds the delete flags of both tables, so after an Open with bNoDeleteFilter the caller can see
// which side of the pair is deleted.
void CParkServerJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CParkServerJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CTrkBoxJoinRecordSet::CTrkBoxJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CTrkBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CTrkBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CTrkBoxJoinRecordSet::~CTrkBoxJoinRecordSet() = default;
bool CTrkBoxJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                                bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CTrkBoxJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  REVI3DE_CTrkBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

CTrkJoinRecordSet::CTrkJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 0 REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  const odbc::DbTime when = config::DbNow();
  REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_DATE)
}
CTrkJoinRecordSet::~CTrkJoinRecordSet() = default;
// As no database is passed on, the copy can outlive the view it was taken from and that view's
// connection.
CTrkJoinRecordSet::CTrkJoinRecordSet(const CTrkJoinRecordSet& other) : CRecordset(nullptr) {
  m_nFields = 0 REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_COUNT);
  m_nDefaultType = dynaset;
  REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
}
CTrkJoinRecordSet& CTrkJoinRecordSet::operator=(const CTrkJoinRecordSet& other) {
  if (this != &other) {
    REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_COPY)
  }
  return *this;
}
bool CTrkJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                             bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += kDeleteCondition;
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}
void CTrkJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  // [iTrunk] goes through RFX_Int here, while CTrkBoxJoinRecordSet reads it through RFX_Long.
  REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_BIND)
}

}  // namespace revi3de
