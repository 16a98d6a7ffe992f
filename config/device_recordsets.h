#pragma once
// The devices of each node and their links: extensions, extension groups and members, ACD
// groups and agents, trunks, announcements, the devices each provider serves (TSPLink) and
// the gateway links of extensions.
#include <string>

#include "config/filtering_recordset.h"

#define ZDZ_EXTENSION_COLUMNS(X) \
  X(Bool, bFlagDelete)           \
  X(Byte, byBusinessDigits)      \
  X(Byte, byPrintOut)            \
  X(Byte, byPrivateDigits)       \
  X(Byte, byStoreSurppressDest)  \
  X(Byte, bySurppressDest)       \
  X(Long, cntBox)                \
  X(Long, cntExtension)          \
  X(Long, cntNode0)              \
  X(Date, dtLastModified)        \
  X(Long, iAUNGrp)               \
  X(Long, iDeviceLanguage)       \
  X(Long, iDeviceType)           \
  X(Long, iExtensionNr)          \
  X(Long, iOpt)                  \
  X(Long, iOptL)                 \
  X(Long, iPortType)             \
  X(Long, iStatus)               \
  X(Long, iVBZGrp)               \
  X(Text, sVuveNumber)           \
  X(Text, sExtensionId)          \
  X(Text, sGroup)                \
  X(Text, sIP)                   \
  X(Text, sName)                 \
  X(Text, sTxt)                  \
  X(Date, dtLastLocalModified)   \
  X(Long, iSyncCounter)

#define ZDZ_TSP_LINK_COLUMNS(X) \
  X(Long, cntLink)              \
  X(Long, cntTsp)               \
  X(Long, cntTSPLink)           \
  X(Date, dtLastLocalModified)  \
  X(Date, dtLastModified)       \
  X(Long, iFlag)                \
  X(Long, iType)                \
  X(Bool, bFlagDelete)          \
  X(Long, iSyncCounter)

#define ZDZ_EXTENSION_GROUP_COLUMNS(X) \
  X(Bool, bFlagDelete)                 \
  X(Long, cntBox)                      \
  X(Long, cntExtensionGroup)           \
  X(Date, dtLastLocalModified)         \
  X(Date, dtLastModified)              \
  X(Long, iType)                       \
  X(Text, sVuveNumber)                 \
  X(Text, sExtensionId)                \
  X(Text, sName)                       \
  X(Long, iSyncCounter)

#define ZDZ_EXTENSION_GROUP_MEMBER_COLUMNS(X) \
  X(Long, cntExtensionGroupMember)            \
  X(Long, cntExtensionGroup)                  \
  X(Text, sName)                              \
  X(Long, cntExtension)                       \
  X(Long, cntBox)                             \
  X(Text, sType)                              \
  X(Bool, bFlagDelete)                        \
  X(Date, dtLastLocalModified)                \
  X(Date, dtLastModified)                     \
  X(Long, iSyncCounter)

#define ZDZ_ACD_GROUP_COLUMNS(X) \
  X(Long, cntACDGroup)           \
  X(Long, cntBox)                \
  X(Text, sName)                 \
  X(Bool, bFlagDelete)           \
  X(Date, dtLastLocalModified)   \
  X(Date, dtLastModified)        \
  X(Text, sExtensionId)          \
  X(Long, iSyncCounter)

#define ZDZ_ACD_GROUP_MEMBER_COLUMNS(X) \
  X(Long, cntACDGroupMember)            \
  X(Long, cntACDGroup)                  \
  X(Long, cntBox)                       \
  X(Text, sAgentID)                     \
  X(Bool, bFlagDelete)                  \
  X(Date, dtLastLocalModified)          \
  X(Date, dtLastModified)               \
  X(Long, iSyncCounter)

