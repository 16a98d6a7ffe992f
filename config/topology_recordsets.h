#pragma once
// The installation: PBX nodes (Box), service instances (Rodo), provider installations (TSP),
// sibling servers (Vantor) and which provider and which sibling server use which service
// instance (TSPRodoLink, VantorRodoLink).
#include <string>

#include "config/filtering_recordset.h"

#define ZDZ_BOX_COLUMNS(X)     \
  X(Long, cntBox)              \
  X(Long, iVNode)              \
  X(Text, sBoxName)            \
  X(Text, sIP)                 \
  X(Text, sCurrencyType)       \
  X(Long, iMaxACDGrps)         \
  X(Long, iMaxACDGrpMember)    \
  X(Text, sPBXNumber)          \
  X(Long, iSystemLanguage)     \
  X(Date, dtLastModified)      \
  X(Long, iIPPort)             \
  X(Bool, bLCRFlag)            \
  X(Text, sCountryCode)        \
  X(Text, sLocalAreaCode)      \
  X(Bool, bFlagDelete)         \
  X(Date, dtLastLocalModified) \
  X(Text, sCanonicalNumber)    \
  X(Long, iSyncCounter)

#define ZDZ_RODO_COLUMNS(X)       \
  X(Double, biRodoIPAddress)      \
  X(Bool, bTraceFile)             \
  X(Long, byCapiController)       \
  X(Long, cntBox)                 \
  X(Long, cntRodo)                \
  X(Date, dtLastLocalModified)    \
  X(Date, dtLastModified)         \
  X(Long, iBaudrate)              \
  X(Long, iRodoListenerPort)      \
  X(Long, iCSTAInvokeTimeout)     \
  X(Long, iCSTAReestablishPeriod) \
  X(Long, iHeartbeatPeriod)       \
  X(Long, iHeartbeatTimeout)      \
  X(Long, iLineUsage)             \
  X(Long, iSystem)                \
  X(Long, iTransmissionInterval)  \
  X(Text, sCallNumber)            \
  X(Text, sCapiDll)               \
  X(Text, sCSTAPassword)          \
  X(Text, sCSTAUser)              \
  X(Text, sTxt)                   \
  X(Text, sVersion)               \
  X(Long, iConsistencyTestPeriod) \
  X(Bool, bFlagDelete)            \
  X(Long, iSyncCounter)

#define ZDZ_TSP_COLUMNS(X)               \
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
  X(Long, iLPFCblockTime)                \
  X(Long, iLPinterval)                   \
  X(Long, iLPtimeOut)                    \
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
  X(Long, iEstablishCSTATimeOut)

#define ZDZ_VANTOR_COLUMNS(X)              \
  X(Bool, bGlobalCallIdToClient)           \
  X(Double, biVantorIPAddress)             \
  X(Bool, bTraceFile)                      \
  X(Long, cntVantor)                       \
  X(Date, dtLastLocalModified)             \
  X(Date, dtLastModified)                  \
  X(Long, iConsistencyTestPeriod)          \
  X(Long, iVantorListenerPort)             \
  X(Long, iCSTAInvokeTimeout)              \
  X(Long, iCSTAReestablishPeriod)          \
  X(Long, iHeartbeatPeriod)                \
  X(Long, iHeartbeatTimeout)               \
  X(Long, iSystem)                         \
  X(Long, iTransmissionInterval)           \
  X(Text, sClientPassword)                 \
  X(Text, sClientUser)                     \
  X(Text, sCSTAPassword)                   \
  X(Text, sCSTAUser)                       \
  X(Text, sTxt)                            \
  X(Text, sVersion)                        \
  X(Bool, bFlagDelete)                     \
  X(Long, iSyncCounter)                    \
  X(Bool, bReceiveDeviceIdAsDialingNumber) \
  X(Bool, bSendDeviceIdAsDialingNumber)

#define ZDZ_TSP_RODO_LINK_COLUMNS(X) \
  X(Long, cntTSPRodoLink)            \
  X(Long, cntTSP)                    \
  X(Long, cntRodo)                   \
  X(Date, dtLastModified)            \
  X(Date, dtLastLocalModified)       \
  X(Bool, bFlagDelete)               \
  X(Long, iSyncCounter)

#define ZDZ_VANTOR_RODO_LINK_COLUMNS(X) \
  X(Long, cntVantorRodoLink)            \
  X(Long, cntVantor)                    \
  X(Long, cntRodo)                      \
  X(Date, dtLastLocalModified)          \
  X(Date, dtLastModified)               \
  X(Long, iSyncCounter)                 \
  X(Bool, bFlagDelete)

// One PBX node; revived by iVNode. Deleting it deletes the node's devices, detaches its
// service rows and removes its announcements.
class CBoxRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CBoxRecordSet, ZDZ_BOX_COLUMNS, "[Box]")
};

// One service instance; revived by address and listen port. Deleting it deletes its provider
// and sibling-server links and detaches its single-line clients.
class CRodoRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CRodoRecordSet, ZDZ_RODO_COLUMNS, "[Rodo]")
};

// One provider installation, in the columns the service uses; revived by its address.
class CTSPRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CTSPRecordSet, ZDZ_TSP_COLUMNS, "[TSP]")
};

// One sibling server instance; revived by its address.
class CVantorRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CVantorRecordSet, ZDZ_VANTOR_COLUMNS, "[Vantor]")
};

// A provider using a service instance. Deleting it deletes the provider links of every
// device of the service's node (of every provider).
class CRodoLinkRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CRodoLinkRecordSet, ZDZ_TSP_RODO_LINK_COLUMNS, "[TSPRodoLink]")
};

// A sibling server using a service instance.
class CVantorRodoLinkRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CVantorRodoLinkRecordSet, ZDZ_VANTOR_RODO_LINK_COLUMNS,
                                   "[VantorRodoLink]")
};
