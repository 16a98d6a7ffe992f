-- Tables of the configuration database "DaruduDaveru.mdb" (an SQLite file reached through ODBC).
-- Keys are assigned by the database and never reused. Numbers and flags default to 0, so a
-- row inserted with only some columns is live (bFlagDelete = 0); texts and dates default to
-- NULL. Columns are listed in the order in which the recordsets bind them.

CREATE TABLE [Box] (
  [cntBox] INTEGER PRIMARY KEY AUTOINCREMENT,
  [iVNode] INTEGER DEFAULT 0,
  [sBoxName] VARCHAR(255),
  [sIP] VARCHAR(255),
  [sCurrencyType] VARCHAR(255),
  [iMaxACDGrps] INTEGER DEFAULT 0,
  [iMaxACDGrpMember] INTEGER DEFAULT 0,
  [sPBXNumber] VARCHAR(255),
  [iSystemLanguage] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [iIPPort] INTEGER DEFAULT 0,
  [bLCRFlag] BIT DEFAULT 0,
  [sCountryCode] VARCHAR(255),
  [sLocalAreaCode] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [sCanonicalNumber] VARCHAR(255),
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [Rodo] (
  [biRodoIPAddress] DOUBLE DEFAULT 0,
  [bTraceFile] BIT DEFAULT 0,
  [byCapiController] TINYINT DEFAULT 0,
  [cntBox] INTEGER DEFAULT 0,
  [cntRodo] INTEGER PRIMARY KEY AUTOINCREMENT,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iBaudrate] INTEGER DEFAULT 0,
  [iRodoListenerPort] INTEGER DEFAULT 0,
  [iCSTAInvokeTimeout] INTEGER DEFAULT 0,
  [iCSTAReestablishPeriod] INTEGER DEFAULT 0,
  [iHeartbeatPeriod] INTEGER DEFAULT 0,
  [iHeartbeatTimeout] INTEGER DEFAULT 0,
  [iLineUsage] INTEGER DEFAULT 0,
  [iSystem] INTEGER DEFAULT 0,
  [iTransmissionInterval] INTEGER DEFAULT 0,
  [sCallNumber] VARCHAR(255),
  [sCapiDll] VARCHAR(255),
  [sCSTAPassword] VARCHAR(255),
  [sCSTAUser] VARCHAR(255),
  [sTxt] VARCHAR(255),
  [sVersion] VARCHAR(255),
  [iConsistencyTestPeriod] INTEGER DEFAULT 0,
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0
);

-- The service binds the first 45 columns; the provider side binds the tuning values after them
-- as well.
CREATE TABLE [TSP] (
  [bACDFunction] BIT DEFAULT 0,
  [bACDSignal] BIT DEFAULT 0,
  [biPABXIPAddress] DOUBLE DEFAULT 0,
  [biTSPIPAddress] DOUBLE DEFAULT 0,
  [byCapiController] TINYINT DEFAULT 0,
  [byIsDerurMille] TINYINT DEFAULT 0,
  [byLink] TINYINT DEFAULT 0,
  [byRCAUsedByIndex] TINYINT DEFAULT 0,
  [byZuvovo] TINYINT DEFAULT 0,
  [cntTSP] INTEGER PRIMARY KEY AUTOINCREMENT,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iBaudrate] INTEGER DEFAULT 0,
  [iCheckInterval] INTEGER DEFAULT 0,
  [iCheckTimeout] INTEGER DEFAULT 0,
  [iCreateDispatchThreadTimeOut] INTEGER DEFAULT 0,
  [iCreateTimerThreadTimeOut] INTEGER DEFAULT 0,
  [iEstablishCSTA] INTEGER DEFAULT 0,
  [iGarbage] INTEGER DEFAULT 0,
  [iLPFCblockTime] INTEGER DEFAULT 0,
  [iLPinterval] INTEGER DEFAULT 0,
  [iLPtimeOut] INTEGER DEFAULT 0,
  [iMaxInvokeTimeout] INTEGER DEFAULT 0,
  [iPABXIPPort] INTEGER DEFAULT 0,
  [iReleaseDispatchThreadTimeOut] INTEGER DEFAULT 0,
  [iReleaseTimerThreadTimeOut] INTEGER DEFAULT 0,
  [iSystem] INTEGER DEFAULT 0,
  [iTransmissionInterval] INTEGER DEFAULT 0,
  [iTSPSyncPort] INTEGER DEFAULT 0,
  [sAMHOSTPassword] VARCHAR(255),
  [sCapiDll] VARCHAR(255),
  [sCSTAUser] VARCHAR(255),
  [sMOHRCAHigh] VARCHAR(255),
  [sMOHRCALow] VARCHAR(255),
  [sPassword] VARCHAR(255),
  [sTrunkHigh] VARCHAR(255),
  [sTrunkLow] VARCHAR(255),
  [sUSBSAddress] VARCHAR(255),
  [sVersion] VARCHAR(255),
  [sTxt] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0,
  [bTrace] BIT DEFAULT 0,
  [iEstablishCSTAMode] INTEGER DEFAULT 0,
  [iEstablishCSTATimeOut] INTEGER DEFAULT 0,
  [dMaxInvokePercentage] INTEGER DEFAULT 0,
  [dMaxEstablishPercentage] INTEGER DEFAULT 0,
  [dMaxGarbagePercentage] INTEGER DEFAULT 0,
  [dMaxQueryPercentage] INTEGER DEFAULT 0,
  [dInitialPhoneQueryTimeoutTickcountMulti] INTEGER DEFAULT 0
);

