#pragma once
// Global settings (INI), the single-line clients (TSP1Line, through a filtering and a plain
// class) and the join of Extension and TSP1Line.
#include <string>

#include "config/filtering_recordset.h"

#define ZDZ_INI_COLUMNS(X) \
  X(Long, cntIni)          \
  X(Text, sAppId)          \
  X(Text, sItem)           \
  X(Text, sTopic)          \
  X(Text, sTxt)

#define ZDZ_TSP1LINE_COLUMNS(X) \
  X(Long, cntTSP1Line)          \
  X(Text, sTxt)                 \
  X(Double, biIPAddress)        \
  X(Long, cntRodo)              \
  X(Long, cntExtension)         \
  X(Date, dtLastModified)       \
  X(Date, dtLastLocalModified)  \
  X(Bool, bFlagDelete)          \
  X(Long, iSyncCounter)         \
  X(Text, sVersion)

#define ZDZ_TSP1LINE_PLAIN_COLUMNS(X) \
  X(Double, biIPAddress)              \
  X(Long, cntRodo)                    \
  X(Long, cntExtension)               \
  X(Long, cntTSP1Line)                \
  X(Date, dtLastLocalModified)        \
  X(Date, dtLastModified)             \
  X(Text, sTxt)                       \
  X(Bool, bFlagDelete)                \
  X(Long, iSyncCounter)               \
  X(Text, sVersion)

// Global settings, one text per application, topic and item. Plain: no delete filter.
class CIniRecordSet : public CRecordset {
 public:
  explicit CIniRecordSet(CDatabase* pDatabase = nullptr);
  ~CIniRecordSet() override;
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  std::string GetDefaultSQL() override { return "[INI]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  ZDZ_INI_COLUMNS(ZDZ_COLUMN_MEMBER)
};

// A single-line client, revived by its extension (cntExtension). Deleting it clears both of
// its references.
class CTspOLMRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CTspOLMRecordSet, ZDZ_TSP1LINE_COLUMNS, "[TSP1Line]")
};

// The same table without delete filter, stamps or revival; Delete removes the row.
class CTSP1LRecordSet : public CRecordset {
 public:
  explicit CTSP1LRecordSet(CDatabase* pDatabase = nullptr);
  ~CTSP1LRecordSet() override;
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  std::string GetDefaultSQL() override { return "[TSP1Line]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  ZDZ_TSP1LINE_PLAIN_COLUMNS(ZDZ_COLUMN_MEMBER)
};

// Extension and TSP1Line together; the caller's filter joins them
// ("TSP1Line.cntExtension = Extension.cntExtension"). Members of columns that both tables
// have: the Extension one plain, the TSP1Line one with a 2 (m_sTxt2, m_cntExtension2,
// m_dtLastLocalModified2, m_dtLastModified2); m_bFlagDelete is TSP1Line's.
class CTSP1LJoinRecordSet : public CRecordset {
 public:
  explicit CTSP1LJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CTSP1LJoinRecordSet() override;

  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and
  // "Extension.bFlagDelete = 0 AND TSP1Line.bFlagDelete = 0". Hides the framework's Open, as
  // CFilteringRecordSet::Open does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  std::string GetDefaultSQL() override { return "[Extension],[TSP1Line]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  int32_t m_cntExtension = 0;
  CString m_sExtensionId;
  int32_t m_cntBox = 0;
  int32_t m_cntNode0 = 0;
  CString m_sGroup;
  CString m_sIP;
  CString m_sTxt;
  CString m_sName;
  int32_t m_iOpt = 0;
  int32_t m_iOptL = 0;
  int32_t m_iExtensionNr = 0;
  uint8_t m_byPrintOut = 0;
  uint8_t m_bySurppressDest = 0;
  uint8_t m_byPrivateDigits = 0;
  uint8_t m_byBusinessDigits = 0;
  uint8_t m_byStoreSurppressDest = 0;
  CString m_sVuveNumber;
  int32_t m_iVBZGrp = 0;
  int32_t m_iDeviceType = 0;
  int32_t m_iStatus = 0;
  int32_t m_iAUNGrp = 0;
  int32_t m_iDeviceLanguage = 0;
  int32_t m_iPortType = 0;
  int32_t m_bFlagDelete = 0;
  odbc::DbTime m_dtLastLocalModified;
  odbc::DbTime m_dtLastModified;
  int32_t m_cntTSP1Line = 0;
  CString m_sTxt2;
  double m_biIPAddress = 0;
  int32_t m_cntRodo = 0;
  int32_t m_cntExtension2 = 0;
  CString m_sVersion;
  odbc::DbTime m_dtLastLocalModified2;
  odbc::DbTime m_dtLastModified2;
};
