#include "config/settings_recordsets.h"

#include "platform/odbc/sql_text.h"

using odbc::SqlInteger;

// INI ---------------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CIniRecordSet, CRecordset, ZDZ_INI_COLUMNS, odbc::DbTime{})

// TSP1Line ----------------------------------------------------------------------------------

ZDZ_TABLE_CLASS_BASICS(CTspOLMRecordSet, CFilteringRecordSet, ZDZ_TSP1LINE_COLUMNS, config::DbNow())
ZDZ_TABLE_CLASS_COPY(CTspOLMRecordSet, CFilteringRecordSet, ZDZ_TSP1LINE_COLUMNS)

int32_t& CTspOLMRecordSet::Key() { return m_cntTSP1Line; }
std::string CTspOLMRecordSet::KeyFilter(int32_t key) { return "cntTSP1Line = " + SqlInteger(key); }
std::string CTspOLMRecordSet::TwinFilter() const {
  return "bFlagDelete = 1 AND cntExtension = " + SqlInteger(m_cntExtension);
}
bool CTspOLMRecordSet::Update() { return StampedUpdate(*this); }

void CTspOLMRecordSet::Delete() {
  RequireRow();
  MarkDeleted(*this, [](CTspOLMRecordSet& line) {
    line.m_cntExtension = 0;
    line.m_cntRodo = 0;
  });
}

ZDZ_TABLE_CLASS_BASICS(CTSP1LRecordSet, CRecordset, ZDZ_TSP1LINE_PLAIN_COLUMNS, config::DbNow())

// Join of Extension and TSP1Line ------------------------------------------------------------

CTSP1LJoinRecordSet::CTSP1LJoinRecordSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
  m_nFields = 34;
  m_nDefaultType = dynaset;
  const odbc::DbTime now = config::DbNow();
  m_dtLastLocalModified = m_dtLastModified = m_dtLastLocalModified2 = m_dtLastModified2 = now;
}

CTSP1LJoinRecordSet::~CTSP1LJoinRecordSet() = default;

bool CTSP1LJoinRecordSet::Open(uint32_t nOpenType, const char* lpszSQL, uint32_t dwOptions,
                               bool bNoDeleteFilter) {
  if (!bNoDeleteFilter) {
    if (!m_strFilter.empty()) m_strFilter += " AND ";
    m_strFilter += "Extension.bFlagDelete = 0 AND TSP1Line.bFlagDelete = 0";
  }
  return CRecordset::Open(nOpenType, lpszSQL, dwOptions);
}

void CTSP1LJoinRecordSet::DoFieldExchange(CFieldExchange* pFX) {
  pFX->SetFieldType(CFieldExchange::outputColumn);
  RFX_Long(pFX, "[Extension].[cntExtension]", m_cntExtension);
  RFX_Text(pFX, "[sExtensionId]", m_sExtensionId);
  RFX_Long(pFX, "[cntBox]", m_cntBox);
  RFX_Long(pFX, "[cntNode0]", m_cntNode0);
  RFX_Text(pFX, "[sGroup]", m_sGroup);
  RFX_Text(pFX, "[sIP]", m_sIP);
  RFX_Text(pFX, "[Extension].[sTxt]", m_sTxt);
  RFX_Text(pFX, "[sName]", m_sName);
  RFX_Long(pFX, "[iOpt]", m_iOpt);
  RFX_Long(pFX, "[iOptL]", m_iOptL);
  RFX_Long(pFX, "[iExtensionNr]", m_iExtensionNr);
  RFX_Byte(pFX, "[byPrintOut]", m_byPrintOut);
  RFX_Byte(pFX, "[bySurppressDest]", m_bySurppressDest);
  RFX_Byte(pFX, "[byPrivateDigits]", m_byPrivateDigits);
  RFX_Byte(pFX, "[byBusinessDigits]", m_byBusinessDigits);
  RFX_Byte(pFX, "[byStoreSurppressDest]", m_byStoreSurppressDest);
  RFX_Text(pFX, "[sVuveNumber]", m_sVuveNumber);
  RFX_Long(pFX, "[iVBZGrp]", m_iVBZGrp);
  RFX_Long(pFX, "[iDeviceType]", m_iDeviceType);
  RFX_Long(pFX, "[iStatus]", m_iStatus);
  RFX_Long(pFX, "[iAUNGrp]", m_iAUNGrp);
  RFX_Long(pFX, "[iDeviceLanguage]", m_iDeviceLanguage);
  RFX_Long(pFX, "[iPortType]", m_iPortType);
  RFX_Bool(pFX, "[TSP1Line].[bFlagDelete]", m_bFlagDelete);
  RFX_Date(pFX, "[Extension].[dtLastLocalModified]", m_dtLastLocalModified);
  RFX_Date(pFX, "[Extension].[dtLastModified]", m_dtLastModified);
  RFX_Long(pFX, "[cntTSP1Line]", m_cntTSP1Line);
  RFX_Text(pFX, "[TSP1Line].[sTxt]", m_sTxt2);
  RFX_Double(pFX, "[biIPAddress]", m_biIPAddress);
  RFX_Long(pFX, "[cntRodo]", m_cntRodo);
  RFX_Long(pFX, "[TSP1Line].[cntExtension]", m_cntExtension2);
  RFX_Text(pFX, "[sVersion]", m_sVersion);
  RFX_Date(pFX, "[TSP1Line].[dtLastLocalModified]", m_dtLastLocalModified2);
  RFX_Date(pFX, "[TSP1Line].[dtLastModified]", m_dtLastModified2);
}
