/*
 * Reads rows that span two or three tables, with one macro list per view that drives the public
 * members here and the count, binding and copying in the source file. The default SQL merely names
 * the tables side by side, so the caller constructs a view, puts the join condition into
 * m_strFilter, calls Open and reads the members for the current row. Views over [Box] pair a
 * device with its node, views over [TSPLink] pair it with its link. CAllMulapGroupMembers joins
 * three tables and has no Open of its own, so there the caller also has to exclude soft-deleted
 * rows.
 */
#pragma once
// The provider's join views: a device (extension, group, ACD group, trunk, park-server number)
// together with the node that holds it or with its link row. The caller's filter gives the join
// condition; Open adds the soft-delete condition of both tables. Each member is named after its
// column, with the table in front where the view names it.
#include <cstdint>
#include <string>

#include "config/filtering_recordset.h"
#include "config/recordset_columns.h"
#include "platform/odbc/recordset.h"

// Makes one member per list entry: X(Long, "[iVNode]", m_iVNode) becomes ::config::columns::Long
// m_iVNode{};. The braces give it a defined start value, so a view can be read before any row is
// fetched. The kind serves as a type name here and as the ending of an RFX_ function in the source
// file, so both must exist for it. The column text plays no part in the declaration.
#define REVI3DE_VIEW_MEMBER(kind, column, member) ::config::columns::kind member{};

// Both tables have [cntBox], [bFlagDelete], the two dates and [iSyncCounter], so these entries
// carry the table name, in the column and in the member. A bare name such as [sName] works only as
// long as one of the joined tables has it. If the other table gains a column of that name, the
// query becomes ambiguous and the entry needs its table in front. The list has 26 entries, with
// the device's columns first and the node's after them; the other node views start with the node.
#define REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(X)                            \
  X(Long, "[cntACDGroup]", m_cntACDGroup)                                     \
  X(Text, "[sExtensionId]", m_sExtensionId)                                   \
  X(Long, "[ACDGroup].[cntBox]", m_ACDGroup_cntBox)                           \
  X(Text, "[sName]", m_sName)                                                 \
  X(Bool, "[ACDGroup].[bFlagDelete]", m_ACDGroup_bFlagDelete)                 \
  X(Date, "[ACDGroup].[dtLastLocalModified]", m_ACDGroup_dtLastLocalModified) \
  X(Date, "[ACDGroup].[dtLastModified]", m_ACDGroup_dtLastModified)           \
  X(Long, "[ACDGroup].[iSyncCounter]", m_ACDGroup_iSyncCounter)               \
  X(Long, "[Box].[cntBox]", m_Box_cntBox)                                     \
  X(Long, "[iVNode]", m_iVNode)                                               \
  X(Text, "[sBoxName]", m_sBoxName)                                           \
  X(Text, "[sIP]", m_sIP)                                                     \
  X(Text, "[sCurrencyType]", m_sCurrencyType)                                 \
  X(Long, "[iMaxACDGrps]", m_iMaxACDGrps)                                     \
  X(Long, "[iMaxACDGrpMember]", m_iMaxACDGrpMember)                           \
  X(Text, "[sLocalAreaCode]", m_sLocalAreaCode)                               \
  X(Text, "[sCountryCode]", m_sCountryCode)                                   \
  X(Text, "[sPBXNumber]", m_sPBXNumber)                                       \
  X(Long, "[iSystemLanguage]", m_iSystemLanguage)                             \
  X(Long, "[iIPPort]", m_iIPPort)                                             \
  X(Text, "[sCanonicalNumber]", m_sCanonicalNumber)                           \
  X(Bool, "[bLCRFlag]", m_bLCRFlag)                                           \
  X(Bool, "[Box].[bFlagDelete]", m_Box_bFlagDelete)                           \
  X(Date, "[Box].[dtLastLocalModified]", m_Box_dtLastLocalModified)           \
  X(Date, "[Box].[dtLastModified]", m_Box_dtLastModified)                     \
  X(Long, "[Box].[iSyncCounter]", m_Box_iSyncCounter)

// The only delete flag read is the link's. After an Open with bNoDeleteFilter,
// m_TSPLink_bFlagDelete tells whether the link is deleted, but no member tells this for the ACD
// group; a caller who needs to know must test ACDGroup.bFlagDelete in the filter. The bare [iType]
// is the link's, since [TSPLink] has a column of that name and a bare name must be unique among
// the joined tables.
#define REVI3DE_CACDGrpJoinRecordSet_COLUMNS(X)                               \
  X(Long, "[cntACDGroup]", m_cntACDGroup)                                     \
  X(Text, "[sExtensionId]", m_sExtensionId)                                   \
  X(Long, "[cntBox]", m_cntBox)                                               \
  X(Text, "[sName]", m_sName)                                                 \
  X(Bool, "[TSPLink].[bFlagDelete]", m_TSPLink_bFlagDelete)                   \
  X(Date, "[ACDGroup].[dtLastLocalModified]", m_ACDGroup_dtLastLocalModified) \
  X(Date, "[ACDGroup].[dtLastModified]", m_ACDGroup_dtLastModified)           \
  X(Long, "[cntTSPLink]", m_cntTSPLink)                                       \
  X(Long, "[cntTsp]", m_cntTsp)                                               \
  X(Long, "[cntLink]", m_cntLink)                                             \
  X(Long, "[iFlag]", m_iFlag)                                                 \
  X(Date, "[TSPLink].[dtLastLocalModified]", m_TSPLink_dtLastLocalModified)   \
  X(Date, "[TSPLink].[dtLastModified]", m_TSPLink_dtLastModified)             \
  X(Long, "[iType]", m_iType)