CREATE TABLE [Vantor] (
  [bGlobalCallIdToClient] BIT DEFAULT 0,
  [biVantorIPAddress] DOUBLE DEFAULT 0,
  [bTraceFile] BIT DEFAULT 0,
  [cntVantor] INTEGER PRIMARY KEY AUTOINCREMENT,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iConsistencyTestPeriod] INTEGER DEFAULT 0,
  [iVantorListenerPort] INTEGER DEFAULT 0,
  [iCSTAInvokeTimeout] INTEGER DEFAULT 0,
  [iCSTAReestablishPeriod] INTEGER DEFAULT 0,
  [iHeartbeatPeriod] INTEGER DEFAULT 0,
  [iHeartbeatTimeout] INTEGER DEFAULT 0,
  [iSystem] INTEGER DEFAULT 0,
  [iTransmissionInterval] INTEGER DEFAULT 0,
  [sClientPassword] VARCHAR(255),
  [sClientUser] VARCHAR(255),
  [sCSTAPassword] VARCHAR(255),
  [sCSTAUser] VARCHAR(255),
  [sTxt] VARCHAR(255),
  [sVersion] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0,
  [bReceiveDeviceIdAsDialingNumber] BIT DEFAULT 0,
  [bSendDeviceIdAsDialingNumber] BIT DEFAULT 0
);

CREATE TABLE [TSPRodoLink] (
  [cntTSPRodoLink] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntTSP] INTEGER DEFAULT 0,
  [cntRodo] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [dtLastLocalModified] DATETIME,
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [VantorRodoLink] (
  [cntVantorRodoLink] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntVantor] INTEGER DEFAULT 0,
  [cntRodo] INTEGER DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0,
  [bFlagDelete] BIT DEFAULT 0
);

CREATE TABLE [Extension] (
  [bFlagDelete] BIT DEFAULT 0,
  [byBusinessDigits] TINYINT DEFAULT 0,
  [byPrintOut] TINYINT DEFAULT 0,
  [byPrivateDigits] TINYINT DEFAULT 0,
  [byStoreSurppressDest] TINYINT DEFAULT 0,
  [bySurppressDest] TINYINT DEFAULT 0,
  [cntBox] INTEGER DEFAULT 0,
  [cntExtension] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntNode0] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [iAUNGrp] INTEGER DEFAULT 0,
  [iDeviceLanguage] INTEGER DEFAULT 0,
  [iDeviceType] INTEGER DEFAULT 0,
  [iExtensionNr] INTEGER DEFAULT 0,
  [iOpt] INTEGER DEFAULT 0,
  [iOptL] INTEGER DEFAULT 0,
  [iPortType] INTEGER DEFAULT 0,
  [iStatus] INTEGER DEFAULT 0,
  [iVBZGrp] INTEGER DEFAULT 0,
  [sVuveNumber] VARCHAR(255),
  [sExtensionId] VARCHAR(255),
  [sGroup] VARCHAR(255),
  [sIP] VARCHAR(255),
  [sName] VARCHAR(255),
  [sTxt] VARCHAR(255),
  [dtLastLocalModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0
);

