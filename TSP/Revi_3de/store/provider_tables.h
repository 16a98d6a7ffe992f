#pragma once
// The tables that only the provider and its UI use: TSP (the provider's own row, in the columns
// of this side, with the five queue tuning values), Annoucement (with its index and call number),
// ParkServerCallNumber and INI. The service has its own CTSPRecordSet and CAnnouncementRecordSet
// with fewer columns; these live in the provider's namespace.
#include <cstdint>
#include <string>

#include "config/filtering_recordset.h"
#include "config/recordset_columns.h"
#include "platform/odbc/recordset.h"

#define REVI3DE_TSP_COLUMNS(X)           \
  X(Bool, bACDFunction)                  \
  X(Bool, bACDSignal)                    \
  X(Double, biPABXIPAddress)             \
  X(Double, biTSPIPAddress)              \
  X(Long, byCapiController)              \
  X(Long, byIsDerurMille)                \
  X(Long, byLink)                        \
  X(Long, byRCAUsedByIndex)              \
  X(Long, byZuvovo)                      \
  X(Long, cntTSP)                        \
  X(Date, dtLastLocalModified)           \
  X(Date, dtLastModified)                \
  X(Long, iBaudrate)                     \
  X(Long, iCheckInterval)                \
  X(Long, iCheckTimeout)                 \
  X(Long, iCreateDispatchThreadTimeOut)  \
  X(Long, iCreateTimerThreadTimeOut)     \
  X(Long, iEstablishCSTA)                \
  X(Long, iGarbage)                      \
  X(Long, iMaxInvokeTimeout)             \
  X(Long, iPABXIPPort)                   \
  X(Long, iReleaseDispatchThreadTimeOut) \
  X(Long, iReleaseTimerThreadTimeOut)    \
  X(Long, iSystem)                       \
  X(Long, iTransmissionInterval)         \
  X(Long, iTSPSyncPort)                  \
  X(Text, sAMHOSTPassword)               \
  X(Text, sCapiDll)                      \
  X(Text, sCSTAUser)                     \
  X(Text, sMOHRCAHigh)                   \
  X(Text, sMOHRCALow)                    \
  X(Text, sPassword)                     \
  X(Text, sTrunkHigh)                    \
  X(Text, sTrunkLow)                     \
  X(Text, sUSBSAddress)                  \
  X(Text, sVersion)                      \
  X(Text, sTxt)                          \
  X(Bool, bFlagDelete)                   \
  X(Long, iSyncCounter)                  \
  X(Bool, bTrace)                        \
  X(Long, iEstablishCSTAMode)            \
  X(Long, iEstablishCSTATimeOut)         \
  X(Long, dMaxInvokePercentage)          \
  X(Long, dMaxEstablishPercentage)       \
  X(Long, dMaxGarbagePercentage)         \
  X(Long, dMaxQueryPercentage)           \
  X(Long, dInitialPhoneQueryTimeoutTickcountMulti)

#define REVI3DE_ANNOUNCEMENT_COLUMNS(X) \
  X(Long, iIndex)                       \
  X(Text, sCallNumber)                  \
  X(Long, cntAnnoucement)               \
  X(Long, cntBox)                       \
  X(Long, iObject)                      \
  X(Long, iType)                        \
  X(Long, cntExtension)                 \
  X(Date, dtLastModified)               \
  X(Bool, bFlagDelete)                  \
  X(Date, dtLastLocalModified)

#define REVI3DE_PARK_SERVER_COLUMNS(X) \
  X(Long, cntParkServerCallNumber)     \
  X(Text, sCallNumber)                 \
  X(Long, cntBox)                      \
  X(Date, dtLastModified)              \
  X(Date, dtLastLocalModified)         \
  X(Bool, bFlagDelete)                 \
  X(Long, iSyncCounter)

#define REVI3DE_INI_COLUMNS(X) \
  X(Long, cntIni)              \
  X(Text, sAppId)              \
  X(Text, sTopic)              \
  X(Text, sItem)               \
  X(Text, sTxt)

namespace revi3de {

// One provider installation. Adding a row for an address whose row is soft-deleted revives that
// row; Delete soft-deletes its node links and line links first.
class CTSPRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CTSPRecordSet, REVI3DE_TSP_COLUMNS, "[TSP]")
};

// One announcement. No stamps and no revival; Delete removes the row. Its connection names the
// data source alone.
class CAnnouncementRecordSet : public CFilteringRecordSet {
 public:
  explicit CAnnouncementRecordSet(CDatabase* pDatabase = nullptr);
  CAnnouncementRecordSet(const CAnnouncementRecordSet& other);
  CAnnouncementRecordSet& operator=(const CAnnouncementRecordSet& other);
  ~CAnnouncementRecordSet() override;
  std::string GetDefaultConnect() override { return "ODBC;DSN=MS Access Database"; }
  std::string GetDefaultSQL() override { return "[Annoucement]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  REVI3DE_ANNOUNCEMENT_COLUMNS(ZDZ_COLUMN_MEMBER)
};

// One park-server number of a node. Adding a number that exists only soft-deleted revives it;
// Delete soft-deletes its links of type 4 first.
class CParkServerRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CParkServerRecordSet, REVI3DE_PARK_SERVER_COLUMNS,
                                   "[ParkServerCallNumber]")
};

// Text items by application, topic and item. Plain: no filter of its own, no stamps.
class CIniTableRecordset : public CRecordset {
 public:
  explicit CIniTableRecordset(CDatabase* pDatabase = nullptr);
  CIniTableRecordset(const CIniTableRecordset& other);
  CIniTableRecordset& operator=(const CIniTableRecordset& other);
  ~CIniTableRecordset() override;
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  std::string GetDefaultSQL() override { return "[INI]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  REVI3DE_INI_COLUMNS(ZDZ_COLUMN_MEMBER)
};

}  // namespace revi3de