// Three tables share many names here, so more entries carry their table: [sName] and [cntBox]
// occur in all three, [sExtensionId] and [sVuveNumber] in two. The membership row holds its own
// cntExtension and cntExtensionGroup next to those of the extension and the group. In a correctly
// joined row m_ExtensionGroupMember_cntExtension equals m_Extension_cntExtension, and the two
// group numbers agree in the same way, which makes a wrong filter easy to spot. The list has 47
// entries.
#define REVI3DE_CAllMulapGroupMembers_COLUMNS(X)                                                  \
  X(Long, "[Extension].[cntExtension]", m_Extension_cntExtension)                                 \
  X(Text, "[Extension].[sExtensionId]", m_Extension_sExtensionId)                                 \
  X(Long, "[Extension].[cntBox]", m_Extension_cntBox)                                             \
  X(Long, "[cntNode0]", m_cntNode0)                                                               \
  X(Text, "[sGroup]", m_sGroup)                                                                   \
  X(Text, "[sIP]", m_sIP)                                                                         \
  X(Text, "[sTxt]", m_sTxt)                                                                       \
  X(Text, "[Extension].[sName]", m_Extension_sName)                                               \
  X(Long, "[iOpt]", m_iOpt)                                                                       \
  X(Long, "[iOptL]", m_iOptL)                                                                     \
  X(Long, "[iExtensionNr]", m_iExtensionNr)                                                       \
  X(Byte, "[byPrintOut]", m_byPrintOut)                                                           \
  X(Byte, "[bySurppressDest]", m_bySurppressDest)                                                 \
  X(Byte, "[byPrivateDigits]", m_byPrivateDigits)                                                 \
  X(Byte, "[byBusinessDigits]", m_byBusinessDigits)                                               \
  X(Byte, "[byStoreSurppressDest]", m_byStoreSurppressDest)                                       \
  X(Text, "[Extension].[sVuveNumber]", m_Extension_sVuveNumber)                                   \
  X(Long, "[iVBZGrp]", m_iVBZGrp)                                                                 \
  X(Long, "[iDeviceType]", m_iDeviceType)                                                         \
  X(Long, "[iStatus]", m_iStatus)                                                                 \
  X(Long, "[iAUNGrp]", m_iAUNGrp)                                                                 \
  X(Long, "[iDeviceLanguage]", m_iDeviceLanguage)                                                 \
  X(Long, "[iPortType]", m_iPortType)                                                             \
  X(Bool, "[Extension].[bFlagDelete]", m_Extension_bFlagDelete)                                   \
  X(Date, "[Extension].[dtLastLocalModified]", m_Extension_dtLastLocalModified)                   \
  X(Date, "[Extension].[dtLastModified]", m_Extension_dtLastModified)                             \
  X(Long, "[Extension].[iSyncCounter]", m_Extension_iSyncCounter)                                 \
  X(Long, "[ExtensionGroup].[cntExtensionGroup]", m_ExtensionGroup_cntExtensionGroup)             \
  X(Text, "[ExtensionGroup].[sName]", m_ExtensionGroup_sName)                                     \
  X(Text, "[ExtensionGroup].[sExtensionId]", m_ExtensionGroup_sExtensionId)                       \
  X(Long, "[ExtensionGroup].[cntBox]", m_ExtensionGroup_cntBox)                                   \
  X(Text, "[ExtensionGroup].[sVuveNumber]", m_ExtensionGroup_sVuveNumber)                         \
  X(Long, "[iType]", m_iType)                                                                     \
  X(Bool, "[ExtensionGroup].[bFlagDelete]", m_ExtensionGroup_bFlagDelete)                         \
  X(Date, "[ExtensionGroup].[dtLastLocalModified]", m_ExtensionGroup_dtLastLocalModified)         \
  X(Date, "[ExtensionGroup].[dtLastModified]", m_ExtensionGroup_dtLastModified)                   \
  X(Long, "[ExtensionGroup].[iSyncCounter]", m_ExtensionGroup_iSyncCounter)                       \
  X(Long, "[cntExtensionGroupMember]", m_cntExtensionGroupMember)                                 \
  X(Long, "[ExtensionGroupMember].[cntExtensionGroup]", m_ExtensionGroupMember_cntExtensionGroup) \
  X(Text, "[ExtensionGroupMember].[sName]", m_ExtensionGroupMember_sName)                         \
  X(Long, "[ExtensionGroupMember].[cntExtension]", m_ExtensionGroupMember_cntExtension)           \
  X(Long, "[ExtensionGroupMember].[cntBox]", m_ExtensionGroupMember_cntBox)                       \
  X(Text, "[sType]", m_sType)                                                                     \
  X(Bool, "[ExtensionGroupMember].[bFlagDelete]", m_ExtensionGroupMember_bFlagDelete)             \
  X(Date, "[ExtensionGroupMember].[dtLastLocalModified]",                                         \
    m_ExtensionGroupMember_dtLastLocalModified)                                                   \
  X(Date, "[ExtensionGroupMember].[dtLastModified]", m_ExtensionGroupMember_dtLastModified)       \
  X(Long, "[ExtensionGroupMember].[iSyncCounter]", m_ExtensionGroupMember_iSyncCounter)