#define ZDZ_TRUNK_COLUMNS(X)   \
  X(Long, cntTrunk)            \
  X(Long, cntBox)              \
  X(Text, sTrunk)              \
  X(Long, iDeviceTyp)          \
  X(Long, iStatus)             \
  X(Long, iTransport)          \
  X(Long, iVBZGrp)             \
  X(Date, dtLastModified)      \
  X(Int, iTrunk)               \
  X(Text, sAreaId)             \
  X(Text, sCountryId)          \
  X(Bool, bFlagDelete)         \
  X(Date, dtLastLocalModified) \
  X(Long, iSyncCounter)

#define ZDZ_ANNOUNCEMENT_COLUMNS(X) \
  X(Long, cntAnnoucement)           \
  X(Long, cntBox)                   \
  X(Long, iObject)                  \
  X(Long, iType)                    \
  X(Long, cntExtension)             \
  X(Date, dtLastModified)           \
  X(Bool, bFlagDelete)              \
  X(Date, dtLastLocalModified)

#define ZDZ_MGCGK_LINK_COLUMNS(X) \
  X(Long, cntMGCGKLink)           \
  X(Long, cntMGC)                 \
  X(Double, biGKIPAddress)        \
  X(Long, cntExtension)           \
  X(Date, dtLastLocalModified)    \
  X(Date, dtLastModified)         \
  X(Long, iSyncCounter)           \
  X(Bool, bFlagDelete)

// One extension, revived by its call number sExtensionId (of any node). Deleting it deletes
// its provider links, group memberships and gateway links and detaches its single-line rows.
class CExtRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CExtRecordSet, ZDZ_EXTENSION_COLUMNS, "[Extension]")
};

// A device served by a provider; iType 0 extension, 1 trunk, 2 ACD group, 3 extension group.
// Deleting it also sets iFlag to 0.
class CExtLinkRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CExtLinkRecordSet, ZDZ_TSP_LINK_COLUMNS, "[TSPLink]")
};

// One extension group, revived by its call number.
class CGroupRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CGroupRecordSet, ZDZ_EXTENSION_GROUP_COLUMNS, "[ExtensionGroup]")
};

class CGroupMemberRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CGroupMemberRecordSet, ZDZ_EXTENSION_GROUP_MEMBER_COLUMNS,
                                   "[ExtensionGroupMember]")
};

// One ACD group, revived by its call number.
class CAcdGroupRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CAcdGroupRecordSet, ZDZ_ACD_GROUP_COLUMNS, "[ACDGroup]")
};

// One agent of an ACD group, revived by its agent ID.
class CACDGroupMemberRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CACDGroupMemberRecordSet, ZDZ_ACD_GROUP_MEMBER_COLUMNS,
                                   "[ACDGroupMember]")
};

// One trunk, revived by its number sTrunk.
class CTrunkRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CTrunkRecordSet, ZDZ_TRUNK_COLUMNS, "[Trunk]")
};

// One gateway link of an extension.
class CMGCGKLinkRecordSet : public CFilteringRecordSet {
  ZDZ_FILTERING_TABLE_DECLARATIONS(CMGCGKLinkRecordSet, ZDZ_MGCGK_LINK_COLUMNS, "[MGCGKLink]")
};

// One announcement device, in the columns the service uses. It hides soft-deleted rows like
// every filtering class but neither stamps nor revives, and its Delete removes the row. Its
// connection names the data source alone, which names the configuration database.
class CAnnouncementRecordSet : public CFilteringRecordSet {
 public:
  explicit CAnnouncementRecordSet(CDatabase* pDatabase = nullptr);
  CAnnouncementRecordSet(const CAnnouncementRecordSet& other);
  CAnnouncementRecordSet& operator=(const CAnnouncementRecordSet& other);
  ~CAnnouncementRecordSet() override;
  std::string GetDefaultConnect() override;
  std::string GetDefaultSQL() override { return "[Annoucement]"; }
  void DoFieldExchange(CFieldExchange* pFX) override;

  ZDZ_ANNOUNCEMENT_COLUMNS(ZDZ_COLUMN_MEMBER)
};