-- iType: 0 Extension, 1 Trunk, 2 ACDGroup, 3 ExtensionGroup, 4 ParkServerCallNumber.
CREATE TABLE [TSPLink] (
  [cntLink] INTEGER DEFAULT 0,
  [cntTsp] INTEGER DEFAULT 0,
  [cntTSPLink] INTEGER PRIMARY KEY AUTOINCREMENT,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iFlag] INTEGER DEFAULT 0,
  [iType] INTEGER DEFAULT 0,
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [ExtensionGroup] (
  [bFlagDelete] BIT DEFAULT 0,
  [cntBox] INTEGER DEFAULT 0,
  [cntExtensionGroup] INTEGER PRIMARY KEY AUTOINCREMENT,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iType] INTEGER DEFAULT 0,
  [sVuveNumber] VARCHAR(255),
  [sExtensionId] VARCHAR(255),
  [sName] VARCHAR(255),
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [ExtensionGroupMember] (
  [cntExtensionGroupMember] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntExtensionGroup] INTEGER DEFAULT 0,
  [sName] VARCHAR(255),
  [cntExtension] INTEGER DEFAULT 0,
  [cntBox] INTEGER DEFAULT 0,
  [sType] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [ACDGroup] (
  [cntACDGroup] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntBox] INTEGER DEFAULT 0,
  [sName] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [sExtensionId] VARCHAR(255),
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [ACDGroupMember] (
  [cntACDGroupMember] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntACDGroup] INTEGER DEFAULT 0,
  [cntBox] INTEGER DEFAULT 0,
  [sAgentID] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [Trunk] (
  [cntTrunk] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntBox] INTEGER DEFAULT 0,
  [sTrunk] VARCHAR(255),
  [iDeviceTyp] INTEGER DEFAULT 0,
  [iStatus] INTEGER DEFAULT 0,
  [iTransport] INTEGER DEFAULT 0,
  [iVBZGrp] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [iTrunk] SMALLINT DEFAULT 0,
  [sAreaId] VARCHAR(255),
  [sCountryId] VARCHAR(255),
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0
);

-- The table name is spelled so. It has no iSyncCounter; its rows are removed, not marked.
CREATE TABLE [Annoucement] (
  [iIndex] INTEGER DEFAULT 0,
  [sCallNumber] VARCHAR(255),
  [cntAnnoucement] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntBox] INTEGER DEFAULT 0,
  [iObject] INTEGER DEFAULT 0,
  [iType] INTEGER DEFAULT 0,
  [cntExtension] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [bFlagDelete] BIT DEFAULT 0,
  [dtLastLocalModified] DATETIME
);

CREATE TABLE [MGCGKLink] (
  [cntMGCGKLink] INTEGER PRIMARY KEY AUTOINCREMENT,
  [cntMGC] INTEGER DEFAULT 0,
  [biGKIPAddress] DOUBLE DEFAULT 0,
  [cntExtension] INTEGER DEFAULT 0,
  [dtLastLocalModified] DATETIME,
  [dtLastModified] DATETIME,
  [iSyncCounter] INTEGER DEFAULT 0,
  [bFlagDelete] BIT DEFAULT 0
);

CREATE TABLE [ParkServerCallNumber] (
  [cntParkServerCallNumber] INTEGER PRIMARY KEY AUTOINCREMENT,
  [sCallNumber] VARCHAR(255),
  [cntBox] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [dtLastLocalModified] DATETIME,
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0
);

CREATE TABLE [TSP1Line] (
  [cntTSP1Line] INTEGER PRIMARY KEY AUTOINCREMENT,
  [sTxt] VARCHAR(255),
  [biIPAddress] DOUBLE DEFAULT 0,
  [cntRodo] INTEGER DEFAULT 0,
  [cntExtension] INTEGER DEFAULT 0,
  [dtLastModified] DATETIME,
  [dtLastLocalModified] DATETIME,
  [bFlagDelete] BIT DEFAULT 0,
  [iSyncCounter] INTEGER DEFAULT 0,
  [sVersion] VARCHAR(255)
);

-- Text items by application, topic and item, such as Global/System/DBVersion.
CREATE TABLE [INI] (
  [cntIni] INTEGER PRIMARY KEY AUTOINCREMENT,
  [sAppId] VARCHAR(255),
  [sItem] VARCHAR(255),
  [sTopic] VARCHAR(255),
  [sTxt] VARCHAR(255)
);

-- Named counters; Global/SyncCounter is copied into iSyncCounter on every stamped update.
CREATE TABLE [SyncDatabase] (
  [cntSyncDatabase] INTEGER PRIMARY KEY AUTOINCREMENT,
  [sTopic] VARCHAR(255),
  [sItem] VARCHAR(255),
  [iValue] INTEGER DEFAULT 0
);

-- The reference columns that the delete cascades and the twin searches select by.
CREATE INDEX [ExtensionByBox] ON [Extension] ([cntBox]);
CREATE INDEX [ExtensionById] ON [Extension] ([sExtensionId]);
CREATE INDEX [TSPLinkByDevice] ON [TSPLink] ([cntLink], [iType]);
CREATE INDEX [TSPLinkByTsp] ON [TSPLink] ([cntTsp]);
CREATE INDEX [GroupMemberByGroup] ON [ExtensionGroupMember] ([cntExtensionGroup]);
CREATE INDEX [GroupMemberByExtension] ON [ExtensionGroupMember] ([cntExtension]);
CREATE INDEX [AcdMemberByGroup] ON [ACDGroupMember] ([cntACDGroup]);
CREATE INDEX [LineByExtension] ON [TSP1Line] ([cntExtension]);
CREATE INDEX [GatewayByExtension] ON [MGCGKLink] ([cntExtension]);