// [sIP] exists in both tables, so this view has m_Box_sIP and m_Extension_sIP, where the other
// node views have a plain m_sIP for the node. Code moved here from one of those views has to
// choose m_Box_sIP to keep its meaning. The first 18 entries are the node's columns, and the same
// 18 in the same order open the group, park-server and trunk lists, so a new node column belongs
// in all of them and in the ACD list. With 27 further entries the count is 45.
#define REVI3DE_CExtBoxJoinRecordSet_COLUMNS(X)                                 \
  X(Long, "[Box].[cntBox]", m_Box_cntBox)                                       \
  X(Long, "[iVNode]", m_iVNode)                                                 \
  X(Text, "[sBoxName]", m_sBoxName)                                             \
  X(Text, "[Box].[sIP]", m_Box_sIP)                                             \
  X(Text, "[sCurrencyType]", m_sCurrencyType)                                   \
  X(Long, "[iMaxACDGrps]", m_iMaxACDGrps)                                       \
  X(Long, "[iMaxACDGrpMember]", m_iMaxACDGrpMember)                             \
  X(Text, "[sLocalAreaCode]", m_sLocalAreaCode)                                 \
  X(Text, "[sCountryCode]", m_sCountryCode)                                     \
  X(Text, "[sPBXNumber]", m_sPBXNumber)                                         \
  X(Long, "[iSystemLanguage]", m_iSystemLanguage)                               \
  X(Long, "[iIPPort]", m_iIPPort)                                               \
  X(Text, "[sCanonicalNumber]", m_sCanonicalNumber)                             \
  X(Bool, "[bLCRFlag]", m_bLCRFlag)                                             \
  X(Bool, "[Box].[bFlagDelete]", m_Box_bFlagDelete)                             \
  X(Date, "[Box].[dtLastLocalModified]", m_Box_dtLastLocalModified)             \
  X(Date, "[Box].[dtLastModified]", m_Box_dtLastModified)                       \
  X(Long, "[Box].[iSyncCounter]", m_Box_iSyncCounter)                           \
  X(Long, "[cntExtension]", m_cntExtension)                                     \
  X(Text, "[sExtensionId]", m_sExtensionId)                                     \
  X(Long, "[Extension].[cntBox]", m_Extension_cntBox)                           \
  X(Long, "[cntNode0]", m_cntNode0)                                             \
  X(Text, "[sGroup]", m_sGroup)                                                 \
  X(Text, "[Extension].[sIP]", m_Extension_sIP)                                 \
  X(Text, "[sTxt]", m_sTxt)                                                     \
  X(Text, "[sName]", m_sName)                                                   \
  X(Long, "[iOpt]", m_iOpt)                                                     \
  X(Long, "[iOptL]", m_iOptL)                                                   \
  X(Long, "[iExtensionNr]", m_iExtensionNr)                                     \
  X(Byte, "[byPrintOut]", m_byPrintOut)                                         \
  X(Byte, "[bySurppressDest]", m_bySurppressDest)                               \
  X(Byte, "[byPrivateDigits]", m_byPrivateDigits)                               \
  X(Byte, "[byBusinessDigits]", m_byBusinessDigits)                             \
  X(Byte, "[byStoreSurppressDest]", m_byStoreSurppressDest)                     \
  X(Text, "[sVuveNumber]", m_sVuveNumber)                                       \
  X(Long, "[iVBZGrp]", m_iVBZGrp)                                               \
  X(Long, "[iDeviceType]", m_iDeviceType)                                       \
  X(Long, "[iStatus]", m_iStatus)                                               \
  X(Long, "[iAUNGrp]", m_iAUNGrp)                                               \
  X(Long, "[iDeviceLanguage]", m_iDeviceLanguage)                               \
  X(Long, "[iPortType]", m_iPortType)                                           \
  X(Bool, "[Extension].[bFlagDelete]", m_Extension_bFlagDelete)                 \
  X(Date, "[Extension].[dtLastLocalModified]", m_Extension_dtLastLocalModified) \
  X(Date, "[Extension].[dtLastModified]", m_Extension_dtLastModified)           \
  X(Long, "[Extension].[iSyncCounter]", m_Extension_iSyncCounter)

// The position of an entry sets the order of the RFX calls. Members are reached by name, so
// entries may be moved as long as the view builds its own SELECT. A caller that passes a complete
// SELECT to Open must return its columns in this order, starting with the link's delete flag. The
// plain m_sIP is the extension's address here, whereas in the node views for groups and trunks the
// member of that name is the node's. The list has 33 entries.
#define REVI3DE_CExtJoinRecordSet_COLUMNS(X)                                    \
  X(Bool, "[TSPLink].[bFlagDelete]", m_TSPLink_bFlagDelete)                     \
  X(Byte, "[byBusinessDigits]", m_byBusinessDigits)                             \
  X(Byte, "[byPrintOut]", m_byPrintOut)                                         \
  X(Byte, "[byPrivateDigits]", m_byPrivateDigits)                               \
  X(Byte, "[byStoreSurppressDest]", m_byStoreSurppressDest)                     \
  X(Byte, "[bySurppressDest]", m_bySurppressDest)                               \
  X(Long, "[cntBox]", m_cntBox)                                                 \
  X(Long, "[cntExtension]", m_cntExtension)                                     \
  X(Long, "[cntLink]", m_cntLink)                                               \
  X(Long, "[cntNode0]", m_cntNode0)                                             \
  X(Long, "[cntTsp]", m_cntTsp)                                                 \
  X(Long, "[cntTSPLink]", m_cntTSPLink)                                         \
  X(Date, "[Extension].[dtLastLocalModified]", m_Extension_dtLastLocalModified) \
  X(Date, "[Extension].[dtLastModified]", m_Extension_dtLastModified)           \
  X(Long, "[iAUNGrp]", m_iAUNGrp)                                               \
  X(Long, "[iDeviceLanguage]", m_iDeviceLanguage)                               \
  X(Long, "[iDeviceType]", m_iDeviceType)                                       \
  X(Long, "[iExtensionNr]", m_iExtensionNr)                                     \
  X(Long, "[iFlag]", m_iFlag)                                                   \
  X(Long, "[iOpt]", m_iOpt)                                                     \
  X(Long, "[iOptL]", m_iOptL)                                                   \
  X(Long, "[iPortType]", m_iPortType)                                           \
  X(Long, "[iStatus]", m_iStatus)                                               \
  X(Long, "[iType]", m_iType)                                                   \
  X(Long, "[iVBZGrp]", m_iVBZGrp)                                               \
  X(Text, "[sVuveNumber]", m_sVuveNumber)                                       \
  X(Text, "[sExtensionId]", m_sExtensionId)                                     \
  X(Text, "[sGroup]", m_sGroup)                                                 \
  X(Text, "[sIP]", m_sIP)                                                       \
  X(Text, "[sName]", m_sName)                                                   \
  X(Text, "[sTxt]", m_sTxt)                                                     \
  X(Date, "[TSPLink].[dtLastLocalModified]", m_TSPLink_dtLastLocalModified)     \
  X(Date, "[TSPLink].[dtLastModified]", m_TSPLink_dtLastModified)

// [iType] and [sVuveNumber] can stay bare because [Box] has neither. The same columns need their
// table elsewhere: [iType] when the group is joined with [TSPLink], and [sVuveNumber] when it is
// joined with [Extension]. Member names differ accordingly, so the group's type is m_iType here
// and m_ExtensionGroup_iType in CGrpJoinRecordSet. The 18 node columns and 10 more make 28
// entries.
#define REVI3DE_CGrpBoxJoinRecordSet_COLUMNS(X)                                           \
  X(Long, "[Box].[cntBox]", m_Box_cntBox)                                                 \
  X(Long, "[iVNode]", m_iVNode)                                                           \
  X(Text, "[sBoxName]", m_sBoxName)                                                       \
  X(Text, "[sIP]", m_sIP)                                                                 \
  X(Text, "[sCurrencyType]", m_sCurrencyType)                                             \
  X(Long, "[iMaxACDGrps]", m_iMaxACDGrps)                                                 \
  X(Long, "[iMaxACDGrpMember]", m_iMaxACDGrpMember)                                       \
  X(Text, "[sLocalAreaCode]", m_sLocalAreaCode)                                           \
  X(Text, "[sCountryCode]", m_sCountryCode)                                               \
  X(Text, "[sPBXNumber]", m_sPBXNumber)                                                   \
  X(Long, "[iSystemLanguage]", m_iSystemLanguage)                                         \
  X(Long, "[iIPPort]", m_iIPPort)                                                         \
  X(Text, "[sCanonicalNumber]", m_sCanonicalNumber)                                       \
  X(Bool, "[bLCRFlag]", m_bLCRFlag)                                                       \
  X(Bool, "[Box].[bFlagDelete]", m_Box_bFlagDelete)                                       \
  X(Date, "[Box].[dtLastLocalModified]", m_Box_dtLastLocalModified)                       \
  X(Date, "[Box].[dtLastModified]", m_Box_dtLastModified)                                 \
  X(Long, "[Box].[iSyncCounter]", m_Box_iSyncCounter)                                     \
  X(Long, "[cntExtensionGroup]", m_cntExtensionGroup)                                     \
  X(Text, "[sName]", m_sName)                                                             \
  X(Text, "[sExtensionId]", m_sExtensionId)                                               \
  X(Long, "[ExtensionGroup].[cntBox]", m_ExtensionGroup_cntBox)                           \
  X(Text, "[sVuveNumber]", m_sVuveNumber)                                                 \
  X(Long, "[iType]", m_iType)                                                             \
  X(Bool, "[ExtensionGroup].[bFlagDelete]", m_ExtensionGroup_bFlagDelete)                 \
  X(Date, "[ExtensionGroup].[dtLastLocalModified]", m_ExtensionGroup_dtLastLocalModified) \
  X(Date, "[ExtensionGroup].[dtLastModified]", m_ExtensionGroup_dtLastModified)           \
  X(Long, "[ExtensionGroup].[iSyncCounter]", m_ExtensionGroup_iSyncCounter)

// Both tables have an [iType], and the two mean different things: m_ExtensionGroup_iType belongs
// to the group, m_TSPLink_iType to the link. The other link views call the link's type m_iType, so
// code shared between them has to use another member for this view. The delete flag is the link's,
// and the group's own flag is tested by the delete condition without being read. The list has 16
// entries.
#define REVI3DE_CGrpJoinRecordSet_COLUMNS(X)                                              \
  X(Long, "[cntExtensionGroup]", m_cntExtensionGroup)                                     \
  X(Text, "[sName]", m_sName)                                                             \
  X(Text, "[sExtensionId]", m_sExtensionId)                                               \
  X(Long, "[cntBox]", m_cntBox)                                                           \
  X(Text, "[sVuveNumber]", m_sVuveNumber)                                                 \
  X(Long, "[ExtensionGroup].[iType]", m_ExtensionGroup_iType)                             \
  X(Bool, "[TSPLink].[bFlagDelete]", m_TSPLink_bFlagDelete)                               \
  X(Date, "[ExtensionGroup].[dtLastLocalModified]", m_ExtensionGroup_dtLastLocalModified) \
  X(Date, "[ExtensionGroup].[dtLastModified]", m_ExtensionGroup_dtLastModified)           \
  X(Long, "[cntTSPLink]", m_cntTSPLink)                                                   \
  X(Long, "[cntTsp]", m_cntTsp)                                                           \
  X(Long, "[cntLink]", m_cntLink)                                                         \
  X(Long, "[iFlag]", m_iFlag)                                                             \
  X(Date, "[TSPLink].[dtLastLocalModified]", m_TSPLink_dtLastLocalModified)               \
  X(Date, "[TSPLink].[dtLastModified]", m_TSPLink_dtLastModified)                         \
  X(Long, "[TSPLink].[iType]", m_TSPLink_iType)

// An entry may run over two lines, as the local date of the number does. Each line except the last
// must end in a backslash with nothing after it; otherwise the macro stops there and the remaining
// entries are compiled as loose text. The list has 25 entries, 18 of them for the node.
#define REVI3DE_CParkServerBoxJoinRecordSet_COLUMNS(X)                                      \
  X(Long, "[Box].[cntBox]", m_Box_cntBox)                                                   \
  X(Long, "[iVNode]", m_iVNode)                                                             \
  X(Text, "[sBoxName]", m_sBoxName)                                                         \
  X(Text, "[sIP]", m_sIP)                                                                   \
  X(Text, "[sCurrencyType]", m_sCurrencyType)                                               \
  X(Long, "[iMaxACDGrps]", m_iMaxACDGrps)                                                   \
  X(Long, "[iMaxACDGrpMember]", m_iMaxACDGrpMember)                                         \
  X(Text, "[sLocalAreaCode]", m_sLocalAreaCode)                                             \
  X(Text, "[sCountryCode]", m_sCountryCode)                                                 \
  X(Text, "[sPBXNumber]", m_sPBXNumber)                                                     \
  X(Long, "[iSystemLanguage]", m_iSystemLanguage)                                           \
  X(Long, "[iIPPort]", m_iIPPort)                                                           \
  X(Text, "[sCanonicalNumber]", m_sCanonicalNumber)                                         \
  X(Bool, "[bLCRFlag]", m_bLCRFlag)                                                         \
  X(Bool, "[Box].[bFlagDelete]", m_Box_bFlagDelete)                                         \
  X(Date, "[Box].[dtLastLocalModified]", m_Box_dtLastLocalModified)                         \
  X(Date, "[Box].[dtLastModified]", m_Box_dtLastModified)                                   \
  X(Long, "[Box].[iSyncCounter]", m_Box_iSyncCounter)                                       \
  X(Long, "[cntParkServerCallNumber]", m_cntParkServerCallNumber)                           \
  X(Text, "[sCallNumber]", m_sCallNumber)                                                   \
  X(Long, "[ParkServerCallNumber].[cntBox]", m_ParkServerCallNumber_cntBox)                 \
  X(Date, "[ParkServerCallNumber].[dtLastModified]", m_ParkServerCallNumber_dtLastModified) \
  X(Date, "[ParkServerCallNumber].[dtLastLocalModified]",                                   \
    m_ParkServerCallNumber_dtLastLocalModified)                                             \
  X(Bool, "[ParkServerCallNumber].[bFlagDelete]", m_ParkServerCallNumber_bFlagDelete)       \
  X(Long, "[ParkServerCallNumber].[iSyncCounter]", m_ParkServerCallNumber_iSyncCounter)

// Reads the delete flag and the sync counter of both tables, which none of the other link views
// does. With bNoDeleteFilter set, a caller can therefore tell a deleted number from a deleted
// link. The bare [iType] is the link's; links of type 4 are the ones CParkServerRecordSet
// soft-deletes before it deletes a number. The bare [cntBox] is the number's node, as [TSPLink]
// would otherwise make the name ambiguous. The list has 16 entries.
#define REVI3DE_CParkServerJoinRecordSet_COLUMNS(X)                                         \
  X(Long, "[cntParkServerCallNumber]", m_cntParkServerCallNumber)                           \
  X(Text, "[sCallNumber]", m_sCallNumber)                                                   \
  X(Long, "[cntBox]", m_cntBox)                                                             \
  X(Date, "[ParkServerCallNumber].[dtLastModified]", m_ParkServerCallNumber_dtLastModified) \
  X(Date, "[ParkServerCallNumber].[dtLastLocalModified]",                                   \
    m_ParkServerCallNumber_dtLastLocalModified)                                             \
  X(Bool, "[ParkServerCallNumber].[bFlagDelete]", m_ParkServerCallNumber_bFlagDelete)       \
  X(Long, "[ParkServerCallNumber].[iSyncCounter]", m_ParkServerCallNumber_iSyncCounter)     \
  X(Long, "[cntTSPLink]", m_cntTSPLink)                                                     \
  X(Long, "[cntTsp]", m_cntTsp)                                                             \
  X(Long, "[cntLink]", m_cntLink)                                                           \
  X(Long, "[iFlag]", m_iFlag)                                                               \
  X(Date, "[TSPLink].[dtLastLocalModified]", m_TSPLink_dtLastLocalModified)                 \
  X(Date, "[TSPLink].[dtLastModified]", m_TSPLink_dtLastModified)                           \
  X(Long, "[iType]", m_iType)                                                               \
  X(Long, "[TSPLink].[iSyncCounter]", m_TSPLink_iSyncCounter)                               \
  X(Bool, "[TSPLink].[bFlagDelete]", m_TSPLink_bFlagDelete)

// [iTrunk] is bound as Long here and as Int in CTrkJoinRecordSet, so a value passed between the
// two views changes its type; [sTrunk] is a separate text column. Both cntBox columns are read,
// and they are equal in a row that was joined on them. The 18 node columns and 14 for the trunk
// make 32 entries.
#define REVI3DE_CTrkBoxJoinRecordSet_COLUMNS(X)                         \
  X(Long, "[Box].[cntBox]", m_Box_cntBox)                               \
  X(Long, "[iVNode]", m_iVNode)                                         \
  X(Text, "[sBoxName]", m_sBoxName)                                     \
  X(Text, "[sIP]", m_sIP)                                               \
  X(Text, "[sCurrencyType]", m_sCurrencyType)                           \
  X(Long, "[iMaxACDGrps]", m_iMaxACDGrps)                               \
  X(Long, "[iMaxACDGrpMember]", m_iMaxACDGrpMember)                     \
  X(Text, "[sLocalAreaCode]", m_sLocalAreaCode)                         \
  X(Text, "[sCountryCode]", m_sCountryCode)                             \
  X(Text, "[sPBXNumber]", m_sPBXNumber)                                 \
  X(Long, "[iSystemLanguage]", m_iSystemLanguage)                       \
  X(Long, "[iIPPort]", m_iIPPort)                                       \
  X(Text, "[sCanonicalNumber]", m_sCanonicalNumber)                     \
  X(Bool, "[bLCRFlag]", m_bLCRFlag)                                     \
  X(Bool, "[Box].[bFlagDelete]", m_Box_bFlagDelete)                     \
  X(Date, "[Box].[dtLastLocalModified]", m_Box_dtLastLocalModified)     \
  X(Date, "[Box].[dtLastModified]", m_Box_dtLastModified)               \
  X(Long, "[Box].[iSyncCounter]", m_Box_iSyncCounter)                   \
  X(Long, "[cntTrunk]", m_cntTrunk)                                     \
  X(Long, "[Trunk].[cntBox]", m_Trunk_cntBox)                           \
  X(Long, "[iTrunk]", m_iTrunk)                                         \
  X(Text, "[sTrunk]", m_sTrunk)                                         \
  X(Text, "[sCountryId]", m_sCountryId)                                 \
  X(Text, "[sAreaId]", m_sAreaId)                                       \
  X(Long, "[iStatus]", m_iStatus)                                       \
  X(Long, "[iTransport]", m_iTransport)                                 \
  X(Long, "[iVBZGrp]", m_iVBZGrp)                                       \
  X(Long, "[iDeviceTyp]", m_iDeviceTyp)                                 \
  X(Bool, "[Trunk].[bFlagDelete]", m_Trunk_bFlagDelete)                 \
  X(Date, "[Trunk].[dtLastLocalModified]", m_Trunk_dtLastLocalModified) \
  X(Date, "[Trunk].[dtLastModified]", m_Trunk_dtLastModified)           \
  X(Long, "[Trunk].[iSyncCounter]", m_Trunk_iSyncCounter)

// The only list that uses the kind Int, so config::columns::Int, RFX_Int and a SetDate that
// accepts an Int are needed for this view alone. The trunk's delete flag and both sync counters
// are left out; the flag shown is the link's. The list has 20 entries.
#define REVI3DE_CTrkJoinRecordSet_COLUMNS(X)                                \
  X(Long, "[cntTrunk]", m_cntTrunk)                                         \
  X(Long, "[cntBox]", m_cntBox)                                             \
  X(Int, "[iTrunk]", m_iTrunk)                                              \
  X(Text, "[sTrunk]", m_sTrunk)                                             \
  X(Text, "[sCountryId]", m_sCountryId)                                     \
  X(Text, "[sAreaId]", m_sAreaId)                                           \
  X(Long, "[iStatus]", m_iStatus)                                           \
  X(Long, "[iTransport]", m_iTransport)                                     \
  X(Long, "[iVBZGrp]", m_iVBZGrp)                                           \
  X(Long, "[iDeviceTyp]", m_iDeviceTyp)                                     \
  X(Bool, "[TSPLink].[bFlagDelete]", m_TSPLink_bFlagDelete)                 \
  X(Date, "[Trunk].[dtLastLocalModified]", m_Trunk_dtLastLocalModified)     \
  X(Date, "[Trunk].[dtLastModified]", m_Trunk_dtLastModified)               \
  X(Long, "[cntTSPLink]", m_cntTSPLink)                                     \
  X(Long, "[cntTsp]", m_cntTsp)                                             \
  X(Long, "[cntLink]", m_cntLink)                                           \
  X(Long, "[iFlag]", m_iFlag)                                               \
  X(Date, "[TSPLink].[dtLastLocalModified]", m_TSPLink_dtLastLocalModified) \
  X(Date, "[TSPLink].[dtLastModified]", m_TSPLink_dtLastModified)           \
  X(Long, "[iType]", m_iType)

namespace revi3de {

// An ACD group with the node that holds it.
class CACDGrpBoxJoinRecordSet : public CRecordset {
 public:
  // Explicit, so that a CDatabase pointer is not turned into a view by accident. Without a
  // database the base connects through GetDefaultConnect when it is opened. A database that is
  // passed in stays the caller's and must remain valid while the view uses it.
  explicit CACDGrpBoxJoinRecordSet(CDatabase* pDatabase = nullptr);
  CACDGrpBoxJoinRecordSet(const CACDGrpBoxJoinRecordSet& other);
  // Serves to keep a row: assign the open view to a second object, and that object holds the
  // values while the first moves on to other rows.
  CACDGrpBoxJoinRecordSet& operator=(const CACDGrpBoxJoinRecordSet& other);
  ~CACDGrpBoxJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Applied by this class's Open alone. The fourth parameter makes that Open a separate function
  // and not an override, so a call through a CRecordset pointer or reference runs the base's Open,
  // and soft-deleted rows are then returned too.
  static constexpr const char* kDeleteCondition =
      "Box.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0";
  // Used when the view was built without a database; with one passed in, that connection counts.
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // A comma between tables pairs each row of one with each row of the other. With 3 groups, 4
  // nodes and no join condition, 12 rows come back, 9 of them pairing a group with a node that
  // does not hold it. Open does not notice a missing join condition, because the delete condition
  // alone is a valid filter.
  std::string GetDefaultSQL() override { return "[ACDGroup],[Box]"; }
  // Called by the base to bind the columns and transfer a row, not by users of the view.
  void DoFieldExchange(CFieldExchange* pFX) override;

  // Public members, valid for the current row and overwritten when the view moves.
  // m_ACDGroup_cntBox and m_Box_cntBox are the two sides on which group and node can be joined.
  REVI3DE_CACDGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An ACD group with its link row.
class CACDGrpJoinRecordSet : public CRecordset {
 public:
  explicit CACDGrpJoinRecordSet(CDatabase* pDatabase = nullptr);
  // Copies the columns and nothing else of the source. The new object is not open and has an empty
  // filter, so it can hold a row but cannot continue the source's query.
  CACDGrpJoinRecordSet(const CACDGrpJoinRecordSet& other);
  CACDGrpJoinRecordSet& operator=(const CACDGrpJoinRecordSet& other);
  ~CACDGrpJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Either flag is enough to drop the pair: a live group whose link is deleted does not appear,
  // nor does a live link to a deleted group. The group's flag is tested although it is not among
  // the columns, which SQL allows.
  static constexpr const char* kDeleteCondition =
      "TSPLink.bFlagDelete = 0 AND ACDGroup.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // The filter must tie the link row to the group. Otherwise each link, whatever its type, is
  // paired with each group: 5 groups and 40 links give 200 rows.
  std::string GetDefaultSQL() override { return "[ACDGroup],[TSPLink]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  REVI3DE_CACDGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An extension with its group and its membership row; no soft-delete condition of its own.
class CAllMulapGroupMembers : public CRecordset {
 public:
  // No copy operations and no delete condition are declared here. Open is the base's, with three
  // parameters, so there is no bNoDeleteFilter to pass, and m_strFilter is used just as the caller
  // wrote it.
  explicit CAllMulapGroupMembers(CDatabase* pDatabase = nullptr);
  ~CAllMulapGroupMembers() override;
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // Three tables need two join conditions, one from the membership row to the extension and one to
  // the group. With 10 extensions, 3 groups and 20 memberships, no condition gives 600 rows, and
  // the first condition alone still pairs each membership with all 3 groups. To hide soft-deleted
  // rows, the filter must also test bFlagDelete in each of the three tables.
  std::string GetDefaultSQL() override {
    return "[Extension],[ExtensionGroup],[ExtensionGroupMember]";
  }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // The flags of all three tables are members, so a caller that did not filter on them can still
  // skip deleted rows one by one while reading.
  REVI3DE_CAllMulapGroupMembers_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An extension with the node that holds it.
class CExtBoxJoinRecordSet : public CRecordset {
 public:
  // Unlike CExtJoinRecordSet, this class declares no copying that is limited to the columns. A
  // caller that wants to keep a row should take the members it needs before the view moves on.
  explicit CExtBoxJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CExtBoxJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Tests the node as well as the extension. Once a node is soft-deleted, its extensions disappear
  // from this view even though their own flags are still 0, so a missing row does not prove that
  // the extension itself was deleted.
  static constexpr const char* kDeleteCondition =
      "Box.bFlagDelete = 0 AND Extension.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // The order of the tables does not affect which rows are returned. What counts is that each
  // table named in the column list and in kDeleteCondition also stands here, or the query fails on
  // an unknown name.
  std::string GetDefaultSQL() override { return "[Box],[Extension]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // m_sName is the extension's name and m_sBoxName the node's. After a join on the node number,
  // m_Extension_cntBox and m_Box_cntBox hold the same value.
  REVI3DE_CExtBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An extension with its link row.
class CExtJoinRecordSet : public CRecordset {
 public:
  explicit CExtJoinRecordSet(CDatabase* pDatabase = nullptr);
  CExtJoinRecordSet(const CExtJoinRecordSet& other);
  // Only the columns of the target change. If the target is itself an open view, its cursor stays
  // where it was, and its members then no longer match its current row.
  CExtJoinRecordSet& operator=(const CExtJoinRecordSet& other);
  ~CExtJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // To leave this out, a caller has to pass all four arguments, as in Open(useDefaultType,
  // nullptr, none, true). In Open(useDefaultType, nullptr, true) the true lands in dwOptions as 1,
  // bNoDeleteFilter stays false, and the condition is added all the same.
  static constexpr const char* kDeleteCondition =
      "TSPLink.bFlagDelete = 0 AND Extension.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // An extension with two live links comes back twice, once per link row, so m_cntTSPLink and not
  // m_cntExtension identifies a row of this view. An extension without a link does not come back
  // at all.
  std::string GetDefaultSQL() override { return "[Extension],[TSPLink]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // Extension and link each bring their own pair of dates, and the table in the member name tells
  // which row was changed.
  REVI3DE_CExtJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An extension group with the node that holds it.
class CGrpBoxJoinRecordSet : public CRecordset {
 public:
  // All members begin as zero, false or empty, apart from the four dates, which the constructor
  // sets to one common time. Before a successful Open, such a time says nothing about a row.
  explicit CGrpBoxJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CGrpBoxJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Joined to the caller's text with AND, so it narrows the result and cannot bring in extra rows.
  // With group flags 0, 1, 0 on a live node, the first and third groups remain.
  static constexpr const char* kDeleteCondition =
      "Box.bFlagDelete = 0 AND ExtensionGroup.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // A group whose node number matches no row in [Box] is missing from a properly joined result,
  // because this form of join returns matched pairs and nothing for the unmatched side.
  std::string GetDefaultSQL() override { return "[Box],[ExtensionGroup]"; }
  // Must stay in step with m_nFields; both expand from the same list, so a column is added there
  // and not by hand in the function.
  void DoFieldExchange(CFieldExchange* pFX) override;

  REVI3DE_CGrpBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// An extension group with its link row.
class CGrpJoinRecordSet : public CRecordset {
 public:
  explicit CGrpJoinRecordSet(CDatabase* pDatabase = nullptr);
  // The copy keeps both types and the link's flag as they were read. Later changes in the database
  // do not reach it.
  CGrpJoinRecordSet(const CGrpJoinRecordSet& other);
  CGrpJoinRecordSet& operator=(const CGrpJoinRecordSet& other);
  ~CGrpJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Names ExtensionGroup and TSPLink in full because both have a bFlagDelete; a bare name would be
  // ambiguous. A caller's own filter has to do the same for [iType] and the two dates.
  static constexpr const char* kDeleteCondition =
      "TSPLink.bFlagDelete = 0 AND ExtensionGroup.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // A group can have several links, and each one yields a row that repeats the group's columns.
  // Code that lists groups from this view has to expect the same m_cntExtensionGroup more than
  // once.
  std::string GetDefaultSQL() override { return "[ExtensionGroup],[TSPLink]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  REVI3DE_CGrpJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// A park-server number with the node that holds it.
class CParkServerBoxJoinRecordSet : public CRecordset {
 public:
  // Sets dynaset as the default type, which an Open without arguments uses through useDefaultType.
  // A caller who wants a fixed set of rows passes snapshot as the first argument.
  explicit CParkServerBoxJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CParkServerBoxJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Table names stand without brackets here and with brackets in the column list; SQL treats both
  // forms as the same table, as the names contain no blanks.
  static constexpr const char* kDeleteCondition =
      "Box.bFlagDelete = 0 AND ParkServerCallNumber.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // Joined on the node number, each park-server number appears once with its node's columns
  // repeated: a node with 3 numbers gives 3 rows with equal m_Box_ values.
  std::string GetDefaultSQL() override { return "[Box],[ParkServerCallNumber]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // m_sCallNumber belongs to the park-server row, while m_sPBXNumber and m_sCanonicalNumber are
  // among the node's columns.
  REVI3DE_CParkServerBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// A park-server number with its link row.
class CParkServerJoinRecordSet : public CRecordset {
 public:
  // Has no column-only copy, in contrast to the link views for extensions, groups and trunks. Code
  // written for all link views alike cannot count on copying this one in the same way.
  explicit CParkServerJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CParkServerJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Leaves out numbers that CParkServerRecordSet has deleted, since it marks the number and its
  // type 4 links and keeps the rows. They can be seen again with bNoDeleteFilter set.
  static constexpr const char* kDeleteCondition =
      "TSPLink.bFlagDelete = 0 AND ParkServerCallNumber.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // [TSPLink] also holds links to other devices. The filter should restrict iType as well as match
  // the number, so that a link of another type is not read as one of a park-server number.
  std::string GetDefaultSQL() override { return "[ParkServerCallNumber],[TSPLink]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // m_ParkServerCallNumber_iSyncCounter and m_TSPLink_iSyncCounter count for different rows, so
  // one must not be compared or stored in place of the other.
  REVI3DE_CParkServerJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// A trunk with the node that holds it.
class CTrkBoxJoinRecordSet : public CRecordset {
 public:
  // The filter is empty at first. Set m_strFilter after construction and before Open, because Open
  // reads it once and appends to it.
  explicit CTrkBoxJoinRecordSet(CDatabase* pDatabase = nullptr);
  ~CTrkBoxJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // A trunk on a soft-deleted node is left out even if its own flag is 0. A row whose flag is null
  // is left out too, since a comparison with null is not true in SQL.
  static constexpr const char* kDeleteCondition = "Box.bFlagDelete = 0 AND Trunk.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // The names must match those in the column list: a table that is renamed has to be changed here,
  // in the list and in kDeleteCondition together.
  std::string GetDefaultSQL() override { return "[Box],[Trunk]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // m_iVNode and m_iIPPort come from the node and are equal for all trunks of that node, while
  // m_iTrunk and m_iStatus can differ from row to row.
  REVI3DE_CTrkBoxJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

// A trunk with its link row ([iTrunk] as a 16-bit number).
class CTrkJoinRecordSet : public CRecordset {
 public:
  explicit CTrkJoinRecordSet(CDatabase* pDatabase = nullptr);
  CTrkJoinRecordSet(const CTrkJoinRecordSet& other);
  // Copies m_iTrunk in its narrower type along with the other columns; the self-check in the
  // source file makes x = x harmless.
  CTrkJoinRecordSet& operator=(const CTrkJoinRecordSet& other);
  ~CTrkJoinRecordSet() override;
  // Unless bNoDeleteFilter is set, appends " AND " (to a non-empty filter) and the
  // soft-delete condition of both tables. Hides the framework's Open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  bool Open(uint32_t nOpenType = useDefaultType, const char* lpszSQL = nullptr,
            uint32_t dwOptions = none, bool bNoDeleteFilter = false);
#pragma GCC diagnostic pop
  // Since the trunk's own flag is not a column of this view, this condition is what keeps deleted
  // trunks out. A caller that sets bNoDeleteFilter and still wants live trunks adds
  // Trunk.bFlagDelete = 0 to its filter.
  static constexpr const char* kDeleteCondition =
      "TSPLink.bFlagDelete = 0 AND Trunk.bFlagDelete = 0";
  std::string GetDefaultConnect() override { return config::DefaultConnect(); }
  // Trunks without a link are absent, and a trunk with several links appears once for each. To
  // list all trunks with their nodes, use CTrkBoxJoinRecordSet.
  std::string GetDefaultSQL() override { return "[Trunk],[TSPLink]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  // m_cntBox is the trunk's node number, yet nothing else of the node is read here. A caller that
  // needs the node's name or address looks it up by that number.
  REVI3DE_CTrkJoinRecordSet_COLUMNS(REVI3DE_VIEW_MEMBER)
};

}  // namespace revi3de
